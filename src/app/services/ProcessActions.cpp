// Quitting apps, the simulator and process groups, each step re-checked
// against the pinned identity; and the bounded child-program runner.
#include "services/ProcessActions.hpp"

#include "base/Text.hpp"
#include "platform/ProcFS.hpp"
#include "services/WindowClose.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tolvane::ProcessActions {

namespace {

namespace ProcFS = platform::ProcFS;
using Clock = std::chrono::steady_clock;

// Seconds a child has to end after SIGTERM before it is killed.
constexpr double killGrace = 5;
// Output kept from one child; the rest is read and dropped so it can't block.
constexpr size_t outputLimit = 16u << 20;

// Read on every call: the app never caches who it is.
struct Caller {
    uint32_t uid = uint32_t(::getuid());
    int32_t pid = int32_t(::getpid());
};

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The child's end: 0 while it runs; its exit code, or -1 when a signal ended
// it or it was reaped elsewhere (SIGCHLD ignored).
std::optional<int> reap(pid_t pid, bool block) {
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r == 0) return std::nullopt;
        if (errno != EINTR) return -1;
    }
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

// One read of the child's output; false at its end (or a failed read), when
// `out` is closed.
bool readSome(Descriptor& out, std::string& output) {
    char buffer[16384];
    const ssize_t n = ::read(out.get(), buffer, sizeof buffer);
    if (n > 0) {
        output.append(buffer, std::min(size_t(n), outputLimit - std::min(outputLimit, output.size())));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return errno == EINTR;
    out.reset();
    return false;
}

// Waits for the child to end until `deadline`, reading its output meanwhile
// when `out` is open. Its exit code when it ended.
std::optional<int> waitForChild(pid_t pid, int pidfd, Descriptor& out, std::string& output,
                                Clock::time_point deadline) {
    for (;;) {
        if (const auto code = reap(pid, false)) {
            // What it wrote before it ended is still in the pipe; a
            // grandchild that holds the pipe open does not keep us waiting.
            while (out.get() >= 0 && readSome(out, output)) {}
            return code;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0) return std::nullopt;
        pollfd fds[2] = {{out.get(), POLLIN, 0}, {pidfd, POLLIN, 0}};
        // Without a pidfd the child's end is noticed by looking every 20 ms.
        const int ready = ::poll(fds, 2, pidfd < 0 ? std::min(left, 20) : left);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readSome(out, output);
    }
}

// The program that controls simulators and emulators. This platform has none,
// so every call reports that it could not run and a simulator never counts as
// quit on a guess.
std::optional<std::string> simulatorTool() { return std::nullopt; }

CommandResult runSimulatorTool(std::vector<std::string> arguments) {
    const auto tool = simulatorTool();
    if (!tool) return {};
    arguments.insert(arguments.begin(), *tool);
    return runCommand(arguments);
}

// Still this process, and not a zombie: a process that has ended has given
// its memory back even while its parent has not collected it.
bool runs(const ProcessIdentity& identity, const Caller& caller) {
    if (!identity.isSameProcess(caller.uid)) return false;
    const ProcFS::ProcRoot proc;
    std::string stat;
    if (!proc.read(identity.pid, "stat", stat)) return false;
    const auto fields = ProcFS::parseStat(stat);
    return fields && fields->state != 'Z' && fields->state != 'X';
}

// An application: its windows are asked to close, so it can save or ask; one
// without a window (or without a window manager to ask) gets SIGTERM.
void quitApplication(const ProcessIdentity& identity, const Caller& caller) {
    if (!identity.canStop(caller.uid, caller.pid)) return;
    if (WindowClose::closeWindows(identity, caller.uid, caller.pid, WindowClose::currentDisplay()) > 0) return;
    identity.send(SIGTERM, caller.uid, caller.pid);
}

std::vector<ProcessIdentity> appIdentities(const QuitCandidate::QuitMethod::App& app) {
    std::vector<ProcessIdentity> all{app.identity};
    all.insert(all.end(), app.others.begin(), app.others.end());
    return all;
}

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, double timeout) {
    CommandResult result;
    if (arguments.empty() || arguments[0].empty()) return result;
    if (!(timeout >= 0)) timeout = 0;
    const auto deadline = Clock::now() + std::chrono::microseconds(int64_t(std::min(timeout, 1e9) * 1e6));

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    // Above the standard descriptors, which the child's own are opened onto
    // (a program started with one of them closed gets a pipe end there).
    Descriptor out(::fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 3)), in(::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 3));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (out.get() < 0 || in.get() < 0) return result;
    ::fcntl(out.get(), F_SETFL, ::fcntl(out.get(), F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, in.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child starts with every signal at its default and none blocked,
    // whatever this program has set up for itself, and leads a process group
    // of its own, so that ending it at the timeout ends what it started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    in.reset();
    if (spawned != 0) return result;

    // Our own unreaped child: its pid (and so its group) can't be reused, so
    // plain kill is safe until it is reaped.
    bool unsupported = false;
    const Descriptor pidfd(ProcFS::pidfdOpen(pid, unsupported));
    std::string output;
    auto code = waitForChild(pid, pidfd.get(), out, output, deadline);
    if (code) {
        result.status = CommandResult::Status::ran;
        result.exitCode = *code;
    } else {
        result.status = CommandResult::Status::timedOut;
        ::kill(-pid, SIGTERM);
        const auto grace = Clock::now() + std::chrono::milliseconds(int64_t(killGrace * 1000));
        if (!waitForChild(pid, pidfd.get(), out, output, grace)) {
            ::kill(-pid, SIGKILL);
            reap(pid, true);
        }
    }
    result.output = Text::sanitizeUTF8(output);
    return result;
}

void quitAll(const QuitCandidate& candidate) {
    if (candidate.blockedReason) return;
    const Caller caller;
    std::visit(Overloaded{
                   [&](const QuitCandidate::QuitMethod::App& app) {
                       for (const auto& identity : appIdentities(app)) quitApplication(identity, caller);
                   },
                   [&](const QuitCandidate::QuitMethod::Simulator& simulator) {
                       // Shuts every booted device down; whether that worked
                       // shows in the device list that isRunning reads.
                       runSimulatorTool({"simctl", "shutdown", "all"});
                       if (simulator.app) quitApplication(*simulator.app, caller);
                   },
                   [&](const QuitCandidate::QuitMethod::Processes& processes) {
                       for (const auto& identity : processes.identities) identity.send(SIGTERM, caller.uid, caller.pid);
                   },
               },
               candidate.quitMethod.value);
}

void forceQuit(const QuitCandidate& candidate) {
    if (candidate.blockedReason) return;
    const Caller caller;
    std::visit(Overloaded{
                   [&](const QuitCandidate::QuitMethod::App& app) {
                       for (const auto& identity : appIdentities(app)) identity.send(SIGKILL, caller.uid, caller.pid);
                   },
                   [&](const QuitCandidate::QuitMethod::Simulator& simulator) {
                       if (simulator.app) simulator.app->send(SIGKILL, caller.uid, caller.pid);
                   },
                   [&](const QuitCandidate::QuitMethod::Processes& processes) {
                       for (const auto& identity : processes.identities) identity.send(SIGKILL, caller.uid, caller.pid);
                   },
               },
               candidate.quitMethod.value);
}

bool isRunning(const QuitCandidate& candidate) {
    const Caller caller;
    const auto anyRuns = [&](const std::vector<ProcessIdentity>& identities) {
        return std::any_of(identities.begin(), identities.end(),
                           [&](const ProcessIdentity& identity) { return runs(identity, caller); });
    };
    return std::visit(
        Overloaded{
            [&](const QuitCandidate::QuitMethod::App& app) { return anyRuns(appIdentities(app)); },
            [&](const QuitCandidate::QuitMethod::Simulator& simulator) {
                if (simulator.app && runs(*simulator.app, caller)) return true;
                // Only a device list the tool actually gave can
                // tell that nothing is booted any more.
                const auto list = runSimulatorTool({"simctl", "list", "devices", "booted"});
                if (list.status != CommandResult::Status::ran || list.exitCode != 0) return true;
                return list.output.find("(Booted)") != std::string::npos;
            },
            [&](const QuitCandidate::QuitMethod::Processes& processes) { return anyRuns(processes.identities); },
        },
        candidate.quitMethod.value);
}

} // namespace tolvane::ProcessActions
