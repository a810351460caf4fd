// Runs another program from an argument list with a time limit.
#include "platform/Subprocess.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvane::platform::Subprocess {

namespace {

using Clock = std::chrono::steady_clock;

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is available on `fd` into `into`; false once the writer closed it.
bool readSome(int fd, std::string& into) {
    char buf[8192];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, size_t(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

// Waits up to `ms` for output on the open pipes and collects it.
void pump(int& outFd, int& errFd, std::string& out, std::string& err, int ms) {
    pollfd fds[2];
    nfds_t count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (count == 0) {
        if (ms > 0) ::poll(nullptr, 0, ms);
        return;
    }
    const int r = ::poll(fds, count, ms);
    if (r <= 0) return;
    for (nfds_t i = 0; i < count; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        int& fd = fds[i].fd == outFd ? outFd : errFd;
        std::string& into = fds[i].fd == outFd ? out : err;
        if (!readSome(fd, into)) closeIfOpen(fd);
    }
}

void record(Result& result, int status) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

bool reapNow(pid_t pid, Result& result) {
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid) {
        record(result, status);
        return true;
    }
    return r < 0; // nothing left to wait for
}

} // namespace

Result run(const std::vector<std::string>& arguments, const Options& options) {
    Result result;
    if (arguments.empty() || arguments.front().empty()) return result;

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are allowed in a threaded process.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    auto closeAll = [&] {
        closeIfOpen(devNull);
        for (int* p : {outPipe, errPipe, execPipe}) {
            closeIfOpen(p[0]);
            closeIfOpen(p[1]);
        }
    };
    if (devNull < 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(execPipe, O_CLOEXEC) != 0 ||
        (options.captureErrors && ::pipe2(errPipe, O_CLOEXEC) != 0)) {
        closeAll();
        return result;
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        closeAll();
        return result;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(outPipe[1], STDOUT_FILENO) < 0 ||
            ::dup2(options.captureErrors ? errPipe[1] : devNull, STDERR_FILENO) < 0)
            _exit(127);
        if (arguments.front().find('/') != std::string::npos) ::execv(argv[0], argv.data());
        else ::execvp(argv[0], argv.data());
        const int err = errno;
        ssize_t ignored = ::write(execPipe[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }

    ::setpgid(pid, pid); // also done by the child; whichever runs first wins the race
    closeIfOpen(devNull);
    closeIfOpen(outPipe[1]);
    closeIfOpen(errPipe[1]);
    closeIfOpen(execPipe[1]);

    // The exec pipe closes on a successful exec and carries errno otherwise.
    int execError = 0;
    ssize_t n;
    do n = ::read(execPipe[0], &execError, sizeof execError);
    while (n < 0 && errno == EINTR);
    closeIfOpen(execPipe[0]);
    if (n == ssize_t(sizeof execError)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        closeAll();
        return result;
    }
    result.started = true;

    int outFd = outPipe[0];
    int errFd = errPipe[0];
    outPipe[0] = errPipe[0] = -1;
    for (int fd : {outFd, errFd})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                             options.timeoutSeconds > 0 ? options.timeoutSeconds : 0));
    bool exited = false;
    while (!exited) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pump(outFd, errFd, result.output, result.errorOutput, int(left < 50 ? left : 50));
        exited = reapNow(pid, result);
    }

    if (exited) {
        // Collect what is still buffered; a grandchild that keeps the pipe
        // open must not keep us waiting.
        for (int i = 0; i < 100 && (outFd >= 0 || errFd >= 0); ++i) {
            const size_t before = result.output.size() + result.errorOutput.size();
            pump(outFd, errFd, result.output, result.errorOutput, 0);
            if (result.output.size() + result.errorOutput.size() == before) break;
        }
    } else {
        result.timedOut = true;
        ::kill(-pid, SIGTERM);
        // The leader is only looked at, not reaped, until the whole group has
        // been sent SIGKILL: while it is a zombie its group id can't be reused.
        const auto graceEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(options.terminationGraceSeconds));
        while (Clock::now() < graceEnd) {
            pump(outFd, errFd, result.output, result.errorOutput, 20);
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
        }
        ::kill(-pid, SIGKILL);
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r == pid) record(result, status);
    }
    closeIfOpen(outFd);
    closeIfOpen(errFd);
    return result;
}

} // namespace tolvane::platform::Subprocess
