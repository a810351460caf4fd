// Fusion with the app's own palettes; "system" asks the desktop portal once
// (without blocking the start) and follows its SettingChanged signal, as does
// the reduce-motion preference.
#include "widgets/AppAppearance.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

namespace tolvane {

namespace {

// Empty means that the desktop decides. apply() is the one place that writes it.
std::optional<Theme::Appearance> forced_;
// Keeps repeated calls of apply() from connecting to the desktop's signal more than once, which
// would repaint several times for one change.
bool followingDesktop_ = false;

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalInterface = "org.freedesktop.portal.Settings";

// The portal wraps the value once or twice in a variant, depending on the call.
QVariant unwrapped(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

// Sets the style only when it is not Fusion yet, so a later change of appearance replaces just the
// palette. The palette comes after the style, so the app's own colours are the ones that stand.
void paint() {
    if (!qApp) return;
    if (!qApp->style() || qApp->style()->name().compare("fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(AppAppearances::palette(AppAppearances::inForce()));
}

} // namespace

namespace AppAppearances {

const std::vector<AppAppearance>& all() {
    static const std::vector<AppAppearance> list{AppAppearance::system, AppAppearance::light, AppAppearance::dark};
    return list;
}

QString rawValue(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light: return "light";
    case AppAppearance::dark: return "dark";
    // Leaves the switch for the shared return below, which also catches a value outside the enum.
    // Without a default label, compilers can warn when a new choice is not handled.
    case AppAppearance::system: break;
    }
    return "system";
}

// The inverse of rawValue(). The comparison is exact, case included: "dark" is found, "Dark" gives
// system.
AppAppearance fromStored(const QString& raw) {
    for (AppAppearance a : all())
        if (rawValue(a) == raw) return a;
    return AppAppearance::system;
}

QString name(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light: return QCoreApplication::translate("Tolvane", "Sáng");
    case AppAppearance::dark: return QCoreApplication::translate("Tolvane", "Tối");
    case AppAppearance::system: break;
    }
    return QCoreApplication::translate("Tolvane", "Theo hệ thống");
}

void apply(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light: forced_ = Theme::Appearance::light; break;
    case AppAppearance::dark: forced_ = Theme::Appearance::dark; break;
    case AppAppearance::system: forced_.reset(); break;
    }
    // Connected whatever the choice is, with forced_ tested at each change. If dark is forced and
    // the desktop turns light, nothing is repainted, but a later apply(system) finds the new value
    // in DesktopScheme.
    if (!followingDesktop_) {
        followingDesktop_ = true;
        QObject::connect(&DesktopScheme::shared(), &DesktopScheme::changed, qApp, [] {
            if (!forced_) paint();
        });
    }
    // Paints without waiting for the portal: system may start out light and is painted again by
    // the handler above if the answer is dark.
    paint();
}

std::optional<Theme::Appearance> forced() { return forced_; }

Theme::Appearance inForce() {
    if (forced_) return *forced_;
    return DesktopScheme::shared().dark() ? Theme::Appearance::dark : Theme::Appearance::light;
}

QPalette palette(Theme::Appearance a) {
    // Passes the appearance explicitly, so a palette can be built for one that is not in force.
    const auto c = [a](std::string_view n) { return Theme::colour(n, a); };
    const bool dark = a == Theme::Appearance::dark;
    // Opaque text colours: the named ones carry alpha, which Fusion blends badly on buttons.
    const QColor text = dark ? QColor(235, 235, 235) : QColor(28, 28, 30);
    const QColor muted = dark ? QColor(150, 150, 155) : QColor(128, 128, 133);
    QPalette p;
    p.setColor(QPalette::Window, c("windowBackground"));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, c("cardBackground"));
    p.setColor(QPalette::AlternateBase, dark ? QColor(50, 50, 52) : QColor(247, 247, 247));
    p.setColor(QPalette::ToolTipBase, c("cardBackground"));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, dark ? QColor(58, 58, 60) : QColor(252, 252, 252));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, c("red"));
    p.setColor(QPalette::Light, dark ? QColor(80, 80, 82) : QColor(255, 255, 255));
    p.setColor(QPalette::Midlight, dark ? QColor(70, 70, 72) : QColor(235, 235, 235));
    p.setColor(QPalette::Mid, dark ? QColor(60, 60, 62) : QColor(200, 200, 200));
    p.setColor(QPalette::Dark, dark ? QColor(25, 25, 27) : QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
    // Always emerald, independent of the stored accent choice. The welcome sheet's filled button
    // takes its colour from this role.
    p.setColor(QPalette::Highlight, Theme::accent("emerald"));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, Theme::accent("emerald"));
    // setColor() without a group sets the active, inactive and disabled colours alike, so this
    // must follow the calls above or they would overwrite the muted text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

} // namespace AppAppearances

DesktopScheme& DesktopScheme::shared() {
    static DesktopScheme* scheme = new DesktopScheme; // lives as long as the process
    return *scheme;
}

DesktopScheme::DesktopScheme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // A slot taking the whole message: one typed as (QString, QString,
    // QDBusVariant) is refused by QtDBus and the changes never arrive.
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this, SLOT(settingChanged(QDBusMessage)));
    // Asked after subscribing, so a change made between the two steps is not missed. The answers
    // arrive through the event loop, after the constructor has returned.
    read("org.freedesktop.appearance", "color-scheme");
    read("org.gnome.desktop.interface", "enable-animations");
}

void DesktopScheme::read(const char* nameSpace, const char* key) {
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    message << QString(nameSpace) << QString(key);
    // The reply does not say which setting it answers, so the lambda keeps copies of both names.
    // The watcher deletes itself when done.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, space = QString(nameSpace), name = QString(key)](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QDBusVariant> reply = *w;
                // A reply of another type than a variant counts as an error too, and the
                // preference then keeps its value.
                if (!reply.isError()) apply(space, name, QVariant::fromValue(reply.value()));
                w->deleteLater();
            });
}

void DesktopScheme::apply(const QString& nameSpace, const QString& key, const QVariant& value) {
    const QVariant plain = unwrapped(value);
    // Only 1 means dark; 0, 2 or a value that is no number gives light.
    if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme") setDark(plain.toUInt() == 1);
    // The type is tested because toBool() on an unusable value gives false, which would switch
    // reduced motion on. No signal follows; readers see the new value at their next call.
    if (nameSpace == "org.gnome.desktop.interface" && key == "enable-animations" &&
        plain.metaType() == QMetaType::fromType<bool>())
        reduceMotion_ = !plain.toBool();
}

std::optional<bool>& DesktopScheme::reduceMotionOverride() {
    static std::optional<bool> forced;
    return forced;
}

// A repeated value ends here, without a repaint. The new one is stored before the signal because
// the slot reads it back through inForce().
void DesktopScheme::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    Q_EMIT changed();
}

void DesktopScheme::settingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The signal carries namespace, key and value. It arrives for other settings as well, and
    // apply() ignores the names it does not know.
    if (arguments.size() == 3) apply(arguments[0].toString(), arguments[1].toString(), arguments[2]);
}

} // namespace tolvane
