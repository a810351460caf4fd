// The process reader's tracker: what it keeps of the processes it read, the
// files it keeps open, and one reading through it.
#include "processes/ProcessReader.hpp"

#include "base/Text.hpp"
#include "platform/ProcFS.hpp"
#include "processes/ReadingPlan.hpp"
#include "processes/RecordReading.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tolvane::ProcessReader {

namespace {

using namespace RecordReading;

// How long a process's memory stands while its resident size in stat holds
// still (anonymous pages may take the place of file pages one for one).
constexpr std::chrono::seconds statusLife{60};
// How long a process's owner stands: it changes only when a process gives
// up (or takes) rights without starting another program, which a few
// daemons do once, early in their life.
constexpr std::chrono::minutes ownerLife{5};
// How long the pids handed out since the last reading may stand for a
// listing of /proc (see Reading::listing).
constexpr std::chrono::seconds wholeListingLife{60};
// The pids before the last reading's cursor looked at again: forks that had
// their pid then but did not show in /proc yet.
constexpr int32_t forkInFlight = 32;

// Whether any process may have pages in swap: none has while the machine's
// swap holds nothing. Unknown counts as in use.
bool swapInUse(const ProcRoot& proc, std::string& buffer) {
    if (!proc.readMachine("swaps", buffer)) return true;
    const auto used = platform::ProcFS::parseSwapsUsedKB(buffer);
    return !used || *used > 0;
}

// The descriptors select() can watch: kept files stay above them when the
// limit leaves room, so a library that still uses select() finds its own
// descriptors below.
constexpr int selectableFiles = 1024;
// Kept files take the descriptors below this where they are free.
constexpr int lowFiles = 512;
constexpr rlim_t mostKeptFiles = 32768;

// Files a tracker may keep open: half the descriptor limit, so the program
// keeps room for its own files; the lowest descriptor they take; and the
// files all the program's trackers together may keep, three quarters of the
// limit, so that two trackers never take the last descriptors.
struct DescriptorBudget {
    size_t tracker = 0;
    int lowest = 0;
    size_t program = 0;
};
DescriptorBudget descriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
    const rlim_t budget = std::min(limit.rlim_cur == RLIM_INFINITY ? mostKeptFiles : limit.rlim_cur / 2, mostKeptFiles);
    // Above select()'s range only when all of them fit there.
    const bool high = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= rlim_t(selectableFiles) + budget + 64;
    const rlim_t program = limit.rlim_cur == RLIM_INFINITY ? 2 * mostKeptFiles : limit.rlim_cur - limit.rlim_cur / 4;
    return {size_t(budget), high ? selectableFiles : 0, size_t(program)};
}

// Files kept open by every tracker of the program.
std::atomic<size_t> keptInProgram{0};

} // namespace

uint64_t raiseFileLimit(uint64_t cap) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t(cap));
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(limit.rlim_cur);
}

Tracker::Tracker(bool keepFilesOpen) {
    if (!keepFilesOpen) return;
    const auto budget = descriptorBudget();
    fileBudget_ = budget.tracker;
    lowestFile_ = budget.lowest;
    programFiles_ = budget.program;
}

Tracker::~Tracker() {
    for (auto& entry : known_) forget(entry.second);
}

void Tracker::forget(Known& known) {
    for (int* file : {&known.statFile, &known.statmFile, &known.schedstatFile}) close(*file, file == &known.statFile);
}

void Tracker::close(int& file, bool stat) {
    if (file < 0) return;
    ::close(file);
    file = -1;
    if (stat) --statFiles_;
    --openFiles_;
    --keptInProgram;
}

std::vector<ProcessRecord> readAll(Tracker& tracker, const platform::Root& root) {
    return readAll(tracker, root, std::chrono::steady_clock::now());
}

// One reading through a tracker: what is kept of each process decides what
// is read of it again.
class Tracker::Reading final {
  public:
    Reading(Tracker& tracker, const ProcRoot& proc, std::chrono::steady_clock::time_point now)
        : tracker_(tracker), proc_(proc), buffers_(proc), now_(now), generation_(++tracker.generation_),
          swapped_(swapInUse(proc, buffers_.other)), pageKB_(platform::ProcFS::pageSize() / 1024) {}

    std::vector<ProcessRecord> run() {
        const auto entries = listing();
        std::vector<ProcessRecord> records;
        records.reserve(entries.size());
        // Known stays where it is in the map until forgetEnded().
        std::vector<std::pair<ProcRoot::Entry, Known*>> read;
        read.reserve(entries.size());
        std::vector<std::pair<size_t, Known*>> unread; // records whose stat was not read again
        for (const auto& entry : entries) {
            Known& known = track(entry.pid, entry.inode);
            read.emplace_back(entry, &known);
            bool fromStat = false;
            if (auto r = readProcess(entry.pid, known, false, fromStat)) {
                if (!fromStat) unread.emplace_back(records.size(), &known);
                records.push_back(std::move(*r));
            }
        }
        readAgainUnderANewParent(records, unread);
        tracker_.order_.clear();
        for (const auto& [entry, known] : read)
            if (known->seen == generation_) tracker_.order_.push_back({entry.pid, known->inode});
        forgetEnded();
        // A parent outside the list is a kernel thread (never systemd) or gone
        // since the listing; only the latter is asked.
        adoptOrphans(records, [&](int32_t pid) -> std::optional<std::string> {
            const auto known = tracker_.known_.find(pid);
            if (known != tracker_.known_.end() && known->second.kernelThread) return std::nullopt;
            return commandName(proc_, pid, buffers_.other);
        });
        return records;
    }

  private:
    // The processes to read, in /proc's order (rising pids): those of the
    // last reading, and those that may have started since.
    //
    // The kernel hands out pids in rising order, wrapping at pid_max, and
    // shows the last one it handed out in the reader's pid namespace
    // (threads included) in /proc/loadavg. So while that cursor has moved
    // from `last` to `now` without wrapping, every process that started in
    // between has a pid in (last, now], a pid reused by a new process
    // included; a known process that ended shows as such on its stat file.
    // Only those pids are looked at then, instead of listing /proc, which
    // makes the kernel build a folder for every process. /proc is listed whole
    // instead when:
    //  - it is not the machine's own /proc of this pid namespace;
    //  - the cursor went back (it wrapped), or moved farther than looking
    //    pid by pid is worth (a look costs about what two or three listed
    //    processes cost);
    //  - more processes and threads were forked since the last reading
    //    ("processes" of /proc/stat, which counts every fork since boot) than
    //    the cursor moved: the cursor went round the whole pid space and
    //    came back near where it was, or forks happened in another pid
    //    namespace, or a fork that had its pid before the last reading
    //    finished only after it (its pid lies below `last`);
    //  - a minute has passed since the last whole listing. Forks that fail
    //    after taking their pid (refused by a cgroup's task limit) move the
    //    cursor without being counted, so only a lap of the pid space made
    //    mostly of refused forks could pass the count; this bounds what it
    //    could hide.
    // A fork takes its pid a moment before its process shows in /proc, so the
    // last few pids before `last` are looked at again.
    std::vector<ProcRoot::Entry> listing() {
        const auto now = cursor();
        const auto last = tracker_.cursor_;
        tracker_.cursor_ = now;
        const int32_t from = last ? last->lastPID - forkInFlight : 0;
        const bool look =
            now && last && now_ - tracker_.listedAt_ < wholeListingLife && from >= 0 && now->lastPID >= last->lastPID &&
            size_t(now->lastPID - last->lastPID) <= 16 + tracker_.known_.size() / 4 && now->forks >= last->forks &&
            now->forks - last->forks <= uint64_t(now->lastPID - last->lastPID);
        if (!look) {
            tracker_.listedAt_ = now_;
            ++tracker_.listings_;
            return proc_.entries();
        }
        std::vector<ProcRoot::Entry> entries;
        entries.reserve(tracker_.order_.size() + 16);
        auto known = tracker_.order_.begin();
        for (int32_t pid = from + 1; pid <= now->lastPID; ++pid) {
            const auto inode = proc_.folderInode(pid);
            if (!inode) continue;
            for (; known != tracker_.order_.end() && known->pid < pid; ++known) entries.push_back(*known);
            if (known != tracker_.order_.end() && known->pid == pid) ++known;
            entries.push_back({pid, *inode});
        }
        entries.insert(entries.end(), known, tracker_.order_.end());
        return entries;
    }

    // The kernel's pid cursor; no value when it can't tell this reader's
    // processes. The forks are read first: a fork counted there took its pid
    // before the cursor is read.
    std::optional<Cursor> cursor() {
        if (!proc_.root().isSystem() || proc_.selfPID() != int32_t(::getpid())) return std::nullopt;
        Cursor cursor;
        std::optional<uint64_t> forks;
        if (proc_.readMachine("stat", buffers_.other)) forks = platform::ProcFS::parseForkCount(buffers_.other);
        std::optional<int32_t> lastPID;
        if (proc_.readMachine("loadavg", buffers_.other)) lastPID = platform::ProcFS::parseLastPID(buffers_.other);
        if (!forks || !lastPID) return std::nullopt;
        cursor.forks = *forks;
        cursor.lastPID = *lastPID;
        return cursor;
    }

    // What is kept of the process in the folder `inode` under `pid`, marked
    // as seen in this reading; a new folder under a known pid starts afresh.
    Known& track(int32_t pid, uint64_t inode) {
        auto [it, inserted] = tracker_.known_.try_emplace(pid);
        Known& known = it->second;
        if (!inserted && known.inode != inode) {
            tracker_.forget(known);
            known = Known{};
        }
        if (known.inode != inode || inserted) known.born = generation_;
        known.inode = inode;
        known.seen = generation_;
        return known;
    }

    // The record of `pid`; `fromStat` tells whether its stat was read now
    // (else it is what was read before, the process not having run since).
    // `again` reads the stat in any case.
    std::optional<ProcessRecord> readProcess(int32_t pid, Known& known, bool again, bool& fromStat) {
        // A kernel thread stays one for its life, and its folder with it; a
        // thread's id stays one.
        if (known.kernelThread || known.thread) return std::nullopt;
        fromStat = again || !stillSince(pid, known);
        if (fromStat && !readStat(pid, known)) return std::nullopt;
        const platform::ProcFS::StatFields& stat = known.stat;

        const std::string name = Text::sanitizeUTF8(stat.comm);
        const bool same =
            known.hasProgram && known.starttime == stat.starttime && sameProgram(known.program, name, stat.argStart);
        if (!readMemory(pid, known, same, fromStat)) return std::nullopt;
        ProcessRecord r = makeRecord(pid, stat, *known.uid, known.rssAnonKB, known.vmSwapKB, buffers_.bootTime);
        if (!same) {
            known.program = programOf(proc_, pid, r, stat.argStart, buffers_.other);
            known.hasProgram = true;
            known.starttime = stat.starttime;
        }
        r.path = known.program.path;
        r.arguments = known.program.arguments;
        return r;
    }

    // Reads the stat of `known` into it; false when the process is gone, is
    // a kernel thread or gives a malformed line.
    bool readStat(int32_t pid, Known& known) {
        if (!readKept(pid, known, known.statFile, "stat", false, buffers_.stat)) {
            known.seen = 0; // gone meanwhile
            return false;
        }
        if (platform::ProcFS::isKernelThread(buffers_.stat)) {
            known.kernelThread = true;
            tracker_.forget(known);
            return false;
        }
        known.hasStat = platform::ProcFS::parseStat(buffers_.stat, known.stat);
        if (!known.hasStat) return false;
        known.statRead = generation_;
        return true;
    }

    // Whether the process has not run since its stat was read, so that the
    // stat stands: its schedstat (time on a CPU, time waiting for one, turns
    // on one) is the same as then, read before that stat. Only for a process
    // of one thread (schedstat is its first thread's; a second thread comes
    // only from a run), not running then, whose parent is in this pid
    // namespace (a parent outside is never seen ending; see
    // readAgainUnderANewParent), and only with the schedstat file kept open.
    // Without running a process changes only its parent (when the parent
    // ends) and its resident size (reclaim), which the memory's minute covers.
    // A process first met in this reading has its stat read in any case, and
    // half of those born in a storm of short commands are gone by the next
    // one: its schedstat waits until it has lived through one interval.
    bool stillSince(int32_t pid, Known& known) {
        if (known.born == generation_) return false;
        if (!schedstatTells() || (known.hasStat && known.stat.threads != 1) ||
            (known.schedstatFile < 0 && !roomFor(true))) {
            known.ran.clear();
            tracker_.close(known.schedstatFile, false); // the room goes to other processes
            return false;
        }
        if (!readKept(pid, known, known.schedstatFile, "schedstat", true, buffers_.other)) {
            known.ran.clear();
            return false; // stat tells whether it is gone
        }
        const bool still = known.hasStat && known.stat.state != 'R' && known.stat.ppid > 0 && !known.ran.empty() &&
                           buffers_.other == known.ran;
        if (!still) known.ran = buffers_.other;
        return still;
    }

    // Whether schedstat moves with every run here: the kernel shows "0 0 0"
    // for every process without its scheduler statistics, and the fixture
    // trees of other roots have none.
    bool schedstatTells() {
        if (!tracker_.schedstat_) {
            const int32_t self = int32_t(::getpid());
            std::string& buffer = buffers_.other;
            tracker_.schedstat_ = proc_.root().isSystem() && proc_.read(self, "schedstat", buffer) &&
                                  !buffer.starts_with("0 0 0") && buffer.find(' ') != std::string::npos;
        }
        return *tracker_.schedstat_;
    }

    // A process's parent ends, and the kernel gives its children to another
    // (init, or a subreaper) without them running: a process whose stat stood
    // is read again when its parent is not the one it had when its stat was
    // read, or has ended and waits for its own parent (a zombie).
    void readAgainUnderANewParent(std::vector<ProcessRecord>& records,
                                  const std::vector<std::pair<size_t, Known*>>& unread) {
        bool dropped = false;
        for (const auto& [index, known] : unread) {
            const auto parent = tracker_.known_.find(known->stat.ppid);
            if (parent != tracker_.known_.end()) {
                const Known& p = parent->second;
                if (p.seen == generation_ && p.born <= known->statRead && !p.kernelThread && !p.thread && p.hasStat &&
                    p.stat.state != 'Z' && p.stat.state != 'X')
                    continue;
            }
            bool fromStat = false;
            if (auto r = readProcess(records[index].pid, *known, true, fromStat)) {
                records[index] = std::move(*r);
            } else {
                records[index].pid = 0;
                dropped = true;
            }
        }
        if (dropped) std::erase_if(records, [](const ProcessRecord& r) { return r.pid == 0; });
    }

    // Brings the owner and the memory of `known` up to date as far as they
    // may have changed; false when the process refuses its status, which
    // leaves it out of this reading.
    // A process that has not run since they were read keeps its owner (only
    // the process itself changes it) and its memory while its resident size
    // holds still (its anonymous pages take the place of file pages only as
    // it runs): once the memory's minute is up, its stat is read afresh to
    // tell, which costs less than its memory. `fromStat` tells whether the
    // stat was read in this reading, and becomes true when it is.
    bool readMemory(int32_t pid, Known& known, bool same, bool& fromStat) {
        const bool ranSinceMemory = known.ran.empty() || known.ran != known.ranAtMemory;
        const bool ranSinceOwner = known.ran.empty() || known.ran != known.ranAtOwner;
        bool memoryMayHaveMoved = known.stat.rss != known.rssAtStatus || now_ - known.statusAt >= statusLife;
        const bool ownerMayHaveChanged = !known.uid || !same || (now_ - known.uidAt >= ownerLife && ranSinceOwner);
        if (memoryMayHaveMoved && !ownerMayHaveChanged && !ranSinceMemory && known.stat.rss == known.rssAtStatus) {
            if (!fromStat && !readStat(pid, known)) return false;
            fromStat = true;
            if (known.stat.rss == known.rssAtStatus) {
                known.statusAt = now_;
                memoryMayHaveMoved = false;
            }
        }
        const platform::ProcFS::StatFields& stat = known.stat;
        if (ownerMayHaveChanged || (swapped_ && memoryMayHaveMoved)) return readStatus(pid, known, stat);
        if (memoryMayHaveMoved && !readStatm(pid, known, stat)) return readStatus(pid, known, stat);
        return true;
    }

    // The memory from statm, with no swap in use: resident less shared is
    // RssAnon, and VmSwap is 0. False for a process without the memory lines
    // in status, or whose memory is gone, which status is asked instead.
    bool readStatm(int32_t pid, Known& known, const platform::ProcFS::StatFields& stat) {
        if (!known.rssAnonKB) return false;
        if (!readKept(pid, known, known.statmFile, "statm", true, buffers_.status)) return false;
        const auto statm = platform::ProcFS::parseStatm(buffers_.status);
        if (!statm || statm->resident == 0 || statm->resident < statm->shared) return false;
        known.rssAnonKB = (statm->resident - statm->shared) * pageKB_;
        known.ranAtMemory = known.ran;
        if (known.vmSwapKB) known.vmSwapKB = 0;
        known.rssAtStatus = stat.rss;
        known.statusAt = now_;
        return true;
    }

    // The owner and the memory from status; false when refused, and then
    // the owner is asked again next time.
    bool readStatus(int32_t pid, Known& known, const platform::ProcFS::StatFields& stat) {
        std::optional<platform::ProcFS::StatusFields> status;
        if (proc_.read(pid, "status", buffers_.status)) status = platform::ProcFS::parseStatus(buffers_.status);
        if (status && status->tgid && *status->tgid != pid) {
            // A thread's id, met where new processes were looked for.
            known.thread = true;
            tracker_.forget(known);
            return false;
        }
        if (!status || !status->effectiveUid) {
            known.uid.reset();
            return false;
        }
        known.uid = status->effectiveUid;
        known.ranAtMemory = known.ranAtOwner = known.ran;
        known.rssAnonKB = status->rssAnonKB;
        known.vmSwapKB = status->vmSwapKB;
        known.rssAtStatus = stat.rss;
        known.statusAt = now_;
        known.uidAt = now_;
        return true;
    }

    // Whether the budget allows one more kept file. Files besides stat
    // (`extra`) take only the room left once every process has its stat file.
    bool roomFor(bool extra) const {
        const size_t taken =
            extra ? tracker_.openFiles_ - tracker_.statFiles_ + tracker_.known_.size() : tracker_.openFiles_;
        return taken + 1 <= tracker_.fileBudget_ &&
               keptInProgram.load(std::memory_order_relaxed) + 1 <= tracker_.programFiles_;
    }

    // Reads a file of `known` through the kept descriptor `kept`, keeping
    // one when the budget allows. The kernel hands out the lowest free
    // descriptor, so a file can only be opened where it lands: one that lands
    // where kept files may not stay is moved up only for a process that lived
    // through one interval; one first met now is read once and let go, as
    // many of those end before the next reading, and tried again then.
    bool readKept(int32_t pid, const Known& known, int& kept, const char* file, bool extra, std::string& buffer) {
        if (kept < 0 && roomFor(extra)) {
            const int opened = proc_.open(pid, file);
            if (opened < 0) return false;
            switch (placeKeptFile(opened, lowFiles, tracker_.lowestFile_, known.born != generation_)) {
            case KeptFilePlace::stay: kept = opened; break;
            case KeptFilePlace::moveUp: {
                const int high = ::fcntl(opened, F_DUPFD_CLOEXEC, tracker_.lowestFile_);
                if (high >= 0) ::close(opened);
                kept = high >= 0 ? high : opened;
                break;
            }
            case KeptFilePlace::readOnce: {
                const bool ok = ProcRoot::readAgain(opened, file, buffer);
                ::close(opened);
                return ok;
            }
            }
            ++tracker_.openFiles_;
            if (!extra) ++tracker_.statFiles_;
            ++keptInProgram;
        }
        if (kept >= 0) return ProcRoot::readAgain(kept, file, buffer);
        return proc_.read(pid, file, buffer);
    }

    // Lets go of the processes this reading did not find.
    void forgetEnded() {
        for (auto it = tracker_.known_.begin(); it != tracker_.known_.end();) {
            if (it->second.seen == generation_) {
                ++it;
                continue;
            }
            tracker_.forget(it->second);
            it = tracker_.known_.erase(it);
        }
    }

    Tracker& tracker_;
    const ProcRoot& proc_;
    Buffers buffers_;
    const std::chrono::steady_clock::time_point now_;
    const uint64_t generation_;
    const bool swapped_;
    const uint64_t pageKB_;
};

std::vector<ProcessRecord> readAll(Tracker& tracker, const platform::Root& root,
                                   std::chrono::steady_clock::time_point now) {
    const ProcRoot proc(root);
    if (!proc.valid() || tracker.rootFolder_ != root.folder()) {
        for (auto& entry : tracker.known_) tracker.forget(entry.second);
        tracker.known_.clear();
        tracker.order_.clear();
        tracker.cursor_.reset();
        tracker.schedstat_.reset();
        tracker.rootFolder_ = root.folder();
        if (!proc.valid()) return {};
    }
    return Tracker::Reading(tracker, proc, now).run();
}

} // namespace tolvane::ProcessReader
