// The hub's rules, run inside its transactions: registration, expiry and
// liveness, the heavy-job slot and its queue, and the notes between agents.
#include "hub/AgentHub.hpp"

#include "hub/AgentHubShared.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace HubShared {

// The character cut comes first and nearly always suffices. Only a text over its byte budget goes
// through the binary search, which works because a longer prefix never has fewer bytes. With 4
// characters of 1, 1, 20 and 1 bytes the budget is 16: two characters fit in 2 bytes, three need
// 22, so two are kept.
std::string cutText(std::string_view text, size_t characters) {
    std::string out = Text::prefixCharacters(text, characters);
    const size_t maxBytes = 4 * characters;
    if (out.size() <= maxBytes) return out;
    size_t low = 0, high = characters; // the longest prefix within maxBytes has `low` characters
    while (low < high) {
        // Rounds up, so that low advances when it is one below high; rounded down, mid would equal
        // low and the loop would never end.
        const size_t mid = (low + high + 1) / 2;
        if (Text::prefixCharacters(out, mid).size() <= maxBytes) low = mid;
        else high = mid - 1;
    }
    return Text::prefixCharacters(out, low);
}

const AgentRecord* findAgent(const HubState& state, const std::string& id) {
    for (const auto& agent : state.agents)
        if (agent.id == id) return &agent;
    return nullptr;
}

AgentRecord* findAgent(HubState& state, const std::string& id) {
    for (auto& agent : state.agents)
        if (agent.id == id) return &agent;
    return nullptr;
}

AgentRecord* findAgent(HubState& state, const AgentRef& agent) {
    AgentRecord* record = findAgent(state, agent.id);
    return record && agent.holds(*record) ? record : nullptr;
}

} // namespace HubShared

namespace {

using HubShared::cutText;
using HubShared::findAgent;

constexpr double minSlotTTL = 60;
constexpr size_t maxReleasedIDs = 100;

// Brings a requested lifetime into the range from minSlotTTL to maxSlotTTL, so 5 becomes 60. NaN
// needs its own case: comparisons with it are false, so std::clamp would hand it back unchanged.
double clampTTL(double ttl) {
    if (std::isnan(ttl)) return minSlotTTL;
    return std::clamp(ttl, minSlotTTL, AgentHub::maxSlotTTL);
}

// Everything but the stored name of HeavyKind::other counts as heavy, so a kind string this code
// doesn't know still takes up capacity.
bool isHeavySlot(const SlotRecord& slot) { return slot.kind != HeavyKinds::rawValue(HeavyKind::other); }

// The counter's next number. A counter at maxSequence hands out nothing: a
// state counted past it would be refused as damage by every later read, the
// hub's own included.
int64_t nextNumber(HubState& state) {
    if (state.seq >= HubState::maxSequence) throw HubError(HubError::Code::unsaved, "no new id can be handed out");
    return ++state.seq;
}

// Agents, slots and notes draw from the same counter, so a number is not used twice among them:
// with seq at 7, a new agent gets a8 and a slot after it s9.
std::string nextID(HubState& state, char prefix) {
    return std::string(1, prefix) + Numbers::formatInteger(nextNumber(state));
}

} // namespace

// ---- Registration, expiry, liveness -----------------------------------------

AgentHub::RegisterResult AgentHub::registerAgent(const std::string& tool, const std::string& project,
                                                 const std::optional<std::string>& task, int32_t pid,
                                                 const std::optional<ProcessIdentity>& mcp,
                                                 const std::optional<ProcessIdentity>& session, TimePoint now,
                                                 const std::optional<AgentRef>& caller) {
    // Cut before the look-up below, because the records hold cut texts: an overlong tool name
    // compared uncut would never match its own record, and each call would add another agent.
    const std::string cutTool = cutText(tool, maxToolLength);
    const std::string cutProject = cutText(project, maxProjectLength);
    std::optional<std::string> cutTask;
    if (task) cutTask = cutText(*task, maxTaskLength);
    return update(now, caller, [&](HubState& state) -> RegisterResult {
        for (auto& agent : state.agents) {
            // The same process registering again gets its existing record back, with the same id;
            // only lastSeen, project and task are refreshed. This comes before the check for room,
            // so a known agent can register again even when the hub is full.
            if (agent.pid == pid && agent.tool == cutTool && agent.mcp == mcp) {
                agent.lastSeen = now;
                agent.project = cutProject;
                agent.task = cutTask;
                return Registered{agent};
            }
        }
        if (state.agents.size() >= size_t(maxAgents)) return Full{};
        // Above every agent id ever handed out here, whatever became of the
        // state file since: a server may still hold one of them.
        state.seq = std::max(state.seq, agentIDFloor());
        AgentRecord agent;
        agent.id = nextID(state, 'a');
        agent.tool = cutTool;
        agent.project = cutProject;
        agent.task = cutTask;
        agent.pid = pid;
        agent.registeredAt = now;
        agent.lastSeen = now;
        agent.mcp = mcp;
        agent.session = session;
        // The list gets a copy and the caller the original, so the result doesn't point into the
        // state.
        state.agents.push_back(agent);
        return Registered{std::move(agent)};
    });
}

bool AgentHub::heartbeat(const AgentRef& agent, TimePoint now) {
    return update(now, [&](HubState& state) {
        AgentRecord* record = findAgent(state, agent);
        if (!record) return false;
        record->lastSeen = now;
        return true;
    });
}

// True only when the id exists but belongs to another server's agent. A missing record is not
// foreign: renewing and releasing then go on to the slot itself, and can still answer that it is
// gone.
bool AgentHub::foreign(const HubState& state, const AgentRef& agent) {
    const AgentRecord* record = findAgent(state, agent.id);
    return record && !agent.holds(*record);
}

// Keeps the ids of the last maxReleasedIDs slots that ended, oldest first, so that a late release
// can be told from a wrong id. The 101st id pushes out the first.
void AgentHub::remember(HubState& state, const std::string& slotID) {
    if (!state.released) state.released.emplace();
    auto& ids = *state.released;
    ids.push_back(slotID);
    if (ids.size() > maxReleasedIDs) ids.erase(ids.begin(), ids.end() - maxReleasedIDs);
}

// Works in two passes. Agents whose process is gone or who were silent too long go first, along
// with their slots and queue entries; then the remaining slots past their end are freed, unless
// heavy jobs still run under the holder's session.
void AgentHub::expire(HubState& state, TimePoint now) const {
    std::vector<std::string> dead;
    for (const auto& agent : state.agents) {
        // An agent registered without a process identity can't be checked for liveness, so only
        // the silence limit removes it.
        const bool gone = agent.mcp && !isAlive(*agent.mcp, now);
        if (gone || now - agent.lastSeen > agentTimeout) dead.push_back(agent.id);
    }
    if (!dead.empty()) {
        // The slot ids are remembered before anything is erased, since the erased slots take their
        // ids with them.
        auto isDead = [&](const std::string& id) { return std::find(dead.begin(), dead.end(), id) != dead.end(); };
        for (const auto& slot : state.slots)
            if (isDead(slot.agentID)) remember(state, slot.id);
        std::erase_if(state.agents, [&](const AgentRecord& a) { return isDead(a.id); });
        std::erase_if(state.slots, [&](const SlotRecord& s) { return isDead(s.agentID); });
        std::erase_if(state.queue, [&](const QueueEntry& q) { return isDead(q.agentID); });
    }
    // Walks backwards, so that erasing slot i moves only slots already looked at. The test comes
    // before the decrement, which keeps the unsigned index from wrapping on an empty list.
    for (size_t i = state.slots.size(); i-- > 0;) {
        SlotRecord& slot = state.slots[i];
        if (slot.expiresAt > now) continue;
        std::vector<std::string> jobs;
        const AgentRecord* holder = findAgent(state, slot.agentID);
        // Without a holder, a session or a way to check, the job list stays empty and the slot is
        // freed: only jobs actually seen running keep an overdue slot.
        if (holder && holder->session && checks_.heavyJobsUnder) jobs = checks_.heavyJobsUnder(*holder->session);
        if (!jobs.empty()) {
            // The overdue slot stays in the state and so still counts against the capacity. The
            // record is touched only when the mark or the job list differs from what it already
            // holds.
            if (!(slot.expiredBusy == true && slot.busyWith == jobs)) {
                slot.expiredBusy = true;
                slot.busyWith = std::move(jobs);
            }
        } else {
            // The id must be remembered before the erase, because slot is a reference into the
            // vector.
            remember(state, slot.id);
            state.slots.erase(state.slots.begin() + std::ptrdiff_t(i));
        }
    }
}

std::string AgentHub::describe(const HubState& state, const std::string& agentID) {
    if (const AgentRecord* agent = findAgent(state, agentID)) return Text::withFolder(agent->tool, agent->project);
    return agentID;
}

// ---- Heavy-job slot and queue -------------------------------------------------

std::vector<QueueEntry> AgentHub::eligibleQueue(const HubState& state, TimePoint now) {
    // The order is worked out on a copy; the stored queue keeps its own. A head silent for more
    // than twice its retry interval goes to the back, so it can't block the others: with an
    // interval of 30, A, B, C still stands at 60 seconds of silence and becomes B, C, A at 61.
    // Only the head is judged, so a silent second is not skipped in turn.
    std::vector<QueueEntry> order = state.queue;
    if (order.empty()) return order;
    const QueueEntry& head = order.front();
    const double silence = now - head.lastAsked.value_or(head.since);
    const double interval = double(head.retryAfter.value_or(queueRetry));
    if (silence > 2 * interval) std::rotate(order.begin(), order.begin() + 1, order.end());
    return order;
}

namespace {

// Positions count from 1; an agent not in the queue has none.
std::optional<int> positionIn(const std::vector<QueueEntry>& order, const std::string& agentID) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].agentID == agentID) return int(i + 1);
    return std::nullopt;
}

} // namespace

// Grants a slot or queues the agent, in one transaction. A heavy job needs both free capacity and
// an empty queue or the first place in it; other kinds are granted at once. With capacity 1, no
// slot held and A, B waiting, B is told to wait and A is granted.
AgentHub::SlotResult AgentHub::acquireSlot(const AgentRef& ref, HeavyKind kind, double ttl, int capacity, TimePoint now,
                                           HubState* after, const std::optional<AgentRef>& caller) {
    const std::string rawKind(HeavyKinds::rawValue(kind));
    const std::string& agentID = ref.id;
    return update(now, caller, [&](HubState& state) -> SlotResult {
        const SlotResult result = [&]() -> SlotResult {
            AgentRecord* agent = findAgent(state, ref);
            if (!agent) return UnknownAgent{};
            // Asking is a sign of life, whatever the answer turns out to be.
            agent->lastSeen = now;
            // Asking again for a kind already held returns the slot as it stands, without
            // extending it; renewSlot does that.
            for (const auto& slot : state.slots)
                if (slot.agentID == agentID && slot.kind == rawKind) return AlreadyHeld{slot};

            // These pointers lead into state.slots and die when it grows. The granting branch adds
            // a slot but returns right after; the queueing branch leaves the slots alone and may
            // use them.
            std::vector<const SlotRecord*> heavy;
            for (const auto& slot : state.slots)
                if (isHeavySlot(slot)) heavy.push_back(&slot);
            const std::vector<QueueEntry> order = eligibleQueue(state, now);

            bool grant;
            if (!HeavyKinds::isHeavy(kind)) grant = true;
            else if (int64_t(heavy.size()) >= int64_t(capacity)) grant = false;
            else if (!order.empty() && order.front().agentID != agentID) grant = false;
            else grant = true;

            if (grant) {
                std::erase_if(state.queue, [&](const QueueEntry& q) { return q.agentID == agentID; });
                SlotRecord slot;
                slot.id = nextID(state, 's');
                slot.agentID = agentID;
                slot.kind = rawKind;
                slot.acquiredAt = now;
                slot.expiresAt = now + clampTTL(ttl);
                state.slots.push_back(slot);
                return Granted{std::move(slot)};
            }

            // An agent already waiting keeps its place and its since; asking again only restarts
            // the silence that eligibleQueue measures.
            auto entry = std::find_if(state.queue.begin(), state.queue.end(),
                                      [&](const QueueEntry& q) { return q.agentID == agentID; });
            if (entry != state.queue.end()) {
                entry->lastAsked = now;
                entry->retryAfter = queueRetry;
            } else {
                state.queue.push_back(QueueEntry{agentID, rawKind, now, now, queueRetry});
            }
            Queued queued;
            // The order is worked out anew because the entry was just added or refreshed: a head
            // that had been passed over for its silence counts as first again.
            queued.position = positionIn(eligibleQueue(state, now), agentID).value_or(0);
            // The waiting agent is told of the heavy slot that ends first, as the earliest moment
            // at which room may appear.
            const SlotRecord* soonest = nullptr;
            for (const SlotRecord* slot : heavy)
                if (!soonest || slot->expiresAt < soonest->expiresAt) soonest = slot;
            if (soonest) {
                queued.holder = describe(state, soonest->agentID);
                const int64_t left = Numbers::toInt64(std::trunc(soonest->expiresAt - now));
                // Part seconds are dropped, so 59.8 reads as 59. An overdue slot kept for its
                // running jobs gives a negative number, shown as 0.
                queued.secondsLeft = left < 1 ? 0 : left;
            } else {
                // No heavy slot is held, yet the agent was refused, for instance because another
                // one is first in the queue.
                queued.holder = "the queue";
                queued.secondsLeft = 0;
            }
            return queued;
        }();
        // The copy is taken after the changes and within the same transaction, so the caller sees
        // the very state its answer came from. It is filled whatever the outcome.
        if (after) *after = state;
        return result;
    });
}

AgentHub::RenewResult AgentHub::renewSlot(const AgentRef& agent, const std::string& slotID, double ttl, TimePoint now,
                                          const std::optional<AgentRef>& caller) {
    const std::string& agentID = agent.id;
    return update(now, caller, [&](HubState& state) -> RenewResult {
        if (foreign(state, agent)) return UnknownAgent{};
        auto slot =
            std::find_if(state.slots.begin(), state.slots.end(), [&](const SlotRecord& s) { return s.id == slotID; });
        if (slot == state.slots.end()) return NotFound{};
        if (slot->agentID != agentID) return NotOwner{};
        const TimePoint end = now + clampTTL(ttl);
        // The limit counts from the first grant, so renewals can't add up past maxSlotTotal. A
        // renewal beyond it is refused, not shortened, and the slot keeps its old end. If the
        // limit were 3600 seconds, a renewal at 3500 for 100 would pass and one for 101 would not;
        // at 3550 none would, as the shortest lifetime is 60.
        const TimePoint limit = slot->acquiredAt + maxSlotTotal;
        if (end > limit) return TotalLimit{limit};
        slot->expiresAt = end;
        // The marks of an overdue slot go with its new end; left in place, task would keep
        // reporting it as running without looking.
        slot->expiredBusy.reset();
        slot->busyWith.reset();
        if (AgentRecord* holder = findAgent(state, agent)) holder->lastSeen = now;
        return Renewed{*slot};
    });
}

AgentHub::ReleaseResult AgentHub::releaseSlot(const AgentRef& agent, const std::string& slotID, TimePoint now,
                                              const std::optional<AgentRef>& caller) {
    const std::string& agentID = agent.id;
    return update(now, caller, [&](HubState& state) {
        if (foreign(state, agent)) return ReleaseResult::unknownAgent;
        auto slot =
            std::find_if(state.slots.begin(), state.slots.end(), [&](const SlotRecord& s) { return s.id == slotID; });
        if (slot == state.slots.end()) {
            // A slot that expired or was freed by the user is remembered too, so its agent hears
            // that it is already released. Once enough later slots have pushed the id out, the
            // answer is notFound.
            const bool remembered = state.released && std::find(state.released->begin(), state.released->end(),
                                                                slotID) != state.released->end();
            return remembered ? ReleaseResult::alreadyReleased : ReleaseResult::notFound;
        }
        if (slot->agentID != agentID) return ReleaseResult::notOwner;
        state.slots.erase(slot);
        remember(state, slotID);
        return ReleaseResult::released;
    });
}

// Frees a slot without asking who owns it. It ends only the reservation: the holder's processes
// run on.
bool AgentHub::releaseByUser(const std::string& slotID, TimePoint now) {
    const std::optional<std::string> holder = update(now, [&](HubState& state) -> std::optional<std::string> {
        auto slot =
            std::find_if(state.slots.begin(), state.slots.end(), [&](const SlotRecord& s) { return s.id == slotID; });
        if (slot == state.slots.end()) return std::nullopt;
        // The holder's name is taken before the erase, which makes the iterator invalid.
        std::string who = describe(state, slot->agentID);
        state.slots.erase(slot);
        remember(state, slotID);
        return who;
    });
    if (!holder) return false;
    // Logged once the transaction has returned, since log may wait for its own lock, and only when
    // a slot was really freed.
    log("user", "release_by_user", slotID + " held by " + *holder + "; processes untouched", now);
    return true;
}

AgentHub::Mine AgentHub::mine(const AgentRef& agent, TimePoint now) { return mine(current(now), agent, now); }

AgentHub::Mine AgentHub::mine(const HubState& state, const AgentRef& agent, TimePoint now) {
    Mine result;
    const AgentRecord* record = findAgent(state, agent.id);
    // An id that is unknown or now belongs to another server's agent gets the empty result, never
    // the other agent's slots.
    if (!record || !agent.holds(*record)) return result;
    result.known = true;
    for (const auto& slot : state.slots)
        if (slot.agentID == agent.id) result.slots.push_back(slot);
    result.queuePosition = positionIn(eligibleQueue(state, now), agent.id);
    return result;
}

// Tells whether the job behind a slot still runs. The mark left by expire answers without another
// look at the processes; without a session or a check the answer is unknown, not ended.
TaskState AgentHub::task(const SlotRecord& slot, const HubState& state) const {
    if (slot.expiredBusy == true) return TaskState::running;
    const AgentRecord* holder = findAgent(state, slot.agentID);
    if (!holder || !holder->session || !checks_.heavyJobsUnder) return TaskState::unknown;
    return checks_.heavyJobsUnder(*holder->session).empty() ? TaskState::ended : TaskState::running;
}

// ---- Messages -------------------------------------------------------------------

std::optional<AgentMessage> AgentHub::post(const AgentRef& from, const std::optional<std::string>& to,
                                           const std::string& text, TimePoint now,
                                           const std::optional<AgentRef>& caller) {
    const std::string cut = cutText(text, maxMessageLength);
    std::optional<std::string> cutTo;
    if (to) cutTo = cutText(*to, maxProjectLength); // an agent id, or a tool or project name
    return update(now, caller, [&](HubState& state) -> std::optional<AgentMessage> {
        if (!findAgent(state, from)) return std::nullopt;
        // Taken only after the sender is known, so a refused note uses up no number. Agents and
        // slots share the counter, so note numbers rise but have gaps.
        const int64_t number = nextNumber(state);
        AgentMessage message{number, from.id, cutTo, cut, now};
        state.messages.push_back(message);
        // Only the newest maxMessages notes are kept; a reader who asks too rarely misses the
        // dropped ones.
        if (state.messages.size() > size_t(maxMessages))
            state.messages.erase(state.messages.begin(), state.messages.end() - maxMessages);
        return message;
    });
}

std::vector<AgentMessage> AgentHub::messages(const std::string& reader, int64_t since, TimePoint now) {
    return messages(current(now), reader, since);
}

std::vector<AgentMessage> AgentHub::messages(const HubState& state, const std::string& reader, int64_t since) {
    std::vector<AgentMessage> out;
    // A note without an addressee goes to everybody but its sender. The bound is exclusive: a
    // reader who passes 12, the last number it saw, gets notes from 13 on.
    for (const auto& m : state.messages)
        if (m.seq > since && (!m.to || *m.to == reader) && m.from != reader) out.push_back(m);
    return out;
}

} // namespace tolvane
