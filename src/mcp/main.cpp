// tolvane-mcp: the stdio MCP server that coding agents start. Wires the hub,
// the hardware profile, the process analysis and the machine readings into
// the server, reads the swap counters every two seconds and sends the agent's
// sign of life once a minute on one background thread, and serves standard input until
// it ends. Takes no options and never writes to standard error.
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
#include <future>
#include <memory>
#include <mutex>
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

std::optional<ProcessIdentity> identityOf(pid_t pid) {
    if (auto read = ProcessIdentity::read(pid)) return read->first;
    return std::nullopt;
}

} // namespace

int main() {
    auto hub = std::make_shared<AgentHub>(AgentHub::defaultDirectory(), HubChecks::live(), hubLockWait);
    HardwareStore hardwareStore(Files::join(platform::DataPaths::dataFolder(), "hardware.json"));
    std::optional<HardwareInfo> hardwareCache;
    ProcessAnalyzer analyzer(ProcessReader::workingDirectory);

    // hardware.json lives in the data folder: never read or write one that
    // another user owns (left by a run under sudo, say).
    auto loadHardware = [&hardwareStore]() -> HardwareInfo {
        const std::string dataFolder = platform::DataPaths::dataFolder();
        if (platform::claimFolder(dataFolder) == platform::FolderOwnership::foreign)
            throw HubError(HubError::Code::foreignFolder, dataFolder);
        return hardwareStore.loadOrScan(HardwareScanner::quick(), [] { return HardwareScanner::scan(Time::now()); })
            .info;
    };
    // The profile is looked up while the agent is still starting, so its first
    // call does not pay for the scan. A failed look-up is repeated by the call
    // that needs it, which then reports the error.
    auto warming = std::async(std::launch::async, [&loadHardware]() -> std::optional<HardwareInfo> {
        try {
            return loadHardware();
        } catch (...) {
            return std::nullopt;
        }
    });

    // Used by the main thread only, like the cache it fills.
    auto hardware = [&]() -> HardwareInfo {
        if (!hardwareCache && warming.valid()) hardwareCache = warming.get();
        if (!hardwareCache) hardwareCache = loadHardware();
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
    return 0;
}
