// Turns one reading of the process table into a ProcessSnapshot. Between
// readings it keeps what one reading can't give: each process's CPU time at
// the previous reading (for CPU percentages), when each item, session and
// application was last active, and the working directory of each Claude Code
// session. Confined to one caller thread; the snapshots it returns are values.
#pragma once

#include "processes/LineageTracker.hpp"
#include "processes/PortReader.hpp"
#include "processes/ProcessReader.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "base/Time.hpp"
#include "processes/TrendHistory.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolvane {

class ProcessAnalyzer final {
  public:
    using DirectoryReader = std::function<std::optional<std::string>(int32_t pid)>;
    // Reads the whole process table, updating the path and argument cache.
    using RecordSource = std::function<std::vector<ProcessRecord>(ProcessReader::ArgumentCache&)>;
    using Clock = std::function<TimePoint()>;
    // Reads the TCP ports on which a process listens.
    using PortsReader = std::function<std::vector<ListeningPort>(int32_t pid)>;

    // The user whose processes may be asked for their ports: this process's own.
    static uint32_t currentUser();

    explicit ProcessAnalyzer(
        DirectoryReader readWorkingDirectory = ProcessReader::workingDirectory,
        RecordSource readRecords = [](ProcessReader::ArgumentCache& cache) { return ProcessReader::readAll(cache); },
        Clock clock = Time::now, PortsReader readPorts = [](int32_t pid) { return PortReader::listeningPorts(pid); },
        uint32_t uid = currentUser());
    ProcessAnalyzer(const ProcessAnalyzer&) = delete;
    ProcessAnalyzer& operator=(const ProcessAnalyzer&) = delete;

    // CPU percent at or above which something counts as active now.
    double activityThreshold = 2.0;

    // Reads the process table and analyses it. `apps` are the desktop's
    // running applications (none for a program without a desktop).
    ProcessSnapshot run(const std::vector<RunningApp>& apps, TimePoint now);
    ProcessSnapshot run(const std::vector<RunningApp>& apps);

    // The whole analysis of a given reading.
    ProcessSnapshot analyze(const std::vector<ProcessRecord>& records, const std::vector<RunningApp>& apps,
                            TimePoint now);

  private:
    // What one analysis shares between its steps; valid during one call.
    struct Pass {
        const std::vector<ProcessRecord>& records;
        TimePoint now;
        std::unordered_map<int32_t, double> cpu;                    // pid → percent; absent when not measurable
        std::unordered_map<int32_t, const ProcessRecord*> byPid;    // first record of each pid
        std::unordered_map<int32_t, std::vector<int32_t>> children; // parent pid → child pids, in record order
        std::unordered_set<std::string> liveKeys;                   // activity keys used in this call
        std::unordered_set<std::string> askedKeys;                  // process keys whose directory was asked
    };

    // A key's last active moment: moves to `now` while active; a key seen
    // for the first time is active now.
    TimePoint updateActivity(const std::string& key, bool active, TimePoint now);

    std::unordered_map<int32_t, double> measureCPU(const std::vector<ProcessRecord>& records, TimePoint now);
    std::vector<ClaudeCodeSession> claudeCodeSessions(Pass& pass);
    std::vector<AppUsage> applicationUsage(Pass& pass, const std::vector<RunningApp>& apps);

    // Derived analyses, in this order, between the application usage and
    // the pruning: agent sessions, lineage, MCP server processes, memory
    // growth, ports and development servers. They read the records, the CPU
    // map and the pid map of `pass`, and add their activity keys to
    // `pass.liveKeys` so those keys survive the pruning.
    void runDerivedAnalyses(Pass& pass, ProcessSnapshot& snapshot);
    // Prunes the derived analyses' own state to this call, next to the
    // pruning of the activity and session-directory maps.
    void pruneDerivedState(Pass& pass);
    // After the pruning, before the totals: the heavy jobs and the final
    // order of the derived lists.
    void finishDerivedAnalyses(Pass& pass, ProcessSnapshot& snapshot);

    DirectoryReader readWorkingDirectory_;
    RecordSource readRecords_;
    Clock clock_;

    ProcessReader::ArgumentCache cache_;
    std::unordered_map<std::string, uint64_t> cpuBefore_; // process key → CPU nanoseconds
    std::optional<TimePoint> lastSample_;
    std::unordered_map<std::string, TimePoint> lastActive_;                          // activity key → moment
    std::unordered_map<std::string, std::optional<std::string>> sessionDirectories_; // session key → directory

    PortsReader readPorts_;
    uint32_t uid_;
    // Working directory per process key, for the pids the derived analyses
    // ask about; kept while they keep asking.
    std::unordered_map<std::string, std::optional<std::string>> devDirectories_;
    LineageTracker lineage_;
    TrendHistory sessionTrend_; // footprint samples per session id
};

} // namespace tolvane
