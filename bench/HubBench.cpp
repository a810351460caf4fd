// The agent hub under load and the cost of its state file.
//
// Transactions on one folder from 1 to 20 processes at once: the throughput,
// and the median, p99 and worst latency of one transaction. Each process
// registers an agent, then runs transactions on a state that holds 20 agents
// and 100 to 200 messages, about what a busy machine keeps:
//   BM_HubTransactions  heartbeats; a sign of life within 30 s of the stored
//                       one is not rewritten, so most of them only read
//   BM_HubWrites        every call stores: a registration (its task changes),
//                       a slot taken, the slot released, a note posted, in turn
// The second argument is how a writer waits for the lock: 0 in the kernel (the
// application), 1 with a limit, as tolvane-mcp does.
//
// BM_StateRead / BM_StateWrite: state.json of such a state between bytes and
// records, as every transaction reads and every change writes it.
#include "hub/AgentHub.hpp"
#include "hub/HubStateCodec.hpp"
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
constexpr double mcpLockWait = 10; // what tolvane-mcp waits before "busy"

HubChecks quietChecks() {
    return HubChecks{[](const ProcessIdentity&) { return true; },
                     [](const ProcessIdentity&) { return std::vector<std::string>{}; }};
}

int64_t monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string numbered(char prefix, int n) {
    std::string id(1, prefix);
    id += std::to_string(n);
    return id;
}

// A hub whose agents and the `processes` about to register make 20.
std::string freshHub(int processes) {
    char pattern[] = "/tmp/tolvane-hubbench-XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern)) + "/agents";
    AgentHub hub(dir, quietChecks());
    const TimePoint now = Time::now();
    hub.registerAgent("claude", "project-0", std::nullopt, 100, std::nullopt, std::nullopt, now);
    for (int i = 1; i < AgentHub::maxAgents - processes; ++i)
        hub.registerAgent("claude", "project-" + std::to_string(i), std::nullopt, 100 + i, std::nullopt, std::nullopt,
                          now);
    for (int i = 0; i < 100; ++i) hub.post("a1", std::nullopt, std::string(120, char('a' + i % 26)), now);
    if (processes >= AgentHub::maxAgents) hub.update(now, [](HubState& state) { state.agents.clear(); });
    return dir;
}

enum class Work { heartbeats, writes };

// One worker: registers, waits for the start, runs its transactions and
// writes their latencies (ns, one a line) to `output`.
[[noreturn]] void worker(const std::string& dir, int p, Work work, bool mcpWait, int go, const std::string& output) {
    AgentHub hub(dir, quietChecks(), mcpWait ? std::optional<double>(mcpLockWait) : std::nullopt);
    const ProcessIdentity mcp{getpid(), int64_t(1772350000) + p, 0};
    const std::string tool = "bench", project = numbered('p', p);
    auto registered = [&](const std::string& task) {
        const auto reg = hub.registerAgent(tool, project, task, getpid(), mcp, std::nullopt, Time::now());
        return std::get<AgentHub::Registered>(reg).agent.id;
    };
    const std::string id = registered("start");
    char byte;
    if (read(go, &byte, 1) < 0) _exit(1); // returns at EOF: everyone starts together
    std::string lines, slot;
    for (int i = 0; i < perProcess; ++i) {
        const int64_t t0 = monotonicNanos();
        if (work == Work::heartbeats) {
            hub.heartbeat(id, Time::now());
        } else {
            switch (i % 4) {
            case 0: registered("task " + std::to_string(i)); break;
            case 1: {
                const auto got = hub.acquireSlot(id, HeavyKind::tests, 900, AgentHub::maxAgents, Time::now());
                slot = std::get<AgentHub::Granted>(got).slot.id;
                break;
            }
            case 2: hub.releaseSlot(id, slot, Time::now()); break;
            default: hub.post(id, std::nullopt, std::string(120, char('a' + i % 26)), Time::now()); break;
            }
        }
        lines += std::to_string(monotonicNanos() - t0) + "\n";
    }
    Files::writeAtomically(output, lines);
    _exit(0);
}

// Runs `processes` workers at once; returns the wall time and every latency.
std::pair<double, std::vector<int64_t>> run(const std::string& dir, int processes, Work work, bool mcpWait) {
    int go[2];
    if (pipe(go) != 0) std::abort();
    std::vector<pid_t> children;
    std::vector<std::string> outputs;
    for (int p = 0; p < processes; ++p) {
        outputs.push_back(dir + "/../latencies-" + std::to_string(p));
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            worker(dir, p, work, mcpWait, go[0], outputs.back());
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
    const bool mcpWait = state.range(1) != 0;
    double transactions = 0, seconds = 0;
    std::vector<int64_t> all;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = freshHub(processes);
        state.ResumeTiming();
        auto [elapsed, latencies] = run(dir, processes, work, mcpWait);
        std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        transactions += double(latencies.size());
        all.insert(all.end(), latencies.begin(), latencies.end());
    }
    std::sort(all.begin(), all.end());
    double load[1] = {};
    getloadavg(load, 1);
    state.counters["tx_per_s"] = transactions / seconds;
    state.counters["median_ms"] = all.empty() ? 0 : double(all[all.size() / 2]) / 1e6;
    state.counters["p99_ms"] = all.empty() ? 0 : double(all[all.size() * 99 / 100]) / 1e6;
    state.counters["worst_ms"] = all.empty() ? 0 : double(all.back()) / 1e6;
    state.counters["load1"] = load[0];
}

void BM_HubTransactions(benchmark::State& state) { measure(state, Work::heartbeats); }
void BM_HubWrites(benchmark::State& state) { measure(state, Work::writes); }

// 20 agents with their processes, two slots, four queued, 150 notes.
HubState busyState() {
    const TimePoint now = 1772355600;
    HubState s;
    for (int i = 0; i < 20; ++i) {
        AgentRecord a{numbered('a', i + 1),
                      "Claude Code",
                      "project-" + std::to_string(i),
                      "task of agent " + std::to_string(i),
                      4000 + i,
                      now - 600,
                      now - i,
                      ProcessIdentity{4000 + i, 1772350000 + i, 120000},
                      ProcessIdentity{3000 + i, 1772349000 + i, 0}};
        if (i % 3 == 0) a.task.reset();
        s.agents.push_back(a);
    }
    s.slots.push_back(SlotRecord{"s30", "a1", "tests", now - 100, now + 800, std::nullopt, std::nullopt});
    s.slots.push_back(
        SlotRecord{"s31", "a2", "docker", now - 3000, now - 10, true, std::vector<std::string>{"Docker build"}});
    for (int i = 0; i < 4; ++i)
        s.queue.push_back(QueueEntry{numbered('a', i + 3), "gradle", now - 50 + i, now - i, 60});
    for (int i = 0; i < 150; ++i)
        s.messages.push_back(AgentMessage{100 + i, numbered('a', i % 20 + 1),
                                          i % 4 == 0 ? std::optional<std::string>("a1") : std::nullopt,
                                          "build finished on branch " + std::string(90, char('a' + i % 26)), now - i});
    s.released = std::vector<std::string>{"s1", "s2", "s3"};
    s.seq = 400;
    return s;
}

void BM_StateRead(benchmark::State& state) {
    const std::string bytes = *HubStateCodec::encode(busyState());
    for (auto _ : state) benchmark::DoNotOptimize(HubStateCodec::decode(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_StateWrite(benchmark::State& state) {
    const HubState s = busyState();
    for (auto _ : state) benchmark::DoNotOptimize(HubStateCodec::encode(s));
}

} // namespace

BENCHMARK(BM_StateRead);
BENCHMARK(BM_StateWrite);
BENCHMARK(BM_HubTransactions)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({16, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubWrites)
    ->ArgsProduct({{1, 4, 16, 20}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
