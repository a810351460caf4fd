// tolvane-mcp: the stdio MCP server that coding agents start. Wires the hub,
// the hardware profile, the process analysis and the machine readings into
// the server, reads the swap counters every two seconds and sends the agent's
// sign of life once a minute on one background thread, and serves standard
// input until it ends. Takes no options and never writes to standard error.
// Starting writes no file: the hub folder comes with the first hub
// transaction, hardware.json with the first call that needs the profile.
#include "hub/AgentHub.hpp"
#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "inventory/HardwareScanner.hpp"
#include "inventory/HardwareStore.hpp"
#include "hub/MachineStatusReader.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "processes/ProcessIdentity.hpp"
#include "processes/ProcessReader.hpp"
#include "platform/Clocks.hpp"
#include "platform/Users.hpp"
#include "readings/VMStats.hpp"
#include "mcp/TolvaneMCPServer.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace tolvane;

namespace {

// A status the application shared at most this long ago is used as it is.
constexpr double sharedStatusMaxAge = 15;
// A transaction waits this long for the hub lock before the call answers "busy".
constexpr double hubLockWait = 10;
constexpr std::chrono::seconds counterInterval(2);
constexpr int heartbeatTicks = 30; // 60 s

// Calls `tick` every `interval`, the first time one interval after start,
// until stopped; stop() wakes and joins the thread at once.
class Heartbeat final {
  public:
    Heartbeat(std::chrono::seconds interval, std::function<void()> tick)
        : thread_([this, interval, tick = std::move(tick)] {
              std::unique_lock lock(mutex_);
              while (!cv_.wait_for(lock, interval, [this] { return stopped_; })) {
                  lock.unlock();
                  tick();
                  lock.lock();
              }
          }) {}
    ~Heartbeat() { stop(); }

    void stop() {
        {
            std::lock_guard guard(mutex_);
            stopped_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopped_ = false;
    std::thread thread_;
};

// The machine's identity and hardware scan, taken in memory on a thread of
// their own from the start, so the first call that needs the profile finds
// them ready. They read the machine only; hardware.json is read and written
// by that call. Exit never waits for them.
class EarlyScan final {
  public:
    EarlyScan() {
        try {
            thread_ = std::thread([state = state_] {
                auto publish = [&state](auto apply) {
                    std::lock_guard guard(state->mutex);
                    apply(*state);
                    state->changed.notify_all();
                };
                std::optional<HardwareScanner::Quick> quick;
                try {
                    quick = HardwareScanner::quick();
                } catch (...) {}
                publish([&](State& s) {
                    s.quick = std::move(quick);
                    s.quickDone = true;
                });
                std::optional<HardwareInfo> info;
                try {
                    info = HardwareScanner::scan(Time::now());
                } catch (...) {}
                publish([&](State& s) {
                    s.info = std::move(info);
                    s.scanDone = true;
                });
            });
        } catch (const std::system_error&) {
            // No thread: the call that needs the profile reads the machine itself.
            std::lock_guard guard(state_->mutex);
            state_->quickDone = state_->scanDone = true;
        }
    }
    EarlyScan(const EarlyScan&) = delete;
    EarlyScan& operator=(const EarlyScan&) = delete;
    ~EarlyScan() {
        if (thread_.joinable()) thread_.detach(); // see leave()
    }

    // Wait for each part; no value when it failed.
    std::optional<HardwareScanner::Quick> quick() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->quickDone; });
        return state_->quick;
    }
    std::optional<HardwareInfo> info() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->scanDone; });
        return state_->info;
    }

    // True when the scan has ended and its thread is joined; false when it
    // still runs, and the process must then end without running its static
    // destructors under it (std::_Exit).
    bool leave() {
        {
            std::lock_guard guard(state_->mutex);
            if (!state_->scanDone) return false;
        }
        if (thread_.joinable()) thread_.join();
        return true;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool quickDone = false, scanDone = false;
        std::optional<HardwareScanner::Quick> quick;
        std::optional<HardwareInfo> info;
    };
    // Shared with the thread, which may outlive this object at exit.
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

std::optional<ProcessIdentity> identityOf(pid_t pid) {
    if (auto read = ProcessIdentity::read(pid)) return read->first;
    return std::nullopt;
}

} // namespace

int main() {
    // Before any file is opened: a process reading keeps its stat files open
    // within the limit it finds.
    ProcessReader::raiseFileLimit();
    auto hub = std::make_shared<AgentHub>(AgentHub::defaultDirectory(), HubChecks::live(), hubLockWait);
    HardwareStore hardwareStore(Files::join(platform::DataPaths::dataFolder(), "hardware.json"));
    std::optional<HardwareInfo> hardwareCache;
    EarlyScan earlyScan;
    ProcessAnalyzer analyzer(ProcessReader::workingDirectory);

    // The profile of the first call that needs it: the stored one while it
    // still matches the machine, else the early scan, saved. hardware.json
    // lives in the data folder: never read or write one that another user
    // owns (left by a run under sudo, say). A failed look-up is repeated by
    // the next call that needs it. Used by the main thread only, like the
    // cache it fills.
    auto hardware = [&]() -> HardwareInfo {
        if (hardwareCache) return *hardwareCache;
        const std::string dataFolder = platform::DataPaths::dataFolder();
        if (platform::claimFolder(dataFolder) == platform::FolderOwnership::foreign)
            throw HubError(HubError::Code::foreignFolder, dataFolder);
        const auto early = earlyScan.quick();
        const HardwareScanner::Quick quick = early ? *early : HardwareScanner::quick();
        auto scan = [&earlyScan] {
            if (auto info = earlyScan.info()) return std::move(*info);
            return HardwareScanner::scan(Time::now());
        };
        hardwareCache = hardwareStore.loadOrScan(quick, scan).info;
        return *hardwareCache;
    };

    // Swap counters read every few seconds, so a status measured here has its
    // swap rate at hand instead of sampling for a second per call.
    auto counters = std::make_shared<MachineStatusReader::CounterHistory>();
    auto readCounters = [counters] {
        if (const auto now = VMCounters::read()) counters->add(platform::monotonicSeconds(), *now);
    };
    readCounters();

    MCPEnvironment env;
    env.hub = hub;
    env.pid = getpid();
    env.status = [&]() -> std::optional<MachineStatus> {
        if (auto shared = hub->freshStatus(sharedStatusMaxAge, Time::now())) return shared;
        // The user's thresholds live in the application's settings; a direct
        // reading is judged against the profile's defaults.
        const OptimizationProfile profile = OptimizationProfile::forHardware(hardware());
        return MachineStatusReader::fromHistory(*counters, profile, profile.thresholds);
    };
    env.processes = [&] { return analyzer.run({}, Time::now()); };
    env.hardware = hardware;
    env.mcpIdentity = identityOf(getpid());
    env.sessionIdentity = identityOf(getppid());

    TolvaneMCPServer server(std::move(env));
    // One background thread: the counters every counterInterval, the agent's
    // sign of life every heartbeatTicks of them (once a minute).
    int ticks = 0;
    Heartbeat heartbeat(counterInterval, [&] {
        readCounters();
        if (++ticks % heartbeatTicks == 0) server.autoHeartbeat();
    });
    server.run();
    heartbeat.stop();
    if (!earlyScan.leave()) {
        // The client is gone and no call needed the scan: end now rather than wait for it.
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}
