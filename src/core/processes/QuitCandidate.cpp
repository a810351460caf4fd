// Quit candidates of one process snapshot.
#include "processes/QuitCandidate.hpp"

#include "base/Localization.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "processes/ProcessClassifier.hpp"
#include "processes/ProcessGuard.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace tolvane {

namespace {

constexpr std::string_view simulatorBundle = "com.apple.iphonesimulator";

std::string integer(long long value) { return Numbers::formatInteger(value); }

// Begins with a space because callers append it straight after a finished sentence.
std::string gentleStop() { return translate("TolvaneCore", " Gửi tín hiệu dừng nhẹ."); }

// Either sign is enough, so an application without a bundle id is still recognised by its folder.
// simulatorCandidate() uses this to find the application and appendAppCandidates() to skip it,
// which keeps it from being listed twice.
bool isSimulatorApp(const RunningApp& app) {
    return app.bundleId == std::optional<std::string>(simulatorBundle) || app.bundlePath.ends_with("/Simulator.app");
}

// Memory, CPU and start come from the snapshot's simulator item; the application, when one is
// found, only adds its identity, its activity and whether it is frontmost. Without it the
// candidate still stands, with a quit method that names no process.
std::optional<QuitCandidate> simulatorCandidate(const ProcessSnapshot& snapshot) {
    const auto item = snapshot.item(WorkCategory::xcode, ItemName::simulator());
    if (!item || item->footprint == 0) return std::nullopt;
    const auto app = std::find_if(snapshot.apps.begin(), snapshot.apps.end(),
                                  [](const AppUsage& a) { return isSimulatorApp(a.app); });
    const bool found = app != snapshot.apps.end();
    QuitCandidate c;
    c.id = "simulator";
    c.name = "Simulator iOS";
    c.group = WorkCategory::xcode;
    c.quitMethod = QuitCandidate::QuitMethod::simulator(found ? app->identity : std::nullopt);
    c.footprint = item->footprint;
    c.cpu = item->cpu;
    c.startDate = item->earliestStart;
    // The later of the two times counts, so recent use of either the application or the item's
    // processes keeps the candidate from looking idle.
    c.lastActive = found ? std::max(item->lastActive, app->lastActive) : item->lastActive;
    c.isFrontmost = found && app->app.isFrontmost;
    c.note = translate("TolvaneCore", "Tắt mọi máy Simulator đang bật. Dữ liệu trong máy ảo vẫn giữ.");
    return c;
}

// Each tool gives at most one candidate, however many processes it has: the figures come from the
// tool's item in the snapshot, while the processes to stop are gathered from the table rows
// classified under the same group and item.
void appendAndroidCandidates(const ProcessSnapshot& snapshot, std::vector<QuitCandidate>& out) {
    const struct {
        const char* display;
        const std::string& item;
        std::string note;
    } tools[] = {
        {"Gradle daemon", ItemName::gradle(), translate("TolvaneCore", "Lần build sau tự khởi động lại.")},
        {"Emulator Android", ItemName::emulator(), translate("TolvaneCore", "Máy Android ảo sẽ tắt.")},
    };
    for (const auto& tool : tools) {
        const auto item = snapshot.item(WorkCategory::android, tool.item);
        if (!item || item->footprint == 0) continue;
        std::vector<ProcessIdentity> identities;
        for (const auto& row : snapshot.processes)
            if (row.kind.group == WorkCategory::android && row.kind.item == tool.item)
                identities.emplace_back(row.pid, row.startDate, row.startTicks);
        QuitCandidate c;
        c.id = "android/" + tool.item;
        c.name = tool.display;
        // Three daemons read "Gradle daemon (3)"; a single one keeps the bare name.
        if (item->processCount >= 2) c.name += " (" + integer(item->processCount) + ")";
        c.group = WorkCategory::android;
        c.quitMethod = QuitCandidate::QuitMethod::processes(std::move(identities));
        c.footprint = item->footprint;
        c.cpu = item->cpu;
        c.startDate = item->earliestStart;
        c.lastActive = item->lastActive;
        c.note = tool.note;
        out.push_back(std::move(c));
    }
}

// The category of an application judged by its bundle alone, as if its main
// executable were the only thing known about it. A macOS-style bundle holds
// its executable under Contents/MacOS; elsewhere the executables lie directly
// in the application's folder, and the application's name stands for the file.
WorkCategory appGroup(const AppUsage& a) {
    // Only the path is shaped to the platform: "/Applications/Foo.app" becomes
    // "/Applications/Foo.app/Contents/MacOS/x", while a folder "/opt/foo" of an application named
    // "foo" becomes "/opt/foo/foo". The record is made up for the classifier and never leaves this
    // function.
    ProcessRecord r;
    r.pid = a.app.pid;
    r.ppid = 1;
    r.uid = 501;
    r.name = a.app.name;
    r.path = a.app.bundlePath.ends_with(".app") ? a.app.bundlePath + "/Contents/MacOS/x"
                                                : a.app.bundlePath + "/" + a.app.name;
    r.startDate = a.startDate;
    return ProcessClassifier::classifyOne(r).first.group;
}

// Applications that are blocked are still listed, with their reason; the ones left out are the
// caller itself, the simulator, those under the memory threshold and those without an identity.
void appendAppCandidates(const ProcessSnapshot& snapshot, const std::optional<std::string>& selfIdentifier,
                         std::vector<QuitCandidate>& out) {
    const auto vm = snapshot.item(WorkCategory::docker, ItemName::dockerVM());
    for (const auto& a : snapshot.apps) {
        // Both ids must be present to match, so an application without a bundle id is never taken
        // for the caller.
        if (selfIdentifier && a.app.bundleId && *selfIdentifier == *a.app.bundleId) continue;
        if (isSimulatorApp(a.app)) continue;

        uint64_t footprint = a.footprint;
        // `otherInstances` leaves out the main one, hence the 1 added: two others read as 3
        // running copies.
        std::string note =
            a.otherInstances.empty()
                ? translateCount("TolvaneCore", "%n tiến trình. App có thể hỏi lưu trước khi đóng.", a.processCount)
                : translate("TolvaneCore", "%1 bản app đang chạy, %2 tiến trình. App có thể hỏi lưu trước khi đóng.",
                            {integer(int64_t(a.otherInstances.size()) + 1), integer(a.processCount)});
        const bool docker = a.app.bundleId == std::optional<std::string>("com.docker.docker") ||
                            a.app.bundlePath.ends_with("/Docker.app");
        // The virtual machine's memory is added before the threshold is tested, so with a
        // threshold of 50 MB an application of 30 MB with a machine of 2000 MB is listed, at 2030
        // MB.
        if (docker && vm) {
            footprint += vm->footprint;
            note = translate("TolvaneCore", "Gồm cả máy ảo Docker. Container đang chạy sẽ dừng.");
        }
        // A footprint equal to the threshold passes. The identity must be checked here because it
        // is dereferenced below for the quit method.
        if (footprint < CandidateBuilder::ramThreshold.load() || !a.identity) continue;

        std::optional<std::string> reason;
        if (a.app.bundleId) {
            const auto& bundles = CandidateBuilder::protectedBundles();
            if (const auto it = bundles.find(*a.app.bundleId); it != bundles.end()) reason = it->second;
        }
        // Runs after the table lookup, so this reason replaces one found there. The folder name or
        // the start of the bundle id is enough, and a missing id counts as empty text, which does
        // not match the prefix.
        if (a.app.bundlePath.ends_with("/Claude.app") ||
            a.app.bundleId.value_or("").starts_with("com.anthropic.claude"))
            reason = translate("TolvaneCore", "App Claude được bảo vệ để tránh ngắt công việc bên trong. Hãy quản lý "
                                              "phiên tại nơi bạn mở nó.");

        QuitCandidate c;
        // forRow() builds the same string to find this candidate again, so the two must change
        // together.
        c.id = "app:" + a.app.bundlePath;
        c.name = a.app.name;
        c.group = appGroup(a);
        c.quitMethod = QuitCandidate::QuitMethod::app(*a.identity, a.app.bundleId, a.otherInstances);
        c.footprint = footprint;
        c.cpu = a.cpu;
        c.startDate = a.startDate;
        c.lastActive = a.lastActive;
        c.isFrontmost = a.app.isFrontmost;
        c.note = std::move(note);
        c.blockedReason = std::move(reason);
        out.push_back(std::move(c));
    }
}

} // namespace

// A base "node (web)" with port 80 and `morePorts` set gives "node (web), cổng 80...". The dots
// depend on a port being there; without one `morePorts` has no effect.
std::string CandidateName::lead() const {
    std::string text = orphans ? translateCount("TolvaneCore", "%n tiến trình mồ côi của %1", *orphans, {base}) : base;
    if (port) {
        text += translate("TolvaneCore", ", cổng %1", {integer(*port)});
        if (morePorts) text += "...";
    }
    return text;
}

// The main instance comes first, then the others in their stored order. The last line takes for
// granted that what is neither App nor Simulator is Processes: a further alternative in the
// variant would make std::get throw there.
std::vector<ProcessIdentity> QuitCandidate::QuitMethod::identities() const {
    if (const auto* app = std::get_if<App>(&value)) {
        std::vector<ProcessIdentity> all{app->identity};
        all.insert(all.end(), app->others.begin(), app->others.end());
        return all;
    }
    if (const auto* simulator = std::get_if<Simulator>(&value))
        return simulator->app ? std::vector<ProcessIdentity>{*simulator->app} : std::vector<ProcessIdentity>{};
    return std::get<Processes>(value).identities;
}

std::string CandidateName::pidWords() const { return pid ? " (PID " + integer(*pid) + ")" : std::string(); }

// All three conditions must hold. With 600 seconds asked for, a last activity at 100 is idle from
// 700 on, the limit included, while a CPU figure of exactly 2.0 is already too busy.
bool QuitCandidate::isIdle(double seconds, TimePoint now) const {
    return !isFrontmost && cpu < 2.0 && now - lastActive >= seconds;
}

namespace CandidateBuilder {

// The local static is filled on the first call, which the language makes safe for concurrent
// callers, and the returned reference stays valid while the program runs. A bundle found here
// makes its candidate blocked, not hidden.
const std::unordered_map<std::string, std::string>& protectedBundles() {
    static const std::unordered_map<std::string, std::string> bundles = {
        {"com.apple.finder", translate("TolvaneCore", "Finder là một phần của macOS.")},
        {"com.apple.dock", translate("TolvaneCore", "Dock là một phần của macOS.")},
        {"com.apple.systemuiserver", translate("TolvaneCore", "Một phần của macOS.")},
    };
    return bundles;
}

std::vector<QuitCandidate> from(const ProcessSnapshot& snapshot, const std::optional<std::string>& selfIdentifier) {
    std::vector<QuitCandidate> list;
    if (auto simulator = simulatorCandidate(snapshot)) list.push_back(std::move(*simulator));
    appendAndroidCandidates(snapshot, list);
    appendAppCandidates(snapshot, selfIdentifier, list);
    for (auto& orphan : orphanCandidates(snapshot)) list.push_back(std::move(orphan));
    // The sort is stable, so candidates of equal footprint keep the order they were added in:
    // simulator, Android tools, applications, orphans.
    std::stable_sort(list.begin(), list.end(),
                     [](const QuitCandidate& a, const QuitCandidate& b) { return a.footprint > b.footprint; });
    return list;
}

std::vector<QuitCandidate> orphanCandidates(const ProcessSnapshot& snapshot) {
    std::vector<QuitCandidate> list;
    // An ordered map makes the result the same for the same snapshot, whatever order the sessions'
    // servers come in.
    std::map<std::string, std::vector<DevServer>> bySession; // ascending session id
    for (const auto& server : snapshot.devServers) {
        if (!server.orphaned()) continue;
        if (!server.origin) list.push_back(from(server, snapshot.timestamp));
        else bySession[server.origin->sessionID].push_back(server);
    }
    // A session with one orphan is worded as that server, with its ports and its own id; from two
    // on the session gets one shared candidate with an "orphans:" id. The id therefore changes
    // when a session goes from two orphans to one.
    for (const auto& [session, servers] : bySession)
        list.push_back(servers.size() == 1 ? from(servers.front(), snapshot.timestamp)
                                           : fromOrphans(servers, snapshot.timestamp));
    return list;
}

// Serves running and orphaned servers alike; only the note differs. An orphan with an origin gets
// the origin's own note, one without gets a general sentence, and a server still owned names its
// owner.
QuitCandidate from(const DevServer& server, TimePoint now) {
    QuitCandidate c;
    c.id = server.id;
    c.nameParts.base = Text::withFolder(server.serverKind, server.projectName);
    // Only the first port is named, in the order the server lists them; a second one merely sets
    // the dots.
    if (!server.ports.empty()) {
        c.nameParts.port = int(server.ports.front().number);
        c.nameParts.morePorts = server.ports.size() >= 2;
    }
    c.name = c.nameParts.worded();
    if (server.orphaned())
        c.note = server.origin ? server.origin->orphanNote(now)
                               : translate("TolvaneCore", "Mồ côi: người chạy đã thoát nhưng tiến trình vẫn chạy.");
    else c.note = translate("TolvaneCore", "Chạy từ %1.", {server.ownerDescription()});
    c.note += gentleStop();
    c.group = WorkCategory::otherDev;
    c.quitMethod = QuitCandidate::QuitMethod::processes(server.processIdentities);
    c.footprint = server.footprint;
    c.cpu = server.cpu;
    c.startDate = server.startDate;
    c.lastActive = server.lastActive;
    return c;
}

QuitCandidate fromOrphans(const std::vector<DevServer>& servers, TimePoint now) {
    // Callers pass the orphans of one ended session; anything less still
    // gives a candidate that stops exactly the servers it was handed.
    const auto withOrigin =
        std::find_if(servers.begin(), servers.end(), [](const DevServer& s) { return s.origin.has_value(); });
    // Without an origin there is no session to name, so the first server lends its id and wording,
    // and its quit method is replaced by one covering the processes of every server. The empty
    // list must be caught before front() is called; it gives a default candidate, which stops
    // nothing.
    if (withOrigin == servers.end()) {
        if (servers.empty()) return QuitCandidate{};
        QuitCandidate c = from(servers.front(), now);
        std::vector<ProcessIdentity> all;
        for (const auto& s : servers) all.insert(all.end(), s.processIdentities.begin(), s.processIdentities.end());
        c.quitMethod = QuitCandidate::QuitMethod::processes(std::move(all));
        return c;
    }
    const ProcessOrigin& origin = *withOrigin->origin;

    QuitCandidate c;
    c.id = "orphans:" + origin.sessionID;
    c.nameParts.base = origin.sessionDescription();
    c.nameParts.orphans = int64_t(servers.size());
    c.name = c.nameParts.worded();
    std::vector<ProcessIdentity> identities;
    std::set<std::string> kinds;
    // Both times start from the first server, since the default start of 0 would win every
    // std::min. Starts of 100 and 40 with last activities of 500 and 900 give 40 and 900.
    // Footprint and CPU are sums, so their default 0 is right.
    c.startDate = servers.front().startDate;
    c.lastActive = servers.front().lastActive;
    for (const auto& s : servers) {
        identities.insert(identities.end(), s.processIdentities.begin(), s.processIdentities.end());
        c.footprint += s.footprint;
        c.cpu += s.cpu;
        c.startDate = std::min(c.startDate, s.startDate);
        c.lastActive = std::max(c.lastActive, s.lastActive);
        kinds.insert(s.serverKind);
    }
    c.quitMethod = QuitCandidate::QuitMethod::processes(std::move(identities));
    // The set has dropped repeats and sorted the kinds: "vite", "node", "vite" gives "node, vite".
    std::string joined;
    for (const auto& kind : kinds) {
        if (!joined.empty()) joined += ", ";
        joined += kind;
    }
    c.note = joined + ". " + origin.orphanNote(now) + gentleStop();
    c.group = WorkCategory::otherDev;
    return c;
}

// The application's own candidate is preferred because its quit method asks the application to
// quit and covers its other instances, where the fallback signals one process.
QuitCandidate forRow(const ProcessRow& row, const ProcessSnapshot& snapshot,
                     const std::vector<QuitCandidate>& candidates, int32_t selfPid) {
    for (const AppUsage& usage : snapshot.apps) {
        if (usage.app.pid != row.pid) continue;
        const std::string id = "app:" + usage.app.bundlePath;
        for (const QuitCandidate& candidate : candidates)
            if (candidate.id == id) return candidate;
        // The row is an application's main process, but `candidates` does not hold it, as when it
        // lies under the memory threshold; it is then treated as a plain process.
        break;
    }
    QuitCandidate c;
    c.id = "pid:" + row.id;
    c.nameParts.base = row.name;
    c.nameParts.pid = row.pid;
    c.name = c.nameParts.worded();
    c.group = row.kind.group;
    // The start time goes along with the pid because the system may give the same pid to a later
    // process.
    c.quitMethod = QuitCandidate::QuitMethod::processes({ProcessIdentity(row.pid, row.startDate, row.startTicks)});
    c.footprint = row.footprint.value_or(0);
    c.cpu = row.cpu;
    // The start date stands in for the last activity, so isIdle() measures such a candidate from
    // its start.
    c.startDate = c.lastActive = row.startDate;
    c.note = translate("TolvaneCore", "Gửi tín hiệu dừng nhẹ (SIGTERM).");
    c.blockedReason = ProcessGuard::reason(row, selfPid);
    return c;
}

} // namespace CandidateBuilder
} // namespace tolvane
