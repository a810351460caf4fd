// File helpers every store uses.
#include "base/Files.hpp"

#include "base/Localization.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "base/Time.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::Files {

namespace {

// The pid keeps running processes apart, the counter keeps calls within one process apart, and the
// random number covers a later process that gets the same pid. A result looks like "4711-52-0".
// isUniqueSuffix() accepts exactly this shape, so a change here must be made there too, or the
// sweeps stop finding leftovers.
std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long seed = std::random_device{}();
    return Numbers::formatInteger(getpid()) + "-" + Numbers::formatUnsigned(seed % 1000000) + "-" +
           Numbers::formatUnsigned(counter.fetch_add(1));
}

} // namespace

// Reads until the end of the file with no size cap, following symlinks; readRegular() is the form
// with limits. An empty file gives an empty string, not "no value".
std::optional<std::string> read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return out;
}

// The open's errno, then fstat, then the read loop settle the status. All checks after the open
// use the descriptor, so a rename at `path` meanwhile can't swap the file between check and read.
Contents readRegular(const std::string& path, uint64_t maxBytes, bool followSymlink, uint64_t offset) {
    Contents out;
    // O_NOFOLLOW makes the open of a symlink fail with ELOOP, which becomes notRegular below.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followSymlink ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        out.error = errno;
        // ENOTDIR means that a parent in the path is a file, so nothing can exist under it:
        // missing as well.
        if (errno == ENOENT || errno == ENOTDIR) out.status = Contents::Status::missing;
        else if (errno == ELOOP) out.status = Contents::Status::notRegular;
        else if (errno == EACCES || errno == EPERM) out.status = Contents::Status::denied;
        else out.status = Contents::Status::failed;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        out.status = Contents::Status::failed;
        ::close(fd);
        return out;
    }
    // Filled in before the type and size checks, so a refused file still reports its mode and
    // owner.
    out.mode = unsigned(st.st_mode & 07777);
    out.owner = uint32_t(st.st_uid);
    if (!S_ISREG(st.st_mode)) {
        out.status = Contents::Status::notRegular;
    } else if (const uint64_t size = uint64_t(st.st_size), left = size > offset ? size - offset : 0; left > maxBytes) {
        // Only the part after `offset` counts: size 1000, offset 400 and a cap of 500 leave 600,
        // which is too large. An offset at or past the end leaves 0 and gives ok with no bytes.
        out.status = Contents::Status::tooLarge;
    } else if (offset > 0 && ::lseek(fd, off_t(offset), SEEK_SET) < 0) {
        out.error = errno;
        out.status = Contents::Status::failed;
    } else {
        // Only a hint, already bounded by the cap; the loop below goes by the end of the file, not
        // by this size.
        out.bytes.reserve(size_t(left));
        char buf[65536];
        out.status = Contents::Status::ok;
        while (true) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                out.error = errno;
                out.status = Contents::Status::failed;
                break;
            }
            if (n == 0) break;
            // Tested before the append, so `bytes` never holds more than the cap.
            if (uint64_t(out.bytes.size()) + uint64_t(n) > maxBytes) { // grew while we read
                out.status = Contents::Status::tooLarge;
                break;
            }
            out.bytes.append(buf, size_t(n));
        }
        // A partial read is dropped, so nobody can take it for the whole file.
        if (!out.ok()) out.bytes.clear();
    }
    ::close(fd);
    return out;
}

std::string describeError(int error) {
    switch (error) {
    case ENOSPC: return "no space left on device";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only file system";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "a folder stands where a file belongs";
    case ELOOP: return "a symbolic link stands where a file belongs";
    case EEXIST: return "a file of that name already exists";
    case ENOENT: return "no such file or folder";
    case EIO: return "input/output error";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENOMEM: return "out of memory";
    default: break;
    }
    char buf[256];
    // The returned pointer need not be `buf`, which may stay unwritten, so only `text` is used.
    const char* text = ::strerror_r(error, buf, sizeof buf); // the GNU form returns the text
    std::string out = text ? text : "error";
    // System texts start with a capital; lowered to match the reasons above.
    if (!out.empty()) out[0] = char(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

std::string userErrorText(int error) {
    switch (error) {
    case ENOSPC: return translate("TolvaneCore", "ổ đĩa đã hết chỗ trống");
    case EDQUOT: return translate("TolvaneCore", "đã hết hạn mức dung lượng");
    case EROFS: return translate("TolvaneCore", "ổ chỉ cho đọc");
    case EACCES:
    case EPERM: return translate("TolvaneCore", "không có quyền");
    case EISDIR: return translate("TolvaneCore", "chỗ của tệp đang là một thư mục");
    case ENOTDIR: return translate("TolvaneCore", "chỗ của thư mục đang là một tệp");
    case ELOOP: return translate("TolvaneCore", "chỗ của tệp đang là một liên kết tượng trưng");
    case EEXIST: return translate("TolvaneCore", "đã có tệp cùng tên");
    case ENOENT: return translate("TolvaneCore", "không có tệp hoặc thư mục này");
    case ENAMETOOLONG: return translate("TolvaneCore", "tên quá dài");
    case EBUSY:
    case ETXTBSY: return translate("TolvaneCore", "tệp đang được dùng");
    case EIO: return translate("TolvaneCore", "lỗi đọc ghi ổ đĩa");
    case EMFILE:
    case ENFILE: return translate("TolvaneCore", "mở quá nhiều tệp");
    case ENOMEM: return translate("TolvaneCore", "hết bộ nhớ");
    default: break;
    }
    return translate("TolvaneCore", "lỗi hệ thống %1", {Numbers::formatInteger(error)});
}

// Works from the deepest folder upwards: for "a/b/c" with only "a" there, the inner call makes
// "a/b" and this one then makes "c". The inner result is ignored, because a missing parent makes
// the mkdir here fail as well.
bool ensureDirectory(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    const std::string up = parent(path);
    // parent() returns "/" for "/" and "." for ".", so `up != path` is what ends the recursion
    // there.
    if (!up.empty() && up != path && !isDirectory(up)) ensureDirectory(up, mode);
    if (::mkdir(path.c_str(), mode) == 0) {
        ::chmod(path.c_str(), mode); // umask may have removed bits
        return true;
    }
    // mkdir also fails when another process made the folder first; what counts is that a folder
    // stands there now.
    return isDirectory(path);
}

bool ensurePrivateDirectory(const std::string& path) {
    if (!ensureDirectory(path, 0700)) return false;
    struct stat info {};
    // ensureDirectory() accepts a symlink to a folder because isDirectory() follows it; lstat is
    // what refuses one here.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    if ((info.st_mode & 077) == 0) return true;
    // Only takes bits away: 0755 becomes 0700, and 0550 becomes 0500, not 0700.
    return ::chmod(path.c_str(), info.st_mode & 0700) == 0;
}

namespace {

// A rename is recorded in the folder, so syncing the file alone does not make it last. Errors are
// ignored: by then the new file is already in place.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Callers read 0 as success, so a failure that left errno at 0 is reported as EIO. Call it before
// any other system call can change errno.
int lastError() { return errno != 0 ? errno : EIO; }

} // namespace

// All writing happens here; commit() only swaps names. `path` has been moved from, so the
// temporary name is built from path_, which works because path_ is declared before temporary_.
// `temporary` is copied, not moved, as the body still tests it.
Replacement::Replacement(std::string path, std::string_view bytes, unsigned mode, Sync sync, std::string temporary)
    : path_(std::move(path)), temporary_(temporary.empty() ? temporaryName(path_) : temporary), sync_(sync) {
    // A fixed temporary name is replaced by the next write; only the unique
    // names of killed writers pile up.
    if (temporary.empty()) sweepStaleTemporaries(path_);
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        // pending_ stays false, so the destructor won't remove a file of that name which this
        // object didn't create.
        error_ = lastError();
        return;
    }
    pending_ = true;
    // fchmod: the umask may have removed bits.
    if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || (sync_ == Sync::full && ::fsync(fd) != 0))
        error_ = lastError();
    // Some file systems report a failed write only at close. An earlier error is kept, as it is
    // nearer the cause.
    if (::close(fd) != 0 && error_ == 0) error_ = lastError();
    if (error_ != 0) {
        ::unlink(temporary_.c_str());
        pending_ = false;
    }
}

Replacement::~Replacement() {
    if (pending_) ::unlink(temporary_.c_str());
}

// Works once: a second call finds pending_ false and returns EINVAL. A failed constructor shows up
// here too, so callers may check only this result.
int Replacement::commit() {
    if (error_ != 0) return error_;
    if (!pending_) return EINVAL;
    // Cleared first, since every way out below either uses up the temporary or unlinks it itself.
    pending_ = false;
    if (sync_ == Sync::none) {
        // ext4 writes out a file renamed over another before the rename
        // returns (its guard for programs that never sync), which made such a
        // commit take a quarter to half a millisecond, and at times many.
        // Exchanging the two names puts the new file in place as atomically
        // without that; the old file then has the temporary name, and goes.
        struct stat st {};
        // Only a regular file is exchanged. A symlink goes on to the rename, which replaces the
        // link itself, and a folder makes that rename fail instead of being moved to the temporary
        // name.
        if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(temporary_.c_str());
            return 0;
        }
        // No file there yet, or a file system without the exchange: a rename.
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        // Saved before the unlink, which may overwrite errno.
        const int error = lastError();
        ::unlink(temporary_.c_str());
        return error;
    }
    if (sync_ == Sync::full) syncFolder(parent(path_));
    return 0;
}

bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    Replacement replacement(path, bytes, mode);
    return replacement.commit() == 0;
}

// The name stays in the same folder because rename can't cross file systems.
std::string temporaryName(const std::string& path) { return path + ".tmp-" + uniqueSuffix(); }

namespace {

constexpr double staleTemporaryAge = 3600;
constexpr std::chrono::minutes sweepInterval(10);

// "<pid>-<n>-<k>": what uniqueSuffix() makes, and nothing else.
bool isUniqueSuffix(std::string_view text) {
    // "4711-52-0" passes: two dashes each close a group of digits, and the end closes the third.
    // "4711--0" fails at its second dash, where `digits` is 0, and "4711-52-" fails at the end.
    int groups = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '-' && digits > 0 && groups < 2) {
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    return groups == 2 && digits > 0;
}

// Whether `path` is due for a sweep (and, if so, marks it swept now).
bool sweepDue(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> swept;
    // A steady clock, so setting the system time neither blocks nor hastens a sweep.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(mutex);
    if (const auto it = swept.find(path); it != swept.end() && now - it->second < sweepInterval) return false;
    // Forgetting the times costs at most an early extra sweep of some paths.
    if (swept.size() >= 1024) swept.clear(); // a process that writes many files keeps no long list
    // Marked before the sweep itself runs, so another thread writing the same file meanwhile skips
    // it.
    swept[path] = now;
    return true;
}

} // namespace

namespace {

// Removes `entry` when it is a regular file of ours untouched for more than
// an hour: a writer at work touches its file within milliseconds.
bool removeIfStale(const std::string& entry, double now) {
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    // The age must exceed the limit: exactly 3600 seconds stays, and so does a file dated in the
    // future. A failed unlink gives false, so callers count only real removals.
    return now - modified > staleTemporaryAge && ::unlink(entry.c_str()) == 0;
}

// "<file>.tmp-<pid>-<n>-<k>" for a file of `prefix` ("" for any file).
bool isOurTemporary(std::string_view name, std::string_view prefix = {}) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const size_t marker = name.rfind(".tmp-");
    // With prefix "a.json", "a.json.tmp-1-2-3" leaves ".tmp-1-2-3" and the marker at 0.
    // "a.json.bak.tmp-1-2-3" has it at 4 and belongs to another file. Without a prefix, a marker
    // at 0 would mean a temporary of no file at all.
    if (marker == std::string_view::npos || (prefix.empty() ? marker == 0 : marker != 0)) return false;
    return isUniqueSuffix(name.substr(marker + 5));
}

bool isSixCharacterTemporary(std::string_view name, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // The 7 is the dot and six characters: "notes.ini" (9) matches "notes.ini.aB3x9Z" (16).
        // The length is compared first, which keeps the index `file.size()` within the name.
        if (name.size() != file.size() + 7 || !name.starts_with(file) || name[file.size()] != '.') continue;
        const std::string_view suffix = name.substr(file.size() + 1);
        if (std::all_of(suffix.begin(), suffix.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            return true;
    }
    return false;
}

} // namespace

void sweepStaleTemporaries(const std::string& path) {
    if (!sweepDue(path)) return;
    const std::string folder = parent(path);
    const std::string file = Text::lastPathComponent(path);
    const double now = Time::now();
    for (const std::string& name : list(folder))
        if (isOurTemporary(name, file)) removeIfStale(join(folder, name), now);
}

// Unlike sweepStaleTemporaries(), this doesn't ask sweepDue(): each call lists the folder.
size_t sweepStaleTemporariesIn(const std::string& folder, const std::vector<std::string>& savedThroughSixCharacters) {
    const double now = Time::now();
    size_t removed = 0;
    for (const std::string& name : list(folder))
        if ((isOurTemporary(name) || isSixCharacterTemporary(name, savedThroughSixCharacters)) &&
            removeIfStale(join(folder, name), now))
            ++removed;
    return removed;
}

bool appendLine(const std::string& path, std::string_view line, unsigned mode) {
    // Opened for reading too, because lastLineTorn() has to read the last byte; O_APPEND still
    // puts each write at the end.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One write, so that a reader never finds the "\n" without the line.
        if (lastLineTorn(fd)) ok = appendLine(fd, "\n" + std::string(line));
        else ok = appendLine(fd, line);
    }
    // close stands first so that it runs even when the append failed.
    return (::close(fd) == 0) && ok;
}

// Refuses pipes, sockets and devices. The descriptor stays open and remains the caller's to close.
bool appendLine(int fd, std::string_view line) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return writeAll(fd, line);
}

bool lastLineTorn(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    // Starts as "\n" and pread leaves the file offset alone. A read that fails counts as not torn.
    char last = '\n';
    return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

void tightenOwned(const std::string& path, unsigned mode, uint32_t owner) {
    // 0644 has 044 in common with 077 and becomes 0600; 0600 has nothing and is left alone. The
    // mode is set, not masked, so 0755 ends as 0600 as well.
    if ((mode & 077) != 0 && owner == ::geteuid()) ::chmod(path.c_str(), 0600);
}

void tightenOwned(int fd, unsigned mode, uint32_t owner) {
    if ((mode & 077) != 0 && owner == ::geteuid()) ::fchmod(fd, 0600);
}

// Writes directly under the final name, so a reader can meet the file half written; Replacement
// avoids that.
int createNew(const std::string& path, std::string_view bytes, unsigned mode, Replacement::Sync sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Returns before the unlink below, so a file that already stood there is never removed.
    if (fd < 0) return lastError();
    int error = 0;
    // fchmod: the umask may have removed bits.
    if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || (sync == Replacement::Sync::full && ::fsync(fd) != 0))
        error = lastError();
    if (::close(fd) != 0 && error == 0) error = lastError();
    if (error != 0) ::unlink(path.c_str());
    return error;
}

bool createExclusively(const std::string& path, std::string_view bytes, unsigned mode) {
    return createNew(path, bytes, mode, Replacement::Sync::none) == 0;
}

// `attempt` must claim the name in the same step that finds it free, as createNew() does with
// O_EXCL; a separate check would leave a gap for another process.
FreeName firstFreeName(const std::string& base, const std::function<int(const std::string&)>& attempt) {
    FreeName out;
    for (int i = 0; i < 1000; ++i) {
        const std::string candidate = i == 0 ? base : base + "-" + Numbers::formatInteger(i);
        out.error = attempt(candidate);
        out.last = candidate;
        if (out.error == 0) {
            out.path = candidate;
            return out;
        }
        // Any other error, such as a full disk, ends the search. When all 1000 names are in use,
        // `path` stays empty and `error` is EEXIST.
        if (out.error != EEXIST) return out;
    }
    return out;
}

FreeName moveAside(const std::string& path, const std::string& base) {
    return firstFreeName(base, [&](const std::string& target) -> int {
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // These three errnos can mean that the file system or kernel lacks the flag, so the next
        // method is tried. EEXIST goes back to firstFreeName(), which moves on to the next name.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError(); // EEXIST among them
        // File systems without RENAME_NOREPLACE: link() refuses to replace too.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return 0;
        }
        // Other link errors fall through to the rename. It would replace a file at `target`, hence
        // the check before it.
        if (errno == EEXIST) return EEXIST;
        // Nor hard links: a rename checked just before.
        if (exists(target)) return EEXIST;
        return ::rename(path.c_str(), target.c_str()) == 0 ? 0 : lastError();
    });
}

// Two files set aside within the same second get the same stamp; the second then ends in "-1".
std::optional<std::string> setAside(const std::string& path, std::string_view infix) {
    return moveAside(path, path + std::string(infix) + Time::localStamp(Time::now())).path;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After 60 of 100 bytes the loop goes on with the other 40. On failure, what was already
        // written stays in the file.
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// With at most 3 files and 100 bytes, sizes 60, 50, 40, 30 lose the 60 for the count, then the 50
// because 120 is over the limit; 70 stays. `first` advances even when an unlink fails, so the loop
// always ends.
void pruneOldest(const std::vector<std::string>& list, size_t maxFiles, uint64_t maxBytes) {
    size_t first = 0; // files before `first` have been deleted (or given up on)
    while (true) {
        const size_t remaining = list.size() - first;
        if (remaining > maxFiles) {
            ::unlink(list[first++].c_str());
            continue;
        }
        if (remaining < 2) return;
        uint64_t total = 0;
        // Sizes are read afresh each round, and a file that has vanished counts as 0.
        for (size_t i = first; i < list.size(); ++i) total += size(list[i]);
        if (total <= maxBytes) return;
        ::unlink(list[first++].c_str());
    }
}

uint64_t size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
    return uint64_t(st.st_size);
}

// lstat, so a dangling symlink counts as existing and moveAside() won't take its name.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Follows symlinks, unlike exists(): a link to a folder counts as a folder.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names come in the order the file system gives them, so callers that need oldest first must sort.
std::vector<std::string> list(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        // Copied, because the next readdir may overwrite the entry.
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// "logs" and "a" give "logs/a", "/" and "a" give "/a", and an empty folder gives just "a".
std::string join(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(name);
    return out;
}

// "a/b/" gives "a", "/x" gives "/", and both "x" and an empty path give ".", so the result can
// always be opened as a folder name.
std::string parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

} // namespace tolvane::Files
