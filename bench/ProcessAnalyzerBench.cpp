// Cost of one full process analysis over this machine's processes, in the
// steady state of a long-running analyzer, and of a whole tick (reading and
// analysis together), back to back and at the app's own pace.
#include "processes/ProcessAnalyzer.hpp"
#include "processes/RunningAppReader.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace tolvane;

static void BM_AnalyzeOnce(benchmark::State& state) {
    ProcessReader::ArgumentCache cache;
    const auto records = ProcessReader::readAll(cache);
    ProcessAnalyzer analyzer;
    TimePoint now = Time::now();
    analyzer.analyze(records, {}, now);
    for (auto _ : state) {
        now += 10;
        auto snapshot = analyzer.analyze(records, {}, now);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["processes"] = double(records.size());
}
BENCHMARK(BM_AnalyzeOnce)->Unit(benchmark::kMillisecond);

// One tick as the app runs it every 10 s: one reading through a tracker
// that keeps the stat files open, the running applications found among its
// records, and the analysis.
static void BM_RunTick(benchmark::State& state) {
    ProcessAnalyzer analyzer(ProcessReader::workingDirectory, ProcessAnalyzer::trackedRecords(true));
    RunningAppReader apps;
    const auto listApps = [&apps](const std::vector<ProcessRecord>& records, TimePoint at) {
        return apps.list(records, at);
    };
    TimePoint now = Time::now();
    analyzer.runWithApps(listApps, now);
    for (auto _ : state) {
        now += 10;
        auto snapshot = analyzer.runWithApps(listApps, now);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_RunTick)->Unit(benchmark::kMillisecond);

namespace {

double processCPUms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// CPU (user + system) of one `ps -eo pid,ppid,uid,rss,time,comm,args` run, in ms.
double psCPUms() {
    std::vector<std::string> words{"ps", "-eo", "pid,ppid,uid,rss,time,comm,args"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "ps", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return 0;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return 0;
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double envNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::atof(text);
}

} // namespace

// The tick as the app runs it: `TOLVANE_PACE` seconds (10 by default) pass
// between readings, so /proc changes in between as it does under the app
// (processes start and end, caches of the kernel cool). Each pass reads the
// table once through a tracker of its own (the warm reading), runs a whole
// tick (reading, running apps, analysis) and runs `ps` once, each timed by
// its CPU; reading and tick take turns going first, so neither always finds
// what the other just woke. The manual time is the whole tick.
static void BM_PacedTick(benchmark::State& state) {
    ProcessReader::raiseFileLimit(); // as the app does at start
    const auto pace = std::chrono::duration<double>(envNumber("TOLVANE_PACE", 10));
    ProcessReader::Tracker tracker(true);
    ProcessAnalyzer analyzer(ProcessReader::workingDirectory, ProcessAnalyzer::trackedRecords(true));
    RunningAppReader apps;
    const auto listApps = [&apps](const std::vector<ProcessRecord>& records, TimePoint at) {
        return apps.list(records, at);
    };
    size_t count = ProcessReader::readAll(tracker).size();
    analyzer.runWithApps(listApps, Time::now());
    double reading = 0, tick = 0, ps = 0;
    bool readFirst = true;
    for (auto _ : state) {
        std::this_thread::sleep_for(pace);
        double readMs = 0, tickMs = 0;
        const auto read = [&] {
            const double began = processCPUms();
            auto records = ProcessReader::readAll(tracker);
            readMs = processCPUms() - began;
            count = records.size();
            benchmark::DoNotOptimize(records);
        };
        const auto run = [&] {
            const double began = processCPUms();
            auto snapshot = analyzer.runWithApps(listApps, Time::now());
            tickMs = processCPUms() - began;
            benchmark::DoNotOptimize(snapshot);
        };
        if (readFirst) read(), run();
        else run(), read();
        readFirst = !readFirst;
        reading += readMs;
        tick += tickMs;
        ps += psCPUms();
        state.SetIterationTime(tickMs * 1e-3);
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = reading / n;
    state.counters["tick_ms"] = tick / n;
    state.counters["ps_ms"] = ps / n;
    state.counters["processes"] = double(count);
    state.counters["open_files"] = double(tracker.openFiles());
}
BENCHMARK(BM_PacedTick)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(int64_t(std::max(1.0, envNumber("TOLVANE_PACED_TICKS", 6))));

// A synthetic reading of `n` processes (no /proc): a mix of terminals with
// shells and servers, command-line agents with their tools, MCP servers,
// Claude Code sessions, compilers, browsers and plain programs, in trees like
// a busy developer's machine. Ports and working directories come from tables.
static std::vector<ProcessRecord> syntheticReading(int n) {
    std::vector<ProcessRecord> records;
    records.reserve(size_t(n));
    const auto add = [&](int32_t ppid, std::string path, std::vector<std::string> args = {}) {
        ProcessRecord r;
        r.pid = int32_t(records.size()) + 2;
        r.ppid = ppid;
        r.uid = ProcessAnalyzer::currentUser();
        r.path = std::move(path);
        r.name = r.path.substr(r.path.rfind('/') + 1);
        r.startDate = 1'700'000'000 + r.pid;
        r.footprint = uint64_t(r.pid % 97 + 1) << 20;
        r.cpuNanos = uint64_t(r.pid) * 1'000'000;
        r.arguments = std::move(args);
        records.push_back(std::move(r));
        return records.back().pid;
    };
    while (int(records.size()) < n) {
        const int32_t term = add(1, "/usr/libexec/gnome-terminal-server");
        const int32_t shell = add(term, "/usr/bin/bash");
        add(shell, "/usr/bin/node", {"node", "/home/u/shop/node_modules/.bin/vite", "--port", "5173"});
        const int32_t agent = add(shell, "/home/u/.local/bin/codex");
        const int32_t agentShell = add(agent, "/usr/bin/bash");
        add(agentShell, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "test"});
        add(agentShell, "/usr/bin/clang");
        add(agent, "/usr/bin/node", {"node", "/usr/bin/npx", "-y", "@modelcontextprotocol/server-github"});
        const int32_t claude = add(shell, "/home/u/.local/bin/claude");
        add(claude, "/usr/bin/python3", {"python3", "-m", "mcp_server_time"});
        add(claude, "/usr/bin/python3", {"python3", "-m", "http.server", "8000"});
        const int32_t chrome = add(1, "/opt/google/chrome/chrome");
        for (int i = 0; i < 6; ++i) add(chrome, "/opt/google/chrome/chrome");
        add(1, "/usr/lib/postgresql/15/bin/postgres");
        for (int i = 0; i < 5; ++i) add(1, "/usr/bin/some-daemon-" + std::to_string(i));
    }
    records.resize(size_t(n));
    return records;
}

static void BM_AnalyzeSynthetic(benchmark::State& state) {
    const auto records = syntheticReading(int(state.range(0)));
    ProcessAnalyzer analyzer{
        [](int32_t pid) -> std::optional<std::string> { return "/home/u/p" + std::to_string(pid % 7); },
        [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; }, [] { return 0.0; },
        [](int32_t pid) {
            return pid % 3 == 0 ? std::vector<ListeningPort>{{uint16_t(3000 + pid % 100), true}}
                                : std::vector<ListeningPort>{};
        }};
    TimePoint now = 1'800'000'000;
    analyzer.analyze(records, {}, now);
    size_t derived = 0;
    for (auto _ : state) {
        now += 10;
        auto snapshot = analyzer.analyze(records, {}, now);
        derived = snapshot.agentSessions.size() + snapshot.devServers.size() + snapshot.mcpServers.size() +
                  snapshot.heavyJobs.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["processes"] = double(records.size());
    state.counters["derived"] = double(derived);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnalyzeSynthetic)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
