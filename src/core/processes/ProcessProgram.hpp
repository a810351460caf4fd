// What a process reader reads once of a process, its program (the command
// name when read, the executable's path, the arguments), and the rules for
// what of it is read: which names need their command line, and how a
// versioned interpreter's path reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolvane::ProcessReader {

// What was read once of a process: its command name when read (exec keeps
// the pid and the start time, so the name tells a program that replaced
// itself), its executable path and its arguments.
struct CachedProgram {
    std::string name;
    uint64_t argStart = 0;
    std::string path;
    std::vector<std::string> arguments;
};

// Process key → the program read before under that key.
using ArgumentCache = std::unordered_map<std::string, CachedProgram>;

// Process names whose command lines are read: the interpreters, and Go's
// compile and link.
const std::unordered_set<std::string>& needsArguments();

// The path of a versioned interpreter executable ("/usr/bin/python3.11")
// under the name it was started as ("python3"), so it reads as that
// interpreter; under the interpreter's plain name when the process bears
// another one (a script started through its "#!" line bears the script's
// name). Other paths are returned unchanged.
std::string normaliseInterpreterPath(std::string path, std::string_view name);

} // namespace tolvane::ProcessReader
