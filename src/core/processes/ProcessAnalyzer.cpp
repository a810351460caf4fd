// The core of the process analysis: classification, CPU rates, rows, items
// and groups, Claude Code sessions and application usage.
#include "processes/ProcessAnalyzer.hpp"

#include "processes/AgentSession.hpp"
#include "processes/ClaudeCodeProcess.hpp"
#include "processes/DevServer.hpp"
#include "processes/HeavyJobDetector.hpp"
#include "processes/MCPDetector.hpp"
#include "processes/MemoryGrowth.hpp"
#include "processes/ProcessClassifier.hpp"
#include "processes/ProcessTracker.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Clocks.hpp"
#include "platform/ProcFS.hpp"
#include "platform/Users.hpp"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace tolvane {

namespace {

// Cap of one session's process tree.
constexpr size_t sessionTreeCap = 500;

// The prefix keeps keys of different kinds apart in the one `lastActive_` map. The single reserve
// covers both parts, so neither append has to grow the string.
std::string activityKey(std::string_view prefix, std::string_view rest) {
    std::string key;
    key.reserve(prefix.size() + rest.size());
    key.append(prefix).append(rest);
    return key;
}

// One row per record, in the records' order.
std::vector<ProcessRow> processRows(const std::vector<ProcessRecord>& records,
                                    const std::unordered_map<int32_t, Classification>& kinds,
                                    const ProcessTable& table) {
    std::vector<ProcessRow> rows;
    rows.reserve(records.size());
    for (const auto& r : records) {
        ProcessRow row;
        row.id = table.key(r);
        row.pid = r.pid;
        // A record without an executable path is shown under the name it reports itself.
        row.name = r.path.empty() ? r.name : Text::lastPathComponent(r.path);
        row.path = r.path;
        const auto kind = kinds.find(r.pid);
        // The fallback covers a pid missing from `kinds`; with the map `classify` builds from the
        // same records, the lookup succeeds.
        row.kind = kind != kinds.end() ? kind->second : Classification{WorkCategory::other, r.appName()};
        row.footprint = r.footprint;
        // `analyze` must have handed the measured figures to the table before this runs, since
        // rows, and through them items and groups, take their CPU from it.
        row.cpu = table.cpuOf(r.pid);
        row.startDate = r.startDate;
        row.startTicks = r.startTicks;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Items, gathered by kind in the order kinds first occur.
std::vector<ItemUsage> itemUsage(const std::vector<ProcessRow>& rows) {
    std::vector<ItemUsage> items;
    std::unordered_map<Classification, size_t> itemIndex;
    for (const auto& row : rows) {
        // `items.size()` is the index the new item will get once pushed: the third distinct kind
        // finds two items and is stored as index 2. An already known kind keeps its index, and the
        // argument is ignored.
        auto [it, inserted] = itemIndex.try_emplace(row.kind, items.size());
        if (inserted) {
            ItemUsage item;
            item.group = row.kind.group;
            item.name = row.kind.item;
            item.earliestStart = row.startDate;
            items.push_back(std::move(item));
        }
        // The reference is taken after the push above, which may move the vector's storage, and
        // isn't kept past this row.
        ItemUsage& item = items[it->second];
        // An unreadable footprint adds nothing to the sum, yet the process still counts in
        // `processCount` below.
        item.footprint += row.footprint.value_or(0);
        item.cpu += row.cpu;
        item.processCount += 1;
        item.earliestStart = std::min(item.earliestStart, row.startDate);
    }
    return items;
}

// Groups, gathered by category in the order categories first occur; then the
// groups and the items of each by footprint, largest first, ties in that order.
std::vector<GroupUsage> groupUsage(std::vector<ItemUsage> items) {
    std::vector<GroupUsage> groups;
    std::unordered_map<WorkCategory, size_t> groupIndex;
    for (auto& item : items) {
        auto [it, inserted] = groupIndex.try_emplace(item.group, groups.size());
        if (inserted) {
            GroupUsage group;
            group.group = item.group;
            groups.push_back(std::move(group));
        }
        GroupUsage& group = groups[it->second];
        // The totals are read from the item before it is moved into the group at the end of the
        // loop body; after that move its contents can't be relied on.
        group.footprint += item.footprint;
        group.cpu += item.cpu;
        group.processCount += item.processCount;
        group.items.push_back(std::move(item));
    }
    // The strict comparison makes equal footprints equivalent, which is what lets the stable sorts
    // keep their first-seen order.
    const auto byFootprint = [](const auto& a, const auto& b) { return a.footprint > b.footprint; };
    for (auto& group : groups) std::stable_sort(group.items.begin(), group.items.end(), byFootprint);
    std::stable_sort(groups.begin(), groups.end(), byFootprint);
    return groups;
}

} // namespace

uint32_t ProcessAnalyzer::currentUser() { return platform::currentUser(); }

// Two of the functions may be empty: without a directory reader each directory is unknown, and
// without `readPorts` the ports come from `portWatch_` instead.
ProcessAnalyzer::ProcessAnalyzer(DirectoryReader readWorkingDirectory, RecordSource readRecords, Clock clock,
                                 PortsReader readPorts, uint32_t uid)
    : readWorkingDirectory_(std::move(readWorkingDirectory)), readRecords_(std::move(readRecords)),
      clock_(std::move(clock)), readPorts_(std::move(readPorts)), uid_(uid) {}

ProcessSnapshot ProcessAnalyzer::run(const std::vector<RunningApp>& apps, TimePoint now) {
    const std::vector<ProcessRecord> records = readRecords_(cache_);
    return analyze(records, apps, now);
}

// The clock is read before the process table is, so `now` is the moment just before the reading.
ProcessSnapshot ProcessAnalyzer::run(const std::vector<RunningApp>& apps) { return run(apps, clock_()); }

ProcessSnapshot ProcessAnalyzer::runWithApps(const AppSource& apps, TimePoint now) {
    // The same records go to the application source and to the analysis, so both see one state of
    // the machine. An empty `apps` function means no applications.
    const std::vector<ProcessRecord> records = readRecords_(cache_);
    return analyze(records, apps ? apps(records, now) : std::vector<RunningApp>{}, now);
}

ProcessAnalyzer::RecordSource ProcessAnalyzer::trackedRecords(bool keepFilesOpen) {
    // A `std::function` needs a callable that can be copied, hence the shared pointer: copies of
    // this source go on using one tracker and its state. The analyzer's argument cache is passed
    // in but left unused.
    return [tracker = std::make_shared<ProcessReader::Tracker>(keepFilesOpen)](ProcessReader::ArgumentCache&) {
        return ProcessReader::readAll(*tracker);
    };
}

TimePoint ProcessAnalyzer::updateActivity(const std::string& key, bool active, TimePoint now) {
    // An existing key keeps its moment here, a new one gets `now`. A key last active at 100 and
    // idle at 110 returns 100; if it is active at 110, the next line moves it to 110.
    auto [it, inserted] = lastActive_.try_emplace(key, now);
    if (active) it->second = now;
    return it->second;
}

// Returns CPU percent by pid, where 100 is one core fully used, so a process with several busy
// threads can exceed it. A process known from the baseline is measured over the interval since, a
// new one over its own lifetime. Unless the reading came too soon, the call also replaces the
// baseline, so it must run once per analysis.
CPUMap ProcessAnalyzer::measureCPU(const ProcessTable& table, TimePoint now) {
    // Shorter intervals than this make percentages out of scheduling noise.
    constexpr double shortestInterval = 0.5;
    const auto& records = table.records();
    // Seconds since the baseline reading; 0 at the first reading, when there is no baseline and
    // the processes all take the branch for new ones.
    const double dt = lastSample_ ? now - *lastSample_ : 0.0;
    // A reading this soon after the previous one (the start-up's, followed at
    // once by the one a window asks for as it opens) has nothing to measure
    // over: it shows what the previous one measured and leaves the baseline
    // alone, so the next reading measures over the whole time since. A clock
    // that went back starts a new baseline instead.
    const bool tooSoon = lastSample_ && dt >= 0 && dt <= shortestInterval;
    // Built from scratch rather than updated in place, so processes that have ended drop out when
    // it replaces `cpuBefore_`.
    std::unordered_map<ProcessID, CPUBefore, ProcessIDHash> baseline;
    if (!tooSoon) baseline.reserve(records.size() * 2);
    CPUMap cpu;
    cpu.reserve(records.size() * 2);
    // Start ticks count on the boot clock, exact, where the start date counts
    // from a whole-second boot time and can read up to a second early.
    const std::optional<double> sinceBoot = platform::secondsSinceBoot();
    const double ticksPerSecond = double(platform::ProcFS::clockTicks());
    for (const auto& r : records) {
        // Without a CPU time a process gets no percent and no baseline entry; once its time
        // becomes readable it is treated as new.
        if (!r.cpuNanos) continue;
        // The start second is part of the key, so a pid reused by another process isn't measured
        // against its predecessor's CPU time.
        const ProcessID key{r.pid, Numbers::toInt64(r.startDate)};
        const auto before = cpuBefore_.find(key);
        std::optional<double> percent;
        if (before != cpuBefore_.end()) {
            // Otherwise the difference is taken over the interval: 2.5e9 ns more after 5 s gives
            // 50 percent. A CPU time lower than the baseline's is skipped, because the unsigned
            // subtraction would wrap to a huge number; the process then has no percent this time
            // and 0 in the new baseline.
            if (tooSoon) percent = before->second.percent;
            else if (dt > shortestInterval && *r.cpuNanos >= before->second.nanos)
                percent = double(*r.cpuNanos - before->second.nanos) / (dt * 1e9) * 100.0;
        } else {
            // New since the previous reading (or the first reading): all its
            // CPU time was spent since it started, as ps counts it. Without
            // this a build's compilers, each shorter than the interval, would
            // never be seen busy.
            double lived =
                r.startTicks && sinceBoot ? *sinceBoot - double(*r.startTicks) / ticksPerSecond : now - r.startDate;
            // One that started after the previous reading lived at most the
            // interval (a start date may read up to a second early).
            if (lastSample_ && dt > 0 && r.startDate > *lastSample_ - 1.0) lived = std::min(lived, dt);
            // The floor keeps a very young process from showing an absurd figure: 0.3 s of CPU in
            // a life of 0.1 s reads as 60 percent, not 300. It also lifts a zero or negative
            // lifetime, so the division below is sound.
            lived = std::max(lived, shortestInterval);
            if (std::isfinite(lived)) percent = double(*r.cpuNanos) / (lived * 1e9) * 100.0;
        }
        // A pid without a percent is left out of the map rather than entered as 0.
        if (percent) cpu[r.pid] = *percent;
        // A process new at a reading that came too soon stays out of the
        // baseline: the next reading counts it since its start again.
        if (!tooSoon) baseline.insert_or_assign(key, CPUBefore{*r.cpuNanos, percent.value_or(0)});
    }
    // Leaving here keeps `cpuBefore_` and `lastSample_` untouched together. They describe the same
    // reading, and changing one alone would measure CPU time over the wrong interval.
    if (tooSoon) return cpu;
    cpuBefore_ = std::move(baseline);
    lastSample_ = now;
    return cpu;
}

ProcessSnapshot ProcessAnalyzer::analyze(const std::vector<ProcessRecord>& records, const std::vector<RunningApp>& apps,
                                         TimePoint now) {
    // The order of the steps below matters: CPU figures first, then whatever sums them, then the
    // derived analyses that build on the sessions, and the pruning once the keys in use are known.
    Pass pass{ProcessTable(records), now, {}, {}};
    ProcessSnapshot snapshot;
    snapshot.timestamp = now;

    const auto kinds = ProcessClassifier::classify(records);
    // Has to come before the rows, sessions and applications, which read their CPU through the
    // table.
    pass.table.setCPU(measureCPU(pass.table, now));
    snapshot.processes = processRows(records, kinds, pass.table);

    std::vector<ItemUsage> items = itemUsage(snapshot.processes);
    for (auto& item : items) {
        const std::string key = "muc:" + item.id();
        pass.liveKeys.insert(key);
        // The threshold applies to the item's sum, not to single processes: with the default of
        // 2.0, two processes at 1.2 percent each make their item active.
        item.lastActive = updateActivity(key, item.cpu >= activityThreshold, now);
    }
    // The items are moved away here, so their last active moments must already be set.
    snapshot.groups = groupUsage(std::move(items));

    snapshot.sessions = claudeCodeSessions(pass);
    snapshot.apps = applicationUsage(pass, apps);

    runDerivedAnalyses(pass, snapshot);

    // Runs after the steps that add to `liveKeys`; a key marked later would lose its history. An
    // item, session or application that is gone for one analysis is forgotten, and counts as
    // active now when it returns. `erase` hands back the next iterator, so the loop doesn't step
    // from an erased one.
    for (auto it = lastActive_.begin(); it != lastActive_.end();)
        it = pass.liveKeys.count(it->first) ? std::next(it) : lastActive_.erase(it);
    std::unordered_set<std::string> sessionKeys;
    for (const auto& s : snapshot.sessions) sessionKeys.insert(s.id);
    // A directory stays cached as long as its session is found, then goes with it.
    for (auto it = sessionDirectories_.begin(); it != sessionDirectories_.end();)
        it = sessionKeys.count(it->first) ? std::next(it) : sessionDirectories_.erase(it);
    pruneDerivedState(pass);

    finishDerivedAnalyses(pass, snapshot);

    // Unreadable footprints are counted apart instead of being summed as 0, so a reader of the
    // snapshot can tell that the total is partial.
    for (const auto& r : records) {
        if (r.footprint) snapshot.readableTotal += *r.footprint;
        else snapshot.unreadableCount += 1;
    }
    return snapshot;
}

// A session is a Claude Code process whose parent isn't one, together with the tree below it. The
// matches are worked out for all pids first, because a parent may come after its child in the
// records.
std::vector<ClaudeCodeSession> ProcessAnalyzer::claudeCodeSessions(Pass& pass) {
    const ProcessTable& table = pass.table;
    std::unordered_map<int32_t, bool> claudeCode; // per pid, of the pid map's record
    claudeCode.reserve(table.byPID().size() * 2);
    for (const auto& [pid, record] : table.byPID()) claudeCode.emplace(pid, ClaudeCodeProcess::matches(*record));

    std::vector<ClaudeCodeSession> sessions;
    for (const auto& r : table.records()) {
        if (!ClaudeCodeProcess::matches(r)) continue;
        const auto parent = claudeCode.find(r.ppid);
        // Only the direct parent is looked up. A process whose parent isn't in the table starts a
        // session, as does one with a shell between it and another Claude Code process.
        if (parent != claudeCode.end() && parent->second) continue; // part of the parent's session

        // Footprint and CPU are summed over the same walked tree, so both figures cover the same
        // processes, up to the cap.
        const auto tree = table.walk({r.pid}, sessionTreeCap);
        const uint64_t footprint = table.footprint(tree);
        const double cpu = table.cpu(tree);

        ClaudeCodeSession session;
        session.id = table.key(r);
        session.pid = r.pid;
        session.startDate = r.startDate;
        session.footprint = footprint;
        session.cpu = cpu;
        const std::string key = activityKey("phien:", session.id);
        pass.liveKeys.insert(key);
        session.lastActive = updateActivity(key, cpu >= activityThreshold, pass.now);
        // The directory is read when a session is first seen and then reused. A failed read is
        // stored as an empty value too, so it isn't tried again at each reading.
        auto dir = sessionDirectories_.find(session.id);
        if (dir == sessionDirectories_.end())
            dir = sessionDirectories_
                      .emplace(session.id, readWorkingDirectory_ ? readWorkingDirectory_(r.pid) : std::nullopt)
                      .first;
        session.directory = dir->second;
        sessions.push_back(std::move(session));
    }
    // Oldest session first; sessions with equal start dates stay in the order of the records.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
    return sessions;
}

std::vector<AppUsage> ProcessAnalyzer::applicationUsage(Pass& pass, const std::vector<RunningApp>& apps) {
    std::vector<AppUsage> usage;
    // Leaving here marks no application key as live, so `analyze` then drops the activity moments
    // of all applications.
    if (apps.empty()) return usage;

    // Attribution: the longest bundle path that holds the executable wins, so
    // an application nested in another's bundle keeps its own processes.
    std::vector<const RunningApp*> longestFirst;
    // The pointers refer to elements of the caller's `apps`, which stays unchanged for the whole
    // call.
    for (const auto& app : apps) longestFirst.push_back(&app);
    std::stable_sort(longestFirst.begin(), longestFirst.end(), [](const RunningApp* a, const RunningApp* b) {
        return Text::codePointCount(a->bundlePath) > Text::codePointCount(b->bundlePath);
    });
    std::unordered_map<std::string, std::vector<const ProcessRecord*>> attributed;
    for (const auto& r : pass.table.records()) {
        if (r.path.empty()) continue;
        for (const RunningApp* app : longestFirst) {
            const std::string& bundle = app->bundlePath;
            // The slash must follow the bundle path directly, so `/Applications/Foo.app` doesn't
            // claim `/Applications/Foo.app2/run`. The size test comes first and keeps the index
            // within the path.
            if (r.path.size() > bundle.size() && r.path.starts_with(bundle) && r.path[bundle.size()] == '/') {
                attributed[bundle].push_back(&r);
                // The first match ends the search, so a process is counted for one bundle and no
                // footprint is added twice.
                break;
            }
        }
    }

    std::vector<std::string> bundleOrder;
    std::unordered_map<std::string, std::vector<const RunningApp*>> instances;
    for (const auto& app : apps) {
        // Running copies of one bundle share an entry. `bundleOrder` keeps the order in which
        // bundles first occur, which the unordered map can't.
        auto [it, inserted] = instances.try_emplace(app.bundlePath);
        if (inserted) bundleOrder.push_back(app.bundlePath);
        it->second.push_back(&app);
    }

    for (const auto& bundle : bundleOrder) {
        auto& list = instances[bundle];
        // The frontmost copy leads, otherwise the lowest pid, so the copy that stands for the
        // application doesn't depend on the order of the list.
        std::stable_sort(list.begin(), list.end(), [](const RunningApp* a, const RunningApp* b) {
            if (a->isFrontmost != b->isFrontmost) return a->isFrontmost;
            return a->pid < b->pid;
        });
        const RunningApp& main = *list.front();
        AppUsage u;
        u.app = main;
        // The remaining copies are listed by identity, which needs their record; one that isn't in
        // this reading is left out.
        for (size_t i = 1; i < list.size(); ++i)
            if (const ProcessRecord* rec = pass.table.find(list[i]->pid))
                u.otherInstances.push_back(ProcessIdentity(*rec));

        const auto found = attributed.find(bundle);
        const std::vector<const ProcessRecord*> none;
        const auto& processes = found != attributed.end() ? found->second : none;
        // Stands when no process was attributed to the bundle. The first attributed process
        // replaces it, since `processCount` is still 0 then, and later ones can only move it
        // earlier.
        u.startDate = pass.now;
        for (const ProcessRecord* r : processes) {
            u.cpu += pass.table.cpuOf(r->pid);
            u.footprint += r->footprint.value_or(0);
            u.startDate = u.processCount == 0 ? r->startDate : std::min(u.startDate, r->startDate);
            u.processCount += 1;
            // Set only if the leading copy's own process runs from inside the bundle; otherwise
            // the identity stays empty.
            if (!u.identity && r->pid == main.pid) u.identity = ProcessIdentity(*r);
        }
        const std::string key = activityKey("app:", bundle);
        pass.liveKeys.insert(key);
        // The frontmost application counts as active even when it uses no CPU.
        u.lastActive = updateActivity(key, u.cpu >= activityThreshold || main.isFrontmost, pass.now);
        usage.push_back(std::move(u));
    }
    // Bundle paths are unique in this list, so the tie-break fixes the order completely and equal
    // footprints don't change places between readings.
    std::stable_sort(usage.begin(), usage.end(), [](const AppUsage& a, const AppUsage& b) {
        if (a.footprint != b.footprint) return a.footprint > b.footprint;
        return a.app.bundlePath < b.app.bundlePath;
    });
    return usage;
}

TimePoint ProcessAnalyzer::markActive(Pass& pass, const std::string& key, double cpu) {
    pass.liveKeys.insert(key);
    return updateActivity(key, cpu >= activityThreshold, pass.now);
}

std::optional<std::string> ProcessAnalyzer::workingDirectory(Pass& pass, int32_t pid) {
    // A pid without a record has no key to store under, so nothing is cached and nothing is marked
    // as asked.
    const ProcessRecord* record = pass.table.find(pid);
    if (!record) return std::nullopt;
    const std::string& key = pass.table.key(*record);
    auto dir = devDirectories_.find(key);
    if (dir == devDirectories_.end())
        dir = devDirectories_.emplace(key, readWorkingDirectory_ ? readWorkingDirectory_(pid) : std::nullopt).first;
    // Marked on a cache hit as well: `pruneDerivedState` drops the keys that weren't asked for in
    // this call.
    pass.askedKeys.insert(key);
    return dir->second;
}

void ProcessAnalyzer::runDerivedAnalyses(Pass& pass, ProcessSnapshot& snapshot) {
    const ProcessTable& table = pass.table;
    // Looks into `lineage_` when it is called, not here, so the builders given it must run after
    // `lineage_.update` to see this reading's origins.
    const auto origin = [this, &table](const ProcessRecord& record) { return lineage_.origin(table.key(record)); };

    auto agents = AgentSessionBuilder::from(table);
    // The builder leaves directory and last active moment open, since both need state that
    // outlives one reading. They are filled in by index before the sessions move into the
    // snapshot.
    for (const auto& pending : agents.pending) {
        AgentSession& session = agents.sessions[pending.session];
        if (pending.directory) session.directory = workingDirectory(pass, session.pid);
        session.lastActive = markActive(pass, session.id, session.cpu);
    }
    snapshot.agentSessions = std::move(agents.sessions);

    // Both kinds of session serve as roots of the lineage; one whose process has no record in the
    // table is passed over.
    std::vector<LineageTracker::Root> roots;
    for (const auto& session : snapshot.sessions)
        if (const ProcessRecord* record = table.find(session.pid))
            roots.push_back({*record, "Claude Code", session.directory, session.id});
    for (const auto& session : snapshot.agentSessions)
        if (const ProcessRecord* record = table.find(session.pid))
            roots.push_back({*record, session.tool, session.directory, session.id});
    lineage_.update(roots, table, pass.now);

    snapshot.mcpServers = MCPBuilder::from(table, origin);

    // Holds references into the snapshot's two session lists, so neither list may grow or be
    // reordered while `tracked` is in use.
    struct Tracked {
        const std::string& id;
        std::string agent;
        const std::optional<std::string>& directory;
        uint64_t footprint;
    };
    std::vector<Tracked> tracked;
    for (const auto& s : snapshot.sessions) tracked.push_back({s.id, "Claude Code", s.directory, s.footprint});
    for (const auto& s : snapshot.agentSessions) tracked.push_back({s.id, s.tool, s.directory, s.footprint});
    std::unordered_set<std::string> trackedIDs;
    for (const auto& t : tracked) {
        trackedIDs.insert(t.id);
        // The current footprint joins the history before the check, so the growth is judged with
        // this reading included.
        sessionTrend_.add(t.id, t.footprint, pass.now);
        if (auto kind = MemoryGrowth::check(sessionTrend_.get(t.id), pass.now)) {
            snapshot.memoryWarnings.push_back({t.id, t.agent, Text::folderName(t.directory), t.footprint, *kind});
        }
    }
    // Histories of sessions that weren't found this time are dropped.
    sessionTrend_.keep(trackedIDs);

    DevServerBuilder::PortsMap ports;
    std::vector<PortReader::Watch::Process> watched;
    for (const auto& record : table.records()) {
        if (!DevServerBuilder::shouldReadPorts(record, uid_)) continue;
        // With no reader given, the processes are collected and handed to the watch in one batch
        // after the loop; a given reader is asked pid by pid.
        if (!readPorts_) {
            watched.push_back({record.pid, table.key(record), record.uid, record.cpuNanos, record.ppid});
            continue;
        }
        auto found = readPorts_(record.pid);
        if (!found.empty()) ports[record.pid] = std::move(found);
    }
    if (!readPorts_)
        for (auto& [pid, found] : portWatch_.read(watched)) ports[pid] = std::move(found);
    // Done in two steps: the builder first names the pids whose directory it needs, then gets them
    // all at once. This way directories are read for candidates only, through the cache, and a pid
    // named twice is looked up once.
    auto candidates = DevServerBuilder::candidates(table, ports);
    DevServerBuilder::Directories directories;
    for (const int32_t pid : candidates.directories)
        if (!directories.contains(pid)) directories.emplace(pid, workingDirectory(pass, pid));
    snapshot.devServers = DevServerBuilder::from(table, std::move(candidates.candidates), directories, origin);
    // Needs the finished servers, whose id is the activity key, and still comes before the pruning
    // in `analyze`.
    for (auto& server : snapshot.devServers) server.lastActive = markActive(pass, server.id, server.cpu);
}

void ProcessAnalyzer::pruneDerivedState(Pass& pass) {
    std::erase_if(devDirectories_, [&](const auto& entry) { return !pass.askedKeys.contains(entry.first); });
}

void ProcessAnalyzer::finishDerivedAnalyses(Pass& pass, ProcessSnapshot& snapshot) {
    // Largest footprint first. Ties keep the order of insertion, Claude Code sessions ahead of the
    // other agents' sessions.
    std::stable_sort(
        snapshot.memoryWarnings.begin(), snapshot.memoryWarnings.end(),
        [](const SessionMemoryWarning& a, const SessionMemoryWarning& b) { return a.footprint > b.footprint; });
    snapshot.heavyJobs = HeavyJobDetector::jobs(pass.table);
}

} // namespace tolvane
