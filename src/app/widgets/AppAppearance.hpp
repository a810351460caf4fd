// The three appearance choices ("giaoDien"), the app-wide Fusion palettes
// they select, and the desktop's own light/dark preference that "system"
// follows (read from the settings portal, followed live).
#pragma once

#include "widgets/Theme.hpp"

#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>
#include <vector>

namespace tolvane {

enum class AppAppearance { system, light, dark };

namespace AppAppearances {
const std::vector<AppAppearance>& all();
QString rawValue(AppAppearance appearance);
// Any text that names no choice ("auto", "") gives system.
AppAppearance fromStored(const QString& raw);
// Localized display name ("Theo hệ thống", "Sáng", "Tối").
QString name(AppAppearance appearance);
// Makes the choice the application's: light and dark force that palette,
// system clears the forced one and follows the desktop. Needs a QApplication.
void apply(AppAppearance appearance);
// What is forced now: none after apply(system).
std::optional<Theme::Appearance> forced();
// The appearance drawn now: the forced one, else the desktop's.
Theme::Appearance inForce();
// The Fusion palette of one appearance, built from the named colours.
QPalette palette(Theme::Appearance appearance);
} // namespace AppAppearances

// The desktop's preferences read through org.freedesktop.portal.Settings,
// asked once without blocking and followed through SettingChanged:
// "org.freedesktop.appearance" "color-scheme" (1 = dark) and
// "org.gnome.desktop.interface" "enable-animations" (false = reduce motion).
// Light and animated until the portal answers, and for good when there is none.
class DesktopScheme final : public QObject {
    Q_OBJECT
  public:
    static DesktopScheme& shared();
    bool dark() const { return dark_; }
    // Tests drive the preference without a portal.
    void setDark(bool dark);
    bool reduceMotion() const { return reduceMotionOverride() ? *reduceMotionOverride() : reduceMotion_; }
    // Forced reduced motion for tests; unset follows the desktop.
    static std::optional<bool>& reduceMotionOverride();

  Q_SIGNALS:
    void changed();

  private Q_SLOTS:
    void settingChanged(const QDBusMessage& message);

  private:
    DesktopScheme();
    void read(const char* nameSpace, const char* key);
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);
    bool dark_ = false;
    bool reduceMotion_ = false;
};

} // namespace tolvane
