// The five read tools: their payloads from the machine status, the process
// snapshot, the hardware profile and the hub.
#include "base/Files.hpp"
#include "MCPHarness.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;
using json = nlohmann::json;

// Checks the five read tools by setting a harness's machine status, process snapshot, hardware and
// clock, calling a tool and comparing the JSON it returns. The registered agents and slots they
// report are not set directly: they get into the hub through real register_agent and acquire_slot
// calls. Steps within a test build on each other, since a field changed on a harness stays changed
// for the later calls. The last test points several harnesses at one hub directory, so each caller
// sees the same slots and queue from its own position.
TEST(MCPReadTools, MachineStatusReportsTheStatusOrWhatIsUnknown) {
    MCPHarness h;
    h.status->windowSeconds = 1;
    h.status->source = "direct";
    // The age is rounded to the nearest second with the half going up, so 2.5 s is reported as 3,
    // while measured_at keeps the time of the measurement itself.
    h.status->measuredAt = h.clock - 2.5;
    EXPECT_EQ(h.payload("machine_status"), json({{"measured_at", Time::iso8601(h.clock - 2.5)},
                                                 {"data_age_s", 3},
                                                 {"source", "direct"},
                                                 {"ram_total_gb", 8},
                                                 {"ram_used_percent", 75},
                                                 {"swap_used_gb", 1.3},
                                                 {"profile", "8 GB"},
                                                 {"very_heavy_swap_mb_per_min", 3000},
                                                 {"memory_pressure", "normal"},
                                                 {"strained", false},
                                                 {"swap_mb_per_min", 0},
                                                 {"health_score", 92},
                                                 {"window_s", 1}}));

    // A measurement stamped slightly ahead of the clock must give age 0, not a negative number.
    h.status->measuredAt = h.clock + 0.4;
    // Missing values are reported in two ways: an absent window drops the window_s key altogether,
    // while the four readings below stay in the reply as the string "unknown".
    h.status->windowSeconds.reset();
    h.status->pressure.reset();
    h.status->strained.reset();
    h.status->swapMBPerMin.reset();
    h.status->healthScore.reset();
    const auto partial = h.payload("machine_status");
    EXPECT_EQ(partial["data_age_s"], 0);
    for (const char* key : {"memory_pressure", "strained", "swap_mb_per_min", "health_score"})
        EXPECT_EQ(partial[key], "unknown") << key;
    EXPECT_FALSE(partial.contains("window_s"));
    EXPECT_FALSE(partial.contains("top_groups"));

    h.status.reset();
    // Having no status at all is an ordinary answer with a reason, not a tool error. The raw text
    // is compared here, so the sorted key order counts as well.
    EXPECT_EQ(h.call("machine_status")["result"]["content"][0]["text"],
              R"({"reason":"No machine data available.","status":"unknown"})");
}

TEST(MCPReadTools, HeavyProcessesListsGroupsAndJobsWithoutCommandLines) {
    MCPHarness h;
    h.snapshot.timestamp = h.clock;
    for (int i = 0; i < 11; ++i) {
        GroupUsage group;
        group.group = WorkCategories::all[size_t(i)];
        // The first group is one byte short of 1.5 MiB, so it must show as 1 MB; rounding up would
        // give 2. The others run from 99 down to 90 MiB. The smallest group therefore comes first,
        // and finding it at index 0 below shows that the tool keeps the snapshot's order instead
        // of sorting by size.
        group.footprint = i == 0 ? 1'572'863 : uint64_t(100 - i) << 20;
        group.processCount = i + 1;
        h.snapshot.groups.push_back(group);
    }
    // Two jobs of the same name stay two entries in heavy_jobs_running, and only the names are
    // passed on.
    h.snapshot.heavyJobs = {{"Gradle", 10}, {"Gradle", 20}, {"npm test", 30}};

    // Without a limit the tool returns five groups.
    const auto five = h.payload("heavy_processes");
    EXPECT_EQ(five["measured_at"], Time::iso8601(h.clock));
    ASSERT_EQ(five["groups"].size(), 5u);
    EXPECT_EQ(five["groups"][0], json({{"category", "claude"}, {"ram_mb", 1}, {"processes", 1}}));
    EXPECT_EQ(five["groups"][4]["category"], "browsers");
    EXPECT_EQ(five["heavy_jobs_running"], json({"Gradle", "Gradle", "npm test"}));

    // Whole numbers are clamped: 0 and -3 become 1, and 50 returns all eleven groups there are.
    // 3.0 counts as the integer 3. The string "3" and the fraction 2.5 are not integers, so they
    // are treated like a missing limit and give the default of five.
    const struct {
        json limit;
        size_t groups;
    } limits[] = {{0, 1}, {-3, 1}, {3, 3}, {3.0, 3}, {"3", 5}, {50, 11}, {2.5, 5}};
    for (const auto& l : limits)
        EXPECT_EQ(h.payload("heavy_processes", {{"limit", l.limit}})["groups"].size(), l.groups) << l.limit;
    EXPECT_EQ(h.payload("heavy_processes", {{"limit", 50}})["groups"][10]["category"], "other");
}

TEST(MCPReadTools, AgentSessionsListsTheHubsAgentsWithoutExpiringThem) {
    MCPHarness h;
    h.snapshot.timestamp = h.clock;
    h.payload("register_agent", {{"tool", "codex"}, {"project", "api"}, {"task", "fix the login"}});
    h.registerAs("claude", "web");
    // 700 s is past the ten minutes of silence after which a hub transaction drops an agent. If
    // this tool ran such a transaction, registered_agents would come back empty. The snapshot is
    // not refreshed either, so measured_at stays 700 s behind the clock.
    h.clock += 700; // both lapsed, but a read takes no transaction
    const auto payload = h.payload("agent_sessions");
    EXPECT_EQ(payload["measured_at"], Time::iso8601(h.clock - 700));
    EXPECT_EQ(payload["sessions"], json::array());
    EXPECT_EQ(payload["registered_agents"],
              json::array({{{"agent_id", "a1"}, {"tool", "codex"}, {"project", "api"}, {"task", "fix the login"}},
                           {{"agent_id", "a2"}, {"tool", "claude"}, {"project", "web"}, {"task", ""}}}));
}

TEST(MCPReadTools, AgentSessionsListsTheRunningSessionsWithTheirProjects) {
    MCPHarness h;
    h.snapshot.timestamp = h.clock;
    AgentSession codex;
    codex.id = "agent:1";
    codex.pid = 10;
    codex.tool = "Codex";
    // The project is the last component of the directory, and the trailing slash must not turn it
    // into an empty name.
    codex.directory = "/home/me/src/api/";
    codex.footprint = (300ULL << 20) + 999;
    // Idle time is cut to whole seconds, so 42.7 gives 42, unlike data_age_s, which is rounded.
    // The 999 spare bytes above are dropped from ram_mb in the same way.
    codex.lastActive = h.clock - 42.7;
    h.snapshot.agentSessions = {codex};
    // This session has no directory, which is why its project is reported as "?".
    ClaudeCodeSession claude;
    claude.id = "cc:1";
    claude.pid = 20;
    claude.footprint = 1ULL << 30;
    claude.lastActive = h.clock - 5;
    h.snapshot.sessions = {claude};

    auto sessions = h.payload("agent_sessions")["sessions"];
    ASSERT_EQ(sessions.size(), 2u) << sessions;
    // The two kinds of session come from separate snapshot lists. Sorting by RAM, 300 before 1024,
    // keeps the checks independent of the order in which the tool joins them.
    std::sort(sessions.begin(), sessions.end(), [](const json& a, const json& b) { return a["ram_mb"] < b["ram_mb"]; });
    EXPECT_EQ(sessions[0], json({{"tool", "Codex"}, {"project", "api"}, {"ram_mb", 300}, {"idle_s", 42}}));
    EXPECT_EQ(sessions[1]["project"], "?");
    EXPECT_EQ(sessions[1]["ram_mb"], 1024);
    EXPECT_EQ(sessions[1]["idle_s"], 5);
}

TEST(MCPReadTools, HardwareProfileNamesTheProfileOfTheRAMTier) {
    MCPHarness h;
    h.hardware.ramBytes = 24ULL << 30;
    EXPECT_EQ(h.payload("hardware_profile"),
              json({{"model", "ThinkPad X1 Carbon"},
                    {"chip", "Intel(R) Core(TM) i7"},
                    {"performance_cores", 4},
                    {"efficiency_cores", 0},
                    {"ram_gb", 24},
                    {"disk_gb", 512},
                    {"macos", "6.1"},
                    {"tools", {"Docker"}},
                    {"profile", "24 GB+ x86"},
                    {"heavy_job_slots", 1},
                    {"heavy_job_slots_note", "A conservative coordination policy, not a limit of this Mac."}}));
    // The tier is chosen from the exact byte count, not from the rounded ram_gb: 12 GiB still
    // belongs to the 8 GB tier and one byte more to the 16 GB tier, though both show 12. 20 GiB is
    // still in the 16 GB tier. Without Apple silicon the name gets the x86 suffix.
    const struct {
        uint64_t ram;
        bool appleSilicon;
        int ramGB;
        const char* profile;
    } tiers[] = {{12ULL << 30, false, 12, "8 GB x86"},
                 {(12ULL << 30) + 1, true, 12, "16 GB"},
                 {(15ULL << 29), true, 8, "8 GB"}, // 7.5 GiB rounds up
                 {20ULL << 30, true, 20, "16 GB"}};
    for (const auto& t : tiers) {
        h.hardware.ramBytes = t.ram;
        h.hardware.appleSilicon = t.appleSilicon;
        const auto p = h.payload("hardware_profile");
        EXPECT_EQ(p["ram_gb"], t.ramGB) << t.ram;
        EXPECT_EQ(p["profile"], t.profile) << t.ram;
    }
}

TEST(MCPReadTools, CanStartChecksTheKindAndReportsTheStatusItUsed) {
    MCPHarness h;
    const std::string kindError =
        "kind must be one of: xcode_build, swift_build, gradle, simulator, docker, npm_build, tests, other";
    // A missing kind, a wrong case and a wrong type all end in the same error, which lists the
    // accepted values.
    for (const json& args : {json::object(), json{{"kind", "Xcode_build"}}, json{{"kind", 3}}})
        EXPECT_EQ(h.failure("can_start", args), kindError) << args;
    EXPECT_EQ(h.statusCalls, 0) << "a wrong kind runs nothing";
    EXPECT_FALSE(Files::exists(h.hub->stateFile())) << "nor a hub transaction";

    h.status->measuredAt = h.clock - 4;
    h.status->windowSeconds = 1;
    EXPECT_EQ(h.payload("can_start", {{"kind", "xcode_build"}}),
              json({{"decision", "go"},
                    {"reason", "Pressure normal, swap 0 MB/min, no other heavy job reserved."},
                    {"advice_only", true},
                    {"data_age_s", 4},
                    {"window_s", 1}}));

    // Critical pressure refuses even "other", the kind whose slot holds nobody back. The missing
    // swap rate does not soften the decision; it is named in the reason and lowers the confidence.
    h.status->swapMBPerMin.reset();
    h.status->pressure = "critical";
    EXPECT_EQ(h.payload("can_start", {{"kind", "other"}}),
              json({{"decision", "no"},
                    {"reason", "The Mac is badly short of RAM (pressure critical, swap: not measured yet). Close "
                               "sessions or apps first."},
                    {"advice_only", true},
                    {"retry_after_s", 120},
                    {"confidence", "low"},
                    {"data_age_s", 4},
                    {"window_s", 1}}));

    // Without a status the decision is "unknown" rather than a guess, and the keys for data age
    // and window are left out because there is no measurement to describe.
    h.status.reset();
    EXPECT_EQ(h.payload("can_start", {{"kind", "docker"}}),
              json({{"decision", "unknown"},
                    {"reason", "No machine data (Tolvane status unavailable)."},
                    {"advice_only", true}}));
}

TEST(MCPReadTools, CanStartIgnoresLightSlotsAndCountsTheQueueAhead) {
    MCPHarness a(100);
    MCPHarness b(200, 0.3, a.hub->directory());
    MCPHarness c(300, 0.3, a.hub->directory());
    a.registerAs("claude", "web");
    b.registerAs("codex", "api");
    c.registerAs("gemini", "docs");
    EXPECT_EQ(a.payload("acquire_slot", {{"kind", "other"}})["slot"]["status"], "granted");
    EXPECT_EQ(b.payload("can_start", {{"kind", "docker"}})["decision"], "go") << "a light slot holds nobody back";

    // This takes the one heavy slot, so c's gradle request queues first and a's tests request
    // second, although a already holds a light slot.
    b.payload("acquire_slot", {{"kind", "docker"}});
    EXPECT_EQ(c.payload("acquire_slot", {{"kind", "gradle"}})["slot"]["status"], "queued");
    EXPECT_EQ(a.payload("acquire_slot", {{"kind", "tests"}})["slot"]["position"], 2);
    // Without a registration every queued agent is ahead.
    MCPHarness stranger(400, 0.3, a.hub->directory());
    // Agents and slots draw their ids from one counter: the registrations took a1 to a3, a's light
    // slot s4 and b's docker slot s5. Another registration or slot added above would shift this
    // id.
    b.payload("release_slot", {{"slot_id", "s5"}});
    // The heavy slot is free now, but c and a still count as waiting, so a newcomer would be
    // third.
    EXPECT_EQ(stranger.payload("can_start", {{"kind", "docker"}})["reason"],
              "2 agent(s) are waiting before you; you would be number 3.");
    // A queued caller counts only those ahead of it: a has c before it and is number 2. c has
    // nobody before it and gets "go" below.
    EXPECT_EQ(a.payload("can_start", {{"kind", "docker"}})["reason"],
              "1 agent(s) are waiting before you; you would be number 2.");
    EXPECT_EQ(c.payload("can_start", {{"kind", "docker"}})["decision"], "go");
}
