// Runs another program from an argument list with a time limit.
#include "platform/Subprocess.hpp"

#include "platform/ProcFS.hpp"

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

namespace tolvane::platform::Subprocess {

namespace {

using Clock = std::chrono::steady_clock;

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

// A pipe whose ends lie above the standard descriptors: when this process
// runs with one of those closed, a plain pipe would take its number and the
// child's redirections would overwrite one end with another.
bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.reset(::fcntl(fds[0], F_DUPFD_CLOEXEC, 3));
    writeEnd.reset(::fcntl(fds[1], F_DUPFD_CLOEXEC, 3));
    ::close(fds[0]);
    ::close(fds[1]);
    if (readEnd.get() < 0 || writeEnd.get() < 0) return false;
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
    return true;
}

// One output stream of the child, kept up to the cap.
struct Stream {
    Descriptor fd;
    std::string* into = nullptr;
    size_t limit = 0;
    bool* cut = nullptr;

    bool open() const { return fd.get() >= 0; }
    // One read; false when nothing came (closed at its end, or nothing yet).
    bool readSome() {
        char buffer[16384];
        ssize_t n;
        do n = ::read(fd.get(), buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n > 0) {
            const size_t room = limit - std::min(limit, into->size());
            into->append(buffer, std::min(size_t(n), room));
            if (size_t(n) > room) *cut = true;
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        fd.reset(); // the end, or a failed read
        return false;
    }
};

void record(Result& result, int status) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Whether the child has ended. With `reap` it is collected and its end
// recorded; without, it is only looked at, so its pid (and process group)
// stays taken. Nothing left to wait for (reaped elsewhere, SIGCHLD ignored)
// counts as ended.
bool ended(pid_t pid, bool reap, Result& result) {
    if (!reap) {
        siginfo_t info{};
        int r;
        do r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        while (r < 0 && errno == EINTR);
        return r < 0 || info.si_pid == pid;
    }
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid) record(result, status);
    return r != 0;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

// Waits for the child to end until `deadline`, reading its output meanwhile.
// True when it ended.
bool waitForEnd(pid_t pid, int pidfd, Stream (&streams)[2], bool reap, Clock::time_point deadline, Result& result) {
    for (;;) {
        if (ended(pid, reap, result)) return true;
        const int left = millisecondsUntil(deadline);
        if (left == 0) return false;
        pollfd fds[3] = {{streams[0].fd.get(), POLLIN, 0}, {streams[1].fd.get(), POLLIN, 0}, {pidfd, POLLIN, 0}};
        // Without a pidfd the child's end is noticed by looking every 20 ms.
        const int ready = ::poll(fds, 3, pidfd < 0 ? std::min(left, 20) : left);
        if (ready <= 0) continue;
        for (int i = 0; i < 2; ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) streams[i].readSome();
    }
}

// What the child wrote before it ended is still in the pipes. A grandchild
// that holds them open, or keeps writing, must not keep us waiting.
void drain(Stream (&streams)[2]) {
    for (int round = 0; round < 256; ++round) {
        bool any = false;
        for (auto& stream : streams)
            if (stream.open()) any = stream.readSome() || any;
        if (!any) return;
    }
}

std::chrono::nanoseconds seconds(double value) {
    if (!(value > 0)) return {};
    return std::chrono::nanoseconds(int64_t(std::min(value, 1e9) * 1e9));
}

} // namespace

Result run(const std::vector<std::string>& arguments, const Options& options) {
    Result result;
    if (arguments.empty() || arguments.front().empty()) return result;
    const auto deadline = Clock::now() + seconds(options.timeoutSeconds);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        envp.reserve(options.environment->size() + 1);
        for (const auto& e : *options.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    Stream streams[2] = {{Descriptor(), &result.output, options.outputLimit, &result.outputCut},
                         {Descriptor(), &result.errorOutput, options.outputLimit, &result.outputCut}};
    Descriptor outWrite, errWrite;
    if (!makePipe(streams[0].fd, outWrite) || (options.captureErrors && !makePipe(streams[1].fd, errWrite)))
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    if (options.captureErrors) posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    char** environment = options.environment ? envp.data() : environ;
    const bool onPath = arguments.front().find('/') == std::string::npos;
    const int spawned = onPath ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environment)
                               : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    outWrite.reset();
    errWrite.reset();
    if (spawned != 0) return result;
    result.started = true;

    // Our own child, not reaped yet: its pid (and so its group) can't be
    // reused, so the descriptor and plain kill(-pid) both reach it.
    bool unsupported = false;
    const Descriptor pidfd(ProcFS::pidfdOpen(pid, unsupported));

    if (waitForEnd(pid, pidfd.get(), streams, true, deadline, result)) {
        drain(streams);
        return result;
    }
    result.timedOut = true;
    ::kill(-pid, SIGTERM);
    // The leader is only looked at, not reaped, until the whole group has
    // been sent SIGKILL: while it is a zombie its group id can't be reused.
    waitForEnd(pid, pidfd.get(), streams, false, Clock::now() + seconds(options.terminationGraceSeconds), result);
    ::kill(-pid, SIGKILL);
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r == pid) record(result, status);
    drain(streams);
    return result;
}

} // namespace tolvane::platform::Subprocess
