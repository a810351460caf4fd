// One analysed reading of the process table: a row per process, the work
// categories with their items, the Claude Code sessions and the usage of the
// desktop's running applications. An immutable value that may cross threads.
#pragma once

#include "processes/AgentSession.hpp"
#include "processes/DevServer.hpp"
#include "processes/HeavyJobDetector.hpp"
#include "processes/MCPDetector.hpp"
#include "processes/MemoryGrowth.hpp"
#include "processes/ProcessIdentity.hpp"
#include "base/Time.hpp"
#include "processes/WorkCategory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct ProcessRow {
    std::string id; // the process key
    int32_t pid = 0;
    std::string name; // the executable's file name, else the command name
    std::string path;
    Classification kind;
    std::optional<uint64_t> footprint;
    // Percent of one core since the previous reading; for a process the
    // previous reading didn't have, since the process started.
    double cpu = 0;
    TimePoint startDate = 0;
    std::optional<uint64_t> startTicks; // see ProcessRecord::startTicks
    bool operator==(const ProcessRow&) const = default;
};

struct ItemUsage {
    WorkCategory group = WorkCategory::other;
    std::string name;
    uint64_t footprint = 0;
    double cpu = 0;
    int64_t processCount = 0;
    TimePoint earliestStart = 0;
    TimePoint lastActive = 0;
    // "claude/Claude Code"
    std::string id() const;
    bool operator==(const ItemUsage&) const = default;
};

struct GroupUsage {
    WorkCategory group = WorkCategory::other;
    uint64_t footprint = 0;
    double cpu = 0;
    int64_t processCount = 0;
    std::vector<ItemUsage> items; // footprint descending
    WorkCategory id() const { return group; }
    bool operator==(const GroupUsage&) const = default;
};

struct ClaudeCodeSession {
    std::string id; // the root process's key
    int32_t pid = 0;
    TimePoint startDate = 0;
    uint64_t footprint = 0; // whole tree
    double cpu = 0;         // whole tree
    std::optional<std::string> directory;
    TimePoint lastActive = 0;
    // The working directory's last component, or a localized "unknown folder".
    std::string projectName() const;
    bool operator==(const ClaudeCodeSession&) const = default;
};

// A running desktop application, as the desktop reports it.
struct RunningApp {
    int32_t pid = 0;
    std::optional<std::string> bundleId;
    std::string name;
    std::string bundlePath; // the folder that holds the application's executables
    bool isFrontmost = false;
    std::optional<std::string> icon = std::nullopt; // the desktop entry's Icon: a file path or a theme icon name
    bool operator==(const RunningApp&) const = default;
};

struct AppUsage {
    RunningApp app; // the main instance
    uint64_t footprint = 0;
    double cpu = 0;
    int64_t processCount = 0;
    TimePoint startDate = 0;
    TimePoint lastActive = 0;
    std::optional<ProcessIdentity> identity;
    std::vector<ProcessIdentity> otherInstances;
    const std::string& id() const { return app.bundlePath; }
    bool operator==(const AppUsage&) const = default;
};

struct ProcessSnapshot {
    TimePoint timestamp = distantPast;
    std::vector<ProcessRow> processes;       // in the order of the records
    std::vector<GroupUsage> groups;          // footprint descending
    std::vector<ClaudeCodeSession> sessions; // oldest first
    std::vector<AppUsage> apps;              // footprint descending, then bundle path
    // The derived lists, filled by the derived analyses of ProcessAnalyzer.
    std::vector<DevServer> devServers;                // orphans first, then by lowest port
    std::vector<AgentSession> agentSessions;          // oldest first
    std::vector<MCPServer> mcpServers;                // footprint descending
    std::vector<SessionMemoryWarning> memoryWarnings; // footprint descending
    std::vector<HeavyJob> heavyJobs;                  // ascending pid
    uint64_t readableTotal = 0;                       // sum of all footprints
    int64_t unreadableCount = 0;                      // records without a footprint

    // The value before the first reading: distant past, nothing in it.
    static ProcessSnapshot empty();

    // One item of one category, by its exact name.
    std::optional<ItemUsage> item(WorkCategory group, const std::string& name) const;
};

} // namespace tolvane
