// A tick box whose frame stands out from the face it sits on in both
// appearances: the style's own frame is a shade of the window colour, which
// in the dark appearance all but vanishes on a card.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPalette>

namespace tolvane {

class TickBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit TickBox(QWidget* parent = nullptr);

    // The least contrast of an unticked box's frame with the faces it is put on.
    static constexpr double leastContrast = 3.0;
    // The contrast ratio of two opaque colours, 1 to 21.
    static double contrast(const QColor& a, const QColor& b);
    // The frame's colour: the text colour over the base, as faint as the
    // least contrast (with some margin) allows against the base and the window.
    static QColor frame(const QPalette& palette);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolvane
