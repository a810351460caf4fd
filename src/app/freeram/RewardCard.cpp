// The result card's texts, its weekly total, its count-up and its own close timer.
#include "freeram/RewardCard.hpp"
#include "services/DropText.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "services/ActionLog.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/Palette.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tolvane {

namespace {

// Shows the result of one batch of closed items and counts the freed bytes up to their estimate.
// The constructor builds the rows and fills them through setSummary(); the first show reads the
// weekly total from the log, starts the progress from 0 to 1 and arms the timer that closes the
// card. progress_ is the shared state: setProgress() writes it, the figure is scaled by it, and
// the ring reads it back when it paints. A monitor update with the same id passes through
// setSummary() again and keeps the current progress. The margin below enters both the layout and
// panelRect(), so text and painted panel move together.
constexpr int margin = 12; // room for the painted shadow

// The 44 × 44 ring with its checkmark, drawn at the card's progress.
class CheckRing : public QWidget {
  public:
    explicit CheckRing(const RewardCard* card, QWidget* parent) : QWidget(parent), card_(card) { setFixedSize(44, 44); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const double p = card_->progress();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor head = Palette::headroom();
        QColor faint = head;
        faint.setAlphaF(0.25);
        // Inset by half the 5-wide pen, so the stroke stays inside the widget: 44 leaves a 39-wide
        // ring.
        const QRectF r = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        painter.setPen(QPen(faint, 5));
        painter.drawEllipse(r);
        painter.setPen(QPen(head, 5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 90 *
        // 16 starts at the top and the negative span runs clockwise; p = 0.5 gives -2880, half the
        // circle.
        if (p > 0) painter.drawArc(r, 90 * 16, -int(std::lround(360 * 16 * p)));
        // The checkmark grows from 30 % to full size: p = 0.5 gives 0.65 and int(11.7) = 11
        // pixels.
        const double scale = 0.3 + 0.7 * p;
        // Set after the arcs are drawn, so the fade applies to the checkmark and not to the ring.
        painter.setOpacity(p);
        const int size = std::max(1, int(18 * scale));
        painter.drawPixmap((width() - size) / 2, (height() - size) / 2,
                           Symbol::pixmap("checkmark", head, size, devicePixelRatioF()));
    }

  private:
    const RewardCard* card_;
};

} // namespace

CountUpBytes::CountUpBytes(double value, QWidget* parent) : QLabel(parent) {
    setObjectName("countUpBytes");
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 26.0 / 13.0);
    f.setBold(true);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    setValue(value);
}

QString CountUpBytes::text(double value) {
    // Clamped before the cast, because converting a negative double to an unsigned integer is
    // undefined in C++. The fraction is dropped, so 1536.7 is formatted as 1536.
    const double clamped = std::max(0.0, value);
    return q(Format::bytes(uint64_t(std::trunc(clamped)), 1));
}

void CountUpBytes::setValue(double value) {
    // The raw value is kept, so value() can return a negative or fractional number that the label
    // shows clamped.
    value_ = value;
    setText(text(value));
}

RewardCard::Week RewardCard::weekTotal(TimePoint now, const QString& logFile) {
    // 604800 is 7 × 86400 seconds. An entry stamped exactly at the start still counts, since the
    // test below is a strict less-than.
    const TimePoint start = now - 604800;
    Week week;
    const auto entries = logFile.isEmpty() ? ActionLog::read(300) : ActionLog::read(300, logFile);
    for (const auto& e : entries) {
        if (e.timestamp < start) continue;
        // These words are compared with the text stored in the log, so they must stay the same as
        // what is written there; an entry with another action adds nothing to the total.
        if (e.action != "Thoát" && e.action != "Dừng" && e.action != "Buộc thoát" && e.action != "Buộc dừng") continue;
        if (!e.outcome.startsWith("Đã")) continue;
        week.bytes += e.freed;
        ++week.count;
    }
    return week;
}

QString RewardCard::signed_(int64_t n) {
    if (n >= 0) return q(Format::bytes(uint64_t(n), 1));
    // The magnitude without negating INT64_MIN in signed arithmetic.
    const uint64_t magnitude = uint64_t(0) - uint64_t(n);
    // Unsigned subtraction wraps to the right magnitude: -5 converts to 2^64 - 5, and 0 minus that
    // is 5.
    return "-" + q(Format::bytes(magnitude, 1));
}

// Returns a reference to DesktopScheme's own override, so setting it through the card changes it
// for other readers of that scheme too.
std::optional<bool>& RewardCard::reduceMotionOverride() { return DesktopScheme::reduceMotionOverride(); }

bool RewardCard::reduceMotion() { return DesktopScheme::shared().reduceMotion(); }

// `close` must be callable, because the close button and the timer call it without a check.
// `openLog` may be empty; the card then has no log button.
RewardCard::RewardCard(Monitor& monitor, const FreedSummary& summary, std::function<void()> close,
                       std::function<void()> openLog, QWidget* parent)
    : QWidget(parent), monitor_(monitor), summary_(summary), close_(std::move(close)) {
    setObjectName("rewardCard");
    auto* row = new QHBoxLayout(this);
    // panelRect()'s insets plus 16 of padding: 28 at the sides, 22 above and 32 below. Change
    // these together with panelRect(), or the content sits off-centre in the panel.
    row->setContentsMargins(16 + margin, 16 + margin / 2, 16 + margin, 16 + margin + 4);
    row->setSpacing(14);
    badge_ = new CheckRing(this, this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* estimate = new TintedLabel(QCoreApplication::translate("Tolvane", "Ước tính theo app"),
                                     Theme::TextStyle::callout, "secondaryText", this);
    estimate->setObjectName("rewardEstimate");
    column->addWidget(estimate);
    // Stays at 0 until the first show, since setSummary() leaves the figure alone while started_
    // is false.
    figure_ = new CountUpBytes(0, this);
    column->addWidget(figure_);
    closed_ = new QLabel(this);
    closed_->setObjectName("rewardClosed");
    closed_->setFont(Theme::font(Theme::TextStyle::callout));
    column->addWidget(closed_);
    failedRow_ = new QWidget(this);
    failedRow_->setObjectName("rewardFailedRow");
    auto* failedLayout = new QHBoxLayout(failedRow_);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    failedLayout->setSpacing(6);
    warn_ = new QLabel(failedRow_);
    warn_->setObjectName("rewardFailedIcon");
    failedLayout->addWidget(warn_);
    failed_ = new TintedLabel({}, Theme::TextStyle::callout, "orange", failedRow_);
    failed_->setObjectName("rewardFailed");
    failedLayout->addWidget(failed_);
    // Without a callback log_ stays null, which is why tint() checks it.
    if (openLog) {
        auto* log = new QToolButton(failedRow_);
        log_ = log;
        log->setObjectName("rewardOpenLog");
        log->setText(QCoreApplication::translate("Tolvane", "Xem Nhật ký"));
        log->setAutoRaise(true);
        log->setCursor(Qt::PointingHandCursor);
        connect(log, &QToolButton::clicked, this, [openLog] { openLog(); });
        failedLayout->addWidget(log);
    }
    failedLayout->addStretch(1);
    column->addWidget(failedRow_);
    measure_ = new TintedLabel({}, Theme::TextStyle::callout, "secondaryText", this);
    measure_->setObjectName("rewardMeasure");
    measure_->setWordWrap(true);
    column->addWidget(measure_);
    weekLine_ = new TintedLabel({}, Theme::TextStyle::callout, "secondaryText", this);
    weekLine_->setObjectName("rewardWeek");
    weekLine_->setWordWrap(true);
    weekLine_->hide();
    column->addWidget(weekLine_);
    row->addLayout(column, 1);
    row->addSpacing(8);
    auto* x = new QToolButton(this);
    closeButton_ = x;
    x->setObjectName("rewardClose");
    x->setAutoRaise(true);
    x->setToolTip(QCoreApplication::translate("Tolvane", "Đóng"));
    x->setAccessibleName(QCoreApplication::translate("Tolvane", "Đóng"));
    connect(x, &QToolButton::clicked, this, [this] { close_(); });
    row->addWidget(x, 0, Qt::AlignTop);

    // Needs the close button, the warning icon and the log button to exist already, as it sets
    // their icons and colours.
    tint();
    setSummary(summary);
    // An update of the same summary redraws at once; a new one gets a new card from the host.
    connect(&monitor_, &Monitor::lastFreedChanged, this, [this] {
        const auto& latest = monitor_.lastFreed();
        if (latest && latest->id == summary_.id) setSummary(*latest);
    });
}

void RewardCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // tint() changes the palette of the log button, not of the card, so it does not lead back into
    // this handler.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) tint();
}

void RewardCard::tint() {
    // Icons are pixmaps of one colour: they are drawn again for the appearance in force.
    closeButton_->setIcon(Symbol::icon("xmark", Theme::colour("secondaryText"), 12));
    warn_->setPixmap(Symbol::pixmap("exclamationmark.circle.fill", Theme::colour("orange"), 13, devicePixelRatioF()));
    if (log_) {
        QPalette p = log_->palette();
        p.setColor(QPalette::ButtonText, Theme::colour("blue"));
        log_->setPalette(p);
    }
}

void RewardCard::setSummary(const FreedSummary& summary) {
    // Stored first because later animation steps read summary_.bytes: an update during the
    // count-up makes it run on towards the new amount.
    summary_ = summary;
    closed_->setText(summary.count == 1 ? QCoreApplication::translate("Tolvane", "Đã đóng 1 mục.")
                                        : QCoreApplication::translate("Tolvane", "Đã đóng %1 mục.").arg(summary.count));
    // The log button lives in this row, so it is hidden as well when nothing failed.
    failedRow_->setVisible(summary.failed >= 1);
    failed_->setText(summary.failed == 1
                         ? QCoreApplication::translate("Tolvane", "1 mục chưa thoát")
                         : QCoreApplication::translate("Tolvane", "%1 mục chưa thoát").arg(summary.failed));
    if (summary.measured)
        measure_->setText(
            QCoreApplication::translate("Tolvane", "Thay đổi sau khi đóng: %1. Có thể lẫn hoạt động khác.")
                .arg(DropText::both(*summary.measured)));
    else if (summary.measuring)
        measure_->setText(QCoreApplication::translate("Tolvane", "Đang đo lại RAM và swap sau 10 giây..."));
    // With neither a measurement nor one under way, the label keeps its old text but is hidden.
    measure_->setVisible(summary.measured || summary.measuring);
    // Keeps the place in the count-up: 800 MB at progress 0.5 shows 400 MB, and after the
    // animation the full amount appears at once.
    if (started_) figure_->setValue(double(summary.bytes) * progress_);
    updateGeometry();
}

void RewardCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once; this keeps a second show from restarting the count-up
    // or arming another close timer.
    if (started_) return;
    started_ = true;
    week_ = weekTotal(Time::now());
    // With fewer than two matching entries the weekly line stays hidden, as the constructor left
    // it.
    if (week_.count >= 2) {
        weekLine_->setText(QCoreApplication::translate("Tolvane", "7 ngày qua, RAM các mục đã đóng (ước tính): %1 qua "
                                                                  "%2 mục.")
                               .arg(q(Format::bytes(week_.bytes, 1)))
                               .arg(week_.count));
        weekLine_->show();
        // The host sizes the card by its height for width: one more line needs more.
        updateGeometry();
    }
    // Reduced motion goes straight to the final state, and animation_ stays null.
    if (reduceMotion()) setProgress(1);
    else {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(900);
        // Starts fast and slows down without overshooting, so progress stays within 0 and 1. At
        // 450 of 900 ms it is 1 - 0.5³ = 0.875.
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setProgress(v.toDouble()); });
        animation_->start();
    }
    // The host ignores this unless the card's summary is still the one shown.
    QTimer::singleShot(closeDelay.load(), this, [close = close_] { close(); });
}

void RewardCard::setProgress(double p) {
    // Written before the ring is asked to repaint, because its paint event reads progress().
    progress_ = p;
    figure_->setValue(double(summary_.bytes) * p);
    badge_->update();
}

QSize RewardCard::sizeHint() const {
    // The height is worked out for this fixed width, which leaves a panel 412 wide after the
    // shadow's room.
    const int width = 436;
    return {width, heightForWidth(width)};
}

// The room is uneven because the shadow is moved 6 down and spreads by up to 8: it reaches 2 above
// the panel, 8 to each side and 14 below, within the 6, 12 and 16 kept free here.
QRect RewardCard::panelRect() const { return rect().adjusted(margin, margin / 2, -margin, -margin - 4); }

void RewardCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    // A soft shadow 6 down: a few widening translucent outlines.
    for (int i = 8; i >= 1; --i) {
        // The alpha rises as the outline shrinks, from 1 at i = 8 to 11 at i = 1. The filled
        // shapes overlap, so the shadow adds up and is darkest next to the panel.
        QColor shade(0, 0, 0, int(0.18 * 255 / 8.0 * (9 - i) / 4.0));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        // The radius grows with the outline, so the corners stay concentric with the panel's.
        p.drawRoundedRect(panel.translated(0, 6).adjusted(-i, -i, i, i), 14 + i, 14 + i);
    }
    // Painted after the shadow so that the panel lies on top of it.
    p.setBrush(Theme::colour("cardBackground"));
    QColor outline = Palette::headroom();
    outline.setAlphaF(0.35);
    p.setPen(QPen(outline, 1));
    p.drawRoundedRect(panel, 14, 14);
}

} // namespace tolvane
