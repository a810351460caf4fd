// AI tool rows of one process snapshot.
#include "processes/AITool.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "processes/ProcessClassifier.hpp"

#include <algorithm>
#include <map>

namespace tolvane {

namespace AIToolKind {

// Turns one process snapshot into a flat, sorted list of rows. from() folds the Claude Code
// sessions and the other agent sessions into one row per tool, then walks the running apps and
// keeps those whose name is in one of two fixed sets. An agent that runs inside an app's bundle
// counts in the command-line rows, so its memory and CPU are subtracted from the host app's row.
// The numbers of the kinds also set the order of the groups, and a raw number outside them gives
// no kind.
std::optional<AITool::Kind> fromRaw(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return AITool::Kind(raw);
}

std::string name(AITool::Kind kind) {
    switch (kind) {
    case AITool::Kind::cli: return translate("TolvaneCore", "Agent dòng lệnh");
    case AITool::Kind::apps: return translate("TolvaneCore", "App AI");
    case AITool::Kind::ide: return translate("TolvaneCore", "IDE có AI");
    }
    // Reached only by a value outside the enum; the title is then empty.
    return {};
}

} // namespace AIToolKind

namespace AIToolBuilder {

const std::unordered_set<std::string>& aiApps() {
    static const std::unordered_set<std::string> names = {
        "Claude", "ChatGPT",  "ChatGPT Classic", "Gemini", "Perplexity", "Copilot", "Microsoft Copilot",
        "Grok",   "DeepSeek", "Le Chat",         "Ollama", "LM Studio"};
    return names;
}

const std::unordered_set<std::string>& ide() {
    static const std::unordered_set<std::string> names = {
        "Cursor", "Antigravity", "Antigravity IDE", "Windsurf", "Visual Studio Code", "Code", "Zed", "Codex", "Kiro",
        "Trae",   "Void"};
    return names;
}

std::string coworkVMName() { return translate("TolvaneCore", "Claude: máy ảo Cowork"); }

// hostApp stays unset, so appRow() never subtracts a Claude Code session from an app.
AgentSession agentSession(const ClaudeCodeSession& session) {
    AgentSession s;
    s.id = session.id;
    s.pid = session.pid;
    s.tool = "Claude Code";
    s.directory = session.directory;
    s.footprint = session.footprint;
    s.cpu = session.cpu;
    s.startDate = session.startDate;
    s.lastActive = session.lastActive;
    return s;
}

namespace {

// One command-line row per agent, its sessions oldest first.
std::vector<AITool> agentRows(const ProcessSnapshot& snapshot) {
    std::vector<AITool> rows;
    // The ordered map yields the tools by name, so rows with equal footprints keep that order
    // through the stable sort in from().
    std::map<std::string, std::vector<AgentSession>> byTool;
    for (const auto& s : snapshot.sessions) {
        AgentSession converted = agentSession(s);
        // The key is looked up before push_back moves the session, so the name is still there to
        // read.
        byTool[converted.tool].push_back(std::move(converted));
    }
    for (const auto& s : snapshot.agentSessions) byTool[s.tool].push_back(s);
    for (auto& [tool, sessions] : byTool) {
        // A list is created only together with its first session, so front() below has an element.
        std::stable_sort(sessions.begin(), sessions.end(),
                         [](const AgentSession& a, const AgentSession& b) { return a.startDate < b.startDate; });
        AITool row;
        row.name = tool;
        row.kind = AITool::Kind::cli;
        row.startDate = sessions.front().startDate;
        row.lastActive = sessions.front().lastActive;
        for (const auto& s : sessions) {
            row.footprint += s.footprint;
            row.cpu += s.cpu;
            row.lastActive = std::max(row.lastActive, s.lastActive);
        }
        // Moved only after the totals and dates are read, because the move empties the list.
        row.sessions = std::move(sessions);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<AITool::Kind> appKind(const std::string& name) {
    if (aiApps().contains(name)) return AITool::Kind::apps;
    if (ide().contains(name)) return AITool::Kind::ide;
    return std::nullopt;
}

// Agents an app runs from inside its bundle are listed under the
// command-line agents; the app's row leaves their memory out.
AITool appRow(const AppUsage& a, AITool::Kind kind, const std::vector<AgentSession>& agentSessions) {
    uint64_t embeddedFootprint = 0;
    double embeddedCPU = 0;
    const AgentSession* first = nullptr;
    for (const auto& s : agentSessions) {
        // Paths are compared exactly: hostApp must be spelled like the app's bundle path, ending
        // in ".app" without a slash.
        if (!s.hostApp || *s.hostApp != a.app.bundlePath) continue;
        if (!first) first = &s;
        embeddedFootprint += s.footprint;
        embeddedCPU += s.cpu;
    }
    AITool row;
    row.name = a.app.name;
    row.kind = kind;
    row.bundlePath = a.app.bundlePath;
    // The footprint is unsigned, so a plain subtraction could wrap: an app at 300 MB with agents
    // at 350 MB gives 0, not a huge number.
    row.footprint = a.footprint > embeddedFootprint ? a.footprint - embeddedFootprint : 0;
    row.cpu = std::max(0.0, a.cpu - embeddedCPU);
    row.startDate = a.startDate;
    row.lastActive = a.lastActive;
    row.isFrontmost = a.app.isFrontmost;
    // The note names the first matching session's tool, but its size is the sum over all of the
    // app's embedded sessions.
    if (first)
        row.note = translate("TolvaneCore", "Không gồm %1 (%2), xem ở Agent dòng lệnh.",
                             {first->tool, Format::bytes(embeddedFootprint, 1)});
    return row;
}

// The Claude app's Cowork virtual machine, a row of its own under the app.
AITool coworkRow(const AppUsage& claude, const ItemUsage& vm, TimePoint now) {
    AITool cowork;
    cowork.name = coworkVMName();
    cowork.kind = AITool::Kind::apps;
    cowork.bundlePath = claude.app.bundlePath;
    cowork.footprint = vm.footprint;
    cowork.cpu = vm.cpu;
    cowork.startDate = vm.earliestStart;
    cowork.lastActive = vm.lastActive;
    cowork.note = translate("TolvaneCore",
                            "Máy ảo Cowork của app Claude, đã chạy %1. Thoát app Claude (Ctrl+Q) khi không "
                            "dùng Cowork để trả RAM.",
                            {Format::duration(now - vm.earliestStart)});
    return cowork;
}

} // namespace

std::vector<AITool> from(const ProcessSnapshot& snapshot) {
    std::vector<AITool> rows = agentRows(snapshot);
    const auto vm = snapshot.item(WorkCategory::claude, ItemName::claudeVM());
    for (const auto& a : snapshot.apps) {
        const auto kind = appKind(a.app.name);
        if (!kind) continue;
        rows.push_back(appRow(a, *kind, snapshot.agentSessions));
        // The virtual machine gets a row only while the Claude app is in the snapshot. Its running
        // time is measured to the snapshot's timestamp, so it agrees with the other figures of
        // that reading.
        if (a.app.name == "Claude" && vm && vm->footprint != 0) rows.push_back(coworkRow(a, *vm, snapshot.timestamp));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AITool& a, const AITool& b) {
        // Compares the enum's numbers, so renumbering the kinds would reorder the groups.
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.footprint > b.footprint;
    });
    return rows;
}

} // namespace AIToolBuilder
} // namespace tolvane
