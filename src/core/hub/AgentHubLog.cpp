// The hub's event log, log.jsonl: one JSON object per line, appended by every
// process of the hub and halved when it grows past 1 MiB, without losing a
// line another process appends meanwhile; a log readable by others is
// tightened, and anything but a file at its name is set aside with a notice.
#include "hub/AgentHub.hpp"

#include "hub/AgentHubShared.hpp"
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"
#include "base/Text.hpp"
#include "platform/Users.hpp"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

constexpr size_t maxLogDetail = 300;
constexpr off_t logHalvingSize = off_t(Format::bytesPerMB) + 1; // more than 1 MB
constexpr double logLockWait = 2.0;

// Keeps about the last half of the log, starting on a line start so no line
// is torn. Only the part kept is read, so a log of any size is halved.
void halve(const std::string& path, uint64_t size) {
    const uint64_t start = size - size / 2; // at least 1: the log is over 1 MiB
    // From the byte before the cut, to see whether the cut falls on a line start.
    const auto contents = Files::readRegular(path, UINT64_MAX, false, start - 1);
    if (!contents.ok() || contents.bytes.empty()) return;
    std::string_view kept(contents.bytes);
    const size_t newline = kept.find('\n');
    kept.remove_prefix(newline == std::string_view::npos ? kept.size() : newline + 1);
    Files::writeAtomically(path, kept, 0600);
}

// One line of the log: a compact JSON object with sorted keys; empty when it
// can't be made.
std::string logLine(const std::string& agent, const std::string& tool, const std::string& detail, TimePoint now) {
    try {
        const nlohmann::json entry = {{"agent", agent},
                                      {"at", Time::iso8601(now)},
                                      {"detail", HubShared::cutText(detail, maxLogDetail)},
                                      {"tool", tool}};
        return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } catch (...) {
        return {};
    }
}

// What stands at the log's name.
struct Found {
    enum What { fine, large, odd } what = fine; // missing or small, over 1 MiB, not a regular file
    uint64_t size = 0;                          // of a large one
    std::string kind;                           // of an odd one, as people say it
};

Found inspect(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode))
        return st.st_size >= logHalvingSize ? Found{Found::large, uint64_t(st.st_size), {}} : Found{};
    const char* kind = S_ISLNK(st.st_mode)    ? "a symbolic link"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    return {Found::odd, 0, kind};
}

} // namespace

void AgentHub::log(const std::string& agent, const std::string& tool, const std::string& detail, TimePoint now) const {
    std::string line = logLine(agent, tool, detail, now);
    if (line.empty()) return;
    Files::ensureDirectory(directory_, 0700);
    // Appends share the log lock with each other (a line is one O_APPEND
    // write, which never interleaves with another) and the halving takes it
    // alone, so that no line appended by another process is lost while the
    // file is rewritten. A holder that hangs only delays us: after the wait
    // the line is appended anyway, but the file is not halved, since the
    // holder may be halving it at this very moment.
    const std::string lockFile = Files::join(directory_, ".log.lock");
    const std::string path = logFile();
    FileLock appending(FileLock::Mode::shared);
    bool locked = appending.acquire(lockFile, logLockWait) == FileLock::Outcome::locked;
    // A large log is halved and anything but a file at its name is set aside,
    // both with the log lock held alone.
    Found found = inspect(path);
    FileLock alone;
    if (locked && found.what != Found::fine) {
        appending.release();
        locked = alone.acquire(lockFile, logLockWait) == FileLock::Outcome::locked;
        found = inspect(path);
    }
    if (locked && found.what == Found::large) halve(path, found.size);
    if (locked && found.what == Found::odd) {
        // Logging would stop without a word: the user learns of it as of a
        // damaged state, and the log goes on in a fresh file.
        std::string stamp = Time::iso8601(now);
        std::replace(stamp.begin(), stamp.end(), ':', '-');
        if (const auto moved = Files::moveAside(path, path + ".bad-" + stamp).path) {
            const std::string name = Text::lastPathComponent(*moved);
            writeNotice(name);
            line =
                logLine("-", "log", "log.jsonl was " + found.kind + ", not a file; set aside as " + name, now) + line;
        }
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A log made by hand or an older version may be readable by others.
        if ((st.st_mode & 077) != 0 && st.st_uid == platform::currentUser()) ::fchmod(fd, 0600);
        Files::appendLine(fd, line);
    }
    ::close(fd);
}

} // namespace tolvane
