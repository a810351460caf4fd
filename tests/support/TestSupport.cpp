// Helpers shared by the tests.
#include "TestSupport.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tolvane::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is unset or empty falls back to /tmp. mkdtemp overwrites the six X's in place,
    // so it gets a writable, null-terminated copy instead of the string itself.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolvane-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make unreadable folders removable again before deleting.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator opens a folder only on the increment after visiting it, so rights added
        // here still let the walk go down into it. Symlinks are left out because changing
        // permissions follows them and could alter a folder outside this one.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& contents, unsigned mode) const {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    {
        // The inner block closes the stream, so the contents are written out before the mode is
        // set, which may be read-only.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    std::filesystem::permissions(p, std::filesystem::perms(mode));
    return p.string();
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before the change, since setenv may invalidate getenv's pointer. An empty old_ means
    // the variable was unset, so the destructor unsets it again.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
}

std::string fixture(const std::string& relative) { return std::string(TOLVANE_FIXTURES_DIR) + "/" + relative; }
std::string binaryDir() { return TOLVANE_BINARY_DIR; }

NamespaceRun runInOwnPidNamespace(const std::string& driver, double seconds) {
    std::vector<std::string> unshare{"unshare", "--pid", "--fork", "--mount-proc"};
    if (geteuid() != 0) unshare.insert(unshare.begin() + 1, {"--user", "--map-root-user"});
    NamespaceRun run;
    {
        std::vector<std::string> probe = unshare;
        // Tries the same unshare options on a harmless write first. A refusal or 30 seconds
        // without an end returns with `possible` still false.
        probe.insert(probe.end(), {"sh", "-c", "echo 1 > /proc/sys/kernel/ns_last_pid"});
        ChildProcess check(probe);
        const auto status = check.wait(30);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return run;
    }
    run.possible = true;
    TempDir dir;
    const std::string result = dir.file("result");
    unshare.insert(unshare.end(), {binaryDir() + "/test-drivers/" + driver, result});
    ChildProcess child(unshare);
    run.status = child.wait(seconds);
    std::ifstream in(result);
    // Splits at the first "=", so "a=b=c" stores "b=c" under "a". Lines without one are skipped,
    // and a repeated name keeps its last value.
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos) run.seen[line.substr(0, eq)] = line.substr(eq + 1);
    return run;
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::string cwd) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The child leaves with _exit so that it neither runs the parent's exit handlers nor
        // flushes its copied buffers. A failed start therefore shows up as exit code 126 (folder)
        // or 127 (program), not as an exception.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    // Once status_ is set the child has been reaped and its pid may belong to another process, so
    // it must not be signalled.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
    }
}

bool ChildProcess::running() {
    if (status_) return false;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        // waitpid hands out an ended child's status only once, so it is kept for later calls.
        status_ = st;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::wait(double seconds) {
    // running() stores the status as it polls, about every 10 ms. On a timeout the child goes on
    // running and wait can be called again; wait(0) checks twice, 10 ms apart.
    waitUntil([&] { return !running(); }, seconds);
    return status_;
}

void ChildProcess::kill(int signal) {
    if (!status_) ::kill(pid_, signal);
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

} // namespace tolvane::test
