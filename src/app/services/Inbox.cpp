// The inbox: its entries in memory, the file thong-bao.json they are kept in
// (dates as seconds since 2001), and the rules for adding, trimming, reading
// and resolving entries.
#include "services/Inbox.hpp"

#include "base/Files.hpp"
#include "base/JSONReader.hpp"
#include "platform/DataPaths.hpp"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>
#include <QUuid>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, both UTC: the file's epoch.
constexpr double epoch2001 = 978307200.0;
// The limit is inclusive: trimmed keeps an entry that is exactly 604800 seconds old and drops it
// once it is older.
constexpr double keepSeconds = 604800; // 7 days
constexpr size_t keepCount = 100;
// Seconds, compared with a strict less-than in add: a repeat after 599 s replaces the earlier
// notice, one after 600 s stands beside it.
constexpr double sameTitleWindow = 600;
// 100 entries of ordinary notices take some tens of KB; anything far larger is not ours.
constexpr uint64_t maxFileBytes = 16 * 1024 * 1024;

// Upper case without braces, the same form canonicalUUID returns, so an id handed out before a
// restart still matches in markRead after the file is read back.
QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Accepts only the plain 36-character form, in either letter case, and returns it in upper case; a
// braced UUID has 38 characters and fails the length check.
std::optional<QString> canonicalUUID(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    const QString s = QString::fromStdString(text);
    // Text that does not parse gives the null UUID, whose zeros differ from the input, so writing
    // the parsed value out again and comparing rejects it.
    if (QUuid::fromString(s).toString(QUuid::WithoutBraces) != s.toLower()) return std::nullopt;
    return s.toUpper();
}

// Every title a notice is raised with that has no values: what builds before
// the stored keys wrote, in either language, reads back as its key.
constexpr const char* fixedTitles[] = {
    QT_TRANSLATE_NOOP("Tolvane", "Máy đang chậm"),
    QT_TRANSLATE_NOOP("Tolvane", "Swap đang rất nặng"),
    QT_TRANSLATE_NOOP("Tolvane", "Cấu hình máy"),
    QT_TRANSLATE_NOOP("Tolvane", "Tệp phối hợp agent bị hỏng"),
    QT_TRANSLATE_NOOP("Tolvane", "Chỗ việc nặng bị giữ quá 2 giờ"),
    QT_TRANSLATE_NOOP("Tolvane", "Theo dõi bị gián đoạn lâu khi swap rất nặng"),
    QT_TRANSLATE_NOOP("Tolvane", "Theo dõi bị gián đoạn khi máy căng"),
    QT_TRANSLATE_NOOP("Tolvane", "Tolvane phản hồi chậm khi máy căng"),
    QT_TRANSLATE_NOOP("Tolvane", "Lần trước app kết thúc bất thường khi máy căng"),
};
// An alert's title: the metric's name and its level.
constexpr const char* alertTitles[] = {
    QT_TRANSLATE_NOOP("Tolvane", "%1: cảnh báo"),
    QT_TRANSLATE_NOOP("Tolvane", "%1: nguy hiểm"),
};

// The values point at the string literals in the arrays above, which last as long as the process,
// so the table never owns or frees them.
struct TitleTable {
    QHash<QString, const char*> fixed;                    // key or English → key
    std::vector<std::pair<QString, const char*>> endings; // ": cảnh báo", ": warning" … → key
};

// Built once, on the first call. It loads its own English translator whatever language the app
// runs in, so titles written in either language are recognised; if that load fails, only the
// Vietnamese keys are.
const TitleTable& titleTable() {
    static const TitleTable table = [] {
        TitleTable t;
        QTranslator english;
        const bool haveEnglish = english.load(QStringLiteral(":/i18n/tolvane_en.qm"));
        for (const char* key : fixedTitles) {
            t.fixed.insert(QString::fromUtf8(key), key);
            if (haveEnglish)
                if (const QString text = english.translate("Tolvane", key); !text.isEmpty()) t.fixed.insert(text, key);
        }
        for (const char* key : alertTitles) {
            // Dropping the two characters of "%1" leaves the part that does not vary: "%1: cảnh
            // báo" becomes ": cảnh báo".
            t.endings.emplace_back(QString::fromUtf8(key).mid(2), key);
            // Matching is by ending, so a translation is usable only if the metric's name comes
            // first in it too.
            if (haveEnglish)
                if (const QString text = english.translate("Tolvane", key); text.startsWith(QLatin1String("%1")))
                    t.endings.emplace_back(text.mid(2), key);
        }
        return t;
    }();
    return table;
}

// An earlier build's shown title back to its key and values.
NoticeText titleFromShown(const QString& shown, const std::optional<QString>& metric) {
    // Whole titles are tried first, then endings. With metric "disk", "Ổ đĩa: cảnh báo" ends in ":
    // cảnh báo" and becomes the key "%1: cảnh báo" with that metric as its value. The name in
    // front is not compared; the entry's own metric supplies it.
    const TitleTable& table = titleTable();
    if (const auto it = table.fixed.constFind(shown); it != table.fixed.constEnd()) return NoticeText::key(*it);
    if (metric)
        for (const auto& [ending, key] : table.endings)
            if (shown.endsWith(ending) && shown.size() > ending.size())
                return NoticeText::key(key, {NoticeText::metric(*metric)});
    // A title that matches nothing is kept word for word, so it stays in the language it was
    // written in.
    return NoticeText::literal(shown);
}

std::optional<double> finiteNumber(const nlohmann::json& j) {
    if (!j.is_number()) return std::nullopt;
    const double v = j.get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// All or nothing: one bad field gives no entry, and Inbox::decode then rejects the whole array,
// which makes load treat the file as damaged. Keys it does not know are ignored.
std::optional<InboxEntry> decodeEntry(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    // Returns a pointer into `j`, or null when the key is absent; a key holding JSON null still
    // gives a pointer, which the optional fields below test for separately.
    const auto at = [&](const char* key) -> const nlohmann::json* {
        const auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    const auto *id = at("id"), *date = at("date"), *level = at("level"), *title = at("title"), *body = at("body"),
               *page = at("page"), *read = at("read"), *metric = at("metric"), *resolvedAt = at("resolvedAt");
    // Every pointer is tested before it is followed. For date and level only presence is checked
    // here; finiteNumber checks their type.
    if (!id || !id->is_string() || !date || !level || !title || !title->is_string() || !body || !body->is_string() ||
        !page || !page->is_string() || !read || !read->is_boolean())
        return std::nullopt;
    InboxEntry e;
    const auto uuid = canonicalUUID(id->get<std::string>());
    const auto seconds = finiteNumber(*date);
    const auto levelNumber = finiteNumber(*level);
    // An integer field: 1 and 1.0 decode, 1.5 does not.
    if (!uuid || !seconds || !levelNumber || std::trunc(*levelNumber) != *levelNumber ||
        std::abs(*levelNumber) > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    e.id = *uuid;
    e.date = *seconds + epoch2001;
    // The check above leaves a whole number between -2147483647 and 2147483647, so the cast loses
    // nothing.
    e.level = int(*levelNumber);
    e.title = QString::fromStdString(title->get<std::string>());
    e.body = QString::fromStdString(body->get<std::string>());
    e.page = QString::fromStdString(page->get<std::string>());
    e.read = read->get<bool>();
    // Absent and null both mean no metric, while another type fails the entry. An unknown name is
    // accepted here and later passed over by resolve.
    if (metric && !metric->is_null()) {
        if (!metric->is_string()) return std::nullopt;
        e.metric = QString::fromStdString(metric->get<std::string>());
    }
    if (resolvedAt && !resolvedAt->is_null()) {
        const auto r = finiteNumber(*resolvedAt);
        if (!r) return std::nullopt;
        e.resolvedAt = *r + epoch2001;
    }
    // Both texts must be present to be used; with only one of them the entry is read like an older
    // one, from its shown title and body.
    const auto *titleText = at("titleText"), *bodyText = at("bodyText");
    if (titleText && bodyText) {
        auto storedTitle = NoticeText::fromJSON(*titleText);
        auto storedBody = NoticeText::fromJSON(*bodyText);
        if (!storedTitle || !storedBody) return std::nullopt;
        e.titleText = std::move(*storedTitle);
        e.bodyText = std::move(*storedBody);
        // The shown strings are made again from the stored texts, so they follow the language of
        // this run, and add can compare its new title with them.
        e.title = e.titleText.shown();
        e.body = e.bodyText.shown();
    } else {
        // Only the title can be traced back to a key; the body stays literal, in the language it
        // was written in.
        e.titleText = titleFromShown(e.title, e.metric);
        e.bodyText = NoticeText::literal(e.body);
        e.title = e.titleText.shown();
    }
    return e;
}

} // namespace

Inbox& Inbox::shared() {
    // Lives as long as the process; views and the monitor hold references to it.
    static Inbox* inbox = new Inbox(defaultFile());
    return *inbox;
}

QString Inbox::defaultFile() {
    return QString::fromStdString(Files::join(platform::DataPaths::appSupport(), "thong-bao.json"));
}

Inbox::Inbox(QString file, Clock clock, QObject* parent)
    : QObject(parent), file_(std::move(file)), clock_(std::move(clock)) {
    // Reads the file during construction. load fills entries_ without emitting changed(), as
    // nothing can be connected yet.
    load();
}

void Inbox::load() {
    const auto contents = Files::readRegular(file_.toStdString(), maxFileBytes);
    if (contents.status == Files::Contents::Status::tooLarge) {
        // The content was not taken in, so the flag makes the next save move the file aside before
        // writing.
        damagedOnDisk_ = true;
        return;
    }
    if (!contents.ok()) return;
    auto decoded = decode(QByteArray::fromStdString(contents.bytes));
    if (!decoded) {
        // Kept for a look later: the next save would otherwise overwrite it.
        damagedOnDisk_ = true;
        return;
    }
    // Trims in memory only; expired entries stay in the file until something calls save.
    entries_ = trimmed(std::move(*decoded), clock_());
}

// Replaces the list as given: it neither trims nor saves, so the caller is responsible for
// newest-first order.
void Inbox::setEntries(std::vector<InboxEntry> entries) {
    entries_ = std::move(entries);
    Q_EMIT changed();
}

std::vector<InboxEntry> Inbox::unread() const {
    std::vector<InboxEntry> result;
    for (const auto& e : entries_)
        if (!e.read) result.push_back(e);
    return result;
}

// An unknown id or an entry already read causes no signal and no write.
void Inbox::markRead(const QString& id) {
    for (auto& e : entries_) {
        if (e.id != id) continue;
        if (e.read) return;
        e.read = true;
        // The loop returns after this without touching its iterator again, so a slot that alters
        // entries_ cannot upset the iteration.
        Q_EMIT changed();
        save();
        return;
    }
}

void Inbox::markAllRead() {
    bool any = false;
    for (auto& e : entries_) {
        any = any || !e.read;
        e.read = true;
    }
    // When nothing was unread, views are not refreshed and the file is not rewritten.
    if (!any) return;
    Q_EMIT changed();
    save();
}

// Marks open notices as over once their metric is back to normal. Entries without a metric, or
// already resolved, are left alone, so the first end time is kept.
void Inbox::resolve(const std::map<Metric, Level>& levels) {
    const TimePoint now = clock_();
    bool any = false;
    for (auto& e : entries_) {
        if (e.resolvedAt || !e.metric) continue;
        const auto metric = Metrics::fromRaw(e.metric->toStdString());
        if (!metric) continue; // not a metric we know: its end can't be seen
        // A metric missing from `levels` counts as over, just like one at Level::ok; only a metric
        // present at another level keeps its notice open.
        if (const auto it = levels.find(*metric); it != levels.end() && it->second != Level::ok) continue;
        e.resolvedAt = now;
        any = true;
    }
    if (!any) return;
    Q_EMIT changed();
    save();
}

void Inbox::loadPreview() {
    // Must be set before anything can call save, which returns early on it, so the samples never
    // replace the user's file.
    preview_ = true;
    const TimePoint now = clock_();
    std::vector<InboxEntry> samples;
    // `age` is in seconds before now: 120 gives a notice from two minutes ago. Calls are written
    // newest first, the order entries_ keeps.
    const auto sample = [&](double age, int level, const char* title, const char* body, const char* page, bool read,
                            std::optional<QString> metric = std::nullopt,
                            std::optional<TimePoint> resolvedAt = std::nullopt) {
        const NoticeText titleText = NoticeText::key(title), bodyText = NoticeText::key(body);
        // Positional initialisation: the values must follow the order in which InboxEntry declares
        // its fields.
        samples.push_back({newID(), now - age, level, titleText.shown(), bodyText.shown(), QString::fromLatin1(page),
                           read, std::move(metric), resolvedAt, titleText, bodyText});
    };
    sample(120, 2, QT_TRANSLATE_NOOP("Tolvane", "Swap đang rất nặng"),
           QT_TRANSLATE_NOOP("Tolvane",
                             "Swap đang ở mức 1,2 GB mỗi phút. Hãy lưu việc đang làm và đóng bớt phiên hoặc app."),
           "freeRAM", false);
    sample(1500, 1, QT_TRANSLATE_NOOP("Tolvane", "Phiên Claude Code: cảnh báo"),
           QT_TRANSLATE_NOOP("Tolvane",
                             "Đang mở 28 phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn mở nó."),
           "agents", false);
    sample(7200, 1, QT_TRANSLATE_NOOP("Tolvane", "Theo dõi bị gián đoạn khi máy căng"),
           QT_TRANSLATE_NOOP("Tolvane", "Lúc 13:05, app không lấy được số đo trong 40 giây khi máy đang căng. Có thể "
                                        "liên quan: Claude, Chrome."),
           "overview", true);
    // Raised 90000 s (25 hours) ago and over 80000 s ago, so this sample shows a notice that
    // lasted 10000 s.
    sample(90000, 1, QT_TRANSLATE_NOOP("Tolvane", "Ổ đĩa: cảnh báo"),
           QT_TRANSLATE_NOOP("Tolvane", "Ổ chỉ còn 38 GB trống."), "disk", true, QString("disk"), now - 80000);
    setEntries(std::move(samples));
}

// Puts a notice at the front, replacing a recent one of the same title, then trims, signals and
// saves. The replacement is a new entry with its own id and is unread, even if the earlier one had
// been read.
void Inbox::add(Level level, const NoticeText& titleText, const NoticeText& bodyText, Page page,
                std::optional<Metric> metric, bool alreadyOver) {
    const TimePoint now = clock_();
    const QString title = titleText.shown();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // The first match is the newest one. Erasing invalidates the iterator, so the loop has to
        // stop there.
        if (it->title == title && now - it->date < sameTitleWindow) {
            entries_.erase(it);
            break;
        }
    }
    InboxEntry entry;
    entry.id = newID();
    entry.date = now;
    entry.level = Levels::rawValue(level);
    entry.title = title;
    entry.body = bodyText.shown();
    entry.titleText = titleText;
    entry.bodyText = bodyText;
    // The length is passed explicitly, so the conversion does not depend on a terminating zero.
    entry.page = QString::fromLatin1(Pages::rawValue(page).data(), qsizetype(Pages::rawValue(page).size()));
    entry.read = false;
    if (metric) entry.metric = QString::fromStdString(std::string(Metrics::rawValue(*metric)));
    // For a notice about something that has already ended; resolve then skips it, as its end time
    // is set.
    if (alreadyOver) entry.resolvedAt = now;
    // Insertion at the front must come before trimming, which keeps the first 100: with 100 recent
    // entries already held, the last and oldest one drops out.
    entries_.insert(entries_.begin(), std::move(entry));
    entries_ = trimmed(std::move(entries_), now);
    Q_EMIT changed();
    save();
}

void Inbox::save() {
    if (preview_) return;
    const std::string path = file_.toStdString();
    if (damagedOnDisk_) {
        // A file we could not read is set aside, never overwritten; if that
        // fails while it is still there, it is kept and nothing is written.
        if (!Files::setAside(path, ".bad-") && Files::exists(path)) return;
        // Cleared once the unreadable file is out of the way, so later saves simply replace the
        // file written here.
        damagedOnDisk_ = false;
    }
    Files::ensureDirectory(Files::parent(path), 0700);
    const QByteArray bytes = encode(entries_);
    // Each save writes the whole list, so a write that fails is made up for by the next one that
    // succeeds.
    Files::writeAtomically(path, std::string_view(bytes.constData(), size_t(bytes.size())), 0600);
}

// Relies on newest-first order, as it stops at keepCount from the front. Expired entries are
// skipped without counting towards the 100.
std::vector<InboxEntry> Inbox::trimmed(std::vector<InboxEntry> entries, TimePoint now) {
    std::vector<InboxEntry> result;
    for (auto& e : entries) {
        if (result.size() == keepCount) break;
        if (e.date >= now - keepSeconds) result.push_back(std::move(e));
    }
    return result;
}

// Stores the shown strings as well as the keyed texts. metric and resolvedAt are left out when
// unset, which decodeEntry reads back as no value.
QByteArray Inbox::encode(const std::vector<InboxEntry>& entries) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& e : entries) {
        nlohmann::json j = {
            {"id", e.id.toStdString()},
            {"date", e.date - epoch2001},
            {"level", e.level},
            {"title", e.title.toStdString()},
            {"body", e.body.toStdString()},
            {"page", e.page.toStdString()},
            {"read", e.read},
        };
        if (e.metric) j["metric"] = e.metric->toStdString();
        if (e.resolvedAt) j["resolvedAt"] = *e.resolvedAt - epoch2001;
        j["titleText"] = e.titleText.toJSON();
        j["bodyText"] = e.bodyText.toJSON();
        array.push_back(std::move(j));
    }
    // The replace handler substitutes invalid UTF-8 in a string; the default one would throw and
    // the save would be lost.
    return QByteArray::fromStdString(array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// An empty array is a valid, empty inbox; no value means the bytes are not an array of readable
// entries, which load takes as damage.
std::optional<std::vector<InboxEntry>> Inbox::decode(const QByteArray& bytes) {
    // A notice's text nests one level per value and is read one call per
    // level: the bounded parse keeps a text nested thousands deep out.
    const auto parsed = JSONReader::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->is_array()) return std::nullopt;
    const nlohmann::json& j = *parsed;
    std::vector<InboxEntry> entries;
    entries.reserve(j.size());
    for (const auto& item : j) {
        auto e = decodeEntry(item);
        // One unreadable entry fails the whole list, so the next save sets the file aside instead
        // of silently dropping that entry.
        if (!e) return std::nullopt;
        entries.push_back(std::move(*e));
    }
    return entries;
}

} // namespace tolvane
