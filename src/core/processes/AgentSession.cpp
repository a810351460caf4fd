// Running command-line AI-agent sessions and embedded Codex agents.
#include "processes/AgentSession.hpp"

#include "processes/DevProcessClassifier.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <unordered_map>

namespace tolvane {

std::optional<std::string> AgentSession::projectName() const { return Text::folderName(directory); }

namespace AgentSessionBuilder {

namespace {
constexpr size_t sessionCap = 500;
constexpr std::string_view embeddedMarker = ".app/Contents/Resources/codex-cli/";
} // namespace

bool isEmbeddedCodex(std::string_view path) { return path.find(embeddedMarker) != std::string_view::npos; }

std::vector<AgentSession> from(const std::vector<ProcessRecord>& list, const CPUMap& cpu, const DirectoryOf& directory,
                               const LastActiveOf& lastActive) {
    const auto byPID = ProcessTree::byPID(list);
    const auto children = ProcessTree::children(list);

    // Agent names are asked of parents again; judge each record once.
    std::unordered_map<const ProcessRecord*, std::optional<std::string>> names;
    names.reserve(list.size());
    const auto agentOf = [&](const ProcessRecord& record) -> const std::optional<std::string>& {
        auto it = names.find(&record);
        if (it == names.end()) it = names.emplace(&record, DevProcessClassifier::agentName(record)).first;
        return it->second;
    };

    std::vector<AgentSession> sessions;
    for (const auto& record : list) {
        const auto& agent = agentOf(record);
        if (!agent || *agent == "Claude Code" || record.path.find(".app/") != std::string::npos) continue;
        if (auto parent = byPID.find(record.ppid); parent != byPID.end()) {
            const auto& parentAgent = agentOf(*parent->second);
            if (parentAgent && *parentAgent == *agent) continue; // part of its parent's session
        }
        const auto tree = ProcessTree::walk({record.pid}, children, sessionCap);
        AgentSession session;
        session.id = "agent:" + record.key();
        session.pid = record.pid;
        session.tool = *agent;
        session.footprint = ProcessTree::footprint(tree, byPID);
        session.cpu = ProcessTree::cpu(tree, cpu);
        session.startDate = record.startDate;
        session.directory = directory(record.pid);
        session.lastActive = lastActive(session.id, session.cpu);
        sessions.push_back(std::move(session));
    }
    auto embedded = embeddedAgents(list, byPID, children, cpu, lastActive);
    sessions.insert(sessions.end(), std::make_move_iterator(embedded.begin()), std::make_move_iterator(embedded.end()));
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const AgentSession& a, const AgentSession& b) { return a.startDate < b.startDate; });
    return sessions;
}

std::vector<AgentSession> embeddedAgents(const std::vector<ProcessRecord>& list, const ProcessTree::ByPID& byPID,
                                         const ProcessTree::Children& children, const CPUMap& cpu,
                                         const LastActiveOf& lastActive) {
    // Candidates grouped by their parent: one app's agent processes form one
    // session. Processes whose parent is the init process (their app has
    // exited and they were re-parented) have no app in common any more, so
    // each of those stands alone.
    std::vector<std::vector<const ProcessRecord*>> groups;
    std::unordered_map<int32_t, size_t> groupOfParent;
    for (const auto& record : list) {
        if (!isEmbeddedCodex(record.path)) continue;
        if (auto parent = byPID.find(record.ppid); parent != byPID.end() && isEmbeddedCodex(parent->second->path))
            continue;
        if (record.ppid < 2) {
            groups.push_back({&record});
            continue;
        }
        auto [it, fresh] = groupOfParent.try_emplace(record.ppid, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(&record);
    }

    std::vector<AgentSession> sessions;
    for (const auto& group : groups) {
        if (group.empty()) continue;
        const ProcessRecord* earliest = group.front();
        for (const ProcessRecord* record : group)
            if (record->startDate < earliest->startDate) earliest = record;
        std::vector<int32_t> start;
        for (const ProcessRecord* record : group) start.push_back(record->pid);
        const auto tree = ProcessTree::walk(start, children, sessionCap);

        const int32_t ppid = group.front()->ppid;
        const auto parent = ppid < 2 ? byPID.end() : byPID.find(ppid);
        AgentSession session;
        session.id = "agent:embedded:" + (parent != byPID.end() ? parent->second->key() : earliest->key());
        session.pid = earliest->pid;
        session.tool = "Codex";
        session.footprint = ProcessTree::footprint(tree, byPID);
        session.cpu = ProcessTree::cpu(tree, cpu);
        session.startDate = earliest->startDate;
        if (const size_t at = earliest->path.find(".app/"); at != std::string::npos)
            session.hostApp = earliest->path.substr(0, at) + ".app";
        session.lastActive = lastActive(session.id, session.cpu);
        sessions.push_back(std::move(session));
    }
    return sessions;
}

} // namespace AgentSessionBuilder
} // namespace tolvane
