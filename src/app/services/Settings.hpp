// The user's settings: one table of keys, types and fallbacks behind one
// QSettings (~/.config/Tolvane/Tolvane.conf). Every write emits `changed`.
#pragma once

#include "services/Page.hpp"
#include "base/Localization.hpp"
#include "readings/Thresholds.hpp"

#include <QObject>
#include <QSettings>
#include <QString>

#include <optional>
#include <set>
#include <string>

namespace tolvane {

class Settings final : public QObject {
    Q_OBJECT
  public:
    // `file` is an INI file; tests pass a temporary one.
    explicit Settings(const QString& file = defaultFile(), QObject* parent = nullptr);
    static QString defaultFile();

    // "nguong": JSON of Thresholds; missing or undecodable gives the defaults.
    Thresholds thresholds() const;
    void setThresholds(const Thresholds& thresholds);
    // "mucGiu": list of candidate ids.
    std::set<std::string> keptIDs() const;
    void setKeptIDs(const std::set<std::string>& ids);
    // "kieuThanhMenu": a raw value; anything else gives ringAndSwap.
    MenuBarStyle menuBarStyle() const;
    void setMenuBarStyle(MenuBarStyle style);
    // "guiThongBao": a Boolean or "true"/"false"; anything else gives true.
    bool sendNotifications() const;
    void setSendNotifications(bool on);
    // "profileDefaults": JSON of Thresholds; none when missing or undecodable.
    std::optional<Thresholds> profileDefaults() const;
    void setProfileDefaults(const Thresholds& thresholds);
    // "mauNhan": accent name, default "emerald".
    QString accent() const;
    void setAccent(const QString& accent);
    // "giaoDien": "system", "light" or "dark"; default "system".
    QString appearance() const;
    void setAppearance(const QString& appearance);
    // "daChao": the welcome sheet was closed once.
    bool welcomed() const;
    void setWelcomed(bool welcomed);
    // "tabCaiDat": the settings tab last shown.
    QString settingsTab() const;
    void setSettingsTab(const QString& tab);
    // "AppleLanguages": the app's language when the user chose one ("vi", "en").
    std::optional<Language> language() const;
    void setLanguage(std::optional<Language> language);

    QString fileName() const { return store_.fileName(); }

  Q_SIGNALS:
    void changed(const QString& key);

  private:
    // The stored value of a key of the table, or its fallback when missing or unusable.
    QVariant read(const char* key) const;
    // Stores (an invalid value removes) the key, syncs and emits `changed`.
    void write(const char* key, const QVariant& value);
    QSettings store_;
};

} // namespace tolvane
