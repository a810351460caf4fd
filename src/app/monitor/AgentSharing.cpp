// Sharing with agents: the hub's state on each tick, overdue slots, the
// damaged-file notice, the policy and the machine status.
#include "monitor/AgentSharing.hpp"

#include "services/ActionLog.hpp"
#include "services/Notifier.hpp"
#include "base/Files.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <unistd.h>

namespace tolvane {

namespace {

// In seconds, counted from when the slot was acquired. The notice in checkOverdue() says "2 giờ"
// in its text, so the two must change together.
constexpr double overdueAfter = 7200;

} // namespace

// Pure, so the caller decides the time that slots are judged at.
std::vector<OverdueSlot> OverdueSlot::of(const HubState& state, TimePoint now) {
    std::vector<OverdueSlot> rows;
    for (const SlotRecord& slot : state.slots) {
        // A slot must pass all three tests: its lease has run out, two hours have gone by, and it
        // is marked as expired but busy. One acquired at 1000 can't be listed before 8200,
        // whatever its expiry. A missing mark counts as not busy.
        if (now < slot.expiresAt || now < slot.acquiredAt + overdueAfter || !slot.expiredBusy.value_or(false)) continue;
        rows.push_back({slot.id, AgentHub::describe(state, slot.agentID), slot.kind, slot.acquiredAt,
                        slot.busyWith.value_or(std::vector<std::string>{})});
    }
    return rows;
}

// Owns the hub but only refers to the notifier, which must outlive this object. The clock serves
// releaseOverdue(); share() is given its time by the caller.
AgentSharing::AgentSharing(std::unique_ptr<AgentHub> hub, Notifier& notifier, std::function<TimePoint()> clock,
                           QObject* parent)
    : QObject(parent), hub_(std::move(hub)), notifier_(notifier), clock_(std::move(clock)) {}

void AgentSharing::loadPolicy() {
    policy_ = hub_->loadPolicy();
    hub_->savePolicy(policy_);
}

// The signal goes out after a failed save too, so that pages showing the rejected choice return to
// the policy in force.
bool AgentSharing::setPolicy(const AgentPolicy& policy) {
    const bool saved = hub_->savePolicy(policy);
    policy_ = saved ? policy : hub_->loadPolicy();
    Q_EMIT policyChanged();
    return saved;
}

void AgentSharing::share(TimePoint at, const std::function<MachineStatus()>& status) {
    HubState state = hub_->read();
    // Most of the tick needs only the state just read; update() is called only when some slot has
    // reached its expiry.
    const bool lapsed = std::any_of(state.slots.begin(), state.slots.end(),
                                    [at](const SlotRecord& slot) { return at >= slot.expiresAt; });
    if (lapsed) {
        try {
            // The callback changes nothing itself: the call is made for the expiry of slots that
            // comes with an update at this time.
            state = hub_->update(at, [](HubState& s) { return s; });
        } catch (const HubError&) {
            // The hub is busy or can't be stored: keep what the pages show and try next tick.
            return;
        }
    }
    // The member is replaced before the signal, so that receivers calling state() get the new
    // value. An unchanged state sends nothing.
    if (state != state_) {
        state_ = state;
        Q_EMIT stateChanged();
    }
    checkOverdue(state, at);
    announceCorruption();
    // status() is called only while an agent is active, so idle ticks don't build a machine status
    // that nobody reads.
    if (hub_->hasActiveAgents(at)) hub_->saveStatus(status());
}

// A damaged state file was set aside: say so once per set-aside name.
void AgentSharing::announceCorruption() {
    const auto notice = Files::readRegular(hub_->corruptionNotice(), AgentHub::maxSmallFileBytes);
    if (!notice.ok()) return;
    ::unlink(hub_->corruptionNotice().c_str());
    const std::string name = notice.bytes;
    // insert() reports whether the name is new. The set lives in memory, so "once" means once per
    // run of the app.
    if (announcedCorruptions_.insert(name).second)
        notifier_.info(
            NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Tệp phối hợp agent bị hỏng")),
            NoticeText::key(
                QT_TRANSLATE_NOOP("Tolvane", "Đã cất tệp hỏng thành %1 và tạo tệp mới. Agent cần xin lại chỗ."),
                {NoticeText::literal(QString::fromUtf8(name.data(), int(name.size())))}),
            true);
}

// The list and the notices follow different rules: any change in a row, such as another running
// job, publishes the list again, while a notice depends on the slot's id alone.
void AgentSharing::checkOverdue(const HubState& state, TimePoint at) {
    auto rows = OverdueSlot::of(state, at);
    if (rows != overdueSlots_) {
        overdueSlots_ = rows;
        Q_EMIT overdueSlotsChanged();
    }
    for (const OverdueSlot& row : rows) {
        // Ids are never taken out of this set, so a slot that leaves the list and comes back isn't
        // announced a second time.
        if (!notifiedOverdue_.insert(row.id).second) continue;
        QStringList busy;
        for (const auto& job : row.busyWith) busy << QString::fromStdString(job);
        notifier_.info(
            NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Chỗ việc nặng bị giữ quá 2 giờ")),
            NoticeText::key(
                QT_TRANSLATE_NOOP("Tolvane",
                                  "%1 vẫn chạy %2. App không dừng việc này. Mở Cài đặt > Agent AI để nhả chỗ nếu cần."),
                {NoticeText::literal(QString::fromStdString(row.holder)), NoticeText::literal(busy.join(", "))}),
            true);
    }
}

void AgentSharing::releaseOverdue(const OverdueSlot& slot) {
    bool released = false;
    try {
        released = hub_->releaseByUser(slot.id, clock_());
    } catch (const HubError&) {
        return; // nothing was done: the row stays and nothing is logged
    }
    // Logged in both cases: a slot that had already gone by the time the user asked is recorded
    // with its own outcome.
    ActionLog::write(
        LogEntry::make(clock_(), ActionLog::key(ActionLog::Action::releaseSlot),
                       QString::fromStdString(slot.holder + ", " + slot.kind), 0,
                       ActionLog::key(released ? ActionLog::Outcome::slotReleased : ActionLog::Outcome::slotGone)));
    // Read again at once, so the pages show the release without waiting for the next tick.
    state_ = hub_->read();
    Q_EMIT stateChanged();
    // The row may already be gone from the list; comparing sizes avoids a signal for a list that
    // didn't change.
    const auto before = overdueSlots_.size();
    std::erase_if(overdueSlots_, [&](const OverdueSlot& row) { return row.id == slot.id; });
    if (overdueSlots_.size() != before) Q_EMIT overdueSlotsChanged();
}

} // namespace tolvane
