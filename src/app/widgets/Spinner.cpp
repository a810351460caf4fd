// Stops its animation while hidden, so a page kept for later costs no timer.
#include "widgets/Spinner.hpp"

#include "widgets/Theme.hpp"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tolvane {

// Draws a ring with an arc whose angle comes from a looping animation. Each new animation value
// lands in angle_ and asks for a repaint, and paintEvent() reads it from there. The show and hide
// events alone start and stop the animation, so isTurning() follows visibility.
Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(std::max(8, diameter)) {
    setObjectName(QStringLiteral("spinner"));
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
}

bool Spinner::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

void Spinner::showEvent(QShowEvent*) { turn_->start(); }

void Spinner::hideEvent(QHideEvent*) { turn_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke straddles the ring's line, so the ring shrinks by one pen width to stay within
    // the diameter: 16 gives a pen of 2 and a ring of 14.
    const double pen = std::max(2.0, diameter_ / 8.0);
    const double d = diameter_ - pen;
    const QRectF ring(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
    QColor faint = Theme::colour("secondaryText");
    faint.setAlphaF(faint.alphaF() * 0.3);
    p.setPen(QPen(faint, pen));
    p.drawEllipse(ring);
    p.setPen(QPen(Theme::colour("secondaryText"), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree anticlockwise from three o'clock; subtracting from 90
    // starts at the top and turns clockwise.
    p.drawArc(ring, int(std::lround((90 - angle_) * 16)), -90 * 16);
}

} // namespace tolvane
