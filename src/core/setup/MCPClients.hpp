// The MCP clients a coding agent can run in, how to find them on this
// machine, how the tolvane server entry gets into each (the client's own
// command, or an edit of its JSON or TOML file), whether it is there, and
// which registered agents came from a client.
#pragma once

#include "setup/MCPConfigError.hpp"

#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tolvane {

// In catalogue order, which is also the order of detection.
enum class MCPClientKind { claudeCode, codex, geminiCLI, cursor, claudeDesktop, antigravity };

// How the server entry gets into a client.
struct MCPInstallMethod {
    // The client's own tool, with the argument lists that add and remove the entry.
    struct Command {
        std::vector<std::string> add;
        std::vector<std::string> remove;
        bool operator==(const Command&) const = default;
    };
    struct JSON {
        std::string file;
        bool operator==(const JSON&) const = default;
    };
    struct TOML {
        std::string file;
        bool operator==(const TOML&) const = default;
    };
    // The client's own tool, which was not found where this machine's
    // programs are looked for, though the client's configuration is there:
    // the user runs the lines (the tool by its bare name) in a terminal.
    struct Manual {
        std::vector<std::string> add;
        std::vector<std::string> remove;
        bool operator==(const Manual&) const = default;
    };

    std::variant<Command, JSON, TOML, Manual> value;

    static MCPInstallMethod command(std::vector<std::string> add, std::vector<std::string> remove) {
        return {Command{std::move(add), std::move(remove)}};
    }
    static MCPInstallMethod json(std::string file) { return {JSON{std::move(file)}}; }
    static MCPInstallMethod toml(std::string file) { return {TOML{std::move(file)}}; }
    static MCPInstallMethod manual(std::vector<std::string> add, std::vector<std::string> remove) {
        return {Manual{std::move(add), std::move(remove)}};
    }

    const Command* asCommand() const { return std::get_if<Command>(&value); }
    const Manual* asManual() const { return std::get_if<Manual>(&value); }
    bool isTOML() const { return std::holds_alternative<TOML>(value); }
    bool operator==(const MCPInstallMethod&) const = default;
};

// One client found on this machine.
struct MCPClient {
    MCPClientKind kind = MCPClientKind::claudeCode;
    std::string configFile; // the file holding the client's servers (the method's file for JSON/TOML)
    MCPInstallMethod method;
    bool reopenHint = true; // the client must be reopened before it sees a change
    std::string_view id() const;
    bool operator==(const MCPClient&) const = default;
};

// Whether a client's configuration holds the server entry.
struct MCPConfigState {
    enum class Kind { unreadable, notInstalled, installed };
    Kind kind = Kind::notInstalled;
    std::optional<MCPConfigErrorCode> error; // set only for unreadable

    static MCPConfigState unreadable(MCPConfigErrorCode code) { return {Kind::unreadable, code}; }
    static MCPConfigState notInstalled() { return {Kind::notInstalled, std::nullopt}; }
    static MCPConfigState installed() { return {Kind::installed, std::nullopt}; }
    bool operator==(const MCPConfigState&) const = default;
};

// What detection asks of the machine.
struct MCPProbe {
    std::string home;
    std::function<bool(const std::string&)> exists;                      // a file or folder is there
    std::function<bool(const std::string&)> isExecutable;                // an executable file is there
    std::function<std::optional<std::string>(const std::string&)> which; // command name → path
    std::vector<std::string> systemBins;                                 // folders searched for commands
    std::function<std::vector<std::string>(const std::string&)> list;    // names in a folder (none: empty)

    // The real machine: the user's home, the file system, the login shell's
    // `command -v` (then this process's PATH), and the system command folders.
    // Built once.
    static const MCPProbe& live();

    // A prepared home folder: the real file-system tests and listing,
    // `which` answered from the table, no system folders.
    static MCPProbe fake(std::string home, std::map<std::string, std::string> which);

    // The first usable executable for a command: the `which` answer, else
    // systemBins/<name>, else the candidates.
    std::optional<std::string> find(const std::string& name, const std::vector<std::string>& candidates) const;

    // Where these tools are commonly installed under the home folder, which
    // a desktop session's PATH often lacks: ~/.local/bin, ~/.npm-global/bin,
    // the newest ~/.nvm/versions/node/*/bin and ~/.bun/bin, in this order.
    std::vector<std::string> homeBins() const;
};

namespace MCPClients {

// The server entry's name.
inline constexpr std::string_view key = "tolvane";

inline constexpr std::array<MCPClientKind, 6> allKinds = {MCPClientKind::claudeCode,    MCPClientKind::codex,
                                                          MCPClientKind::geminiCLI,     MCPClientKind::cursor,
                                                          MCPClientKind::claudeDesktop, MCPClientKind::antigravity};

// "claudeCode", "codex", …
std::string_view rawValue(MCPClientKind kind);
std::optional<MCPClientKind> fromRaw(std::string_view raw);
// "Claude Code", "Codex", …
std::string_view displayName(MCPClientKind kind);
// Lower-case prefixes of the tool names its agents register under.
std::vector<std::string_view> agentNames(MCPClientKind kind);

// The clients installed on this machine, in catalogue order. `server` is
// tolvane-mcp's path. `systemRoot` prefixes the system-wide folders searched
// for applications (/usr/share/applications, /opt, …): empty for this
// machine, a fixture folder in tests. A client with a tool of its own is
// looked for by that tool, also in the probe's homeBins; when the tool is not
// found but the client's configuration is there, the client is listed with
// the `manual` method, so the user learns what to run.
std::vector<MCPClient> detect(const std::string& server, const MCPProbe& probe, const std::string& systemRoot = "");

// Reads the client's file again; never throws.
MCPConfigState state(const MCPClient& client);

// The entry written into JSON configurations: command = the server's path, args = [].
nlohmann::json entry(const std::string& server);

// Whether an agent registered under `tool` came from this kind of client.
bool belongs(MCPClientKind kind, std::string_view tool);

// The agents of the hub's state (anything with `agents`, each with `tool`)
// that came from this kind of client, in the hub's order.
template <class HubState> auto connected(MCPClientKind kind, const HubState& hub) {
    using Agent = std::decay_t<decltype(*std::begin(hub.agents))>;
    std::vector<Agent> out;
    for (const auto& agent : hub.agents)
        if (belongs(kind, agent.tool)) out.push_back(agent);
    return out;
}

} // namespace MCPClients
} // namespace tolvane
