// The user's running desktop applications: processes that systemd keeps in
// per-application user units ("app-…-<random>.scope", "app-…@<random>.service"),
// each unit resolved to its desktop entry in the XDG data folders. Read under
// a root folder; the unit-name and desktop-entry parsers are pure.
#pragma once

#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane::platform::RunningApps {

// One running application: the unit's main process and its desktop entry.
struct DesktopApp {
    int32_t pid = 0;
    std::string desktopId;                          // "org.gnome.Terminal" (without ".desktop")
    std::string name;                               // the entry's Name, localized when it has one for the language
    std::string entryPath;                          // the .desktop file
    std::optional<std::string> icon = std::nullopt; // the entry's Icon: a file path or a theme icon name
    bool operator==(const DesktopApp&) const = default;
};

// What the scan depends on besides the files: the environment of this
// process, given explicitly so a fixture tree can stand in for the machine.
struct Environment {
    std::string home;                    // ~ for the user data folders
    std::optional<std::string> dataHome; // XDG_DATA_HOME when set and not empty
    std::optional<std::string> dataDirs; // XDG_DATA_DIRS when set and not empty
    std::string language;                // "vi", "en": the Name[<language>] to prefer
    uint32_t uid = 0;                    // whose user manager's units count
    int32_t ownPid = 0;                  // never listed

    // This process: DataPaths::home(), the XDG variables, the process
    // language, getuid(), getpid().
    static Environment current();
};

// Decodes systemd's "\xNN" escapes; any other backslash stays as it is.
std::string decodeUnitEscapes(std::string_view text);

// The desktop ids a unit name may stand for, most specific (longest) first,
// still to be checked against the entries that exist. "app-gnome-org.gnome.
// Terminal-1234.scope" gives "gnome-org.gnome.Terminal" and
// "org.gnome.Terminal"; "app-org.kde.dolphin@a1b2.service" gives
// "org.kde.dolphin". Empty for any other unit.
std::vector<std::string> desktopIdCandidates(std::string_view unit);

// The application unit that holds a process, from the contents of its
// /proc/PID/cgroup: the deepest "app-*.scope" / "app-*.service" component of
// the unified (or, on cgroup v1, the name=systemd) hierarchy's path, when
// that path lies in the user manager of `uid`. No value otherwise.
std::optional<std::string> appUnit(std::string_view cgroupContent, uint32_t uid);

// The fields of a desktop entry's [Desktop Entry] group that matter here, as
// platform::DesktopEntry reads them.
struct DesktopEntry {
    std::optional<std::string> name;          // Name=, escapes decoded
    std::optional<std::string> localizedName; // Name[<language>]=
    bool noDisplay = false;
    bool hidden = false;
    bool operator==(const DesktopEntry&) const = default;
};
// No value when the text has no [Desktop Entry] group.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view content, std::string_view language);

// The folders searched for "applications/<id>.desktop", most important
// first: the user data folder, XDG_DATA_DIRS (or /usr/local/share and
// /usr/share), then the Flatpak export folders when not already named.
std::vector<std::string> dataFolders(const Environment& environment);

// The application unit of one process (its /proc/PID/cgroup), under `uid`'s
// manager; no value when it has none or is gone.
std::optional<std::string> unitOf(const Root& root, int32_t pid, uint32_t uid);

// The running applications, one per unit, in the order of their main
// processes' pids. Units without a displayable entry are left out. Walks
// /proc itself; a caller that has just read the process table gives its
// processes to a Scanner instead.
std::vector<DesktopApp> list(const Root& root, const Environment& environment);

// One process of a reading of the process table, as the scan needs it.
struct Member {
    int32_t pid = 0;
    uint32_t uid = 0;    // effective user id
    TimePoint start = 0; // when it started, as the reading gives it
    bool operator==(const Member&) const = default;
};

// The running applications over the readings of a caller that reads the
// process table anyway. Only the processes of the environment's user are
// looked at. The unit of a process is read from its cgroup once and kept for
// as long as the process (pid and start time) lives: a process moves into
// its application's unit right after it starts (its launcher asks systemd
// for the unit once it runs), so one read while younger than `settleSeconds`
// is read once more at the first scan after that age. Each unit's desktop
// entry is looked up once while the unit exists. Confined to one caller thread.
class Scanner final {
  public:
    static constexpr double settleSeconds = 5;

    explicit Scanner(Root root = Root(), Environment environment = Environment::current());

    // The applications among `processes` (one reading) at the reading's time
    // `now`, as list() gives them.
    std::vector<DesktopApp> list(const std::vector<Member>& processes, TimePoint now);
    // The application unit of a process: as the last scan found it, else read.
    std::optional<std::string> unitOf(int32_t pid) const;
    // cgroup files read so far, for the curious and for tests.
    uint64_t cgroupReads() const { return cgroupReads_; }

  private:
    struct Known {
        TimePoint start = 0;
        std::optional<std::string> unit;
        bool settled = false; // read when at least `settleSeconds` old
    };
    struct Resolved {
        bool shown = false;
        DesktopApp app; // without its pid
    };
    Root root_;
    Environment environment_;
    std::vector<std::string> folders_;
    std::unordered_map<int32_t, Known> units_;
    std::unordered_map<std::string, std::optional<Resolved>> entries_; // unit → its entry, if one
    uint64_t cgroupReads_ = 0;
};

} // namespace tolvane::platform::RunningApps
