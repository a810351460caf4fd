// Which processes have their command line read, and how an interpreter's path reads.
#include "processes/ProcessProgram.hpp"

namespace tolvane::ProcessReader {

const std::unordered_set<std::string>& needsArguments() {
    // The interpreters, whose scripts say what runs, and Go's compile and
    // link, which are a build only while they work in a go-build folder.
    static const std::unordered_set<std::string> names = {"java", "node",   "python",  "python3", "bun",
                                                          "deno", "Python", "compile", "link"};
    return names;
}

namespace {

// Interpreters whose executables carry a version ("python3.11", "ruby3.1",
// "php8.2") while they are started as the plain name.
const std::unordered_set<std::string>& versionedInterpreters() {
    static const std::unordered_set<std::string> names = {"java", "node",   "python", "python3", "bun",
                                                          "deno", "Python", "ruby",   "php"};
    return names;
}

// "python3.11" for "python3" or "python": only a version may follow the name.
bool isVersionOf(std::string_view file, std::string_view name) {
    if (file.size() <= name.size() || !file.starts_with(name)) return false;
    for (const char c : file.substr(name.size()))
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

} // namespace

std::string normaliseInterpreterPath(std::string path, std::string_view name) {
    const size_t slash = path.rfind('/');
    const std::string_view file = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const auto& interpreters = versionedInterpreters();
    // The name it was started as, when it is one ("python" for python3.11).
    // A script started through its "#!" line has the script's name instead
    // ("manage.py"), so the executable's own name decides then, the longest
    // interpreter name that fits ("python3" rather than "python").
    std::string_view interpreter;
    if (!name.empty() && interpreters.count(std::string(name)) && isVersionOf(file, name)) interpreter = name;
    else if (interpreters.count(std::string(file))) return path;
    else
        for (const auto& candidate : interpreters)
            if (candidate.size() > interpreter.size() && isVersionOf(file, candidate)) interpreter = candidate;
    if (interpreter.empty()) return path;
    const std::string replacement(interpreter);
    path.resize(path.size() - file.size());
    path += replacement;
    return path;
}

} // namespace tolvane::ProcessReader
