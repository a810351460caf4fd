// Which agent session launched which process: recorded while the session is
// live and kept for the life of the process, so a process left running after
// its session ended can still be named as that session's orphan.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTable.hpp"
#include "base/Time.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolvane {

struct ProcessOrigin {
    std::string agent; // "Claude Code" or the agent session's tool
    std::optional<std::string> directory;
    std::string sessionID;
    // Absent while the session is live; else the last time it was seen.
    std::optional<TimePoint> endedAt;

    bool operator==(const ProcessOrigin&) const = default;

    // "Claude Code (shop)", or the agent alone without a directory. Not localized.
    std::string sessionDescription() const;
    std::optional<std::string> projectName() const;
    // A localized sentence naming the session that left the process behind.
    std::string orphanNote(TimePoint now) const;
};

class LineageTracker final {
  public:
    // One live session as handed to update().
    struct Root {
        ProcessRecord process;
        std::string agent;
        std::optional<std::string> directory;
        std::string sessionID;
    };

    LineageTracker() = default;

    // Records the descendants of every root (at most 1000 per root), stamps
    // the roots' sessions as seen at `now`, and forgets processes that are gone.
    void update(const std::vector<Root>& roots, const ProcessTable& table, TimePoint now);

    // The recorded origin, with `endedAt` filled in once its session is no longer live.
    std::optional<ProcessOrigin> origin(const ProcessRecord& process) const { return origin(process.key()); }
    std::optional<ProcessOrigin> origin(const std::string& processKey) const;

    size_t recordedCount() const { return origins.size(); }
    bool isLive(const std::string& sessionID) const { return liveSessions.contains(sessionID); }

  private:
    std::unordered_map<std::string, ProcessOrigin> origins; // process key → origin (endedAt absent)
    std::unordered_map<std::string, TimePoint> lastSeen;    // session id → last update that saw it
    std::unordered_set<std::string> liveSessions;
};

} // namespace tolvane
