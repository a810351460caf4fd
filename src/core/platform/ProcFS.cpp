// Linux process table access through /proc.
#include "platform/ProcFS.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
// Older system headers lack this number. The call is compiled in regardless, and a kernel without
// it answers ENOSYS, which pidfdOpen reports as unsupported.
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace tolvane::platform::ProcFS {

namespace {

// The number must fill the whole text: "12a", a leading space, an out-of-range value, or a minus
// sign for an unsigned type all fail. After trailing characters out may already be overwritten, so
// its value counts only when the result is true.
template <typename T> bool parseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits off the next space-separated field. The fields are a few bytes
// long, shorter than a call to memchr is worth.
std::string_view nextField(std::string_view& rest) {
    size_t start = 0;
    while (start < rest.size() && rest[start] == ' ') ++start;
    size_t end = start;
    while (end < rest.size() && rest[end] != ' ') ++end;
    const std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

// Where the fields after the command name start: past the last ")", since
// the name may hold ")" itself. memrchr, as rfind walks back byte by byte
// over the hundreds of bytes of numbers that follow.
std::optional<size_t> afterName(std::string_view content) {
    const void* close = ::memrchr(content.data(), ')', content.size());
    if (!close) return std::nullopt;
    // The offset may equal the content's size, which substr still accepts and turns into an empty
    // rest.
    return size_t(static_cast<const char*>(close) - content.data()) + 1;
}

// The first whitespace-separated number after a "Key:" label.
template <typename T> bool valueAfterLabel(std::string_view line, T& out) {
    // Stopping at the next blank drops a unit: "\t  1234 kB" gives 1234. A label with nothing
    // after it yields an empty text, which parseNumber rejects.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    return parseNumber(line.substr(i, j - i), out);
}

} // namespace

// Fills a StatFields that the caller may reuse from one process to the next. On false, f can be
// partly overwritten and must not be used.
bool parseStat(std::string_view content, StatFields& f) {
    const size_t open = content.find('(');
    const auto after = afterName(content);
    // A last ")" that comes before the first "(" is rejected here, as the length computed below
    // would otherwise wrap around.
    if (open == std::string_view::npos || !after || *after <= open) return false;
    // Everything between the first "(" and the last ")" is the name. For "42 (a) b) S", open is 3
    // and after is 9, so 4 characters are taken: "a) b".
    f.comm.assign(content.substr(open + 1, *after - open - 2));
    std::string_view rest = content.substr(*after);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
    // Fields 3 … 22 of proc(5), counted after the name.
    std::string_view fields[20];
    for (auto& field : fields) {
        field = nextField(rest);
        // Fields up to the start time are required, so a line cut short fails as a whole.
        if (field.empty()) return false;
    }
    if (fields[0].size() != 1) return false;
    f.state = fields[0][0];
    // Index i holds field i + 3 of proc(5): 1 is field 4 (parent), 6 is field 9 (flags), 11 and 12
    // are fields 14 and 15 (CPU times), 17 is field 20 (threads) and 19 is field 22 (start time).
    if (!parseNumber(fields[1], f.ppid) || !parseNumber(fields[6], f.flags) || !parseNumber(fields[11], f.utime) ||
        !parseNumber(fields[12], f.stime) || !parseNumber(fields[17], f.threads) ||
        !parseNumber(fields[19], f.starttime))
        return false;
    // Fields 23 (vsize) and 24 (rss) of a current kernel's line.
    f.rss = 0;
    // A reused f may still hold the previous process's figures, and a short line never reaches the
    // parsing below.
    f.argStart = 0;
    nextField(rest);
    if (const auto rss = nextField(rest); !rss.empty()) parseNumber(rss, f.rss);
    // Field 48, arg_start, is optional: older kernels end the line earlier.
    for (int field = 25; field < 48 && !rest.empty(); ++field) nextField(rest);
    if (const auto argStart = nextField(rest); !argStart.empty()) parseNumber(argStart, f.argStart);
    return true;
}

std::optional<StatFields> parseStat(std::string_view content) {
    StatFields f;
    if (!parseStat(content, f)) return std::nullopt;
    return f;
}

// Reads only as far as the flags, for callers that need no other field. A line that is malformed
// or too short counts as not a kernel thread.
bool isKernelThread(std::string_view content) {
    const auto after = afterName(content);
    if (!after) return false;
    std::string_view rest = content.substr(*after);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
    // Field 9 of proc(5), the seventh after the name.
    std::string_view field;
    // Once the line runs out, nextField keeps returning empty fields, so a short line ends with an
    // empty field that parseNumber refuses.
    for (int i = 0; i < 7; ++i) field = nextField(rest);
    uint64_t flags = 0;
    return parseNumber(field, flags) && (flags & kernelThreadFlag);
}

// Walks the lines once and picks four keys by their label. A key whose line is absent or does not
// parse is simply not assigned; the parse as a whole does not fail.
StatusFields parseStatus(std::string_view content) {
    StatusFields s;
    while (!content.empty()) {
        const size_t nl = content.find('\n');
        const std::string_view line = content.substr(0, nl);
        // The last line may lack a line feed; then the whole remainder is consumed, which ends the
        // loop.
        content.remove_prefix(nl == std::string_view::npos ? content.size() : nl + 1);
        if (line.size() < 4) continue;
        if (line.starts_with("Tgid:")) {
            int32_t v;
            if (valueAfterLabel(line.substr(5), v)) s.tgid = v;
        } else if (line.starts_with("Uid:")) {
            // real, effective, saved, filesystem
            std::string_view rest = line.substr(4);
            // Only the first two numbers are needed: "Uid:\t1000\t0\t0\t0" gives the effective
            // user 0.
            uint32_t values[2];
            bool ok = true;
            for (auto& v : values) {
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
                size_t end = 0;
                while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
                ok = ok && parseNumber(rest.substr(0, end), v);
                rest.remove_prefix(end);
            }
            if (ok) s.effectiveUid = values[1];
        } else if (line.starts_with("RssAnon:")) {
            uint64_t v;
            if (valueAfterLabel(line.substr(8), v)) s.rssAnonKB = v;
        } else if (line.starts_with("VmSwap:")) {
            uint64_t v;
            if (valueAfterLabel(line.substr(7), v)) s.vmSwapKB = v;
        }
        // Signal masks, capabilities and cpu lists fill the rest of the file.
        if (s.effectiveUid && s.rssAnonKB && s.vmSwapKB) break;
    }
    return s;
}

// The three figures are counted in pages; pageSize() turns them into bytes.
std::optional<StatmFields> parseStatm(std::string_view content) {
    while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.remove_suffix(1);
    StatmFields f;
    // The order of the operands matters: || evaluates from left to right, and each nextField call
    // consumes the field that the next one must not see.
    if (!parseNumber(nextField(content), f.size) || !parseNumber(nextField(content), f.resident) ||
        !parseNumber(nextField(content), f.shared))
        return std::nullopt;
    return f;
}

// A header without entries means no swap area and gives 0; content without the header gives no
// value. One unreadable entry discards the whole sum, so a partial total is not returned.
std::optional<uint64_t> parseSwapsUsedKB(std::string_view content) {
    const size_t headerEnd = content.find('\n');
    if (!content.starts_with("Filename") || headerEnd == std::string_view::npos) return std::nullopt;
    content.remove_prefix(headerEnd + 1);
    uint64_t used = 0;
    while (!content.empty()) {
        const size_t nl = content.find('\n');
        std::string_view line = content.substr(0, nl);
        content.remove_prefix(nl == std::string_view::npos ? content.size() : nl + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) continue;
        // Name, type, size, used, priority: the name may hold spaces (the
        // kernel escapes only some), so the figures are counted from the end.
        std::string_view fields[2]; // used, priority
        // Runs backwards, as the priority is last on the line. From "/dev/sda2 partition 2097148
        // 1024 -2" it takes "-2" and then "1024"; only the latter is parsed and added.
        for (int i = 1; i >= 0; --i) {
            const size_t gap = line.find_last_of(" \t");
            if (gap == std::string_view::npos) return std::nullopt;
            fields[i] = line.substr(gap + 1);
            line.remove_suffix(line.size() - gap);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        }
        uint64_t value = 0;
        if (!parseNumber(fields[0], value)) return std::nullopt;
        used += value;
    }
    return used;
}

uint64_t pageSize() {
    // Computed on the first call; initialisation of a local static is thread-safe.
    static const uint64_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? uint64_t(s) : uint64_t(4096);
    }();
    return size;
}

// The returned views point into bytes, so the caller must keep that buffer alive and unchanged
// while using them.
std::vector<std::string_view> splitCmdline(std::string_view bytes) {
    std::vector<std::string_view> out;
    // Each argument ends in a NUL, so one is removed to avoid an extra empty argument: "ls\0-l\0"
    // gives "ls" and "-l". Only one goes, which keeps a genuine empty last argument: "a\0\0" gives
    // "a" and "".
    if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    if (bytes.empty()) return out;
    while (true) {
        const size_t zero = bytes.find('\0');
        out.push_back(bytes.substr(0, zero));
        if (zero == std::string_view::npos) break;
        bytes.remove_prefix(zero + 1);
    }
    return out;
}

// The btime line holds the boot time in seconds since the epoch. The first such line decides: if
// it does not parse, the search ends without a value.
std::optional<int64_t> parseBootTime(std::string_view procStat) {
    while (!procStat.empty()) {
        const size_t nl = procStat.find('\n');
        const std::string_view line = procStat.substr(0, nl);
        procStat.remove_prefix(nl == std::string_view::npos ? procStat.size() : nl + 1);
        if (line.starts_with("btime ")) {
            int64_t v;
            if (valueAfterLabel(line.substr(6), v)) return v;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The last field of /proc/loadavg is the most recently assigned process ID: "0.20 0.18 0.12 1/80
// 11206" gives 11206.
std::optional<int32_t> parseLastPID(std::string_view loadavg) {
    while (!loadavg.empty() && (loadavg.back() == '\n' || loadavg.back() == ' ')) loadavg.remove_suffix(1);
    const size_t space = loadavg.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    int32_t pid;
    if (!parseNumber(loadavg.substr(space + 1), pid) || pid < 0) return std::nullopt;
    return pid;
}

std::optional<uint64_t> parseForkCount(std::string_view procStat) {
    // The line comes after one line per CPU and the long interrupt counts.
    const size_t at = procStat.find("\nprocesses ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view line = procStat.substr(at + 11);
    line = line.substr(0, line.find('\n'));
    uint64_t v;
    if (!valueAfterLabel(line, v)) return std::nullopt;
    return v;
}

// The kernel appends this suffix to links such as /proc/PID/exe once the file has been unlinked.
// The result is a view into the argument.
std::string_view stripDeleted(std::string_view link) {
    constexpr std::string_view suffix = " (deleted)";
    if (link.ends_with(suffix)) link.remove_suffix(suffix.size());
    return link;
}

// Keeps the value for the last root asked for, so repeated calls agree even if the system clock is
// adjusted in between. Asking for a different root replaces the cached value.
int64_t bootTime(const Root& root) {
    static std::mutex lock;
    static std::string cachedRoot;
    static std::optional<int64_t> cached;
    // Guards the cached root and value together; they must change as a pair.
    std::lock_guard guard(lock);
    if (cached && cachedRoot == root.folder()) return *cached;
    std::optional<int64_t> value;
    if (const auto stat = root.read("/proc/stat")) value = parseBootTime(*stat);
    if (!value) {
        timespec real{}, boot{};
        clock_gettime(CLOCK_REALTIME, &real);
        clock_gettime(CLOCK_BOOTTIME, &boot);
        // The subtraction borrows a second when the nanoseconds would go negative: 100.2 s minus
        // 40.5 s is 59.7 s, and 100 - 40 - 1 gives 59.
        value = int64_t(real.tv_sec) - int64_t(boot.tv_sec) - (real.tv_nsec < boot.tv_nsec ? 1 : 0);
    }
    cachedRoot = root.folder();
    cached = value;
    return *value;
}

// The CPU times and the start time in a stat line are counted in these ticks; divide by this value
// to get seconds.
long clockTicks() {
    static const long ticks = [] {
        const long t = sysconf(_SC_CLK_TCK);
        return t > 0 ? t : 100L;
    }();
    return ticks;
}

// Holds one descriptor on the proc folder, and per-process paths are resolved relative to it. If
// opening fails, fd_ is negative and the methods return their empty result.
ProcRoot::ProcRoot(const Root& root) : root_(root) {
    fd_ = ::open(root_.path("/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProcRoot::~ProcRoot() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<int32_t> ProcRoot::pids() const {
    std::vector<int32_t> out;
    for (const Entry& entry : entries()) out.push_back(entry.pid);
    return out;
}

std::vector<ProcRoot::Entry> ProcRoot::entries() const {
    std::vector<Entry> out;
    if (fd_ < 0) return out;
    // A fresh descriptor is needed twice over: closedir closes the one it was given, and the
    // listing position belongs to the open folder, so sharing fd_ would let one listing disturb
    // another.
    const int dirfd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return out;
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return out;
    }
    out.reserve(512);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // A cheap first test that drops names such as "self" and "meminfo"; parseNumber then
        // rejects names that only begin with a digit.
        if (name[0] < '1' || name[0] > '9') continue;
        int32_t pid = 0;
        if (parseNumber(std::string_view(name), pid) && pid > 0) out.push_back({pid, uint64_t(entry->d_ino)});
    }
    ::closedir(dir);
    return out;
}

namespace {
// "PID/file" without allocating.
struct RelativePath {
    char text[64];
    RelativePath(int32_t pid, const char* file) {
        // A 32-bit number takes at most 11 characters, so 16 bytes always suffice. The copy below
        // stops at 62 characters in total, which leaves room for the terminator; file names must
        // be short enough to fit.
        auto [end, ec] = std::to_chars(text, text + 16, pid);
        *end++ = '/';
        size_t i = 0;
        while (file[i] && (end - text) < 62) *end++ = file[i++];
        *end = '\0';
    }
};
} // namespace

// Looks up a single process without listing the folder, as a counterpart to the inode that
// entries() collects. No value when the process has gone.
std::optional<uint64_t> ProcRoot::folderInode(int32_t pid) const {
    if (fd_ < 0 || pid <= 0) return std::nullopt;
    char name[16];
    const auto [end, ec] = std::to_chars(name, name + sizeof name - 1, pid);
    *end = '\0';
    struct stat st {};
    if (::fstatat(fd_, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return uint64_t(st.st_ino);
}

std::optional<int32_t> ProcRoot::selfPID() const {
    if (fd_ < 0) return std::nullopt;
    char target[32];
    const ssize_t n = ::readlinkat(fd_, "self", target, sizeof target);
    int32_t pid;
    // readlinkat does not add a terminator, so the text is bounded by the returned length.
    if (n <= 0 || !parseNumber(std::string_view(target, size_t(n)), pid)) return std::nullopt;
    return pid;
}

bool ProcRoot::read(int32_t pid, const char* file, std::string& buffer) const {
    buffer.clear();
    const int fd = open(pid, file);
    if (fd < 0) return false;
    // A failed read has already emptied the buffer, so false never comes with partial content.
    const bool ok = readAgain(fd, file, buffer);
    ::close(fd);
    return ok;
}

// The caller owns the descriptor and must close it. Until then it can be handed to readAgain
// repeatedly, which saves opening the path each time.
int ProcRoot::open(int32_t pid, const char* file) const {
    if (fd_ < 0) return -1;
    const RelativePath rel(pid, file);
    return ::openat(fd_, rel.text, O_RDONLY | O_CLOEXEC);
}

// Replaces the buffer with the file's current content. The file name is used only to choose how
// the end is detected, so it must be the name fd was opened with.
bool ProcRoot::readAgain(int fd, const char* file, std::string& buffer) {
    buffer.clear();
    // The kernel builds each of these files whole before the first read hands
    // out any of it, so a read that fills less than it asked for has seen the
    // end; other files (cmdline) are read until the kernel says so.
    const bool wholeInOneRead = !std::strcmp(file, "stat") || !std::strcmp(file, "status") ||
                                !std::strcmp(file, "statm") || !std::strcmp(file, "schedstat") ||
                                !std::strcmp(file, "comm") || !std::strcmp(file, "cgroup");
    // Read through a stack chunk: growing the string to read into it would
    // clear the bytes first, which cost more than the reading itself. pread
    // from the start makes the kernel build the file afresh.
    char chunk[4096];
    off_t offset = 0;
    while (true) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, offset);
        if (n < 0) {
            // Interrupted by a signal: the same offset is tried again and nothing is lost.
            if (errno == EINTR) continue;
            buffer.clear();
            return false;
        }
        if (n == 0) break;
        buffer.append(chunk, size_t(n));
        offset += n;
        // A stat line of 300 bytes thus takes one call instead of two. A completely filled chunk
        // proves nothing about the end, so reading goes on.
        if (wholeInOneRead && size_t(n) < sizeof chunk) break;
    }
    return true;
}

// For files directly in the proc folder, such as "stat" or "loadavg". The name passes through the
// same list in readAgain, so "stat" here also ends at the first short read.
bool ProcRoot::readMachine(const char* file, std::string& buffer) const {
    buffer.clear();
    if (fd_ < 0) return false;
    const int fd = ::openat(fd_, file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = readAgain(fd, file, buffer);
    ::close(fd);
    return ok;
}

// The text is returned as the kernel gives it, possibly with the " (deleted)" suffix that
// stripDeleted removes.
std::optional<std::string> ProcRoot::readLink(int32_t pid, const char* file) const {
    if (fd_ < 0) return std::nullopt;
    const RelativePath rel(pid, file);
    char target[4096];
    const ssize_t n = ::readlinkat(fd_, rel.text, target, sizeof target);
    if (n <= 0) return std::nullopt;
    return std::string(target, size_t(n));
}

// On success the caller owns the descriptor. A result of -1 with unsupported still false means the
// call itself works but this process could not be opened, for example because it has ended.
int pidfdOpen(int32_t pid, bool& unsupported) {
    unsupported = false;
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0u);
    if (fd < 0) {
        // pidfd_open never refuses a caller for lack of rights; EPERM comes
        // from a sandbox's seccomp filter written before the call existed.
        unsupported = errno == ENOSYS || errno == EPERM;
        return -1;
    }
    return int(fd);
}

// The descriptor names the process itself, so a signal cannot reach another process that was later
// given the same number.
PidfdResult pidfdSendSignal(int pidfd, int signal) {
    const long r = ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u);
    if (r == 0) return PidfdResult::ok;
    // Unlike in pidfdOpen, EPERM counts as a failure here, since sending a signal does check the
    // caller's rights.
    return errno == ENOSYS ? PidfdResult::unsupported : PidfdResult::failed;
}

void closeDescriptor(int fd) {
    // Accepts the -1 of a failed open, so callers need no test of their own.
    if (fd >= 0) ::close(fd);
}

// Zero and negative numbers are refused because kill() would take them as process groups, or with
// -1 as every process it may signal.
bool killProcess(int32_t pid, int signal) { return pid > 0 && ::kill(pid_t(pid), signal) == 0; }

} // namespace tolvane::platform::ProcFS
