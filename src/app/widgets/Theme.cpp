// The colour and text-style tables, written once.
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace tolvane {

namespace Theme {

namespace {

// Answers lookups of colours, accents and fonts from three constant tables, each searched from the
// front. Where the caller gives no appearance, it is read from the palette at that moment. A
// lookup that finds no row falls back instead of failing: colours to primaryText, accents to the
// first row, fonts to the application font unscaled. Colours and fonts come back as values with no
// link to the palette, so a caller that keeps one must ask again when the application's palette or
// font changes.
struct NamedColour {
    std::string_view name;
    QColor light;
    QColor dark;
};

// Named hues follow the appearance: a little brighter on dark backgrounds.
const std::array<NamedColour, 25>& colours() {
    // Built on the first call and kept until exit. The array size must match the rows: a missing
    // row would leave an entry with an empty name and invalid colours. A fourth number is alpha
    // out of 255, so 217 is about 85% and lets the face behind show through.
    static const std::array<NamedColour, 25> table{{
        {"green", QColor(40, 180, 80), QColor(50, 205, 95)},
        {"mint", QColor(0, 190, 175), QColor(95, 225, 215)},
        {"teal", QColor(40, 165, 190), QColor(70, 195, 220)},
        {"cyan", QColor(40, 165, 220), QColor(95, 205, 250)},
        {"blue", QColor(10, 115, 240), QColor(30, 135, 255)},
        {"indigo", QColor(85, 85, 205), QColor(100, 100, 225)},
        {"purple", QColor(165, 80, 210), QColor(185, 95, 235)},
        {"pink", QColor(235, 50, 90), QColor(250, 65, 105)},
        {"red", QColor(230, 55, 45), QColor(250, 75, 65)},
        {"orange", QColor(240, 140, 0), QColor(250, 155, 20)},
        {"yellow", QColor(235, 190, 0), QColor(250, 210, 20)},
        {"brown", QColor(155, 125, 90), QColor(170, 140, 105)},
        {"grey", QColor(140, 140, 145), QColor(150, 150, 155)},
        {"primaryText", QColor(0, 0, 0, 217), QColor(255, 255, 255, 217)},
        {"secondaryText", QColor(0, 0, 0, 128), QColor(255, 255, 255, 140)},
        {"tertiaryText", QColor(0, 0, 0, 66), QColor(255, 255, 255, 64)},
        {"windowBackground", QColor(242, 242, 242), QColor(36, 36, 38)},
        {"cardBackground", QColor(255, 255, 255), QColor(44, 44, 46)},
        {"cardBorder", QColor(0, 0, 0, 18), QColor(255, 255, 255, 18)},
        {"separator", QColor(0, 0, 0, 26), QColor(255, 255, 255, 26)},
        {"selection", QColor(0, 0, 0, 15), QColor(255, 255, 255, 20)},
        // Sheets: the veil over the window, the panel's edge and its shadow.
        {"sheetBackdrop", QColor(0, 0, 0, 72), QColor(0, 0, 0, 128)},
        {"sheetBorder", QColor(0, 0, 0, 46), QColor(255, 255, 255, 40)},
        {"sheetShadow", QColor(0, 0, 0, 70), QColor(0, 0, 0, 150)},
        // Free memory in before-and-after bars.
        {"headroom", QColor::fromRgbF(0.13f, 0.55f, 0.27f), QColor::fromRgbF(0.80f, 0.97f, 0.50f)},
    }};
    return table;
}

struct Accent {
    const char* name;
    // The Vietnamese source text, which is also what is shown when no translation is installed.
    const char* displayKey; // translation key, context "Tolvane"
    QColor strong;
    QColor light;
};

const std::array<Accent, 6>& accents() {
    // Row order matters: accentNames() lists the rows as they stand here, and the first one serves
    // unknown names.
    static const std::array<Accent, 6> table{{
        {"emerald", QT_TRANSLATE_NOOP("Tolvane", "Ngọc lục bảo"), QColor::fromRgbF(0.02f, 0.55f, 0.40f),
         QColor::fromRgbF(0.08f, 0.72f, 0.50f)},
        {"blue", QT_TRANSLATE_NOOP("Tolvane", "Xanh dương"), QColor::fromRgbF(0.00f, 0.42f, 0.90f),
         QColor::fromRgbF(0.16f, 0.56f, 1.00f)},
        {"purple", QT_TRANSLATE_NOOP("Tolvane", "Tím"), QColor::fromRgbF(0.45f, 0.27f, 0.86f),
         QColor::fromRgbF(0.60f, 0.40f, 0.96f)},
        {"orange", QT_TRANSLATE_NOOP("Tolvane", "Cam"), QColor::fromRgbF(0.85f, 0.40f, 0.05f),
         QColor::fromRgbF(0.96f, 0.55f, 0.15f)},
        {"pink", QT_TRANSLATE_NOOP("Tolvane", "Hồng"), QColor::fromRgbF(0.82f, 0.20f, 0.47f),
         QColor::fromRgbF(0.94f, 0.34f, 0.60f)},
        {"graphite", QT_TRANSLATE_NOOP("Tolvane", "Than chì"), QColor::fromRgbF(0.33f, 0.36f, 0.40f),
         QColor::fromRgbF(0.47f, 0.50f, 0.55f)},
    }};
    return table;
}

// The match is exact, so "Blue" misses "blue" and gets emerald. The reference points into the
// static table and stays valid until exit.
const Accent& accentRow(const QString& name) {
    for (const auto& a : accents())
        if (name == QLatin1String(a.name)) return a;
    return accents().front();
}

struct Style {
    TextStyle style;
    qreal scale; // of the application font's size
    QFont::Weight weight;
};

// Relative sizes keep the user's desktop font size as the body size.
constexpr std::array<Style, 11> styles{{
    {TextStyle::largeTitle, 2.0, QFont::Bold},
    {TextStyle::title, 1.7, QFont::Bold},
    {TextStyle::title2, 1.35, QFont::DemiBold},
    {TextStyle::title3, 1.15, QFont::DemiBold},
    {TextStyle::headline, 1.0, QFont::DemiBold},
    {TextStyle::body, 1.0, QFont::Normal},
    {TextStyle::callout, 0.92, QFont::Normal},
    {TextStyle::subheadline, 0.85, QFont::Normal},
    {TextStyle::footnote, 0.8, QFont::Normal},
    {TextStyle::caption, 0.77, QFont::Normal},
    {TextStyle::figure, 1.85, QFont::DemiBold},
}};

} // namespace

Appearance current() {
    // Without an application object there is no palette to ask.
    if (!qGuiApp) return Appearance::light;
    // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel: (36, 36,
    // 38) gives 37 and so dark, (242, 242, 242) gives 242 and so light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QColor colour(std::string_view name, Appearance appearance) {
    for (const auto& c : colours())
        if (c.name == name) return appearance == Appearance::dark ? c.dark : c.light;
    // Ends after one more search because the table holds primaryText; renaming that row would make
    // this call itself without end.
    return colour("primaryText", appearance);
}

QColor colour(std::string_view name) { return colour(name, current()); }

// The views point at string literals, so they outlive the returned vector.
std::vector<std::string_view> colourNames() {
    std::vector<std::string_view> out;
    for (const auto& c : colours()) out.push_back(c.name);
    return out;
}

const std::vector<QString>& accentNames() {
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const auto& a : accents()) v.push_back(QString::fromLatin1(a.name));
        return v;
    }();
    return names;
}

QString accentDisplayName(const QString& accent) {
    return QCoreApplication::translate("Tolvane", accentRow(accent).displayKey);
}

std::pair<QColor, QColor> accentTones(const QString& accent) {
    const Accent& a = accentRow(accent);
    return {a.strong, a.light};
}

QColor accent(const QString& accent) { return accentRow(accent).light; }

QFont font(TextStyle style) {
    QFont f = qGuiApp ? QGuiApplication::font() : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font sized in pixels reports -1 points, so 10 stands in as the body size. With that base,
    // title2 becomes 10 * 1.35 = 13.5 points.
    const qreal base = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    for (const auto& s : styles) {
        if (s.style != style) continue;
        f.setPointSizeF(base * s.scale);
        f.setWeight(s.weight);
    }
    return f;
}

} // namespace Theme

} // namespace tolvane
