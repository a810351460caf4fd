// A short coloured label on a capsule of the same colour at 12 %.
#pragma once

#include <QColor>
#include <QWidget>

namespace tolvane {

class StatusPill : public QWidget {
    Q_OBJECT
  public:
    // `text` shown as given (already localized), never truncated or wrapped.
    StatusPill(const QString& text, const QColor& colour, QWidget* parent = nullptr);

    // The capsule's fill: `colour` at 12 %, or the text colour at 12 % when
    // `colour` is the secondary text colour.
    static QColor capsule(const QColor& colour);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont textFont() const;
    QString text_;
    QColor colour_;
};

} // namespace tolvane
