// The MCP server that coding agents reach through tolvane-mcp: newline-
// delimited JSON-RPC 2.0 on standard input and output, the five methods, the
// path of a tool call (rate limit, access policy, automatic sign of life) and
// the fourteen tools' handlers.
#pragma once

#include "hub/AgentHub.hpp"
#include "inventory/HardwareInfo.hpp"
#include "mcp/MCPCatalogue.hpp"
#include "mcp/MCPWire.hpp"
#include "hub/MachineStatus.hpp"
#include "processes/ProcessIdentity.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "base/Time.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane {

// What the server needs from its host process.
struct MCPEnvironment {
    std::shared_ptr<AgentHub> hub;                        // shared, not copied
    int32_t pid = 0;                                      // the server's own process id
    std::function<std::optional<MachineStatus>()> status; // answers at once, never waits for a sample
    std::function<ProcessSnapshot()> processes;           // one fresh process analysis
    std::function<HardwareInfo()> hardware;               // the machine's hardware profile
    std::function<TimePoint()> now = [] { return Time::now(); };
    std::optional<ProcessIdentity> mcpIdentity;     // the server's own process
    std::optional<ProcessIdentity> sessionIdentity; // its parent: the agent session
};

class TolvaneMCPServer final {
  public:
    using json = nlohmann::json;

    static constexpr std::string_view name = "tolvane";
    static constexpr std::string_view version = "0.1.0";
    // Tool calls accepted in any 60 s; the one after them is refused.
    static constexpr int callsPerMinute = 60;
    static constexpr int messagesPerHour = 30;
    // Newest first; the first entry of this list that the client names is used,
    // "2025-11-25" when it names none of them.
    static const std::vector<std::string>& supportedVersions();
    static const std::string& instructions();

    // The JSON-RPC 2.0 error codes this server answers with.
    enum class ErrorCode : int {
        parseError = -32700,     // not a JSON object (or a line too long to read)
        methodNotFound = -32601, // a method outside the five
        invalidParams = -32602,  // a tools/call naming no known tool
        internalError = -32603,  // the reply could not be built or written
    };

    explicit TolvaneMCPServer(MCPEnvironment env);

    // Reads standard input line by line until it ends, writing one reply line
    // per answered request to standard output (line-buffered).
    void run();
    // The same loop on other streams (tests, benchmarks).
    void run(std::FILE* in, std::FILE* out);

    // Longest request line read; a longer one is answered with a parse error
    // (id null) and dropped while it is read, never held whole.
    static constexpr size_t maxLineBytes = 4u << 20;

    // One input line in, at most one reply line (without its line feed) out.
    std::optional<std::string> handle(std::string_view line);
    // handle(), with a failure to allocate (or any other exception) answered
    // as the internal error -32603 instead of ending the process.
    std::optional<std::string> handleGuarded(std::string_view line);

    // The tool definitions shown to the client under the current access policy.
    json tools() const;
    // The whole JSON-RPC reply of one tools/call.
    json callTool(const json& id, const json& params);

    static json ok(const json& id, json result);
    static json toolError(const json& id, std::string text);
    // The wire form of a reply. A reply that cannot be written (a number that
    // is not finite, text that is not UTF-8) becomes an internal-error reply
    // for the same id, so the client waiting for that id still gets an answer.
    static std::string encode(const json& reply);

    // The sign of life of the heartbeat timer: renews this session's agent and
    // forgets the id when the hub no longer knows it.
    void autoHeartbeat();

    std::optional<std::string> agentID() const;
    void setAgentID(std::optional<std::string> id);
    // The registered agent as this server names it to the hub: its id bound
    // to this server, so that a record of that id another server registered
    // is never taken for it. None while unregistered.
    std::optional<AgentRef> agent() const;

    // Payload builders of the tools.
    json statusPayload(TimePoint now);
    json heavy(long long limit);
    json sessions(TimePoint now);
    json hardwarePayload();
    json canStart(HeavyKind kind, TimePoint now);
    // The same on a state already read in this call's transaction.
    json canStart(HeavyKind kind, TimePoint now, const HubState& state);
    json slotsPayload(TimePoint now);
    json slotDict(const SlotRecord& slot, const HubState& state, TimePoint now);

  private:
    // A tool ends with a payload or with an error text for the agent.
    struct ToolFailure {
        std::string text;
    };
    using ToolOutcome = std::variant<json, ToolFailure>;

    ToolOutcome runTool(MCPTool tool, const MCPArguments& args, TimePoint now);

    ToolOutcome registerAgent(const MCPArguments& args, TimePoint now);
    ToolOutcome heartbeat(TimePoint now);
    ToolOutcome acquireSlot(const MCPArguments& args, TimePoint now);
    ToolOutcome renewSlot(const MCPArguments& args, TimePoint now);
    ToolOutcome releaseSlot(const MCPArguments& args, TimePoint now);
    ToolOutcome mySlots(TimePoint now);
    ToolOutcome postMessage(const MCPArguments& args, TimePoint now);
    ToolOutcome readMessages(const MCPArguments& args, TimePoint now);

    // Clears the registration and answers the registration-expired text.
    ToolFailure registrationExpired();
    bool isReadOnly() const;

    MCPEnvironment env_;
    mutable std::mutex lock_; // guards agentID_ only
    std::optional<std::string> agentID_;
    std::deque<TimePoint> calls_; // accepted tool calls of the last 60 s
    std::deque<TimePoint> sent_;  // accepted posts of the last 3600 s
};

} // namespace tolvane
