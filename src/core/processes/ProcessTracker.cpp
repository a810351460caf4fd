// The process reader's tracker: what it keeps of the processes it read, the
// files it keeps open, and one reading through it.
#include "processes/ProcessTracker.hpp"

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
    return {.tracker = size_t(budget), .lowest = high ? selectableFiles : 0, .program = size_t(program)};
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
        Pass pass = readEach(listing());
        readAgainUnderANewParent(pass.records, pass.unread);
        keepOrder(pass.read);
        forgetEnded();
        adoptOrphans(pass.records);
        return std::move(pass.records);
    }

  private:
    // What one pass over the listed processes read. Known stays where it is
    // in the map until forgetEnded().
    struct Pass {
        std::vector<ProcessRecord> records;
        std::vector<std::pair<ProcRoot::Entry, Known*>> read;
        std::vector<std::pair<size_t, Known*>> unread; // records whose stat was not read again
    };

    // The record of each listed process that gives one.
    Pass readEach(const std::vector<ProcRoot::Entry>& entries) {
        Pass pass;
        pass.records.reserve(entries.size());
        pass.read.reserve(entries.size());
        for (const auto& entry : entries) {
            Known& known = track(entry.pid, entry.inode);
            pass.read.emplace_back(entry, &known);
            bool fromStat = false;
            if (auto r = readProcess(entry.pid, known, false, fromStat)) {
                if (!fromStat) pass.unread.emplace_back(pass.records.size(), &known);
                pass.records.push_back(std::move(*r));
            }
        }
        return pass;
    }

    // The pids and folders still there, in /proc's order, for the next
    // reading to look beside.
    void keepOrder(const std::vector<std::pair<ProcRoot::Entry, Known*>>& read) {
        tracker_.order_.clear();
        for (const auto& [entry, known] : read)
            if (known->seen == generation_) tracker_.order_.push_back({.pid = entry.pid, .inode = known->inode});
    }

    // A parent outside the list is a kernel thread (never systemd) or gone
    // since the listing; only the latter is asked.
    void adoptOrphans(std::vector<ProcessRecord>& records) {
        RecordReading::adoptOrphans(records, [&](int32_t pid) -> std::optional<std::string> {
            const auto known = tracker_.known_.find(pid);
            if (known != tracker_.known_.end() && known->second.kernelThread) return std::nullopt;
            return commandName(proc_, pid, buffers_.other);
        });
    }

    // The processes to read, in /proc's order (rising pids): those of the
    // last reading, and those that may have started since (see planListing).
    std::vector<ProcRoot::Entry> listing() {
        const bool ownProc = proc_.root().isSystem() && proc_.selfPID() == int32_t(::getpid());
        const auto now = ownProc ? cursor() : std::nullopt;
        const ListingPlan plan = planListing({.ownProc = ownProc,
                                              .now = now,
                                              .last = tracker_.cursor_,
                                              .sinceWholeListing = now_ - tracker_.listedAt_,
                                              .known = tracker_.known_.size()});
        tracker_.cursor_ = now;
        if (plan.whole) {
            tracker_.listedAt_ = now_;
            ++tracker_.listings_;
            return proc_.entries();
        }
        return lookedAt(plan.from, plan.to);
    }

    // The processes of the last reading and those found among the pids in
    // (from, to], in rising order.
    std::vector<ProcRoot::Entry> lookedAt(int32_t from, int32_t to) const {
        std::vector<ProcRoot::Entry> entries;
        entries.reserve(tracker_.order_.size() + 16);
        auto known = tracker_.order_.begin();
        for (int32_t pid = from + 1; pid <= to; ++pid) {
            const auto inode = proc_.folderInode(pid);
            if (!inode) continue;
            for (; known != tracker_.order_.end() && known->pid < pid; ++known) entries.push_back(*known);
            if (known != tracker_.order_.end() && known->pid == pid) ++known;
            entries.push_back({.pid = pid, .inode = *inode});
        }
        entries.insert(entries.end(), known, tracker_.order_.end());
        return entries;
    }

    // The kernel's pid cursor; no value when it can't be read. The forks are
    // read first: a fork counted there took its pid before the cursor is read.
    std::optional<PidCursor> cursor() {
        std::optional<uint64_t> forks;
        if (proc_.readMachine("stat", buffers_.other)) forks = platform::ProcFS::parseForkCount(buffers_.other);
        std::optional<int32_t> lastPID;
        if (proc_.readMachine("loadavg", buffers_.other)) lastPID = platform::ProcFS::parseLastPID(buffers_.other);
        if (!forks || !lastPID) return std::nullopt;
        return PidCursor{.lastPID = *lastPID, .forks = *forks};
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
        const auto stands = statFromBefore(pid, known, again);
        if (!stands) return std::nullopt;
        fromStat = !*stands;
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

    // Whether the stat read before stands (see planStat and statStands); no
    // value for a kernel thread or a thread's id, which give no record.
    // `again` wants the stat read afresh in any case.
    std::optional<bool> statFromBefore(int32_t pid, Known& known, bool again) {
        const StatFacts facts{.kernelThread = known.kernelThread,
                              .thread = known.thread,
                              .again = again,
                              .firstMet = known.born == generation_,
                              .schedstatTells = !known.kernelThread && !known.thread && !again &&
                                                known.born != generation_ && schedstatTells(),
                              .hasStat = known.hasStat,
                              .threads = known.stat.threads,
                              .schedstatKept = known.schedstatFile >= 0,
                              .roomForSchedstat = known.schedstatFile < 0 && roomFor(true)};
        switch (planStat(facts)) {
        case StatStep::skip: return std::nullopt;
        case StatStep::readStat: return false;
        case StatStep::dropSchedstat:
            known.ran.clear();
            tracker_.close(known.schedstatFile, false); // the room goes to other processes
            return false;
        case StatStep::schedstatFirst: break;
        }
        if (!readKept(pid, known, known.schedstatFile, "schedstat", true, buffers_.other)) {
            known.ran.clear();
            return false; // stat tells whether it is gone
        }
        const bool still = statStands(known.hasStat, known.stat.state, known.stat.ppid, known.ran, buffers_.other);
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

    // Reads again the processes whose stat stood but whose parent did not
    // (see parentHolds).
    void readAgainUnderANewParent(std::vector<ProcessRecord>& records,
                                  const std::vector<std::pair<size_t, Known*>>& unread) {
        bool dropped = false;
        for (const auto& [index, known] : unread) {
            if (parentHolds(parentOf(*known), known->statRead)) continue;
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

    // What this reading knows of the parent of `known`.
    std::optional<ParentFacts> parentOf(const Known& known) const {
        const auto parent = tracker_.known_.find(known.stat.ppid);
        if (parent == tracker_.known_.end()) return std::nullopt;
        const Known& p = parent->second;
        return ParentFacts{.listed = p.seen == generation_,
                           .born = p.born,
                           .kernelThread = p.kernelThread,
                           .thread = p.thread,
                           .hasStat = p.hasStat,
                           .state = p.stat.state};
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
        MemoryFacts facts{.ownerKnown = known.uid.has_value(),
                          .sameProgram = same,
                          .ranSinceMemory = known.ran.empty() || known.ran != known.ranAtMemory,
                          .ranSinceOwner = known.ran.empty() || known.ran != known.ranAtOwner,
                          .residentMoved = known.stat.rss != known.rssAtStatus,
                          .sinceMemory = now_ - known.statusAt,
                          .sinceOwner = now_ - known.uidAt,
                          .swapInUse = swapped_,
                          .statFresh = fromStat};
        MemoryStep step = planMemory(facts);
        if (step == MemoryStep::checkStat) {
            if (!readStat(pid, known)) return false;
            fromStat = facts.statFresh = true;
            facts.residentMoved = known.stat.rss != known.rssAtStatus;
            step = planMemory(facts);
        }
        switch (step) {
        case MemoryStep::keep:
        case MemoryStep::checkStat: return true;
        case MemoryStep::restartMinute: known.statusAt = now_; return true;
        case MemoryStep::statm: return readStatm(pid, known, known.stat) || readStatus(pid, known, known.stat);
        case MemoryStep::status: return readStatus(pid, known, known.stat);
        }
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
