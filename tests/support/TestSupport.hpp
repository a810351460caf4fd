// Helpers shared by the tests: temporary folders, environment overrides,
// fixture paths and real child processes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tolvane::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (creating parent folders) and returns its path.
    std::string write(const std::string& relative, const std::string& contents, unsigned mode = 0644) const;

  private:
    std::string path_;
};

// Sets (or, with no value, unsets) an environment variable for a scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// tests/fixtures/<relative>
std::string fixture(const std::string& relative);
// The build folder (where tolvane-mcp and test-drivers/ are).
std::string binaryDir();

// A real child process started from an argument list (no shell).
class ChildProcess {
  public:
    // argv[0] is looked up on PATH when it has no "/". `cwd` is the child's
    // working folder when not empty.
    explicit ChildProcess(std::vector<std::string> argv, std::string cwd = {});
    ~ChildProcess(); // kills (SIGKILL) and reaps the child if still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `seconds` for the child to end; its exit status (as waitpid gives it) or no value.
    std::optional<int> wait(double seconds);
    void kill(int signal);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A test driver (test-drivers/<driver>) run as the first process of a pid
// namespace of its own, with its own /proc, where the next pid can be set;
// the driver writes "name=value" lines to the file named by its argument.
struct NamespaceRun {
    bool possible = false;     // the machine gives such a namespace (else skip)
    std::optional<int> status; // the driver's exit status, as waitpid gives it
    std::map<std::string, std::string> seen;
};
NamespaceRun runInOwnPidNamespace(const std::string& driver, double seconds = 60);

// Waits until `condition` holds or `seconds` pass; true when it held.
template <typename F> bool waitUntil(F condition, double seconds);

void sleepSeconds(double seconds);

template <typename F> bool waitUntil(F condition, double seconds) {
    const int steps = int(seconds / 0.01) + 1;
    for (int i = 0; i < steps; ++i) {
        if (condition()) return true;
        sleepSeconds(0.01);
    }
    return condition();
}

} // namespace tolvane::test
