// The real tolvane-mcp over pipes: the golden lines, the exit at end of input,
// silence on standard error, and three servers coordinating through one hub
// folder (registration, the slot and its queue, messages, expiry of a server
// that was killed).
#include "base/Files.hpp"
#include "MCPProcess.hpp"
#include "base/Time.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace tolvane;
using namespace tolvane::test;
using json = nlohmann::json;

using Folders = MCPFolders;

TEST(MCPExecutable, GoldenLinesOverPipesThenExitZeroAtEndOfInput) {
    Folders folders;
    MCPProcess server(folders.env());
    const std::string parseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    const std::vector<std::pair<std::string, std::string>> exchange = {
        {"", ""},
        {" \t ", ""},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {"[1,2]", parseError},
        {"42", parseError},
        {"not json", parseError},
        // An id nested far too deep to copy or write: refused, and the server lives on.
        {R"({"jsonrpc":"2.0","id":)" + std::string(200000, '[') + std::string(200000, ']') + R"(,"method":"ping"})",
         parseError},
        {R"({"id":1})", ""},
        {R"({"id":1,"method":7})", ""},
        {R"({"jsonrpc":"2.0","id":"x","method":"nope"})",
         R"({"error":{"code":-32601,"message":"Method not found: nope"},"id":"x","jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"nope"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"heartbeat"}})",
         R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"Call register_agent first.","type":"text"}],"isError":true}})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"register_agent","arguments":{"tool":"t","project":"p"}}})",
         R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"{\"agent_id\":\"a1\",\"note\":\"Registered. Call heartbeat or any coordination tool at least every 10 minutes.\"}","type":"text"}],"structuredContent":{"agent_id":"a1","note":"Registered. Call heartbeat or any coordination tool at least every 10 minutes."}}})"},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"heartbeat"}})",
         R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"{\"ok\":true}","type":"text"}],"structuredContent":{"ok":true}}})"},
        {R"({"jsonrpc":"2.0","id":6,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})", ""},
    };
    for (const auto& [request, reply] : exchange) {
        server.send(request);
        if (!reply.empty()) {
            EXPECT_EQ(server.readLine(), reply) << request;
        }
    }
    const auto init = json::parse(*server.readLine());
    EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(init["result"]["serverInfo"], json({{"name", "tolvane"}, {"version", "0.1.0"}}));

    // Four tool calls so far: the 61st within a minute is refused.
    for (int i = 0; i < 56; ++i) server.callTool("nope");
    EXPECT_EQ(server.callTool("nope")["result"]["content"][0]["text"], "Rate limit: at most 60 calls per minute.");

    server.closeInput();
    EXPECT_EQ(server.readToEnd(), "");
    const auto status = server.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(server.readStderr(), "");
    struct stat st {};
    ASSERT_EQ(::stat((folders.agents() + "/state.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(MCPExecutable, EmptyInputExitsAtOnceWithoutWritingAnything) {
    Folders folders;
    MCPProcess server(folders.env());
    server.closeInput();
    const auto status = server.wait(20);
    ASSERT_TRUE(status) << "the heartbeat thread or the hardware scan kept the process alive";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(Files::exists(folders.agents()));
    EXPECT_FALSE(Files::exists(folders.dir.path() + "/data")) << "the data folder or hardware.json was written";
    EXPECT_EQ(Files::list(folders.dir.path()), std::vector<std::string>{});
    EXPECT_EQ(server.readStderr(), "");
}

// hardware.json is written by the first call that needs the profile, not at
// start, and only once: the profile then stays in memory.
TEST(MCPExecutable, HardwareJsonComesWithTheFirstCallThatNeedsTheProfile) {
    Folders folders;
    const std::string file = folders.dir.path() + "/data/hardware.json";
    MCPProcess server(folders.env());
    server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
    server.request({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}});
    server.payload("agent_sessions");
    // Time enough for a scan begun at start to have saved what it found.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(Files::exists(folders.dir.path() + "/data")) << "written before any call needed the profile";

    const auto profile = server.payload("hardware_profile");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << "no hardware.json after hardware_profile";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto stored = json::parse(Files::read(file).value_or("{}"), nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.value("modelName", ""), profile["model"]);
    EXPECT_EQ(stored.value("chip", ""), profile["chip"]);

    // Removed behind the server's back: the profile in memory serves, nothing is rewritten.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_EQ(server.payload("hardware_profile"), profile);
    EXPECT_EQ(server.payload("can_start", {{"kind", "tests"}})["advice_only"], true);
    EXPECT_FALSE(Files::exists(file));

    server.closeInput();
    const auto status = server.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(server.readStderr(), "");
}

// On a fresh home, a direct machine status needs the profile too: its first
// call writes hardware.json.
TEST(MCPExecutable, ADirectMachineStatusStoresTheProfile) {
    Folders folders;
    MCPProcess server(folders.env());
    const auto status = server.payload("machine_status");
    EXPECT_EQ(status["source"], "direct");
    EXPECT_TRUE(Files::exists(folders.dir.path() + "/data/hardware.json"));
    server.closeInput();
    EXPECT_EQ(server.readStderr(), "");
}

TEST(MCPExecutable, UsesAFreshSharedStatusAndMeasuresItselfWhenItIsOld) {
    Folders folders;
    Files::ensureDirectory(folders.agents());
    const TimePoint now = Time::now();
    const auto shared = [&](TimePoint measuredAt) {
        json status{{"measuredAt", Time::iso8601(measuredAt)},
                    {"source", "app"},
                    {"ramTotalGB", 8},
                    {"ramUsedPercent", 50},
                    {"swapUsedGB", 0},
                    {"profile", "8 GB"},
                    {"freezeWarningMBPerMin", 3000},
                    {"topGroups", json::array()},
                    {"agentSessions", json::array()},
                    {"pressure", "normal"},
                    {"swapMBPerMin", 3},
                    {"healthScore", 90},
                    {"strained", false}};
        Files::writeAtomically(folders.agents() + "/status.json", status.dump());
    };
    MCPProcess server(folders.env());
    shared(now);
    const auto fresh = server.payload("machine_status");
    EXPECT_EQ(fresh["source"], "app");
    EXPECT_EQ(fresh["swap_mb_per_min"], 3);
    EXPECT_FALSE(fresh.contains("window_s"));

    shared(now - 60);
    // Past the server's first second, whose calls answer with a shorter window or none.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto measured = server.payload("machine_status");
    EXPECT_EQ(measured["source"], "direct");
    // The swap rate covers the real window between two recent readings.
    EXPECT_GE(measured["window_s"].get<double>(), 1);
    EXPECT_LE(measured["window_s"].get<double>(), 10);
    EXPECT_GT(measured["ram_total_gb"].get<double>(), 0);
    const auto hardware = server.payload("hardware_profile");
    EXPECT_EQ(hardware["heavy_job_slots"], 1);
    EXPECT_TRUE(Files::exists(folders.dir.path() + "/data/hardware.json")) << "beside the measurement folder";
}

TEST(MCPExecutable, ThreeServersCoordinateThroughOneHubFolder) {
    Folders folders;
    MCPProcess a(folders.env()), b(folders.env()), c(folders.env());

    const std::string aID = a.payload("register_agent", {{"tool", "claude"}, {"project", "web"}})["agent_id"];
    const std::string bID = b.payload("register_agent", {{"tool", "codex"}, {"project", "api"}})["agent_id"];
    const std::string cID = c.payload("register_agent", {{"tool", "gemini"}, {"project", "docs"}})["agent_id"];
    EXPECT_EQ((std::vector<std::string>{aID, bID, cID}), (std::vector<std::string>{"a1", "a2", "a3"}));
    const auto agents = a.payload("agent_sessions")["registered_agents"];
    ASSERT_EQ(agents.size(), 3u);
    EXPECT_EQ(agents[2], json({{"agent_id", "a3"}, {"tool", "gemini"}, {"project", "docs"}, {"task", ""}}));

    const auto granted = a.payload("acquire_slot", {{"kind", "npm_build"}, {"ttl_s", 600}});
    ASSERT_EQ(granted["slot"]["status"], "granted");
    const std::string slot = granted["slot"]["slot_id"];
    const auto bQueued = b.payload("acquire_slot", {{"kind", "gradle"}});
    const auto cQueued = c.payload("acquire_slot", {{"kind", "docker"}});
    EXPECT_EQ(bQueued["slot"]["status"], "queued");
    EXPECT_EQ(bQueued["slot"]["position"], 1);
    EXPECT_EQ(bQueued["slot"]["holder"], "claude (web)");
    EXPECT_EQ(cQueued["slot"]["position"], 2);
    EXPECT_EQ(cQueued["start_now"], false);

    const auto renewed = a.payload("renew_slot", {{"slot_id", slot}, {"ttl_s", 1200}});
    EXPECT_EQ(renewed["status"], "renewed");
    const auto table = c.payload("slots");
    EXPECT_EQ(table["slots"][0]["expires_at"], renewed["expires_at"]);
    EXPECT_EQ(table["queue"], json::array({{{"position", 1}, {"agent", "codex (api)"}, {"kind", "gradle"}},
                                           {{"position", 2}, {"agent", "gemini (docs)"}, {"kind", "docker"}}}));

    EXPECT_EQ(a.payload("release_slot", {{"slot_id", slot}}), json({{"status", "released"}}));
    // The queue advances in arrival order: c asks first but b is next.
    EXPECT_EQ(c.payload("acquire_slot", {{"kind", "docker"}})["slot"]["status"], "queued");
    const auto bTurn = b.payload("acquire_slot", {{"kind", "gradle"}});
    EXPECT_EQ(bTurn["slot"]["status"], "granted");
    EXPECT_EQ(c.payload("my_slots")["queue_position"], 1);

    const auto posted = b.payload("post_message", {{"text", "gradle build running, ~5 min"}, {"to", cID}});
    const auto forC = c.payload("read_messages");
    ASSERT_EQ(forC["messages"].size(), 1u);
    EXPECT_EQ(forC["messages"][0]["from"], "codex (api)");
    EXPECT_EQ(forC["messages"][0]["seq"], posted["seq"]);
    EXPECT_EQ(a.payload("read_messages")["messages"], json::array());

    // b's server dies (its client was killed): its agent and slot go at the next transaction.
    b.kill();
    const auto afterKill = c.payload("acquire_slot", {{"kind", "docker"}});
    EXPECT_EQ(afterKill["slot"]["status"], "granted") << afterKill.dump();
    const auto remaining = a.payload("agent_sessions")["registered_agents"];
    ASSERT_EQ(remaining.size(), 2u);
    EXPECT_EQ(remaining[1]["agent_id"], cID);
    // A note from the dead agent now names it by its bare id.
    EXPECT_EQ(c.payload("read_messages")["messages"][0]["from"], bID);

    for (auto* server : {&a, &c}) {
        server->closeInput();
        const auto status = server->wait();
        ASSERT_TRUE(status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_EQ(server->readStderr(), "");
    }
}

namespace {
// The most memory the process has held, from its VmHWM line.
std::optional<long long> peakKiB(pid_t pid) {
    const auto status = Files::read("/proc/" + std::to_string(pid) + "/status");
    if (!status) return std::nullopt;
    const auto at = status->find("VmHWM:");
    if (at == std::string::npos) return std::nullopt;
    return std::stoll(status->substr(at + 6));
}
} // namespace

// A 96 MiB request line is dropped as it is read: the client gets the parse
// error for id null, the next request is answered, and the server's memory
// never holds the line. Megabyte "characters" are stored cut to a few bytes.
TEST(MCPExecutable, HugeLinesAndMegabyteCharactersStayBounded) {
    Folders folders;
    MCPProcess server(folders.env());
    const auto first = server.request({{"jsonrpc", "2.0"}, {"id", 6}, {"method", "ping"}});
    EXPECT_EQ(first["id"], 6);
    const auto before = peakKiB(server.pid());
    ASSERT_TRUE(before);
    server.send(std::string(96u << 20, 'x'));
    const auto error = server.readLine();
    ASSERT_TRUE(error);
    EXPECT_EQ(nlohmann::json::parse(*error),
              nlohmann::json::parse(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"));
    // Compared with the server's own peak before the line, so a sanitizer's
    // overhead does not count: holding the line would add 96 MiB or more.
    const auto after = peakKiB(server.pid());
    ASSERT_TRUE(after);
    RecordProperty("peak_rss_growth_kib", std::to_string(*after - *before));
    EXPECT_LT(*after - *before, 32 << 10) << "the server held a request line whole";
    const auto pong = server.request({{"jsonrpc", "2.0"}, {"id", 7}, {"method", "ping"}});
    EXPECT_EQ(pong["id"], 7);
    EXPECT_TRUE(pong.contains("result"));

    // One letter with 600,000 combining marks (1.2 MB) is one character.
    std::string heavy = "a";
    for (int i = 0; i < 600'000; ++i) heavy += "\xCC\x81";
    server.payload("register_agent", {{"tool", heavy}, {"project", heavy}, {"task", heavy}});
    for (int i = 0; i < 3; ++i) server.payload("post_message", {{"text", heavy}, {"to", heavy}});
    const auto stored = Files::read(folders.agents() + "/state.json");
    ASSERT_TRUE(stored);
    EXPECT_LT(stored->size(), 16u << 10) << "state.json grew with what agents sent";

    server.closeInput();
    EXPECT_EQ(server.readStderr(), "");
}

// A data folder left by another user (a run under sudo) is not used: the
// tools that need it say which folder and why.
TEST(MCPExecutable, ADataFolderOfAnotherUserIsRefusedByName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    Folders folders;
    const std::string data = folders.dir.path() + "/data";
    ASSERT_TRUE(Files::ensureDirectory(data));
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
    MCPProcess server(folders.env());
    const auto reply = server.callTool("hardware_profile");
    EXPECT_EQ(reply["result"]["isError"], true) << reply.dump();
    const std::string text = reply["result"]["content"][0]["text"];
    EXPECT_NE(text.find(data), std::string::npos) << text;
    EXPECT_NE(text.find("belongs to another user"), std::string::npos) << text;
    EXPECT_FALSE(Files::exists(data + "/hardware.json"));
}
