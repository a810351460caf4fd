// The before/after bar's segments and text.
#include "freeram/BeforeAfterBar.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "widgets/Palette.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane {

namespace {

// Draws the memory in use as a track of up to three rounded segments, with a sentence under it.
// BeforeAfterBar takes its three byte counts once, hands them to a CapsuleTrack and gives them to
// text(), whose sentence is also the accessible name. The track calls layout() at each paint with
// its current width, so a resize needs no stored geometry. The gap is part of that arithmetic:
// layout() takes it off the used and freed widths, and the painter adds it back between segments.
constexpr double gap = 2;

class CapsuleTrack : public QWidget {
  public:
    CapsuleTrack(uint64_t total, uint64_t used, uint64_t freed, QWidget* parent)
        : QWidget(parent), total_(total), used_(used), freed_(freed) {
        setObjectName("beforeAfterTrack");
        setFixedHeight(12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto s = BeforeAfterBar::layout(total_, used_, freed_, width());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double r = height() / 2.0;
        double x = 0;
        // Moves x on only for a segment it draws, so one of no width leaves no stray gap. The
        // corner radius is held to half the width: a segment 4 wide gets 2 across and 6 down.
        auto capsule = [&](double w, const QBrush& brush) {
            if (w <= 0) return;
            p.setBrush(brush);
            p.drawRoundedRect(QRectF(x, 0, w, height()), std::min(r, w / 2), r);
            x += w + gap;
        };
        QColor primary = Theme::colour("primaryText");
        QColor remaining = primary;
        remaining.setAlphaF(0.35);
        capsule(s.remaining, remaining);
        if (s.freed > 0) {
            // The gradient starts at x, so it has to be made after the remaining segment has moved
            // x on.
            QLinearGradient g(x, 0, x + s.freed, 0);
            QColor head = Palette::headroom();
            g.setColorAt(0, head);
            head.setAlphaF(0.25);
            g.setColorAt(1, head);
            capsule(s.freed, g);
        }
        QColor rest = primary;
        rest.setAlphaF(0.08);
        capsule(width() - x, rest);
    }

  private:
    uint64_t total_, used_, freed_;
};

} // namespace

// With total 1000, used 600, freed 200 and width 300, remaining is 300 * 400 / 1000 - 2 = 118,
// freed is 60 - 2 = 58, and rest is 300 - 120 - 60 = 120.
BeforeAfterBar::Segments BeforeAfterBar::layout(uint64_t total, uint64_t used, uint64_t freed, double width) {
    // Use above the total becomes the scale itself, so the shares cannot exceed the whole; the 1
    // below avoids dividing by zero when both are 0.
    uint64_t denominator = std::max(total, used);
    if (denominator == 0) denominator = 1;
    // Capped at what is in use; otherwise the remaining share would go negative.
    const double shownFreed = double(std::min(used, freed));
    const double remaining = double(used) - shownFreed;
    Segments s;
    s.remaining = std::max(0.0, width * remaining / double(denominator) - gap);
    // A tiny saving still shows as 4 wide, and the extra width comes out of rest.
    if (shownFreed > 0) s.freed = std::max(4.0, width * shownFreed / double(denominator) - gap);
    double x = 0;
    if (s.remaining > 0) x += s.remaining + gap;
    if (s.freed > 0) x += s.freed + gap;
    s.rest = std::max(0.0, width - x);
    return s;
}

QString BeforeAfterBar::text(uint64_t total, uint64_t used, uint64_t freed) {
    if (freed != 0)
        return QCoreApplication::translate("Tolvane", "Sau khi đóng: có thể trống thêm tới khoảng %1 (ước tính). Phần "
                                                      "dùng chung với app khác có thể không trả lại.")
            .arg(q(Format::bytes(freed)));
    return QCoreApplication::translate("Tolvane", "RAM đang dùng %1 trên %2. Chọn app để xem kết quả trước khi đóng.")
        .arg(q(Format::bytes(used)), q(Format::bytes(total, 0)));
}

BeforeAfterBar::BeforeAfterBar(uint64_t total, uint64_t used, uint64_t freed, QWidget* parent)
    : QWidget(parent), total_(total), used_(used), freed_(freed) {
    setObjectName("beforeAfterBar");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(new CapsuleTrack(total, used, freed, this));
    auto* line = new TintedLabel(text(total, used, freed), Theme::TextStyle::callout, "secondaryText", this);
    line->setObjectName("beforeAfterText");
    line->setWordWrap(true);
    v->addWidget(line);
    setAccessibleName(line->text());
}

} // namespace tolvane
