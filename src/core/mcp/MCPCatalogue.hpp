// The fourteen tools of the MCP server, in one table: name, group, the
// description the agent reads, argument schema and behaviour hints. tools/list
// and the dispatch of tools/call both come from this table, so a tool can't be
// listed without a handler or handled without being listed.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One case per tool; the server dispatches on it with an exhaustive switch.
enum class MCPTool {
    machineStatus,
    heavyProcesses,
    agentSessions,
    hardwareProfile,
    canStart,
    registerAgent,
    heartbeat,
    acquireSlot,
    renewSlot,
    releaseSlot,
    mySlots,
    slots,
    postMessage,
    readMessages,
};

// Read tools only read and are always allowed; coordination tools work with
// the hub, and the access policy applies to them.
enum class MCPToolGroup { read, coordination };

// Behaviour hints shown to the client.
enum class MCPAnnotations { reading, changing };

struct MCPToolEntry {
    MCPTool tool;
    std::string_view name;
    MCPToolGroup group;
    std::string_view description;
    std::vector<std::string_view> properties; // argument names, each with its schema below
    std::vector<std::string_view> required;
    MCPAnnotations annotations;
};

namespace MCPCatalogue {

// The fourteen tools in listing order.
std::span<const MCPToolEntry> all();

// The tool with this exact name, or nothing.
const MCPToolEntry* find(std::string_view name);

// The raw values of every heavy-job kind, in case order ("other" last).
const std::vector<std::string>& kinds();

// A tool's definition as tools/list shows it: name, description, inputSchema
// (type, properties, required), annotations.
nlohmann::json definition(const MCPToolEntry& entry);

// Every definition, in listing order; with `readOnly` only the read tools.
nlohmann::json definitions(bool readOnly);

} // namespace MCPCatalogue
} // namespace tolvane
