// The MCP client catalogue and its detection on this machine.
#include "setup/MCPClients.hpp"

#include "setup/ConfigFileWriter.hpp"
#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "setup/JSONServerEdit.hpp"
#include "setup/MCPInstall.hpp"
#include "setup/TOMLServerEdit.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/InstalledFiles.hpp"

#include <algorithm>
#include <cstdlib>

namespace tolvane {

namespace {

// Detection sees the machine through an MCPProbe, which holds a home folder and replaceable
// functions; live fills it for the running system, fake with a fixed table of tool paths. detect
// goes through the clients in a fixed order and pairs each one it finds with a configuration file
// and an install method. Given such a client, state reads its file and tells whether the server
// entry is there. Names and ids come from one constant table, searched by kind or by id.
struct Catalogue {
    MCPClientKind kind;
    std::string_view id;
    std::string_view displayName;
    std::string_view agentName;
};

// A kind needs exactly one row and a unique id, since the lookups return the first match. Agent
// names must be lower case because belongs compares them with lowered text.
constexpr Catalogue catalogue[] = {
    {MCPClientKind::claudeCode, "claudeCode", "Claude Code", "claude code"},
    {MCPClientKind::codex, "codex", "Codex", "codex"},
    {MCPClientKind::geminiCLI, "geminiCLI", "Gemini CLI", "gemini"},
    {MCPClientKind::cursor, "cursor", "Cursor", "cursor"},
    {MCPClientKind::claudeDesktop, "claudeDesktop", "Claude Desktop", "claude desktop"},
    {MCPClientKind::antigravity, "antigravity", "Antigravity", "antigravity"},
};

const Catalogue& row(MCPClientKind kind) {
    for (const auto& r : catalogue)
        if (r.kind == kind) return r;
    // Reached only by a kind without a row, which then gets the names and id of the first one.
    return catalogue[0];
}

bool fileSystemExists(const std::string& path) { return platform::existsUnder("", path); }

// An application is installed when its desktop entry is in one of the
// folders desktops read them from, or it was unpacked into /opt.
struct Application {
    std::vector<std::string> desktopEntries;
    std::vector<std::string> optFolders;
};

// The first hit decides. User folders hang off probe.home and do not get the systemRoot prefix;
// the system folders and /opt do.
bool applicationPresent(const MCPProbe& probe, const std::string& systemRoot, const Application& app) {
    const std::string userFolders[] = {probe.home + "/.local/share/applications",
                                       probe.home + "/.local/share/flatpak/exports/share/applications"};
    const std::string systemFolders[] = {
        systemRoot + "/usr/share/applications", systemRoot + "/usr/local/share/applications",
        systemRoot + "/var/lib/flatpak/exports/share/applications", systemRoot + "/var/lib/snapd/desktop/applications"};
    for (const auto& entry : app.desktopEntries) {
        for (const auto& folder : userFolders)
            if (probe.exists(folder + "/" + entry)) return true;
        for (const auto& folder : systemFolders)
            if (probe.exists(folder + "/" + entry)) return true;
    }
    for (const auto& folder : app.optFolders)
        if (probe.exists(systemRoot + "/opt/" + folder)) return true;
    return false;
}

// These hold vectors and are built during static initialization, so detect must not be called from
// another source file's static initializer.
const Application cursorApp{{"cursor.desktop", "cursor_cursor.desktop"}, {"cursor", "Cursor"}};
const Application claudeApp{{"claude-desktop.desktop", "claude.desktop"}, {"Claude", "claude-desktop"}};
const Application antigravityApp{{"antigravity.desktop", "antigravity_antigravity.desktop"},
                                 {"antigravity", "Antigravity"}};

std::optional<std::string> searchPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    for (std::string_view folder : Text::split(path, ':')) {
        // An empty entry would otherwise turn into a path such as "/claude" in the root folder.
        if (folder.empty()) continue;
        const std::string candidate = std::string(folder) + "/" + name;
        if (platform::isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace

std::string_view MCPClient::id() const { return MCPClients::rawValue(kind); }

const MCPProbe& MCPProbe::live() {
    // Built on the first call and kept for the life of the process, so the home folder is looked
    // up once. The language makes this initialization thread-safe.
    static const MCPProbe probe = [] {
        MCPProbe p;
        p.home = platform::DataPaths::home();
        p.exists = fileSystemExists;
        p.isExecutable = platform::isExecutableFile;
        // An app started from the desktop may not have the user's shell PATH:
        // the login shell knows where the user installed the tools.
        p.which = [](const std::string& name) -> std::optional<std::string> {
            // An empty answer counts as none and falls back to this process's own PATH.
            if (auto answer = MCPInstall::loginShellWhich(name); answer && !answer->empty()) return answer;
            return searchPath(name);
        };
        p.systemBins = {"/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin"};
        p.list = Files::list;
        return p;
    }();
    return probe;
}

// Only the home folder and the name lookup are substituted: exists, isExecutable and list still
// work on the real disk, so files a caller wants found must exist under `home`. A name missing
// from the table has no path.
MCPProbe MCPProbe::fake(std::string home, std::map<std::string, std::string> which) {
    MCPProbe p;
    p.home = std::move(home);
    p.exists = fileSystemExists;
    p.isExecutable = platform::isExecutableFile;
    p.list = Files::list;
    p.which = [table = std::move(which)](const std::string& name) -> std::optional<std::string> {
        const auto it = table.find(name);
        if (it == table.end()) return std::nullopt;
        return it->second;
    };
    return p;
}

// Asks three sources in turn and returns the first executable path: the lookup function, the
// system folders, then the caller's candidates in their order. `which` may be unset, but
// isExecutable must be set as soon as there is a path to test.
std::optional<std::string> MCPProbe::find(const std::string& name, const std::vector<std::string>& candidates) const {
    if (which) {
        // Only a path counts: a shell may answer with an alias or function definition.
        if (const auto answer = which(name);
            answer && !answer->empty() && answer->front() == '/' && isExecutable(*answer))
            return answer;
    }
    for (const auto& folder : systemBins)
        if (const std::string path = folder + "/" + name; isExecutable(path)) return path;
    for (const auto& candidate : candidates)
        if (isExecutable(candidate)) return candidate;
    return std::nullopt;
}

// The order matters, because detect builds its candidates from it and find takes the first hit.
// The nvm folder is left out when no version folder qualifies.
std::vector<std::string> MCPProbe::homeBins() const {
    std::vector<std::string> bins = {home + "/.local/bin", home + "/.npm-global/bin"};
    // nvm keeps one folder per Node version ("v20.1.0"); the newest by its
    // numbers, not by its name ("v9" sorts after "v20").
    const std::string versions = home + "/.nvm/versions/node";
    std::optional<std::vector<long long>> newest;
    std::string newestName;
    for (const std::string& name : list ? list(versions) : std::vector<std::string>{}) {
        if (name.size() < 2 || name.front() != 'v') continue;
        std::vector<long long> numbers;
        for (const std::string_view part : Text::split(std::string_view(name).substr(1), '.')) {
            const auto number = Numbers::parseInteger(part);
            // The first part that does not parse as a number ends the list; the numbers before it
            // still count.
            if (!number) break;
            numbers.push_back(*number);
        }
        // Vectors compare element by element: "v20.1.0" gives {20, 1, 0}, which beats both {9} and
        // {20, 0, 5}. Among equal versions the one listed first stays.
        if (numbers.empty() || (newest && numbers <= *newest)) continue;
        newest = std::move(numbers);
        newestName = name;
    }
    if (newest) bins.push_back(versions + "/" + newestName + "/bin");
    bins.push_back(home + "/.bun/bin");
    return bins;
}

namespace MCPClients {

std::string_view rawValue(MCPClientKind kind) { return row(kind).id; }

std::optional<MCPClientKind> fromRaw(std::string_view raw) {
    for (const auto& r : catalogue)
        if (r.id == raw) return r.kind;
    return std::nullopt;
}

std::string_view displayName(MCPClientKind kind) { return row(kind).displayName; }

std::vector<std::string_view> agentNames(MCPClientKind kind) { return {row(kind).agentName}; }

// Each client adds at most one result, so a kind appears no more than once and the results keep
// the order of the checks below. An empty list means that no client was found.
std::vector<MCPClient> detect(const std::string& server, const MCPProbe& probe, const std::string& systemRoot) {
    const std::string& home = probe.home;
    std::vector<MCPClient> found;
    auto append = [&](MCPClientKind kind, std::string file, MCPInstallMethod method) {
        found.push_back(MCPClient{kind, std::move(file), std::move(method), true});
    };

    const std::vector<std::string> bins = probe.homeBins();
    // The client's own paths come first, and a path already among them is not added again: for
    // claude, ~/.local/bin/claude is in both lists but is tried once.
    auto candidates = [&](const std::string& name, std::vector<std::string> own) {
        for (const auto& folder : bins)
            if (const std::string path = folder + "/" + name; std::find(own.begin(), own.end(), path) == own.end())
                own.push_back(path);
        return own;
    };

    const std::string claudeConfig = home + "/.claude.json";
    // A tool that was found goes into the commands with its full path. With only the configuration
    // file as a sign of the client, the method is manual and the commands use the bare name.
    if (const auto tool =
            probe.find("claude", candidates("claude", {home + "/.local/bin/claude", home + "/.claude/local/claude"})))
        append(MCPClientKind::claudeCode, claudeConfig,
               MCPInstallMethod::command(MCPInstall::claudeAdd(*tool, server), MCPInstall::claudeRemove(*tool)));
    else if (probe.exists(claudeConfig))
        append(MCPClientKind::claudeCode, claudeConfig,
               MCPInstallMethod::manual(MCPInstall::claudeAdd("claude", server), MCPInstall::claudeRemove("claude")));

    const std::string codexConfig = home + "/.codex/config.toml";
    // Without the tool, an existing config.toml leads to a TOML method on that file, where Claude
    // Code and Gemini CLI get a manual one.
    if (const auto tool = probe.find("codex", candidates("codex", {})))
        append(MCPClientKind::codex, codexConfig,
               MCPInstallMethod::command(MCPInstall::codexAdd(*tool, server), MCPInstall::codexRemove(*tool)));
    else if (probe.exists(codexConfig)) append(MCPClientKind::codex, codexConfig, MCPInstallMethod::toml(codexConfig));

    const std::string geminiConfig = home + "/.gemini/settings.json";
    if (const auto tool = probe.find("gemini", candidates("gemini", {})))
        append(MCPClientKind::geminiCLI, geminiConfig,
               MCPInstallMethod::command(MCPInstall::geminiAdd(*tool, server), MCPInstall::geminiRemove(*tool)));
    else if (probe.exists(geminiConfig))
        append(MCPClientKind::geminiCLI, geminiConfig,
               MCPInstallMethod::manual(MCPInstall::geminiAdd("gemini", server), MCPInstall::geminiRemove("gemini")));

    // The .cursor folder alone is enough; mcp.json itself need not exist yet.
    if (applicationPresent(probe, systemRoot, cursorApp) || probe.exists(home + "/.cursor")) {
        const std::string file = home + "/.cursor/mcp.json";
        append(MCPClientKind::cursor, file, MCPInstallMethod::json(file));
    }

    // Only an installed application counts here; a configuration file without one adds nothing.
    if (applicationPresent(probe, systemRoot, claudeApp)) {
        const std::string file = home + "/.config/Claude/claude_desktop_config.json";
        append(MCPClientKind::claudeDesktop, file, MCPInstallMethod::json(file));
    }

    const std::string antigravityConfig = home + "/.gemini/config/mcp_config.json";
    if (applicationPresent(probe, systemRoot, antigravityApp) || probe.exists(antigravityConfig))
        append(MCPClientKind::antigravity, antigravityConfig, MCPInstallMethod::json(antigravityConfig));

    return found;
}

MCPConfigState state(const MCPClient& client) {
    const auto snapshot = ConfigFileWriter::read(client.configFile);
    if (!snapshot.state.exists) return MCPConfigState::notInstalled();
    const auto& bytes = snapshot.bytes;
    // There are no bytes when the path is a folder or can't be read. The second test refuses text
    // that sanitizing would change, so the parsers don't get invalid UTF-8.
    if (!bytes || Text::sanitizeUTF8(*bytes) != *bytes) return MCPConfigState::unreadable(MCPConfigErrorCode::corrupt);
    try {
        const bool present =
            client.kind == MCPClientKind::codex ? TOMLServerEdit::contains(*bytes) : JSONServerEdit::contains(*bytes);
        return present ? MCPConfigState::installed() : MCPConfigState::notInstalled();
    } catch (const MCPConfigError& e) {
        // Keeps the specific reason, such as serversNotAnObject when "mcpServers" is a list; other
        // exceptions are reported as corrupt below.
        return MCPConfigState::unreadable(e.code());
    } catch (const std::exception&) {
        return MCPConfigState::unreadable(MCPConfigErrorCode::corrupt);
    }
}

nlohmann::json entry(const std::string& server) {
    // The empty list is spelled out because a bare {} would not produce a JSON array.
    return nlohmann::json{{"command", server}, {"args", nlohmann::json::array()}};
}

// Tests for a prefix, ignoring case: "Claude Desktop 1.2" belongs to claudeDesktop and not to
// claudeCode, while plain "Claude" belongs to neither.
bool belongs(MCPClientKind kind, std::string_view tool) {
    const std::string lower = Text::toLower(tool);
    for (const auto name : agentNames(kind))
        if (lower.starts_with(name)) return true;
    return false;
}

} // namespace MCPClients
} // namespace tolvane
