// ClaudeApp: the desktop-entry side is the core's reader; this file only
// decides which entry counts and whether its program is there.
#include "agents/ClaudeApp.hpp"

#include "base/Text.hpp"
#include "platform/DataPaths.hpp"
#include "platform/DesktopEntry.hpp"
#include "platform/InstalledFiles.hpp"
#include "platform/RunningApps.hpp"

#include <cstdlib>

namespace tolvane::ClaudeApp {

namespace {

// Finds the command that opens the Claude desktop app, first through desktop entries and then
// through PATH. command() takes its folders from applicationFolders() and the entry from
// claudeEntry(), then passes the entry's TryExec and its first argument through resolve(); if one
// of them fails, it tries the fixed name claude-desktop. Files are checked under the given root,
// but the paths returned leave the root out. A variable that is set but empty counts as unset, so
// an empty PATH ends the search in resolve() as a missing one does.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<platform::DesktopEntry::Entry> claudeEntry(const std::vector<std::string>& folders,
                                                         const platform::Root& root) {
    return platform::DesktopEntry::findByName(folders, "Claude", root);
}

} // namespace

Environment Environment::current() {
    return {platform::DataPaths::home(), variable("XDG_DATA_HOME"), variable("XDG_DATA_DIRS"), variable("PATH")};
}

std::vector<std::string> applicationFolders(const Environment& environment) {
    platform::RunningApps::Environment data;
    data.home = environment.home;
    data.dataHome = environment.dataHome;
    data.dataDirs = environment.dataDirs;
    std::vector<std::string> out;
    for (const std::string& folder : platform::RunningApps::dataFolders(data)) out.push_back(folder + "/applications");
    return out;
}

std::optional<std::string> resolve(const std::string& program, const std::optional<std::string>& path,
                                   const platform::Root& root) {
    if (program.empty()) return std::nullopt;
    // One slash anywhere makes the program a path, and PATH is then not searched: "bin/app" is
    // refused at once, while "/opt/app" is checked just where it says.
    if (program.find('/') != std::string::npos) {
        if (program.front() != '/' || !platform::isExecutableFile(root.path(program))) return std::nullopt;
        return program;
    }
    if (!path) return std::nullopt;
    for (std::string_view folder : Text::split(*path, ':')) {
        // An empty or relative folder would depend on where the app was started.
        if (folder.empty() || folder.front() != '/') continue;
        // "/usr/bin/" is cut to "/usr/bin" before the name is joined on, so both spellings give
        // "/usr/bin/claude-desktop".
        std::string candidate(folder);
        while (candidate.size() > 1 && candidate.back() == '/') candidate.pop_back();
        candidate += "/" + program;
        if (platform::isExecutableFile(root.path(candidate))) return candidate;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> entryCommand(const std::vector<std::string>& folders,
                                                     const platform::Root& root) {
    const auto entry = claudeEntry(folders, root);
    return entry ? entry->command() : std::nullopt;
}

std::optional<std::vector<std::string>> command(const Environment& environment, const platform::Root& root) {
    if (const auto entry = claudeEntry(applicationFolders(environment), root)) {
        // An entry whose TryExec program is not there is one the desktop hides too.
        const auto tryExec = entry->value("TryExec");
        auto args = entry->command();
        if (args && (!tryExec || resolve(*tryExec, environment.path, root))) {
            // Only the program is replaced by its resolved path; the entry's other arguments stay
            // as they were and in the same order.
            if (auto program = resolve(args->front(), environment.path, root)) {
                args->front() = std::move(*program);
                return args;
            }
        }
    }
    // Reached when there is no entry, when its command has no value, or when its TryExec or
    // program does not resolve.
    if (auto program = resolve("claude-desktop", environment.path, root)) return std::vector{std::move(*program)};
    return std::nullopt;
}

} // namespace tolvane::ClaudeApp
