// The derived analyses inside one ProcessAnalyzer::analyze: agent sessions,
// lineage, MCP servers, memory warnings, ports, development servers and heavy
// jobs, driven by fixture records; and live servers of real children.
#include "processes/ProcessAnalyzer.hpp"
#include "base/Localization.hpp"
#include "base/Text.hpp"

#include "ByteSizes.hpp"
#include "TestSupport.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <csignal>
#include <map>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The user the analyzer is told it runs as. Records get this uid unless a test changes it.
constexpr uint32_t me = 501;

// A minimal record of the current user. Its CPU time is always 0, so a process never looks busy
// between two analyses, and pid and start time together make up the session ids the tests expect,
// such as 20@200.
ProcessRecord rec(int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args = {},
                  uint64_t footprint = 10 * MiB, TimePoint start = 1000) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.uid = me;
    // Taken before the path is moved from on the next line.
    r.name = Text::lastPathComponent(path);
    r.path = std::move(path);
    r.startDate = start;
    r.footprint = footprint;
    r.cpuNanos = 0;
    r.arguments = std::move(args);
    return r;
}

// An analyzer that never touches the machine: directories and ports come
// from tables, and every read is counted.
struct Harness {
    // A pid that is missing here has no known directory.
    std::map<int32_t, std::optional<std::string>> directories;
    std::map<int32_t, std::vector<ListeningPort>> ports;
    std::map<int32_t, int> directoryReads;
    std::map<int32_t, int> portReads;
    // The functions capture this, so a harness must stay where it was built. The record source
    // returns nothing, because the tests pass their records to analyze themselves.
    ProcessAnalyzer analyzer{[this](int32_t pid) -> std::optional<std::string> {
                                 // Counted before the lookup, so a read that finds nothing counts
                                 // too.
                                 directoryReads[pid] += 1;
                                 const auto it = directories.find(pid);
                                 return it == directories.end() ? std::nullopt : it->second;
                             },
                             [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; },
                             [] { return 0.0; },
                             [this](int32_t pid) {
                                 portReads[pid] += 1;
                                 const auto it = ports.find(pid);
                                 return it == ports.end() ? std::vector<ListeningPort>{} : it->second;
                             },
                             me};
};

// As the script argument of node, this makes a record look like npx starting the package named
// after it.
const std::string npx = "/usr/lib/node_modules/npm/bin/npx-cli.js";

} // namespace

// Two agents with children in one call: 10 is Claude Code and goes to sessions, 20 is Codex and
// goes to agentSessions. The children are sorted by their arguments and ports, and each is tied to
// its agent through the parent pid.
TEST(ProcessAnalyzerDerived, OneAnalysisFillsEveryList) {
    Harness h;
    h.directories[10] = "/home/an/code/shop";
    h.directories[20] = "/home/an/code/api";
    h.ports[11] = {{3000, true}};
    h.ports[21] = {{8080, false}};
    const std::vector<ProcessRecord> records{
        rec(10, 1, "/home/an/.local/bin/claude", {}, 300 * MiB, 100),
        rec(11, 10, "/usr/bin/node", {"node", "server.js"}, 50 * MiB),
        rec(12, 10, "/usr/bin/node", {"node", npx, "-y", "@modelcontextprotocol/server-github"}, 40 * MiB),
        rec(20, 1, "/usr/local/bin/codex", {}, 100 * MiB, 200),
        rec(21, 20, "/usr/bin/python3", {"python3", "-m", "http.server", "8080"}, 20 * MiB),
        rec(22, 20, "/usr/bin/clang", {}, 30 * MiB),
        rec(23, 20, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "test"}, 5 * MiB),
    };
    const auto s = h.analyzer.analyze(records, {}, 5000);

    ASSERT_EQ(s.sessions.size(), 1u);
    ASSERT_EQ(s.agentSessions.size(), 1u);
    const auto& codex = s.agentSessions[0];
    // Made of the pid and the start time, so a later process with the same pid gets another id.
    EXPECT_EQ(codex.id, "agent:20@200");
    EXPECT_EQ(codex.tool, "Codex CLI");
    EXPECT_EQ(codex.directory, "/home/an/code/api");
    // The agent and its whole tree: 100 for codex, 20 for the Python server, 30 for clang and 5
    // for npm.
    EXPECT_EQ(codex.footprint, 155 * MiB);
    // No CPU was used, so this is the time of the first analysis that saw it.
    EXPECT_EQ(codex.lastActive, 5000);

    ASSERT_EQ(s.mcpServers.size(), 1u);
    EXPECT_EQ(s.mcpServers[0].name, "github");
    // The last field, the time the session ended, is empty while the agent still runs.
    EXPECT_EQ(s.mcpServers[0].origin, (ProcessOrigin{"Claude Code", "/home/an/code/shop", "10@100", std::nullopt}));

    ASSERT_EQ(s.devServers.size(), 2u);
    EXPECT_EQ(s.devServers[0].pid, 11);
    EXPECT_EQ(s.devServers[0].owner, DevServer::Owner::agent("Claude Code", "/home/an/code/shop"));
    EXPECT_EQ(s.devServers[1].pid, 21);
    EXPECT_EQ(s.devServers[1].serverKind, "Python http.server");
    EXPECT_EQ(s.devServers[1].owner, DevServer::Owner::agent("Codex CLI", "/home/an/code/api"));
    // Port 8080 was given as not local, which is what makes the server exposed.
    EXPECT_TRUE(s.devServers[1].exposedToNetwork());

    // Named after what node runs, not after node. The clang child is not in the list.
    EXPECT_EQ(s.heavyJobs, (std::vector<HeavyJob>{{"npm test", 23}}));
    EXPECT_TRUE(s.memoryWarnings.empty());

    // Ports are read only for processes that may be servers; the agents are not.
    EXPECT_EQ(h.portReads.count(10), 0u);
    EXPECT_EQ(h.portReads.count(20), 0u);
    EXPECT_EQ(h.portReads[11], 1);
    // Both builders asked for the agent's directory; it was read once.
    EXPECT_EQ(h.directoryReads[20], 1);
}

// Claude Code run as a script by its interpreter, whose launching shell has
// exited: a session with MCP servers of its own, never an orphan server.
TEST(ProcessAnalyzerDerived, AReparentedAgentScriptIsASessionAndOnlyItsChildrenAreServers) {
    Harness h;
    h.directories[10] = "/home/an/code/shop";
    h.directories[20] = "/home/an/code/api";
    auto python = rec(10, 1, "/usr/bin/python3.11", {"python3", "/home/an/bin/claude", "--resume"}, 200 * MiB, 100);
    // Replaces the python3.11 that rec took from the path, so the name and the path differ.
    python.name = "python3";
    auto titled = rec(20, 1, "/usr/bin/node", {"claude"}, 300 * MiB, 200); // the title Claude Code gives itself
    const std::vector<ProcessRecord> records{
        python,
        rec(11, 10, "/usr/bin/node", {"node", npx, "-y", "@modelcontextprotocol/server-github"}, 40 * MiB),
        rec(12, 10, "/usr/bin/python3", {"python3", "-m", "mcp_server_fetch"}, 30 * MiB),
        titled,
        rec(21, 20, "/usr/bin/node", {"node", "/home/an/.npm/node_modules/@playwright/mcp/cli.js"}, 60 * MiB),
    };
    const auto s = h.analyzer.analyze(records, {}, 5000);

    // The message is built only when the check fails, so front is not called on the empty list.
    EXPECT_TRUE(s.devServers.empty()) << s.devServers.front().pid << " offered as " << s.devServers.front().serverKind;

    std::map<int32_t, std::pair<std::string, std::string>> servers; // pid → name, session
    // Keyed by pid, so the comparison does not depend on the order of the servers.
    for (const auto& server : s.mcpServers)
        servers[server.pid] = {server.name, server.origin ? server.origin->sessionID : "none"};
    EXPECT_EQ(servers, (std::map<int32_t, std::pair<std::string, std::string>>{
                           {11, {"github", "10@100"}}, {12, {"fetch", "10@100"}}, {21, {"playwright", "20@200"}}}));

    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.sessions[0].pid, 10);
    // 200 for the agent plus 40 and 30 for its two servers. The second session is larger, at 300
    // plus 60, so the order is not by size.
    EXPECT_EQ(s.sessions[0].footprint, 270 * MiB);
    EXPECT_EQ(s.sessions[1].pid, 20);
    for (const int32_t pid : {10, 20}) {
        const auto row = std::find_if(s.processes.begin(), s.processes.end(), [&](auto& r) { return r.pid == pid; });
        ASSERT_NE(row, s.processes.end());
        // The executables are python3.11 and node, so the kind has to come from the arguments.
        EXPECT_EQ(row->kind, (Classification{WorkCategory::claude, "Claude Code"})) << pid;
    }
}

TEST(ProcessAnalyzerDerived, WorkingDirectoriesAreReadOnceWhileAsked) {
    Harness h;
    h.directories[20] = "/home/an/code/api";
    const auto agent = rec(20, 1, "/usr/local/bin/codex");
    const auto other = rec(30, 1, "/usr/bin/vim");
    h.analyzer.analyze({agent}, {}, 100);
    h.analyzer.analyze({agent}, {}, 110);
    // The second call used the remembered directory.
    EXPECT_EQ(h.directoryReads[20], 1);
    h.analyzer.analyze({other}, {}, 120); // not asked in this call: forgotten
    h.analyzer.analyze({agent}, {}, 130);
    // The call at 120 did not need this directory, which dropped it from memory, so the return of
    // the agent costs a new read.
    EXPECT_EQ(h.directoryReads[20], 2);
    EXPECT_EQ(h.directoryReads.count(30), 0u);
}

TEST(ProcessAnalyzerDerived, NobodyAdmittedMeansNoPortReads) {
    Harness h;
    // It has the arguments of a server but belongs to another user, while ssh below is ours but is
    // no candidate for a server. Neither may lead to a port read.
    auto theirs = rec(11, 1, "/usr/bin/node", {"node", "server.js"});
    theirs.uid = me + 1;
    const auto s = h.analyzer.analyze({theirs, rec(12, 1, "/usr/bin/ssh")}, {}, 100);
    EXPECT_TRUE(h.portReads.empty());
    EXPECT_TRUE(s.agentSessions.empty());
    EXPECT_TRUE(s.memoryWarnings.empty());
}

TEST(ProcessAnalyzerDerived, MemoryWarningsOrderAndHistory) {
    Harness h;
    // Equal large footprints: the Claude Code session comes first.
    const std::vector<ProcessRecord> big{rec(10, 1, "/usr/bin/claude", {}, 3072 * MiB, 100),
                                         rec(20, 1, "/usr/local/bin/gemini", {}, 3072 * MiB, 50),
                                         rec(30, 1, "/usr/local/bin/aider", {}, 4096 * MiB, 60)};
    auto s = h.analyzer.analyze(big, {}, 1000);
    ASSERT_EQ(s.memoryWarnings.size(), 3u);
    // The largest footprint leads: aider with 4096 MiB stands before the two with 3072 MiB. The
    // tie is not settled by start time, since gemini started earlier than claude and still comes
    // last.
    EXPECT_EQ(s.memoryWarnings[0].sessionID, "agent:30@60");
    EXPECT_EQ(s.memoryWarnings[1].sessionID, "10@100");
    EXPECT_EQ(s.memoryWarnings[1].agent, "Claude Code");
    EXPECT_EQ(s.memoryWarnings[2].sessionID, "agent:20@50");
    EXPECT_EQ(s.memoryWarnings[2].agent, "Gemini CLI");
    EXPECT_TRUE(s.memoryWarnings[0].kind.isLarge());

    // A session that grows 150 MiB every ten minutes for half an hour.
    Harness g;
    g.directories[40] = "/home/an/code/shop";
    std::vector<SessionMemoryWarning> last;
    // One reading for the given minute, 15 MiB larger for each minute passed. The pid and the
    // start time stay the same, so all readings belong to one session. With present false the list
    // is empty, as if the agent had not been seen.
    const auto at = [&](int minute, bool present) {
        std::vector<ProcessRecord> list;
        if (present) list.push_back(rec(40, 1, "/usr/local/bin/codex", {}, (500 + 15 * uint64_t(minute)) * MiB, 10));
        return g.analyzer.analyze(list, {}, 10'000 + minute * 60.0).memoryWarnings;
    };
    // Only the last result is kept, because growth shows only once the history covers all three
    // windows.
    for (int minute = 0; minute <= 30; ++minute) last = at(minute, true);
    ASSERT_EQ(last.size(), 1u);
    // Window averages of minutes 0-9, 10-19 and 20-30: (25 - 4.5) x 15 MiB over two windows.
    EXPECT_EQ(last[0].kind, GrowthKind::growing(uint64_t(153.75 * MiB)));
    EXPECT_EQ(last[0].projectName, "shop");
    EXPECT_EQ(last[0].agent, "Codex CLI");
    // Missing from one reading: the history starts over.
    at(31, false);
    // Minute 32 is the first reading of a new history. Its 980 MiB has nothing to be compared
    // with, so there is no warning.
    EXPECT_TRUE(at(32, true).empty());
}

TEST(ProcessAnalyzerDerived, LineageOutlivesTheSession) {
    // Set first, because the owner text checked below is the Vietnamese one.
    Localization::setLanguage(Language::vietnamese);
    Harness h;
    h.directories[10] = "/home/an/code/shop";
    h.ports[11] = {{3000, true}};
    auto agent = rec(10, 1, "/usr/bin/claude", {}, 10 * MiB, 100);
    auto server = rec(11, 10, "/usr/bin/node", {"node", "server.js"});
    auto mcp = rec(12, 10, "/usr/local/bin/github-mcp-server");
    // This call is needed for the later checks: it is the only one that sees the children under
    // their agent, and the analyzer remembers the link from here.
    h.analyzer.analyze({agent, server, mcp}, {}, 500);

    // When a parent exits, its children are commonly handed to pid 1, so the records no longer
    // name the agent.
    server.ppid = 1;
    mcp.ppid = 1;
    const auto s = h.analyzer.analyze({server, mcp}, {}, 600);
    ASSERT_EQ(s.devServers.size(), 1u);
    const auto& orphan = s.devServers[0];
    EXPECT_TRUE(orphan.orphaned());
    ASSERT_TRUE(orphan.origin);
    EXPECT_EQ(orphan.origin->sessionID, "10@100");
    // The last time the agent was seen, not the 600 of the call that found it missing.
    EXPECT_EQ(orphan.origin->endedAt, 500);
    EXPECT_EQ(orphan.ownerDescription(), "Mồ côi của Claude Code (shop)");
    EXPECT_TRUE(s.mcpServers.empty()); // its session has ended
}

// The activity times of sessions and servers are kept under pid and start time between calls, and
// last only as long as each call still uses them.
TEST(ProcessAnalyzerDerived, BuilderActivityKeysLiveWhileUsed) {
    Harness h;
    h.ports[11] = {{3000, true}};
    const auto agent = rec(20, 1, "/usr/local/bin/codex", {}, MiB, 10);
    const auto server = rec(11, 20, "/usr/bin/node", {"node", "s.js"}, MiB, 10);
    // Both are seen for the first time, so their last activity is set to the time of the call.
    auto s = h.analyzer.analyze({agent, server}, {}, 100);
    EXPECT_EQ(s.agentSessions[0].lastActive, 100);
    EXPECT_EQ(s.devServers[0].lastActive, 100);
    s = h.analyzer.analyze({agent, server}, {}, 200); // idle: the moments stay
    EXPECT_EQ(s.agentSessions[0].lastActive, 100);
    EXPECT_EQ(s.devServers[0].lastActive, 100);
    h.analyzer.analyze({}, {}, 300); // gone for one call: forgotten
    // The same pids and start times as before, but their history is gone, so they count as new and
    // get 400 instead of the old 100.
    s = h.analyzer.analyze({agent, server}, {}, 400);
    EXPECT_EQ(s.agentSessions[0].lastActive, 400);
    EXPECT_EQ(s.devServers[0].lastActive, 400);
}

TEST(ProcessAnalyzerDerivedLive, AServerStartedByAnAgentBelongsToIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/bin");
    // The agent's working directory, whose last part becomes the project name.
    std::filesystem::create_directories(dir.path() + "/api");
    const std::string agent = dir.path() + "/bin/codex";
    // A real copy, not a link, so that the path of the running program itself ends in codex and is
    // taken for the agent.
    std::filesystem::copy_file("/bin/sh", agent);
    std::filesystem::permissions(agent, std::filesystem::perms(0755));
    // The shell named like an agent starts a server and waits for it; asked
    // to end, it ends the server too.
    ChildProcess codex({agent, "-c",
                        "python3 -m http.server 0 --bind 0.0.0.0 >/dev/null 2>&1 & server=$!; "
                        "trap 'kill $server; wait $server; exit 0' TERM; wait"},
                       dir.path() + "/api");

    // What the last attempt saw, kept outside the wait so that the failure message can show it.
    std::string seen;
    std::optional<DevServer> mine;
    std::optional<AgentSession> session;
    ASSERT_TRUE(waitUntil(
        [&] {
            // A fresh analyzer each time: paths are cached per process, and
            // the interpreter may start behind a wrapper script that execs it.
            ProcessAnalyzer analyzer;
            const auto s = analyzer.run({});
            // Cleared on each attempt, so that a server found earlier is not paired with a session
            // found later.
            mine.reset();
            session.reset();
            seen.clear();
            for (const auto& d : s.devServers) seen += d.id + " " + d.ownerDescription() + "; ";
            for (const auto& a : s.agentSessions) seen += a.id + " " + a.directory.value_or("-") + "; ";
            // Other servers may be running on the machine, so ours is picked by the directory of
            // its owner, which is unique to this test. The match is copied out, because the
            // analysis ends with the attempt.
            for (const auto& d : s.devServers)
                if (std::holds_alternative<DevServer::Owner::Agent>(d.owner.value) &&
                    std::get<DevServer::Owner::Agent>(d.owner.value).directory == dir.path() + "/api")
                    mine = d;
            for (const auto& a : s.agentSessions)
                if (a.pid == codex.pid()) session = a;
            // Both must come from the same analysis, which the footprint comparison below relies
            // on.
            return mine && session;
        },
        30))
        << "codex " << codex.pid() << " in " << dir.path() << ": " << seen;
    EXPECT_EQ(mine->owner, DevServer::Owner::agent("Codex CLI", dir.path() + "/api"));
    EXPECT_EQ(mine->serverKind, "Python http.server");
    ASSERT_EQ(mine->ports.size(), 1u);
    // The server was started with port 0, so the number seen here is the one the kernel chose.
    EXPECT_NE(mine->ports[0].number, 0);
    EXPECT_TRUE(mine->exposedToNetwork());
    EXPECT_EQ(mine->projectName, "api");
    EXPECT_EQ(session->tool, "Codex CLI");
    // The session's footprint includes its children, so it cannot be smaller than that of its
    // server.
    EXPECT_GE(session->footprint, mine->footprint);

    // Runs the shell's trap, which ends the server and waits for it before the shell exits.
    codex.kill(SIGTERM);
    EXPECT_TRUE(codex.wait(30));
    // Signal 0 sends nothing and only asks whether the pid exists, so the call fails once the
    // server is gone.
    EXPECT_TRUE(waitUntil([&] { return ::kill(mine->pid, 0) != 0; }, 30)) << "the server outlived its agent";
}
