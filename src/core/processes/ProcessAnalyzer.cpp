// The core of the process analysis: classification, CPU rates, rows, items
// and groups, Claude Code sessions and application usage.
#include "processes/ProcessAnalyzer.hpp"

#include "processes/AgentSession.hpp"
#include "processes/DevServer.hpp"
#include "processes/HeavyJobDetector.hpp"
#include "processes/MCPDetector.hpp"
#include "processes/MemoryGrowth.hpp"
#include "processes/ProcessClassifier.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <unistd.h>

namespace tolvane {

namespace {

// Cap of one session's process tree.
constexpr size_t sessionTreeCap = 500;

std::string activityKey(std::string_view prefix, std::string_view rest) {
    std::string key;
    key.reserve(prefix.size() + rest.size());
    key.append(prefix).append(rest);
    return key;
}

} // namespace

uint32_t ProcessAnalyzer::currentUser() { return uint32_t(::geteuid()); }

ProcessAnalyzer::ProcessAnalyzer(DirectoryReader readWorkingDirectory, RecordSource readRecords, Clock clock,
                                 PortsReader readPorts, uint32_t uid)
    : readWorkingDirectory_(std::move(readWorkingDirectory)), readRecords_(std::move(readRecords)),
      clock_(std::move(clock)), readPorts_(std::move(readPorts)), uid_(uid) {}

ProcessSnapshot ProcessAnalyzer::run(const std::vector<RunningApp>& apps, TimePoint now) {
    const std::vector<ProcessRecord> records = readRecords_(cache_);
    return analyze(records, apps, now);
}

ProcessSnapshot ProcessAnalyzer::run(const std::vector<RunningApp>& apps) { return run(apps, clock_()); }

TimePoint ProcessAnalyzer::updateActivity(const std::string& key, bool active, TimePoint now) {
    auto [it, inserted] = lastActive_.try_emplace(key, now);
    if (active) it->second = now;
    return it->second;
}

std::unordered_map<int32_t, double> ProcessAnalyzer::measureCPU(const std::vector<ProcessRecord>& records,
                                                                TimePoint now) {
    const double dt = lastSample_ ? now - *lastSample_ : 0.0;
    std::unordered_map<std::string, uint64_t> baseline;
    baseline.reserve(records.size() * 2);
    std::unordered_map<int32_t, double> cpu;
    cpu.reserve(records.size() * 2);
    for (const auto& r : records) {
        if (!r.cpuNanos) continue;
        std::string key = r.key();
        // Shorter intervals than this make percentages out of scheduling noise.
        if (dt > 0.5) {
            const auto before = cpuBefore_.find(key);
            if (before != cpuBefore_.end() && *r.cpuNanos >= before->second)
                cpu[r.pid] = double(*r.cpuNanos - before->second) / (dt * 1e9) * 100.0;
        }
        baseline.insert_or_assign(std::move(key), *r.cpuNanos);
    }
    cpuBefore_ = std::move(baseline);
    lastSample_ = now;
    return cpu;
}

ProcessSnapshot ProcessAnalyzer::analyze(const std::vector<ProcessRecord>& records, const std::vector<RunningApp>& apps,
                                         TimePoint now) {
    Pass pass{records, now, {}, {}, {}, {}, {}};
    ProcessSnapshot snapshot;
    snapshot.timestamp = now;

    const auto kinds = ProcessClassifier::classify(records);
    pass.cpu = measureCPU(records, now);

    snapshot.processes.reserve(records.size());
    for (const auto& r : records) {
        ProcessRow row;
        row.id = r.key();
        row.pid = r.pid;
        row.name = r.path.empty() ? r.name : Text::lastPathComponent(r.path);
        row.path = r.path;
        const auto kind = kinds.find(r.pid);
        row.kind = kind != kinds.end() ? kind->second : Classification{WorkCategory::other, r.appName()};
        row.footprint = r.footprint;
        const auto cpu = pass.cpu.find(r.pid);
        row.cpu = cpu != pass.cpu.end() ? cpu->second : 0.0;
        row.startDate = r.startDate;
        snapshot.processes.push_back(std::move(row));
    }

    // Items, gathered by kind in the order kinds first occur.
    std::vector<ItemUsage> items;
    std::unordered_map<Classification, size_t> itemIndex;
    for (const auto& row : snapshot.processes) {
        auto [it, inserted] = itemIndex.try_emplace(row.kind, items.size());
        if (inserted) {
            ItemUsage item;
            item.group = row.kind.group;
            item.name = row.kind.item;
            item.earliestStart = row.startDate;
            items.push_back(std::move(item));
        }
        ItemUsage& item = items[it->second];
        item.footprint += row.footprint.value_or(0);
        item.cpu += row.cpu;
        item.processCount += 1;
        item.earliestStart = std::min(item.earliestStart, row.startDate);
    }
    for (auto& item : items) {
        const std::string key = "muc:" + item.id();
        pass.liveKeys.insert(key);
        item.lastActive = updateActivity(key, item.cpu >= activityThreshold, now);
    }

    // Groups, gathered by category in the order categories first occur.
    std::unordered_map<WorkCategory, size_t> groupIndex;
    for (auto& item : items) {
        auto [it, inserted] = groupIndex.try_emplace(item.group, snapshot.groups.size());
        if (inserted) {
            GroupUsage group;
            group.group = item.group;
            snapshot.groups.push_back(std::move(group));
        }
        GroupUsage& group = snapshot.groups[it->second];
        group.footprint += item.footprint;
        group.cpu += item.cpu;
        group.processCount += item.processCount;
        group.items.push_back(std::move(item));
    }
    const auto byFootprint = [](const auto& a, const auto& b) { return a.footprint > b.footprint; };
    for (auto& group : snapshot.groups) std::stable_sort(group.items.begin(), group.items.end(), byFootprint);
    std::stable_sort(snapshot.groups.begin(), snapshot.groups.end(), byFootprint);

    pass.byPid.reserve(records.size() * 2);
    pass.children.reserve(records.size());
    for (const auto& r : records) {
        pass.byPid.try_emplace(r.pid, &r);
        pass.children[r.ppid].push_back(r.pid);
    }

    snapshot.sessions = claudeCodeSessions(pass);
    snapshot.apps = applicationUsage(pass, apps);

    runDerivedAnalyses(pass, snapshot);

    for (auto it = lastActive_.begin(); it != lastActive_.end();)
        it = pass.liveKeys.count(it->first) ? std::next(it) : lastActive_.erase(it);
    std::unordered_set<std::string> sessionKeys;
    for (const auto& s : snapshot.sessions) sessionKeys.insert(s.id);
    for (auto it = sessionDirectories_.begin(); it != sessionDirectories_.end();)
        it = sessionKeys.count(it->first) ? std::next(it) : sessionDirectories_.erase(it);
    pruneDerivedState(pass);

    finishDerivedAnalyses(pass, snapshot);

    for (const auto& r : records) {
        if (r.footprint) snapshot.readableTotal += *r.footprint;
        else snapshot.unreadableCount += 1;
    }
    return snapshot;
}

std::vector<ClaudeCodeSession> ProcessAnalyzer::claudeCodeSessions(Pass& pass) {
    std::unordered_map<int32_t, bool> claudeCode; // per pid, of the pid map's record
    claudeCode.reserve(pass.byPid.size() * 2);
    for (const auto& [pid, record] : pass.byPid) claudeCode.emplace(pid, ProcessClassifier::isClaudeCode(*record));

    std::vector<ClaudeCodeSession> sessions;
    for (const auto& r : pass.records) {
        if (!ProcessClassifier::isClaudeCode(r)) continue;
        const auto parent = claudeCode.find(r.ppid);
        if (parent != claudeCode.end() && parent->second) continue; // part of the parent's session

        // Depth-first over the tree, the last-pushed child first.
        std::vector<int32_t> stack{r.pid};
        uint64_t footprint = 0;
        double cpu = 0;
        size_t collected = 0;
        while (!stack.empty()) {
            const int32_t pid = stack.back();
            stack.pop_back();
            if (collected >= sessionTreeCap) break;
            ++collected;
            if (const auto rec = pass.byPid.find(pid); rec != pass.byPid.end())
                footprint += rec->second->footprint.value_or(0);
            if (const auto c = pass.cpu.find(pid); c != pass.cpu.end()) cpu += c->second;
            if (const auto kids = pass.children.find(pid); kids != pass.children.end())
                stack.insert(stack.end(), kids->second.begin(), kids->second.end());
        }

        ClaudeCodeSession session;
        session.id = r.key();
        session.pid = r.pid;
        session.startDate = r.startDate;
        session.footprint = footprint;
        session.cpu = cpu;
        const std::string key = activityKey("phien:", session.id);
        pass.liveKeys.insert(key);
        session.lastActive = updateActivity(key, cpu >= activityThreshold, pass.now);
        auto dir = sessionDirectories_.find(session.id);
        if (dir == sessionDirectories_.end())
            dir = sessionDirectories_
                      .emplace(session.id, readWorkingDirectory_ ? readWorkingDirectory_(r.pid) : std::nullopt)
                      .first;
        session.directory = dir->second;
        sessions.push_back(std::move(session));
    }
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
    return sessions;
}

std::vector<AppUsage> ProcessAnalyzer::applicationUsage(Pass& pass, const std::vector<RunningApp>& apps) {
    std::vector<AppUsage> usage;
    if (apps.empty()) return usage;

    // Attribution: the longest bundle path that holds the executable wins, so
    // an application nested in another's bundle keeps its own processes.
    std::vector<const RunningApp*> longestFirst;
    for (const auto& app : apps) longestFirst.push_back(&app);
    std::stable_sort(longestFirst.begin(), longestFirst.end(), [](const RunningApp* a, const RunningApp* b) {
        return Text::codePointCount(a->bundlePath) > Text::codePointCount(b->bundlePath);
    });
    std::unordered_map<std::string, std::vector<const ProcessRecord*>> attributed;
    for (const auto& r : pass.records) {
        if (r.path.empty()) continue;
        for (const RunningApp* app : longestFirst) {
            const std::string& bundle = app->bundlePath;
            if (r.path.size() > bundle.size() && r.path.starts_with(bundle) && r.path[bundle.size()] == '/') {
                attributed[bundle].push_back(&r);
                break;
            }
        }
    }

    std::vector<std::string> bundleOrder;
    std::unordered_map<std::string, std::vector<const RunningApp*>> instances;
    for (const auto& app : apps) {
        auto [it, inserted] = instances.try_emplace(app.bundlePath);
        if (inserted) bundleOrder.push_back(app.bundlePath);
        it->second.push_back(&app);
    }

    for (const auto& bundle : bundleOrder) {
        auto& list = instances[bundle];
        std::stable_sort(list.begin(), list.end(), [](const RunningApp* a, const RunningApp* b) {
            if (a->isFrontmost != b->isFrontmost) return a->isFrontmost;
            return a->pid < b->pid;
        });
        const RunningApp& main = *list.front();
        AppUsage u;
        u.app = main;
        for (size_t i = 1; i < list.size(); ++i)
            if (const auto rec = pass.byPid.find(list[i]->pid); rec != pass.byPid.end())
                u.otherInstances.push_back(ProcessIdentity(list[i]->pid, rec->second->startDate));

        const auto found = attributed.find(bundle);
        const std::vector<const ProcessRecord*> none;
        const auto& processes = found != attributed.end() ? found->second : none;
        u.startDate = pass.now;
        for (const ProcessRecord* r : processes) {
            if (const auto c = pass.cpu.find(r->pid); c != pass.cpu.end()) u.cpu += c->second;
            u.footprint += r->footprint.value_or(0);
            u.startDate = u.processCount == 0 ? r->startDate : std::min(u.startDate, r->startDate);
            u.processCount += 1;
            if (!u.identity && r->pid == main.pid) u.identity = ProcessIdentity(r->pid, r->startDate);
        }
        const std::string key = activityKey("app:", bundle);
        pass.liveKeys.insert(key);
        u.lastActive = updateActivity(key, u.cpu >= activityThreshold || main.isFrontmost, pass.now);
        usage.push_back(std::move(u));
    }
    std::stable_sort(usage.begin(), usage.end(), [](const AppUsage& a, const AppUsage& b) {
        if (a.footprint != b.footprint) return a.footprint > b.footprint;
        return a.app.bundlePath < b.app.bundlePath;
    });
    return usage;
}

void ProcessAnalyzer::runDerivedAnalyses(Pass& pass, ProcessSnapshot& snapshot) {
    // A working directory is read once per process for as long as some
    // builder keeps asking for it, an unreadable one included.
    const auto directory = [this, &pass](int32_t pid) -> std::optional<std::string> {
        const auto record = pass.byPid.find(pid);
        if (record == pass.byPid.end()) return std::nullopt;
        std::string key = record->second->key();
        auto dir = devDirectories_.find(key);
        if (dir == devDirectories_.end())
            dir = devDirectories_.emplace(key, readWorkingDirectory_ ? readWorkingDirectory_(pid) : std::nullopt).first;
        pass.askedKeys.insert(std::move(key));
        return dir->second;
    };
    const auto activity = [this, &pass](const std::string& key, double cpu) {
        pass.liveKeys.insert(key);
        return updateActivity(key, cpu >= activityThreshold, pass.now);
    };
    const auto origin = [this](const ProcessRecord& record) { return lineage_.origin(record); };

    snapshot.agentSessions = AgentSessionBuilder::from(pass.records, pass.cpu, directory, activity);

    std::vector<LineageTracker::Root> roots;
    for (const auto& session : snapshot.sessions)
        if (const auto record = pass.byPid.find(session.pid); record != pass.byPid.end())
            roots.push_back({*record->second, "Claude Code", session.directory, session.id});
    for (const auto& session : snapshot.agentSessions)
        if (const auto record = pass.byPid.find(session.pid); record != pass.byPid.end())
            roots.push_back({*record->second, session.tool, session.directory, session.id});
    lineage_.update(roots, pass.records, pass.now);

    snapshot.mcpServers = MCPBuilder::from(pass.records, pass.cpu, origin);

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
        sessionTrend_.add(t.id, t.footprint, pass.now);
        if (auto kind = MemoryGrowth::check(sessionTrend_.get(t.id), pass.now)) {
            snapshot.memoryWarnings.push_back({t.id, t.agent, Text::folderName(t.directory), t.footprint, *kind});
        }
    }
    sessionTrend_.keep(trackedIDs);

    DevServerBuilder::PortsMap ports;
    if (readPorts_)
        for (const auto& record : pass.records) {
            if (!DevServerBuilder::shouldReadPorts(record, uid_)) continue;
            auto found = readPorts_(record.pid);
            if (!found.empty()) ports[record.pid] = std::move(found);
        }
    snapshot.devServers = DevServerBuilder::from(pass.records, ports, pass.cpu, directory, activity, origin);
}

void ProcessAnalyzer::pruneDerivedState(Pass& pass) {
    std::erase_if(devDirectories_, [&](const auto& entry) { return !pass.askedKeys.contains(entry.first); });
}

void ProcessAnalyzer::finishDerivedAnalyses(Pass& pass, ProcessSnapshot& snapshot) {
    std::stable_sort(
        snapshot.memoryWarnings.begin(), snapshot.memoryWarnings.end(),
        [](const SessionMemoryWarning& a, const SessionMemoryWarning& b) { return a.footprint > b.footprint; });
    snapshot.heavyJobs = HeavyJobDetector::jobs(pass.records, pass.cpu);
}

} // namespace tolvane
