// The look tab. Swatches and cards read the stored accent while they paint,
// so a new accent shows at once without rebuilding the tab.
#include "settings/LookTab.hpp"

#include "base/Format.hpp"
#include "monitor/Monitor.hpp"
#include "services/Settings.hpp"
#include "widgets/FormLabel.hpp"
#include "widgets/PickerRow.hpp"
#include "settings/SettingsSection.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/MenuBarIcon.hpp"
#include "widgets/Symbol.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tolvane {

namespace {

// The colour is taken by value, so a theme colour passed in stays as it is and only the returned
// copy changes. Alpha runs from 0 (transparent) to 1 (opaque) and replaces whatever alpha the
// colour had.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

} // namespace

// ---- AccentSwatch ----

AccentSwatch::AccentSwatch(AccentChoice choice, QWidget* parent) : QAbstractButton(parent), choice_(choice) {
    // refreshAccent() finds each swatch by this prefix plus the raw value. If the two spellings
    // drift apart, the lookup returns null and the swatch is silently left unmarked.
    setObjectName("accentSwatch_" + AccentChoices::rawValue(choice));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(AccentChoices::name(choice));
    setAccessibleName(AccentChoices::name(choice));
    setFixedSize(sizeHint());
}

// The disc spans 3 to 23 of the 26-wide widget. The ring's 2-wide pen is centred on an edge at 1,
// so it covers 0 to 2 and leaves a gap of 1 before the disc. A larger ring or pen would be clipped
// by the widget's fixed size.
void AccentSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face(3, 3, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(AccentChoices::tones(choice_).second);
    p.drawEllipse(face);
    if (isChecked()) {
        // A 12-wide mark placed at 7 ends at 19, which centres it on 13, the middle of the widget.
        const QPixmap check = Symbol::pixmap("checkmark", Qt::white, 12, devicePixelRatioF());
        p.drawPixmap(QPointF(7, 7), check);
        QPen ring(withAlpha(Theme::colour("primaryText"), 0.45), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1, 1, 24, 24));
    }
}

// ---- MenuBarCard ----

MenuBarCard::MenuBarCard(Monitor& monitor, MenuBarStyle style, QWidget* parent)
    : QAbstractButton(parent), monitor_(monitor), style_(style) {
    // Indexed by the enumerator's integer value, so the order here must match the declaration of
    // MenuBarStyle, and a new style needs its entry at the same position.
    static const char* const names[] = {"ringAndSwap", "ringOnly", "ringAndRAM"};
    setObjectName(QStringLiteral("menuBarOption_") + names[static_cast<int>(style)]);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(MenuBarStyles::name(style));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click only stores the style. The card is not checkable: its chosen look comes from
    // selected(), read again when menuBarStyleChanged causes a repaint.
    connect(this, &QAbstractButton::clicked, this, [this] { monitor_.settings().setMenuBarStyle(style_); });
    // Ring, text and frame are worked out afresh in paintEvent, so a repaint is all these signals
    // need to cause. qOverload<>() picks the update() without arguments among QWidget's overloads.
    for (auto signal : {&Monitor::systemChanged, &Monitor::levelsChanged, &Monitor::menuBarStyleChanged})
        connect(&monitor_, signal, this, qOverload<>(&QWidget::update));
    connect(&monitor_.settings(), &Settings::changed, this, [this](Settings::Key key) {
        if (key == Settings::Key::accent) update();
    });
}

bool MenuBarCard::selected() const { return monitor_.menuBarStyle() == style_; }

// Until the monitor has a sample, a fixed 0.7 is used so that the preview still shows a partly
// filled ring.
double MenuBarCard::ringRatio() const { return monitor_.system() ? monitor_.system()->memory.usedRatio() : 0.7; }

// The worst level of all metrics decides the colour: one at ok and one at warning give orange, and
// no levels at all give green. std::max compares the enumerators, so Level must stay ordered from
// mildest to most severe.
QColor MenuBarCard::ringColour() const {
    Level highest = Level::ok;
    for (const auto& [metric, level] : monitor_.levels()) highest = std::max(highest, level);
    switch (highest) {
    case Level::ok: return Theme::colour("green");
    case Level::warning: return Theme::colour("orange");
    case Level::critical: return Theme::colour("red");
    }
    return Theme::colour("green");
}

QString MenuBarCard::chipText() const {
    const auto& system = monitor_.system();
    switch (style_) {
    case MenuBarStyle::ringAndSwap:
        return system ? QString::fromStdString(Format::bytes(system->swap.used, 1)) : QStringLiteral("8,8 GB");
    case MenuBarStyle::ringOnly: return {};
    case MenuBarStyle::ringAndRAM:
        return system ? QString::fromStdString(Format::percent(system->memory.usedRatio())) : QStringLiteral("82 %");
    }
    return {};
}

QSize MenuBarCard::sizeHint() const {
    const QFontMetrics name(Theme::font(Theme::TextStyle::callout));
    return {150, 12 + 26 + 10 + name.height() + 12};
}

// The card may narrow to 110, but it keeps its full height so that the name's line still fits.
QSize MenuBarCard::minimumSizeHint() const { return {110, sizeHint().height()}; }

void MenuBarCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool chosen = selected();
    const QColor primary = Theme::colour("primaryText");
    const QColor accent = AccentChoices::colour(AccentChoices::current(monitor_.settings()));

    // Half of the 2-wide pen falls outside the rectangle it strokes. The inset of 1 keeps that
    // half inside the widget, where it is not clipped.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(chosen ? QPen(accent, 2) : QPen(withAlpha(primary, 0.08), 1));
    p.setBrush(chosen ? withAlpha(accent, 0.12) : withAlpha(primary, 0.03));
    p.drawRoundedRect(card, 10, 10);

    QFont chipFont = Theme::font(Theme::TextStyle::body);
    chipFont.setWeight(QFont::Medium);
    const QString text = chipText();
    const QFontMetrics fm(chipFont);
    // The width includes the gap of 4 after the ring, and both vanish when there is no text. A
    // text 50 wide gives 54 and a chip of 12 + 16 + 54 + 12 = 94; without text the chip is 40.
    const int textWidth = text.isEmpty() ? 0 : 4 + fm.horizontalAdvance(text);
    const double chipWidth = 12 + 16 + textWidth + 12;
    const QRectF chip((width() - chipWidth) / 2, 12, chipWidth, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(primary, 0.08));
    p.drawRoundedRect(chip, 6, 6);
    const QPixmap ring = MenuBarIcon::ring(ringRatio(), ringColour(), 16, devicePixelRatioF());
    // The 16-high ring sits 5 below the top of the 26-high chip, which leaves 5 under it as well.
    p.drawPixmap(QPointF(chip.left() + 12, chip.top() + 5), ring);
    if (!text.isEmpty()) {
        p.setFont(chipFont);
        p.setPen(primary);
        p.drawText(QRectF(chip.left() + 12 + 16 + 4, chip.top(), textWidth, chip.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    p.setFont(Theme::font(Theme::TextStyle::callout));
    p.setPen(chosen ? primary : Theme::colour("secondaryText"));
    // QRectF::bottom() is exactly top plus height, here 12 + 26 = 38, so the name starts at 48 and
    // its area ends 12 above the widget's lower edge.
    p.drawText(QRectF(0, chip.bottom() + 10, width(), height() - chip.bottom() - 10 - 12),
               Qt::AlignHCenter | Qt::AlignTop, MenuBarStyles::name(style_));
}

// ---- LookTab ----

LookTab::LookTab(Monitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor), settings_(monitor.settings()) {
    setObjectName("lookTab");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* look = new SettingsSection(QCoreApplication::translate("Tolvane", "Giao diện"));
    // Each option pairs the shown name with the raw value. The raw value is what comes back
    // through selected() and goes to setAppearance().
    std::vector<PickerRow::Option> appearances;
    for (AppAppearance a : AppAppearances::all())
        appearances.push_back({AppAppearances::name(a), AppAppearances::rawValue(a)});
    appearanceRow_ = new PickerRow(
        new FormLabel(QCoreApplication::translate("Tolvane", "Chế độ"),
                      QCoreApplication::translate("Tolvane", "Áp cho cửa sổ chính và bảng mở từ khay hệ thống")),
        appearances, PickerRow::Style::segmented);
    appearanceRow_->setObjectName("appearanceRow");
    // Set before the connection below exists, so showing the stored choice cannot write it back to
    // the settings.
    appearanceRow_->setSelection(settings_.appearance());
    connect(appearanceRow_, &PickerRow::selected, this,
            [this](const QVariant& value) { settings_.setAppearance(value.toString()); });
    look->addRow(appearanceRow_);

    auto* swatches = new QWidget;
    swatches->setObjectName("accentSwatches");
    auto* swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(10);
    for (AccentChoice c : AccentChoices::all()) {
        auto* swatch = new AccentSwatch(c);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, c] { settings_.setAccent(AccentChoices::rawValue(c)); });
        swatchRow->addWidget(swatch);
    }
    look->addRow(new LabeledRow(
        new FormLabel(
            QCoreApplication::translate("Tolvane", "Màu nhấn"),
            QCoreApplication::translate("Tolvane", "Nút, công tắc, liên kết. Màu cảnh báo xanh, vàng, đỏ giữ nguyên.")),
        swatches));
    column->addWidget(look);

    auto* menuBar =
        new SettingsSection(QCoreApplication::translate("Tolvane", "Biểu tượng ở khay hệ thống"),
                            QCoreApplication::translate("Tolvane", "Chọn cách biểu tượng hiện ở khay hệ thống."));
    menuBar->setObjectName("menuBarSection");
    auto* cards = new QWidget;
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(0, 4, 0, 4);
    cardRow->setSpacing(10);
    for (MenuBarStyle style : MenuBarStyles::all()) cardRow->addWidget(new MenuBarCard(monitor_, style), 1);
    menuBar->addRow(cards);
    column->addWidget(menuBar);

    // A click on a swatch only stores the accent; the marks move when the change comes back
    // through this signal. A change made elsewhere therefore updates the tab in the same way.
    connect(&settings_, &Settings::changed, this, [this](Settings::Key key) {
        if (key == Settings::Key::accent) refreshAccent();
        if (key == Settings::Key::appearance) appearanceRow_->setSelection(settings_.appearance());
    });
    // This must come after the sections are in the column: findChild searches this tab's
    // descendants, and the swatches become such only once their section has been added.
    refreshAccent();
}

void LookTab::refreshAccent() {
    // A stored value naming no accent marks no swatch (accent() reads it as emerald).
    const QString stored = settings_.storedAccent();
    // Every swatch is set, not just the new one, because no button group unchecks the previous
    // choice. setChecked() does not emit clicked, so this cannot loop back into setAccent().
    for (AccentChoice c : AccentChoices::all())
        if (auto* swatch = findChild<AccentSwatch*>("accentSwatch_" + AccentChoices::rawValue(c)))
            swatch->setChecked(AccentChoices::rawValue(c) == stored);
}

} // namespace tolvane
