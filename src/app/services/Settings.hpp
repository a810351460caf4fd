// The user's settings: one table of keys, types and fallbacks behind one
// QSettings (~/.config/Tolvane/Tolvane.conf), the only reader and writer of
// that file. Every write emits `changed` with the key written.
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
    // Every setting, named here once; `storedName` is its key in the file.
    enum class Key {
        thresholds,        // "nguong"
        keptIDs,           // "mucGiu"
        menuBarStyle,      // "kieuThanhMenu"
        sendNotifications, // "guiThongBao"
        profileDefaults,   // "profileDefaults"
        accent,            // "mauNhan"
        appearance,        // "giaoDien"
        welcomed,          // "daChao"
        settingsTab,       // "tabCaiDat"
        language,          // "AppleLanguages"
    };
    Q_ENUM(Key)
    static QString storedName(Key key);

    // `file` is an INI file; tests pass a temporary one. Its folder is made
    // private (0700) before the file is read. A file QSettings can't read
    // whole is copied aside first and every line it can still read is kept.
    explicit Settings(const QString& file = defaultFile(), QObject* parent = nullptr);
    static QString defaultFile();

    // JSON of Thresholds; missing or undecodable gives the defaults.
    Thresholds thresholds() const;
    void setThresholds(const Thresholds& thresholds);
    // List of candidate ids.
    std::set<std::string> keptIDs() const;
    void setKeptIDs(const std::set<std::string>& ids);
    // A raw value; anything else gives ringAndSwap.
    MenuBarStyle menuBarStyle() const;
    void setMenuBarStyle(MenuBarStyle style);
    // A Boolean or "true"/"false"; anything else gives true.
    bool sendNotifications() const;
    void setSendNotifications(bool on);
    // JSON of Thresholds; none when missing or undecodable.
    std::optional<Thresholds> profileDefaults() const;
    void setProfileDefaults(const Thresholds& thresholds);
    // Accent name, default "emerald".
    QString accent() const;
    void setAccent(const QString& accent);
    // The accent text as stored, even one that names no accent ("emerald"
    // when none is stored): the look tab marks no swatch for a stranger.
    QString storedAccent() const;
    // "system", "light" or "dark"; default "system".
    QString appearance() const;
    void setAppearance(const QString& appearance);
    // The welcome sheet was closed once.
    bool welcomed() const;
    void setWelcomed(bool welcomed);
    // The settings tab last shown.
    QString settingsTab() const;
    void setSettingsTab(const QString& tab);
    // The app's language when the user chose one (stored "vi", "en").
    std::optional<Language> language() const;
    void setLanguage(std::optional<Language> language);

    QString fileName() const { return store_.fileName(); }
    // Where the damaged file found at opening was copied; empty when it was
    // sound, or when the same bytes had been copied aside before.
    QString setAsideFile() const { return setAside_; }
    // The copy of `file` that a Settings of this process made and nobody has
    // told the user of yet, then empty: the start reads the settings more
    // than once, and the user hears of a damaged file once.
    static QString takeUntoldSetAside(const QString& file);

  Q_SIGNALS:
    void changed(tolvane::Settings::Key key);

  private:
    // The stored value of a key, or its fallback when missing or unusable.
    QVariant read(Key key) const;
    // Stores (an invalid value removes) the key, syncs and emits `changed`.
    void write(Key key, const QVariant& value);
    // Writes the store out and keeps the file private (QSettings writes a new
    // file with the umask's modes each time).
    void sync();
    // Copies a damaged file aside and puts back what its lines still say.
    void keepReadableLines();

    bool folderReady_; // before store_: the folder is private before QSettings reads or writes it
    QSettings store_;
    QString setAside_;
};

} // namespace tolvane
