// The arc's colour is a conical gradient turned so its seam sits at twelve
// o'clock: the first band colour for half a turn, then blending to the second.
#include "widgets/HealthRing.hpp"

#include "widgets/Palette.hpp"
#include "widgets/Theme.hpp"

#include <QConicalGradient>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tolvane {

HealthRing::HealthRing(int score, int size, const QString& label, QWidget* parent)
    : QWidget(parent), score_(score), shown_(score), size_(size), label_(label) {
    setObjectName(QStringLiteral("healthRing"));
    setFixedSize(size, size);
    setToolTip(QCoreApplication::translate("Tolvane", "Số đo ước tính, không phải kiểm tra tốc độ. Điểm dựa trên áp "
                                                      "lực bộ nhớ, swap vào ra, tải CPU và ổ trống."));
    describe();
}

double HealthRing::arcShare(int score) { return std::clamp(score / 100.0, 0.02, 1.0); }
double HealthRing::lineWidth(int size) { return std::max(0.085 * size, 6.0); }
bool HealthRing::showsLabel(int size, const QString& label) { return !label.isEmpty() && size >= 100; }

void HealthRing::setScore(int score) {
    if (score == score_) return;
    score_ = score;
    describe();
    if (!motion_) {
        motion_ = new QVariantAnimation(this);
        motion_->setDuration(600);
        motion_->setEasingCurve(QEasingCurve::OutBack);
        connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toDouble();
            update();
        });
    }
    motion_->stop();
    motion_->setStartValue(shown_);
    motion_->setEndValue(double(score));
    motion_->start();
}

void HealthRing::describe() {
    setAccessibleName(QCoreApplication::translate("Tolvane", "Điểm sức khoẻ máy %1 trên 100").arg(score_));
}

void HealthRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = lineWidth(size_);
    const QRectF r = QRectF(0, 0, size_, size_).adjusted(w / 2, w / 2, -w / 2, -w / 2);

    QColor track = Theme::colour("primaryText");
    track.setAlphaF(0.07f);
    p.setPen(QPen(track, w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(r);

    const auto g = Palette::scoreGradient(score_);
    // Qt's conical gradient runs counter-clockwise from its angle; stops are
    // mirrored so the colour follows the clockwise arc.
    QConicalGradient gradient(r.center(), 90.0);
    gradient.setColorAt(0.0, g[1]);
    gradient.setColorAt(0.5, g[0]);
    gradient.setColorAt(1.0, g[0]);
    QPainterPath arc;
    const double share = std::clamp(shown_ / 100.0, 0.02, 1.0);
    arc.arcMoveTo(r, 90.0);
    arc.arcTo(r, 90.0, -360.0 * share);
    p.setPen(QPen(QBrush(gradient), w, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);

    QFont number = font();
    number.setPixelSize(std::max(1, int(std::lround(0.3 * size_))));
    number.setBold(true);
    const QFontMetricsF nm(number);
    const bool captioned = showsLabel(size_, label_);
    QFont caption = font();
    caption.setPixelSize(int(std::lround(std::max(0.075 * size_, 11.0))));
    QFontMetricsF cm(caption);
    const double holeRadius = size_ / 2.0 - w;
    // The width of the hole at the caption's lower edge (half the centred
    // block below the middle), where the hole is narrowest for it, less a little air.
    const auto room = [&](const QFontMetricsF& metrics) {
        const double below = (nm.height() + metrics.height()) / 2;
        return 2 * std::sqrt(std::max(holeRadius * holeRadius - below * below, 0.0)) - 4;
    };
    if (captioned) {
        // Our fonts run wider than the design's: step the caption down a
        // little before giving up and eliding it.
        while (caption.pixelSize() > 9 && cm.horizontalAdvance(label_) > room(cm)) {
            caption.setPixelSize(caption.pixelSize() - 1);
            cm = QFontMetricsF(caption);
        }
    }
    const double blockHeight = nm.height() + (captioned ? cm.height() : 0);
    double y = (size_ - blockHeight) / 2;
    p.setPen(Theme::colour("primaryText"));
    p.setFont(number);
    p.drawText(QRectF(0, y, size_, nm.height()), Qt::AlignCenter,
               QString::number(std::clamp(int(std::lround(shown_)), 0, 100)));
    if (captioned) {
        y += nm.height();
        p.setFont(caption);
        p.setPen(Theme::colour("secondaryText"));
        const double inner = std::max(room(cm), 1.0);
        p.drawText(QRectF((size_ - inner) / 2, y, inner, cm.height()), Qt::AlignCenter,
                   cm.elidedText(label_, Qt::ElideRight, inner));
    }
}

} // namespace tolvane
