// Things the user may close to get memory back: a desktop application, the
// iOS simulators, the Gradle daemons, the Android emulator, one development
// server, or the servers an ended agent session left behind. Each comes with
// its memory, activity, what quitting does, and why it may not be stopped.
#pragma once

#include "base/Format.hpp"
#include "processes/DevServer.hpp"
#include "processes/ProcessIdentity.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "base/Time.hpp"
#include "processes/WorkCategory.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tolvane {

// What a candidate's name is made of, so that a record of it kept past this
// run can word it again in the language it is read in.
struct CandidateName {
    CandidateName() = default;
    explicit CandidateName(std::string base) : base(std::move(base)) {}

    // The words no language changes: an application's or a process's name, a
    // server's "kind (folder)", or the session that left orphans behind.
    std::string base;
    std::optional<long long> orphans; // "<n> tiến trình mồ côi của <base>"
    std::optional<int> port;          // the first port: "<…>, cổng <port>"
    bool morePorts = false;           // "..." after the port
    std::optional<int32_t> pid;       // a lone process's: "<…> (PID <pid>)"

    // The name before its PID, in the current language.
    std::string lead() const;
    // " (PID <pid>)", or nothing.
    std::string pidWords() const;
    std::string worded() const { return lead() + pidWords(); }

    bool operator==(const CandidateName&) const = default;
};

struct QuitCandidate {
    // How the application stops a candidate.
    struct QuitMethod {
        // Ask the main instance and every other instance of the bundle to quit.
        struct App {
            ProcessIdentity identity;
            std::optional<std::string> bundleId;
            std::vector<ProcessIdentity> others;
            bool operator==(const App&) const = default;
        };
        // Shut the simulator devices down, then quit the Simulator application when given.
        struct Simulator {
            std::optional<ProcessIdentity> app;
            bool operator==(const Simulator&) const = default;
        };
        // Send the terminate signal to each process.
        struct Processes {
            std::vector<ProcessIdentity> identities;
            bool operator==(const Processes&) const = default;
        };

        // A default method stops nothing.
        std::variant<App, Simulator, Processes> value = Processes{};

        static QuitMethod app(ProcessIdentity identity, std::optional<std::string> bundleId,
                              std::vector<ProcessIdentity> others) {
            return {App{identity, std::move(bundleId), std::move(others)}};
        }
        static QuitMethod simulator(std::optional<ProcessIdentity> app) { return {Simulator{app}}; }
        static QuitMethod processes(std::vector<ProcessIdentity> identities) {
            return {Processes{std::move(identities)}};
        }
        // Every process the method names: the app and its other instances,
        // the Simulator application when known, or the processes.
        std::vector<ProcessIdentity> identities() const;
        bool operator==(const QuitMethod&) const = default;
    };

    // A stored format: the application keeps these as the user's kept items.
    // "simulator", "android/<item>", "app:<bundle path>", "dev:<key>", "orphans:<session id>".
    std::string id;
    std::string name;
    WorkCategory group = WorkCategory::other;
    QuitMethod quitMethod;
    uint64_t footprint = 0; // bytes that quitting is expected to free
    double cpu = 0;         // percent of one core, over all its processes
    TimePoint startDate = 0;
    TimePoint lastActive = 0;
    bool isFrontmost = false;
    std::string note; // what quitting does
    // Present when the candidate must not be stopped.
    std::optional<std::string> blockedReason;
    // What `name` is made of; empty for a candidate built elsewhere.
    CandidateName nameParts{};

    bool isProcess() const { return std::holds_alternative<QuitMethod::Processes>(quitMethod.value); }
    // Not frontmost, under 2 % CPU and inactive for at least `seconds`.
    bool isIdle(double seconds, TimePoint now) const;

    bool operator==(const QuitCandidate&) const = default;
};

namespace CandidateBuilder {

// The smallest footprint of a desktop application that becomes a candidate.
inline std::atomic<uint64_t> ramThreshold{50 * Format::bytesPerMB};

// Bundle identifiers that are part of the system, with the reason shown;
// built once, in the language of that moment.
const std::unordered_map<std::string, std::string>& protectedBundles();

// Every candidate of one snapshot, largest footprint first. The calling
// application (`selfIdentifier`) is left out.
std::vector<QuitCandidate> from(const ProcessSnapshot& snapshot, const std::optional<std::string>& selfIdentifier);

// The candidates for the snapshot's orphaned development servers: those
// without an origin first, then one per ended session in ascending id order.
std::vector<QuitCandidate> orphanCandidates(const ProcessSnapshot& snapshot);

// One development server.
QuitCandidate from(const DevServer& server, TimePoint now);

// The orphans of one ended session. `servers` must not be empty and the first
// must carry an origin.
QuitCandidate fromOrphans(const std::vector<DevServer>& servers, TimePoint now);

// What quitting one row of the process table means: the candidate of the
// application whose main process the row is, when `candidates` holds it, else
// a candidate that stops that one process (blocked for our own pid `selfPid`
// and every other process the guard protects).
QuitCandidate forRow(const ProcessRow& row, const ProcessSnapshot& snapshot,
                     const std::vector<QuitCandidate>& candidates, int32_t selfPid);

} // namespace CandidateBuilder
} // namespace tolvane
