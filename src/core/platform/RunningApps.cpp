// The user's running desktop applications, from the systemd application units
// of /proc/PID/cgroup and the desktop entries of the XDG data folders.
#include "platform/RunningApps.hpp"

#include "base/Localization.hpp"
#include "base/Text.hpp"
#include "platform/DataPaths.hpp"
#include "platform/DesktopEntry.hpp"
#include "platform/ProcFS.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unistd.h>

namespace tolvane::platform::RunningApps {

namespace {

// The -1 for a character that is no hex digit lets decodeUnitEscapes keep a malformed escape as
// plain text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first, as the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Slices such as "app-x.slice" do not count, so appUnit passes over them and goes on to the scope
// or service inside.
bool isAppUnit(std::string_view component) {
    return startsWith(component, "app-") && (endsWith(component, ".scope") || endsWith(component, ".service"));
}

// A decoded id names a file in "applications/": a "/" (escaped as \x2f) or a
// dot-only name would leave that folder.
bool isSafeId(std::string_view id) {
    // This must run on the decoded id, because "\x2f" and "\x00" become a slash and a NUL only
    // then. A NUL would end the path early in a C file call.
    return !id.empty() && id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos &&
           id != "." && id != "..";
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// What the desktop id of a unit resolved to: an entry to list, or an entry
// that hides the application (NoDisplay, Hidden), or nothing found.
struct Resolution {
    // found without shown means an entry exists but hides the application, which ends the search
    // just as a displayable one does.
    bool found = false;
    bool shown = false;
    std::string id;
    std::string name;
    std::optional<std::string> icon;
    std::string path;
};

Resolution resolve(const std::vector<std::string>& candidates, const std::vector<std::string>& folders,
                   const Root& root, const std::string& language) {
    // Ids are the outer loop, so a longer id found in the last folder wins over a shorter one in
    // the first.
    for (const auto& id : candidates) {
        // The first folder that holds the id decides, as in every XDG lookup:
        // a user entry with Hidden=true removes the system one.
        for (const auto& folder : folders) {
            auto entry = platform::DesktopEntry::read(folder + "/applications/" + id + ".desktop", root);
            if (!entry) continue;
            Resolution r;
            r.found = true;
            r.shown = entry->shown();
            r.id = id;
            r.name = entry->name(language).value_or(id);
            r.icon = entry->icon();
            r.path = std::move(entry->path);
            return r;
        }
    }
    return {};
}

} // namespace

Environment Environment::current() {
    Environment e;
    e.home = DataPaths::home();
    // A variable set to an empty text counts as unset, so dataFolders falls back to its defaults.
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
    e.dataHome = variable("XDG_DATA_HOME");
    e.dataDirs = variable("XDG_DATA_DIRS");
    e.language = Localization::language() == Language::english ? "en" : "vi";
    e.uid = static_cast<uint32_t>(::getuid());
    e.ownPid = static_cast<int32_t>(::getpid());
    return e;
}

std::string decodeUnitEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound i + 3 makes sure both digits exist. "\x2d" gives 2 * 16 + 13 = 45, a "-", and
        // the added 3 plus the loop's own step pass its four characters. Decoded output is not
        // scanned again: "\x5cx2d" gives the text "\x2d", not a dash.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexValue(text[i + 2]);
            const int low = hexValue(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> desktopIdCandidates(std::string_view unit) {
    if (!startsWith(unit, "app-")) return {};
    std::string_view body;
    if (endsWith(unit, ".scope")) {
        // 4 is the length of "app-" and 6 that of ".scope". The two cannot overlap, so the
        // shortest name that gets here has 10 characters and leaves an empty body rather than a
        // wrapped length.
        body = unit.substr(4, unit.size() - 4 - 6);
        // A scope always ends in "-<random>".
        const size_t dash = body.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == body.size()) return {};
        body = body.substr(0, dash);
    } else if (endsWith(unit, ".service")) {
        body = unit.substr(4, unit.size() - 4 - 8);
        // Without an "@" find gives npos and the whole body is kept.
        body = body.substr(0, body.find('@'));
    } else {
        return {};
    }
    // An id's own dashes are escaped as \x2d, but not every launcher escapes
    // them, and the launcher's prefix ("gnome-", "flatpak-") is optional: each
    // tail of the dash-separated parts is a possible id.
    std::vector<std::string> out;
    // The cuts are made on the raw text and each tail is decoded afterwards, so an escaped dash is
    // not a cut point: "app-gnome-my\x2dapp-77.scope" gives "gnome-my-app" and "my-app", but not
    // "app".
    size_t from = 0;
    while (from < body.size()) {
        std::string id = decodeUnitEscapes(body.substr(from));
        if (isSafeId(id) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
        const size_t dash = body.find('-', from);
        if (dash == std::string_view::npos) break;
        from = dash + 1;
    }
    return out;
}

std::optional<std::string> appUnit(std::string_view cgroupContent, uint32_t uid) {
    std::optional<std::string_view> unified, named;
    for (auto line : Text::split(cgroupContent, '\n')) {
        // hierarchy-ID:controllers:path
        const size_t first = line.find(':');
        if (first == std::string_view::npos) continue;
        // Only the first two colons separate fields; the path is all that follows and may contain
        // colons itself.
        const size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const auto hierarchy = line.substr(0, first);
        const auto controllers = line.substr(first + 1, second - first - 1);
        const auto path = line.substr(second + 1);
        if (hierarchy == "0" && controllers.empty()) unified = path;
        else if (controllers == "name=systemd") named = path;
    }
    // The choice waits until all lines are read, so the unified path wins wherever it stands in
    // the file.
    const auto path = unified ? unified : named;
    if (!path) return std::nullopt;
    const std::string manager = "user@" + std::to_string(uid) + ".service";
    bool inManager = false;
    std::optional<std::string_view> unit;
    for (auto component : Text::split(*path, '/')) {
        if (component == manager) inManager = true;
        else if (inManager && isAppUnit(component)) unit = component;
    }
    if (!unit) return std::nullopt;
    return std::string(*unit);
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view content, std::string_view language) {
    // The platform:: prefix is needed because this namespace declares a DesktopEntry of its own.
    const auto entry = platform::DesktopEntry::parse(content);
    if (!entry) return std::nullopt;
    DesktopEntry out;
    out.name = entry->value("Name");
    if (!language.empty()) out.localizedName = entry->value("Name[" + std::string(language) + "]");
    out.noDisplay = entry->noDisplay();
    out.hidden = entry->hidden();
    return out;
}

// The order of the result is a priority, since resolve() stops at the first folder that has the
// id. A folder named twice keeps its earlier, more important place.
std::vector<std::string> dataFolders(const Environment& environment) {
    std::vector<std::string> out;
    auto add = [&](std::string folder) {
        // Relative entries are invalid in the XDG variables and are ignored.
        if (folder.empty() || folder.front() != '/') return;
        folder = withoutTrailingSlashes(std::move(folder));
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    };
    const std::string home = withoutTrailingSlashes(environment.home);
    if (environment.dataHome && !environment.dataHome->empty() && environment.dataHome->front() == '/')
        add(*environment.dataHome);
    else add(home + "/.local/share");
    // A variable that is set replaces both default folders, even when all its entries turn out to
    // be relative and are dropped.
    if (environment.dataDirs && !environment.dataDirs->empty()) {
        for (auto folder : Text::split(*environment.dataDirs, ':')) add(std::string(folder));
    } else {
        add("/usr/local/share");
        add("/usr/share");
    }
    add(home + "/.local/share/flatpak/exports/share");
    add("/var/lib/flatpak/exports/share");
    return out;
}

namespace {

// The application unit of one process through an open /proc.
std::optional<std::string> cgroupUnit(const ProcFS::ProcRoot& proc, int32_t pid, uint32_t uid, std::string& buffer) {
    if (!proc.read(pid, "cgroup", buffer)) return std::nullopt;
    return appUnit(buffer, uid);
}

} // namespace

std::optional<std::string> unitOf(const Root& root, int32_t pid, uint32_t uid) {
    auto content = root.read("/proc/" + std::to_string(pid) + "/cgroup");
    if (!content) return std::nullopt;
    return appUnit(*content, uid);
}

// Works in two passes: first the earliest process of each unit is found, then each unit is
// resolved once, however many processes it holds.
std::vector<DesktopApp> list(const Root& root, const Environment& environment) {
    ProcFS::ProcRoot proc(root);
    if (!proc.valid()) return {};

    struct Member {
        uint64_t start = 0;
        int32_t pid = 0;
    };
    std::map<std::string, std::optional<Member>> units;
    std::string buffer;
    for (const int32_t pid : proc.pids()) {
        if (pid == environment.ownPid) continue;
        // The cgroup is read before stat so that processes outside an application unit cost one
        // read. The buffer can be reused for stat because appUnit returned its own copy of the
        // name.
        if (!proc.read(pid, "cgroup", buffer)) continue;
        auto unit = appUnit(buffer, environment.uid);
        if (!unit) continue;
        // The process that started first is the unit's main one; a process
        // gone before its stat was read is not counted.
        if (!proc.read(pid, "stat", buffer)) continue;
        auto stat = ProcFS::parseStat(buffer);
        if (!stat) continue;
        auto& main = units[*unit];
        const Member member{stat->starttime, pid};
        // Equal start ticks are settled by the lower pid, so the choice does not depend on
        // directory order: of pids 42 and 40, both started at tick 500, 40 is the main one.
        if (!main || std::tie(member.start, member.pid) < std::tie(main->start, main->pid)) main = member;
    }

    const auto folders = dataFolders(environment);
    std::vector<DesktopApp> out;
    for (const auto& [unit, main] : units) {
        if (!main) continue;
        const auto found = resolve(desktopIdCandidates(unit), folders, root, environment.language);
        if (!found.found || !found.shown) continue;
        out.push_back({main->pid, found.id, found.name, found.path, found.icon});
    }
    // The map is ordered by unit name, so the order by pid has to be made here.
    std::sort(out.begin(), out.end(), [](const DesktopApp& a, const DesktopApp& b) { return a.pid < b.pid; });
    return out;
}

// folders_ is computed from the member environment_, as the parameter has been moved from by then.
// This relies on environment_ being declared before folders_ in the class.
Scanner::Scanner(Root root, Environment environment)
    : root_(std::move(root)), environment_(std::move(environment)), folders_(dataFolders(environment_)) {}

// Each scan builds a fresh pid table from the given processes and replaces the old one, so
// processes that ended are forgotten without a separate cleanup. `processes` must therefore be a
// full reading: a process left out loses its cached unit.
std::vector<DesktopApp> Scanner::list(const std::vector<Member>& processes, TimePoint now) {
    struct Main {
        TimePoint start = 0;
        int32_t pid = 0;
    };
    std::map<std::string, Main> mains;
    std::unordered_map<int32_t, Known> units;
    units.reserve(units_.size() + 16);
    // Opened once the first process needs its cgroup read: a steady scan reads none.
    std::optional<ProcFS::ProcRoot> proc;
    std::string buffer;
    for (const Member& process : processes) {
        if (process.uid != environment_.uid || process.pid == environment_.ownPid) continue;
        auto known = units_.find(process.pid);
        const bool settled = now - process.start >= settleSeconds;
        // The cgroup is read for a new pid, for a pid whose start time changed (reused by another
        // process), and once more when a process first seen young has settled. Started at 100 and
        // scanned at 102, 106 and 110, a process is read at 102 and 106 but not at 110.
        if (known == units_.end() || known->second.start != process.start || (settled && !known->second.settled)) {
            ++cgroupReads_;
            if (!proc) proc.emplace(root_);
            known = units_
                        .insert_or_assign(
                            process.pid,
                            Known{process.start, cgroupUnit(*proc, process.pid, environment_.uid, buffer), settled})
                        .first;
        }
        // The entry is copied, not moved, because units_ still serves lookups until the loop ends.
        // The reference stays good when the table grows, as unordered_map does not move its
        // elements.
        const Known& entry = units.emplace(process.pid, known->second).first->second;
        if (!entry.unit) continue;
        // The process that started first is the unit's main one.
        const auto [main, added] = mains.try_emplace(*entry.unit, Main{process.start, process.pid});
        if (!added && std::tie(process.start, process.pid) < std::tie(main->second.start, main->second.pid))
            main->second = Main{process.start, process.pid};
    }
    units_ = std::move(units);

    std::vector<DesktopApp> out;
    for (const auto& [unit, main] : mains) {
        // A unit is remembered even when no entry is found: the empty value stays in the table, so
        // the folders are not searched again at each scan. An entry installed later is noticed
        // only after the unit has gone and come back.
        auto [entry, added] = entries_.try_emplace(unit);
        if (added) {
            const auto found = resolve(desktopIdCandidates(unit), folders_, root_, environment_.language);
            if (found.found)
                entry->second = Resolved{found.shown, DesktopApp{0, found.id, found.name, found.path, found.icon}};
        }
        if (!entry->second || !entry->second->shown) continue;
        // A copy is filled in, since the cached application has no pid and the unit's main process
        // can change between scans.
        DesktopApp app = entry->second->app;
        app.pid = main.pid;
        out.push_back(std::move(app));
    }
    // Dropping units without a process in this scan keeps the cache from growing and makes a unit
    // that returns be looked up anew.
    std::erase_if(entries_, [&](const auto& entry) { return !mains.contains(entry.first); });
    std::sort(out.begin(), out.end(), [](const DesktopApp& a, const DesktopApp& b) { return a.pid < b.pid; });
    return out;
}

std::optional<std::string> Scanner::unitOf(int32_t pid) const {
    // A process known to have no unit gives no value right here; only a pid absent from the last
    // scan, such as another user's, leads to a read of its cgroup.
    if (const auto known = units_.find(pid); known != units_.end()) return known->second.unit;
    return RunningApps::unitOf(root_, pid, environment_.uid);
}

} // namespace tolvane::platform::RunningApps
