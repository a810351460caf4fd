// Backup, temporary file, lost-update check and atomic rename of a
// configuration file.
#include "setup/ConfigFileWriter.hpp"

#include "base/Files.hpp"
#include "base/Text.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::ConfigFileWriter {

namespace {

constexpr unsigned defaultMode = 0600;

FileState fromStat(const struct stat& st) {
    FileState s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedNanoseconds = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return {};
}

} // namespace

std::string resolve(const std::string& path) {
    if (std::string real = realPath(path); !real.empty()) return real;
    // Missing file: follow a dangling link by hand, then resolve the folder.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
        if (n <= 0) break;
        const std::string target(buf, size_t(n));
        current = target.front() == '/' ? target : Files::join(Files::parent(current), target);
    }
    // The folder may be missing too (it is created on write): resolve the
    // part that exists, so the path is the same before and after creation.
    const std::string parent = Files::parent(current);
    if (parent == current || parent == "." || parent == "/") {
        const std::string folder = realPath(parent);
        return folder.empty() ? current : Files::join(folder, Text::lastPathComponent(current));
    }
    return Files::join(resolve(parent), Text::lastPathComponent(current));
}

FileState stateOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return fromStat(st);
}

Snapshot read(const std::string& path) {
    Snapshot snap;
    // Non-blocking: opening a FIFO put where a file is expected must not
    // wait for a writer (only regular files are read below).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        snap.state = stateOf(path); // there but unreadable, or missing
        // A loop of links, say, is something there that can't be read, not a
        // missing file that may be created in its place.
        if (error != ENOENT && error != ENOTDIR) snap.state.exists = true;
        return snap;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) snap.state = fromStat(st);
    else snap.state.exists = true; // open, so there: never "missing"
    std::string bytes;
    char buf[65536];
    bool ok = S_ISREG(st.st_mode);
    if (ok) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a regular file is read plainly
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    if (ok) snap.bytes = std::move(bytes);
    return snap;
}

std::optional<std::string> write(std::string_view text, const std::string& path, TimePoint now,
                                 const std::optional<FileState>& expected) {
    const std::string target = resolve(path);
    const std::string folder = Files::parent(target);
    const std::string name = Text::lastPathComponent(target);
    if (!Files::isDirectory(folder) && !Files::ensureDirectory(folder, 0700))
        fail(MCPConfigErrorCode::fileSystem, folder, errno);

    unsigned mode = defaultMode;
    std::optional<std::string> backup;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) fail(MCPConfigErrorCode::fileSystem, target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        mode = st.st_mode & 07777;
        const auto old = Files::read(target);
        if (!old) fail(MCPConfigErrorCode::fileSystem, target, errno);
        // Created exclusively: a backup made earlier in the same second (by
        // an install just before this removal, say) is never replaced.
        const std::string base = Files::join(folder, name + ".bak-tolvane-" + Time::localStamp(now));
        const Files::FreeName made = Files::firstFreeName(
            base, [&](const std::string& candidate) { return Files::createNew(candidate, *old, mode); });
        if (!made.path) fail(MCPConfigErrorCode::fileSystem, made.error == EEXIST ? base : made.last, made.error);
        backup = made.path;
    }

    const std::string temp = Files::join(folder, "." + name + ".tolvane-tmp");
    ::unlink(temp.c_str()); // a leftover of an attempt that was cut short
    Files::Replacement replacement(target, text, mode, Files::Replacement::Sync::full, temp);
    if (replacement.error() != 0) fail(MCPConfigErrorCode::write, target, replacement.error());
    // Dropping the replacement on the way out removes the temporary file.
    if (expected && stateOf(target) != *expected) fail(MCPConfigErrorCode::changedOnDisk, target);
    if (const int error = replacement.commit(); error != 0) fail(MCPConfigErrorCode::write, target, error);
    return backup;
}

} // namespace tolvane::ConfigFileWriter
