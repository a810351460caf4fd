// The AI tools running on the machine, in three groups: command-line agents
// (one row per agent, with its sessions), AI apps, and IDEs with AI, plus the
// virtual machine the Claude app runs for Cowork.
#pragma once

#include "processes/AgentSession.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "base/Time.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tolvane {

struct AITool {
    enum class Kind : int { cli = 0, apps = 1, ide = 2 };

    std::string name;
    Kind kind = Kind::cli;
    std::optional<std::string> bundlePath; // absent for command-line rows
    uint64_t footprint = 0;
    double cpu = 0;
    std::vector<AgentSession> sessions; // command-line rows only, oldest first
    TimePoint startDate = 0;
    TimePoint lastActive = 0;
    bool isFrontmost = false;
    std::optional<std::string> note;

    const std::string& id() const { return name; }
    bool operator==(const AITool&) const = default;
};

namespace AIToolKind {
// Every kind, in the order of the groups.
inline constexpr std::array<AITool::Kind, 3> allCases = {AITool::Kind::cli, AITool::Kind::apps, AITool::Kind::ide};
// Only 0, 1 and 2 make a kind.
std::optional<AITool::Kind> fromRaw(int raw);
// The group's title, localized.
std::string name(AITool::Kind kind);
} // namespace AIToolKind

namespace AIToolBuilder {

// AI apps (chat assistants, local model runners) and IDEs with AI, by the
// running application's exact display name.
const std::unordered_set<std::string>& aiApps();
const std::unordered_set<std::string>& ide();

// The name of the Claude app's Cowork virtual-machine row, localized.
std::string coworkVMName();

// A Claude Code session seen as an agent session of the tool "Claude Code".
AgentSession agentSession(const ClaudeCodeSession& session);

// The rows of one snapshot: command-line agents, then apps, then IDEs, each
// group largest footprint first.
std::vector<AITool> from(const ProcessSnapshot& snapshot);

} // namespace AIToolBuilder
} // namespace tolvane
