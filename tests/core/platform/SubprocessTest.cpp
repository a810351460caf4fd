/*
 * Runs small commands through Subprocess::run and checks the result it hands back: the exit code
 * or signal, the two captured streams, and the flags for started, timed out and cut output.
 * Options set the time limit, the grace before a kill, the output cap and the environment for a
 * single run. A program that cannot start is reported in that same result. The later checks change
 * state of the whole test process, such as signal handling and standard output, and must restore
 * it before going on.
 */
#include "platform/Subprocess.hpp"

#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "TestSupport.hpp"
#include "base/Text.hpp"

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

using namespace tolvane;
using platform::Subprocess::Options;
using platform::Subprocess::run;
using tolvane::test::TempDir;

namespace {

// True when `pid` is gone or only a zombie waiting for its (new) parent.
bool ended(long pid) {
    const auto stat = Files::read("/proc/" + Numbers::formatInteger(pid) + "/stat");
    if (!stat) return true;
    // The program name stands in parentheses and may itself hold spaces or a ")", so the search
    // starts from the end. The state letter is two characters further on: in "12 (sleep) Z" the
    // parenthesis is at 9 and the Z at 11.
    const size_t close = stat->rfind(')');
    return close != std::string::npos && stat->size() > close + 2 && (*stat)[close + 2] == 'Z';
}

} // namespace

TEST(SubprocessTest, PassesArgumentsVerbatimAndCollectsBothStreams) {
    // The "sh" after the script becomes $0, so "$@" starts at "a b". printf repeats its format for
    // each argument, and the bars show where one ends; nothing may be split, unquoted or expanded
    // on the way.
    const auto r =
        run({"/bin/sh", "-c", "printf '%s|' \"$@\"; printf oops >&2; exit 3", "sh", "a b", "'q'", "$HOME", "*"});
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "a b|'q'|$HOME|*|");
    EXPECT_EQ(r.errorOutput, "oops");
    // A program that ran to its end with a nonzero exit code has started but not succeeded.
    EXPECT_FALSE(r.succeeded());
}

TEST(SubprocessTest, StandardInputIsEmptyAndErrorsCanBeDiscarded) {
    Options options;
    options.captureErrors = false;
    // cat would wait forever on an inherited terminal; /dev/null ends it at once.
    const auto r = run({"/bin/sh", "-c", "cat; echo done; echo hidden >&2"}, options);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output, "done\n");
    EXPECT_EQ(r.errorOutput, "");
}

TEST(SubprocessTest, ProgramsThatCannotRunAreReportedAsNotStarted) {
    TempDir dir;
    // Without the x bit the file exists but cannot be executed. The loop also covers a path that
    // does not exist and a bare name that no PATH folder holds.
    const std::string notExecutable = dir.write("tool", "#!/bin/sh\n", 0644);
    for (const auto& program : {std::string("/nonexistent/tool"), notExecutable, std::string("no-such-tool-xyz")}) {
        const auto r = run({program});
        EXPECT_FALSE(r.started) << program;
        EXPECT_FALSE(r.exitCode) << program;
    }
    // An empty argument list names no program and must be answered with a result, not by reading a
    // first element that is not there.
    EXPECT_FALSE(run({}).started);
}

TEST(SubprocessTest, LargeOutputDoesNotDeadlock) {
    // A million bytes is more than a pipe holds by default, so run has to read while the child is
    // still writing. Waiting for the exit first would leave both sides stuck.
    const auto r = run({"/bin/sh", "-c", "head -c 1000000 /dev/zero"});
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output.size(), 1000000u);
}

TEST(SubprocessTest, TimeoutEndsTheChildAndWhatItStarted) {
    TempDir dir;
    const std::string pidFile = dir.file("grandchild");
    Options options;
    options.timeoutSeconds = 1;
    // The pid file's path arrives as $0, and the shell writes the pid of its background sleep
    // there. The final wait keeps the shell alive until the one second limit.
    const auto r = run({"/bin/sh", "-c", "sleep 300 & echo $! > \"$0\"; echo started; wait", pidFile}, options);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    // A child ended by a signal has no exit code; the signal field tells how it ended.
    EXPECT_FALSE(r.exitCode);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.output, "started\n");
    const auto grandchild = Numbers::parseInteger(Text::trim(Files::read(pidFile).value_or("")));
    ASSERT_TRUE(grandchild);
    // The sleep is not our own child, so it cannot be waited for directly. Its state in /proc is
    // polled for up to ten seconds instead.
    EXPECT_TRUE(test::waitUntil([&] { return ended(*grandchild); }, 10));
}

TEST(SubprocessTest, ChildIgnoringTerminationIsKilled) {
    Options options;
    options.timeoutSeconds = 1;
    options.terminationGraceSeconds = 0.3;
    // The empty trap makes the shell ignore SIGTERM, and the sleeps it starts inherit that. The
    // request after 1 second has no effect, so SIGKILL must follow once the 0.3 seconds of grace
    // are over.
    const auto r = run({"/bin/sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.output, "ready\n");
}

TEST(SubprocessTest, OutputBeyondTheCapIsReadAndDropped) {
    Options options;
    options.outputLimit = 1000;
    // Far more than a pipe holds, on both streams: the child never blocks.
    const auto r =
        run({"/bin/sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; echo done >&2"}, options);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output, std::string(1000, '\0'));
    // The limit applies to each stream separately: both keep 1000 bytes, they do not share them.
    EXPECT_EQ(r.errorOutput.size(), 1000u);
    EXPECT_TRUE(r.outputCut);
    EXPECT_FALSE(run({"/bin/echo", "short"}, options).outputCut);
}

TEST(SubprocessTest, EnvironmentSignalsAndClosedStandardDescriptors) {
    Options options;
    options.environment = std::vector<std::string>{"ONLY=this one", "PATH=/usr/bin:/bin"};
    // The exact match shows that the given list replaces our environment and is not added to it.
    EXPECT_EQ(run({"env"}, options).output, "ONLY=this one\nPATH=/usr/bin:/bin\n");
    EXPECT_NE(run({"env"}).output.find("PATH="), std::string::npos) << "ours by default";

    // What this process ignores or blocks is not handed down.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &old);
    // SIGUSR1 is ignored and SIGUSR2 blocked because a new program normally inherits both
    // settings, and each shows up in its own mask. grep then reads its own status file and so
    // reports what the child really received.
    sigset_t usr2, before;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &usr2, &before);
    const auto signals = run({"/bin/grep", "-E", "^Sig(Ign|Blk)", "/proc/self/status"});
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGUSR1, &old, nullptr);
    // Reads the hexadecimal mask after a label. A missing label gives all bits set, so the
    // comparisons with 0 fail instead of passing on absent output.
    const auto mask = [&](std::string_view label) {
        const size_t at = signals.output.find(label);
        return at == std::string::npos ? ~0ull : std::stoull(signals.output.substr(at + label.size()), nullptr, 16);
    };
    EXPECT_EQ(mask("SigBlk:\t"), 0u) << signals.output;
    // glibc's spawn keeps its two internal real-time signals ignored; the
    // ordinary ones are all at their default.
    EXPECT_EQ(mask("SigIgn:\t") & 0x7FFFFFFFull, 0u) << signals.output; // signals 1 to 31

    // Run with our standard output closed, the pipe must not take its place.
    const int saved = ::dup(STDOUT_FILENO);
    // The copy is needed to restore standard output afterwards. Once descriptor 1 is closed it is
    // the lowest free number, so the next pipe that run opens could receive it.
    ASSERT_GE(saved, 0);
    ::close(STDOUT_FILENO);
    const auto echoed = run({"/bin/echo", "still here"});
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // Checked only after standard output is back, so that a failure message can be printed.
    EXPECT_EQ(echoed.output, "still here\n");

    // No time at all: the program is ended at once.
    Options none;
    // NaN compares false with every number, so a plain "elapsed >= limit" test would never be true
    // and the sleep would run its full 30 seconds.
    none.timeoutSeconds = std::nan("");
    none.terminationGraceSeconds = 0.1;
    EXPECT_TRUE(run({"/bin/sleep", "30"}, none).timedOut);
}
