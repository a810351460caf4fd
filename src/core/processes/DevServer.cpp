// Local development servers, their ports and their owners.
#include "processes/DevServer.hpp"

#include "processes/DevProcessClassifier.hpp"
#include "base/Localization.hpp"
#include "processes/ProcessClassifier.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace tolvane {

namespace DPC = DevProcessClassifier;

// One port that is not local-only is enough. With no ports the search finds nothing, so an orphan
// kept without a port counts as not exposed.
bool DevServer::exposedToNetwork() const {
    return std::any_of(ports.begin(), ports.end(), [](const ListeningPort& p) { return !p.localOnly; });
}

// The visitor needs an overload for each alternative of the owner variant, or it does not compile.
// It keeps a reference to the server because the text for an orphan also depends on the server's
// origin.
std::string DevServer::ownerDescription() const {
    struct Describe {
        const DevServer& server;
        std::string operator()(const Owner::Agent& a) const {
            return Text::withFolder(a.name, Text::folderName(a.directory));
        }
        std::string operator()(const Owner::App& a) const { return a.name; }
        std::string operator()(const Owner::BackgroundService&) const {
            return translate("TolvaneCore", "Dịch vụ nền");
        }
        std::string operator()(const Owner::Orphaned&) const {
            if (!server.origin) return translate("TolvaneCore", "Mồ côi");
            return translate("TolvaneCore", "Mồ côi của %1", {server.origin->sessionDescription()});
        }
    };
    return std::visit(Describe{*this}, owner.value);
}

namespace DevServerBuilder {

namespace {
constexpr size_t treeCap = 300;
// Counts shells only, since any other kind of parent ends the climb in findOwner at once.
constexpr int ownerSteps = 40;
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
} // namespace

// The order of the tests matters: a runtime is accepted before the folder tests, so one under
// /usr/bin/ still has its ports read, while another program there does not.
bool shouldReadPorts(const ProcessRecord& record, uint32_t uid) {
    if (record.uid != uid || record.path.empty()) return false;
    if (DPC::isRuntime(record)) return true;
    if (contains(record.path, ".app/")) return false;
    static constexpr std::array<std::string_view, 7> systemFolders{
        "/System/", "/usr/bin/", "/usr/sbin/", "/usr/libexec/", "/sbin/", "/bin/", "/Library/Apple/"};
    for (auto folder : systemFolders)
        if (record.path.starts_with(folder)) return false;
    const std::string file = Text::lastPathComponent(record.path);
    if (file == "tolvane" || file == "tolvane-mcp") return false;
    return !DPC::agentName(record);
}

// Climbs from parent to parent until one that is not a shell settles the answer. An empty result
// makes `candidates` drop the root altogether, whereas an orphaned one keeps it.
std::optional<OwnerFound> findOwner(const ProcessRecord& root, const ProcessTable& table) {
    const ProcessRecord* current = &root;
    bool passedShell = false;
    int steps = 0;
    while (true) {
        const int32_t ppid = current->ppid;
        // Tested before the lookup, so the process with pid 1 is never reported as an owning app.
        // `from` may still turn this orphan into a background service.
        if (ppid < 2) return OwnerFound{DevServer::Owner::orphaned()};
        const ProcessRecord* found = table.find(ppid);
        if (!found) return OwnerFound{DevServer::Owner::orphaned()};
        const ProcessRecord& parent = *found;
        // Agents are tested first, so one whose path lies inside an app bundle still counts as an
        // agent. Its pid travels along because the directory is filled in later by `from`.
        if (auto agent = DPC::agentName(parent))
            return OwnerFound{DevServer::Owner::agent(*agent, std::nullopt), parent.pid};
        if (DPC::isShell(parent)) {
            current = &parent;
            passedShell = true;
            if (++steps >= ownerSteps) return OwnerFound{DevServer::Owner::orphaned()};
            continue;
        }
        if (contains(parent.path, ".app/")) {
            // Started directly by an application: part of that application.
            if (!passedShell) return std::nullopt;
            // Reached only through a shell: for an app that runs zsh that runs node, node is the
            // app's server and not a part of the app.
            return OwnerFound{DevServer::Owner::app(parent.appName())};
        }
        return OwnerFound{DevServer::Owner::app(DPC::fileName(parent))};
    }
}

// The candidates point at the table's own records, so the same table must stay alive and unchanged
// until `from` has used them.
Candidates candidates(const ProcessTable& table, const PortsMap& ports) {
    const auto& list = table.records();
    std::unordered_map<const ProcessRecord*, bool> development;
    development.reserve(list.size());
    // Remembers each verdict by record address, because a process is judged once for itself and
    // again for each child that asks about its parent. A program that is not a runtime qualifies
    // only with at least one listening port.
    const auto isDevelopment = [&](const ProcessRecord& record) {
        auto it = development.find(&record);
        if (it != development.end()) return it->second;
        bool result = false;
        if (!DPC::agentName(record)) {
            if (DPC::isRuntime(record)) {
                result = ProcessClassifier::classifyOne(record).first.group != WorkCategory::android;
            } else {
                const auto p = ports.find(record.pid);
                result = p != ports.end() && !p->second.empty();
            }
        }
        development.emplace(&record, result);
        return result;
    };

    Candidates result;
    std::vector<int32_t> stack;
    for (const auto& root : list) {
        if (!isDevelopment(root)) continue;
        if (const ProcessRecord* parent = table.parent(root); parent && isDevelopment(*parent)) continue;
        auto owner = findOwner(root, table);
        if (!owner) continue;

        Candidate candidate;
        candidate.root = &root;
        stack.assign(1, root.pid);
        while (!stack.empty()) {
            const int32_t pid = stack.back();
            stack.pop_back();
            // Checked before adding, so the tree stops at exactly 300 records; processes left out
            // add no ports, memory or CPU.
            if (candidate.tree.size() >= treeCap) break;
            if (const ProcessRecord* record = table.find(pid)) candidate.tree.push_back(record);
            // The stack hands back the last child first: root 10 with children 11 and 12 gives 10,
            // then 12 with its descendants, then 11.
            if (auto it = table.children().find(pid); it != table.children().end())
                for (const ProcessRecord* child : it->second) stack.push_back(child->pid);
        }

        std::map<uint16_t, bool> merged;
        for (const ProcessRecord* record : candidate.tree) {
            const auto it = ports.find(record->pid);
            if (it == ports.end()) continue;
            for (const auto& port : it->second) {
                auto [slot, fresh] = merged.try_emplace(port.number, port.localOnly);
                // A port stays local only if every process listening on it is local. If one has
                // 3000 as local and another does not, true && false marks 3000 as exposed.
                if (!fresh) slot->second = slot->second && port.localOnly;
            }
        }
        for (const auto& [number, localOnly] : merged) candidate.ports.push_back({number, localOnly});

        // Must run before the owner is moved into the candidate below. Two roots under one agent
        // list that agent's pid twice.
        if (std::holds_alternative<DevServer::Owner::Agent>(owner->owner.value))
            result.directories.push_back(owner->agentPID);
        result.directories.push_back(root.pid);
        candidate.owner = std::move(*owner);
        result.candidates.push_back(std::move(candidate));
    }
    return result;
}

std::vector<DevServer> from(const ProcessTable& table, std::vector<Candidate> candidates,
                            const Directories& directories, const OriginOf& origin) {
    const auto directoryOf = [&](int32_t pid) -> std::optional<std::string> {
        const auto it = directories.find(pid);
        return it == directories.end() ? std::nullopt : it->second;
    };

    std::vector<DevServer> servers;
    for (auto& candidate : candidates) {
        const ProcessRecord& root = *candidate.root;
        DevServer::Owner owner = std::move(candidate.owner.owner);
        // Points into the local owner, so the directory has to be set before that owner is moved
        // into the server.
        if (auto* agent = std::get_if<DevServer::Owner::Agent>(&owner.value))
            agent->directory = directoryOf(candidate.owner.agentPID);
        const auto rootDirectory = directoryOf(root.pid);
        std::optional<ProcessOrigin> rootOrigin;
        if (owner.isOrphaned() && origin) rootOrigin = origin(root);
        const bool runtime = DPC::isRuntime(root);
        // An unreadable directory does not equal "/", so a runtime without a known directory stays
        // orphaned. Since a known origin rules this change out, an origin is only ever stored with
        // an orphan.
        if (owner.isOrphaned() && !rootOrigin && (!runtime || rootDirectory == "/"))
            owner = DevServer::Owner::backgroundService();
        // Comes after the owner is final: orphans are kept even without ports, but a process just
        // turned into a background service needs one.
        if (candidate.ports.empty() && !owner.isOrphaned()) continue;
        if (owner.isBackgroundService() && !runtime && !DPC::devServices().contains(DPC::fileName(root))) continue;

        const auto& tree = candidate.tree;
        DevServer server;
        server.id = "dev:" + table.key(root);
        server.pid = root.pid;
        // The kind is judged from the descendants alone, so the root at the front is cut off. The
        // test for an empty tree avoids an offset past the end of the span.
        server.serverKind =
            DPC::serverKind(root, std::span<const ProcessRecord* const>(tree).subspan(tree.empty() ? 0 : 1));
        server.command = DPC::commandSummary(root);
        server.ports = std::move(candidate.ports);
        server.directory = rootDirectory;
        server.projectName = DPC::projectName(rootDirectory, root);
        server.owner = std::move(owner);
        server.processIdentities.reserve(tree.size());
        for (const ProcessRecord* record : tree) {
            server.processIdentities.emplace_back(*record);
            if (record->footprint) server.footprint += *record->footprint;
            server.cpu += table.cpuOf(record->pid);
        }
        server.startDate = root.startDate;
        server.origin = std::move(rootOrigin);
        servers.push_back(std::move(server));
    }

    // Relies on the ports being ascending, as the map in `candidates` leaves them. Servers without
    // ports get 65535 and sort to the end of their group; equal ports keep root order.
    const auto lowestPort = [](const DevServer& s) { return s.ports.empty() ? 65535 : int(s.ports.front().number); };
    std::stable_sort(servers.begin(), servers.end(), [&](const DevServer& a, const DevServer& b) {
        if (a.orphaned() != b.orphaned()) return a.orphaned();
        return lowestPort(a) < lowestPort(b);
    });
    return servers;
}

} // namespace DevServerBuilder
} // namespace tolvane
