// Finds the systemd units and autostart entries of a folder, following links
// the way systemd does and honouring masks.
#include "platform/JobFiles.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/Text.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

namespace tolvane::platform {

namespace {

// Where a path as the system sees it lies on disk: system paths go under the
// root, the user's own files do not.
struct Location {
    std::string path;
    const Root* root = nullptr; // none for the user's own files
    std::string onDisk() const { return root ? root->path(path) : path; }
};

struct Target {
    bool masked = false;
    std::string onDisk; // the regular file at the end of the links
    off_t size = 0;
};

bool isUnderHome(const std::string& path) {
    std::string home = DataPaths::home();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home.size() > 1 && (path == home || path.starts_with(home + "/"));
}

Location locate(std::string path, const Root& root) {
    const bool own = isUnderHome(path);
    return Location{std::move(path), own ? nullptr : &root};
}

// Follows links from `where` to a regular file. A link to /dev/null is a mask.
// No value for dangling links, loops, and anything that is not a regular file
// (a pipe named like a unit must not block the reader).
std::optional<Target> follow(Location where, const Root& root) {
    for (int depth = 0; depth < 16; ++depth) {
        if (where.path == "/dev/null") return Target{true, {}, 0};
        const std::string disk = where.onDisk();
        struct stat st {};
        if (::lstat(disk.c_str(), &st) != 0) return std::nullopt;
        if (S_ISREG(st.st_mode)) return Target{false, disk, st.st_size};
        if (!S_ISLNK(st.st_mode)) return std::nullopt;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(disk.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) return std::nullopt;
        target.resize(size_t(n));
        if (target.front() == '/') where = locate(target, root);
        else where.path = Files::join(Files::parent(where.path), target);
    }
    return std::nullopt;
}

std::vector<std::string> sortedNames(const std::string& onDisk) {
    std::vector<std::string> names = Files::list(onDisk);
    std::sort(names.begin(), names.end()); // byte order of UTF-8 is code-point order
    return names;
}

} // namespace

std::vector<JobFile> systemdUnits(const std::string& folder, const Root& root) {
    const Location base = locate(folder, root);
    const std::vector<std::string> names = sortedNames(base.onDisk());

    // Units enabled by a link in a *.wants or *.requires folder, with the first such link.
    std::map<std::string, Location> enabled;
    for (const auto& name : names) {
        if (!name.ends_with(".wants") && !name.ends_with(".requires")) continue;
        const Location wants{Files::join(folder, name), base.root};
        if (!Files::isDirectory(wants.onDisk())) continue;
        for (const auto& unit : sortedNames(wants.onDisk()))
            if (unit.ends_with(".service"))
                enabled.try_emplace(unit, Location{Files::join(wants.path, unit), base.root});
    }

    std::map<std::string, Location> units; // by name, so the merged list stays in name order
    for (const auto& name : names) {
        if (!name.ends_with(".service")) continue;
        const Location top{Files::join(folder, name), base.root};
        if (Files::isDirectory(top.onDisk())) continue;
        units.emplace(name, top);
    }
    for (const auto& [name, link] : enabled) units.try_emplace(name, link);

    std::vector<JobFile> files;
    for (const auto& [name, where] : units) {
        const auto target = follow(where, root);
        if (!target || target->masked || target->size == 0) continue; // an empty unit file is a mask too
        // Masking the unit at the top level also hides it from its *.wants links.
        auto text = Files::read(target->onDisk);
        if (!text) continue;
        files.push_back({JobFile::Format::systemdUnit, where.path, std::move(*text), enabled.count(name) > 0});
    }
    return files;
}

std::vector<JobFile> autostartEntries(const std::string& folder, const Root& root) {
    const Location base = locate(folder, root);
    std::vector<JobFile> files;
    for (const auto& name : sortedNames(base.onDisk())) {
        if (!name.ends_with(".desktop")) continue;
        const Location where{Files::join(folder, name), base.root};
        const auto target = follow(where, root);
        if (!target || target->masked) continue;
        auto text = Files::read(target->onDisk);
        if (!text) continue;
        files.push_back({JobFile::Format::desktopEntry, where.path, std::move(*text), false});
    }
    return files;
}

} // namespace tolvane::platform
