// SwitchButton: 38 × 22 track, white knob; the track is the palette's
// highlight when on and a faint text colour when off.
#include "widgets/SwitchButton.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tolvane {

// Gives a check box the look of a switch, leaving its state and toggling to QCheckBox. Each paint
// reads the checked, enabled and focus states afresh, and the check box's text is not drawn.
SwitchButton::SwitchButton(QWidget* parent) : QCheckBox(parent) {
    setObjectName("switchButton");
    setCursor(Qt::PointingHandCursor);
}

QSize SwitchButton::sizeHint() const { return {38, 22}; }

// The whole widget takes clicks, not just the area the style gives a check box.
bool SwitchButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel focus outline inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor fill = palette().color(QPalette::Highlight);
    if (!isChecked()) {
        fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.18);
    }
    // Scales the alpha already chosen: a disabled switch that is off ends at 0.09.
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At 38 × 22 the knob is 17 wide and its left edge goes from 2.5 to 18.5.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    // A shadow half a pixel lower, painted first so that the knob covers all but its lower rim.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track, radius, radius);
    }
}

} // namespace tolvane
