// The hub's event log, log.jsonl: one JSON object per line, appended by every
// process of the hub and halved when it grows past 1 MiB, without losing a
// line another process appends meanwhile; a line cut short is ended only
// where no other writer can be mid-line; a log readable by others is
// tightened, and anything but a file at its name is set aside with a notice.
#include "hub/AgentHub.hpp"

#include "hub/AgentHubShared.hpp"
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"
#include "base/Text.hpp"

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
    std::string_view rest(contents.bytes);
    const size_t newline = rest.find('\n');
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    // Empty lines (left by older builds, whose appends could add one) go.
    std::string kept;
    kept.reserve(rest.size());
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        if (length > 1 || rest.front() != '\n') kept.append(rest.substr(0, length));
        rest.remove_prefix(length);
    }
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

enum class Torn {
    unknown, // no lock: another writer may be mid-line, and a stuck holder may be rewriting the file
    unsure,  // the lock shared: another writer may be mid-line
    end,     // the lock held alone: a last line cut short is ended before ours
};
enum class Appended { yes, no, torn };

// Appends one line to the log, never through a symlink; a log readable by
// others (made by hand or by an older version) is tightened. Under a shared
// lock a log that seems to end inside a line is left as it is and said so:
// its end may be another writer's line still being copied in.
Appended append(const std::string& path, const std::string& line, Torn torn) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return Appended::no;
    Appended out = Appended::no;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        Files::tightenOwned(fd, st.st_mode, st.st_uid);
        const bool cutShort = torn != Torn::unknown && Files::lastLineTorn(fd);
        if (cutShort && torn == Torn::unsure) out = Appended::torn;
        else out = Files::appendLine(fd, cutShort ? "\n" + line : line) ? Appended::yes : Appended::no;
    }
    ::close(fd);
    return out;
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
    if (appending.acquire(lockFile, logLockWait) != FileLock::Outcome::locked) {
        append(path, line, Torn::unknown);
        return;
    }
    if (inspect(path).what == Found::fine && append(path, line, Torn::unsure) != Appended::torn) return;
    // A large log is halved, anything but a file at its name is set aside, and
    // a line cut short is ended, all with the log lock held alone: only then
    // can no other writer be in the middle of its line.
    appending.release();
    FileLock alone;
    if (alone.acquire(lockFile, logLockWait) != FileLock::Outcome::locked) {
        append(path, line, Torn::unknown);
        return;
    }
    const Found found = inspect(path);
    if (found.what == Found::large) halve(path, found.size);
    if (found.what == Found::odd) {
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
    append(path, line, Torn::end);
}

} // namespace tolvane
