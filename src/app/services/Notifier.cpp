// The notifier: the words of each piece of news, its inbox entry, and its
// desktop notification through org.freedesktop.Notifications on the session
// bus. The bus is reached at the first send; every call is asynchronous, so a
// slow or missing notification service never holds up the monitor.
#include "services/Notifier.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "services/Inbox.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <atomic>

namespace tolvane {

namespace {

// Turns each alert, freeze warning, incident or info notice into two things: an inbox entry queued
// through record and a desktop notification passed to send. The static text builders produce
// NoticeText, which the inbox keeps untranslated while send gets the words already shown in the
// current language. On the D-Bus side, send opens the connection once, holds everything back until
// the server's capabilities are known, then lets post issue at most one Notify call at a time per
// identifier. The state shared by send, post and the reply callbacks lives in Bus.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

struct Notifier::Bus {
    struct Content {
        QString title;
        QString body;
        bool loud = false;
    };
    // One per identifier: the server's id of the notification on screen, so a
    // new one replaces it, and what to send once the call in flight returns.
    struct Slot {
        // Zero until the first successful reply; passed to Notify, zero means there is nothing to
        // replace.
        uint serverID = 0;
        // True from post until the reply arrives. Without it, two quick sends would both go out
        // with id 0 and stand side by side instead of one replacing the other.
        bool inFlight = false;
        // Holds one content only, so the latest wins: if A is in flight and B then C are sent, C
        // overwrites B and B is never shown.
        std::optional<Content> next;
    };

    // An unconnected placeholder until reachBus assigns the real connection.
    QDBusConnection connection{QString()};
    QString connectionName; // ours to disconnect; empty for the shared session bus
    // Set once GetCapabilities has returned, even with an error; until then send queues instead of
    // posting.
    bool capabilitiesKnown = false;
    bool bodyMarkup = false;
    std::vector<std::pair<QString, Content>> waiting; // sends made before the capabilities came
    // Keyed by our own identifier, not the server's. References to map elements stay valid while
    // other identifiers are added.
    std::map<QString, Slot> byID;
};

Notifier::Notifier(Inbox& inbox, QObject* parent) : QObject(parent), inbox_(inbox) {}

// The name is copied before bus_ is deleted, since it is needed afterwards to close the private
// connection. The session bus is shared with the rest of the process, so it has no name here and
// is left open.
Notifier::~Notifier() {
    if (!bus_) return;
    const QString name = bus_->connectionName;
    delete bus_;
    if (!name.isEmpty()) QDBusConnection::disconnectFromBus(name);
}

void Notifier::setBusAddress(const QString& address) { busAddress_ = address; }

// MARK: News

void Notifier::gui(Metric metric, Level level, const SystemSnapshot& system, int sessionCount,
                   const std::vector<Suggestion>& suggestions) {
    const NoticeText title = alertTitleText(metric, level);
    const NoticeText body = message(metric, system, sessionCount, suggestions);
    record(level, title, body, alertPage(metric), metric, false);
    // The identifier depends on the metric but not on the level, so a critical alert replaces the
    // warning for the same metric while that is still on screen.
    send(QStringLiteral("alert-") + q(std::string(Metrics::rawValue(metric))), title.shown(), body.shown(),
         level == Level::critical);
}

void Notifier::freezeWarning(double swapMBPerMin, int windowSeconds, int pressure, const std::string& suspect) {
    const NoticeText title = NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Swap đang rất nặng"));
    const NoticeText body = freezeWarningNotice(swapMBPerMin, windowSeconds, pressure, suspect);
    // Filed under slowMac and the freeRAM page, as a slow-machine alert from gui would be, but its
    // desktop identifier is separate, so neither notification replaces the other.
    record(Level::critical, title, body, Page::freeRAM, Metric::slowMac, false);
    send(QStringLiteral("freeze-warning"), title.shown(), body.shown(), true);
}

void Notifier::incident(const NoticeText& title, const NoticeText& body) {
    // The episode is over by the time it is reported: the entry is born resolved.
    record(Level::warning, title, body, Page::overview, std::nullopt, true);
    send(QStringLiteral("freeze-incident"), title.shown(), body.shown(), false);
}

void Notifier::info(const NoticeText& title, const NoticeText& body, bool bell) {
    // The bell decides only about the inbox entry; the desktop notification is sent either way.
    if (bell) record(Level::warning, title, body, Page::settings, std::nullopt, false);
    // Put in words once, because the same string serves as title and as the source of the
    // identifier.
    const QString shownTitle = title.shown();
    send(infoID(shownTitle), shownTitle, body.shown(), false);
}

void Notifier::record(Level level, const NoticeText& title, const NoticeText& body, Page page,
                      std::optional<Metric> metric, bool alreadyOver) {
    // After the caller's work, with the inbox as context: the entry is made
    // even when this notifier is gone by then.
    Inbox* inbox = &inbox_;
    // Everything is captured by value, since the caller's references may be gone when the event
    // loop runs this. If the inbox is destroyed first, Qt drops the call.
    QTimer::singleShot(0, inbox, [inbox, level, title, body, page, metric, alreadyOver] {
        inbox->add(level, title, body, page, metric, alreadyOver);
    });
}

// MARK: Texts

NoticeText Notifier::alertTitleText(Metric metric, Level level) {
    // The slow-machine title is the same at both levels; the other metrics put their name into a
    // title that depends on the level.
    if (metric == Metric::slowMac) return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Máy đang chậm"));
    const NoticeText name = NoticeText::metric(q(Metrics::rawValue(metric)));
    return level == Level::critical ? NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "%1: nguy hiểm"), {name})
                                    : NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "%1: cảnh báo"), {name});
}

Page Notifier::alertPage(Metric metric) {
    switch (metric) {
    case Metric::pressure:
    case Metric::swap:
    case Metric::slowMac: return Page::freeRAM;
    case Metric::disk: return Page::disk;
    case Metric::load: return Page::processes;
    case Metric::claudeSessions: return Page::agents;
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new metric lacks a case.
    return Page::freeRAM;
}

NoticeText Notifier::message(Metric metric, const SystemSnapshot& system, int sessionCount,
                             const std::vector<Suggestion>& suggestions) {
    const NoticeText swap = NoticeText::bytes(system.swap.used);
    const NoticeText load5 = NoticeText::number(system.load.m5, 0);
    const NoticeText pressure = NoticeText::pressure(MemoryPressures::ordinal(system.pressure), true);
    switch (metric) {
    case Metric::pressure:
        return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Áp lực bộ nhớ đang ở mức %1. Mở app để xem nên tắt gì."),
                               {pressure});
    case Metric::swap:
        return NoticeText::key(
            QT_TRANSLATE_NOOP("Tolvane", "Swap đang dùng %1. Máy có thể chậm khi phải đọc ghi swap nhiều."), {swap});
    case Metric::disk:
        return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Ổ chỉ còn %1 trống."),
                               {NoticeText::bytes(system.disk.free)});
    case Metric::load:
        // Two substitutions: load5 fills %1, while the core count goes in as the plural number and
        // fills %n.
        return NoticeText::key(QT_TRANSLATE_N_NOOP("Tolvane", "Tải CPU 5 phút là %1, máy có %n nhân."), {load5},
                               int(system.coreCount));
    case Metric::claudeSessions:
        return NoticeText::key(
            QT_TRANSLATE_N_NOOP("Tolvane",
                                "Đang mở %n phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn mở nó."),
            {}, sessionCount);
    case Metric::slowMac: {
        // The parts are joined with nothing between them, so the leading space or full stop inside
        // each key is the separator and must survive in translations.
        std::vector<NoticeText> parts;
        if (system.pressure != MemoryPressure::normal)
            parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Áp lực bộ nhớ ở mức %1, swap %2, tải %3."),
                                            {pressure, swap, load5}));
        else parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Swap %1, tải %2."), {swap, load5}));
        if (suggestions.empty()) {
            parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", " Bấm để xem nên tắt gì.")));
            return NoticeText::joined(std::move(parts));
        }
        parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", " Gợi ý: ")));
        // Names at most three suggestions. With five, i runs over 0, 1 and 2 and a comma goes
        // before the second and third, giving "a, b, c".
        for (size_t i = 0; i < std::min<size_t>(3, suggestions.size()); ++i) {
            if (i > 0) parts.push_back(NoticeText::literal(QStringLiteral(", ")));
            // An app to quit is named by a key; the other titles carry their
            // figures already put in words.
            const auto* quit = std::get_if<Suggestion::Kind::QuitAll>(&suggestions[i].kind.value);
            // quit is null for other kinds of suggestion; those, and an app without a name, fall
            // back to the suggestion's own title. The app's name is a literal, so it is never
            // translated.
            parts.push_back(quit && !quit->candidate.name.empty()
                                ? NoticeText::coreKey("Tắt %1", {NoticeText::literal(q(quit->candidate.name))})
                                : NoticeText::literal(q(suggestions[i].title)));
        }
        parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", ". Bấm để xem.")));
        return NoticeText::joined(std::move(parts));
    }
    }
    // An empty literal, for which NoticeText::empty() is true; only a value outside the enum gets
    // here.
    return {};
}

NoticeText Notifier::freezeWarningNotice(double swapMBPerMin, int windowSeconds, int pressure,
                                         const std::string& suspect) {
    // Ordinals of 2 and above read as critical, 1 as warning, and everything else, negative
    // numbers included, as normal.
    const NoticeText word = pressure >= 2   ? NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "nguy cấp"))
                            : pressure == 1 ? NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "cảnh báo"))
                                            : NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "bình thường"));
    // The rate arrives in MB and is shown in GB with one decimal: 1536 MB per minute divided by
    // 1024 is 1.5.
    std::vector<NoticeText> parts{NoticeText::key(
        QT_TRANSLATE_NOOP("Tolvane", "Swap vào ra trung bình %1 GB mỗi phút trong %2 giây gần nhất. Áp lực bộ nhớ: "
                                     "%3. Máy có thể chậm; nên lưu việc đang làm và đóng bớt phiên hoặc app."),
        {NoticeText::number(swapMBPerMin / 1024, 1), NoticeText::literal(QString::number(windowSeconds)), word})};
    // With no suspect the sentence is left out altogether.
    if (!suspect.empty())
        parts.push_back(NoticeText::key(
            QT_TRANSLATE_NOOP("Tolvane", " Tăng RAM nhiều nhất gần đây (chưa chắc là nguyên nhân): %1."),
            {NoticeText::suspect(suspect)}));
    return NoticeText::joined(std::move(parts));
}

// The same title gives the same identifier, so repeating a notice replaces it on screen while
// different titles normally get slots of their own. The hash is taken from the translated title,
// so a change of language changes the identifier too.
QString Notifier::infoID(const QString& title) { return QStringLiteral("info-") + QString::number(qHash(title)); }

// MARK: Desktop notifications

void Notifier::send(const QString& id, const QString& title, const QString& body, bool loud) {
    // Runs once: bus_ stays set even when the connection fails, so later sends stop at the next
    // check instead of reconnecting.
    if (!bus_) reachBus();
    if (!bus_->connection.isConnected()) return; // no bus: the inbox is all there is
    Bus::Content content{title, body, loud};
    // Posting must wait because post needs bodyMarkup to decide whether to escape the body.
    if (!bus_->capabilitiesKnown) {
        bus_->waiting.emplace_back(id, std::move(content));
        return;
    }
    auto& slot = bus_->byID[id];
    if (slot.inFlight) {
        // Sent once the server has told us the id it replaces.
        slot.next = std::move(content);
        return;
    }
    post(id, content.title, content.body, content.loud);
}

void Notifier::reachBus() {
    static std::atomic<int> counter{0};
    bus_ = new Bus;
    if (busAddress_.isEmpty()) {
        bus_->connection = QDBusConnection::sessionBus();
    } else {
        // Qt hands back an existing connection when a name is reused, so the counter gives each
        // notifier its own: "tolvane-notifier-0", then "tolvane-notifier-1".
        bus_->connectionName = QStringLiteral("tolvane-notifier-%1").arg(counter++);
        bus_->connection = QDBusConnection::connectToBus(busAddress_, bus_->connectionName);
    }
    if (!bus_->connection.isConnected()) return;
    // The slot is looked up by its text at run time, so renaming actionInvoked or changing its
    // parameters would still compile but stop clicks from arriving.
    bus_->connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                             SLOT(actionInvoked(uint, QString)));
    // In place of asking for permission: learn once what the server shows. A
    // missing service answers with an error; sends are still tried, since it
    // may appear later.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    // The watcher is a child of this notifier and its callback has the notifier as context, so no
    // reply is handled after destruction.
    auto* watcher = new QDBusPendingCallWatcher(bus_->connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // Must be set before the queue is replayed, or send would put each item straight back into
        // it. An error reply counts as known, with no markup.
        bus_->capabilitiesKnown = true;
        bus_->bodyMarkup = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
        auto waiting = std::move(bus_->waiting);
        bus_->waiting.clear();
        // Replayed in order through send, so two queued contents with one identifier still follow
        // the slot's rule: the first is posted and the second waits for its reply.
        for (auto& [id, content] : waiting) send(id, content.title, content.body, content.loud);
    });
}

void Notifier::post(const QString& id, const QString& title, const QString& text, bool loud) {
    const Bus::Content content{title, text, loud};
    auto& slot = bus_->byID[id];
    slot.inFlight = true;
    QVariantMap hints;
    // The server expects urgency as a byte, hence uchar: 2 is critical, 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(content.loud ? 2 : 1));
    if (content.loud) hints.insert(QStringLiteral("sound-name"), QStringLiteral("dialog-warning"));
    else hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("x-tolvane-id"), id);
    // Servers with body markup read "<" and "&" as tags and entities; process
    // names may contain either.
    const QString body = bus_->bodyMarkup ? content.body.toHtmlEscaped() : content.body;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The order and the D-Bus types of these arguments are fixed by the Notify method: serverID is
    // the notification to replace, the list pairs the action key "default" with its label, and -1
    // leaves the display time to the server.
    call << QStringLiteral("Tolvane") << slot.serverID << QString() << content.title << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Tolvane")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_->connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        auto& slot = bus_->byID[id];
        slot.inFlight = false;
        // After an error the earlier id is kept, so the next post still tries to replace that
        // notification.
        if (reply.isValid()) slot.serverID = reply.value();
        if (slot.next) {
            const Bus::Content next = std::move(*slot.next);
            // Cleared before posting; otherwise the next reply would find the same content and
            // send it again, without end.
            slot.next.reset();
            post(id, next.title, next.body, next.loud);
        }
    });
}

void Notifier::actionInvoked(uint serverID, const QString& action) {
    if (!bus_ || action != QStringLiteral("default")) return;
    // The signal goes to every client of the server; only our own count.
    const bool ours = std::any_of(bus_->byID.begin(), bus_->byID.end(),
                                  [serverID](const auto& s) { return s.second.serverID == serverID; });
    // Slots still without a reply hold 0, so a signal carrying 0 would match them; it is ruled out
    // here.
    if (ours && serverID != 0) Q_EMIT openFreeRAM();
}

} // namespace tolvane
