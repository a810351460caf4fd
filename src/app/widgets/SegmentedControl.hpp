// A row of joined, mutually exclusive buttons, one of which is chosen: the
// segmented form of a picker. Each segment is a checkable button, so
// assistive tools see a group of toggles. Its colours are the palette's, read
// while it paints, so it follows a change of light and dark at once.
#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QAbstractButton;

namespace tolvane {

class SegmentedControl : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // Replaces the segments; none is chosen afterwards.
    void setItems(const QStringList& texts);
    int count() const;
    QAbstractButton* segment(int index) const;
    int currentIndex() const; // -1 when none is chosen
    // Chooses a segment without emitting `activated`.
    void setCurrentIndex(int index);

  Q_SIGNALS:
    // The user chose the segment at `index`.
    void activated(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QButtonGroup* group_;
};

} // namespace tolvane
