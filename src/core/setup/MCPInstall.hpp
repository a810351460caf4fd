// The vocabulary of adding the tolvane server to MCP clients that have their
// own command-line tool (Claude Code, Codex, Gemini CLI): the argument lists,
// how a command line is shown to the user, ready-made texts for setting up a
// client by hand, finding the tools, and running them. Tools always run from
// an argument list, never through a shell string.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::MCPInstall {

// How a client's tool ran.
struct CommandResult {
    bool started = false;        // false when the tool could not be run at all
    bool timedOut = false;       // the time limit passed and the tool was ended
    std::optional<int> exitCode; // set when the tool exited by itself
    std::optional<int> signal;   // set when a signal ended it
    std::string output;          // standard output
    std::string errorOutput;     // standard error
    bool operator==(const CommandResult&) const = default;

    // Exited by itself with status 0.
    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// The name the server is registered under in every client.
inline constexpr std::string_view serverName = "tolvane";

// How long a client's `mcp add`/`mcp remove` may take before it is ended.
inline constexpr double commandTimeoutSeconds = 120;
// How long the login shell may take to answer a `command -v`.
inline constexpr double lookupTimeoutSeconds = 5;

// Argument lists: the first element is the tool's absolute path, the others
// its arguments, passed as they are. `server` is tolvane-mcp's path.
std::vector<std::string> claudeAdd(std::string_view tool, std::string_view server);
std::vector<std::string> claudeRemove(std::string_view tool);
std::vector<std::string> codexAdd(std::string_view tool, std::string_view server);
std::vector<std::string> codexRemove(std::string_view tool);
std::vector<std::string> geminiAdd(std::string_view tool, std::string_view server);
std::vector<std::string> geminiRemove(std::string_view tool);

// The command line as shown to the user and in the action log: arguments
// containing a space are wrapped in single quotes, nothing else is escaped.
// For reading, not for a shell.
std::string display(const std::vector<std::string>& arguments);

// The command line as typed into a terminal: an argument with anything but
// letters, digits and "_@%+=:,./-" is wrapped in single quotes (a quote in it
// written as '\''), so the shell passes every argument through unchanged.
std::string shellLine(const std::vector<std::string>& arguments);

// Texts a user can copy into a client by hand, without a final line feed.
// The path is escaped the way the file edits write it.
std::string codexSnippet(std::string_view server);
std::string jsonSnippet(std::string_view server);

// The Claude Code tool: the shell's answer when that path exists, else the
// first existing of ~/.local/bin/claude, ~/.claude/local/claude and the
// system folders for commands.
std::optional<std::string> findClaude(std::string_view home, const std::function<bool(const std::string&)>& fileExists,
                                      const std::function<std::optional<std::string>()>& shellLookup);

// The user's login shell from the password database ("/bin/sh" when it has none).
std::string loginShell();

// Asks `shell -lc "command -v <name>"` so the user's login profile sets up the
// search path. The trimmed answer, empty when the shell knows no such
// command; no value when the shell could not run, took longer than the
// timeout (it is then ended), or the name is not a plain command word.
std::optional<std::string> shellWhich(const std::string& shell, std::string_view name,
                                      double timeoutSeconds = lookupTimeoutSeconds);

// shellWhich with the user's login shell.
std::optional<std::string> loginShellWhich(std::string_view name);

// Runs a client's argument list (standard input from /dev/null, output
// collected); after the timeout the tool is ended. Exit status 0 is success.
CommandResult run(const std::vector<std::string>& arguments, double timeoutSeconds = commandTimeoutSeconds);

} // namespace tolvane::MCPInstall
