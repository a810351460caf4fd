// The XDG autostart entry that opens the app at login.
#include "platform/LoginItem.hpp"

#include "base/Files.hpp"
#include "platform/DataPaths.hpp"
#include "platform/DesktopEntry.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform::LoginItem {

namespace {

// Shown on the settings page: the reason in the user's language.
std::string failure(const std::string& path, int error) { return path + ": " + Files::userErrorText(error); }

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
    // Our own file: one that strays from the format is not trusted to be ours.
    const auto entry = DesktopEntry::parse(text);
    if (!entry || !entry->wellFormed) return std::nullopt;
    return std::map<std::string, std::string>(entry->keys.begin(), entry->keys.end());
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
    // 0644 like every other autostart entry: nothing in it is private.
    Files::Replacement replacement(path, desktopEntry(executable), 0644);
    if (const int error = replacement.commit(); error != 0) return failure(path, error);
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
