// The XDG autostart entry that opens the app at login.
#include "platform/LoginItem.hpp"

#include "base/Files.hpp"
#include "platform/DataPaths.hpp"
#include "platform/DesktopEntry.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform::LoginItem {

namespace {

// Shown on the settings page: the reason in the user's language.
std::string failure(const std::string& path, int error) { return path + ": " + Files::userErrorText(error); }

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

Environment Environment::current() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return Environment{config ? std::string(config) : std::string(), DataPaths::home()};
}

std::string autostartFolder(const Environment& env) {
    // The base directory spec ignores a relative XDG_CONFIG_HOME.
    const std::string config =
        !env.configHome.empty() && env.configHome.front() == '/' ? env.configHome : Files::join(env.home, ".config");
    return Files::join(config, "autostart");
}

std::string entryPath(const Environment& env) { return Files::join(autostartFolder(env), "tolvane.desktop"); }

std::string desktopEntry(std::string_view executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tolvane\n"
           "Exec=" +
           DesktopEntry::escapeValue(DesktopEntry::quoteArgument(executable)) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::map<std::string, std::string>> parse(std::string_view text) {
    std::map<std::string, std::string> keys;
    bool seenGroup = false, inEntry = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            const std::string group = line.substr(1, line.size() - 2);
            if (!seenGroup && group != "Desktop Entry") return std::nullopt;
            seenGroup = true;
            inEntry = group == "Desktop Entry";
            continue;
        }
        const size_t eq = line.find('=');
        if (!seenGroup || eq == std::string::npos || eq == 0) return std::nullopt;
        if (!inEntry) continue;
        keys[trim(std::string_view(line).substr(0, eq))] =
            DesktopEntry::unescapeValue(trim(std::string_view(line).substr(eq + 1)));
    }
    if (!seenGroup) return std::nullopt;
    return keys;
}

bool active(const std::map<std::string, std::string>& keys) {
    auto is = [&](const char* key, const char* value) {
        auto it = keys.find(key);
        return it != keys.end() && it->second == value;
    };
    return !is("Hidden", "true") && !is("X-GNOME-Autostart-enabled", "false");
}

std::string runningExecutable() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 && size_t(n) < sizeof buffer ? std::string(buffer, size_t(n)) : std::string();
}

std::optional<std::string> enable(const std::string& executable, const Environment& env) {
    const std::string folder = autostartFolder(env);
    if (!Files::ensureDirectory(folder, 0700)) {
        struct stat st {};
        // ensureDirectory leaves EEXIST behind when a file holds the name; say what is wrong.
        const int error = ::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? ENOTDIR : errno;
        return failure(folder, error == EEXIST ? ENOTDIR : error);
    }
    const std::string path = entryPath(env);
    const std::string temp = Files::temporaryName(path);
    // 0644 like every other autostart entry: nothing in it is private.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return failure(path, errno);
    int error = 0;
    if (!Files::writeAll(fd, desktopEntry(executable)) || ::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return failure(path, error);
    }
    return std::nullopt;
}

std::optional<std::string> disable(const Environment& env) {
    const std::string path = entryPath(env);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) return failure(path, errno);
    return std::nullopt;
}

bool enabled(const Environment& env) {
    const Files::Contents file = Files::readRegular(entryPath(env), 64 * 1024, true);
    if (!file.ok()) return false;
    const auto keys = parse(file.bytes);
    return keys && active(*keys);
}

} // namespace tolvane::platform::LoginItem
