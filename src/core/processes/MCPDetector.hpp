// MCP server processes: recognised by name in one process reading, tied to
// the live agent session that launched them, measured with their
// descendants; and the server names that run in more than one copy.
#pragma once

#include "processes/LineageTracker.hpp"
#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTable.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct MCPServer {
    std::string id; // "mcp:" + process key
    int32_t pid = 0;
    std::string name; // lower case
    uint64_t footprint = 0;
    double cpu = 0;
    std::optional<ProcessOrigin> origin;
    bool operator==(const MCPServer&) const = default;
};

struct MCPDuplicate {
    std::string name;
    int64_t count = 0;
    uint64_t footprint = 0;
    const std::string& id() const { return name; }
    bool operator==(const MCPDuplicate&) const = default;
};

namespace MCPDetector {

// The server's short name when one word (a command, package or module name)
// names an MCP server.
std::optional<std::string> normalized(std::string_view word);

// The server name of a process, if it is recognised as an MCP server.
std::optional<std::string> name(const ProcessRecord& process);

} // namespace MCPDetector

namespace MCPBuilder {

using OriginOf = std::function<std::optional<ProcessOrigin>(const ProcessRecord&)>;

// The MCP servers of live sessions, footprint descending. `origin` names the
// session that launched a process (the analyzer's lineage, read only).
std::vector<MCPServer> from(const ProcessTable& table, const OriginOf& origin);

// Names that run more than once, footprint descending.
std::vector<MCPDuplicate> duplicates(const std::vector<MCPServer>& servers);

} // namespace MCPBuilder
} // namespace tolvane
