// Hub transactions on one folder from 1, 4 and 16 processes at once: the
// throughput, and the median and worst latency of one transaction.
//
// Each process registers an agent, then runs transactions on a state that
// holds up to 20 agents and 100 to 200 messages, about what a busy machine
// keeps: heartbeats (BM_HubTransactions; a sign of life within 30 s of the
// stored one is not rewritten, so most of them only read), or posts
// (BM_HubWrites; each one stores a new state).
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tolvane;

namespace {

constexpr int perProcess = 400;

HubChecks quietChecks() {
    return HubChecks{[](const ProcessIdentity&) { return true; },
                     [](const ProcessIdentity&) { return std::vector<std::string>{}; }};
}

int64_t monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string freshHub() {
    char pattern[] = "/tmp/tolvane-hubbench-XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern)) + "/agents";
    AgentHub hub(dir, quietChecks());
    const TimePoint now = Time::now();
    for (int i = 0; i < 4; ++i)
        hub.registerAgent("claude", "project-" + std::to_string(i), std::nullopt, 100 + i, std::nullopt, std::nullopt,
                          now);
    for (int i = 0; i < 100; ++i) hub.post("a1", std::nullopt, std::string(120, char('a' + i % 26)), now);
    return dir;
}

enum class Work { heartbeats, posts };

// Runs `processes` workers at once; returns the wall time and every latency.
std::pair<double, std::vector<int64_t>> run(const std::string& dir, int processes, Work work) {
    int go[2];
    if (pipe(go) != 0) std::abort();
    std::vector<pid_t> children;
    std::vector<std::string> outputs;
    for (int p = 0; p < processes; ++p) {
        outputs.push_back(dir + "/../latencies-" + std::to_string(p));
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            AgentHub hub(dir, quietChecks());
            const auto reg = hub.registerAgent("bench", "p" + std::to_string(p), std::nullopt, getpid(), std::nullopt,
                                               std::nullopt, Time::now());
            const std::string id = std::get<AgentHub::Registered>(reg).agent.id;
            char byte;
            if (read(go[0], &byte, 1) < 0) _exit(1); // returns at EOF: everyone starts together
            std::string lines;
            for (int i = 0; i < perProcess; ++i) {
                const int64_t t0 = monotonicNanos();
                if (work == Work::heartbeats) hub.heartbeat(id, Time::now());
                else hub.post(id, std::nullopt, std::string(120, char('a' + i % 26)), Time::now());
                lines += std::to_string(monotonicNanos() - t0) + "\n";
            }
            Files::writeAtomically(outputs.back(), lines);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    usleep(200000); // let every child register and wait
    const int64_t start = monotonicNanos();
    close(go[1]);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    const double seconds = double(monotonicNanos() - start) / 1e9;
    std::vector<int64_t> latencies;
    for (const auto& path : outputs) {
        const std::string text = Files::read(path).value_or("");
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find('\n', pos);
            latencies.push_back(std::stoll(text.substr(pos, end - pos)));
            pos = end + 1;
        }
        std::filesystem::remove(path);
    }
    return {seconds, latencies};
}

void measure(benchmark::State& state, Work work) {
    const int processes = int(state.range(0));
    double transactions = 0, seconds = 0;
    std::vector<int64_t> all;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = freshHub();
        state.ResumeTiming();
        auto [elapsed, latencies] = run(dir, processes, work);
        std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        transactions += double(latencies.size());
        all.insert(all.end(), latencies.begin(), latencies.end());
    }
    std::sort(all.begin(), all.end());
    state.counters["tx_per_s"] = transactions / seconds;
    state.counters["median_ms"] = all.empty() ? 0 : double(all[all.size() / 2]) / 1e6;
    state.counters["p99_ms"] = all.empty() ? 0 : double(all[all.size() * 99 / 100]) / 1e6;
    state.counters["worst_ms"] = all.empty() ? 0 : double(all.back()) / 1e6;
}

void BM_HubTransactions(benchmark::State& state) { measure(state, Work::heartbeats); }
void BM_HubWrites(benchmark::State& state) { measure(state, Work::posts); }

} // namespace

BENCHMARK(BM_HubTransactions)->Arg(1)->Arg(4)->Arg(16)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubWrites)->Arg(1)->Arg(4)->Arg(16)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
