// Installed programs' files and the dpkg database.
#include "platform/InstalledFiles.hpp"

#include "base/Files.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform {

// Joins absolute paths to a search root as plain text, dropping the root's trailing slashes so
// that "/" behaves like an empty root, and answers questions about the files found there.
std::string pathUnder(std::string_view root, std::string_view path) {
    std::string out(root);
    while (!out.empty() && out.back() == '/') out.pop_back();
    out.append(path);
    return out;
}

bool existsUnder(std::string_view root, std::string_view path) {
    struct stat st {};
    return ::stat(pathUnder(root, path).c_str(), &st) == 0;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // The regular-file test is needed because access also grants X_OK on folders that may be
    // searched.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> readDpkgStatus(std::string_view root) {
    return Files::read(pathUnder(root, "/var/lib/dpkg/status"));
}

} // namespace tolvane::platform
