// Server-side latency of tool calls through handle(line), in process: the
// machine status from a fresh shared status.json, and acquire_slot /
// release_slot pairs on a real hub folder with its file lock. The server's
// clock is injected and steps 1.1 s per call, so the product's rate limit of
// 60 calls per minute stays as it is and never refuses a call here.
// Reports the median and 99th percentile of 1,000 calls as counters.
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"
#include "hub/MachineStatusReader.hpp"
#include "mcp/TolvaneMCPServer.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tolvane;

namespace {

struct Bench {
    std::string folder;
    TimePoint clock = Time::now();
    std::shared_ptr<AgentHub> hub;
    std::unique_ptr<TolvaneMCPServer> server;

    Bench() {
        char pattern[] = "/tmp/tolvane-mcp-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        hub = std::make_shared<AgentHub>(folder + "/agents",
                                         HubChecks{[](const ProcessIdentity&) { return true; },
                                                   [](const ProcessIdentity&) { return std::vector<std::string>{}; }},
                                         10.0);
        MachineStatus shared;
        shared.measuredAt = Time::now();
        shared.source = "app";
        shared.ramTotalGB = 8;
        shared.ramUsedPercent = 71;
        shared.swapUsedGB = 1.2;
        shared.swapMBPerMin = 4;
        shared.pressure = "normal";
        shared.healthScore = 88;
        shared.strained = false;
        shared.profile = "8 GB";
        shared.freezeWarningMBPerMin = 3000;
        hub->saveStatus(shared);

        MCPEnvironment env;
        env.hub = hub;
        env.pid = 4242;
        // As tolvane-mcp does: the shared file when it is at most 15 s old (by the real clock).
        env.status = [h = hub] { return h->freshStatus(15, Time::now()); };
        env.processes = [] { return ProcessSnapshot::empty(); };
        env.hardware = [] {
            HardwareInfo info;
            info.ramBytes = 8ULL << 30;
            info.totalCores = 4;
            return info;
        };
        env.now = [this] { return clock += 1.1; };
        server = std::make_unique<TolvaneMCPServer>(std::move(env));
    }
    ~Bench() { std::filesystem::remove_all(folder); }

    std::string call(int id, const std::string& tool, const std::string& arguments = "{}") {
        return *server->handle(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                               R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments +
                               "}}");
    }
};

void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["calls"] = static_cast<double>(micros.size());
}

template <typename F> double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_MachineStatusFromSharedFile(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        std::vector<double> micros;
        for (int i = 0; i < 1000; ++i) {
            micros.push_back(timed([&] {
                const auto reply = bench.call(i, "machine_status");
                benchmark::DoNotOptimize(reply);
                if (reply.find("\"source\":\"app\"") == std::string::npos) state.SkipWithError("status not fresh");
            }));
        }
        report(state, micros);
    }
}
BENCHMARK(BM_MachineStatusFromSharedFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AcquireReleasePair(benchmark::State& state) {
    Bench bench;
    bench.call(0, "register_agent", R"({"tool":"bench","project":"tolvane"})");
    for (auto _ : state) {
        std::vector<double> micros;
        for (int i = 0; i < 1000; ++i) {
            std::string slot;
            micros.push_back(timed([&] {
                const auto acquired = bench.call(2 * i + 1, "acquire_slot", R"({"kind":"npm_build"})");
                const auto at = acquired.find("\"slot_id\":\"");
                slot = acquired.substr(at + 11, acquired.find('"', at + 11) - at - 11);
                const auto released = bench.call(2 * i + 2, "release_slot", R"({"slot_id":")" + slot + "\"}");
                if (released.find("\"released\"") == std::string::npos) state.SkipWithError("release failed");
            }));
        }
        report(state, micros);
    }
}
BENCHMARK(BM_AcquireReleasePair)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
