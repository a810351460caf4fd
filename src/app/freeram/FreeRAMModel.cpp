// The free-RAM page's lists, totals and selection rules.
#include "freeram/FreeRAMModel.hpp"

#include <algorithm>

namespace tolvane::FreeRAMModel {

// The bounds on size are inclusive: a candidate of exactly 209,715,200 bytes is suggested. The
// first preselection uses this same test, so the ticks it sets match the suggested list.
bool isSuggested(const QuitCandidate& c, const Ids& kept, double idleSeconds, TimePoint now) {
    return !c.blockedReason && !kept.count(c.id) && c.isIdle(idleSeconds, now) && c.footprint >= suggestMinimum;
}

// Puts each candidate in at most one list, kept first whatever its size. A blocked candidate of
// 300 MiB fails isSuggested and lands in `other`; an unkept one of 20 MiB is left out unless it is
// selected, so that a ticked row stays visible and can be unticked.
Lists lists(const std::vector<QuitCandidate>& candidates, const Ids& kept, const Ids& selection, double idleSeconds,
            TimePoint now) {
    Lists out;
    for (const auto& c : candidates) {
        if (kept.count(c.id)) out.kept.push_back(c);
        else if (isSuggested(c, kept, idleSeconds, now)) out.suggested.push_back(c);
        else if (c.footprint >= listMinimum || selection.count(c.id)) out.other.push_back(c);
    }
    return out;
}

uint64_t listedTotal(const Lists& lists) {
    uint64_t total = 0;
    for (const auto* list : {&lists.suggested, &lists.other})
        for (const auto& c : *list)
            if (!c.blockedReason) total += c.footprint;
    return total;
}

bool anythingToClose(const Lists& lists) {
    return !lists.suggested.empty() ||
           std::any_of(lists.other.begin(), lists.other.end(), [](const QuitCandidate& c) { return !c.blockedReason; });
}

uint64_t selectedTotal(const std::vector<QuitCandidate>& items, const Ids& selection) {
    uint64_t total = 0;
    for (const auto& c : items)
        if (selection.count(c.id)) total += c.footprint;
    return total;
}

// Ids in the request that match no item drop out here, since the loop walks the items and not the
// request.
Ids preselection(const Ids& ids, const std::vector<QuitCandidate>& items, const Ids& kept) {
    Ids out;
    for (const auto& c : items)
        if (ids.count(c.id) && !c.blockedReason && !kept.count(c.id)) out.insert(c.id);
    return out;
}

std::vector<QuitCandidate> confirmList(const std::vector<QuitCandidate>& candidates, const Ids& selection) {
    std::vector<QuitCandidate> out;
    for (const auto& c : candidates)
        if (selection.count(c.id) && !c.blockedReason) out.push_back(c);
    return out;
}

// Relies on the candidates coming sorted by footprint, largest first; it does not search. The
// floor of 1 keeps the scale above zero for an empty list or a zero footprint.
uint64_t largest(const std::vector<QuitCandidate>& candidates) {
    if (candidates.empty()) return 1;
    return std::max<uint64_t>(candidates.front().footprint, 1);
}

Shown shown(const Lists& lists, const std::vector<QuitCandidate>& candidates, const Ids& kept, const Shown* before) {
    Shown out;
    auto fresh = [](const std::vector<QuitCandidate>& list) {
        std::vector<Row> rows;
        for (const auto& c : list) rows.push_back({c, false});
        return rows;
    };
    if (!before) return {fresh(lists.suggested), fresh(lists.other), fresh(lists.kept)};

    std::map<std::string, const QuitCandidate*> now;
    for (const auto& c : candidates) now.emplace(c.id, &c);
    Ids placed;
    // A row leaves when its kept state no longer fits its list: in the suggested or other list a
    // kept id gives true != false, in the kept list an unkept one gives false != true. Both marks
    // are worked out afresh at each call, so keeping and then unkeeping clears `leaving`.
    auto stay = [&](const std::vector<Row>& was, std::vector<Row>& into, bool keptList) {
        for (const Row& row : was) {
            const auto& id = row.candidate.id;
            const auto found = now.find(id);
            if (found == now.end()) {
                if (!keptList) into.push_back({row.candidate, true});
            } else {
                into.push_back({*found->second, false, bool(kept.count(id)) != keptList});
            }
            placed.insert(id);
        }
    };
    stay(before->suggested, out.suggested, false);
    stay(before->other, out.other, false);
    stay(before->kept, out.kept, true);
    // An id placed above is refused by the set, so a row that would now belong to another list is
    // not shown twice.
    auto join = [&](const std::vector<QuitCandidate>& list, std::vector<Row>& into) {
        for (const auto& c : list)
            if (placed.insert(c.id).second) into.push_back({c, false});
    };
    join(lists.suggested, out.suggested);
    join(lists.other, out.other);
    join(lists.kept, out.kept);
    return out;
}

// Sends each row that still runs to its list of now; an unkept one goes to `other` even if it
// meets the suggestion rule, until the order is let go.
Lists live(const Shown& shown) {
    Lists out;
    auto sort = [](const std::vector<Row>& rows, std::vector<QuitCandidate>& staying,
                   std::vector<QuitCandidate>& leaving) {
        for (const auto& row : rows)
            if (!row.gone) (row.leaving ? leaving : staying).push_back(row.candidate);
    };
    sort(shown.suggested, out.suggested, out.kept);
    sort(shown.other, out.other, out.kept);
    sort(shown.kept, out.kept, out.other);
    return out;
}

// Counts distinct ids per name. Two candidates called "node", one of them stopping processes 410
// and 411, give that one {410, 2}.
std::map<std::string, Distinction> distinctions(const std::vector<QuitCandidate>& candidates) {
    std::map<std::string, Ids> idsByName;
    for (const auto& c : candidates) idsByName[c.name].insert(c.id);
    std::map<std::string, Distinction> out;
    for (const auto& c : candidates) {
        if (idsByName[c.name].size() < 2) continue;
        const auto processes = c.quitMethod.identities();
        if (!processes.empty()) out[c.id] = {processes.front().pid, processes.size()};
    }
    return out;
}

// A request wins at every appearance, even an empty one, which clears the selection. Otherwise the
// suggestions are ticked once, and later appearances leave the user's ticks alone.
bool Selection::appear(const std::optional<Ids>& request, const std::vector<QuitCandidate>& candidates, const Ids& kept,
                       double idleSeconds, TimePoint now) {
    if (request) {
        apply(*request, candidates, kept);
        return true;
    }
    if (preselected) return false;
    ids.clear();
    for (const auto& c : candidates)
        if (isSuggested(c, kept, idleSeconds, now)) ids.insert(c.id);
    preselected = true;
    return false;
}

void Selection::apply(const Ids& request, const std::vector<QuitCandidate>& candidates, const Ids& kept) {
    ids = preselection(request, candidates, kept);
    preselected = true;
}

void Selection::toggle(const std::string& id, bool on) {
    if (on) ids.insert(id);
    else ids.erase(id);
}

namespace {

// Compares the start as well as the pid, because the system can give an ended process's pid to a
// new one.
bool anyStillRuns(const std::vector<ProcessIdentity>& before, const std::vector<ProcessIdentity>& now) {
    return std::any_of(before.begin(), before.end(), [&](const ProcessIdentity& b) {
        return std::any_of(now.begin(), now.end(),
                           [&](const ProcessIdentity& n) { return n.pid == b.pid && sameStart(b, n); });
    });
}

} // namespace

void Selection::follow(const std::vector<QuitCandidate>& candidates, const Ids& kept, const Ids& ended) {
    std::map<std::string, std::vector<ProcessIdentity>> processes;
    for (const auto& c : candidates) processes[c.id] = c.quitMethod.identities();
    std::erase_if(ids, [&](const std::string& id) {
        const auto now = processes.find(id);
        if (now == processes.end() || kept.count(id)) return true;
        // Only a quit that was not in the last report counts, so a row ticked again after it stays
        // ticked.
        if (ended.count(id) && !ended_.count(id)) return true;
        const auto before = processes_.find(id);
        // Nothing named (yet) to compare: the id alone decides.
        if (before == processes_.end() || before->second.empty() || now->second.empty()) return false;
        // With 500 and 501 before and 501 and 502 now, the same 501 keeps the tick; with 502 alone
        // it goes.
        return !anyStillRuns(before->second, now->second);
    });
    // Stored after the erasing, which compares against the previous state. Every candidate is
    // recorded, ticked or not, so one ticked later already has something to compare with.
    processes_ = std::move(processes);
    ended_ = ended;
}

} // namespace tolvane::FreeRAMModel
