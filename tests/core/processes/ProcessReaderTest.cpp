// Process table reader: record derivations, the argument-block parser, the
// /proc parsers, a fixture /proc tree and a real child process.
#include "processes/ProcessReader.hpp"
#include "processes/ProcessTable.hpp"
#include "base/Text.hpp"
#include "platform/ProcFS.hpp"
#include "processes/DevServer.hpp"
#include "processes/PortReader.hpp"
#include "processes/ProcessClassifier.hpp"

#include "TestSupport.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

ProcessRecord withPath(std::string path, std::string name = "n") {
    ProcessRecord r;
    r.path = std::move(path);
    r.name = std::move(name);
    return r;
}

std::string block(int32_t argc, std::string_view rest) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[size_t(i)] = char((uint32_t(argc) >> (8 * i)) & 0xff);
    b.append(rest);
    return b;
}

} // namespace

TEST(ProcessRecord, KeyTruncatesTheStartTime) {
    ProcessRecord r;
    r.pid = 4242;
    r.startDate = 1700000000.9;
    EXPECT_EQ(r.key(), "4242@1700000000");
}

TEST(ProcessRecord, AppName) {
    const struct {
        std::string path, name, expected;
    } cases[] = {
        {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", "x", "Google Chrome"},
        {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator", "x",
         "Xcode"},
        {"/usr/bin/python3", "x", "python3"},
        {"", "fallback", "fallback"},
        // Linux desktop programs without bundles go through the alias table.
        {"/opt/google/chrome/chrome", "x", "Google Chrome"},
        {"/usr/share/code/code", "x", "Code"},
        {"", "firefox", "Firefox"},
        {"/usr/bin/vim", "vim", "vim"},
    };
    for (const auto& c : cases) EXPECT_EQ(withPath(c.path, c.name).appName(), c.expected) << c.path;
}

TEST(ProcessReader, ParseProcArgs) {
    using V = std::vector<std::string>;
    const struct {
        const char* what;
        std::string bytes;
        V expected;
    } cases[] = {
        {"four bytes only", block(1, ""), {}},
        {"path without terminating zero", block(1, "/bin/x"), {}},
        {"path and zeros, nothing after", block(1, std::string("/bin/x\0\0\0", 9)), {}},
        {"argc 2, three strings", block(2, std::string("/bin/x\0\0a\0b\0c\0", 14)), V{"a", "b"}},
        {"argc 3, two strings", block(3, std::string("/bin/x\0a\0b\0", 11)), V{"a", "b"}},
        {"last argument without zero", block(2, std::string("/bin/x\0a\0bc", 11)), V{"a", "bc"}},
        {"environment not read", block(1, std::string("/bin/x\0a\0HOME=/root\0", 20)), V{"a"}},
        {"invalid UTF-8 replaced", block(1, std::string("/x\0\xff", 4)), V{"\xEF\xBF\xBD"}},
        {"negative argc", block(-1, std::string("/x\0a\0", 5)), V{}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessReader::parseProcArgs(c.bytes), c.expected) << c.what;
}

TEST(ProcessReader, CpuNanosDividesFirst) {
    EXPECT_EQ(ProcessReader::cpuNanos(6, {125, 3}), 250u);
    EXPECT_EQ(ProcessReader::cpuNanos(7, {125, 0}), 875u); // denominator 0 counts as 1
    // Linux: clock ticks with numerator 10^9 / CLK_TCK keep the fraction of a second.
    const auto base = ProcessReader::timebase();
    EXPECT_EQ(base.denominator, 1u);
    EXPECT_EQ(ProcessReader::cpuNanos(1, base), uint64_t(1'000'000'000 / sysconf(_SC_CLK_TCK)));
}

TEST(ProcessReader, NormaliseInterpreterPath) {
    const struct {
        std::string path, name, expected;
    } cases[] = {
        {"/usr/bin/python3.11", "python3", "/usr/bin/python3"},
        {"/usr/bin/python3.11", "python", "/usr/bin/python"},
        {"/usr/bin/python3", "python3", "/usr/bin/python3"},
        {"/usr/bin/python3-config", "python3", "/usr/bin/python3-config"}, // not a version suffix
        {"/usr/bin/nodejs", "node", "/usr/bin/nodejs"},
        {"/usr/bin/gcc-12", "gcc", "/usr/bin/gcc-12"}, // not an interpreter
        {"", "python3", ""},
        // Started through a "#!" line: the process bears the script's name.
        {"/usr/bin/python3.11", "manage.py", "/usr/bin/python3"},
        {"/usr/bin/python3.11", "", "/usr/bin/python3"},
        {"/usr/bin/python3.11", "node", "/usr/bin/python3"},
        {"/usr/bin/python3", "manage.py", "/usr/bin/python3"},
        {"/usr/bin/python3", "python", "/usr/bin/python"},
        {"/usr/bin/ruby3.1", "rails", "/usr/bin/ruby"},
        {"/usr/bin/php8.2", "artisan", "/usr/bin/php"},
        {"/usr/bin/ruby3.1", "ruby", "/usr/bin/ruby"},
        {"/usr/bin/node", "server.js", "/usr/bin/node"},
        {"/usr/bin/python3-config", "tool", "/usr/bin/python3-config"},
        {"/usr/bin/gcc-12", "build.sh", "/usr/bin/gcc-12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessReader::normaliseInterpreterPath(c.path, c.name), c.expected) << c.path << " " << c.name;
}

TEST(ProcFS, ParseStatCountsFromTheLastParenthesis) {
    const auto f = platform::ProcFS::parseStat(
        "77 (a) b) (c d) S 12 77 77 0 -1 4194560 5 0 0 0 250 50 0 0 20 0 1 0 12345 1000 20 18446744073709551615\n");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->comm, "a) b) (c d");
    EXPECT_EQ(f->state, 'S');
    EXPECT_EQ(f->ppid, 12);
    EXPECT_EQ(f->flags, 4194560u);
    EXPECT_EQ(f->utime, 250u);
    EXPECT_EQ(f->stime, 50u);
    EXPECT_EQ(f->starttime, 12345u);
    EXPECT_EQ(f->rss, 20u);
    EXPECT_EQ(f->argStart, 0u); // a short line of an old kernel
    const auto full = platform::ProcFS::parseStat(
        "9 (sh) S 1 9 9 0 -1 4194560 5 0 0 0 2 1 0 0 20 0 1 0 700 1000 20 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 "
        "0 17 3 0 0 0 0 0 93824992 93825000 93825100 140737488 140737500 140737600 140737700 0\n");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->argStart, 140737488u);
    EXPECT_EQ(full->threads, 1u);
    // Parsed into the fields of an earlier line, a short line leaves nothing of it.
    platform::ProcFS::StatFields reused = *full;
    ASSERT_TRUE(platform::ProcFS::parseStat("9 (sh) S 1 9 9 0 -1 4194560 5 0 0 0 2 1 0 0 20 0 7 0 700\n", reused));
    EXPECT_EQ(reused.threads, 7u);
    EXPECT_EQ(reused.rss, 0u);
    EXPECT_EQ(reused.argStart, 0u);
    for (const char* bad : {"", "77 (x", "77 (x) S 1 2", "77 (x) S one 77 77 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5"})
        EXPECT_FALSE(platform::ProcFS::parseStat(bad)) << bad;
}

TEST(ProcFS, KernelThreadsAreToldByTheirFlagsAlone) {
    const struct {
        const char* line;
        bool kernelThread;
    } cases[] = {
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 1 0 0 20 0 1 0 3 0 0\n", true},
        // The name may look like fields and hold ")": the flags come after the last one.
        {"9 (a) S 1 2 3 4 5 2129984) S 1 9 9 0 -1 4194560 0 0 0 0 0 1 0 0 20 0 1 0 3 0 0\n", false},
        {"9 (x) S 1 9 9 0 -1 2129984) S 1 9 9 0 -1 2129984\n", true},
        {"9 (sh) S 1 9 9 0 -1 4194560 5 0 0 0 2 1 0 0 20 0 1 0 700\n", false},
        {"9 (sh) S 1 9 9 0", false},
        {"no parenthesis", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ProcFS::isKernelThread(c.line), c.kernelThread) << c.line;
        if (const auto full = platform::ProcFS::parseStat(c.line)) {
            EXPECT_EQ(bool(full->flags & platform::ProcFS::kernelThreadFlag), c.kernelThread) << c.line;
        }
    }
}

TEST(ProcFS, ParseStatusTakesTheEffectiveUid) {
    const auto s = platform::ProcFS::parseStatus(
        "Name:\tx\nUid:\t1000\t0\t0\t0\nGid:\t1\t1\t1\t1\nRssAnon:\t    6872 kB\nRssFile:\t 99 kB\nVmSwap:\t  12 kB\n");
    EXPECT_EQ(s.effectiveUid, 0u);
    EXPECT_EQ(s.tgid, std::nullopt);
    EXPECT_EQ(platform::ProcFS::parseStatus("Name:\tx\nTgid:\t4242\nPid:\t4250\n").tgid, 4242);
    EXPECT_EQ(s.rssAnonKB, 6872u);
    EXPECT_EQ(s.vmSwapKB, 12u);
    EXPECT_EQ(platform::ProcFS::parseStatus("Name:\tzombie\nState:\tZ\n"), platform::ProcFS::StatusFields{});
}

TEST(ProcFS, ParseStatmAndSwaps) {
    using platform::ProcFS::StatmFields;
    EXPECT_EQ(platform::ProcFS::parseStatm("2760 1160 740 45 0 460 0\n"), (StatmFields{2760, 1160, 740}));
    EXPECT_EQ(platform::ProcFS::parseStatm("0 0 0 0 0 0 0\n"), StatmFields{});
    EXPECT_FALSE(platform::ProcFS::parseStatm("12 x 3\n"));
    EXPECT_FALSE(platform::ProcFS::parseStatm("12 3\n"));

    const std::string header = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    const struct {
        std::string text;
        std::optional<uint64_t> used;
    } cases[] = {
        {header, 0},
        {header + "/dev/zram0                              partition\t8388604\t\t0\t\t100\n", 0},
        {header + "/swap file\\040x                         file\t\t2097148\t\t512\t\t-2\n" +
             "/dev/zram0                              partition\t8388604\t\t1024\t\t100\n",
         1536},
        {"", std::nullopt},
        {header + "/dev/zram0 partition 8388604 lots 100\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ProcFS::parseSwapsUsedKB(c.text), c.used) << c.text;
}

TEST(ProcFS, ParseTheKernelsPidCursor) {
    EXPECT_EQ(platform::ProcFS::parseLastPID("2.45 2.07 3.62 4/5189 12449\n"), 12449);
    EXPECT_EQ(platform::ProcFS::parseLastPID("0.00 0.00 0.00 1/80 0"), 0);
    for (const char* bad : {"", "0.00 0.00 0.00 1/80 x\n", "12449", "0.00 0.00 0.00 1/80 -3\n"})
        EXPECT_FALSE(platform::ProcFS::parseLastPID(bad)) << bad;

    const std::string stat = "cpu  10 0 5 100 0 0 0 0 0 0\ncpu0 10 0 5 100 0 0 0 0 0 0\nintr 5 1 2 2\nctxt 99\n"
                             "btime 1700000000\nprocesses 123456\nprocs_running 2\n";
    EXPECT_EQ(platform::ProcFS::parseForkCount(stat), 123456u);
    EXPECT_FALSE(platform::ProcFS::parseForkCount("cpu  1 2 3\nprocs_running 2\n"));
    EXPECT_FALSE(platform::ProcFS::parseForkCount("cpu 1\nprocesses lots\n"));
}

TEST(ProcFS, SplitCmdline) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(platform::ProcFS::splitCmdline(std::string_view("a\0b c\0\0d\0", 9)), (V{"a", "b c", "", "d"}));
    EXPECT_EQ(platform::ProcFS::splitCmdline(std::string_view("a\0b", 3)), (V{"a", "b"}));
    EXPECT_EQ(platform::ProcFS::splitCmdline(""), V{});
    EXPECT_EQ(platform::ProcFS::parseBootTime("cpu 1 2\nbtime 1700000000\nprocesses 5\n"), 1700000000);
    EXPECT_FALSE(platform::ProcFS::parseBootTime("cpu 1 2\n"));
}

namespace {

// A /proc tree of a few processes with the shapes the live machine rarely shows.
class FixtureProc {
  public:
    FixtureProc() { dir.write("proc/stat", "cpu 1 2 3\nbtime 1700000000\n"); }

    void add(int pid, const std::string& comm, char state, int ppid, uint64_t flags, uint64_t starttime,
             std::optional<std::string> status, std::optional<std::string> exe, std::string cmdline = {}) {
        const std::string p = "proc/" + std::to_string(pid) + "/";
        dir.write(p + "stat", std::to_string(pid) + " (" + comm + ") " + state + " " + std::to_string(ppid) +
                                  " 1 1 0 -1 " + std::to_string(flags) + " 0 0 0 0 250 50 0 0 20 0 1 0 " +
                                  std::to_string(starttime) + " 1000 20 0\n");
        if (status) dir.write(p + "status", *status);
        if (!cmdline.empty()) dir.write(p + "cmdline", cmdline);
        if (exe) std::filesystem::create_symlink(*exe, dir.path() + "/" + p + "exe");
    }
    void relink(int pid, const std::string& exe) {
        const std::string link = dir.path() + "/proc/" + std::to_string(pid) + "/exe";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(exe, link);
    }
    void remove(int pid) { std::filesystem::remove_all(dir.path() + "/proc/" + std::to_string(pid)); }

    static std::string status(uint32_t uid, std::optional<int> rssKB, std::optional<int> swapKB = std::nullopt) {
        std::string s = "Name:\tx\nUid:\t" + std::to_string(uid) + "\t" + std::to_string(uid) + "\t0\t0\n";
        if (rssKB) s += "RssAnon:\t" + std::to_string(*rssKB) + " kB\n";
        if (swapKB) s += "VmSwap:\t" + std::to_string(*swapKB) + " kB\n";
        return s;
    }

    TempDir dir;
};

} // namespace

TEST(ProcessReader, ReadsAFixtureTree) {
    FixtureProc proc;
    proc.add(2, "kthreadd", 'S', 0, 0x00208040, 1, FixtureProc::status(0, std::nullopt), std::nullopt);
    proc.add(100, "systemd", 'S', 1, 0x400100, 50, FixtureProc::status(1000, 4000),
             std::string("/usr/lib/systemd/systemd"));
    proc.add(101, "python3", 'S', 100, 0x400000, 12345, FixtureProc::status(1000, 2000, 500),
             std::string("/usr/bin/python3.11"), std::string("python3\0-m\0http.server\0", 23));
    proc.add(102, "my) (odd name", 'R', 101, 0x400000, 20000, FixtureProc::status(1000, 10),
             std::string("/opt/app/bin/tool (deleted)"), std::string("tool\0--flag\0", 12));
    proc.add(103, "zombie", 'Z', 101, 0x400000, 20001, FixtureProc::status(1000, std::nullopt), std::nullopt);
    proc.add(104, "nomem", 'S', 101, 0x400000, 20002, FixtureProc::status(1000, std::nullopt), std::nullopt);
    proc.add(105, "nostatus", 'S', 101, 0x400000, 20003, std::nullopt, std::nullopt);
    const platform::Root root(proc.dir.path());

    ProcessReader::ArgumentCache cache;
    const auto records = ProcessReader::readAll(cache, root);
    std::map<int32_t, ProcessRecord> byPid;
    for (const auto& r : records) byPid[r.pid] = r;
    ASSERT_EQ(byPid.size(), 5u) << "kernel thread and the process without status are left out";
    EXPECT_FALSE(byPid.count(2));
    EXPECT_FALSE(byPid.count(105));

    const auto& py = byPid.at(101);
    EXPECT_EQ(py.ppid, 1) << "a process adopted by systemd reports parent 1";
    EXPECT_EQ(py.uid, 1000u);
    EXPECT_EQ(py.name, "python3");
    EXPECT_EQ(py.path, "/usr/bin/python3");
    EXPECT_EQ(py.arguments, (std::vector<std::string>{"python3", "-m", "http.server"}));
    EXPECT_DOUBLE_EQ(py.startDate, 1700000000.0 + 123.45);
    EXPECT_EQ(py.key(), "101@1700000123");
    EXPECT_EQ(py.footprint, uint64_t(2500) * 1024);
    EXPECT_EQ(py.cpuNanos, ProcessReader::cpuNanos(300, ProcessReader::timebase()));

    const auto& odd = byPid.at(102);
    EXPECT_EQ(odd.name, "my) (odd name");
    EXPECT_EQ(odd.ppid, 101);
    EXPECT_EQ(odd.path, "/opt/app/bin/tool");
    EXPECT_TRUE(odd.arguments.empty()) << "arguments only for interpreters";

    EXPECT_EQ(byPid.at(103).footprint, 0u) << "a zombie holds no memory";
    EXPECT_FALSE(byPid.at(104).footprint);
    EXPECT_EQ(byPid.at(104).path, "");
    EXPECT_EQ(byPid.at(100).ppid, 1);

    // Cached paths and arguments stay as first read; the cache follows the table.
    EXPECT_EQ(cache.size(), 5u);
    proc.relink(102, "/somewhere/else");
    proc.remove(104);
    const auto again = ProcessReader::readAll(cache, root);
    EXPECT_EQ(again.size(), 4u);
    for (const auto& r : again) {
        if (r.pid == 102) {
            EXPECT_EQ(r.path, "/opt/app/bin/tool");
        }
    }
    EXPECT_EQ(cache.size(), 4u);
    for (const auto& r : again) EXPECT_TRUE(cache.count(r.key()));

    // A single read with a fresh cache sees the new path and the adoption too.
    ProcessReader::ArgumentCache fresh;
    EXPECT_EQ(ProcessReader::read(102, fresh, root)->path, "/somewhere/else");
    EXPECT_EQ(ProcessReader::read(101, fresh, root)->ppid, 1);
    EXPECT_FALSE(ProcessReader::read(2, fresh, root));
    EXPECT_FALSE(ProcessReader::read(999, fresh, root));
}

TEST(ProcessReader, ReadsLongFilesWholeAndScriptsByTheirInterpreter) {
    FixtureProc proc;
    // The memory lines come after the first 4 KiB of status; the command line
    // is longer than one read too.
    std::string status = FixtureProc::status(1000, std::nullopt);
    for (int i = 0; i < 200; ++i) status += "Groups:\t" + std::string(20, '1') + "\n";
    status += "RssAnon:\t100 kB\nVmSwap:\t1 kB\n";
    const std::string longArgument(10000, 'a');
    // A script started through "#!/usr/bin/python3": the kernel names the
    // process after the script and runs the versioned interpreter.
    proc.add(200, "manage.py", 'S', 1, 0x400000, 100, status, std::string("/usr/bin/python3.11"),
             std::string("/usr/bin/python3\0./manage.py\0", 29) + longArgument + std::string(1, '\0'));
    const platform::Root root(proc.dir.path());

    ProcessReader::ArgumentCache cache;
    const auto record = ProcessReader::read(200, cache, root);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->footprint, uint64_t(101) * 1024);
    EXPECT_EQ(record->name, "manage.py");
    EXPECT_EQ(record->path, "/usr/bin/python3");
    EXPECT_EQ(record->arguments, (std::vector<std::string>{"/usr/bin/python3", "./manage.py", longArgument}));
    EXPECT_EQ(ProcessClassifier::classifyOne(*record),
              std::make_pair(Classification{WorkCategory::otherDev, "python3"}, true));
}

TEST(ProcessReader, ATrackerReadsOnlyWhatMayHaveChanged) {
    FixtureProc proc;
    const auto stat = [&](int pid, const std::string& comm, uint64_t starttime, uint64_t rss) {
        proc.dir.write("proc/" + std::to_string(pid) + "/stat",
                       std::to_string(pid) + " (" + comm + ") S 1 1 1 0 -1 4194304 0 0 0 0 250 50 0 0 20 0 1 0 " +
                           std::to_string(starttime) + " 1000 " + std::to_string(rss) + " 0\n");
    };
    proc.add(2, "kthreadd", 'S', 0, 0x00208040, 1, FixtureProc::status(0, std::nullopt), std::nullopt);
    proc.add(100, "systemd", 'S', 1, 0x400100, 50, FixtureProc::status(1000, 4000),
             std::string("/usr/lib/systemd/systemd"));
    proc.add(101, "python3", 'S', 100, 0x400000, 12345, FixtureProc::status(1000, 2000),
             std::string("/usr/bin/python3.11"), std::string("python3\0-m\0http.server\0", 23));
    proc.add(102, "vim", 'S', 100, 0x400000, 20000, FixtureProc::status(1000, 10), std::string("/usr/bin/vim"));
    const platform::Root root(proc.dir.path());
    const auto of = [](const std::vector<ProcessRecord>& records, int32_t pid) {
        for (const auto& r : records)
            if (r.pid == pid) return r;
        return ProcessRecord{};
    };

    // The first reading gives what the plain reader gives.
    ProcessReader::Tracker tracker(true);
    ProcessReader::ArgumentCache cache;
    const auto first = ProcessReader::readAll(tracker, root);
    EXPECT_EQ(first, ProcessReader::readAll(cache, root));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(tracker.size(), 4u) << "the kernel thread is remembered";
    EXPECT_EQ(tracker.openFiles(), 3u) << "one stat file per process, none for the kernel thread";

    // A kernel thread is not read again while its folder stays.
    proc.dir.write("proc/2/stat", "2 (kthreadd) S 1 1 1 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 1 1000 20 0\n");
    // The status stands while the resident size in stat holds still …
    proc.dir.write("proc/101/status", FixtureProc::status(0, 9000));
    auto second = ProcessReader::readAll(tracker, root);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(of(second, 101).uid, 1000u);
    EXPECT_EQ(of(second, 101).footprint, uint64_t(2000) * 1024);
    EXPECT_EQ(of(second, 101).arguments, (std::vector<std::string>{"python3", "-m", "http.server"}));
    // … and is read again once it moves; CPU times come from stat every time.
    stat(101, "python3", 12345, 21);
    second = ProcessReader::readAll(tracker, root);
    EXPECT_EQ(of(second, 101).uid, 0u);
    EXPECT_EQ(of(second, 101).footprint, uint64_t(9000) * 1024);
    EXPECT_EQ(of(second, 101).ppid, 1);
    EXPECT_EQ(of(second, 101).path, "/usr/bin/python3") << "the program is the same: its path is kept";

    // A new program under the same pid (exec) is read afresh, status included.
    proc.relink(101, "/usr/bin/node");
    proc.dir.write("proc/101/status", FixtureProc::status(1000, 500));
    proc.dir.write("proc/101/cmdline", std::string("node\0server.js\0", 15));
    stat(101, "node", 12345, 21);
    second = ProcessReader::readAll(tracker, root);
    EXPECT_EQ(of(second, 101).name, "node");
    EXPECT_EQ(of(second, 101).path, "/usr/bin/node");
    EXPECT_EQ(of(second, 101).arguments, (std::vector<std::string>{"node", "server.js"}));
    EXPECT_EQ(of(second, 101).footprint, uint64_t(500) * 1024);

    // A process that ends takes its open file with it.
    proc.remove(102);
    EXPECT_EQ(ProcessReader::readAll(tracker, root).size(), 2u);
    EXPECT_EQ(tracker.openFiles(), 2u);
    EXPECT_EQ(tracker.size(), 3u);

    // Without open files the readings are the same; another root starts over.
    proc.add(2, "kthreadd", 'S', 0, 0x00208040, 1, std::nullopt, std::nullopt);
    ProcessReader::Tracker plain;
    EXPECT_EQ(ProcessReader::readAll(plain, root), ProcessReader::readAll(tracker, root));
    EXPECT_EQ(plain.openFiles(), 0u);
    TempDir empty;
    EXPECT_TRUE(ProcessReader::readAll(tracker, platform::Root(empty.path())).empty());
    EXPECT_EQ(tracker.openFiles(), 0u);
    EXPECT_EQ(tracker.size(), 0u);
}

// Without swap in use a tracker takes a process's moved memory from statm
// and its owner from status, once per process and again after five minutes;
// with swap in use, or when statm can't tell, from status as the plain reader.
TEST(ProcessReader, ATrackerReadsMovedMemoryFromStatmWhileNoSwapIsInUse) {
    FixtureProc proc;
    const std::string header = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    proc.dir.write("proc/swaps", header);
    const uint64_t pageKB = platform::ProcFS::pageSize() / 1024;
    const auto stat = [&](uint64_t starttime, uint64_t rss) {
        proc.dir.write("proc/101/stat", "101 (python3) S 1 1 1 0 -1 4194304 0 0 0 0 250 50 0 0 20 0 1 0 " +
                                            std::to_string(starttime) + " 1000 " + std::to_string(rss) + " 0\n");
    };
    const auto statm = [&](uint64_t anonKB, uint64_t sharedPages) {
        proc.dir.write("proc/101/statm", "9000 " + std::to_string(anonKB / pageKB + sharedPages) + " " +
                                             std::to_string(sharedPages) + " 1 0 500 0\n");
    };
    proc.add(101, "python3", 'S', 1, 0x400000, 12345, FixtureProc::status(1000, 2000, 0),
             std::string("/usr/bin/python3"));
    stat(12345, 600);
    statm(2000, 100);
    const platform::Root root(proc.dir.path());
    const auto one = [](const std::vector<ProcessRecord>& records) {
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? ProcessRecord{} : records.front();
    };
    ProcessReader::Tracker tracker(true);
    auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(one(ProcessReader::readAll(tracker, root, now)).footprint, uint64_t(2000) * 1024);

    // Memory moved: statm tells it, and the owner stands.
    proc.dir.write("proc/101/status", FixtureProc::status(0, 9000, 0));
    statm(3000, 120);
    stat(12345, 700);
    now += std::chrono::seconds(10);
    auto r = one(ProcessReader::readAll(tracker, root, now));
    EXPECT_EQ(r.footprint, uint64_t(3000) * 1024);
    EXPECT_EQ(r.uid, 1000u);
    EXPECT_EQ(tracker.openFiles(), 2u) << "statm stays open beside stat";
    // Memory that moved with the resident size holding still shows within a minute.
    statm(3200, 100);
    now += std::chrono::seconds(10);
    EXPECT_EQ(one(ProcessReader::readAll(tracker, root, now)).footprint, uint64_t(3000) * 1024);
    now += std::chrono::seconds(60);
    EXPECT_EQ(one(ProcessReader::readAll(tracker, root, now)).footprint, uint64_t(3200) * 1024);
    // A changed owner shows within five minutes, with status's memory.
    now += std::chrono::minutes(5);
    r = one(ProcessReader::readAll(tracker, root, now));
    EXPECT_EQ(r.uid, 0u);
    EXPECT_EQ(r.footprint, uint64_t(9000) * 1024);

    // Memory let go (statm all zeros) is asked through status.
    proc.dir.write("proc/101/status", FixtureProc::status(0, 40, 0));
    proc.dir.write("proc/101/statm", "0 0 0 0 0 0 0\n");
    stat(12345, 0);
    now += std::chrono::seconds(10);
    EXPECT_EQ(one(ProcessReader::readAll(tracker, root, now)).footprint, uint64_t(40) * 1024);

    // With swap in use, moved memory comes from status, VmSwap counted.
    proc.dir.write("proc/swaps", header + "/dev/zram0 partition 8388604 4 100\n");
    proc.dir.write("proc/101/status", FixtureProc::status(1000, 50, 7));
    statm(3000, 120);
    stat(12345, 900);
    now += std::chrono::seconds(10);
    r = one(ProcessReader::readAll(tracker, root, now));
    EXPECT_EQ(r.footprint, uint64_t(50 + 7) * 1024);
    EXPECT_EQ(r.uid, 1000u);

    // A new process under the same pid is read afresh, its owner included.
    proc.dir.write("proc/swaps", header);
    proc.remove(101);
    proc.add(101, "python3", 'S', 1, 0x400000, 99999, FixtureProc::status(0, 70, 0), std::string("/usr/bin/python3"));
    stat(99999, 900);
    statm(3000, 120);
    now += std::chrono::seconds(10);
    r = one(ProcessReader::readAll(tracker, root, now));
    EXPECT_EQ(r.uid, 0u);
    EXPECT_EQ(r.footprint, uint64_t(70) * 1024);
    ProcessReader::ArgumentCache cache;
    EXPECT_EQ(r, one(ProcessReader::readAll(cache, root)));
    EXPECT_EQ(tracker.openFiles(), 1u) << "the old process's files are closed";
    proc.remove(101);
    EXPECT_TRUE(ProcessReader::readAll(tracker, root, now).empty());
    EXPECT_EQ(tracker.openFiles(), 0u);
}

// A live process whose memory grows between readings is read as its status
// gives it, whichever file the tracker asked.
TEST(ProcessReaderLive, ATrackerFollowsGrowingMemory) {
    const std::string code = "import time\nchunks = []\nfor i in range(6):\n"
                             "    chunks.append(bytearray(b'x' * (8 << 20)))\n    time.sleep(0.2)\ntime.sleep(120)\n";
    ChildProcess child({"python3", "-c", code});
    const auto fromStatus = [&]() -> std::optional<uint64_t> {
        std::ifstream in("/proc/" + std::to_string(child.pid()) + "/status");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto status = platform::ProcFS::parseStatus(text);
        if (!status.rssAnonKB) return std::nullopt;
        return (*status.rssAnonKB + status.vmSwapKB.value_or(0)) * 1024;
    };
    ProcessReader::Tracker tracker(true);
    uint64_t seen = 0;
    bool grown = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto before = fromStatus();
            std::optional<uint64_t> footprint;
            for (const auto& r : ProcessReader::readAll(tracker))
                if (r.pid == child.pid() && r.name == "python3") footprint = r.footprint;
            const auto after = fromStatus();
            if (!footprint) return false;
            grown = grown || (seen > 0 && *footprint > seen);
            seen = *footprint;
            // Done once it has grown to its end and holds still; a figure
            // read while memory moves may lag a reading behind.
            return before && before == after && *footprint >= (48u << 20) && *footprint == *before;
        },
        30))
        << "child's memory not seen growing to its end, or read other than its status says";
    EXPECT_TRUE(grown) << "read more than once while growing";
}

TEST(ProcessReaderLive, ATrackerReadsTheMachineAsThePlainReader) {
    ProcessReader::Tracker tracker(true);
    ProcessReader::ArgumentCache cache;
    for (int round = 0; round < 3; ++round) {
        const auto tracked = ProcessReader::readAll(tracker);
        const auto plain = ProcessReader::readAll(cache);
        std::map<int32_t, const ProcessRecord*> byPid;
        for (const auto& r : plain) byPid[r.pid] = &r;
        size_t matched = 0;
        for (const auto& r : tracked) {
            const auto other = byPid.find(r.pid);
            // Came or went in between (an ending process has no exe link left),
            // or replaced itself by another program (an exec keeps pid and start).
            if (other == byPid.end() || other->second->key() != r.key() || other->second->path.empty() ||
                other->second->name != r.name)
                continue;
            ++matched;
            EXPECT_EQ(r.uid, other->second->uid) << r.pid;
            EXPECT_EQ(r.path, other->second->path) << r.pid;
            EXPECT_EQ(r.arguments, other->second->arguments) << r.pid;
        }
        EXPECT_GT(matched, tracked.size() / 2);
        bool self = false;
        for (const auto& r : tracked) self = self || r.pid == getpid();
        EXPECT_TRUE(self);
    }
    EXPECT_GT(tracker.openFiles(), 0u);
}

namespace {

std::optional<ProcessRecord> recordOf(const std::vector<ProcessRecord>& records, int32_t pid) {
    for (const auto& r : records)
        if (r.pid == pid) return r;
    return std::nullopt;
}

// The thread ids of a process, its own pid left out.
std::vector<int32_t> threadsOf(int32_t pid) {
    std::vector<int32_t> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        if (const int32_t tid = std::stoi(entry.path().filename().string()); tid != pid) out.push_back(tid);
    return out;
}

// The state letter of a process's stat, or '?'.
char stateOf(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto stat = platform::ProcFS::parseStat(text);
    return stat ? stat->state : '?';
}

} // namespace

// A tracker on the machine's /proc lists it whole only now and then, and
// between listings looks for new processes where the kernel's pid cursor
// moved: a process started between two readings is in the second, one that
// ended (and was reaped) is not, and a thread started meanwhile, reachable as
// /proc/TID too, is no process.
TEST(ProcessReaderLive, ATrackerFindsProcessesThatStartAndEndBetweenReadings) {
    ProcessReader::Tracker tracker(true);
    ProcessReader::readAll(tracker);
    ChildProcess threaded({"python3", "-c",
                           "import threading, time\n"
                           "for i in range(40):\n"
                           "    threading.Thread(target=time.sleep, args=(120,), daemon=True).start()\n"
                           "    time.sleep(0.05)\n"
                           "time.sleep(120)\n"});
    std::unique_ptr<ChildProcess> previous;
    int32_t ended = 0;
    size_t withoutListing = 0, threads = 0;
    for (int round = 0; round < 300 && (withoutListing < 10 || threads < 20); ++round) {
        auto child = std::make_unique<ChildProcess>(std::vector<std::string>{"sleep", "120"});
        const size_t listings = tracker.listings();
        const auto records = ProcessReader::readAll(tracker);
        if (tracker.listings() == listings) ++withoutListing;
        EXPECT_TRUE(recordOf(records, child->pid())) << "started before the reading: " << child->pid();
        if (ended) {
            EXPECT_FALSE(recordOf(records, ended)) << "ended before the reading: " << ended;
        }
        EXPECT_TRUE(recordOf(records, threaded.pid()));
        const auto tids = threadsOf(threaded.pid());
        threads = tids.size();
        for (const int32_t tid : tids) EXPECT_FALSE(recordOf(records, tid)) << "a thread read as a process: " << tid;
        if (previous) {
            ended = previous->pid();
            previous->kill(SIGKILL);
            ASSERT_TRUE(previous->wait(10));
        }
        previous = std::move(child);
        sleepSeconds(0.02);
    }
    EXPECT_GE(threads, 20u);
    // Forks in a pid namespace above this one (the host of a container) count
    // as forks but hand out no pid here, so every reading lists /proc there.
    if (withoutListing == 0) GTEST_SKIP() << "every reading listed /proc whole: forks outside this pid namespace";
    EXPECT_GE(withoutListing, 10u);
}

// A pid reused by a new process between two readings gives the new process,
// read afresh, and not the ended one, whether the reading listed /proc or
// looked only where the pid cursor moved (which of the two it does is
// decided by planListing, whose table holds every case; forks elsewhere on a
// busy machine make it list); set up in a pid namespace of its own, where
// the cursor can be moved at will.
TEST(ProcessReaderLive, ATrackerReadsAPidReusedBetweenReadingsAfresh) {
    auto run = runInOwnPidNamespace("tracker_reuse_probe");
    if (!run.possible) GTEST_SKIP() << "no pid namespace with a settable next pid here";
    ASSERT_TRUE(run.status && WIFEXITED(*run.status)) << "the probe did not end";
    ASSERT_EQ(WEXITSTATUS(*run.status), 0) << "the pid was not reused as set up";
    auto& seen = run.seen;
    EXPECT_EQ(seen["fresh"], "1") << "the new process under the reused pid is missing";
    EXPECT_EQ(seen["stale"], "0") << "the ended process is still shown";
    EXPECT_EQ(seen["others"], "1") << "a process started meanwhile is missing";
    RecordProperty("looked_without_listing", seen["looked"]);
}

// A process that has not run since the last reading keeps its stat, but one
// that ran is read again, and one whose parent ended, which the kernel gives
// another parent without it running, is read again too: while the parent
// waits as a zombie and after it is gone.
TEST(ProcessReaderLive, ATrackerReadsAgainWhatRanOrLostItsParent) {
    const std::string code = "import signal, time\n"
                             "def burn(*_):\n"
                             "    t = time.process_time()\n"
                             "    while time.process_time() - t < 0.3: pass\n"
                             "    print('burnt', flush=True)\n"
                             "signal.signal(signal.SIGUSR1, burn)\n"
                             "print('ready', flush=True)\n"
                             "while True: signal.pause()\n";
    TempDir dir;
    const std::string ready = dir.file("ready");
    ChildProcess parent({"/bin/sh", "-c", "python3 -c \"$0\" > '" + ready + "' & exec sleep 120", code});
    ProcessReader::raiseFileLimit(); // as the app does: room for two kept files per process
    ProcessReader::Tracker tracker(true);
    std::optional<ProcessRecord> child;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream in(ready);
            std::string line;
            if (!std::getline(in, line) || line != "ready") return false;
            for (const auto& r : ProcessReader::readAll(tracker))
                if (r.ppid == parent.pid() && r.name == "python3") child = r;
            return bool(child);
        },
        30))
        << "the parent's python3 child not seen";
    struct Cleanup {
        int32_t pid;
        ~Cleanup() { ::kill(pid, SIGKILL); }
    } cleanup{child->pid};
    const auto readChild = [&] { return recordOf(ProcessReader::readAll(tracker), child->pid); };

    // Asleep: what the tracker gives is what a fresh reading gives.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readChild());
    ProcessReader::ArgumentCache cache;
    const auto fresh = ProcessReader::read(child->pid, cache);
    ASSERT_TRUE(fresh);
    auto tracked = readChild();
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->cpuNanos, fresh->cpuNanos);
    EXPECT_EQ(tracked->ppid, parent.pid());

    // It runs: its CPU time shows in the next reading.
    const uint64_t before = tracked->cpuNanos.value_or(0);
    ASSERT_EQ(::kill(child->pid, SIGUSR1), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream in(ready);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("burnt") != std::string::npos && stateOf(child->pid) == 'S';
        },
        30));
    tracked = readChild();
    ASSERT_TRUE(tracked);
    EXPECT_GE(tracked->cpuNanos.value_or(0), before + 200'000'000u) << "the CPU time it burnt not seen";
    EXPECT_EQ(tracked->cpuNanos, ProcessReader::read(child->pid, cache)->cpuNanos);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readChild());

    // Its parent ends and waits as a zombie: the next reading tells the new parent.
    parent.kill(SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return stateOf(parent.pid()) == 'Z'; }, 30));
    tracked = readChild();
    ASSERT_TRUE(tracked);
    EXPECT_NE(tracked->ppid, parent.pid());
    const int32_t adopter = tracked->ppid;
    // Reaped, the parent is gone from the readings, the child stays with its new parent.
    ASSERT_TRUE(parent.wait(10));
    const auto records = ProcessReader::readAll(tracker);
    EXPECT_FALSE(recordOf(records, parent.pid()));
    ASSERT_TRUE(recordOf(records, child->pid));
    EXPECT_EQ(recordOf(records, child->pid)->ppid, adopter);
    EXPECT_EQ(recordOf(records, child->pid)->cpuNanos, ProcessReader::read(child->pid, cache)->cpuNanos);
}

// The soft limit of open files goes up to the hard one (capped), and a
// tracker made after that keeps every stat file open, above the descriptors
// select() can watch; with a tight limit it keeps half the limit.
TEST(ProcessReaderTracker, KeepsFilesWithinTheRaisedLimit) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = std::min<rlim_t>(before.rlim_max, 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    {
        ProcessReader::Tracker tracker(true);
        ProcessReader::readAll(tracker);
        EXPECT_LE(tracker.openFiles(), size_t(tight.rlim_cur / 2));
    }

    const uint64_t raised = ProcessReader::raiseFileLimit(4096);
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(raised, uint64_t(now.rlim_cur));
    EXPECT_EQ(uint64_t(now.rlim_cur), std::min<uint64_t>(uint64_t(before.rlim_max), 4096));
    EXPECT_EQ(ProcessReader::raiseFileLimit(100), raised) << "never lowered";
    {
        // A process first met keeps at most its stat file: many such end
        // before the next reading.
        ProcessReader::Tracker tracker(true);
        ProcessReader::readAll(tracker);
        EXPECT_LE(tracker.openFiles(), tracker.size()) << "a schedstat file kept at the first meeting";
    }
    if (now.rlim_cur >= 4096) {
        // A program with 400 files of its own: the kept files fill the
        // descriptors up to 512 and go above 1024 past that, so half of
        // those select() can watch stay free.
        // A process first met keeps only a file that opened where it may
        // stay: none is moved up at the first reading, those of the
        // processes still there are at the second.
        std::vector<int> own;
        for (int i = 0; i < 400; ++i) own.push_back(::dup(0));
        const auto filesAbove = [](int from) {
            int open = 0;
            for (int fd = from; fd < from + 8192; ++fd) open += ::fcntl(fd, F_GETFD) >= 0;
            return open;
        };
        {
            ProcessReader::Tracker tracker(true);
            ProcessReader::readAll(tracker);
            EXPECT_EQ(filesAbove(1024), 0) << "a file moved up at the first meeting";
            const auto records = ProcessReader::readAll(tracker);
            EXPECT_GE(tracker.openFiles(), std::min<size_t>(records.size(), size_t(now.rlim_cur / 2)));
            if (records.size() > 150) {
                EXPECT_GT(filesAbove(1024), 0);
            }
            int free = 0;
            for (int fd = 0; fd < 1024; ++fd) free += ::fcntl(fd, F_GETFD) < 0;
            EXPECT_GE(free, 512);
        }
        for (const int fd : own) ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST(ProcessReader, EmptyTreeGivesEmptyReading) {
    TempDir empty;
    const platform::Root root(empty.path());
    ProcessReader::ArgumentCache cache{{"1@1", {.name = "x", .argStart = 0, .path = "/x", .arguments = {}}}};
    EXPECT_TRUE(ProcessReader::readAll(cache, root).empty());
    EXPECT_TRUE(cache.empty());
    EXPECT_TRUE(ProcessReader::allPIDs(root).empty());
}

TEST(ProcessReaderLive, ReadsAPythonChild) {
    // Burns 0.4 s of CPU time, not of wall time: on a loaded machine a
    // wall-clock loop may get too little CPU to reach the figure checked below.
    const std::string code = "import time\nb = b'x' * (32 << 20)\nt = time.process_time()\n"
                             "while time.process_time() - t < 0.4: pass\ntime.sleep(120)\n";
    TempDir cwd;
    ChildProcess child({"python3", "-c", code}, cwd.path());
    std::optional<ProcessRecord> record;
    ASSERT_TRUE(waitUntil(
        [&] {
            ProcessReader::ArgumentCache cache; // fresh: the child execs through wrappers first
            record = ProcessReader::read(child.pid(), cache);
            return record && record->name == "python3" && record->footprint >= (32u << 20) &&
                   record->cpuNanos >= 300'000'000u;
        },
        30))
        << "child not seen with its memory and CPU";
    EXPECT_EQ(record->ppid, getpid());
    EXPECT_EQ(record->uid, geteuid());
    EXPECT_EQ(Text::lastPathComponent(record->path), "python3");
    ASSERT_EQ(record->arguments.size(), 3u);
    EXPECT_EQ(Text::lastPathComponent(record->arguments[0]), "python3");
    EXPECT_EQ(record->arguments[1], "-c");
    EXPECT_EQ(record->arguments[2], code);
    EXPECT_NEAR(record->startDate, Time::now(), 60);
    EXPECT_EQ(ProcessReader::workingDirectory(child.pid()), std::filesystem::canonical(cwd.path()).string());

    ProcessReader::ArgumentCache cache;
    const auto all = ProcessReader::readAll(cache);
    bool seen = false, self = false;
    for (const auto& r : all) {
        seen = seen || (r.pid == child.pid() && r.arguments == record->arguments);
        self = self || r.pid == getpid();
        EXPECT_GT(r.pid, 0);
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(self);
    EXPECT_EQ(cache.size(), all.size());
    EXPECT_FALSE(ProcessReader::workingDirectory(0));
}

TEST(ProcessReaderLive, AProgramThatReplacesItselfIsReadAfresh) {
    // A wrapper that execs its real program keeps its pid and start time; the
    // cache must not keep the wrapper's path and missing arguments for life.
    TempDir dir;
    const std::string gate = dir.file("go");
    const std::string script = "while [ ! -e '" + gate + "' ]; do sleep 0.05; done; exec /bin/sleep 120";
    ChildProcess child({"/bin/sh", "-c", script});
    ProcessReader::ArgumentCache cache;
    std::optional<ProcessRecord> before;
    ASSERT_TRUE(
        waitUntil([&] { return (before = ProcessReader::read(child.pid(), cache)) && before->name == "sh"; }, 30));
    EXPECT_TRUE(before->arguments.empty());

    dir.write("go", "");
    std::optional<ProcessRecord> after;
    ASSERT_TRUE(
        waitUntil([&] { return (after = ProcessReader::read(child.pid(), cache)) && after->name == "sleep"; }, 30));
    EXPECT_EQ(after->key(), before->key());
    EXPECT_NE(after->path, before->path);
    EXPECT_EQ(Text::lastPathComponent(after->path), "sleep");
}

TEST(ProcessReaderLive, AnExecThatKeepsTheCommandNameIsReadAfresh) {
    // A pyenv-style shim: the name before and after the exec is the same, the
    // program is not.
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("b").c_str(), 0700), 0);
    const std::string wrapper = dir.file("a/worker"), program = dir.file("b/worker");
    ASSERT_TRUE(std::filesystem::copy_file("/bin/sh", wrapper));
    ASSERT_TRUE(std::filesystem::copy_file("/bin/sleep", program));
    const std::string gate = dir.file("go");
    const std::string script = "while [ ! -e '" + gate + "' ]; do sleep 0.05; done; exec '" + program + "' 120";
    ChildProcess child({wrapper, "-c", script});
    ProcessReader::ArgumentCache cache;
    std::optional<ProcessRecord> before;
    ASSERT_TRUE(
        // Mid-exec the kernel already shows the new program but still the
        // forking test's name, so wait until both belong to the wrapper.
        waitUntil(
            [&] {
                return (before = ProcessReader::read(child.pid(), cache)) && before->path == wrapper &&
                       before->name == "worker";
            },
            30));

    dir.write("go", "");
    std::optional<ProcessRecord> after;
    ASSERT_TRUE(
        waitUntil([&] { return (after = ProcessReader::read(child.pid(), cache)) && after->path == program; }, 30));
    EXPECT_EQ(after->key(), before->key());
    EXPECT_EQ(after->name, before->name);
}

TEST(ProcessReaderLive, KernelFilesAreReadWhole) {
    // Status is handed out whole by its first read; the labels of a plain
    // stream read show that nothing was cut off (the values move meanwhile).
    const auto labels = [](std::istream&& in) {
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find(':')));
        return out;
    };
    const platform::ProcFS::ProcRoot proc;
    std::string status;
    ASSERT_TRUE(proc.read(getpid(), "status", status));
    EXPECT_EQ(labels(std::istringstream(status)), labels(std::ifstream("/proc/self/status")));

    // A command line longer than one read.
    const std::string longArgument(20000, 'x');
    ChildProcess child({"/bin/sh", "-c", "while :; do sleep 1; done", "sh", longArgument});
    std::vector<std::string> arguments;
    ASSERT_TRUE(waitUntil(
        [&] {
            arguments = ProcessReader::readArguments(child.pid());
            return arguments.size() == 5 && arguments[0] == "/bin/sh";
        },
        30));
    EXPECT_EQ(arguments[4].size(), longArgument.size());
    EXPECT_EQ(arguments[4], longArgument);
}

TEST(ProcessReaderLive, AScriptStartedThroughItsShebangIsADevelopmentServer) {
    // "./manage.py runserver" with "#!/usr/bin/python3": the kernel runs the
    // versioned interpreter under the script's name.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 here";
    TempDir dir;
    dir.write("manage.py",
              "#!/usr/bin/python3\n"
              "import os, socket, time\n"
              "s = socket.socket()\n"
              "s.bind(('127.0.0.1', 0))\n"
              "s.listen()\n"
              "with open('port.tmp', 'w') as f: f.write(str(s.getsockname()[1]))\n"
              "os.rename('port.tmp', 'port')\n"
              "time.sleep(120)\n",
              0755);
    ChildProcess child({"./manage.py", "runserver"}, dir.path());
    std::string port;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream in(dir.file("port"));
            return bool(in >> port) || !child.running();
        },
        30));
    ASSERT_TRUE(child.running()) << "the script did not start";

    ProcessReader::ArgumentCache cache;
    const auto record = ProcessReader::read(child.pid(), cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "manage.py");
    EXPECT_EQ(record->path, "/usr/bin/python3");
    EXPECT_EQ(record->arguments, (std::vector<std::string>{"/usr/bin/python3", "./manage.py", "runserver"}));
    EXPECT_EQ(ProcessClassifier::classifyOne(*record).first, (Classification{WorkCategory::otherDev, "python3"}));

    const auto list = ProcessReader::readAll(cache);
    DevServerBuilder::PortsMap ports;
    for (const auto& r : list)
        if (DevServerBuilder::shouldReadPorts(r, geteuid())) ports[r.pid] = PortReader::listeningPorts(r.pid);
    const ProcessTable table(list, {});
    auto found = DevServerBuilder::candidates(table, ports);
    DevServerBuilder::Directories directories;
    for (const int32_t pid : found.directories) directories[pid] = ProcessReader::workingDirectory(pid);
    const auto servers = DevServerBuilder::from(table, std::move(found.candidates), directories,
                                                [](const ProcessRecord&) { return std::optional<ProcessOrigin>(); });
    const auto server = std::find_if(servers.begin(), servers.end(), [&](auto& s) { return s.pid == child.pid(); });
    ASSERT_NE(server, servers.end());
    EXPECT_EQ(server->serverKind, "Django");
    EXPECT_EQ(server->ports, (std::vector<ListeningPort>{{uint16_t(std::stoi(port)), true}}));
}
