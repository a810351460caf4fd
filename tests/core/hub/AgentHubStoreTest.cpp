// The hub folder on real files: the transaction, damaged state, the event log,
// policy and status files, permissions and the lock wait limit.
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"
#include "HubTestSupport.hpp"
#include "TestSupport.hpp"

#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tolvane;
using test::allAlive;
using test::modeOf;

namespace {

constexpr TimePoint T0 = 1772357400; // 2026-03-01T09:30:00Z

std::vector<std::string> logLines(const AgentHub& hub) {
    std::vector<std::string> lines;
    const std::string text = Files::read(hub.logFile()).value_or("");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

class AgentHubStoreTest : public ::testing::Test {
  protected:
    AgentHubStoreTest() : hub(dir.path() + "/data/agents", allAlive()) {}
    std::string registerOne(TimePoint now, int32_t pid = 1) {
        return std::get<AgentHub::Registered>(
                   hub.registerAgent("claude", "p", std::nullopt, pid, std::nullopt, std::nullopt, now))
            .agent.id;
    }
    test::TempDir dir;
    AgentHub hub;
};

} // namespace

TEST_F(AgentHubStoreTest, FilesAreOwnerOnlyAndUnchangedStateIsNotRewritten) {
    registerOne(T0);
    hub.savePolicy(AgentPolicy{AgentPolicy::Level::readOnly, true});
    MachineStatus status;
    status.measuredAt = T0;
    hub.saveStatus(status);
    hub.log("a1", "heartbeat", "x", T0);
    EXPECT_EQ(modeOf(hub.directory()), 0700u);
    EXPECT_EQ(modeOf(Files::parent(hub.directory())), 0700u);
    for (const std::string& f :
         {hub.stateFile(), hub.policyFile(), hub.statusFile(), hub.logFile(), hub.directory() + "/.lock"})
        EXPECT_EQ(modeOf(f), 0600u) << f;
    // No temporary file stays behind.
    for (const std::string& name : Files::list(hub.directory())) EXPECT_EQ(name.find(".tmp"), std::string::npos);

    struct stat before {
    }, after{};
    ::stat(hub.stateFile().c_str(), &before);
    const HubState seen = hub.update(T0 + 10, [](HubState& s) { return s; });
    ::stat(hub.stateFile().c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino); // a rewrite would have renamed a new file into place
    EXPECT_EQ(seen, hub.read());
    {
        test::ScopedEnv home("HOME", dir.path());
        test::ScopedEnv measurements("TOLVANE_MEASUREMENTS_DIR", std::nullopt);
        test::ScopedEnv empty("TOLVANE_AGENTS_DIR", "");
        EXPECT_EQ(AgentHub::defaultDirectory(), dir.path() + "/.local/share/Tolvane/agents");
        test::ScopedEnv set("TOLVANE_AGENTS_DIR", "elsewhere/hub");
        EXPECT_EQ(AgentHub::defaultDirectory(), "elsewhere/hub");
    }
}

// The file keeps whole seconds: a change it can't show, like a queued agent
// asking again within the same second, is not written.
TEST_F(AgentHubStoreTest, WhatWholeSecondsCannotTellApartIsNotRewritten) {
    const std::string a = registerOne(T0, 1), b = registerOne(T0, 2);
    ASSERT_TRUE(std::holds_alternative<AgentHub::Granted>(hub.acquireSlot(a, HeavyKind::docker, 900, 1, T0 + 0.1)));
    ASSERT_TRUE(std::holds_alternative<AgentHub::Queued>(hub.acquireSlot(b, HeavyKind::docker, 900, 1, T0 + 0.2)));
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(hub.stateFile().c_str(), &st), 0);
        return st.st_ino;
    };
    const auto written = inode();
    const HubState stored = hub.read();
    EXPECT_TRUE(std::holds_alternative<AgentHub::Queued>(hub.acquireSlot(b, HeavyKind::docker, 900, 1, T0 + 0.9)));
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(hub.read(), stored);
    // In the next second the queue's lastAsked moves, and with it the sign of life.
    EXPECT_TRUE(std::holds_alternative<AgentHub::Queued>(hub.acquireSlot(b, HeavyKind::docker, 900, 1, T0 + 1.5)));
    EXPECT_NE(inode(), written);
    EXPECT_EQ(hub.read().queue.at(0).lastAsked, T0 + 1);
    EXPECT_EQ(hub.read().agents.at(1).lastSeen, T0 + 1);
}

TEST_F(AgentHubStoreTest, DamagedStateIsSetAsideWithANoticeAndIdsDoNotRepeat) {
    // The lost state had handed out ids up to a41; the file is cut off mid-way.
    const std::string damaged = R"({"agents":[{"id":"a41","tool":"claude","project":"p","pid":9,"registeredAt":"2026)";
    Files::ensureDirectory(hub.directory());
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), damaged));
    // An earlier set-aside file of the same second must not be replaced.
    const std::string earlier = hub.stateFile() + ".bad-2026-03-01T09-30-00Z";
    ASSERT_TRUE(Files::writeAtomically(earlier, "earlier"));

    const std::string id = registerOne(T0);

    const std::string aside = earlier + "-1";
    EXPECT_EQ(Files::read(aside), damaged);
    EXPECT_EQ(Files::read(earlier), "earlier");
    EXPECT_EQ(Files::read(hub.corruptionNotice()), "state.json.bad-2026-03-01T09-30-00Z-1");
    EXPECT_EQ(modeOf(hub.corruptionNotice()), 0600u);
    const auto last = nlohmann::json::parse(logLines(hub).back());
    EXPECT_EQ(last["tool"], "state");
    EXPECT_EQ(last["agent"], "-");
    EXPECT_EQ(last["detail"], "damaged state.json set aside as state.json.bad-2026-03-01T09-30-00Z-1");

    // The new session's ids start above anything the old one could have handed out.
    const int64_t number = std::stoll(id.substr(1));
    EXPECT_GT(number, 41);
    EXPECT_GT(number, int64_t(T0) - 1);
    EXPECT_EQ(hub.read().agents.size(), 1u);
}

// A hand edit that writes a whole number with a fraction keeps every
// registration: the file is read, not set aside.
TEST_F(AgentHubStoreTest, WholeNumbersWrittenWithAFractionAreReadAsIntegers) {
    const std::string edited =
        R"({"agents":[{"id":"a3","tool":"claude","project":"p","pid":7.0,"registeredAt":"2026-03-01T09:30:00Z",)"
        R"("lastSeen":"2026-03-01T09:30:00Z"}],"messages":[],"queue":[],"seq":4.0,"slots":[]})";
    Files::ensureDirectory(hub.directory());
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), edited));
    EXPECT_EQ(hub.read().seq, 4);
    EXPECT_EQ(registerOne(T0 + 1, 8), "a5");
    const HubState stored = hub.read();
    ASSERT_EQ(stored.agents.size(), 2u);
    EXPECT_EQ(stored.agents[0].id, "a3");
    EXPECT_EQ(stored.agents[0].pid, 7);
    EXPECT_EQ(stored.seq, 5);
    EXPECT_FALSE(Files::exists(hub.corruptionNotice()));
    for (const std::string& name : Files::list(hub.directory())) EXPECT_FALSE(name.starts_with("state.json.bad-"));
}

TEST_F(AgentHubStoreTest, EmptyStateFileIsDamagedAndTheRaisedSequenceIsKept) {
    Files::ensureDirectory(hub.directory());
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), ""));
    // A body that changes nothing still stores the new, raised sequence, so
    // the next transaction can't start again at a1.
    hub.update(T0, [](HubState&) {});
    EXPECT_TRUE(Files::exists(hub.stateFile() + ".bad-2026-03-01T09-30-00Z"));
    const HubState stored = hub.read();
    EXPECT_GE(stored.seq, int64_t(T0));
    EXPECT_GT(std::stoll(registerOne(T0 + 1).substr(1)), int64_t(T0));
    // read() never sets anything aside.
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), "{"));
    EXPECT_EQ(hub.read(), HubState{});
    EXPECT_EQ(Files::read(hub.stateFile()), "{");
    EXPECT_FALSE(hub.hasActiveAgents(T0));
}

TEST_F(AgentHubStoreTest, LogIsHalvedOnALineStartWithoutLosingAppends) {
    Files::ensureDirectory(hub.directory());
    // 1,048,576 bytes: appended to as it is.
    const std::string line(99, 'x');
    std::string body;
    while (body.size() + 100 <= 1048576) body += line + "\n";
    body += std::string(1048576 - body.size() - 1, 'y') + "\n";
    ASSERT_EQ(body.size(), 1048576u);
    ASSERT_TRUE(Files::writeAtomically(hub.logFile(), body));
    hub.log("a1", "heartbeat", std::string(301, 'd'), T0);
    std::string text = *Files::read(hub.logFile());
    EXPECT_EQ(text.substr(0, body.size()), body);
    const auto entry = nlohmann::json::parse(text.substr(body.size()));
    EXPECT_EQ(entry["detail"], std::string(300, 'd'));
    EXPECT_EQ(entry["at"], "2026-03-01T09:30:00Z");

    // Now above 1 MiB: the next line first halves the file, cutting on a line start.
    const size_t sizeBefore = text.size();
    hub.log("a1", "heartbeat", "after", T0);
    text = *Files::read(hub.logFile());
    const auto lines = logLines(hub);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_LE(text.size() - (lines.back().size() + 1), sizeBefore / 2);
    EXPECT_GT(text.size(), sizeBefore / 2 - 100);
    for (size_t i = 0; i + 3 < lines.size(); ++i) ASSERT_EQ(lines[i], line) << i; // no torn first line
    EXPECT_EQ(lines[lines.size() - 3].front(), 'y');
    EXPECT_EQ(nlohmann::json::parse(lines[lines.size() - 2])["detail"], std::string(300, 'd'));
    EXPECT_EQ(nlohmann::json::parse(lines.back())["detail"], "after");
    EXPECT_EQ(modeOf(hub.logFile()), 0600u);
}

// A log past the 16 MiB cap of the state file (several writers logging long
// details for weeks) is halved like any other.
TEST_F(AgentHubStoreTest, ALogOverSixteenMebibytesIsHalvedToo) {
    Files::ensureDirectory(hub.directory());
    const std::string line = std::string(99, 'x') + "\n";
    std::string body;
    body.reserve(17u << 20);
    while (body.size() < (17u << 20)) body += line;
    body += "cut short"; // the last line of a writer that was killed
    ASSERT_TRUE(Files::writeAtomically(hub.logFile(), body));
    hub.log("a1", "heartbeat", "after", T0);
    const auto lines = logLines(hub);
    const size_t size = Files::size(hub.logFile());
    EXPECT_LE(size, body.size() / 2 + 200);
    EXPECT_GE(size, body.size() / 2 - 100);
    for (size_t i = 0; i + 2 < lines.size(); ++i) ASSERT_EQ(lines[i] + "\n", line) << i; // none torn
    EXPECT_EQ(lines[lines.size() - 2], "cut short");
    EXPECT_EQ(nlohmann::json::parse(lines.back())["detail"], "after");
    EXPECT_EQ(modeOf(hub.logFile()), 0600u);
}

// Servers logging at once: a line that crosses a page boundary is copied in
// two steps, and the log's size can end between them while another server
// looks at its last byte. Only a line really cut short (here, by a writer
// killed before the servers started) gets a line end, and no line is empty.
TEST_F(AgentHubStoreTest, ServersLoggingAtOnceLeaveNoEmptyOrTornLine) {
    Files::ensureDirectory(hub.directory());
    ASSERT_TRUE(Files::writeAtomically(hub.logFile(), "{\"agent\":\"a0\"}\ncut short"));
    constexpr int servers = 12, linesEach = 200;
    std::vector<pid_t> children;
    for (int s = 0; s < servers; ++s) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const AgentHub mine(hub.directory(), allAlive());
            for (int i = 0; i < linesEach; ++i)
                mine.log("s" + std::to_string(s), "heartbeat",
                         std::to_string(i) + " " + std::string(100 + (s * 37 + i * 53) % 200, 'x'), T0);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = logLines(hub);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "cut short");
    std::map<std::string, int> next;
    for (size_t i = 2; i < lines.size(); ++i) {
        ASSERT_FALSE(lines[i].empty()) << "an empty line at " << i;
        const auto entry = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_FALSE(entry.is_discarded()) << "a torn line: " << lines[i].substr(0, 60);
        const std::string detail = entry["detail"];
        EXPECT_EQ(detail.substr(0, detail.find(' ')), std::to_string(next[entry["agent"]]++));
    }
    EXPECT_EQ(lines.size(), size_t(2 + servers * linesEach)); // the log stayed under 1 MiB
}

TEST_F(AgentHubStoreTest, LogNotHalvedWhileAnotherWriterHoldsTheLogLock) {
    // A writer that holds the log lock (here: stuck) may be halving the file
    // right now; halving it too would drop whatever that writer keeps.
    Files::ensureDirectory(hub.directory());
    const std::string big = std::string(1048600, 'z') + "\n";
    ASSERT_TRUE(Files::writeAtomically(hub.logFile(), big));
    const int fd = ::open((hub.directory() + "/.log.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    hub.log("a1", "heartbeat", "waited", T0); // gives up waiting and appends
    ::close(fd);
    const std::string text = *Files::read(hub.logFile());
    ASSERT_GT(text.size(), big.size());
    EXPECT_EQ(text.substr(0, big.size()), big);
    EXPECT_EQ(nlohmann::json::parse(text.substr(big.size()))["detail"], "waited");
}

TEST_F(AgentHubStoreTest, PolicyAndStatusFiles) {
    EXPECT_EQ(hub.loadPolicy(), AgentPolicy{}); // missing
    Files::ensureDirectory(hub.directory());
    Files::writeAtomically(hub.policyFile(), R"({"level":"readOnly"})");
    EXPECT_EQ(hub.loadPolicy(), AgentPolicy{}); // damaged counts as the default, coordinate
    hub.savePolicy(AgentPolicy{AgentPolicy::Level::lowRiskActions, true});
    EXPECT_EQ(hub.loadPolicy(), (AgentPolicy{AgentPolicy::Level::lowRiskActions, true}));

    EXPECT_FALSE(hub.freshStatus(15, T0));
    MachineStatus status;
    status.measuredAt = T0;
    status.source = "app";
    hub.saveStatus(status);
    struct Case {
        TimePoint now;
        bool fresh;
    };
    const Case cases[] = {{T0 + 15, true}, {T0 + 15.5, false}, {T0, true}, {T0 - 5, true}, {T0 - 6, false}};
    for (const Case& c : cases) EXPECT_EQ(hub.freshStatus(15, c.now).has_value(), c.fresh) << c.now - T0;
    EXPECT_EQ(hub.freshStatus(15, T0 + 1), status);
    Files::writeAtomically(hub.statusFile(), "{}");
    EXPECT_FALSE(hub.freshStatus(15, T0));
}

TEST_F(AgentHubStoreTest, ActiveAgentsAreReadWithoutExpiry) {
    registerOne(T0);
    EXPECT_TRUE(hub.hasActiveAgents(T0 + 600));
    EXPECT_FALSE(hub.hasActiveAgents(T0 + 600.5));
}

TEST_F(AgentHubStoreTest, LockWaitLimitReportsBusyAndAnUnlimitedHubWaits) {
    Files::ensureDirectory(hub.directory());
    // Another open file description holding the lock stands in for another process.
    const int fd = ::open((hub.directory() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    AgentHub bounded(hub.directory(), allAlive(), 0.2);
    try {
        bounded.update(T0, [&](HubState& s) { s.seq += 1; });
        ADD_FAILURE() << "no HubError";
    } catch (const HubError& e) {
        EXPECT_EQ(e.code(), HubError::Code::busy);
    }
    EXPECT_FALSE(Files::exists(hub.stateFile()));
    // A question stores nothing, so it needs no lock and is answered at once.
    EXPECT_EQ(bounded.update(T0, [](HubState& s) { return s.agents.size(); }), 0u);

    std::atomic<bool> done{false};
    std::thread waiter([&] {
        registerOne(T0);
        done = true;
    });
    test::sleepSeconds(0.2);
    EXPECT_FALSE(done);
    ::flock(fd, LOCK_UN);
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, 30));
    waiter.join();
    ::close(fd);
    EXPECT_EQ(bounded.update(T0, [](HubState& s) { return s.agents.size(); }), 1u);
}

namespace {

// chattr +i makes rename and create fail even for root; not every file system
// or container allows it, so the tests that need it skip without.
bool setImmutable(const std::string& path, bool on) {
    test::ChildProcess chattr({"chattr", on ? "+i" : "-i", path});
    const auto status = chattr.wait(30);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

} // namespace

TEST_F(AgentHubStoreTest, DamagedStateThatCannotBeRenamedIsCopiedAndNeverLost) {
    const std::string damaged = "{\"agents\":";
    Files::ensureDirectory(hub.directory());
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), damaged));
    if (!setImmutable(hub.stateFile(), true)) GTEST_SKIP() << "chattr +i is not available here";

    // The immutable original can't be replaced either: nothing is stored, and the caller hears so.
    EXPECT_THROW(registerOne(T0), HubError);
    // The original stays, so later transactions find it again: no second copy, no second notice.
    const size_t files = Files::list(hub.directory()).size();
    const size_t logged = logLines(hub).size();
    ASSERT_TRUE(Files::writeAtomically(hub.corruptionNotice(), "shown"));
    EXPECT_THROW(registerOne(T0 + 1), HubError);
    EXPECT_EQ(Files::list(hub.directory()).size(), files);
    EXPECT_EQ(logLines(hub).size(), logged);
    EXPECT_EQ(Files::read(hub.corruptionNotice()), "shown");
    ASSERT_TRUE(Files::writeAtomically(hub.corruptionNotice(), "state.json.bad-2026-03-01T09-30-00Z"));
    setImmutable(hub.stateFile(), false);

    const std::string copy = hub.stateFile() + ".bad-2026-03-01T09-30-00Z";
    EXPECT_EQ(Files::read(copy), damaged);
    EXPECT_EQ(Files::read(hub.corruptionNotice()), "state.json.bad-2026-03-01T09-30-00Z");
    EXPECT_EQ(Files::read(hub.stateFile()), damaged); // the immutable original could not be replaced either
}

TEST_F(AgentHubStoreTest, StateFileWeMayNotReadIsSetAsideWithANotice) {
    // Root reads every file, so as root the body runs in a child that gave up
    // its privileges and owns the hub folder; its failures are printed there
    // and its exit status carries them here.
    const auto body = [&] {
        const std::string old = registerOne(T0, 7);
        ASSERT_EQ(::chmod(hub.stateFile().c_str(), 0), 0); // as if left by another user
        const std::string id = registerOne(T0 + 1, 8);
        const HubState state = hub.read();
        ASSERT_EQ(state.agents.size(), 1u);
        EXPECT_EQ(state.agents[0].id, id);
        EXPECT_NE(id, old);                        // no id of the lost state comes back
        EXPECT_EQ(modeOf(hub.stateFile()), 0600u); // a new file of ours
        // The unreadable file is kept under a new name, and the user is told.
        const std::string aside = Files::read(hub.corruptionNotice()).value_or("");
        ASSERT_TRUE(aside.starts_with("state.json.bad-")) << aside;
        const std::string path = hub.directory() + "/" + aside;
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_NE(Files::read(path).value_or("").find(old), std::string::npos);
        EXPECT_EQ(nlohmann::json::parse(logLines(hub).back())["tool"], "state");
    };
    if (::geteuid() != 0) return body();
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(99);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "99: privileges could not be dropped; 1: an expectation failed";
}

TEST_F(AgentHubStoreTest, DamagedStateThatCannotBeSetAsideBlocksWrites) {
    registerOne(T0); // creates the folder, .lock and log.jsonl
    hub.log("-", "test", "x", T0);
    const std::string damaged = "[1,2";
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), damaged));
    if (!setImmutable(hub.directory(), true)) GTEST_SKIP() << "chattr +i is not available here";

    bool ran = false;
    std::optional<HubError::Code> error;
    try {
        hub.update(T0 + 1, [&](HubState& state) {
            ran = true;
            EXPECT_EQ(state.agents.size(), 0u); // a fresh state
            state.seq = 99;
        });
    } catch (const HubError& e) {
        error = e.code();
    }
    const auto names = Files::list(hub.directory());
    setImmutable(hub.directory(), false);

    EXPECT_TRUE(ran);
    EXPECT_EQ(error, HubError::Code::unsaved); // the change was not stored, and the caller hears so
    EXPECT_EQ(Files::read(hub.stateFile()), damaged);
    EXPECT_FALSE(Files::exists(hub.corruptionNotice())); // the notice names only files that exist
    for (const std::string& name : names) EXPECT_EQ(name.find(".bad-"), std::string::npos) << name;
}
