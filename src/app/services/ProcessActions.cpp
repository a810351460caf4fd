// Quitting apps, the simulator and process groups, each step re-checked
// against the pinned identity; child programs run through platform::Subprocess.
#include "services/ProcessActions.hpp"

#include "base/Text.hpp"
#include "platform/ProcFS.hpp"
#include "platform/Subprocess.hpp"
#include "services/WindowClose.hpp"

#include <algorithm>
#include <csignal>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace tolvane::ProcessActions {

namespace {

namespace ProcFS = platform::ProcFS;

// Seconds a child has to end after SIGTERM before it is killed.
constexpr double killGrace = 5;
// Output kept from one child; the rest is read and dropped so it can't block.
constexpr size_t outputLimit = 16u << 20;

// Read on every call: the app never caches who it is.
struct Caller {
    uint32_t uid = uint32_t(::getuid());
    int32_t pid = int32_t(::getpid());
};

// The program that controls simulators and emulators. This platform has none,
// so every call reports that it could not run and a simulator never counts as
// quit on a guess.
std::optional<std::string> simulatorTool() { return std::nullopt; }

platform::Subprocess::Result runSimulatorTool(std::vector<std::string> arguments) {
    const auto tool = simulatorTool();
    if (!tool) return {};
    arguments.insert(arguments.begin(), *tool);
    return runCommand(arguments);
}

// Whether the process at `pid` is not a zombie: a process that has ended has
// given its memory back even while its parent has not collected it.
bool notEnded(int32_t pid) {
    const ProcFS::ProcRoot proc;
    std::string stat;
    if (!proc.read(pid, "stat", stat)) return false;
    const auto fields = ProcFS::parseStat(stat);
    return fields && fields->state != 'Z' && fields->state != 'X';
}

// Still this process, and not a zombie.
bool runs(const ProcessIdentity& identity, const Caller& caller) {
    return identity.isSameProcess(caller.uid) && notEnded(identity.pid);
}

// Whether `identity` names a live process right now, whoever owns it (one
// that can't be stopped has not ended for that), asked through a descriptor
// opened first: from then on it holds the process the pid held, so a process
// that ends during the check reads as ended however soon its pid comes back.
bool liveNow(const ProcessIdentity& identity) {
    if (identity.pid <= 1) return false;
    bool unsupported = false;
    const int pidfd = ProcFS::pidfdOpen(identity.pid, unsupported);
    if (pidfd < 0 && !unsupported) return false; // no process holds the pid
    const auto now = ProcessIdentity::read(identity.pid);
    bool live = now && sameStart(identity, now->first) && notEnded(identity.pid);
    if (live && pidfd >= 0) {
        // The descriptor reads ready once its process has ended.
        pollfd ready{pidfd, POLLIN, 0};
        live = ::poll(&ready, 1, 0) == 0;
    }
    ProcFS::closeDescriptor(pidfd);
    return live;
}

// An application: its windows are asked to close, so it can save or ask; one
// without a window (or without a window manager to ask) gets SIGTERM.
void quitApplication(const ProcessIdentity& identity, const Caller& caller) {
    if (!identity.canStop(caller.uid, caller.pid)) return;
    if (WindowClose::closeWindows(identity, caller.uid, caller.pid, WindowClose::currentDisplay()) > 0) return;
    identity.send(SIGTERM, caller.uid, caller.pid);
}

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Runs `act` on each identity that still names a live process; ended when
// there were identities and none did.
template <class Act> Found eachLive(const std::vector<ProcessIdentity>& identities, Act act) {
    bool any = false;
    for (const auto& identity : identities) {
        if (!liveNow(identity)) continue;
        any = true;
        act(identity);
    }
    return any || identities.empty() ? Found::running : Found::ended;
}

} // namespace

platform::Subprocess::Result runCommand(const std::vector<std::string>& arguments, double timeout) {
    platform::Subprocess::Options options;
    // A time that is no time at all ends the child at once rather than never.
    options.timeoutSeconds = timeout >= 0 ? timeout : 0;
    options.captureErrors = false;
    options.terminationGraceSeconds = killGrace;
    options.outputLimit = outputLimit;
    auto result = platform::Subprocess::run(arguments, options);
    result.output = Text::sanitizeUTF8(result.output);
    return result;
}

Found quitAll(const QuitCandidate& candidate) {
    if (candidate.blockedReason) return hasEnded(candidate) ? Found::ended : Found::running;
    const Caller caller;
    return std::visit(Overloaded{
                          [&](const QuitCandidate::QuitMethod::App&) {
                              return eachLive(candidate.quitMethod.identities(), [&](const ProcessIdentity& identity) {
                                  quitApplication(identity, caller);
                              });
                          },
                          [&](const QuitCandidate::QuitMethod::Simulator& simulator) {
                              // Shuts every booted device down; whether that worked
                              // shows in the device list that isRunning reads.
                              runSimulatorTool({"simctl", "shutdown", "all"});
                              if (simulator.app && liveNow(*simulator.app)) quitApplication(*simulator.app, caller);
                              return Found::running;
                          },
                          [&](const QuitCandidate::QuitMethod::Processes& processes) {
                              return eachLive(processes.identities, [&](const ProcessIdentity& identity) {
                                  identity.send(SIGTERM, caller.uid, caller.pid);
                              });
                          },
                      },
                      candidate.quitMethod.value);
}

Found forceQuit(const QuitCandidate& candidate) {
    if (candidate.blockedReason) return hasEnded(candidate) ? Found::ended : Found::running;
    const Caller caller;
    const auto kill = [&](const ProcessIdentity& identity) { identity.send(SIGKILL, caller.uid, caller.pid); };
    if (const auto* simulator = std::get_if<QuitCandidate::QuitMethod::Simulator>(&candidate.quitMethod.value)) {
        if (simulator->app && liveNow(*simulator->app)) kill(*simulator->app);
        return Found::running;
    }
    return eachLive(candidate.quitMethod.identities(), kill);
}

bool hasEnded(const QuitCandidate& candidate) {
    // The simulator's devices can't be told cheaply: never ended.
    if (std::holds_alternative<QuitCandidate::QuitMethod::Simulator>(candidate.quitMethod.value)) return false;
    const auto identities = candidate.quitMethod.identities();
    return !identities.empty() &&
           std::none_of(identities.begin(), identities.end(), [](const ProcessIdentity& i) { return liveNow(i); });
}

bool isRunning(const QuitCandidate& candidate) {
    const Caller caller;
    const auto anyRuns = [&](const std::vector<ProcessIdentity>& identities) {
        return std::any_of(identities.begin(), identities.end(),
                           [&](const ProcessIdentity& identity) { return runs(identity, caller); });
    };
    return std::visit(
        Overloaded{
            [&](const QuitCandidate::QuitMethod::App&) { return anyRuns(candidate.quitMethod.identities()); },
            [&](const QuitCandidate::QuitMethod::Simulator& simulator) {
                if (simulator.app && runs(*simulator.app, caller)) return true;
                // Only a device list the tool actually gave can
                // tell that nothing is booted any more.
                const auto list = runSimulatorTool({"simctl", "list", "devices", "booted"});
                if (!list.succeeded()) return true;
                return list.output.find("(Booted)") != std::string::npos;
            },
            [&](const QuitCandidate::QuitMethod::Processes& processes) { return anyRuns(processes.identities); },
        },
        candidate.quitMethod.value);
}

} // namespace tolvane::ProcessActions
