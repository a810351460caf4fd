// The action log: one JSON object per line, appended to and read back from
// the end, so that one damaged line costs only itself and a long history
// costs nothing to show. Its stored texts and the English that earlier builds
// wrote in their place come from one table of keys.
#include "services/ActionLog.hpp"

#include "base/FileTail.hpp"
#include "base/JSONReader.hpp"
#include "base/Files.hpp"
#include "hub/HubRecords.hpp"
#include "platform/DataPaths.hpp"
#include "services/NameApart.hpp"
#include "services/QtText.hpp"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tolvane {

namespace {

// In the order of ActionLog::Action and ActionLog::Outcome.
constexpr std::array actionKeys = {
    QT_TRANSLATE_NOOP("Tolvane", "Thoát"),          QT_TRANSLATE_NOOP("Tolvane", "Dừng"),
    QT_TRANSLATE_NOOP("Tolvane", "Buộc thoát"),     QT_TRANSLATE_NOOP("Tolvane", "Buộc dừng"),
    QT_TRANSLATE_NOOP("Tolvane", "Đo sau khi dọn"), QT_TRANSLATE_NOOP("Tolvane", "Nhả chỗ việc nặng"),
    QT_TRANSLATE_NOOP("Tolvane", "Cài MCP"),        QT_TRANSLATE_NOOP("Tolvane", "Gỡ MCP"),
};
constexpr std::array outcomeKeys = {
    QT_TRANSLATE_NOOP("Tolvane", "Đã thoát"),
    QT_TRANSLATE_NOOP("Tolvane", "Chưa thoát"),
    QT_TRANSLATE_NOOP("Tolvane", "Đo sau 10 giây"),
    QT_TRANSLATE_NOOP("Tolvane", "Không đo được"),
    QT_TRANSLATE_NOOP("Tolvane", "Nhả chỗ xong, không dừng tiến trình"),
    QT_TRANSLATE_NOOP("Tolvane", "Chỗ đã không còn"),
    QT_TRANSLATE_NOOP("Tolvane", "Xong"),
    QT_TRANSLATE_NOOP("Tolvane", "Lỗi"),
};
constexpr const char* itemsPattern = QT_TRANSLATE_NOOP("Tolvane", "%1 mục");

// A count of items as a form of "%1 mục" writes it: the texts before and after
// the number. Matched by hand, not with a regular expression, as the advice
// card's sizes are: the log is read back after every quit, and compiled
// expressions would keep the regex library in memory for as long as the app runs.
struct ItemsForm {
    QString before;
    QString after;

    // `pattern` around its "%1"; no form for a pattern without exactly one.
    static std::optional<ItemsForm> of(const QString& pattern) {
        const QStringList around = pattern.split(QStringLiteral("%1"));
        if (around.size() != 2) return std::nullopt;
        return ItemsForm{around[0], around[1]};
    }

    // The count `text` holds when it is this form around ASCII digits and
    // nothing else (a count past int's range reads as 0).
    std::optional<int> count(const QString& text) const {
        if (text.size() <= before.size() + after.size() || !text.startsWith(before) || !text.endsWith(after))
            return std::nullopt;
        const QStringView digits = QStringView(text).mid(before.size(), text.size() - before.size() - after.size());
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        return digits.toInt();
    }
};

// Builds before the stored keys wrote these texts in the display language:
// English back to the key, per field, since one English word ("Quit") can
// stand for an action and for an outcome.
struct FromEnglish {
    QHash<QString, QString> actions;
    QHash<QString, QString> outcomes;
    std::optional<ItemsForm> items; // the English count of items
};

const FromEnglish& fromEnglish() {
    static const FromEnglish table = [] {
        FromEnglish t;
        QTranslator english;
        if (!english.load(QStringLiteral(":/i18n/tolvane_en.qm"))) return t;
        const auto add = [&english](QHash<QString, QString>& map, const char* key) {
            const QString text = english.translate("Tolvane", key);
            if (!text.isEmpty() && text != QString::fromUtf8(key)) map.insert(text, QString::fromUtf8(key));
        };
        for (const char* key : actionKeys) add(t.actions, key);
        for (const char* key : outcomeKeys) add(t.outcomes, key);
        t.items = ItemsForm::of(english.translate("Tolvane", itemsPattern));
        return t;
    }();
    return table;
}

// The count of a measurement entry's target, in the key's form or an earlier build's English.
std::optional<int> itemCount(const QString& target, const std::optional<ItemsForm>& form) {
    return form ? form->count(target) : std::nullopt;
}

const std::optional<ItemsForm>& keyItems() {
    static const std::optional<ItemsForm> form = ItemsForm::of(QString::fromUtf8(itemsPattern));
    return form;
}

// A quit target's parts as the entry keeps them ("phanDoiTuong"): "ten" always,
// the others only when they are there.
nlohmann::json partsJSON(const TargetParts& parts) {
    const CandidateName& name = parts.name;
    nlohmann::json j = {{"ten", name.base}};
    if (name.orphans) j["moCoi"] = *name.orphans;
    if (name.port) j["cong"] = *name.port;
    if (name.morePorts) j["nhieuCong"] = true;
    if (name.pid) j["pid"] = *name.pid;
    if (parts.apart) j["phanBiet"] = {{"pid", parts.apart->pid}, {"soTienTrinh", parts.apart->processes}};
    return j;
}

// The parts back, only when every one there is of its kind and range.
std::optional<TargetParts> partsFrom(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto name = j.find("ten");
    if (name == j.end() || !name->is_string()) return std::nullopt;
    TargetParts parts{CandidateName(name->get<std::string>()), std::nullopt};
    bool valid = true;
    // The integer under `key` when it is one from `least` to `most`; absent stays absent.
    const auto integer = [&valid](const nlohmann::json& in, const char* key, long long least,
                                  long long most) -> std::optional<long long> {
        const auto it = in.find(key);
        if (it == in.end()) return std::nullopt;
        if (!it->is_number_integer() || it->get<long long>() < least || it->get<long long>() > most) {
            valid = false;
            return std::nullopt;
        }
        return it->get<long long>();
    };
    parts.name.orphans = integer(j, "moCoi", 1, INT32_MAX);
    if (const auto port = integer(j, "cong", 0, 65535)) parts.name.port = int(*port);
    if (const auto more = j.find("nhieuCong"); more != j.end()) {
        valid = valid && more->is_boolean();
        parts.name.morePorts = more->is_boolean() && more->get<bool>();
    }
    if (const auto pid = integer(j, "pid", 1, INT32_MAX)) parts.name.pid = int32_t(*pid);
    if (const auto apart = j.find("phanBiet"); apart != j.end()) {
        const auto pid = apart->is_object() ? integer(*apart, "pid", 1, INT32_MAX) : std::nullopt;
        const auto count = apart->is_object() ? integer(*apart, "soTienTrinh", 0, INT32_MAX) : std::nullopt;
        if (!pid) return std::nullopt;
        parts.apart = NameApart::Apart{int32_t(*pid), size_t(count.value_or(1))};
    }
    if (!valid) return std::nullopt;
    return parts;
}

std::optional<QString> canonicalUUID(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    const QString s = QString::fromStdString(text);
    const QUuid uuid = QUuid::fromString(s);
    if (uuid.toString(QUuid::WithoutBraces) != s.toLower()) return std::nullopt;
    return s.toUpper();
}

QString translated(const QString& key) { return QCoreApplication::translate("Tolvane", key.toUtf8().constData()); }

// A target written before entries kept its parts: its trailing "(PID n)" or
// "· PID n…" kept whole as the log page always has, and for a quit the words
// that tell it apart shown in the display language when they are exactly the
// stored ones. Matched by hand, like the counts above.
ActionLog::ShownTarget legacyTarget(const QString& text, bool quit) {
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // The ASCII digits from `at` on, and where they end.
    const auto digitsEnd = [&](qsizetype at) {
        while (at < text.size() && isDigit(text[at])) ++at;
        return at;
    };
    if (text.isEmpty() || text.contains(u'\n')) return {text, {}, {}};
    if (text.endsWith(u')')) {
        const qsizetype at = text.lastIndexOf(u" (PID ");
        const qsizetype digits = at + 6;
        if (at > 0 && !text[at - 1].isSpace() && digits < text.size() - 1 && digitsEnd(digits) == text.size() - 1)
            return {text.left(at), text.mid(at), {}};
    }
    for (qsizetype at = text.lastIndexOf(u" · PID "); at > 0; at = text.lastIndexOf(u" · PID ", at - 1)) {
        const qsizetype digits = at + 7, end = digitsEnd(digits);
        const bool shaped = end > digits && (end == text.size() || (QStringView(text).mid(end).startsWith(u" · ") &&
                                                                    end + 3 < text.size() && !text[end + 3].isSpace()));
        if (text[at - 1].isSpace() || !shaped) continue;
        const QString words = text.mid(at + 3);
        const auto apart = quit ? NameApart::read(words) : std::nullopt;
        return {text.left(at), {}, NameApart::separator() + (apart ? NameApart::shown(*apart) : words)};
    }
    return {text, {}, {}};
}

bool isQuit(const QString& action) {
    using Action = ActionLog::Action;
    for (Action quit : {Action::quit, Action::stop, Action::forceQuit, Action::forceStop})
        if (action == ActionLog::key(quit)) return true;
    return false;
}

} // namespace

LogEntry LogEntry::make(TimePoint now, QString action, QString target, uint64_t freed, QString outcome,
                        std::optional<MeasuredDrop> measured) {
    return LogEntry{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                    std::floor(now),
                    std::move(action),
                    std::move(target),
                    freed,
                    std::move(outcome),
                    measured,
                    std::nullopt};
}

namespace ActionLog {

QString key(Action action) { return QString::fromUtf8(actionKeys[size_t(action)]); }
QString key(Outcome outcome) { return QString::fromUtf8(outcomeKeys[size_t(outcome)]); }
QString itemsKey(int count) { return QString::fromUtf8(itemsPattern).arg(count); }

QString shownAction(const LogEntry& entry) { return translated(entry.action); }
QString shownOutcome(const LogEntry& entry) { return translated(entry.outcome); }

// A count takes the display language's form for its number; a released
// slot's job kind ("<agent>, npm_build") its label; a quit is worded from its
// parts, or for an earlier build's entry as that entry's text allows; any
// other target is a name and stays as written.
ShownTarget shownTargetParts(const LogEntry& entry) {
    if (entry.parts) {
        const TargetParts& parts = *entry.parts;
        return {q(parts.name.lead()), q(parts.name.pidWords()),
                parts.apart ? NameApart::separator() + NameApart::shown(*parts.apart) : QString()};
    }
    if (entry.action == key(Action::measured))
        if (const auto count = itemCount(entry.target, keyItems()))
            return {QCoreApplication::translate("Tolvane", "%n mục", nullptr, *count), {}, {}};
    const qsizetype comma = entry.target.lastIndexOf(QStringLiteral(", "));
    if (entry.action == key(Action::releaseSlot) && comma >= 0)
        return {entry.target.left(comma + 2) + q(HeavyKinds::label(entry.target.mid(comma + 2).toStdString())), {}, {}};
    return legacyTarget(entry.target, isQuit(entry.action));
}

QString shownTarget(const LogEntry& entry) { return shownTargetParts(entry).whole(); }

QString storedTarget(const TargetParts& parts) {
    const QString name = q(parts.name.worded());
    return parts.apart ? NameApart::joined(name, NameApart::stored(*parts.apart)) : name;
}

QString file() {
    const std::string folder = platform::DataPaths::appSupport();
    Files::ensureDirectory(folder, 0700);
    return QString::fromStdString(Files::join(folder, "nhat-ky.jsonl"));
}

QByteArray encode(const LogEntry& entry) {
    nlohmann::json j = {
        {"id", entry.id.toStdString()},
        {"thoiDiem", Time::iso8601(entry.timestamp)},
        {"hanhDong", entry.action.toStdString()},
        {"doiTuong", entry.target.toStdString()},
        {"giaiPhong", entry.freed},
        {"ketQua", entry.outcome.toStdString()},
    };
    if (entry.measured) j["doDuoc"] = entry.measured->toJSON();
    if (entry.parts) j["phanDoiTuong"] = partsJSON(*entry.parts);
    const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<LogEntry> decode(const QByteArray& line) {
    // The parser rejects bytes that are not UTF-8, so a garbled line fails here.
    const auto parsed = JSONReader::parse(std::string_view(line.constData(), size_t(line.size())));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& j = *parsed;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto id = text("id");
    const auto when = text("thoiDiem");
    const auto action = text("hanhDong");
    const auto target = text("doiTuong");
    const auto outcome = text("ketQua");
    const auto freed = j.find("giaiPhong");
    if (!id || !when || !action || !target || !outcome || freed == j.end() || !freed->is_number_unsigned())
        return std::nullopt;
    const auto uuid = canonicalUUID(*id);
    // We write whole seconds only; any other form is not ours.
    const auto timestamp = Time::parseISO8601Strict(*when);
    if (!uuid || !timestamp) return std::nullopt;
    std::optional<MeasuredDrop> measured;
    if (const auto m = j.find("doDuoc"); m != j.end() && !m->is_null()) {
        measured = MeasuredDrop::fromJSON(*m);
        if (!measured) return std::nullopt;
    }
    LogEntry entry{*uuid,
                   *timestamp,
                   QString::fromStdString(*action),
                   QString::fromStdString(*target),
                   freed->get<uint64_t>(),
                   QString::fromStdString(*outcome),
                   measured,
                   std::nullopt};
    if (const auto parts = j.find("phanDoiTuong"); parts != j.end()) entry.parts = partsFrom(*parts);
    const FromEnglish& english = fromEnglish();
    entry.action = english.actions.value(entry.action, entry.action);
    entry.outcome = english.outcomes.value(entry.outcome, entry.outcome);
    if (entry.action == key(Action::measured))
        if (const auto count = itemCount(entry.target, english.items)) entry.target = itemsKey(*count);
    return entry;
}

void halve(const QString& path, TimePoint now) {
    const std::string p = path.toStdString();
    if (Files::size(p) <= maxBytes) return;
    const TimePoint weekStart = now - keptSeconds;
    bool inWeek = true; // as the newest entry read so far says; a damaged line doesn't change it
    FileTail::keepNewest(
        p,
        [&](std::string_view line, uint64_t kept) {
            if (kept < maxBytes / 2) return true;
            if (const auto entry = decode(QByteArray(line.data(), qsizetype(line.size()))))
                inWeek = entry->timestamp >= weekStart;
            return inWeek;
        },
        0600);
}

void write(const LogEntry& entry, const QString& path) {
    const QByteArray line = encode(entry) + '\n';
    const std::string p = path.toStdString();
    Files::ensureDirectory(Files::parent(p), 0700);
    halve(path, Time::now());
    // Appended in place: concurrent readers and another instance's writes
    // never lose lines to it. appendLine starts a fresh line after a torn one.
    if (Files::appendLine(p, std::string_view(line.constData(), size_t(line.size())), 0600)) FileTail::ownerOnly(p);
}

Tail readTail(int maxCount, const QString& path) {
    Tail tail;
    if (maxCount <= 0) return tail;
    const auto lines = FileTail::newest(path.toStdString(), size_t(maxCount));
    tail.bytesRead = lines.bytesRead;
    for (const std::string& line : lines.newestFirst)
        if (auto entry = decode(QByteArray(line.data(), qsizetype(line.size())))) tail.entries.push_back(*entry);
    return tail;
}

std::vector<LogEntry> read(int maxCount, const QString& path) { return readTail(maxCount, path).entries; }

void tightenPermissions(const QString& path) { FileTail::ownerOnly(path.toStdString()); }

} // namespace ActionLog
} // namespace tolvane
