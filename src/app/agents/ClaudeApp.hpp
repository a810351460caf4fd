// The Claude desktop application on this machine, as the agents page opens
// it: a desktop entry named "Claude" in the XDG application folders whose
// program is there to run, else a `claude-desktop` on PATH (the name its Linux
// packages install). `claude` on PATH is Claude Code, the command-line agent,
// never the app. The lookups read the files under a root folder (a fixture
// tree in tests) and take the environment as a value.
#pragma once

#include "platform/Root.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tolvane::ClaudeApp {

// What the lookup depends on besides the files.
struct Environment {
    std::string home;
    std::optional<std::string> dataHome; // XDG_DATA_HOME
    std::optional<std::string> dataDirs; // XDG_DATA_DIRS
    std::optional<std::string> path;     // PATH

    // This process's: its home folder and variables, read now.
    static Environment current();
};

// The folders a desktop entry is looked for in, most important first: the
// user's, XDG_DATA_DIRS (or /usr/local/share and /usr/share), then Flatpak's
// exports, each with "/applications".
std::vector<std::string> applicationFolders(const Environment& environment);

// A command's program as something to run: an absolute path to an
// executable file, or a bare name found in an absolute folder of `path`. No
// value for a relative path or a program that is not there.
std::optional<std::string> resolve(const std::string& program, const std::optional<std::string>& path,
                                   const platform::Root& root = platform::Root());

// The command of the first desktop entry in `folders` whose Name is exactly
// "Claude" and that is not Hidden, as the entry writes it.
std::optional<std::vector<std::string>> entryCommand(const std::vector<std::string>& folders,
                                                     const platform::Root& root = platform::Root());

// The command that opens the app, its program resolved: that entry's when its
// TryExec and program resolve, else `claude-desktop` found on PATH. No value
// when nothing on the machine would open it.
std::optional<std::vector<std::string>> command(const Environment& environment,
                                                const platform::Root& root = platform::Root());

} // namespace tolvane::ClaudeApp
