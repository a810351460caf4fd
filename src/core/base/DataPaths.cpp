// Where Tolvane keeps its files.
#include "base/DataPaths.hpp"

#include "base/Files.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace tolvane::DataPaths {

namespace {
// An unset variable and one set to nothing both come back empty, so callers need a single test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

std::string home() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buf[4096];
    // The entry's strings lie in `buf`, so the folder is copied out on return; an entry too big
    // for it ends at "/".
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir) return result->pw_dir;
    return "/";
}

std::string appSupport() { return Files::join(home(), ".local/share/Tolvane"); }

std::string measurements() {
    std::string dir = env("TOLVANE_MEASUREMENTS_DIR");
    if (!dir.empty()) return dir;
    return Files::join(appSupport(), "measurements");
}

// Derived from measurements(), so TOLVANE_MEASUREMENTS_DIR moves this folder too, and with it
// agents() unless TOLVANE_AGENTS_DIR is set.
std::string dataFolder() { return Files::parent(measurements()); }

std::string agents() {
    std::string dir = env("TOLVANE_AGENTS_DIR");
    if (!dir.empty()) return dir;
    return Files::join(dataFolder(), "agents");
}

} // namespace tolvane::DataPaths
