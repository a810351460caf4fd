// The thresholds tab. Every row reads the monitor's limits and readings
// afresh on each change; steppers show the stored value as it is (even above
// the scale) and only a click computes a new one and stores it in the
// settings, which the monitor follows.
#include "settings/ThresholdsTab.hpp"

#include "base/Format.hpp"
#include "monitor/Monitor.hpp"
#include "services/Settings.hpp"
#include "widgets/FormLabel.hpp"
#include "widgets/LabeledRow.hpp"
#include "settings/SettingsSection.hpp"
#include "settings/Stepper.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace tolvane {

namespace {

// Draws the limits with their current readings and stores the user's changes. A click runs from
// Stepper through ThresholdScale into the settings; nothing on screen is changed by the click
// handler itself. The display catches up when the monitor emits thresholdsChanged, and refresh()
// then passes the new values to the labels, steppers and bar. The idle row follows the same loop
// with its own small handler, and the reset button enters it with a complete set of limits.
QColor faded(const char* name) {
    QColor c = Theme::colour(name);
    c.setAlphaF(0.55);
    return c;
}

// Qt 6.4 cannot ask for tabular figures; the right-aligned value labels keep the columns steady.
QFont tabular(Theme::TextStyle style) { return Theme::font(style); }

} // namespace

// ---- ScaleBar ----

ScaleBar::ScaleBar(const ThresholdScale& scale, QWidget* parent) : QWidget(parent), scale_(scale) {
    setObjectName("scaleBar");
    setFixedHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Animates a progress from 0 to 1 rather than a position, so one animation can move both edges
    // together.
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(200);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        // Moves from the old edge to the new one: from 4 to 8, a progress of 0.5 draws the edge at
        // 6.
        shownYellow_ = fromYellow_ + (yellow_ - fromYellow_) * t;
        shownRed_ = fromRed_ + (red_ - fromRed_) * t;
        update();
    });
}

void ScaleBar::setState(double yellow, double red, std::optional<double> current) {
    // Has to be compared before the new limits overwrite the old ones.
    const bool limitsMoved = yellow != yellow_ || red != red_;
    yellow_ = yellow;
    red_ = red;
    current_ = current;
    // The first state is drawn in place, without a slide. A new reading with the same limits only
    // repaints the marker, and a slide already under way keeps running towards its targets.
    if (!hasState_ || !limitsMoved) {
        if (!hasState_) {
            shownYellow_ = yellow;
            shownRed_ = red;
        }
        hasState_ = true;
        update();
        return;
    }
    // Slide from wherever the edges are drawn now, even in the middle of a slide.
    fromYellow_ = shownYellow_;
    fromRed_ = shownRed_;
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    // The starting edges are saved above because the first step already reads them.
    slide_->stop();
    slide_->start();
}

void ScaleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // Converts a limit to pixels: on a bar 480 wide with a maximum of 48, a limit of 12 lies at
    // 120. The clamp keeps a stored limit above the scale at the right end.
    const double yx = w * std::clamp(shownYellow_ / scale_.maximum, 0.0, 1.0);
    const double rx = w * std::clamp(shownRed_ / scale_.maximum, 0.0, 1.0);
    struct Zone {
        double width;
        const char* colour;
    };
    // Zones are listed from left to right. Low values are good for swap, load and sessions, so
    // those begin with green; free disk begins with red. For free disk on a bar 400 wide with a
    // maximum of 200, red at 50 and yellow at 100 give widths of 100 red, 100 orange and 200
    // green.
    const std::array<Zone, 3> zones =
        scale_.higherIsWorse
            ? std::array<Zone, 3>{Zone{std::max(yx, 0.0), "green"}, Zone{std::max(rx - yx, 0.0), "orange"},
                                  Zone{std::max(w - rx, 0.0), "red"}}
            : std::array<Zone, 3>{Zone{std::max(rx, 0.0), "red"}, Zone{std::max(yx - rx, 0.0), "orange"},
                                  Zone{std::max(w - yx, 0.0), "green"}};
    // The zones fill the width with 2 between them, so each gives up its share of the gaps.
    int shown = 0;
    for (const Zone& z : zones) shown += z.width > 0 ? 1 : 0;
    // Three zones have two gaps, 4 pixels in all, so each gives up 4/3; two zones give up 1 each,
    // and a single zone nothing. Widths of 100, 100 and 200 thus still end at 400 with the gaps
    // included.
    const double shrink = shown > 1 ? 2.0 * (shown - 1) / shown : 0;
    double x = 0;
    p.setPen(Qt::NoPen);
    for (const Zone& z : zones) {
        // An empty zone is skipped together with its gap, in line with the count above.
        if (z.width <= 0) continue;
        const double zw = std::max(z.width - shrink, 0.0);
        p.setBrush(faded(z.colour));
        // A band 8 high starting at 4 sits in the middle of the fixed height of 16, and the marker
        // stands out above and below it.
        p.drawRoundedRect(QRectF(x, 4, zw, 8), 3, 3);
        x += zw + 2;
    }
    if (current_) {
        const double cx = w * std::clamp(*current_ / scale_.maximum, 0.0, 1.0);
        // Centres the marker, 3 wide, on the reading but keeps it inside the bar: a reading at 100
        // starts it at 98.5, one at 0 starts it at 0, and one at the right end starts it at w - 3.
        const double left = std::min(w - 3, std::max(cx - 1.5, 0.0));
        p.setBrush(QColor(0, 0, 0, 77));
        // A translucent edge, half a pixel larger on each side, drawn first so that the marker
        // covers its middle and stands out from the zone colours.
        p.drawRoundedRect(QRectF(left - 0.5, -0.5, 4, 17), 2, 2);
        p.setBrush(Theme::colour("primaryText"));
        p.drawRoundedRect(QRectF(left, 0, 3, 16), 1.5, 1.5);
    }
}

// ---- ScaleRow ----

namespace {

// Dot, value and stepper of one limit.
QWidget* levelStepper(const char* colour, QLabel*& value, Stepper*& stepper, const StepRange& range,
                      const QString& accessible) {
    // The widgets are made without a parent and get one when they are added to a layout. The label
    // and the stepper are also handed back through the reference parameters, so the row can update
    // them later.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* dot = new QLabel;
    QPixmap pixmap(8, 8);
    // A new QPixmap has undefined contents, so it is cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label; a pixmap
        // shouldn't be copied while it is being painted on.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::colour(colour));
        p.drawEllipse(QRectF(0, 0, 8, 8));
    }
    dot->setPixmap(pixmap);
    value = new QLabel;
    value->setFont(tabular(Theme::TextStyle::callout));
    value->setMinimumWidth(44);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum is only a placeholder until the row's refresh() sets the stored limit.
    stepper = new Stepper(range, range.minimum);
    row->addWidget(dot);
    row->addWidget(value);
    row->addWidget(stepper);
    box->setAccessibleName(accessible);
    return box;
}

} // namespace

ScaleRow::ScaleRow(Monitor& monitor, const ThresholdScale& scale, QWidget* parent)
    : QWidget(parent), monitor_(monitor), scale_(scale) {
    // Indexed by the kind, so the order must follow the Kind enum.
    static const char* const names[] = {"swap", "diskFree", "load5", "sessions"};
    setObjectName(QStringLiteral("scale_") + names[static_cast<int>(scale.kind)]);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new QLabel(QCoreApplication::translate("Tolvane", scale.title));
    title->setFont(Theme::font(Theme::TextStyle::body));
    current_ = new QLabel;
    current_->setObjectName("scaleCurrent");
    current_->setFont(tabular(Theme::TextStyle::callout));
    header->addWidget(title);
    header->addWidget(current_);
    header->addStretch(1);
    QWidget* yellowBox = levelStepper("yellow", yellowValue_, yellow_, scale.range(),
                                      QCoreApplication::translate("Tolvane", "Mức vàng"));
    QWidget* redBox =
        levelStepper("red", redValue_, red_, scale.range(), QCoreApplication::translate("Tolvane", "Mức đỏ"));
    yellowBox->setObjectName("yellowLimit");
    redBox->setObjectName("redLimit");
    header->addWidget(yellowBox);
    header->addWidget(redBox);
    column->addLayout(header);

    bar_ = new ScaleBar(scale);
    column->addWidget(bar_);
    // Only the load row has a note, which is why refresh() tests the pointer before using it.
    if (scale.kind == ThresholdScale::Kind::load5) {
        note_ = new TintedLabel({}, Theme::TextStyle::callout, "secondaryText");
        note_->setObjectName("scaleNote");
        note_->setWordWrap(true);
        column->addWidget(note_);
    }

    // Reads the monitor's limits at the moment of the click and replaces one field, so changes
    // made in other rows since this row was built are kept.
    connect(yellow_, &Stepper::stepped, this,
            [this](double next) { monitor_.settings().setThresholds(scale_.withYellow(monitor_.thresholds(), next)); });
    connect(red_, &Stepper::stepped, this,
            [this](double next) { monitor_.settings().setThresholds(scale_.withRed(monitor_.thresholds(), next)); });
    // The three signals must have the same signature, since the list needs a single type for its
    // member pointers.
    for (auto signal : {&Monitor::thresholdsChanged, &Monitor::systemChanged, &Monitor::processesChanged})
        connect(&monitor_, signal, this, &ScaleRow::refresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Fills the labels, steppers and bar for the first time; without it they would stay blank
    // until the monitor's next signal.
    refresh();
}

void ScaleRow::refresh() {
    const Thresholds& limits = monitor_.thresholds();
    const double yellow = scale_.yellow(limits);
    const double red = scale_.red(limits);
    const std::optional<double> current = scale_.current(monitor_.system(), monitor_.processes());
    // Without a reading the old text and colour stay on the label, which is hidden below, so a
    // stale value is never seen.
    if (current) {
        current_->setText(QCoreApplication::translate("Tolvane", "Hiện tại %1").arg(scale_.value(*current)));
        QPalette pal = current_->palette();
        pal.setColor(QPalette::WindowText, Theme::colour(colourName(scale_.levelColor(*current, limits))));
        current_->setPalette(pal);
    }
    current_->setVisible(current.has_value());
    yellowValue_->setText(scale_.value(yellow));
    redValue_->setText(scale_.value(red));
    // setValue() emits nothing, so showing a limit here can't start another round of storing it.
    yellow_->setValue(yellow);
    red_->setValue(red);
    bar_->setState(yellow, red, current);
    if (note_)
        note_->setText(QCoreApplication::translate("Tolvane",
                                                   "Máy có %n nhân. Đây là tải trung bình, không phải phần trăm CPU.",
                                                   nullptr, int(noteCoreCount(monitor_.system()))));
}

// ---- ThresholdsTab ----

ThresholdsTab::ThresholdsTab(Monitor& monitor, QWidget* parent) : QWidget(parent) {
    setObjectName("thresholdsTab");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* limits = new SettingsSection(
        QCoreApplication::translate("Tolvane", "Ngưỡng cảnh báo"),
        QCoreApplication::translate("Tolvane",
                                    "Vạch đậm là mức hiện tại của máy. Chỉnh mức vàng và đỏ bằng nút bên phải."));
    // The bar keeps its scale after this loop, and each row gets its own connections to the
    // monitor.
    for (const ThresholdScale& scale : ThresholdScale::all()) limits->addRow(new ScaleRow(monitor, scale));

    auto* idleValue = new QLabel;
    idleValue->setObjectName("idleValue");
    idleValue->setFont(tabular(Theme::TextStyle::body));
    auto* idleStepper = new Stepper(ThresholdScale::idleRange(), monitor.thresholds().idleMinutes);
    idleStepper->setObjectName("idleStepper");
    auto* idleControl = new QWidget;
    auto* idleRow = new QHBoxLayout(idleControl);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(6);
    idleRow->addWidget(idleValue);
    idleRow->addWidget(idleStepper);
    auto* idle =
        new LabeledRow(new FormLabel(QCoreApplication::translate("Tolvane", "Coi là rảnh sau"),
                                     QCoreApplication::translate(
                                         "Tolvane", "App dùng ít CPU và không ở phía trước đủ lâu sẽ được gợi ý đóng. "
                                                    "Phiên agent chỉ được gợi ý xem lại.")),
                       idleControl);
    idle->setObjectName("idleRow");
    limits->addRow(idle);
    // Captures the widgets as pointers and the monitor by reference, so the monitor has to outlive
    // this tab.
    auto showIdle = [idleValue, idleStepper, &monitor] {
        const double minutes = monitor.thresholds().idleMinutes;
        idleValue->setText(
            QCoreApplication::translate("Tolvane", "%1 phút").arg(QString::fromStdString(Format::number(minutes, 0))));
        idleStepper->setValue(minutes);
    };
    connect(idleStepper, &Stepper::stepped, this, [&monitor](double next) {
        // Starts from the full current limits, because setThresholds() takes the whole set:
        // changing idleMinutes alone keeps the eight yellow and red limits.
        Thresholds t = monitor.thresholds();
        t.idleMinutes = next;
        monitor.settings().setThresholds(t);
    });
    // With the label as context, Qt drops the connection when the label is destroyed, so the
    // handler can't touch it afterwards.
    connect(&monitor, &Monitor::thresholdsChanged, idleValue, showIdle);
    showIdle();
    column->addWidget(limits);

    // Made without a heading or note, so it shows only the card with its one row.
    auto* reset = new SettingsSection;
    reset->setObjectName("resetSection");
    auto* resetRow = new QWidget;
    auto* resetLine = new QHBoxLayout(resetRow);
    resetLine->setContentsMargins(0, 0, 0, 0);
    auto* resetText =
        new TintedLabel(QCoreApplication::translate("Tolvane", "Khôi phục ngưỡng mặc định theo cấu hình máy này."),
                        Theme::TextStyle::body, "secondaryText");
    resetText->setWordWrap(true);
    auto* resetButton = new QPushButton(QCoreApplication::translate("Tolvane", "Khôi phục mặc định"));
    resetButton->setObjectName("resetThresholds");
    // The profile's limits are read when the button is clicked, and they replace the whole set,
    // idle time included. The rows update through thresholdsChanged, as after a stepper click.
    connect(resetButton, &QPushButton::clicked, this,
            [&monitor] { monitor.settings().setThresholds(monitor.profile().thresholds); });
    resetLine->addWidget(resetText, 1);
    resetLine->addWidget(resetButton);
    reset->addRow(resetRow);
    column->addWidget(reset);
}

} // namespace tolvane
