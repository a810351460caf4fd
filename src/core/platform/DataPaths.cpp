// Where Tolvane keeps its files.
#include "platform/DataPaths.hpp"

#include "base/Files.hpp"
#include "platform/Users.hpp"

#include <cstdlib>

namespace tolvane::platform::DataPaths {

namespace {
// An unset variable and an empty one both come back as an empty string, so callers need only one
// test to fall back.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

std::string home() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    return homeFolderOfCurrentUser().value_or("/");
}

std::string appSupport() { return Files::join(home(), ".local/share/Tolvane"); }

std::string measurements() {
    std::string dir = env("TOLVANE_MEASUREMENTS_DIR");
    if (!dir.empty()) return dir;
    return Files::join(appSupport(), "measurements");
}

// Follows the override: with TOLVANE_MEASUREMENTS_DIR set to /data/m this is /data, and agents()
// defaults to /data/agents, while appSupport() stays under the home folder.
std::string dataFolder() { return Files::parent(measurements()); }

std::string agents() {
    std::string dir = env("TOLVANE_AGENTS_DIR");
    if (!dir.empty()) return dir;
    return Files::join(dataFolder(), "agents");
}

} // namespace tolvane::platform::DataPaths
