// What the agents page decides from a reading: every session of the tools,
// how many are idle, the tools' memory, the MCP servers running in several
// copies, the tool groups in the table's order, whether the empty text or
// "Mở Claude" shows, and what a session row adds under its name. Pure: no
// widgets, no Monitor; the page passes the reading and its idle threshold in.
#pragma once

#include "base/Time.hpp"
#include "processes/AITool.hpp"
#include "processes/MCPDetector.hpp"
#include "processes/MemoryGrowth.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::AgentsModel {

// Idle: no activity for `idleMinutes` or longer.
bool idle(const AgentSession& session, double idleMinutes, TimePoint now);

struct Group {
    AITool::Kind kind = AITool::Kind::cli;
    std::vector<AITool> tools; // in the reading's order
    bool operator==(const Group&) const = default;
};

struct Page {
    std::vector<AgentSession> sessions; // every tool's, tool by tool
    int64_t idleSessions = 0;
    uint64_t toolsFootprint = 0;
    std::vector<MCPDuplicate> duplicates;
    std::vector<Group> groups; // kinds in their order, only those with tools
    bool empty = false;        // no tool at all: the page says so
    bool offersClaude = false; // Claude Code runs: the footer offers the Claude app, where installed
};

Page page(const std::vector<AITool>& tools, const std::vector<MCPServer>& mcpServers, double idleMinutes,
          TimePoint now);

// A session row's additions: the "lâu ngày" pill after a day open, the memory
// warning, and the MCP servers the session started.
struct SessionExtras {
    bool longRunning = false;
    bool memoryWarning = false;
    std::vector<std::string> mcpNames; // in the reading's order
    uint64_t mcpFootprint = 0;
    bool operator==(const SessionExtras&) const = default;
};

SessionExtras sessionExtras(const AgentSession& session, const std::vector<MCPServer>& mcpServers,
                            const std::vector<SessionMemoryWarning>& warnings, TimePoint now);

} // namespace tolvane::AgentsModel
