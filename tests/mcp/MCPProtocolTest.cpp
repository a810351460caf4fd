// The server's protocol layer through handle(line) and run(): exact reply lines,
// the JSON-RPC errors, version negotiation, the rate limit, the access policy,
// the automatic and timed signs of life, and the failures that must still answer.
#include "base/Files.hpp"
#include "MCPHarness.hpp"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;
using json = nlohmann::json;

TEST(MCPProtocol, GoldenLines) {
    MCPHarness h;
    const struct {
        const char* request;
        const char* reply; // "" for no reply
    } cases[] = {
        {R"({"jsonrpc":"2.0","method":"ping"})", ""},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})", R"({"id":"a/b","jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":{"z":1,"a":[2]},"method":"ping"})",
         R"({"id":{"a":[2],"z":1},"jsonrpc":"2.0","result":{}})"},
        {"[1,2]", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"42", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"not json", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1})", ""},
        {R"({"id":1,"method":7})", ""},
        {R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":7,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"nope"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":2,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"heartbeat"}})",
         R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"Call register_agent first.","type":"text"}],"isError":true}})"},
        // A tools/call without id runs no tool and answers nothing.
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"register_agent","arguments":{"tool":"x","project":"y"}}})",
         ""},
    };
    for (const auto& c : cases) EXPECT_EQ(h.line(c.request), c.reply) << c.request;
    EXPECT_TRUE(h.hub->read().agents.empty()) << "a notification ran a tool";
}

TEST(MCPProtocol, InitializeNegotiatesTheVersionAndDiscoverListsAll) {
    MCPHarness h;
    const auto version = [&](const std::string& params) {
        return h.reply(R"({"jsonrpc":"2.0","id":1,"method":"initialize")" + params + "}")["result"]["protocolVersion"];
    };
    EXPECT_EQ(version(R"(,"params":{"protocolVersion":"2025-06-18"})"), "2025-06-18");
    EXPECT_EQ(version(R"(,"params":{"protocolVersion":"2026-07-28"})"), "2026-07-28");
    EXPECT_EQ(version(R"(,"params":{"protocolVersion":"1999-01-01"})"), "2025-11-25");
    EXPECT_EQ(version(R"(,"params":{"protocolVersion":20250618})"), "2025-11-25");
    EXPECT_EQ(version(R"(,"params":[1])"), "2025-11-25");
    EXPECT_EQ(version(""), "2025-11-25");

    const std::string instructions = TolvaneMCPServer::instructions();
    EXPECT_EQ(h.line(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"),
              R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"instructions":")" +
                  instructions +
                  R"(","protocolVersion":"2025-03-26","serverInfo":{"name":"tolvane","version":"0.1.0"}}})");
    EXPECT_EQ(
        h.line(R"({"jsonrpc":"2.0","id":2,"method":"server/discover"})"),
        R"({"id":2,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"instructions":")" + instructions +
            R"(","serverInfo":{"name":"tolvane","version":"0.1.0"},"supportedVersions":["2026-07-28","2025-11-25","2025-06-18","2025-03-26"]}})");
    EXPECT_TRUE(instructions.starts_with("Tolvane watches this Mac's RAM and swap. Before a heavy job"));
    EXPECT_TRUE(instructions.ends_with("These tools never stop processes or delete anything."));
}

TEST(MCPProtocol, RunSkipsBlankLinesAndAnswersOneLinePerRequest) {
    MCPHarness h;
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    const std::string input = "\n   \t \n"
                              R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                              "\r\n"
                              R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                              "\n"
                              "  {\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}  \n"
                              R"({"jsonrpc":"2.0","id":3,"method":"ping"})"; // no final line feed
    std::fputs(input.c_str(), in);
    std::rewind(in);
    h.server->run(in, out);
    std::rewind(out);
    std::string written;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) written.append(buffer, n);
    std::fclose(in);
    std::fclose(out);
    EXPECT_EQ(written, R"({"id":1,"jsonrpc":"2.0","result":{}})"
                       "\n"
                       R"({"id":2,"jsonrpc":"2.0","result":{}})"
                       "\n"
                       R"({"id":3,"jsonrpc":"2.0","result":{}})"
                       "\n");
}

TEST(MCPProtocol, ToolRepliesCarryTextAndStructuredContent) {
    MCPHarness h;
    h.registerAs("codex", "app");
    EXPECT_EQ(
        h.line(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"heartbeat"}})"),
        R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"{\"ok\":true}","type":"text"}],"structuredContent":{"ok":true}}})");
    // Arguments given as a list count as an empty object.
    EXPECT_EQ(h.call("register_agent", json::array({"codex", "app"}))["result"]["content"][0]["text"],
              "tool and project are required.");
}

TEST(MCPProtocol, RateLimitCountsEveryAcceptedCallForSixtySeconds) {
    MCPHarness h;
    const TimePoint start = h.clock;
    for (int i = 0; i < 60; ++i) {
        h.clock = start + i * 0.5;
        // Unknown tools and failing tools count too.
        const auto r = h.call(i % 2 ? "nope" : "heartbeat");
        ASSERT_FALSE(r.dump().find("Rate limit") != std::string::npos) << i;
    }
    const std::string limited =
        R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Rate limit: at most 60 calls per minute.","type":"text"}],"isError":true}})";
    h.clock = start + 40;
    EXPECT_EQ(h.line(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nope"}})"), limited)
        << "an unknown tool is refused by the limit first";
    // The first call is exactly 60 s old: it still counts.
    h.clock = start + 60;
    EXPECT_EQ(h.call("machine_status").dump(), limited);
    // A moment later it has left the window; refused calls were never recorded.
    h.clock = start + 60.001;
    EXPECT_FALSE(h.call("machine_status")["result"].contains("isError"));
    EXPECT_EQ(h.call("machine_status").dump(), limited);
    // Other methods are not limited.
    EXPECT_EQ(h.line(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"), R"({"id":9,"jsonrpc":"2.0","result":{}})");
}

TEST(MCPProtocol, ReadOnlyPolicyHidesAndRefusesCoordination) {
    MCPHarness h;
    const std::string agent = h.registerAs("claude", "web");
    ASSERT_EQ(agent, "a1");
    h.hub->savePolicy(AgentPolicy{AgentPolicy::Level::readOnly, false});

    const auto listed = h.reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})")["result"]["tools"];
    std::vector<std::string> names;
    for (const auto& tool : listed) names.push_back(tool["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"machine_status", "heavy_processes", "agent_sessions",
                                               "hardware_profile", "can_start"}));

    const std::string refused = "Coordination is turned off in Tolvane Settings (read only).";
    for (const char* tool :
         {"register_agent", "heartbeat", "acquire_slot", "renew_slot", "release_slot", "my_slots", "post_message"})
        EXPECT_EQ(h.failure(tool, {{"kind", "docker"}, {"tool", "t"}, {"project", "p"}, {"text", "hi"}}), refused)
            << tool;
    EXPECT_TRUE(h.payload("slots").contains("queue"));
    EXPECT_TRUE(h.payload("read_messages").contains("notice"));
    EXPECT_EQ(h.payload("can_start", {{"kind", "docker"}})["decision"], "go");

    // An undecodable policy counts as "coordinate".
    Files::writeAtomically(h.hub->policyFile(), "{\"level\":\"readOnly\"}");
    EXPECT_EQ(h.reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})")["result"]["tools"].size(), 14u);
    EXPECT_EQ(h.payload("heartbeat"), json({{"ok", true}}));
}

TEST(MCPProtocol, CoordinationCallsAreASignOfLifeAndTheTimerForgetsAnExpiredAgent) {
    MCPHarness h;
    const std::string agent = h.registerAs("claude", "web");
    const TimePoint registered = h.clock;
    // slots needs no registration, but for a registered agent it renews the registration.
    h.clock = registered + 500;
    h.payload("slots");
    h.clock = registered + 1000; // 500 s after the sign of life: still known
    EXPECT_EQ(h.hub->read().agents.at(0).lastSeen, registered + 500);
    h.server->autoHeartbeat();
    EXPECT_EQ(h.server->agentID(), agent);
    EXPECT_EQ(h.hub->read().agents.at(0).lastSeen, registered + 1000);
    // Silent for more than ten minutes: the next tick finds the agent gone and forgets its id.
    h.clock = registered + 1000 + 601;
    h.server->autoHeartbeat();
    EXPECT_EQ(h.server->agentID(), std::nullopt);
    EXPECT_EQ(h.failure("heartbeat"), "Call register_agent first.");
    // A read tool is no sign of life.
    const std::string again = h.registerAs("claude", "web");
    h.clock += 700;
    h.payload("machine_status");
    EXPECT_EQ(h.failure("heartbeat"), "Registration expired. Call register_agent again.");
    EXPECT_EQ(h.failure("my_slots"), "Call register_agent first.");
    EXPECT_NE(again, agent);
}

// Each coordination call is one hub transaction: its sign of life, expiry,
// the change and the state its reply reads all come from the same one.
// (Calls 40 s apart: a sign of life within 30 s of the stored one is not
// written on its own.)
TEST(MCPProtocol, ACoordinationCallIsOneTransaction) {
    MCPHarness h(4242, 0.3, {}, true);
    h.registerAs("claude", "web");
    const TimePoint registered = h.clock;
    for (const char* tool : {"heartbeat", "acquire_slot", "my_slots", "slots"}) {
        h.clock += 40;
        h.livenessChecks = 0;
        const auto reply =
            h.call(tool, std::string(tool) == "acquire_slot" ? json{{"kind", "npm_build"}} : json::object());
        EXPECT_FALSE(reply["result"].contains("isError")) << tool << reply.dump();
        EXPECT_EQ(h.livenessChecks, 1) << tool; // one agent, one transaction
        EXPECT_EQ(h.hub->read().agents.at(0).lastSeen, h.clock) << tool;
    }
    EXPECT_GT(h.clock, registered);
}

// A sign of life is written only when the stored one is 30 s old or more, so
// agents that look often cost no writes; the server's heartbeat, once a
// minute, stores the ones left out before any could lapse.
TEST(MCPProtocol, RecentSignsOfLifeAreNotRewrittenAndNoAgentLapsesForIt) {
    MCPHarness h;
    h.registerAs("claude", "web");
    const TimePoint registered = h.clock;
    struct stat before {};
    ASSERT_EQ(::stat(h.hub->stateFile().c_str(), &before), 0);
    for (const double after : {1.0, 10.0, 29.0}) {
        h.clock = registered + after;
        h.payload("slots");
        h.payload("my_slots");
        h.payload("read_messages");
    }
    struct stat unchanged {};
    ASSERT_EQ(::stat(h.hub->stateFile().c_str(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);
    EXPECT_EQ(h.hub->read().agents.at(0).lastSeen, registered);

    // The last look (at +29) was not stored; the heartbeat a minute after start is.
    h.clock = registered + 60;
    h.server->autoHeartbeat();
    EXPECT_EQ(h.hub->read().agents.at(0).lastSeen, registered + 60);
    h.clock = registered + 29 + 600; // ten minutes after the last look
    EXPECT_EQ(h.payload("my_slots")["agent_id"], h.server->agentID());
    EXPECT_EQ(h.hub->read().agents.at(0).lastSeen, h.clock); // 569 s since the stored one: written
}

TEST(MCPProtocol, AReplyThatCannotBeWrittenStillAnswersItsId) {
    MCPHarness h;
    h.status->ramTotalGB = std::nan("");
    EXPECT_EQ(h.line(R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"machine_status"}})"),
              R"({"error":{"code":-32603,"message":"Internal error"},"id":5,"jsonrpc":"2.0"})");
    EXPECT_EQ(TolvaneMCPServer::encode(json{{"jsonrpc", "2.0"}, {"id", "x"}, {"result", {{"t", "\xff"}}}}),
              R"({"error":{"code":-32603,"message":"Internal error"},"id":"x","jsonrpc":"2.0"})");
    EXPECT_EQ(TolvaneMCPServer::encode(json{{"jsonrpc", "2.0"}, {"id", std::nan("")}, {"result", 1}}),
              R"({"error":{"code":-32603,"message":"Internal error"},"id":null,"jsonrpc":"2.0"})");
}

TEST(MCPProtocol, AHubLockHeldTooLongAnswersBusyAndTheServerGoesOn) {
    MCPHarness h(4242, 0.2);
    const std::string agent = h.registerAs("claude", "web");
    const int fd = ::open((h.hub->directory() + "/.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const std::string busy = "The agent hub is busy (another process holds its lock). Retry in a few seconds.";
    EXPECT_EQ(h.failure("acquire_slot", {{"kind", "docker"}}), busy);
    // Looks need no lock: they answer from the last state stored.
    EXPECT_EQ(h.payload("slots"), json({{"slots", json::array()}, {"queue", json::array()}}));
    EXPECT_EQ(h.payload("can_start", {{"kind", "docker"}})["decision"], "go");
    h.server->autoHeartbeat();
    EXPECT_EQ(h.server->agentID(), agent) << "a busy hub says nothing about the agent";
    EXPECT_EQ(h.payload("machine_status")["source"], "app") << "read tools without the hub still answer";
    ::flock(fd, LOCK_UN);
    ::close(fd);
    EXPECT_EQ(h.payload("acquire_slot", {{"kind", "docker"}})["slot"]["status"], "granted");
}
