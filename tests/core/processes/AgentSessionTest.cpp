#include "processes/AgentSession.hpp"

#include <gtest/gtest.h>

namespace tolvane {
void PrintTo(const AgentSession& s, std::ostream* os) {
    *os << s.id << " pid " << s.pid << " " << s.tool << " dir " << s.directory.value_or("-") << " fp " << s.footprint
        << " cpu " << s.cpu << " start " << s.startDate << " active " << s.lastActive << " host "
        << s.hostApp.value_or("-");
}
} // namespace tolvane

using namespace tolvane;

namespace {

ProcessRecord proc(int32_t pid, int32_t ppid, std::string path, TimePoint start = 1000,
                   std::optional<uint64_t> footprint = 10, std::vector<std::string> args = {}) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.path = std::move(path);
    r.name = r.path.substr(r.path.rfind('/') + 1);
    r.startDate = start;
    r.footprint = footprint;
    r.arguments = std::move(args);
    return r;
}

// Builds the sessions of a reading and fills in, in the order the builder
// hands them back, what each session needs of its caller (a directory, an
// activity moment), logging every request so tests can check what was asked.
struct Calls {
    std::vector<std::string> log;
    std::vector<AgentSession> build(const std::vector<ProcessRecord>& list, const CPUMap& cpu) {
        auto built = AgentSessionBuilder::from(ProcessTable(list, cpu));
        for (const auto& pending : built.pending) {
            AgentSession& session = built.sessions[pending.session];
            if (pending.directory) {
                log.push_back("dir " + std::to_string(session.pid));
                session.directory = "/work/p" + std::to_string(session.pid);
            }
            log.push_back("active " + session.id);
            session.lastActive = 42.0;
        }
        return built.sessions;
    }
};

const std::string codexApp = "/Applications/Codex.app/Contents/Resources/codex-cli/codex";

} // namespace

TEST(AgentSessionBuilder, EmptyReadingAsksNothing) {
    Calls calls;
    EXPECT_TRUE(calls.build({}, {}).empty());
    EXPECT_TRUE(calls.log.empty());
}

TEST(AgentSessionBuilder, SessionTreesAndNesting) {
    const std::vector<ProcessRecord> list{
        proc(1, 0, "/sbin/init", 1),
        proc(10, 1, "/usr/local/bin/codex", 1000, 100),
        proc(11, 10, "/bin/bash", 1001, 5),
        proc(12, 10, "/usr/local/bin/codex", 1002, 7),        // same agent below: part of pid 10's session
        proc(13, 11, "/usr/local/bin/gemini", 1003, 20),      // another agent: its own session, and counted in 10's
        proc(14, 13, "/usr/bin/node", 1004, std::nullopt),    // no footprint reading
        proc(20, 999, "/usr/local/bin/aider", 900, 1),        // parent missing from the reading: a root
        proc(30, 1, "/home/u/.local/bin/claude", 800, 1),     // Claude Code: not built here
        proc(31, 1, "/opt/Tool.app/Contents/MacOS/codex", 1), // inside a bundle, not the embedded CLI
    };
    Calls calls;
    const CPUMap cpu{{10, 1.0}, {11, 2.0}, {13, 4.0}, {14, 8.0}};
    const auto sessions = calls.build(list, cpu);
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0], (AgentSession{"agent:20@900", 20, "Aider", "/work/p20", 1, 0, 900, 42, std::nullopt}));
    EXPECT_EQ(sessions[1],
              (AgentSession{"agent:10@1000", 10, "Codex CLI", "/work/p10", 132, 15, 1000, 42, std::nullopt}));
    EXPECT_EQ(sessions[2],
              (AgentSession{"agent:13@1003", 13, "Gemini CLI", "/work/p13", 20, 12, 1003, 42, std::nullopt}));
    EXPECT_EQ(sessions[1].projectName(), "p10");
    // The directory of each session is asked before its activity.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"dir 10", "active agent:10@1000", "dir 13", "active agent:13@1003",
                                                   "dir 20", "active agent:20@900"}));
}

TEST(AgentSessionBuilder, TreeOfSixHundredIsCappedAtFiveHundredInWalkOrder) {
    // A root with 599 direct children: the walk takes the last-listed child first.
    std::vector<ProcessRecord> list{proc(2, 1, "/usr/local/bin/codex", 1000, 1)};
    for (int32_t pid = 3; pid < 3 + 599; ++pid) list.push_back(proc(pid, 2, "/bin/sh", 1000, 1));
    CPUMap cpu;
    for (int32_t pid = 3; pid < 3 + 599; ++pid) cpu[pid] = pid >= 102 ? 1.0 : 1000.0;
    Calls calls;
    const auto sessions = calls.build(list, cpu);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].footprint, 500u);
    // Children 601 down to 102 are the 499 visited: none of the cpu=1000 ones.
    EXPECT_EQ(sessions[0].cpu, 499.0);
}

TEST(AgentSessionBuilder, EmbeddedAgentsGroupByTheirApp) {
    const std::vector<ProcessRecord> list{
        proc(1, 0, "/sbin/init", 1),
        proc(50, 1, "/Applications/Codex.app/Contents/MacOS/Codex", 100, 300),
        proc(51, 50, codexApp, 300, 10),
        proc(52, 50, codexApp, 200, 20),
        proc(53, 52, codexApp, 400, 40), // below another codex-cli process: counted through it
        proc(60, 777, "/A.app/x/B.app/Contents/Resources/codex-cli/codex", 250, 5), // parent not in the reading
        proc(70, 8, "/usr/local/bin/opencode", 220, 1),
    };
    Calls calls;
    const auto sessions = calls.build(list, {{51, 1}, {53, 2}});
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0], (AgentSession{"agent:embedded:50@100", 52, "Codex", std::nullopt, 70, 3, 200, 42,
                                         "/Applications/Codex.app"}));
    EXPECT_EQ(sessions[1].id, "agent:70@220"); // interleaved by start time
    EXPECT_EQ(sessions[2], (AgentSession{"agent:embedded:60@250", 60, "Codex", std::nullopt, 5, 0, 250, 42, "/A.app"}));
    EXPECT_TRUE(AgentSessionBuilder::isEmbeddedCodex(codexApp));
    EXPECT_FALSE(AgentSessionBuilder::isEmbeddedCodex("/usr/local/bin/codex"));
}

TEST(AgentSessionBuilder, OrphanedEmbeddedAgentsStayApart) {
    // Two agents whose apps have exited are both re-parented to init; they
    // came from different apps and must not merge into one session.
    const std::vector<ProcessRecord> list{
        proc(1, 0, "/sbin/init", 1),
        proc(80, 1, "/Applications/Codex.app/Contents/Resources/codex-cli/codex", 500, 10),
        proc(90, 1, "/Applications/Other.app/Contents/Resources/codex-cli/codex", 600, 20),
    };
    Calls calls;
    const auto sessions = calls.build(list, {});
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0], (AgentSession{"agent:embedded:80@500", 80, "Codex", std::nullopt, 10, 0, 500, 42,
                                         "/Applications/Codex.app"}));
    EXPECT_EQ(sessions[1], (AgentSession{"agent:embedded:90@600", 90, "Codex", std::nullopt, 20, 0, 600, 42,
                                         "/Applications/Other.app"}));
}
