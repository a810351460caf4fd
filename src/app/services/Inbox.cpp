// The inbox: its entries in memory, the file thong-bao.json they are kept in
// (dates as seconds since 2001), and the rules for adding, trimming, reading
// and resolving entries.
#include "services/Inbox.hpp"

#include "base/Files.hpp"
#include "platform/DataPaths.hpp"

#include <QCoreApplication>
#include <QUuid>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, both UTC: the file's epoch.
constexpr double epoch2001 = 978307200.0;
constexpr double keepSeconds = 604800; // 7 days
constexpr size_t keepCount = 100;
constexpr double sameTitleWindow = 600;
// 100 entries of ordinary notices take some tens of KB; anything far larger is not ours.
constexpr uint64_t maxFileBytes = 16 * 1024 * 1024;

QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QString> canonicalUUID(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    const QString s = QString::fromStdString(text);
    if (QUuid::fromString(s).toString(QUuid::WithoutBraces) != s.toLower()) return std::nullopt;
    return s.toUpper();
}

std::optional<double> finiteNumber(const nlohmann::json& j) {
    if (!j.is_number()) return std::nullopt;
    const double v = j.get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<InboxEntry> decodeEntry(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto at = [&](const char* key) -> const nlohmann::json* {
        const auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    const auto *id = at("id"), *date = at("date"), *level = at("level"), *title = at("title"), *body = at("body"),
               *page = at("page"), *read = at("read"), *metric = at("metric"), *resolvedAt = at("resolvedAt");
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
    e.level = int(*levelNumber);
    e.title = QString::fromStdString(title->get<std::string>());
    e.body = QString::fromStdString(body->get<std::string>());
    e.page = QString::fromStdString(page->get<std::string>());
    e.read = read->get<bool>();
    if (metric && !metric->is_null()) {
        if (!metric->is_string()) return std::nullopt;
        e.metric = QString::fromStdString(metric->get<std::string>());
    }
    if (resolvedAt && !resolvedAt->is_null()) {
        const auto r = finiteNumber(*resolvedAt);
        if (!r) return std::nullopt;
        e.resolvedAt = *r + epoch2001;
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
    load();
}

void Inbox::load() {
    const auto contents = Files::readRegular(file_.toStdString(), maxFileBytes);
    if (contents.status == Files::Contents::Status::tooLarge) {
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
    entries_ = trimmed(std::move(*decoded), clock_());
}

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

void Inbox::markRead(const QString& id) {
    for (auto& e : entries_) {
        if (e.id != id) continue;
        if (e.read) return;
        e.read = true;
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
    if (!any) return;
    Q_EMIT changed();
    save();
}

void Inbox::resolve(const std::map<Metric, Level>& levels) {
    const TimePoint now = clock_();
    bool any = false;
    for (auto& e : entries_) {
        if (e.resolvedAt || !e.metric) continue;
        const auto metric = Metrics::fromRaw(e.metric->toStdString());
        if (!metric) continue; // not a metric we know: its end can't be seen
        if (const auto it = levels.find(*metric); it != levels.end() && it->second != Level::ok) continue;
        e.resolvedAt = now;
        any = true;
    }
    if (!any) return;
    Q_EMIT changed();
    save();
}

void Inbox::loadPreview() {
    preview_ = true;
    const TimePoint now = clock_();
    std::vector<InboxEntry> samples;
    samples.push_back(
        {newID(), now - 120, 2, QCoreApplication::translate("Tolvane", "Swap đang rất nặng"),
         QCoreApplication::translate(
             "Tolvane", "Swap đang ở mức 1,2 GB mỗi phút. Hãy lưu việc đang làm và đóng bớt phiên hoặc app."),
         "freeRAM", false, std::nullopt, std::nullopt});
    samples.push_back(
        {newID(), now - 1500, 1, QCoreApplication::translate("Tolvane", "Phiên Claude Code: cảnh báo"),
         QCoreApplication::translate(
             "Tolvane", "Đang mở 28 phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn mở nó."),
         "agents", false, std::nullopt, std::nullopt});
    samples.push_back(
        {newID(), now - 7200, 1, QCoreApplication::translate("Tolvane", "Theo dõi bị gián đoạn khi máy căng"),
         QCoreApplication::translate(
             "Tolvane", "Lúc 13:05, app không lấy được số đo trong 40 giây khi máy đang căng. Có thể liên quan: "
                        "Claude, Chrome."),
         "overview", true, std::nullopt, std::nullopt});
    samples.push_back({newID(), now - 90000, 1, QCoreApplication::translate("Tolvane", "Ổ đĩa: cảnh báo"),
                       QCoreApplication::translate("Tolvane", "Ổ chỉ còn 38 GB trống."), "disk", true, QString("disk"),
                       now - 80000});
    setEntries(std::move(samples));
}

void Inbox::add(Level level, const QString& title, const QString& body, Page page, std::optional<Metric> metric,
                bool alreadyOver) {
    const TimePoint now = clock_();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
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
    entry.body = body;
    entry.page = QString::fromLatin1(Pages::rawValue(page).data(), qsizetype(Pages::rawValue(page).size()));
    entry.read = false;
    if (metric) entry.metric = QString::fromStdString(std::string(Metrics::rawValue(*metric)));
    if (alreadyOver) entry.resolvedAt = now;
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
        damagedOnDisk_ = false;
    }
    Files::ensureDirectory(Files::parent(path), 0700);
    const QByteArray bytes = encode(entries_);
    Files::writeAtomically(path, std::string_view(bytes.constData(), size_t(bytes.size())), 0600);
}

std::vector<InboxEntry> Inbox::trimmed(std::vector<InboxEntry> entries, TimePoint now) {
    std::vector<InboxEntry> result;
    for (auto& e : entries) {
        if (result.size() == keepCount) break;
        if (e.date >= now - keepSeconds) result.push_back(std::move(e));
    }
    return result;
}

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
        array.push_back(std::move(j));
    }
    return QByteArray::fromStdString(array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::vector<InboxEntry>> Inbox::decode(const QByteArray& bytes) {
    const auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!j.is_array()) return std::nullopt;
    std::vector<InboxEntry> entries;
    entries.reserve(j.size());
    for (const auto& item : j) {
        auto e = decodeEntry(item);
        if (!e) return std::nullopt;
        entries.push_back(std::move(*e));
    }
    return entries;
}

} // namespace tolvane
