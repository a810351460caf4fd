// Runs another program from an argument list (never through a shell), with
// standard input from /dev/null, its output captured, and a time limit after
// which the program and everything it started are ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane::platform::Subprocess {

struct Result {
    bool started = false;        // false when the program could not be run at all
    bool timedOut = false;       // the time limit passed and the program was ended
    std::optional<int> exitCode; // set when the program exited by itself
    std::optional<int> signal;   // set when a signal ended it
    std::string output;          // standard output
    std::string errorOutput;     // standard error (empty when it was discarded)
    bool operator==(const Result&) const = default;

    // Exited by itself with status 0.
    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

struct Options {
    double timeoutSeconds = 120;
    bool captureErrors = true; // false sends standard error to /dev/null
    // How long the program gets between SIGTERM and SIGKILL once the time is up.
    double terminationGraceSeconds = 1;
};

// `arguments[0]` is the program: an absolute path, or a name looked up on PATH.
// The child runs in its own process group, so a time-out also ends whatever
// it started (a login shell's children, for example).
Result run(const std::vector<std::string>& arguments, const Options& options = {});

} // namespace tolvane::platform::Subprocess
