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

bool DevServer::exposedToNetwork() const {
    return std::any_of(ports.begin(), ports.end(), [](const ListeningPort& p) { return !p.localOnly; });
}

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
constexpr int ownerSteps = 40;
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
} // namespace

bool shouldReadPorts(const ProcessRecord& record, uint32_t uid) {
    if (record.uid != uid || record.path.empty()) return false;
    if (DPC::isRuntime(record)) return true;
    if (contains(record.path, ".app/")) return false;
    static constexpr std::array<std::string_view, 7> systemFolders{
        "/System/", "/usr/bin/", "/usr/sbin/", "/usr/libexec/", "/sbin/", "/bin/", "/Library/Apple/"};
    for (auto folder : systemFolders)
        if (record.path.starts_with(folder)) return false;
    return !DPC::agentName(record);
}

std::optional<DevServer::Owner> findOwner(const ProcessRecord& root, const ProcessTree::ByPID& byPID,
                                          const DirectoryOf& directory) {
    const ProcessRecord* current = &root;
    bool passedShell = false;
    int steps = 0;
    while (true) {
        const int32_t ppid = current->ppid;
        if (ppid < 2) return DevServer::Owner::orphaned();
        const auto it = byPID.find(ppid);
        if (it == byPID.end()) return DevServer::Owner::orphaned();
        const ProcessRecord& parent = *it->second;
        if (auto agent = DPC::agentName(parent)) return DevServer::Owner::agent(*agent, directory(parent.pid));
        if (DPC::isShell(parent)) {
            current = &parent;
            passedShell = true;
            if (++steps >= ownerSteps) return DevServer::Owner::orphaned();
            continue;
        }
        if (contains(parent.path, ".app/")) {
            // Started directly by an application: part of that application.
            if (!passedShell) return std::nullopt;
            return DevServer::Owner::app(parent.appName());
        }
        return DevServer::Owner::app(DPC::fileName(parent));
    }
}

std::vector<DevServer> from(const std::vector<ProcessRecord>& list, const PortsMap& ports, const CPUMap& cpu,
                            const DirectoryOf& directory, const LastActiveOf& lastActive, const OriginOf& origin) {
    const auto byPID = ProcessTree::byPID(list);
    const auto children = ProcessTree::children(list);

    std::unordered_map<const ProcessRecord*, bool> development;
    development.reserve(list.size());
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

    std::vector<DevServer> servers;
    std::vector<int32_t> stack;
    std::vector<const ProcessRecord*> tree;
    for (const auto& root : list) {
        if (!isDevelopment(root)) continue;
        if (auto parent = byPID.find(root.ppid); parent != byPID.end() && isDevelopment(*parent->second)) continue;

        tree.clear();
        stack.assign(1, root.pid);
        while (!stack.empty()) {
            const int32_t pid = stack.back();
            stack.pop_back();
            if (tree.size() >= treeCap) break;
            if (auto it = byPID.find(pid); it != byPID.end()) tree.push_back(it->second);
            if (auto it = children.find(pid); it != children.end())
                stack.insert(stack.end(), it->second.begin(), it->second.end());
        }

        std::map<uint16_t, bool> merged;
        for (const ProcessRecord* record : tree) {
            const auto it = ports.find(record->pid);
            if (it == ports.end()) continue;
            for (const auto& port : it->second) {
                auto [slot, fresh] = merged.try_emplace(port.number, port.localOnly);
                if (!fresh) slot->second = slot->second && port.localOnly;
            }
        }
        std::vector<ListeningPort> serverPorts;
        for (const auto& [number, localOnly] : merged) serverPorts.push_back({number, localOnly});

        auto owner = findOwner(root, byPID, directory);
        if (!owner) continue;
        const auto rootDirectory = directory(root.pid);
        std::optional<ProcessOrigin> rootOrigin;
        if (owner->isOrphaned()) rootOrigin = origin(root);
        const bool runtime = DPC::isRuntime(root);
        if (owner->isOrphaned() && !rootOrigin && (!runtime || rootDirectory == "/"))
            owner = DevServer::Owner::backgroundService();
        if (serverPorts.empty() && !owner->isOrphaned()) continue;
        if (owner->isBackgroundService() && !runtime && !DPC::devServices().contains(DPC::fileName(root))) continue;

        DevServer server;
        server.id = "dev:" + root.key();
        server.pid = root.pid;
        server.serverKind =
            DPC::serverKind(root, std::span<const ProcessRecord* const>(tree).subspan(tree.empty() ? 0 : 1));
        server.command = DPC::commandSummary(root);
        server.ports = std::move(serverPorts);
        server.directory = rootDirectory;
        server.projectName = DPC::projectName(rootDirectory, root);
        server.owner = std::move(*owner);
        for (const ProcessRecord* record : tree) {
            server.processIdentities.emplace_back(*record);
            if (record->footprint) server.footprint += *record->footprint;
            if (auto c = cpu.find(record->pid); c != cpu.end()) server.cpu += c->second;
        }
        server.startDate = root.startDate;
        server.lastActive = lastActive(server.id, server.cpu);
        server.origin = std::move(rootOrigin);
        servers.push_back(std::move(server));
    }

    const auto lowestPort = [](const DevServer& s) { return s.ports.empty() ? 65535 : int(s.ports.front().number); };
    std::stable_sort(servers.begin(), servers.end(), [&](const DevServer& a, const DevServer& b) {
        if (a.orphaned() != b.orphaned()) return a.orphaned();
        return lowestPort(a) < lowestPort(b);
    });
    return servers;
}

} // namespace DevServerBuilder
} // namespace tolvane
