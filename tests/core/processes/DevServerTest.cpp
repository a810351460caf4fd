/*
 * Runs made-up process readings through the server builder and checks which processes count as
 * development servers, who owns them and which ports they hold. A test fills the lists and maps of
 * a World and then calls build, which finds the candidates, looks up only the directories asked
 * for, lets the builder finish the servers and stamps their activity last. A World can be changed
 * and built again to show what the next reading would give. Descriptions depend on the language
 * set globally, so tests that compare Vietnamese text set it first. The final test checks the port
 * filter directly, without a World.
 */
#include "processes/DevServer.hpp"

#include "base/Localization.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
using Owner = DevServer::Owner;

namespace {

constexpr uint32_t me = 1000;

// Start times follow from the pid, so ids can be foretold: pid 103 starts at 1103 and becomes
// "dev:103@1103". Each process weighs 10, so a footprint also tells how many were counted. The
// name defaults to the last part of the path; it is passed only where the two differ, as for a
// login shell.
ProcessRecord proc(int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args = {},
                   std::string name = {}) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.uid = me;
    r.path = std::move(path);
    r.name = name.empty() ? r.path.substr(r.path.rfind('/') + 1) : std::move(name);
    r.arguments = std::move(args);
    r.startDate = 1000 + pid;
    r.footprint = 10;
    return r;
}

const std::string terminalApp = "/Applications/Terminal.app/Contents/MacOS/Terminal";

// Runs the builder over a reading with fixed directories and origins.
struct World {
    std::vector<ProcessRecord> list;
    DevServerBuilder::PortsMap ports;
    CPUMap cpu;
    std::unordered_map<int32_t, std::string> directories;
    std::unordered_map<int32_t, ProcessOrigin> origins;
    // Ids are added on every build and never cleared, so after a second build the log holds both
    // rounds.
    std::vector<std::string> activity;

    std::vector<DevServer> build() {
        const ProcessTable table(list, cpu);
        // Candidates come first because they say which pids need a directory. The table is made
        // anew on each build, so edits to the list take effect.
        auto found = DevServerBuilder::candidates(table, ports);
        DevServerBuilder::Directories read;
        for (const int32_t pid : found.directories) {
            auto it = directories.find(pid);
            // A pid with no entry is passed on as nullopt, meaning asked for but unreadable. That
            // has to stay distinct from "/", since the two lead to different owners in the
            // services test.
            read[pid] = it == directories.end() ? std::nullopt : std::optional<std::string>(it->second);
        }
        // Only the candidates are moved out of found, and the loop over its directories has
        // already ended.
        auto servers = DevServerBuilder::from(table, std::move(found.candidates), read,
                                              [&](const ProcessRecord& r) -> std::optional<ProcessOrigin> {
                                                  auto it = origins.find(r.pid);
                                                  if (it == origins.end()) return std::nullopt;
                                                  return it->second;
                                              });
        for (auto& server : servers) {
            // The builder leaves lastActive to its caller; the fixed 7 shows that the value set
            // here is the one the test reads back.
            activity.push_back(server.id);
            server.lastActive = 7.0;
        }
        return servers;
    }
};

} // namespace

TEST(DevServerBuilder, ViteInATerminal) {
    World w;
    // The owner is found by climbing from the server: zsh and login are passed over until the
    // Terminal app is reached.
    w.list = {proc(100, 1, terminalApp), proc(101, 100, "/usr/bin/login"), proc(102, 101, "/bin/zsh", {}, "-zsh"),
              proc(103, 102, "/usr/bin/node", {"node", "/p/shop/node_modules/.bin/vite", "--port", "5173"})};
    w.ports[103] = {{5173, true}};
    w.cpu[103] = 3;
    w.directories[103] = "/p/shop";
    const auto servers = w.build();
    ASSERT_EQ(servers.size(), 1u);
    const auto& s = servers[0];
    EXPECT_EQ(s.id, "dev:103@1103");
    EXPECT_EQ(s.serverKind, "Vite");
    EXPECT_EQ(s.command, "vite");
    EXPECT_EQ(s.owner, Owner::app("Terminal"));
    EXPECT_EQ(s.ownerDescription(), "Terminal");
    EXPECT_EQ(s.projectName, "shop");
    EXPECT_FALSE(s.exposedToNetwork());
    EXPECT_FALSE(s.orphaned());
    // Nothing runs below the server, so its tree is that one process, the fourth in the list.
    EXPECT_EQ(s.processIdentities, (std::vector<ProcessIdentity>{ProcessIdentity(w.list[3])}));
    EXPECT_EQ(s.footprint, 10u);
    EXPECT_EQ(s.cpu, 3);
    EXPECT_EQ(s.lastActive, 7);
    EXPECT_EQ(w.activity, (std::vector<std::string>{"dev:103@1103"}));
}

TEST(DevServerBuilder, PackageScriptGivesTwoServersOnOnePort) {
    World w;
    w.list = {proc(100, 1, terminalApp), proc(200, 100, "/bin/zsh"),
              proc(201, 200, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "run", "dev"}),
              proc(202, 201, "/bin/sh"), proc(203, 202, "/usr/bin/node", {"node", "server.js"})};
    w.ports[203] = {{3000, true}};
    const auto servers = w.build();
    // The npm process and the node process that really listens each become a server. The first
    // covers the tree 201, 202 and 203, hence its 30 of footprint, and takes port 3000 from 203,
    // as it has none itself.
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].pid, 201);
    EXPECT_EQ(servers[0].serverKind, "npm");
    EXPECT_EQ(servers[0].ports, (std::vector<ListeningPort>{{3000, true}}));
    EXPECT_EQ(servers[0].owner, Owner::app("Terminal"));
    EXPECT_EQ(servers[0].processIdentities.size(), 3u);
    EXPECT_EQ(servers[0].footprint, 30u);
    EXPECT_EQ(servers[1].pid, 203);
    // Climbing from 203 skips the shell 202 and stops at 201, whose file name is node, so the
    // terminal further up is not reached.
    EXPECT_EQ(servers[1].owner, Owner::app("node"));
    EXPECT_EQ(servers[1].serverKind, "Node");
}

TEST(DevServerBuilder, AgentOwnerThenOrphanOfTheEndedSession) {
    Localization::setLanguage(Language::vietnamese);
    World w;
    w.list = {proc(300, 50, "/home/u/.local/bin/claude"), proc(301, 300, "/usr/bin/node", {"node", "app.js"}),
              proc(400, 1, "/usr/bin/node", {"node", "api.js"})};
    w.ports[301] = {{3000, true}};
    w.ports[400] = {{2000, false}};
    // The agent's own directory is needed too: it gives the "shop" in the owner's description,
    // while the server 301 has no entry of its own.
    w.directories[300] = "/home/u/code/shop";
    w.directories[400] = "/home/u/code/api";
    auto servers = w.build();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].pid, 400); // an orphan without origin, in a project folder
    EXPECT_EQ(servers[0].owner, Owner::orphaned());
    EXPECT_EQ(servers[0].ownerDescription(), "Mồ côi");
    EXPECT_EQ(servers[1].owner, Owner::agent("Claude Code", "/home/u/code/shop"));
    EXPECT_EQ(servers[1].ownerDescription(), "Claude Code (shop)");
    EXPECT_FALSE(servers[1].origin);

    // The agent exits; its server is re-parented to init and names its session.
    w.list.erase(w.list.begin());
    // The erase has moved 301 to the front, so index 0 is now the server and no longer the agent.
    w.list[0].ppid = 1;
    const ProcessOrigin ended{"Claude Code", "/home/u/code/shop", "s1", 123.0};
    w.origins[301] = ended;
    servers = w.build();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].pid, 400); // both orphans: lowest port first
    EXPECT_EQ(servers[1].pid, 301);
    EXPECT_EQ(servers[1].owner, Owner::orphaned());
    // Only the origin still ties the server to its ended session, and it turns the bare "Mồ côi"
    // seen above into one that names agent and project.
    EXPECT_EQ(servers[1].origin, ended);
    EXPECT_EQ(servers[1].ownerDescription(), "Mồ côi của Claude Code (shop)");
}

TEST(DevServerBuilder, ServicesStartedByTheSystem) {
    World w;
    w.list = {proc(500, 1, "/usr/lib/postgresql/15/bin/postgres"), proc(501, 1, "/opt/tool/bin/agentd"),
              proc(502, 1, "/usr/bin/node", {"node", "svc.js"}),   proc(503, 1, "/usr/bin/node", {"node", "idle.js"}),
              proc(504, 1, "/usr/bin/node", {"node", "dev.js"}),   proc(505, 1, "/usr/bin/node", {"node", "x.js"})};
    // 501 listens too but gives no server, as its path matches no known server or runtime. 502 and
    // 503 both run node in "/": with a port that is a background service, without one it is
    // dropped.
    w.ports[500] = {{5432, true}};
    w.ports[501] = {{9999, true}};
    w.ports[502] = {{8080, false}};
    w.directories[502] = "/";
    w.directories[503] = "/";
    w.directories[504] = "/home/u/p"; // 505: directory unreadable
    const auto servers = w.build();
    std::vector<std::pair<int32_t, Owner>> got;
    for (const auto& s : servers) got.emplace_back(s.pid, s.owner);
    // Orphans come before services although these two have no port at all; the services then
    // follow by port, 5432 before 8080.
    const std::vector<std::pair<int32_t, Owner>> expected{{504, Owner::orphaned()},
                                                          {505, Owner::orphaned()},
                                                          {500, Owner::backgroundService()},
                                                          {502, Owner::backgroundService()}};
    EXPECT_EQ(got, expected);
    Localization::setLanguage(Language::vietnamese);
    EXPECT_EQ(servers[2].ownerDescription(), "Dịch vụ nền");
    EXPECT_TRUE(servers[0].ports.empty());
}

TEST(DevServerBuilder, ApplicationsShellsAndMultiplexers) {
    World w;
    const std::string code = "/Applications/Code.app/Contents/MacOS/Electron";
    w.list = {proc(600, 1, code),
              proc(601, 600, "/usr/bin/node", {"node", "helper.js"}), // part of the app
              proc(602, 600, "/bin/bash"),
              proc(603, 602, "/usr/bin/node", {"node", "web.js"}),
              proc(700, 1, "/usr/bin/tmux"),
              proc(701, 700, "/bin/bash"),
              proc(702, 701, "/usr/bin/python3")};
    // 601 listens as well, so it is left out for its place directly under the app and not for want
    // of a port. 603 has a shell in between and counts as started by the user.
    w.ports[601] = {{4000, true}};
    w.ports[603] = {{4001, true}};
    w.ports[702] = {{4002, true}};
    const auto servers = w.build();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].pid, 603);
    // The owner takes its name from the bundle, Code.app, and not from the executable, Electron.
    EXPECT_EQ(servers[0].owner, Owner::app("Code"));
    EXPECT_EQ(servers[1].pid, 702);
    // tmux itself hangs under init, yet the climb stops at it, so what runs inside is not an
    // orphan.
    EXPECT_EQ(servers[1].owner, Owner::app("tmux"));
    EXPECT_EQ(servers[1].serverKind, "Python");
}

TEST(DevServerBuilder, AndroidJavaIsNotAServerButItsListeningChildIs) {
    World w;
    w.list = {proc(100, 1, terminalApp), proc(101, 100, "/bin/zsh"),
              proc(800, 101, "/usr/bin/java", {"java", "org.gradle.launcher.daemon.bootstrap.GradleDaemon"}),
              proc(801, 800, "/opt/android/adb")};
    // Both processes listen, so only the Gradle class in java's arguments can explain why it gives
    // no server, while it still serves as its child's owner.
    w.ports[800] = {{5037, true}};
    w.ports[801] = {{5038, true}};
    const auto servers = w.build();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].pid, 801);
    EXPECT_EQ(servers[0].owner, Owner::app("java"));
}

TEST(DevServerBuilder, PortsMergeAcrossTheTreeAndServersSortByLowestPort) {
    World w;
    w.list = {proc(100, 1, terminalApp), proc(101, 100, "/bin/zsh"), proc(900, 101, "/usr/bin/node", {"node", "a.js"}),
              proc(901, 900, "/usr/bin/node", {"node", "b.js"}), proc(910, 101, "/usr/bin/node", {"node", "c.js"})};
    w.ports[900] = {{8080, true}, {9000, true}};
    // The same port is open in both processes with different reach. The merged list keeps one
    // entry for 8080, and false wins, so a server reachable from the network is never shown as
    // local only.
    w.ports[901] = {{8080, false}};
    w.ports[910] = {{3000, true}};
    const auto servers = w.build();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].pid, 910);
    // 901 sits directly under 900, with no shell between them, and gives no server of its own,
    // unlike 203 in the package script test.
    EXPECT_EQ(servers[1].pid, 900);
    EXPECT_EQ(servers[1].ports, (std::vector<ListeningPort>{{8080, false}, {9000, true}}));
    EXPECT_TRUE(servers[1].exposedToNetwork());
}

TEST(DevServerBuilder, TreesAndOwnerWalksAreBounded) {
    World w;
    // A server tree of 400 processes: 300 count.
    w.list = {proc(100, 1, terminalApp), proc(101, 100, "/bin/zsh"), proc(1000, 101, "/usr/bin/node")};
    // Each process is the child of the one before, so the tree is a chain 400 deep. The 300
    // counted are 1000 to 1299, which leaves 1399 and its port outside.
    for (int32_t pid = 1001; pid < 1400; ++pid) w.list.push_back(proc(pid, pid - 1, "/usr/bin/node"));
    w.ports[1000] = {{3000, true}};
    w.ports[1399] = {{3999, true}}; // beyond the cap: not counted
    // A server under 45 nested shells: the owner walk gives up as an orphan.
    w.list.push_back(proc(2000, 1, terminalApp));
    // A terminal does stand at the top of this chain, at 2000, so only the limit on the climb can
    // make the server an orphan.
    for (int32_t pid = 2001; pid <= 2045; ++pid) w.list.push_back(proc(pid, pid - 1, "/bin/sh"));
    w.list.push_back(proc(2046, 2045, "/usr/bin/node"));
    w.ports[2046] = {{5000, true}};
    const auto servers = w.build();
    ASSERT_EQ(servers.size(), 2u);
    // The orphan comes first even though its port 5000 is higher than 3000: ownership sorts before
    // ports.
    EXPECT_EQ(servers[0].pid, 2046);
    EXPECT_EQ(servers[0].owner, Owner::orphaned());
    EXPECT_EQ(servers[1].processIdentities.size(), 300u);
    EXPECT_EQ(servers[1].footprint, 3000u);
    EXPECT_EQ(servers[1].ports, (std::vector<ListeningPort>{{3000, true}}));
    EXPECT_TRUE(World{}.build().empty());
}

TEST(DevServerBuilder, ShouldReadPorts) {
    auto other = proc(1, 0, "/usr/bin/node");
    // The path is one accepted below, so the refusal can only come from the different uid.
    other.uid = me + 1;
    const std::pair<ProcessRecord, bool> cases[] = {
        {other, false},
        {proc(1, 0, ""), false},
        {proc(1, 0, "/usr/bin/node"), true},
        {proc(1, 0, "/Applications/X.app/Contents/Resources/node"), true},
        {proc(1, 0, "/Applications/X.app/Contents/MacOS/X"), false},
        {proc(1, 0, "/usr/libexec/thing"), false},
        {proc(1, 0, "/usr/bin/ssh"), false},
        {proc(1, 0, "/usr/local/bin/codex"), false},
        {proc(1, 0, "/home/u/bin/server"), true},
        {proc(1, 0, "/usr/lib/postgresql/15/bin/postgres"), true},
        {proc(1, 0, "/home/u/tolvane/build/tolvane"), false},
        {proc(1, 0, "/opt/tolvane/bin/tolvane-mcp"), false},
        {proc(1, 0, "/home/u/bin/tolvane-helper"), true},
    };
    // Inside an app bundle the main executable is refused but a node under Resources is read. The
    // program's own names are matched whole: tolvane and tolvane-mcp are refused, tolvane-helper
    // is not.
    for (const auto& [record, read] : cases)
        EXPECT_EQ(DevServerBuilder::shouldReadPorts(record, me), read) << record.path;
}
