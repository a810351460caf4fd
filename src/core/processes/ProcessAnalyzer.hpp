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
#include "processes/ProcessTable.hpp"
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
    // The desktop's running applications among the records of one reading,
    // at the reading's time.
    using AppSource = std::function<std::vector<RunningApp>(const std::vector<ProcessRecord>& records, TimePoint now)>;

    // The user whose processes may be asked for their ports: this process's own.
    static uint32_t currentUser();

    // The machine's table through a tracker of its own (see
    // ProcessReader::Tracker), which keeps the stat files open when
    // `keepFilesOpen`: for a caller that reads every few seconds.
    static RecordSource trackedRecords(bool keepFilesOpen);

    // By default the machine's table through a tracker that keeps no files
    // open, and the machine's ports through a PortReader::Watch, which lists
    // descriptors only when a listening socket appears. A given `readPorts`
    // is asked at every analysis.
    explicit ProcessAnalyzer(DirectoryReader readWorkingDirectory = ProcessReader::workingDirectory,
                             RecordSource readRecords = trackedRecords(false), Clock clock = Time::now,
                             PortsReader readPorts = {}, uint32_t uid = currentUser());
    ProcessAnalyzer(const ProcessAnalyzer&) = delete;
    ProcessAnalyzer& operator=(const ProcessAnalyzer&) = delete;

    // CPU percent at or above which something counts as active now.
    double activityThreshold = 2.0;

    // Reads the process table and analyses it. `apps` are the desktop's
    // running applications (none for a program without a desktop).
    ProcessSnapshot run(const std::vector<RunningApp>& apps, TimePoint now);
    ProcessSnapshot run(const std::vector<RunningApp>& apps);
    // Reads the process table once and finds the running applications among
    // its records, so a tick walks /proc only once.
    ProcessSnapshot runWithApps(const AppSource& apps, TimePoint now);

    // The whole analysis of a given reading.
    ProcessSnapshot analyze(const std::vector<ProcessRecord>& records, const std::vector<RunningApp>& apps,
                            TimePoint now);

  private:
    // What one analysis shares between its steps; valid during one call.
    struct Pass {
        ProcessTable table; // the reading, its indexes and CPU figures
        TimePoint now;
        std::unordered_set<std::string> liveKeys;  // activity keys used in this call
        std::unordered_set<std::string> askedKeys; // process keys whose directory was asked
    };

    // A key's last active moment: moves to `now` while active; a key seen
    // for the first time is active now.
    TimePoint updateActivity(const std::string& key, bool active, TimePoint now);
    // An activity key a builder's result carries: kept live in this call.
    TimePoint markActive(Pass& pass, const std::string& key, double cpu);
    // A process's working directory, read once per process key for as long
    // as the derived analyses keep asking for it, an unreadable one included.
    std::optional<std::string> workingDirectory(Pass& pass, int32_t pid);

    CPUMap measureCPU(const ProcessTable& table, TimePoint now);
    std::vector<ClaudeCodeSession> claudeCodeSessions(Pass& pass);
    std::vector<AppUsage> applicationUsage(Pass& pass, const std::vector<RunningApp>& apps);

    // Derived analyses, in this order, between the application usage and
    // the pruning: agent sessions, lineage, MCP server processes, memory
    // growth, ports and development servers. The builders read the table of
    // `pass` and hand back what their results need of this analyzer's state
    // (working directories, activity keys), which is filled in here.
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
    // A process key as numbers (pid, whole start seconds): the identity of
    // `ProcessRecord::key()` without formatting text for every process at every reading.
    struct ProcessID {
        int32_t pid;
        long long seconds;
        bool operator==(const ProcessID&) const = default;
    };
    struct ProcessIDHash {
        size_t operator()(const ProcessID& id) const {
            return std::hash<long long>()(id.seconds) * 31 + std::hash<int32_t>()(id.pid);
        }
    };
    // A process's CPU time at the baseline reading and the percent that reading showed.
    struct CPUBefore {
        uint64_t nanos;
        double percent;
    };
    std::unordered_map<ProcessID, CPUBefore, ProcessIDHash> cpuBefore_;
    std::optional<TimePoint> lastSample_;
    std::unordered_map<std::string, TimePoint> lastActive_;                          // activity key → moment
    std::unordered_map<std::string, std::optional<std::string>> sessionDirectories_; // session key → directory

    PortsReader readPorts_;
    PortReader::Watch portWatch_;
    uint32_t uid_;
    // Working directory per process key, for the pids the derived analyses
    // ask about; kept while they keep asking.
    std::unordered_map<std::string, std::optional<std::string>> devDirectories_;
    LineageTracker lineage_;
    TrendHistory sessionTrend_; // footprint samples per session id
};

} // namespace tolvane
