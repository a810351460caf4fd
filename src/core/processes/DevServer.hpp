// Local development servers (a Vite or Next.js server, a Python http.server,
// a database…): one per process tree that serves development work, with its
// ports, framework, short command, project, memory and CPU, and who it
// belongs to: an AI agent, an app, the system, or nobody any more.
#pragma once

#include "processes/LineageTracker.hpp"
#include "processes/PortReader.hpp"
#include "processes/ProcessIdentity.hpp"
#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTable.hpp"
#include "base/Time.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tolvane {

struct DevServer {
    struct Owner {
        // A command-line AI agent launched the server.
        struct Agent {
            std::string name;
            std::optional<std::string> directory; // the agent process's working directory
            bool operator==(const Agent&) const = default;
        };
        // An application or another program launched it.
        struct App {
            std::string name;
            bool operator==(const App&) const = default;
        };
        // Started by the system's service manager, not from a session.
        struct BackgroundService {
            bool operator==(const BackgroundService&) const = default;
        };
        // What launched it has gone.
        struct Orphaned {
            bool operator==(const Orphaned&) const = default;
        };

        std::variant<Agent, App, BackgroundService, Orphaned> value;

        static Owner agent(std::string name, std::optional<std::string> directory) {
            return {Agent{std::move(name), std::move(directory)}};
        }
        static Owner app(std::string name) { return {App{std::move(name)}}; }
        static Owner backgroundService() { return {BackgroundService{}}; }
        static Owner orphaned() { return {Orphaned{}}; }
        bool isOrphaned() const { return std::holds_alternative<Orphaned>(value); }
        bool isBackgroundService() const { return std::holds_alternative<BackgroundService>(value); }
        bool operator==(const Owner&) const = default;
    };

    std::string id; // "dev:" + the root's process key
    int32_t pid = 0;
    std::string serverKind;
    std::string command;
    std::vector<ListeningPort> ports; // one per number, ascending
    std::optional<std::string> directory;
    std::optional<std::string> projectName;
    Owner owner;
    std::vector<ProcessIdentity> processIdentities; // root first, in tree order
    uint64_t footprint = 0;
    double cpu = 0;
    TimePoint startDate = 0;
    TimePoint lastActive = 0;
    std::optional<ProcessOrigin> origin; // only for orphans

    bool orphaned() const { return owner.isOrphaned(); }
    // At least one port is reachable from other machines.
    bool exposedToNetwork() const;
    std::string ownerDescription() const;
    bool operator==(const DevServer&) const = default;
};

namespace DevServerBuilder {

using PortsMap = std::unordered_map<int32_t, std::vector<ListeningPort>>;
// Working directories by pid, as the caller read them; a pid without an
// entry has no readable directory.
using Directories = std::unordered_map<int32_t, std::optional<std::string>>;
using OriginOf = std::function<std::optional<ProcessOrigin>(const ProcessRecord&)>;

// Whether the analyzer should read this process's listening ports: the
// user's own runtimes and test browsers, and ordinary programs outside app
// bundles and system folders that are not agents nor Tolvane's own programs
// (which listen on no port, and whose descriptors are mostly the stat files
// they keep open).
bool shouldReadPorts(const ProcessRecord& record, uint32_t uid);

// Who started a root: an agent owner still without its directory, which is
// that of `agentPID`.
struct OwnerFound {
    DevServer::Owner owner;
    int32_t agentPID = 0;
};

// A root that has an owner, before its working directories are known.
struct Candidate {
    const ProcessRecord* root = nullptr;
    std::vector<const ProcessRecord*> tree; // root first, depth-first, at most 300
    std::vector<ListeningPort> ports;       // merged over the tree, ascending
    OwnerFound owner;
};

struct Candidates {
    std::vector<Candidate> candidates; // in root order
    std::vector<int32_t> directories;  // the pids whose working directories `from` needs, in asking order
};

// The roots of one reading and what their servers need read.
Candidates candidates(const ProcessTable& table, const PortsMap& ports);

// The servers of the candidates: orphans first, then by lowest port.
// `lastActive` is left for the caller: a server's `id` is its activity key
// and its `cpu` the activity.
std::vector<DevServer> from(const ProcessTable& table, std::vector<Candidate> candidates,
                            const Directories& directories, const OriginOf& origin);

// Who started `root`, skipping shells; no value when the root is part of an
// application that started it directly.
std::optional<OwnerFound> findOwner(const ProcessRecord& root, const ProcessTable& table);

} // namespace DevServerBuilder
} // namespace tolvane
