// Running command-line AI-agent sessions (Codex, Gemini, Copilot, Aider…),
// each with the memory and CPU of its whole process tree, and the Codex
// agents that desktop apps run from inside their own bundles.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTable.hpp"
#include "base/Time.hpp"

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

// What one session still needs from the caller's state between readings:
// its `lastActive` (its `id` is the activity key, its `cpu` the activity)
// and, for a command-line session, its `directory` (the working directory
// of its `pid`).
struct Pending {
    size_t session; // index into Sessions::sessions
    bool directory;
};

struct Sessions {
    std::vector<AgentSession> sessions; // oldest first; `directory` and `lastActive` not yet filled
    std::vector<Pending> pending;       // one per session, in the order the sessions were found
};

// The sessions of one reading.
Sessions from(const ProcessTable& table);

// The Codex agents run from inside an app bundle, in no particular order,
// `lastActive` not yet filled.
std::vector<AgentSession> embeddedAgents(const ProcessTable& table);

bool isEmbeddedCodex(std::string_view path);

} // namespace AgentSessionBuilder
} // namespace tolvane
