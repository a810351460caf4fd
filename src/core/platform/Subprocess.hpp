// Runs another program from an argument list (never through a shell), with
// standard input from /dev/null, its output captured up to a cap, and a time
// limit after which the program and everything it started are ended. The one
// place that starts child processes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::platform::Subprocess {

struct Result {
    bool started = false;        // false when the program could not be run at all
    bool timedOut = false;       // the time limit passed and the program was ended
    std::optional<int> exitCode; // set when the program exited by itself
    std::optional<int> signal;   // set when a signal ended it
    std::string output;          // standard output, at most Options::outputLimit bytes
    std::string errorOutput;     // standard error (empty when it was discarded), as capped
    bool outputCut = false;      // either stream wrote more than the cap; the rest was read and dropped
    bool operator==(const Result&) const = default;

    // Exited by itself with status 0.
    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

struct Options {
    // Seconds until the program is ended; NaN or a negative time is none at all.
    double timeoutSeconds = 120;
    bool captureErrors = true; // false sends standard error to /dev/null
    // How long the program gets between SIGTERM and SIGKILL once the time is up.
    double terminationGraceSeconds = 1;
    // Bytes kept of each output stream. The program may write more: the rest
    // is read and dropped, so a talkative program never blocks on a full pipe.
    size_t outputLimit = size_t(16) << 20;
    // The program's environment as "NAME=value" entries; this process's own
    // when not given.
    std::optional<std::vector<std::string>> environment;
};

// `arguments[0]` is the program: an absolute path, or a name looked up on PATH.
// The child runs in its own process group with every signal at its default
// and none blocked, whatever this process set up for itself, so a time-out
// also ends whatever it started (a login shell's children, for example). The
// child is always reaped before the call returns. Blocks for as long as the
// program runs (at most the time limit and the grace after it).
Result run(const std::vector<std::string>& arguments, const Options& options = {});

} // namespace tolvane::platform::Subprocess
