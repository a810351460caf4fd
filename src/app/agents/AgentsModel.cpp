// The agents page's rules, apart from its widgets.
#include "agents/AgentsModel.hpp"

#include <algorithm>

namespace tolvane::AgentsModel {

namespace {
constexpr double day = 86400;
}

bool idle(const AgentSession& s, double idleMinutes, TimePoint now) { return now - s.lastActive >= idleMinutes * 60; }

Page page(const std::vector<AITool>& tools, const std::vector<MCPServer>& mcpServers, double idleMinutes,
          TimePoint now) {
    Page out;
    for (const auto& t : tools) {
        out.sessions.insert(out.sessions.end(), t.sessions.begin(), t.sessions.end());
        out.toolsFootprint += t.footprint;
    }
    out.idleSessions = std::count_if(out.sessions.begin(), out.sessions.end(),
                                     [&](const AgentSession& s) { return idle(s, idleMinutes, now); });
    out.duplicates = MCPBuilder::duplicates(mcpServers);
    for (auto kind : AIToolKind::allCases) {
        Group group{kind, {}};
        for (const auto& t : tools)
            if (t.kind == kind) group.tools.push_back(t);
        if (!group.tools.empty()) out.groups.push_back(std::move(group));
    }
    out.empty = tools.empty();
    out.offersClaude = std::any_of(tools.begin(), tools.end(), [](const AITool& t) { return t.name == "Claude Code"; });
    return out;
}

SessionExtras sessionExtras(const AgentSession& s, const std::vector<MCPServer>& mcpServers,
                            const std::vector<SessionMemoryWarning>& warnings, TimePoint now) {
    SessionExtras out;
    out.longRunning = now - s.startDate > day;
    out.memoryWarning = std::any_of(warnings.begin(), warnings.end(),
                                    [&](const SessionMemoryWarning& w) { return w.sessionID == s.id; });
    for (const MCPServer& server : mcpServers) {
        if (!server.origin || server.origin->sessionID != s.id) continue;
        out.mcpNames.push_back(server.name);
        out.mcpFootprint += server.footprint;
    }
    return out;
}

} // namespace tolvane::AgentsModel
