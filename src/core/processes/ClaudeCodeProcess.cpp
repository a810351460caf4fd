// Telling a Claude Code session by its executable, name and command line.
#include "processes/ClaudeCodeProcess.hpp"

#include "base/Text.hpp"

#include <string>
#include <string_view>

namespace tolvane::ClaudeCodeProcess {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isScriptRunner(std::string_view name) {
    return name == "node" || name == "nodejs" || name == "bun" || name == "deno" || name.starts_with("python") ||
           name == "Python";
}

// A path to a script named claude (".../claude", "./claude.js"); a bare word
// may be anything.
bool isClaudeScript(std::string_view word) {
    const size_t slash = word.rfind('/');
    if (slash == std::string_view::npos) return false;
    std::string_view name = word.substr(slash + 1);
    for (std::string_view suffix : {".js", ".cjs", ".mjs", ".py"})
        if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    return name == "claude";
}

} // namespace

bool matches(const ProcessRecord& r) {
    const std::string last = Text::lastPathComponent(r.path);
    if (last == "claude" || r.name == "claude") return true;
    if (!isScriptRunner(last) && !isScriptRunner(r.name)) return false;
    // A script run by its interpreter (whatever started it, even after its
    // shell exited): the process title it set, the script it runs, or the
    // package that holds the script names Claude Code.
    const auto& words = r.arguments;
    for (const auto& arg : words)
        if (contains(arg, "claude-code") || (last == "node" && arg.ends_with("/claude"))) return true;
    if (!words.empty() && words.front() == "claude") return true;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].starts_with("-")) continue;
        return isClaudeScript(words[i]);
    }
    return false;
}

} // namespace tolvane::ClaudeCodeProcess
