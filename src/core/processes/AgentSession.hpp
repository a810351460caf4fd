// Running command-line AI-agent sessions (Codex, Gemini, Copilot, Aider…),
// each with the memory and CPU of its whole process tree, and the Codex
// agents that desktop apps run from inside their own bundles.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTree.hpp"
#include "base/Time.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct AgentSession {
    // "agent:" + the root's process key, or "agent:embedded:" + a process key.
    std::string id;
    int32_t pid = 0;
    std::string tool;
    std::optional<std::string> directory;
    uint64_t footprint = 0;
    double cpu = 0;
    TimePoint startDate = 0;
    TimePoint lastActive = 0;
    // The ".app" bundle of an embedded agent.
    std::optional<std::string> hostApp;

    std::optional<std::string> projectName() const;
    bool operator==(const AgentSession&) const = default;
};

namespace AgentSessionBuilder {

using DirectoryOf = std::function<std::optional<std::string>(int32_t pid)>;
using LastActiveOf = std::function<TimePoint(const std::string& id, double cpu)>;

// The sessions of one reading, oldest first. `directory` is asked once per
// command-line session with the root's pid, before `lastActive`, which is
// asked once per session.
std::vector<AgentSession> from(const std::vector<ProcessRecord>& list, const CPUMap& cpu, const DirectoryOf& directory,
                               const LastActiveOf& lastActive);

// The Codex agents run from inside an app bundle, in no particular order.
std::vector<AgentSession> embeddedAgents(const std::vector<ProcessRecord>& list, const ProcessTree::ByPID& byPID,
                                         const ProcessTree::Children& children, const CPUMap& cpu,
                                         const LastActiveOf& lastActive);

bool isEmbeddedCodex(std::string_view path);

} // namespace AgentSessionBuilder
} // namespace tolvane
