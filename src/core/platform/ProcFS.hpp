// Linux process table access: the few /proc files a process reading needs,
// read under a root folder, and the pure parsers of their formats.
#pragma once

#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform::ProcFS {

// PF_KTHREAD in the flags field of /proc/PID/stat.
inline constexpr uint64_t kernelThreadFlag = 0x00200000;

// The fields of /proc/PID/stat that a process reading uses.
struct StatFields {
    std::string comm; // the command name between the parentheses, raw bytes
    char state = '?';
    int32_t ppid = 0;
    uint64_t flags = 0;
    uint64_t utime = 0;     // clock ticks
    uint64_t stime = 0;     // clock ticks
    uint64_t starttime = 0; // clock ticks after boot
    uint32_t threads = 0;   // threads in the process
    // Where the command line starts in the process's memory; it moves with
    // every exec. 0 when the kernel hides it (another user's process) or is
    // too old to show it.
    uint64_t argStart = 0;
    // Resident pages of every kind (anonymous, file, shared memory); 0 when
    // the line ends before it.
    uint64_t rss = 0;
    bool operator==(const StatFields&) const = default;
};

// Parses one stat line. The name may hold spaces and ")" itself, so the
// fields are counted from the last ")". No value for a malformed line.
std::optional<StatFields> parseStat(std::string_view content);
// The same into `out`, whose name keeps its room from one line to the next;
// false (and `out` unspecified) for a malformed line.
bool parseStat(std::string_view content, StatFields& out);

// Whether a stat line is a kernel thread's, judged by its flags alone so that
// a reading can drop the thread before parsing the rest. False for a
// malformed line (parseStat refuses it then).
bool isKernelThread(std::string_view content);

// The fields of /proc/PID/status that a process reading uses.
struct StatusFields {
    // The process a thread belongs to: its own pid for a process. A thread
    // is reachable as /proc/TID too, though never listed there.
    std::optional<int32_t> tgid;
    std::optional<uint32_t> effectiveUid;
    std::optional<uint64_t> rssAnonKB;
    std::optional<uint64_t> vmSwapKB;
    bool operator==(const StatusFields&) const = default;
};
StatusFields parseStatus(std::string_view content);

// The fields of /proc/PID/statm, in pages: resident is stat's rss, shared
// the file and shared-memory part of it, so resident − shared is status's
// RssAnon. All 0 once the process has let its memory go (a zombie, or one
// in its last moments).
struct StatmFields {
    uint64_t size = 0;
    uint64_t resident = 0;
    uint64_t shared = 0;
    bool operator==(const StatmFields&) const = default;
};
std::optional<StatmFields> parseStatm(std::string_view content);

// The swap in use over every device of /proc/swaps, in kB (the "Used"
// column); 0 when the machine has none. No value for a file without its
// header or with a malformed line.
std::optional<uint64_t> parseSwapsUsedKB(std::string_view content);

// The last pid the kernel handed out in the reader's pid namespace, threads
// included: the last field of /proc/loadavg.
std::optional<int32_t> parseLastPID(std::string_view loadavg);

// "processes N" of /proc/stat: the forks (threads included) since boot, in
// every pid namespace.
std::optional<uint64_t> parseForkCount(std::string_view procStat);

// Bytes per page of the statm figures.
uint64_t pageSize();

// /proc/PID/cmdline: NUL-separated arguments, the last one usually followed by
// a NUL too. An empty block (kernel thread, zombie) gives no arguments.
std::vector<std::string_view> splitCmdline(std::string_view bytes);

// "btime N" of /proc/stat.
std::optional<int64_t> parseBootTime(std::string_view procStat);

// readlink of exe and cwd appends " (deleted)" when the file is gone.
std::string_view stripDeleted(std::string_view link);

// The boot time in whole seconds since 1970: btime of /proc/stat, read once
// per root; CLOCK_REALTIME − CLOCK_BOOTTIME, cut to whole seconds, when
// /proc/stat can't be read. Not platform::bootTime(), on purpose: a process's
// start time (and so its identity) must come out the same in every process
// that reads it, and only the kernel's whole-second btime, fixed since boot,
// gives that; the clocks' difference drifts with every wall-clock step.
int64_t bootTime(const Root& root = Root());

// Clock ticks per second of the stat times (CLK_TCK).
long clockTicks();

// An open /proc folder under a root; the per-process files are opened
// relative to it, so a reading builds no absolute paths.
class ProcRoot {
  public:
    explicit ProcRoot(const Root& root = Root());
    ~ProcRoot();
    ProcRoot(const ProcRoot&) = delete;
    ProcRoot& operator=(const ProcRoot&) = delete;

    bool valid() const { return fd_ >= 0; }
    // The root the folder was opened under (for the boot time of the same tree).
    const Root& root() const { return root_; }
    // The numeric entries of /proc, pids above 0, in directory order.
    std::vector<int32_t> pids() const;
    // The same with the inode of each process's folder, which the listing
    // gives for free. The kernel makes a new inode for every process, so an
    // unchanged inode under a pid means the same process as before (a new
    // one may also be the same process, after the kernel let the old go).
    struct Entry {
        int32_t pid = 0;
        uint64_t inode = 0;
    };
    std::vector<Entry> entries() const;
    // The inode of /proc/PID, as entries() gives it; no value when there is no
    // such folder. A thread's id finds the thread's folder too.
    std::optional<uint64_t> folderInode(int32_t pid) const;
    // The pid /proc/self names: the reader's own pid when /proc belongs to
    // its pid namespace.
    std::optional<int32_t> selfPID() const;
    // Reads /proc/PID/<file> into `buffer` (replacing its contents); false when
    // it can't be opened or read.
    bool read(int32_t pid, const char* file, std::string& buffer) const;
    // Opens /proc/PID/<file> to be read again and again with readAgain; -1
    // when refused. The descriptor belongs to the caller.
    int open(int32_t pid, const char* file) const;
    // Reads a file opened by open() from its start, as the kernel makes it
    // now; false once the process is gone.
    static bool readAgain(int fd, const char* file, std::string& buffer);
    // Reads /proc/<file> (a file of the whole machine) into `buffer`; false
    // when it can't be opened or read.
    bool readMachine(const char* file, std::string& buffer) const;
    // readlink of /proc/PID/<file>; no value when refused or missing.
    std::optional<std::string> readLink(int32_t pid, const char* file) const;

  private:
    Root root_;
    int fd_ = -1;
};

// Signals through a process descriptor, which stays bound to the process it
// was opened for even if the pid is later reused.
enum class PidfdResult { ok, unsupported, failed };
// A descriptor for pid, or -1; `unsupported` tells a kernel (or a sandbox)
// without pidfds.
int pidfdOpen(int32_t pid, bool& unsupported);
PidfdResult pidfdSendSignal(int pidfd, int signal);
void closeDescriptor(int fd);
// Plain kill(2), for kernels without pidfds.
bool killProcess(int32_t pid, int signal);

} // namespace tolvane::platform::ProcFS
