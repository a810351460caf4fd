// The settings table: each key with its stored kind and the value a missing or
// unusable entry reads as. INI keeps no types, so every read accepts text.
//
// QSettings' INI reader lets an unbalanced double quote run on over the lines
// after it and reports no error: those keys silently vanish, and the next
// write would store the file without them. So the file is checked against its
// own lines when it is opened, and a damaged one copied aside before anything
// is written.
#include "services/Settings.hpp"

#include "base/Files.hpp"
#include "base/JSONReader.hpp"
#include "base/Time.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <array>
#include <map>
#include <vector>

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
    const auto json = JSONReader::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!json) return std::nullopt;
    return Thresholds::fromJSON(*json);
}

QString encodeThresholds(const Thresholds& thresholds) { return QString::fromStdString(thresholds.toJSON().dump()); }

// Makes the settings folder (and missing parents) 0700. Our own folder is
// tightened even when an older version made it with the umask's modes; a
// folder someone else chose (a test's) is only made when missing.
bool makeFolderPrivate(const QString& file) {
    const std::string folder = Files::parent(file.toStdString());
    if (folder.empty()) return false;
    const bool made = Files::ensureDirectory(folder, 0700);
    if (made && file == Settings::defaultFile()) ::chmod(folder.c_str(), 0700);
    return made;
}

void makeFilePrivate(const QString& file) { ::chmod(QFile::encodeName(file).constData(), 0600); }

// One key line of an INI text, as it would read if no value ran on.
struct Line {
    QByteArray header; // the section header above it ("[name]"); empty before any
    QByteArray name;   // the text before its "="
    QByteArray text;
};

// The key lines of an INI text: comments (";"), headers and lines without a
// key left out.
std::vector<Line> keyLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    QByteArray header;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty() || text.startsWith(';')) continue;
        if (text.startsWith('[')) {
            const qsizetype end = text.indexOf(']');
            header = end < 0 ? text + ']' : text.left(end + 1); // "[General" read as QSettings reads it
            continue;
        }
        const qsizetype equals = text.indexOf('=');
        if (equals <= 0) continue;
        lines.push_back({header, text.left(equals), text});
    }
    return lines;
}

// What QSettings reads from an INI text, through a private temporary file so
// that every name and value reads exactly as the store reads it. None when no
// temporary file could be made.
struct Reading {
    bool sound = false; // no format error
    std::map<QString, QVariant> values;
};
std::optional<Reading> readText(const QByteArray& ini) {
    QTemporaryFile temp(QDir::tempPath() + "/tolvane-settings-XXXXXX.conf");
    if (!temp.open()) return std::nullopt;
    temp.write(ini);
    temp.close();
    const QSettings settings(temp.fileName(), QSettings::IniFormat);
    Reading reading{settings.status() == QSettings::NoError, {}};
    for (const QString& key : settings.allKeys()) reading.values[key] = settings.value(key);
    return reading;
}

// The keys the lines name, as QSettings spells them (its escapes, a section
// called "General", blanks around names), read from the lines' names alone so
// that no value can run on. None when that can't be read.
std::optional<QStringList> namedKeys(const std::vector<Line>& lines) {
    QByteArray names;
    QByteArray header;
    for (const Line& line : lines) {
        if (line.header != header) names += line.header + '\n';
        header = line.header;
        names += line.name + "=0\n";
    }
    const auto reading = readText(names);
    if (!reading || !reading->sound) return std::nullopt;
    QStringList keys;
    for (const auto& [key, value] : reading->values) keys << key;
    return keys;
}

// What QSettings reads from one line by itself (in its section). None when
// the line runs on into the line after it.
std::optional<std::pair<QString, QVariant>> readAlone(const Line& line) {
    static const QString end = QStringLiteral("tolvaneLineEnd/end");
    const QByteArray header = line.header.isEmpty() ? QByteArray("[General]") : line.header;
    auto reading = readText(header + '\n' + line.text + "\n[tolvaneLineEnd]\nend=1\n");
    if (!reading || !reading->sound || !reading->values.erase(end) || reading->values.size() != 1) return std::nullopt;
    return *reading->values.begin();
}

// Copies of a damaged file made in this process that the user has not been
// told of yet, by the file's name.
std::map<QString, QString>& untoldCopies() {
    static std::map<QString, QString> copies;
    return copies;
}

// Whether `bytes` were set aside beside `file` before: a file that can't be
// mended (a read-only folder) is not copied again at every start.
bool copiedBefore(const QString& file, const QByteArray& bytes) {
    const QFileInfo info(file);
    const QDir folder = info.dir();
    for (const QFileInfo& copy : folder.entryInfoList({info.fileName() + ".bad-*"}, QDir::Files | QDir::Hidden)) {
        if (copy.size() != bytes.size()) continue;
        QFile f(copy.filePath());
        if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes) return true;
    }
    return false;
}

} // namespace

QString Settings::storedName(Key key) { return QLatin1String(entry(key).name); }

Settings::Settings(const QString& file, QObject* parent)
    : QObject(parent), folderReady_(makeFolderPrivate(file)), store_(file, QSettings::IniFormat) {
    keepReadableLines();
    if (QFile::exists(file)) makeFilePrivate(file);
}

QString Settings::defaultFile() {
    // HOME as the data folder uses it, so a test's temporary HOME moves both.
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    return home + QStringLiteral("/.config/Tolvane/Tolvane.conf");
}

void Settings::keepReadableLines() {
    QFile file(store_.fileName());
    if (!file.open(QIODevice::ReadOnly)) return; // none yet, or unreadable (QSettings won't write over it)
    const QByteArray bytes = file.readAll();
    file.close();
    const std::vector<Line> lines = keyLines(bytes);
    const QStringList yielded = store_.allKeys();
    bool damaged = store_.status() != QSettings::NoError;
    if (!damaged) {
        // Names as hand-written ("[my section]") and as QSettings wrote them
        // back ("[my%20section]") read alike: only a key that vanished counts.
        const auto named = namedKeys(lines);
        if (!named) return; // can't tell: leave the file as it is
        for (const QString& key : *named) damaged = damaged || !yielded.contains(key);
    }
    if (!damaged) return;

    // A copy beside it, never replacing an earlier one, and none when the
    // same bytes were set aside already.
    if (!copiedBefore(store_.fileName(), bytes)) {
        const std::string base = store_.fileName().toStdString() + ".bad-" + Time::localStamp(Time::now());
        for (int i = 0; i < 100; ++i) {
            const std::string target = i == 0 ? base : base + "-" + std::to_string(i);
            if (Files::createExclusively(target, std::string_view(bytes.constData(), size_t(bytes.size())), 0600)) {
                setAside_ = QString::fromStdString(target);
                untoldCopies()[store_.fileName()] = setAside_;
                break;
            }
            if (!Files::exists(target)) break;
        }
    }

    // Every line that reads by itself gives its value again (the later of two
    // for one key); a key no line gives by itself (a line that runs on, and
    // what it swallowed) is dropped. Nothing is dropped when lines can't be
    // read apart at all.
    if (!readText({})) return;
    std::map<QString, QVariant> readable;
    for (const Line& line : lines)
        if (auto alone = readAlone(line)) readable[alone->first] = std::move(alone->second);
    for (const QString& key : yielded)
        if (!readable.contains(key)) store_.remove(key);
    for (const auto& [key, value] : readable) store_.setValue(key, value);
    sync();
}

QString Settings::takeUntoldSetAside(const QString& file) {
    const auto it = untoldCopies().find(file);
    if (it == untoldCopies().end()) return {};
    const QString copy = it->second;
    untoldCopies().erase(it);
    return copy;
}

void Settings::sync() {
    store_.sync();
    makeFilePrivate(store_.fileName());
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
    sync();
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
