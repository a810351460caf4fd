// Hub operations with an injected clock and stand-in process probes:
// registration and expiry, the heavy-job slot and its queue, messages.
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

using namespace tolvane;

namespace {

constexpr TimePoint T0 = 1772355600; // 2026-03-01T09:00:00Z

// What the stand-in probes report: pids whose process has ended, and the jobs
// running under a session pid.
struct FakeMachine {
    std::set<int32_t> ended;
    std::map<int32_t, std::vector<std::string>> jobs;
};

class AgentHubTest : public ::testing::Test {
  protected:
    AgentHubTest() : machine(std::make_shared<FakeMachine>()), hub(dir.path() + "/agents", checks(machine)) {}

    static HubChecks checks(std::shared_ptr<FakeMachine> m) {
        return HubChecks{[m](const ProcessIdentity& id) { return !m->ended.count(id.pid); },
                         [m](const ProcessIdentity& id) {
                             const auto it = m->jobs.find(id.pid);
                             return it == m->jobs.end() ? std::vector<std::string>{} : it->second;
                         }};
    }

    // Registers an agent whose MCP server has pid `pid` and whose session has pid `pid` + 1000.
    std::string reg(int32_t pid, TimePoint now, const std::string& tool = "claude",
                    const std::string& project = "proj") {
        const auto result = hub.registerAgent(tool, project, std::nullopt, pid, ProcessIdentity{pid, 100, 0},
                                              ProcessIdentity{pid + 1000, 90, 0}, now);
        EXPECT_TRUE(std::holds_alternative<AgentHub::Registered>(result));
        return std::get<AgentHub::Registered>(result).agent.id;
    }

    AgentHub::SlotResult acquire(const std::string& id, HeavyKind kind, TimePoint now, double ttl = 900) {
        return hub.acquireSlot(id, kind, ttl, 1, now);
    }

    static std::string granted(const AgentHub::SlotResult& r) {
        if (const auto* g = std::get_if<AgentHub::Granted>(&r)) return g->slot.id;
        ADD_FAILURE() << "not granted";
        return {};
    }

    static AgentHub::Queued queued(const AgentHub::SlotResult& r) {
        if (const auto* q = std::get_if<AgentHub::Queued>(&r)) return *q;
        ADD_FAILURE() << "not queued";
        return {};
    }

    test::TempDir dir;
    std::shared_ptr<FakeMachine> machine;
    AgentHub hub;
};

} // namespace

TEST_F(AgentHubTest, RegistrationRefreshesTheSameServerAndCutsTexts) {
    const std::string tool50(50, 't'), project100(100, 'p');
    const auto first =
        hub.registerAgent(tool50, project100, std::string(250, 'x'), 10, ProcessIdentity{10, 1, 2}, std::nullopt, T0);
    const AgentRecord a = std::get<AgentHub::Registered>(first).agent;
    EXPECT_EQ(a.id, "a1");
    EXPECT_EQ(a.tool, std::string(40, 't'));
    EXPECT_EQ(a.project, std::string(80, 'p'));
    EXPECT_EQ(a.task, std::string(200, 'x'));

    // Same pid, same (cut) tool, same MCP identity: one record, same id, new project, task removed.
    const auto again = hub.registerAgent(tool50, project100 + "-other", std::nullopt, 10, ProcessIdentity{10, 1, 2},
                                         std::nullopt, T0 + 100);
    const AgentRecord b = std::get<AgentHub::Registered>(again).agent;
    EXPECT_EQ(b.id, "a1");
    EXPECT_EQ(b.registeredAt, T0);
    EXPECT_EQ(b.lastSeen, T0 + 100);
    EXPECT_EQ(b.project, std::string(80, 'p'));
    EXPECT_FALSE(b.task);
    EXPECT_EQ(hub.read().agents.size(), 1u);

    // Another tool from the same server, or another MCP identity: a second record.
    EXPECT_EQ(reg(10, T0 + 100, "codex"), "a2");
    EXPECT_EQ(std::get<AgentHub::Registered>(
                  hub.registerAgent(tool50, "p", std::nullopt, 10, ProcessIdentity{10, 1, 9}, std::nullopt, T0 + 100))
                  .agent.id,
              "a3");

    // Limits count user-perceived characters, and four bytes a character:
    // 40 flags of 8 bytes are cut to the 20 that fit in 160 bytes, never in half.
    const std::string flag = "\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3";
    std::string tool;
    for (int i = 0; i < 45; ++i) tool += flag;
    const auto flags = hub.registerAgent(tool, "p", std::nullopt, 77, std::nullopt, std::nullopt, T0 + 100);
    EXPECT_EQ(std::get<AgentHub::Registered>(flags).agent.tool.size(), 20 * flag.size());

    EXPECT_EQ(AgentHub::describe(hub.read(), "a2"), "codex (proj)");
    EXPECT_EQ(AgentHub::describe(hub.read(), "a99"), "a99");
}

TEST_F(AgentHubTest, TwentyAgentsFillTheHubUntilOneTimesOut) {
    const std::string first = reg(1, T0);
    ASSERT_TRUE(std::holds_alternative<AgentHub::Granted>(acquire(first, HeavyKind::gradle, T0, 1800)));
    for (int pid = 2; pid <= 20; ++pid) reg(pid, T0 + 1);
    const auto full =
        hub.registerAgent("claude", "p", std::nullopt, 21, ProcessIdentity{21, 100, 0}, std::nullopt, T0 + 10);
    EXPECT_TRUE(std::holds_alternative<AgentHub::Full>(full));

    // The first agent has been silent for 601 s: expiry drops it and its slot, and the call succeeds.
    const auto later =
        hub.registerAgent("claude", "p", std::nullopt, 21, ProcessIdentity{21, 100, 0}, std::nullopt, T0 + 601);
    EXPECT_TRUE(std::holds_alternative<AgentHub::Registered>(later));
    const HubState state = hub.read();
    EXPECT_EQ(state.agents.size(), 20u);
    EXPECT_TRUE(state.slots.empty());
    EXPECT_EQ(state.released, std::vector<std::string>{"s2"});
}

TEST_F(AgentHubTest, ExpiryByTimeoutAndByEndedServer) {
    const std::string a = reg(1, T0);
    const std::string b = reg(2, T0);
    EXPECT_TRUE(hub.heartbeat(a, T0 + 600));    // exactly 600 s: still there
    EXPECT_FALSE(hub.heartbeat(b, T0 + 600.5)); // b: more than 600 s
    EXPECT_FALSE(hub.heartbeat("a77", T0 + 600.5));

    // An agent whose MCP server ended is dropped at once; a release of its slot is then "already released".
    const std::string c = reg(3, T0 + 700);
    const std::string slot = granted(acquire(c, HeavyKind::docker, T0 + 700));
    machine->ended.insert(3);
    EXPECT_EQ(hub.releaseSlot(c, slot, T0 + 701), AgentHub::ReleaseResult::alreadyReleased);
    EXPECT_FALSE(hub.mine(c, T0 + 701).known);
    // An agent without an MCP identity can only time out.
    hub.registerAgent("manual", "p", std::nullopt, 3, std::nullopt, std::nullopt, T0 + 700);
    EXPECT_EQ(hub.read().agents.size(), 2u);
}

TEST_F(AgentHubTest, LapsedSlotStaysWhileTheSessionStillBuilds) {
    const std::string a = reg(1, T0);
    const std::string slot = granted(acquire(a, HeavyKind::xcodeBuild, T0, 60));
    machine->jobs[1001] = {"Xcode build"};
    hub.heartbeat(a, T0 + 60); // lease lapsed at T0 + 60
    HubState state = hub.read();
    ASSERT_EQ(state.slots.size(), 1u);
    EXPECT_EQ(state.slots[0].expiredBusy, true);
    EXPECT_EQ(state.slots[0].busyWith, std::vector<std::string>{"Xcode build"});
    EXPECT_EQ(hub.task(state.slots[0], state), TaskState::running);

    machine->jobs.clear();
    hub.heartbeat(a, T0 + 120);
    state = hub.read();
    EXPECT_TRUE(state.slots.empty());
    EXPECT_EQ(state.released, std::vector<std::string>{slot});

    // The remembered ids keep only the last 100.
    hub.update(T0 + 120, [](HubState& s) {
        for (int i = 0; i < 150; ++i) AgentHub::remember(s, "x" + std::to_string(i));
    });
    state = hub.read();
    ASSERT_EQ(state.released->size(), 100u);
    EXPECT_EQ(state.released->front(), "x50");
    EXPECT_EQ(state.released->back(), "x149");
}

TEST_F(AgentHubTest, QueueIsServedInOrderWhileWaitersKeepAsking) {
    const std::string a = reg(1, T0, "claude", "alpha");
    const std::string b = reg(2, T0);
    const std::string c = reg(3, T0);
    const std::string slotA = granted(acquire(a, HeavyKind::gradle, T0, 900));

    // B waits behind A's lease.
    AgentHub::Queued q = queued(acquire(b, HeavyKind::npmBuild, T0 + 100));
    EXPECT_EQ(q, (AgentHub::Queued{1, "claude (alpha)", 800}));
    queued(acquire(b, HeavyKind::docker, T0 + 130));
    HubState state = hub.read();
    ASSERT_EQ(state.queue.size(), 1u);
    EXPECT_EQ(state.queue[0], (QueueEntry{b, "npm_build", T0 + 100, T0 + 130, 60})); // kind and since stay

    // A releases; C (not queued) asks while B waits: C queues behind B, with no holder.
    EXPECT_EQ(hub.releaseSlot(a, slotA, T0 + 140), AgentHub::ReleaseResult::released);
    EXPECT_EQ(queued(acquire(c, HeavyKind::tests, T0 + 150)), (AgentHub::Queued{2, "the queue", 0}));
    EXPECT_EQ(hub.mine(c, T0 + 150).queuePosition, 2);
    granted(acquire(b, HeavyKind::npmBuild, T0 + 160));
    EXPECT_EQ(hub.read().queue.size(), 1u);
    EXPECT_FALSE(hub.mine(b, T0 + 160).queuePosition);
}

TEST_F(AgentHubTest, SilentHeadLosesItsTurnOnlyAfterTwiceTheRetryInterval) {
    const std::string a = reg(1, T0), b = reg(2, T0), c = reg(3, T0), d = reg(4, T0);
    const std::string slotA = granted(acquire(a, HeavyKind::gradle, T0, 1800));
    queued(acquire(b, HeavyKind::gradle, T0 + 10));
    hub.releaseSlot(a, slotA, T0 + 20);

    // At exactly 120 s of silence B keeps the head.
    EXPECT_EQ(queued(acquire(d, HeavyKind::gradle, T0 + 130)).position, 2);
    // At 121 s C's first request is still judged behind B, but its answer puts it first.
    EXPECT_EQ(queued(acquire(c, HeavyKind::gradle, T0 + 131)).position, 2);
    // B is silent, D asked at 130: D's request now leads the eligible order.
    EXPECT_EQ(AgentHub::eligibleQueue(hub.read(), T0 + 131).front().agentID, d);
    granted(acquire(d, HeavyKind::gradle, T0 + 132));
}

TEST_F(AgentHubTest, SilentHeadMovesBehindANewcomer) {
    const std::string a = reg(1, T0), b = reg(2, T0), c = reg(3, T0);
    const std::string slotA = granted(acquire(a, HeavyKind::gradle, T0, 1800));
    queued(acquire(b, HeavyKind::gradle, T0 + 10));
    hub.releaseSlot(a, slotA, T0 + 20);
    EXPECT_EQ(queued(acquire(c, HeavyKind::gradle, T0 + 131)).position, 1);
    granted(acquire(c, HeavyKind::gradle, T0 + 132));
}

TEST_F(AgentHubTest, OtherKindAndSecondKindOfOneHolder) {
    const std::string a = reg(1, T0), b = reg(2, T0);
    const std::string build = granted(acquire(a, HeavyKind::xcodeBuild, T0));
    queued(acquire(b, HeavyKind::gradle, T0 + 1));
    // "other" is granted despite the held heavy slot, doesn't count, and costs B its queue place.
    granted(acquire(b, HeavyKind::other, T0 + 2));
    EXPECT_TRUE(hub.read().queue.empty());
    // A holder asking for another heavy kind queues behind its own slot; the same kind is already held.
    EXPECT_EQ(queued(acquire(a, HeavyKind::gradle, T0 + 3)).holder, "claude (proj)");
    const auto held = acquire(a, HeavyKind::xcodeBuild, T0 + 4);
    ASSERT_TRUE(std::holds_alternative<AgentHub::AlreadyHeld>(held));
    EXPECT_EQ(std::get<AgentHub::AlreadyHeld>(held).slot.id, build);
    EXPECT_TRUE(std::holds_alternative<AgentHub::UnknownAgent>(acquire("a99", HeavyKind::gradle, T0 + 5)));
}

TEST_F(AgentHubTest, LeaseClampsRenewalsAndTotalLimit) {
    const std::string a = reg(1, T0), b = reg(2, T0);
    struct Case {
        double ttl, lease;
    };
    const Case clamps[] = {{10, 60}, {5000, 1800}, {std::nan(""), 60}, {900, 900}};
    for (const Case& c : clamps) {
        const auto slot = std::get<AgentHub::Granted>(hub.acquireSlot(a, HeavyKind::other, c.ttl, 1, T0)).slot;
        EXPECT_EQ(slot.expiresAt - slot.acquiredAt, c.lease) << c.ttl;
        hub.releaseSlot(a, slot.id, T0);
    }

    // Granted at 10:00; a renewal that would pass 12:00 changes nothing.
    const std::string slot = granted(acquire(a, HeavyKind::gradle, T0, 1800));
    EXPECT_EQ(std::get<AgentHub::Renewed>(hub.renewSlot(a, slot, 60, T0 + 600)).slot.expiresAt,
              T0 + 660);                                     // shortens
    for (TimePoint at = T0 + 650; at < T0 + 6300; at += 500) // keeps the agent and its lease alive
        ASSERT_TRUE(std::holds_alternative<AgentHub::Renewed>(hub.renewSlot(a, slot, 900, at)));
    const auto limited = hub.renewSlot(a, slot, 1800, T0 + 6300); // 11:45
    EXPECT_EQ(limited, AgentHub::RenewResult(AgentHub::TotalLimit{T0 + 7200}));
    EXPECT_EQ(hub.read().slots[0].expiresAt, T0 + 6150 + 900);
    EXPECT_EQ(std::get<AgentHub::Renewed>(hub.renewSlot(a, slot, 900, T0 + 6300)).slot.expiresAt, T0 + 7200);

    EXPECT_EQ(hub.renewSlot(b, slot, 900, T0 + 6300), AgentHub::RenewResult(AgentHub::NotOwner{}));
    EXPECT_EQ(hub.renewSlot(a, "s999", 900, T0 + 6300), AgentHub::RenewResult(AgentHub::NotFound{}));
    EXPECT_EQ(hub.releaseSlot(b, slot, T0 + 6300), AgentHub::ReleaseResult::notOwner);
    EXPECT_EQ(hub.releaseSlot(a, slot, T0 + 6300), AgentHub::ReleaseResult::released);
    EXPECT_EQ(hub.releaseSlot(a, slot, T0 + 6300), AgentHub::ReleaseResult::alreadyReleased);
    EXPECT_EQ(hub.releaseSlot(a, "s999", T0 + 6300), AgentHub::ReleaseResult::notFound);
    EXPECT_EQ(hub.renewSlot(a, slot, 900, T0 + 6300), AgentHub::RenewResult(AgentHub::NotFound{}));
}

TEST_F(AgentHubTest, UserReleaseIsLogged) {
    const std::string a = reg(1, T0, "codex", "web");
    const std::string slot = granted(acquire(a, HeavyKind::docker, T0));
    EXPECT_TRUE(hub.releaseByUser(slot, T0 + 5));
    EXPECT_FALSE(hub.releaseByUser(slot, T0 + 6));
    EXPECT_EQ(hub.releaseSlot(a, slot, T0 + 7), AgentHub::ReleaseResult::alreadyReleased);
    const std::string log = *Files::read(hub.logFile());
    EXPECT_EQ(log, R"({"agent":"user","at":"2026-03-01T09:00:05Z","detail":")" + slot +
                       R"( held by codex (web); processes untouched","tool":"release_by_user"})" + "\n");
}

TEST_F(AgentHubTest, MessagesAreAddressedCutAndCapped) {
    const std::string a = reg(1, T0), b = reg(2, T0), c = reg(3, T0);
    const auto toB = hub.post(a, b, "for b", T0 + 1);
    const auto all = hub.post(a, std::nullopt, std::string(600, 'm'), T0 + 2);
    ASSERT_TRUE(toB && all);
    EXPECT_EQ(all->text.size(), 500u);
    EXPECT_GT(all->seq, toB->seq);

    auto seqs = [](const std::vector<AgentMessage>& list) {
        std::vector<int64_t> out;
        for (const auto& m : list) out.push_back(m.seq);
        return out;
    };
    EXPECT_EQ(seqs(hub.messages(b, 0, T0 + 3)), (std::vector<int64_t>{toB->seq, all->seq}));
    EXPECT_EQ(seqs(hub.messages(c, 0, T0 + 3)), (std::vector<int64_t>{all->seq}));
    EXPECT_TRUE(hub.messages(a, 0, T0 + 3).empty());
    EXPECT_EQ(seqs(hub.messages(b, toB->seq, T0 + 3)), (std::vector<int64_t>{all->seq}));

    // A sender silent for more than 600 s has expired by the time it posts.
    EXPECT_FALSE(hub.post(c, std::nullopt, "late", T0 + 601));
    EXPECT_FALSE(hub.post("a99", std::nullopt, "who", T0 + 1));
}

TEST_F(AgentHubTest, OnlyTheLast200MessagesAreKept) {
    const std::string a = reg(1, T0), b = reg(2, T0);
    int64_t firstSeq = 0;
    for (int i = 0; i < 201; ++i) {
        const auto m = hub.post(a, std::nullopt, "n" + std::to_string(i), T0 + 1);
        if (i == 0) firstSeq = m->seq;
    }
    const auto read = hub.messages(b, 0, T0 + 2);
    ASSERT_EQ(read.size(), 200u);
    EXPECT_GT(read.front().seq, firstSeq);
    EXPECT_EQ(read.front().text, "n1");
    EXPECT_EQ(read.back().text, "n200");
}
