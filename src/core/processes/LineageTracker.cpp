// Which agent session launched which process.
#include "processes/LineageTracker.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <string_view>

namespace tolvane {

// Keeps, per process key, the session whose process tree it was found in, so the link outlives
// that session. update() walks down from the live roots, then prunes the origins of vanished
// processes and afterwards the sessions nothing refers to any more. origin() answers between
// updates: a live session's record goes out as stored, another's as a copy dated with its last
// sighting, which orphanNote() turns into an elapsed time.
std::string ProcessOrigin::sessionDescription() const { return Text::withFolder(agent, projectName()); }

std::optional<std::string> ProcessOrigin::projectName() const { return Text::folderName(directory); }

std::string ProcessOrigin::orphanNote(TimePoint now) const {
    const std::string phrase =
        directory ? translate("TolvaneCore", "phiên %1 ở dự án %2", {agent, Text::lastPathComponent(*directory)})
                  : translate("TolvaneCore", "phiên %1", {agent});
    if (!endedAt) return translate("TolvaneCore", "Mồ côi của %1.", {phrase});
    // A `now` earlier than the recorded end counts as zero, so the duration is never negative.
    return translate("TolvaneCore", "Mồ côi của %1, kết thúc %2 trước.",
                     {phrase, Format::duration(std::max(0.0, now - *endedAt))});
}

// When two roots reach the same process, the later one in `roots` wins, because the walk
// overwrites a differing origin.
void LineageTracker::update(const std::vector<Root>& roots, const ProcessTable& table, TimePoint now) {
    const auto& children = table.children();
    std::vector<const ProcessRecord*> stack;
    for (const auto& root : roots) {
        lastSeen[root.sessionID] = now;
        const ProcessOrigin origin{root.agent, root.directory, root.sessionID, std::nullopt};
        stack.clear();
        if (auto it = children.find(root.process.pid); it != children.end()) stack = it->second;
        int budget = 1001;
        while (!stack.empty()) {
            const ProcessRecord* record = stack.back();
            stack.pop_back();
            // The count drops before the test, so the 1001st record popped ends the walk
            // unrecorded. This also stops the loop if the child links ever form a cycle.
            if (--budget == 0) break;
            // Most descendants keep the origin they had: no copy for them.
            if (auto [slot, fresh] = origins.try_emplace(table.key(*record), origin); !fresh && slot->second != origin)
                slot->second = origin;
            if (auto it = children.find(record->pid); it != children.end())
                stack.insert(stack.end(), it->second.begin(), it->second.end());
        }
    }

    std::unordered_set<std::string_view> keys;
    keys.reserve(table.records().size());
    for (const auto& record : table.records()) keys.insert(table.key(record));
    std::erase_if(origins, [&](const auto& entry) { return !keys.contains(entry.first); });

    std::unordered_set<std::string> referenced;
    // Runs after the pruning above, so a session whose last process is gone loses its timestamp
    // too.
    for (const auto& [key, origin] : origins) referenced.insert(origin.sessionID);
    for (const auto& root : roots) referenced.insert(root.sessionID);
    std::erase_if(lastSeen, [&](const auto& entry) { return !referenced.contains(entry.first); });

    liveSessions.clear();
    for (const auto& root : roots) liveSessions.insert(root.sessionID);
}

std::optional<ProcessOrigin> LineageTracker::origin(const std::string& processKey) const {
    const auto it = origins.find(processKey);
    if (it == origins.end()) return std::nullopt;
    if (liveSessions.contains(it->second.sessionID)) return it->second;
    // The end time goes into a copy: stored origins stay without `endedAt`, which the comparison
    // in update() relies on to spot unchanged entries.
    ProcessOrigin ended = it->second;
    if (auto seen = lastSeen.find(ended.sessionID); seen != lastSeen.end()) ended.endedAt = seen->second;
    return ended;
}

} // namespace tolvane
