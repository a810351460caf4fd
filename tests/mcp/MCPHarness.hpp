// A server on a temporary hub folder with a hand-set clock, machine status,
// process snapshot and hardware profile, driven line by line through handle().
#pragma once

#include "HubTestSupport.hpp"
#include "TestSupport.hpp"
#include "mcp/TolvaneMCPServer.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tolvane::test {

inline HardwareInfo sampleHardware() {
    HardwareInfo h;
    h.modelName = "ThinkPad X1 Carbon";
    h.chip = "Intel(R) Core(TM) i7";
    h.performanceCores = 4;
    h.efficiencyCores = 0;
    h.totalCores = 4;
    h.ramBytes = 8ULL << 30;
    h.diskBytes = (512ULL << 30) + 12345;
    h.macOSVersion = "6.1";
    h.tools = {"Docker"};
    h.appleSilicon = false;
    return h;
}

struct MCPHarness {
    TempDir dir;
    TimePoint clock = 1'767'225'600; // 2026-01-01T00:00:00Z
    std::optional<MachineStatus> status = sampleStatus(1'767'225'600);
    ProcessSnapshot snapshot = ProcessSnapshot::empty();
    HardwareInfo hardware = sampleHardware();
    int statusCalls = 0;
    int livenessChecks = 0; // one per registered agent per transaction
    // What the hub's probe finds running under an agent's session.
    std::vector<std::string> busyJobs;
    std::shared_ptr<AgentHub> hub;
    std::unique_ptr<TolvaneMCPServer> server;

    // `withIdentity`: the server knows its own process identity, so the hub checks its agent's liveness.
    explicit MCPHarness(int32_t pid = 4242, std::optional<double> lockWait = 0.3, std::string hubFolder = {},
                        bool withIdentity = false) {
        const std::string folder = hubFolder.empty() ? dir.path() + "/agents" : hubFolder;
        hub = std::make_shared<AgentHub>(folder,
                                         HubChecks{[this](const ProcessIdentity&) { return ++livenessChecks > 0; },
                                                   [this](const ProcessIdentity&) { return busyJobs; }},
                                         lockWait);
        MCPEnvironment env;
        env.hub = hub;
        env.pid = pid;
        env.status = [this] {
            ++statusCalls;
            return status;
        };
        env.processes = [this] { return snapshot; };
        env.hardware = [this] { return hardware; };
        env.now = [this] { return clock; };
        env.sessionIdentity = ProcessIdentity(pid + 1, 1'700'000'000, 0);
        if (withIdentity) env.mcpIdentity = ProcessIdentity(pid, 1'700'000'000, 0);
        server = std::make_unique<TolvaneMCPServer>(std::move(env));
    }

    // The reply line to one request line ("" when there is none).
    std::string line(const std::string& request) { return server->handle(request).value_or(""); }

    nlohmann::json reply(const std::string& request) { return nlohmann::json::parse(line(request)); }

    // tools/call of `tool` with `arguments`; the whole reply.
    nlohmann::json call(const std::string& tool, const nlohmann::json& arguments = nlohmann::json::object(),
                        int id = 1) {
        const nlohmann::json request{{"jsonrpc", "2.0"},
                                     {"id", id},
                                     {"method", "tools/call"},
                                     {"params", {{"name", tool}, {"arguments", arguments}}}};
        return reply(request.dump());
    }

    // The structured payload of a successful call; fails the test otherwise.
    nlohmann::json payload(const std::string& tool, const nlohmann::json& arguments = nlohmann::json::object()) {
        const auto r = call(tool, arguments);
        EXPECT_FALSE(r["result"].contains("isError")) << tool << ": " << r.dump();
        return r["result"]["structuredContent"];
    }

    // The error text of a failed call; "" (and a test failure) when it succeeded.
    std::string failure(const std::string& tool, const nlohmann::json& arguments = nlohmann::json::object()) {
        const auto r = call(tool, arguments);
        EXPECT_EQ(r["result"].value("isError", false), true) << tool << ": " << r.dump();
        if (!r["result"].contains("isError")) return "";
        return r["result"]["content"][0]["text"];
    }

    std::string registerAs(const std::string& tool, const std::string& project) {
        return payload("register_agent", {{"tool", tool}, {"project", project}})["agent_id"];
    }
};

} // namespace tolvane::test
