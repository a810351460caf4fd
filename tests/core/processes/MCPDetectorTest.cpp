/*
 * Covers the path from a process record to a list of MCP servers. MCPDetector::normalized turns
 * one word into a server name, MCPDetector::name finds such a word in a record's arguments or
 * path, and MCPBuilder::from combines names with a process table and a callback that supplies each
 * record's session. MCPBuilder::duplicates then groups the finished servers by name. The tests
 * follow that same order, from single words to grouped totals.
 */
#include "processes/MCPDetector.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// An absent footprint means no reading, which differs from a reading of 0. The fixed start time of
// 1000 reappears in server ids such as "mcp:13@1000".
ProcessRecord proc(int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args = {},
                   std::optional<uint64_t> footprint = std::nullopt) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.path = std::move(path);
    r.name = r.path.substr(r.path.rfind('/') + 1);
    r.arguments = std::move(args);
    r.footprint = footprint;
    r.startDate = 1000;
    return r;
}

const ProcessOrigin live{"Claude Code", "/home/an/shop", "s1", std::nullopt};

} // namespace

TEST(MCPDetector, Normalized) {
    // The marker is stripped from either end and the rest lowercased, so "Foo-MCP" gives "foo".
    // When nothing remains, as with "mcp-", the name falls back to "mcp", yet the bare word "mcp"
    // is no match at all.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"mcp-server-fetch", "fetch"},   {"mcp_server_git", "git"},
        {"github-mcp-server", "github"}, {"Foo-MCP", "foo"},
        {"mcp-server", "server"},        {"mcp-", "mcp"},
        {"mcp", std::nullopt},           {"fetch", std::nullopt},
        {"tolvane-mcp", "tolvane"},      {"weather_mcp", "weather"},
        {"notes-server", std::nullopt},
    };
    for (const auto& [word, name] : cases) EXPECT_EQ(MCPDetector::normalized(word), name) << word;
}

TEST(MCPDetector, NameFromArgumentsOrPath) {
    // A package in the @modelcontextprotocol scope needs only a "server-" prefix, whereas
    // elsewhere the word must contain the mcp marker. For "@playwright/mcp" the package part says
    // nothing, so the scope supplies the name. Plain "server.js" and "http.server" must not match.
    const std::pair<ProcessRecord, std::optional<std::string>> cases[] = {
        {proc(1, 0, "/usr/bin/node",
              {"node", "/opt/homebrew/bin/npx", "-y", "@modelcontextprotocol/server-filesystem", "/tmp"}),
         "filesystem"},
        {proc(1, 0, "/usr/bin/node",
              {"node", "/Users/an/.npm/_npx/1a2b/node_modules/@modelcontextprotocol/server-github/dist/index.js"}),
         "github"},
        {proc(1, 0, "/usr/bin/node", {"node", "/x/node_modules/@playwright/mcp/cli.js"}), "playwright"},
        {proc(1, 0, "/usr/bin/node", {"node", "/x/node_modules/@acme/mcp-server-notes/index.js"}), "notes"},
        {proc(1, 0, "/usr/bin/node", {"node", "/x/node_modules/weather-mcp/build/index.js"}), "weather"},
        {proc(1, 0, "/usr/bin/python3", {"python3", "-m", "mcp_server_time"}), "time"},
        {proc(1, 0, "/usr/local/bin/github-mcp-server"), "github"},
        {proc(1, 0, "/Users/an/.local/bin/mcp-server-fetch"), "fetch"},
        {proc(1, 0, "/usr/local/bin/tolvane-mcp"), "tolvane"},
        {proc(1, 0, "/usr/bin/node", {"node", "@modelcontextprotocol/server-"}), "mcp"},
        {proc(1, 0, "/usr/bin/node", {"node", "server.js"}), std::nullopt},
        {proc(1, 0, "/usr/bin/python3", {"python3", "-m", "http.server"}), std::nullopt},
    };
    for (const auto& [record, name] : cases) EXPECT_EQ(MCPDetector::name(record), name) << record.path;
}

TEST(MCPBuilder, ListsServersOfLiveSessionsWithTheirSubtrees) {
    const std::vector<ProcessRecord> list{
        proc(10, 1, "/usr/bin/claude", {}, 500),
        // A package runner that bears the name, and its child that bears it too.
        proc(11, 10, "/usr/bin/node", {"node", "/usr/bin/npx", "-y", "@modelcontextprotocol/server-filesystem"}, 100),
        proc(12, 11, "/usr/bin/node", {"node", "/n/node_modules/@modelcontextprotocol/server-filesystem/i.js"}, 40),
        proc(13, 10, "/usr/local/bin/mcp-server-fetch", {}, 300),
        proc(14, 10, "/usr/local/bin/github-mcp-server", {}),    // no footprint reading
        proc(15, 1, "/usr/local/bin/github-mcp-server", {}, 70), // no session launched it
        proc(16, 1, "/usr/local/bin/git-mcp", {}, 80),           // its session ended
    };
    // Stands in for a lineage lookup: 15 has no session, 16 has one that ended, and all others
    // count as live.
    const auto origin = [](const ProcessRecord& r) -> std::optional<ProcessOrigin> {
        if (r.pid == 15) return std::nullopt;
        if (r.pid == 16) {
            auto ended = live;
            ended.endedAt = 5;
            return ended;
        }
        return live;
    };
    const auto servers = MCPBuilder::from(ProcessTable(list, {{11, 1.5}, {12, 2.0}, {13, 0.5}}), origin);
    // Four of the seven records drop out: 10 has no server name, 12 is counted inside 11, and 15
    // and 16 lack a live session. The assertion stops the test here, because the lines below index
    // into the vector.
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0], (MCPServer{"mcp:13@1000", 13, "fetch", 300, 0.5, live}));
    // The runner and its child are one server under the runner's pid: footprint 100 + 40 = 140,
    // CPU 1.5 + 2.0 = 3.5.
    EXPECT_EQ(servers[1], (MCPServer{"mcp:11@1000", 11, "filesystem", 140, 3.5, live}));
    // A missing footprint and a missing CPU entry both count as 0, and the server is still listed.
    EXPECT_EQ(servers[2], (MCPServer{"mcp:14@1000", 14, "github", 0, 0, live}));

    const std::vector<ProcessRecord> none;
    EXPECT_TRUE(MCPBuilder::from(ProcessTable(none), origin).empty());
    EXPECT_TRUE(MCPBuilder::duplicates({}).empty());
}

TEST(MCPBuilder, SubtreeIsCappedAtThreeHundred) {
    std::vector<ProcessRecord> list{proc(2, 1, "/usr/local/bin/big-mcp", {}, 1)};
    // Builds a single chain of 400 shells below the server, pids 3 to 402, each with a footprint
    // of 1.
    for (int32_t pid = 3; pid < 3 + 400; ++pid) list.push_back(proc(pid, pid - 1, "/bin/sh", {}, 1));
    const auto servers = MCPBuilder::from(ProcessTable(list), [](const ProcessRecord&) { return live; });
    ASSERT_EQ(servers.size(), 1u);
    // With 1 per process the sum is also the number counted: the server itself plus 299
    // descendants, out of 401 processes.
    EXPECT_EQ(servers[0].footprint, 300u);
}

TEST(MCPBuilder, Duplicates) {
    const std::vector<MCPServer> servers{{"a", 1, "github", 100, 0, live}, {"b", 2, "github", 200, 0, live},
                                         {"c", 3, "fetch", 900, 0, live},  {"d", 4, "github", 300, 0, live},
                                         {"e", 5, "git", 50, 0, live},     {"f", 6, "git", 60, 0, live}};
    // Equal names need not be adjacent: github adds up 100 + 200 + 300 = 600 over three servers.
    // The single fetch is left out although its 900 is the largest footprint.
    EXPECT_EQ(MCPBuilder::duplicates(servers), (std::vector<MCPDuplicate>{{"github", 3, 600}, {"git", 2, 110}}));
}
