// The icon of an application or file: a .desktop entry shows its Icon= (a
// file path or a name of the icon theme), anything else the file-type icon.
// Icons are fetched once per path and kept for the life of the process.
#pragma once

#include <QIcon>
#include <QWidget>

namespace tolvane {

class IconApp : public QWidget {
    Q_OBJECT
  public:
    // A fixed `size` × `size` icon of `path`.
    IconApp(const QString& path, int size, QWidget* parent = nullptr);

    // The icon of `path`, from the cache or looked up (the entry read once,
    // through the core's desktop-entry reader, then cached under the path).
    // GUI thread only.
    static QIcon icon(const QString& path);
    // Forgets every cached icon (icons still shown stay shared with their
    // widgets); the next look-up of a path asks the theme again.
    static void clearCache();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QIcon icon_;
    int size_;
};

} // namespace tolvane
