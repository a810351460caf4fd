// The settings table: each key with its stored kind and the value a missing or
// unusable entry reads as. INI keeps no types, so every read accepts text.
#include "services/Settings.hpp"

#include <QDir>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>

namespace tolvane {

namespace {

enum class Kind {
    thresholds, // JSON text of Thresholds
    list,       // string list
    choice,     // one of `choices`
    flag,       // Boolean, or the text "true"/"false"
};

struct Entry {
    Settings::Key key;
    const char* name; // the key in the file
    Kind kind;
    QVariant fallback;   // for thresholds: none, the caller decides
    QStringList choices; // for choice
};

using Key = Settings::Key;

const std::array<Entry, 10>& table() {
    static const std::array<Entry, 10> entries{{
        {Key::thresholds, "nguong", Kind::thresholds, {}, {}},
        {Key::keptIDs, "mucGiu", Kind::list, QStringList{}, {}},
        {Key::menuBarStyle,
         "kieuThanhMenu",
         Kind::choice,
         QStringLiteral("vongVaSwap"),
         {"vongVaSwap", "chiVong", "vongVaRAM"}},
        {Key::sendNotifications, "guiThongBao", Kind::flag, true, {}},
        {Key::profileDefaults, "profileDefaults", Kind::thresholds, {}, {}},
        {Key::accent,
         "mauNhan",
         Kind::choice,
         QStringLiteral("emerald"),
         {"emerald", "blue", "purple", "orange", "pink", "graphite"}},
        {Key::appearance, "giaoDien", Kind::choice, QStringLiteral("system"), {"system", "light", "dark"}},
        {Key::welcomed, "daChao", Kind::flag, false, {}},
        {Key::settingsTab,
         "tabCaiDat",
         Kind::choice,
         QStringLiteral("general"),
         {"general", "look", "notifications", "thresholds", "agents"}},
        {Key::language, "AppleLanguages", Kind::list, QStringList{}, {}},
    }};
    return entries;
}

const Entry& entry(Key key) {
    const Entry& e = table().at(size_t(key));
    Q_ASSERT(e.key == key);
    return e;
}

std::optional<Thresholds> decodeThresholds(const QVariant& stored) {
    if (!stored.isValid()) return std::nullopt;
    QByteArray text;
    if (stored.typeId() == QMetaType::QByteArray) text = stored.toByteArray();
    else if (stored.typeId() == QMetaType::QString) text = stored.toString().toUtf8();
    else return std::nullopt; // a list (an INI line with commas) is no JSON text
    const auto json = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return Thresholds::fromJSON(json);
}

QString encodeThresholds(const Thresholds& thresholds) { return QString::fromStdString(thresholds.toJSON().dump()); }

} // namespace

QString Settings::storedName(Key key) { return QLatin1String(entry(key).name); }

Settings::Settings(const QString& file, QObject* parent) : QObject(parent), store_(file, QSettings::IniFormat) {}

QString Settings::defaultFile() {
    // HOME as the data folder uses it, so a test's temporary HOME moves both.
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    return home + QStringLiteral("/.config/Tolvane/Tolvane.conf");
}

QVariant Settings::read(Key key) const {
    const Entry& k = entry(key);
    const QVariant stored = store_.value(QLatin1String(k.name));
    switch (k.kind) {
    case Kind::thresholds: return stored; // decoded by the caller
    case Kind::list: return stored.isValid() ? QVariant(stored.toStringList()) : k.fallback;
    case Kind::choice: {
        if (stored.typeId() != QMetaType::QString) return k.fallback;
        const QString text = stored.toString();
        return k.choices.contains(text) ? QVariant(text) : k.fallback;
    }
    case Kind::flag:
        if (stored.typeId() == QMetaType::Bool) return stored;
        if (stored.typeId() == QMetaType::QString) {
            const QString text = stored.toString();
            if (text == QLatin1String("true")) return true;
            if (text == QLatin1String("false")) return false;
        }
        return k.fallback;
    }
    return k.fallback;
}

void Settings::write(Key key, const QVariant& value) {
    const QString name = storedName(key);
    if (value.isValid()) store_.setValue(name, value);
    else store_.remove(name);
    store_.sync();
    Q_EMIT changed(key);
}

Thresholds Settings::thresholds() const { return decodeThresholds(read(Key::thresholds)).value_or(Thresholds{}); }
void Settings::setThresholds(const Thresholds& thresholds) { write(Key::thresholds, encodeThresholds(thresholds)); }

std::set<std::string> Settings::keptIDs() const {
    std::set<std::string> ids;
    for (const QString& id : read(Key::keptIDs).toStringList()) ids.insert(id.toStdString());
    return ids;
}
void Settings::setKeptIDs(const std::set<std::string>& ids) {
    QStringList list;
    for (const auto& id : ids) list << QString::fromStdString(id);
    write(Key::keptIDs, list);
}

MenuBarStyle Settings::menuBarStyle() const {
    return MenuBarStyles::fromRaw(read(Key::menuBarStyle).toString().toStdString()).value_or(MenuBarStyle::ringAndSwap);
}
void Settings::setMenuBarStyle(MenuBarStyle style) {
    write(Key::menuBarStyle, QString::fromUtf8(MenuBarStyles::rawValue(style)));
}

bool Settings::sendNotifications() const { return read(Key::sendNotifications).toBool(); }
void Settings::setSendNotifications(bool on) { write(Key::sendNotifications, on); }

std::optional<Thresholds> Settings::profileDefaults() const { return decodeThresholds(read(Key::profileDefaults)); }
void Settings::setProfileDefaults(const Thresholds& thresholds) {
    write(Key::profileDefaults, encodeThresholds(thresholds));
}

QString Settings::accent() const { return read(Key::accent).toString(); }
void Settings::setAccent(const QString& accent) { write(Key::accent, accent); }
QString Settings::storedAccent() const {
    return store_.value(storedName(Key::accent), entry(Key::accent).fallback).toString();
}

QString Settings::appearance() const { return read(Key::appearance).toString(); }
void Settings::setAppearance(const QString& appearance) { write(Key::appearance, appearance); }

bool Settings::welcomed() const { return read(Key::welcomed).toBool(); }
void Settings::setWelcomed(bool welcomed) { write(Key::welcomed, welcomed); }

QString Settings::settingsTab() const { return read(Key::settingsTab).toString(); }
void Settings::setSettingsTab(const QString& tab) { write(Key::settingsTab, tab); }

std::optional<Language> Settings::language() const {
    const QStringList list = read(Key::language).toStringList();
    // An empty INI value reads as one empty text: no choice, like an empty list.
    if (list.isEmpty() || list.first().isEmpty()) return std::nullopt;
    return list.first().startsWith(QLatin1String("en")) ? Language::english : Language::vietnamese;
}
void Settings::setLanguage(std::optional<Language> language) {
    if (!language) {
        write(Key::language, QVariant());
        return;
    }
    write(Key::language, QStringList{*language == Language::english ? QStringLiteral("en") : QStringLiteral("vi")});
}

} // namespace tolvane
