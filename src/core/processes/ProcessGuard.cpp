// Protection rules for stopping processes.
#include "processes/ProcessGuard.hpp"

#include "base/Localization.hpp"
#include "processes/ClaudeCodeProcess.hpp"
#include "processes/ProcessReader.hpp"
#include "base/Text.hpp"

#include <unordered_set>

namespace tolvane::ProcessGuard {

namespace {

// Linux keeps only the first 15 bytes of a command name; a name cut there
// still stands for the protected program it begins.
constexpr size_t commandNameLength = 15;

const std::unordered_set<std::string>& systemNames() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> s = {
            "loginwindow", "launchd", "WindowServer", "kernel_task", "Dock", "Finder", "SystemUIServer",
            "ControlCenter", "NotificationCenter",
            // The Linux desktop session: display server, shell and window
            // manager, session and login managers, init, bus, sound, policy, network.
            "Xorg", "Xwayland", "gnome-shell", "plasmashell", "kwin", "gnome-session-binary", "gnome-session",
            "ksmserver", "xfce4-session", "gdm", "gdm3", "gdm-session-worker", "gdm-wayland-session", "gdm-x-session",
            "sddm", "sddm-helper", "lightdm", "systemd", "dbus-daemon", "dbus-broker", "dbus-broker-launch", "dbus",
            "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio", "polkitd", "NetworkManager"};
        // Shortened names go into a second set first, because inserting into `s` while looping
        // over it could rehash it and invalidate the loop's iterators. "gnome-session-binary" has
        // 20 characters, so "gnome-session-b" is added beside it.
        std::unordered_set<std::string> cut;
        for (const auto& n : s)
            if (n.size() > commandNameLength) cut.insert(n.substr(0, commandNameLength));
        s.insert(cut.begin(), cut.end());
        return s;
    }();
    return names;
}

// The prefix covers the window manager's variants such as kwin_x11 and kwin_wayland; plain "kwin"
// is matched by the set.
bool protectedName(const std::string& name) { return systemNames().count(name) > 0 || name.starts_with("kwin_"); }

} // namespace

// The first rule that matches gives the text, so the narrower rules must stay above the general
// ones: loginwindow is also in systemNames() and would otherwise get the general system message.
std::optional<std::string> reason(int32_t pid, const std::string& name, const std::string& path, bool isClaudeCode,
                                  int32_t selfIdentifier) {
    // Besides init this catches zero and negative values, which kill() would take as process
    // groups rather than one process.
    if (pid < 2) return translate("TolvaneCore", "Tiến trình gốc của hệ thống.");
    if (pid == selfIdentifier) return translate("TolvaneCore", "Chính app này.");
    // The file name and the reported name can differ, so both are tested below; without a path the
    // name stands in for both.
    const std::string base = path.empty() ? name : Text::lastPathComponent(path);
    if (base == "loginwindow" || name == "loginwindow")
        return translate("TolvaneCore", "Dừng loginwindow sẽ đăng xuất. Mọi app mất việc chưa lưu.");
    bool systemPath = false;
    for (const char* prefix :
         {"/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/Library/Apple/", "/usr/lib/systemd/", "/lib/systemd/"})
        systemPath = systemPath || path.starts_with(prefix);
    // Apps under /System/Applications/ also match the "/System/" prefix, so they are exempted
    // here, but a protected name still blocks them.
    if ((systemPath && path.find("/System/Applications/") == std::string::npos) || protectedName(base) ||
        protectedName(name))
        return translate("TolvaneCore", "Một phần của hệ thống. Dừng có thể làm máy lỗi.");
    // The slashes on both sides match a whole folder name, so helpers running from inside the
    // bundle are covered too.
    if (path.find("/Claude.app/") != std::string::npos)
        return translate("TolvaneCore", "App Claude được bảo vệ để tránh ngắt công việc bên trong. Hãy quản lý phiên "
                                        "tại nơi bạn mở nó.");
    if (isClaudeCode)
        return translate("TolvaneCore",
                         "Phiên Claude Code được bảo vệ. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.");
    return std::nullopt;
}

std::optional<std::string> reason(const ProcessRecord& record, int32_t selfIdentifier) {
    return reason(record.pid, record.name, record.path, ClaudeCodeProcess::matches(record), selfIdentifier);
}

// The empty cache forces the path and arguments to be read anew. No value means either unprotected
// or unreadable; a caller that must tell these apart reads the record itself, as
// ProcessIdentity::canStop does.
std::optional<std::string> currentReason(int32_t pid, int32_t selfIdentifier, const platform::Root& root) {
    ProcessReader::ArgumentCache fresh;
    const auto record = ProcessReader::read(pid, fresh, root);
    if (!record) return std::nullopt;
    return reason(*record, selfIdentifier);
}

} // namespace tolvane::ProcessGuard
