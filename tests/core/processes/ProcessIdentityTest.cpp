// Process identities, the guard's rules and signalling real child processes.
#include "processes/ProcessGuard.hpp"
#include "processes/ProcessIdentity.hpp"
#include "processes/ProcessReader.hpp"

#include "TestSupport.hpp"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <nlohmann/json.hpp>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

// Checks how a process is identified by pid and start time, and how that identity decides whether
// a signal may be sent. Pure comparisons come first: building identities, storing them as JSON,
// the tolerances between two start times and the guard's reasons for refusing. A fixture tree then
// covers a process that has an identity but no record. The live tests signal real children, where
// the identity read earlier must still match at the time of sending, and where a reused pid or a
// refused system call must not change the outcome.
TEST(ProcessIdentity, FromStartDate) {
    const ProcessIdentity a(7, 1700000000.25);
    EXPECT_EQ(a, ProcessIdentity(7, 1700000000, 250000));
    // The fraction is rounded to 1000000 and is not carried into the seconds, so microseconds can
    // reach a full million.
    EXPECT_EQ(ProcessIdentity(7, 1700000000.9999996).microseconds, 1000000);
    ProcessRecord r;
    r.pid = 9;
    r.startDate = 1700000001.5;
    EXPECT_EQ(ProcessIdentity(r), ProcessIdentity(9, 1700000001, 500000));
}

TEST(ProcessIdentity, JSON) {
    const ProcessIdentity id(42, 1700000000, 123456);
    const nlohmann::json j = id;
    // The library writes object keys in sorted order, so the text can be compared as a whole. No
    // "ticks" key appears while the value is absent.
    EXPECT_EQ(j.dump(), R"({"microseconds":123456,"pid":42,"seconds":1700000000})");
    EXPECT_EQ(nlohmann::json::parse(R"({"seconds":1700000000,"pid":42,"microseconds":123456})").get<ProcessIdentity>(),
              id);
    // A missing key, a string, a fraction, null and a non-object all have to throw. 4294967296 is
    // 2^32 and would turn into pid 0 if it were simply cut to 32 bits.
    for (const char* bad :
         {R"({"pid":42,"seconds":1700000000})", R"({"pid":"42","seconds":1,"microseconds":1})",
          R"({"pid":42.5,"seconds":1,"microseconds":1})", R"({"pid":4294967296,"seconds":1,"microseconds":1})",
          R"({"pid":1,"seconds":1,"microseconds":null})", R"([1,2,3])"})
        EXPECT_THROW(nlohmann::json::parse(bad).get<ProcessIdentity>(), nlohmann::json::exception) << bad;

    // Any identity a stored record can hold hashes without overflow, equal ones alike.
    const std::hash<ProcessIdentity> hash;
    // The largest pid and seconds with the smallest microseconds: plain signed arithmetic on these
    // while hashing could overflow, which is undefined in C++.
    const auto extreme =
        nlohmann::json::parse(R"({"pid":2147483647,"seconds":9223372036854775807,"microseconds":-9223372036854775808})")
            .get<ProcessIdentity>();
    EXPECT_EQ(hash(extreme), hash(ProcessIdentity(extreme.pid, extreme.seconds, extreme.microseconds)));
    EXPECT_EQ(hash(id), hash(ProcessIdentity(42, 1700000000, 123456)));

    // Clock ticks go with the identity where known; records without them still read.
    ProcessIdentity ticked = id;
    ticked.ticks = 98765;
    EXPECT_EQ(nlohmann::json(ticked).dump(), R"({"microseconds":123456,"pid":42,"seconds":1700000000,"ticks":98765})");
    EXPECT_EQ(nlohmann::json(ticked).get<ProcessIdentity>(), ticked);
    EXPECT_EQ(nlohmann::json(id).get<ProcessIdentity>().ticks, std::nullopt);
    // Ticks may be left out, but if the key is there it must hold a non-negative whole number. A
    // bad value is rejected, not treated as absent.
    for (const char* bad : {R"({"pid":1,"seconds":1,"microseconds":1,"ticks":-1})",
                            R"({"pid":1,"seconds":1,"microseconds":1,"ticks":"5"})",
                            R"({"pid":1,"seconds":1,"microseconds":1,"ticks":1.5})"})
        EXPECT_THROW(nlohmann::json::parse(bad).get<ProcessIdentity>(), nlohmann::json::exception) << bad;
    // The top of the unsigned range has to survive exactly; a detour through a signed integer or a
    // double would change it.
    EXPECT_EQ(nlohmann::json::parse(R"({"pid":1,"seconds":1,"microseconds":1,"ticks":18446744073709551615})")
                  .get<ProcessIdentity>()
                  .ticks,
              std::numeric_limits<uint64_t>::max());
}

TEST(ProcessIdentity, SameStartTolerances) {
    const ProcessIdentity stored(5, 100, 500000);
    // One microsecond of difference is accepted and two are not, which absorbs rounding of the
    // fraction.
    EXPECT_TRUE(sameStart(stored, {5, 100, 500001}));
    EXPECT_FALSE(sameStart(stored, {5, 100, 500002}));
    EXPECT_TRUE(sameStart(stored, {5, 101, 500000})) << "boot time may read a second apart";
    EXPECT_TRUE(sameStart(stored, {5, 99, 500000}));
    EXPECT_FALSE(sameStart(stored, {5, 102, 500000}));
    EXPECT_FALSE(sameStart(stored, {6, 100, 500000}));
    // A stored identity from a damaged or hostile file never matches a live process, and never overflows.
    constexpr int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    // Subtracting these seconds does not fit in 64 bits. The result has to be a plain mismatch,
    // both here and for the microseconds below.
    EXPECT_FALSE(sameStart({5, low, 500000}, {5, 1700000000, 500000}));
    EXPECT_FALSE(sameStart({5, high, 500000}, {5, -1, 500000}));
    EXPECT_FALSE(sameStart({5, 100, low}, {5, 100, 500000}));
    EXPECT_FALSE(sameStart({5, 100, high}, {5, 100, -1}));

    // With clock ticks on both sides only equal ticks match: the times may
    // agree to the microsecond a whole second apart, or differ after the
    // wall clock moved.
    const auto withTicks = [](ProcessIdentity identity, uint64_t ticks) {
        identity.ticks = ticks;
        return identity;
    };
    // With ticks on both sides the times no longer matter. Equal ticks match even three seconds
    // apart, and 1000 against 1100 fails although one second of difference would pass by time
    // alone.
    const ProcessIdentity exact = withTicks({5, 100, 500000}, 1000);
    EXPECT_TRUE(sameStart(exact, withTicks({5, 100, 500000}, 1000)));
    EXPECT_TRUE(sameStart(exact, withTicks({5, 103, 500000}, 1000))) << "boot time read after a clock step";
    EXPECT_FALSE(sameStart(exact, withTicks({5, 101, 500000}, 1100))) << "pid reused one second later";
    EXPECT_FALSE(sameStart(exact, withTicks({5, 100, 500000}, 1001)));
    EXPECT_FALSE(sameStart(exact, withTicks({6, 100, 500000}, 1000)));
    // A stored identity without ticks is compared by its time, as it was written.
    EXPECT_TRUE(sameStart(stored, withTicks({5, 101, 500000}, 1100)));
    // One side without ticks is enough to fall back to the time rule, whichever side it is.
    EXPECT_TRUE(sameStart(exact, {5, 101, 500000}));
}

TEST(ProcessGuard, Reasons) {
    const std::string root = "Tiến trình gốc của hệ thống.";
    const std::string self = "Chính app này.";
    const std::string login = "Dừng loginwindow sẽ đăng xuất. Mọi app mất việc chưa lưu.";
    const std::string system = "Một phần của hệ thống. Dừng có thể làm máy lỗi.";
    const std::string claudeApp =
        "App Claude được bảo vệ để tránh ngắt công việc bên trong. Hãy quản lý phiên tại nơi bạn mở nó.";
    const std::string claudeCode = "Phiên Claude Code được bảo vệ. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.";
    const struct {
        int32_t pid;
        std::string name, path;
        // Selects the Claude rules, which then tell the app from a command-line session: the first
        // by its bundle path, the second otherwise.
        bool claude;
        std::optional<std::string> expected;
    } cases[] = {
        {0, "x", "", false, root},
        {1, "x", "/sbin/launchd", false, root},
        {500, "x", "/usr/sbin/thing", false, self}, // own pid before the path rule
        {5, "loginwindow", "", false, login},
        {5, "x", "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow", false, login},
        {5, "x", "/usr/bin/vim", false, std::nullopt},
        {5, "x", "/usr/sbin/cupsd", false, system},
        {5, "x", "/System/Applications/Calculator.app/Contents/MacOS/Calculator", false, std::nullopt},
        {5, "x", "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", false, system},
        {5, "Finder", "", false, system},
        {5, "finder", "", false, std::nullopt},
        {5, "x", "/Applications/Claude.app/Contents/MacOS/claude", true, claudeApp},
        {5, "claude", "/home/u/.local/bin/claude", true, claudeCode},
        // The Linux desktop session.
        {5, "x", "/usr/lib/systemd/systemd-logind", false, system},
        {5, "gnome-shell", "", false, system},
        {5, "x", "/usr/bin/kwin_wayland", false, system},
        {5, "gnome-session-b", "", false, system}, // command names are cut at 15 bytes
        {5, "x", "/usr/bin/Xwayland", false, system},
        {5, "x", "/usr/bin/pipewire", false, system},
        {5, "systemd", "", false, system},
    };
    // The caller's pid is 500 throughout, so only the row with that pid can meet the own-pid rule.
    // Names match by case: "Finder" is protected and "finder" is not. An absent reason means the
    // process may be stopped as far as these rules go.
    for (const auto& c : cases)
        EXPECT_EQ(ProcessGuard::reason(c.pid, c.name, c.path, c.claude, 500), c.expected) << c.name << " " << c.path;
}

TEST(ProcessIdentity, GuardFailsClosedWhenTheProcessCantBeReadAfresh) {
    // A kernel thread: its identity reads, but it yields no process record.
    TempDir tree;
    tree.write("proc/stat", "btime 1700000000\n");
    // The process started 1000 ticks after boot. At 100 ticks a second that is 10 s, so with the
    // boot time above the identity's start is 1700000010.
    tree.write("proc/50/stat", "50 (kworker/0:1) I 2 0 0 0 -1 69238880 0 0 0 0 0 0 0 0 20 0 1 0 1000 0 0 0\n");
    tree.write("proc/50/status", "Name:\tkworker\nUid:\t0\t0\t0\t0\n");
    const platform::Root root(tree.path());
    const auto live = ProcessIdentity::read(50, root);
    ASSERT_TRUE(live);
    ProcessIdentity expected(50, 1700000010, 0);
    expected.ticks = 1000;
    EXPECT_EQ(live->first, expected);
    EXPECT_EQ(live->second, 0u);
    // The identity still matches, so the refusal at the end can't come from a wrong pid, owner or
    // start time.
    EXPECT_TRUE(live->first.isSameProcess(0, root));
    ProcessReader::ArgumentCache cache;
    EXPECT_FALSE(ProcessReader::read(50, cache, root));
    // No reason comes back when the process can't be read, just as for one that may be stopped. So
    // an empty reason is not permission by itself, and canStop has to refuse on its own account.
    EXPECT_FALSE(ProcessGuard::currentReason(50, 1, root));
    EXPECT_FALSE(live->first.canStop(0, 1, root));
}

TEST(ProcessIdentityLive, SignalsOnlyTheRightProcess) {
    ChildProcess child({"sleep", "120"});
    // Between fork and exec the child still carries the test program's name, so the test waits
    // until the record says sleep.
    ASSERT_TRUE(waitUntil(
        [&] {
            ProcessReader::ArgumentCache cache;
            const auto r = ProcessReader::read(child.pid(), cache);
            return r && r->name == "sleep";
        },
        20));
    const auto live = ProcessIdentity::read(child.pid());
    ASSERT_TRUE(live);
    const auto& [id, uid] = *live;
    EXPECT_EQ(uid, geteuid());
    EXPECT_TRUE(id.isSameProcess(uid));
    EXPECT_TRUE(id.canStop(uid, getpid()));
    ProcessReader::ArgumentCache cache;
    // Two separate ways of reading the start time have to agree, or an identity taken from a
    // listed record would be refused when it is used later.
    EXPECT_EQ(ProcessIdentity(*ProcessReader::read(child.pid(), cache)), id) << "record and kernel agree";

    // Refused: another start time, another owner, or the caller itself.
    const ProcessIdentity laterStart(id.pid, id.seconds + 5, id.microseconds);
    // Two microseconds is just past the tolerance. Built without ticks, this identity and the one
    // above are compared by time.
    const ProcessIdentity otherFraction(id.pid, id.seconds, id.microseconds + 2);
    EXPECT_FALSE(laterStart.send(SIGTERM, uid, getpid()));
    EXPECT_FALSE(otherFraction.send(SIGTERM, uid, getpid()));
    EXPECT_FALSE(id.send(SIGTERM, uid + 1, getpid()));
    EXPECT_FALSE(id.send(SIGTERM, uid, child.pid())) << "the guard protects the caller's own pid";
    // SIGTERM would have ended sleep, so a running child shows that none of the four refused calls
    // got through.
    EXPECT_TRUE(child.running());
    EXPECT_FALSE(ProcessIdentity(1, 0, 0).isSameProcess(0));

    EXPECT_TRUE(id.send(SIGTERM, uid, getpid()));
    // Waiting also reaps the child. Until then its pid stays in the process table, and the checks
    // below need it gone.
    const auto status = child.wait(20);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    EXPECT_FALSE(id.isSameProcess(uid));
    EXPECT_FALSE(id.send(SIGKILL, uid, getpid()));
}

// A pid that comes back exactly one second (to the clock tick) after the
// process it was taken from started: the same whole-second fraction, one
// second later. Set up in a pid namespace of its own, where the next pid can
// be chosen.
TEST(ProcessIdentityLive, RefusesAPidReusedOneSecondLater) {
    auto run = runInOwnPidNamespace("pid_reuse_probe");
    if (!run.possible) GTEST_SKIP() << "no pid namespace with a settable next pid here";
    ASSERT_TRUE(run.status && WIFEXITED(*run.status)) << "the probe did not end";
    ASSERT_EQ(WEXITSTATUS(*run.status), 0) << "the newcomer never started in the tick one second after the target";
    // The probe's findings arrive as text by key. Looking up a missing key gives an empty string,
    // so a finding that was never reported fails its check.
    auto& seen = run.seen;
    // The start times are exactly one second of clock ticks apart, the distance that the time
    // comparison alone lets through.
    EXPECT_EQ(seen["ticks"], std::to_string(sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(seen["control"], "1") << "the newcomer is itself";
    EXPECT_EQ(seen["reused"], "0") << "the newcomer passed for the target";
    EXPECT_EQ(seen["hub"], "0") << "the hub took the newcomer for the target";
    EXPECT_EQ(seen["timeOnly"], "1") << "a record without ticks is compared to the second, as written";
}

// Container runtimes whose seccomp profiles predate pidfds answer the call with
// EPERM instead of ENOSYS; the signal must still go out through plain kill.
TEST(ProcessIdentityLive, SignalsWhenASandboxRefusesProcessDescriptors) {
#ifndef SYS_pidfd_open
    GTEST_SKIP() << "no pidfd_open on this system";
#else
    ChildProcess child({"sleep", "120"});
    ASSERT_TRUE(waitUntil(
        [&] {
            ProcessReader::ArgumentCache cache;
            const auto r = ProcessReader::read(child.pid(), cache);
            return r && r->name == "sleep";
        },
        20));
    const auto live = ProcessIdentity::read(child.pid());
    ASSERT_TRUE(live);

    // A helper under such a filter does the sending.
    const pid_t helper = fork();
    // The filter can't be removed once installed, so it goes into a forked helper and the test
    // process keeps its system calls.
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        // Loads the system call number and compares it with pidfd_open. On a match the next
        // instruction returns EPERM; otherwise the jump skips one and the call is allowed.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged
        // process, so the order of the two calls matters.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(2);
        // Makes sure that the filter really answers with EPERM. Status 2 means the setup failed,
        // which the parent turns into a skip and not a failure.
        if (syscall(SYS_pidfd_open, getpid(), 0) >= 0 || errno != EPERM) _exit(2);
        // Leaves through _exit so that the helper runs neither destructors nor the rest of the
        // test program, among them that of the copied child object.
        _exit(live->first.send(SIGTERM, live->second, getpid()) ? 0 : 1);
    }
    int helperStatus = 0;
    ASSERT_EQ(waitpid(helper, &helperStatus, 0), helper);
    ASSERT_TRUE(WIFEXITED(helperStatus));
    if (WEXITSTATUS(helperStatus) == 2) GTEST_SKIP() << "seccomp filters are not available here";
    EXPECT_EQ(WEXITSTATUS(helperStatus), 0) << "send reported failure";
    // The target is a child of this process, not of the helper, so it has to be waited for here.
    // This confirms that the signal arrived, whatever send reported.
    const auto status = child.wait(20);
    ASSERT_TRUE(status) << "the child was not signalled";
    EXPECT_TRUE(WIFSIGNALED(*status));
#endif
}
