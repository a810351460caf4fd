// The machine the fit checks show, the same at every reading, not whatever
// this machine runs at the moment: a strained system, and the process table
// of a busy development machine, analysed for real, with the longest texts
// the pages meet (a dev server open to the network on five ports, long
// project, command and process names, an open group, a session open for
// days, activity labels of each kind) and more rows than fit on the list
// pages; and an action log longer than its page shows.
#pragma once

#include "base/Time.hpp"
#include "monitor/Monitor.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "services/ActionLog.hpp"
#include "ByteSizes.hpp"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tolvane::fittest {

using test::MiB;

// Projects whose dev servers run besides the Vite one.
inline constexpr const char* moreServers[] = {
    "customer-support-dashboard-nextjs",
    "marketing-site",
    "design-system-storybook-playground",
    "admin-console",
    "payments-webhook-relay",
    "mobile-app-api-mock-server",
    "analytics",
    "internal-tools-portal",
};
using test::GiB;

inline SystemSnapshot strainedSystem(TimePoint at) {
    SystemSnapshot s;
    s.timestamp = at;
    s.memory.total = 16 * GiB;
    s.memory.app = 10 * GiB;
    s.memory.wired = 3 * GiB;
    s.memory.compressed = 2 * GiB; // zram at work: one more legend entry with a figure
    s.swap = {8 * GiB, 5 * GiB};
    s.disk.total = 512 * GiB;
    s.disk.free = 23 * GiB;
    s.load = {9.5, 8, 6};
    s.coreCount = 8;
    return s;
}

// The process table of a busy development machine, its long names included:
// a Claude Code session (under a long executable name) in a long project
// folder with two MCP servers and a Vite server open to the network on five
// ports, a Codex session in a long project folder with one of the same MCP
// servers (so it runs twice), a test run and more dev servers than a window
// shows at once, a Python server on all interfaces that nothing owns any
// more, a browser with its helpers, two editors, one with a long name, and
// two chat apps. Each process keeps a steady CPU share, but for one chat app that
// used the CPU until `lastBurst` and none since. `sessions` Claude Code
// sessions run in all, the first with the MCP servers and the Vite server;
// more than one are of an install under a short name.
inline std::vector<ProcessRecord> busyMachine(TimePoint origin, TimePoint at, uint32_t uid, TimePoint lastBurst,
                                              int sessions = 1) {
    const auto rec = [&](int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args, uint64_t footprint,
                         double cpuShare, TimePoint startedAgo) {
        ProcessRecord r;
        r.pid = pid;
        r.ppid = ppid;
        r.uid = uid;
        const auto slash = path.rfind('/');
        r.name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 15); // the kernel's command name
        r.path = std::move(path);
        r.startDate = origin - startedAgo;
        r.footprint = footprint;
        r.cpuNanos = uint64_t(cpuShare * (at - r.startDate) * 1e9);
        r.arguments = std::move(args);
        return r;
    };
    auto claude = rec(4100, 1, "/home/dev/.local/share/claude/versions/claude-code-2.1.14-linux-x64-musl-baseline", {},
                      1400 * MiB, 0.3, 200000);
    claude.name = "claude";
    if (sessions > 1) claude.path = "/home/dev/.local/bin/claude";
    const std::string vite =
        "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo/node_modules/.bin/vite";
    auto slack = rec(4700, 1, "/usr/lib/slack/slack", {}, 640 * MiB, 0.0, 40000);
    slack.cpuNanos = uint64_t(std::min(at, lastBurst) - (lastBurst - 3000)) * 100'000'000; // 10 % until the burst's end
    std::vector<ProcessRecord> table{
        claude,
        rec(4110, 4100, "/usr/bin/node", {"node", vite, "--host", "0.0.0.0", "--port", "5173", "--strictPort"},
            420 * MiB, 0.05, 3600),
        rec(4111, 4110, "/usr/bin/esbuild", {}, 60 * MiB, 0.01, 3600),
        rec(4120, 4100, "/usr/bin/node",
            {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "-y", "@modelcontextprotocol/server-filesystem"},
            90 * MiB, 0.0, 7100),
        rec(4121, 4100, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "@playwright/mcp@latest"},
            120 * MiB, 0.0, 7100),
        rec(4200, 1, "/usr/local/bin/codex", {}, 300 * MiB, 0.02, 200000),
        rec(4210, 4200, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "test", "--", "--watch"},
            250 * MiB, 0.6, 600),
        rec(4220, 4200, "/usr/bin/node",
            {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "-y", "@modelcontextprotocol/server-filesystem"},
            90 * MiB, 0.0, 7000),
        rec(4300, 1, "/usr/bin/python3",
            {"python3", "-m", "http.server", "8000", "--bind", "0.0.0.0", "--directory",
             "/home/dev/projects/documentation-site-preview/build/html"},
            35 * MiB, 0.0, 86400),
        rec(4400, 1, "/opt/google/chrome/chrome", {}, 900 * MiB, 0.08, 20000),
        rec(4401, 4400, "/opt/google/chrome/chrome", {}, 600 * MiB, 0.03, 20000),
        rec(4402, 4400, "/opt/google/chrome/chrome_crashpad_handler", {}, 20 * MiB, 0.0, 20000),
        rec(4500, 1, "/usr/share/code/code", {}, 800 * MiB, 0.04, 30000),
        slack,
        rec(4710, 1, "/usr/lib/thunderbird/thunderbird", {}, 520 * MiB, 0.0, 50000),
        rec(4800, 1, "/opt/antigravity/antigravity", {}, 700 * MiB, 0.0, 9000),
    };
    for (int i = 0; i < int(std::size(moreServers)); ++i) {
        const std::string folder = std::string("/home/dev/projects/") + moreServers[i];
        table.push_back(rec(4600 + i, i % 2 ? 4200 : 4100, "/usr/bin/node",
                            {"node", folder + "/node_modules/.bin/next", "dev", "--port", std::to_string(3000 + i)},
                            (150 + 20 * i) * MiB, 0.0, 1800));
        // Each server with a type checker of its own: more rows than the processes page shows.
        table.push_back(rec(4650 + i, 4600 + i, "/usr/bin/node",
                            {"node", folder + "/node_modules/typescript/lib/tsserver.js"}, (90 + 10 * i) * MiB, 0.0,
                            1800));
    }
    for (int i = 1; i < sessions; ++i) {
        auto more = rec(4900 + i, 1, claude.path, {}, (300 + 25 * i) * MiB, 0.05, 5000 + 300 * i);
        more.name = "claude";
        table.push_back(more);
    }
    return table;
}

// A Monitor reading on the analysis thread: the real analysis of the fixed
// table, with as many Claude Code sessions as `sessions` holds then.
inline std::function<ProcessSnapshot(std::optional<pid_t>, TimePoint)>
fixedAnalysis(std::shared_ptr<std::atomic<int>> sessions) {
    const uint32_t uid = ProcessAnalyzer::currentUser();
    const auto folder = [](int32_t pid) -> std::optional<std::string> {
        switch (pid) {
        case 4100: return "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo";
        case 4110:
            return "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo/apps/"
                   "checkout-redesign-preview-2025";
        case 4200:
        case 4210: return "/home/dev/projects/internal-billing-reconciliation-service";
        case 4300: return "/home/dev/projects/documentation-site-preview";
        default:
            if (pid >= 4600 && pid < 4600 + int(std::size(moreServers)))
                return std::string("/home/dev/projects/") + moreServers[pid - 4600];
            if (pid > 4900 && pid < 5000)
                return std::string("/home/dev/projects/") + moreServers[(pid - 4900) % std::size(moreServers)];
            return std::nullopt;
        }
    };
    const auto ports = [](int32_t pid) {
        switch (pid) {
        case 4110:
            return std::vector<ListeningPort>{{5173, false}, {5174, false}, {5175, false}, {9229, true}, {24678, true}};
        case 4300: return std::vector<ListeningPort>{{8000, false}};
        default:
            if (pid >= 4600 && pid < 4600 + int(std::size(moreServers)))
                return std::vector<ListeningPort>{{uint16_t(3000 + pid - 4600), true}};
            return std::vector<ListeningPort>{};
        }
    };
    const TimePoint origin = std::floor(Time::now()); // the moment the processes' ages are counted from
    return [uid, origin, folder, ports, sessions](std::optional<pid_t>, TimePoint at) {
        const std::vector<RunningApp> apps{{4400, "google-chrome", "Google Chrome", "/opt/google/chrome"},
                                           {4500, "code", "Visual Studio Code - Insiders", "/usr/share/code", true},
                                           {4700, "slack", "Slack", "/usr/lib/slack"},
                                           {4710, "thunderbird", "Thunderbird", "/usr/lib/thunderbird"},
                                           {4800, "antigravity", "Antigravity IDE", "/opt/antigravity"}};
        // Readings 40 minutes and 13 seconds before this one, so that the
        // rows show each kind of activity label: a long quiet for what has
        // been idle since, "13 seconds ago" for the chat app's burst, and
        // "running" for the steady ones. A fresh analyzer each time keeps a
        // quick second request to the same figures.
        ProcessAnalyzer analyzer([folder](int32_t pid) { return folder(pid); },
                                 [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; },
                                 [] { return 0.0; }, [ports](int32_t pid) { return ports(pid); }, uid);
        const TimePoint burst = at - 13;
        const int n = sessions->load();
        analyzer.analyze(busyMachine(origin, at - 2400, uid, burst, n), apps, at - 2400);
        analyzer.analyze(busyMachine(origin, burst, uid, burst, n), apps, burst);
        return analyzer.analyze(busyMachine(origin, at, uid, burst, n), apps, at);
    };
}

// The user's earlier actions: more lines than the log page
// shows, with the longest targets and outcomes it meets.
inline void writeActionLog(TimePoint now) {
    using namespace ActionLog;
    const std::vector<std::tuple<Action, QString, uint64_t, Outcome>> kinds{
        {Action::quit, "Visual Studio Code - Insiders", 800 * MiB, Outcome::quit},
        {Action::stop, "node (PID 4610)", 170 * MiB, Outcome::stillRunning},
        {Action::forceStop, "python3 (PID 4300)", 35 * MiB, Outcome::quit},
        {Action::measured, itemsKey(3), 1536 * MiB, Outcome::measured},
        {Action::releaseSlot, "Claude Code, build", 0, Outcome::slotReleased},
        {Action::installMCP, "Claude Code: /home/dev/.claude.json", 0, Outcome::done},
        {Action::forceQuit, "Google Chrome", 1520 * MiB, Outcome::failed},
    };
    for (int i = 0; i < 42; ++i) {
        const auto& [action, target, freed, outcome] = kinds[size_t(i) % kinds.size()];
        std::optional<MeasuredDrop> measured;
        if (action == Action::measured) measured = MeasuredDrop{int64_t(1200 * MiB), -int64_t(300 * MiB)};
        ActionLog::write(LogEntry::make(now - 600.0 * (42 - i), key(action), target, freed, key(outcome), measured));
    }
}

} // namespace tolvane::fittest
