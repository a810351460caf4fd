// Running command-line AI-agent sessions and embedded Codex agents.
#include "processes/AgentSession.hpp"

#include "processes/DevProcessClassifier.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <unordered_map>

namespace tolvane {

// Finds agent sessions in a process table and sums memory and CPU over each one's process tree.
// from() takes a process as the root of a command-line session when it has an agent name that its
// parent does not share, then adds the Codex agents that embeddedAgents() finds inside app
// bundles. The joined list is sorted by start time, and the pending entries, kept in the order of
// discovery, point to the sorted places.
std::optional<std::string> AgentSession::projectName() const { return Text::folderName(directory); }

namespace AgentSessionBuilder {

namespace {
constexpr size_t sessionCap = 500;
// The closing slash makes codex-cli a folder:
// "/Applications/Foo.app/Contents/Resources/codex-cli/codex" matches.
constexpr std::string_view embeddedMarker = ".app/Contents/Resources/codex-cli/";
} // namespace

bool isEmbeddedCodex(std::string_view path) { return path.find(embeddedMarker) != std::string_view::npos; }

Sessions from(const ProcessTable& table) {
    const auto& list = table.records();

    // Agent names are asked of parents again; judge each record once.
    std::unordered_map<const ProcessRecord*, std::optional<std::string>> names;
    names.reserve(list.size());
    // Returns a reference into the map. Unordered map elements stay put on a rehash, so `agent`
    // below survives the lookup of the parent.
    const auto agentOf = [&](const ProcessRecord& record) -> const std::optional<std::string>& {
        auto it = names.find(&record);
        if (it == names.end()) it = names.emplace(&record, DevProcessClassifier::agentName(record)).first;
        return it->second;
    };

    std::vector<AgentSession> sessions;
    for (const auto& record : list) {
        const auto& agent = agentOf(record);
        // Claude Code has a session type of its own, and processes inside a bundle are left to
        // embeddedAgents().
        if (!agent || *agent == "Claude Code" || record.path.find(".app/") != std::string::npos) continue;
        // A "node …/codex.js" wrapper and the codex binary it starts make one session; a different
        // agent started by an agent makes its own.
        if (const ProcessRecord* parent = table.parent(record)) {
            const auto& parentAgent = agentOf(*parent);
            if (parentAgent && *parentAgent == *agent) continue; // part of its parent's session
        }
        const auto tree = table.walk({record.pid}, sessionCap);
        AgentSession session;
        session.id = "agent:" + table.key(record);
        session.pid = record.pid;
        session.tool = *agent;
        session.footprint = table.footprint(tree);
        session.cpu = table.cpu(tree);
        session.startDate = record.startDate;
        sessions.push_back(std::move(session));
    }
    // Taken before the embedded sessions are appended: indexes below it are command-line sessions,
    // the only ones that need a directory.
    const size_t commandLine = sessions.size();
    auto embedded = embeddedAgents(table);
    sessions.insert(sessions.end(), std::make_move_iterator(embedded.begin()), std::make_move_iterator(embedded.end()));

    // Sort through a permutation so each pending entry can name its session's final place.
    std::vector<size_t> order(sessions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sessions[a].startDate < sessions[b].startDate; });
    Sessions result;
    result.sessions.reserve(sessions.size());
    // The inverse of `order`. Start dates 30, 10, 20 give order {1, 2, 0} and placeOf {2, 0, 1},
    // so the session found first ends up at place 2.
    std::vector<size_t> placeOf(sessions.size());
    for (size_t place = 0; place < order.size(); ++place) {
        placeOf[order[place]] = place;
        result.sessions.push_back(std::move(sessions[order[place]]));
    }
    result.pending.reserve(sessions.size());
    for (size_t found = 0; found < sessions.size(); ++found)
        result.pending.push_back({placeOf[found], found < commandLine});
    return result;
}

std::vector<AgentSession> embeddedAgents(const ProcessTable& table) {
    // Candidates grouped by their parent: one app's agent processes form one
    // session. Processes whose parent is the init process (their app has
    // exited and they were re-parented) have no app in common any more, so
    // each of those stands alone.
    std::vector<std::vector<const ProcessRecord*>> groups;
    std::unordered_map<int32_t, size_t> groupOfParent;
    for (const auto& record : table.records()) {
        if (!isEmbeddedCodex(record.path)) continue;
        // A child of an embedded agent is reached by walking from its parent, so only the topmost
        // ones enter a group.
        if (const ProcessRecord* parent = table.parent(record); parent && isEmbeddedCodex(parent->path)) continue;
        if (record.ppid < 2) {
            groups.push_back({&record});
            continue;
        }
        // groups.size() is read before the new group is added, so it is the index that group will
        // get.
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
        const auto tree = table.walk(start, sessionCap);

        const int32_t ppid = group.front()->ppid;
        const ProcessRecord* parent = ppid < 2 ? nullptr : table.find(ppid);
        AgentSession session;
        // Keyed by the parent while it can be found, so the id does not change when the app starts
        // or ends one of several agent processes.
        session.id = "agent:embedded:" + table.key(parent ? *parent : *earliest);
        session.pid = earliest->pid;
        session.tool = "Codex";
        session.footprint = table.footprint(tree);
        session.cpu = table.cpu(tree);
        session.startDate = earliest->startDate;
        // Cuts at the first ".app/", so a bundle nested in another yields the outer one.
        if (const size_t at = earliest->path.find(".app/"); at != std::string::npos)
            session.hostApp = earliest->path.substr(0, at) + ".app";
        sessions.push_back(std::move(session));
    }
    return sessions;
}

} // namespace AgentSessionBuilder
} // namespace tolvane
