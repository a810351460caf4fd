// Command lines of the MCP clients that have their own tool.
#include "setup/MCPInstall.hpp"

#include "setup/TOMLServerEdit.hpp"
#include "base/Text.hpp"
#include "platform/Subprocess.hpp"
#include "platform/Users.hpp"

#include <nlohmann/json.hpp>

namespace tolvane::MCPInstall {

namespace {

// Builds the command lines that add and remove the server entry through a client's own tool, looks
// for such tools and runs them. The add and remove functions return argument lists with the tool
// first; run hands a list to the subprocess as it stands, while display and shellLine turn one
// into text. For lookup, shellWhich asks a shell where a command is, and findClaude checks the
// answer its callback gives before it tries fixed places.
std::string jsonEscaped(std::string_view text) {
    try {
        const std::string quoted = nlohmann::json(std::string(text)).dump();
        // dump puts quotes around the text, and the caller supplies its own, so the outer pair is
        // cut: a"b is dumped as the six characters "a\"b" and the middle four are kept.
        return quoted.substr(1, quoted.size() - 2);
    } catch (const nlohmann::json::exception&) {
        // Not UTF-8: show it with replacement characters rather than not at all.
        const std::string quoted = nlohmann::json(Text::sanitizeUTF8(text)).dump();
        return quoted.substr(1, quoted.size() - 2);
    }
}

bool isCommandWord(std::string_view name) {
    // A leading dash would make the shell's command builtin read the name as an option.
    if (name.empty() || name.front() == '-') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == '+';
        if (!ok) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> claudeAdd(std::string_view tool, std::string_view server) {
    // The -- ends the tool's own options, so what follows is taken as the server's command.
    return {std::string(tool),  "mcp", "add", "--transport", "stdio", "--scope", "user", std::string(serverName), "--",
            std::string(server)};
}

std::vector<std::string> claudeRemove(std::string_view tool) {
    // The scope must match the one in claudeAdd, or the removal would look for the entry in
    // another configuration.
    return {std::string(tool), "mcp", "remove", "--scope", "user", std::string(serverName)};
}

std::vector<std::string> codexAdd(std::string_view tool, std::string_view server) {
    return {std::string(tool), "mcp", "add", std::string(serverName), "--", std::string(server)};
}

std::vector<std::string> codexRemove(std::string_view tool) {
    return {std::string(tool), "mcp", "remove", std::string(serverName)};
}

std::vector<std::string> geminiAdd(std::string_view tool, std::string_view server) {
    return {std::string(tool), "mcp", "add", "-s", "user", std::string(serverName), std::string(server)};
}

std::vector<std::string> geminiRemove(std::string_view tool) {
    return {std::string(tool), "mcp", "remove", "-s", "user", std::string(serverName)};
}

std::string display(const std::vector<std::string>& arguments) {
    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) out += ' ';
        const std::string& a = arguments[i];
        // For reading: only an argument with a space gets quotes, so the list a, b c is shown as a
        // 'b c'. shellLine does the full quoting.
        if (a.find(' ') != std::string::npos) out += "'" + a + "'";
        else out += a;
    }
    return out;
}

std::string shellLine(const std::vector<std::string>& arguments) {
    static constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) out += ' ';
        const std::string& a = arguments[i];
        // An empty argument must be quoted as '', or it would vanish from the line. Characters
        // outside the plain set, such as $, * or ~, could be expanded by the shell and are quoted
        // too.
        if (!a.empty() && a.find_first_not_of(plain) == std::string::npos) {
            out += a;
            continue;
        }
        out += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        for (const char c : a) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

std::string codexSnippet(std::string_view server) {
    std::string text = TOMLServerEdit::block(server);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string jsonSnippet(std::string_view server) {
    // The path is spliced into hand-written JSON, so it has to be escaped first.
    return "{\n  \"mcpServers\": {\n    \"" + std::string(serverName) + "\": { \"command\": \"" + jsonEscaped(server) +
           "\", \"args\": [] }\n  }\n}";
}

std::optional<std::string> findClaude(std::string_view home, const std::function<bool(const std::string&)>& fileExists,
                                      const std::function<std::optional<std::string>()>& shellLookup) {
    if (shellLookup) {
        // A shell can answer with an alias definition or a bare function name instead of a path.
        // Requiring a leading slash and an existing file rejects those, and the fixed places are
        // tried next.
        if (const auto answer = shellLookup();
            answer && !answer->empty() && answer->front() == '/' && fileExists(*answer))
            return answer;
    }
    const std::string h(home);
    for (const std::string& candidate :
         {h + "/.local/bin/claude", h + "/.claude/local/claude", std::string("/home/linuxbrew/.linuxbrew/bin/claude"),
          std::string("/usr/local/bin/claude")})
        if (fileExists(candidate)) return candidate;
    return std::nullopt;
}

std::string loginShell() {
    const auto shell = platform::loginShellOfCurrentUser();
    if (shell && shell->front() == '/') return *shell;
    return "/bin/sh";
}

std::optional<std::string> shellWhich(const std::string& shell, std::string_view name, double timeoutSeconds) {
    // The name becomes part of a shell command: only plain words may go there.
    if (!isCommandWord(name)) return std::nullopt;
    platform::Subprocess::Options options;
    options.timeoutSeconds = timeoutSeconds;
    options.captureErrors = false;
    // -l makes it a login shell, so PATH changes from the user's profile count in the lookup.
    const auto result = platform::Subprocess::run({shell, "-lc", "command -v " + std::string(name)}, options);
    if (!result.started || result.timedOut) return std::nullopt;
    // The exit code is not consulted: a command that is not found normally gives an empty string,
    // not nullopt, which is why findClaude tests for empty.
    return std::string(Text::trim(Text::sanitizeUTF8(result.output)));
}

std::optional<std::string> loginShellWhich(std::string_view name) { return shellWhich(loginShell(), name); }

// A failed command does not throw; the caller must look at the started, timed-out, exit code and
// signal values.
CommandResult run(const std::vector<std::string>& arguments, double timeoutSeconds) {
    platform::Subprocess::Options options;
    options.timeoutSeconds = timeoutSeconds;
    auto ran = platform::Subprocess::run(arguments, options);
    return CommandResult{ran.started, ran.timedOut,          ran.exitCode,
                         ran.signal,  std::move(ran.output), std::move(ran.errorOutput)};
}

} // namespace tolvane::MCPInstall
