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

struct Key {
    const char* name;
    Kind kind;
    QVariant fallback;   // for thresholds: none, the caller decides
    QStringList choices; // for choice
};

const std::array<Key, 10>& table() {
    static const std::array<Key, 10> keys{{
        {"nguong", Kind::thresholds, {}, {}},
        {"mucGiu", Kind::list, QStringList{}, {}},
        {"kieuThanhMenu", Kind::choice, QStringLiteral("vongVaSwap"), {"vongVaSwap", "chiVong", "vongVaRAM"}},
        {"guiThongBao", Kind::flag, true, {}},
        {"profileDefaults", Kind::thresholds, {}, {}},
        {"mauNhan",
         Kind::choice,
         QStringLiteral("emerald"),
         {"emerald", "blue", "purple", "orange", "pink", "graphite"}},
        {"giaoDien", Kind::choice, QStringLiteral("system"), {"system", "light", "dark"}},
        {"daChao", Kind::flag, false, {}},
        {"tabCaiDat",
         Kind::choice,
         QStringLiteral("general"),
         {"general", "look", "notifications", "thresholds", "agents"}},
        {"AppleLanguages", Kind::list, QStringList{}, {}},
    }};
    return keys;
}

const Key& key(const char* name) {
    for (const auto& k : table())
        if (qstrcmp(k.name, name) == 0) return k;
    Q_UNREACHABLE();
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

Settings::Settings(const QString& file, QObject* parent) : QObject(parent), store_(file, QSettings::IniFormat) {}

QString Settings::defaultFile() {
    // HOME as the data folder uses it, so a test's temporary HOME moves both.
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    return home + QStringLiteral("/.config/Tolvane/Tolvane.conf");
}

QVariant Settings::read(const char* name) const {
    const Key& k = key(name);
    const QVariant stored = store_.value(QLatin1String(name));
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

void Settings::write(const char* name, const QVariant& value) {
    const QString k = QLatin1String(key(name).name);
    if (value.isValid()) store_.setValue(k, value);
    else store_.remove(k);
    store_.sync();
    Q_EMIT changed(k);
}

Thresholds Settings::thresholds() const { return decodeThresholds(read("nguong")).value_or(Thresholds{}); }
void Settings::setThresholds(const Thresholds& thresholds) { write("nguong", encodeThresholds(thresholds)); }

std::set<std::string> Settings::keptIDs() const {
    std::set<std::string> ids;
    for (const QString& id : read("mucGiu").toStringList()) ids.insert(id.toStdString());
    return ids;
}
void Settings::setKeptIDs(const std::set<std::string>& ids) {
    QStringList list;
    for (const auto& id : ids) list << QString::fromStdString(id);
    write("mucGiu", list);
}

MenuBarStyle Settings::menuBarStyle() const {
    return MenuBarStyles::fromRaw(read("kieuThanhMenu").toString().toStdString()).value_or(MenuBarStyle::ringAndSwap);
}
void Settings::setMenuBarStyle(MenuBarStyle style) {
    write("kieuThanhMenu", QString::fromUtf8(MenuBarStyles::rawValue(style)));
}

bool Settings::sendNotifications() const { return read("guiThongBao").toBool(); }
void Settings::setSendNotifications(bool on) { write("guiThongBao", on); }

std::optional<Thresholds> Settings::profileDefaults() const { return decodeThresholds(read("profileDefaults")); }
void Settings::setProfileDefaults(const Thresholds& thresholds) {
    write("profileDefaults", encodeThresholds(thresholds));
}

QString Settings::accent() const { return read("mauNhan").toString(); }
void Settings::setAccent(const QString& accent) { write("mauNhan", accent); }

QString Settings::appearance() const { return read("giaoDien").toString(); }
void Settings::setAppearance(const QString& appearance) { write("giaoDien", appearance); }

bool Settings::welcomed() const { return read("daChao").toBool(); }
void Settings::setWelcomed(bool welcomed) { write("daChao", welcomed); }

QString Settings::settingsTab() const { return read("tabCaiDat").toString(); }
void Settings::setSettingsTab(const QString& tab) { write("tabCaiDat", tab); }

std::optional<Language> Settings::language() const {
    const QStringList list = read("AppleLanguages").toStringList();
    // An empty INI value reads as one empty text: no choice, like an empty list.
    if (list.isEmpty() || list.first().isEmpty()) return std::nullopt;
    return list.first().startsWith(QLatin1String("en")) ? Language::english : Language::vietnamese;
}
void Settings::setLanguage(std::optional<Language> language) {
    if (!language) {
        write("AppleLanguages", QVariant());
        return;
    }
    write("AppleLanguages", QStringList{*language == Language::english ? QStringLiteral("en") : QStringLiteral("vi")});
}

} // namespace tolvane
