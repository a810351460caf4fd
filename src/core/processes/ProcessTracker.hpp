// A process reader that keeps what it read of every process between
// readings, so that each reading reads as little as it can again: for a
// caller that reads the whole table every few seconds.
#pragma once

#include "platform/ProcFS.hpp"
#include "platform/Root.hpp"
#include "processes/ProcessProgram.hpp"
#include "processes/ProcessRecord.hpp"
#include "processes/ReadingPlan.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvane::ProcessReader {

// What a reader keeps of the processes it has read, so that each reading
// touches every process as little as it can: a kernel thread is recognised
// once and then left alone for as long as its /proc folder is the same; a
// process's path and arguments are read once; its memory is read again only
// when its resident size in stat moved, or a minute after the last read, and
// then from the short statm while the machine has no swap in use (no process
// has swapped pages then), else from status; its owner comes from status,
// read for each new process and again every five minutes. On the machine's
// own /proc a reading lists /proc only when a process may have started that
// it can't find otherwise (see planListing).
// Optionally each process's stat file stays open between readings, which
// saves the opening and closing that cost more than the reading itself, for
// a caller that reads every few seconds, and so does the statm file of a
// process whose memory moved and the schedstat file of a process of one
// thread that lived through one interval, while the budget keeps room for a
// stat file of every process. With schedstat kept, the stat of a process of
// one thread is read only when the process ran since (see planStat), and
// one that has not run keeps its owner and, while its resident size holds
// still, its memory. The open files are bounded by half the descriptor limit
// (see raiseFileLimit), those of all trackers together by three quarters of
// it, and when the limit leaves room those past the first few hundred are
// kept above the first 1024 descriptors, the only ones select() can watch;
// a file of a process first met that would have to be moved there is read
// once and not kept (see placeKeptFile). Owned by one caller at a time.
class Tracker final {
  public:
    explicit Tracker(bool keepFilesOpen = false);
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Processes and kernel threads known from the last reading.
    size_t size() const { return known_.size(); }
    // Stat (and statm, schedstat) files held open.
    size_t openFiles() const { return openFiles_; }
    // Readings that listed /proc whole.
    size_t listings() const { return listings_; }

  private:
    friend std::vector<ProcessRecord> readAll(Tracker&, const platform::Root&, std::chrono::steady_clock::time_point);
    struct Known {
        uint64_t inode = 0; // of the /proc folder it was read under
        uint64_t seen = 0;  // the reading that last listed it
        uint64_t born = 0;  // the reading that first listed it under this inode
        bool kernelThread = false;
        bool thread = false;                 // a thread's id, found where new processes were looked for
        int statFile = -1;                   // kept open, or -1
        int statmFile = -1;                  // kept open once the memory moved, or -1
        int schedstatFile = -1;              // kept open for a process of one thread, or -1
        std::string ran;                     // schedstat when stat was read last
        std::string ranAtMemory, ranAtOwner; // `ran` when they were read
        bool hasStat = false;                // `stat` was read for this process
        uint64_t statRead = 0;               // the reading that read it
        platform::ProcFS::StatFields stat;
        uint64_t starttime = 0;  // clock ticks after boot, as read last
        bool hasProgram = false; // `program` was read for this process
        CachedProgram program;
        std::optional<uint32_t> uid;
        std::optional<uint64_t> rssAnonKB, vmSwapKB;
        uint64_t rssAtStatus = 0;                       // stat's resident pages when the memory was read
        std::chrono::steady_clock::time_point statusAt; // when the memory was read
        std::chrono::steady_clock::time_point uidAt;    // when the owner was read
    };
    class Reading;
    void forget(Known& known);
    void close(int& file, bool stat); // a kept file, if open
    std::unordered_map<int32_t, Known> known_;
    // The pids and folders of the last reading in /proc's order.
    std::vector<platform::ProcFS::ProcRoot::Entry> order_;
    std::optional<PidCursor> cursor_;                // at the last reading
    std::chrono::steady_clock::time_point listedAt_; // the last whole listing
    size_t listings_ = 0;
    std::optional<bool> schedstat_; // whether schedstat tells a process that ran
    std::string rootFolder_;        // another root starts over
    size_t openFiles_ = 0;
    size_t statFiles_ = 0; // of openFiles_
    size_t fileBudget_ = 0;
    size_t programFiles_ = 0; // kept by all trackers together
    int lowestFile_ = 0;      // the lowest descriptor a kept file takes
    uint64_t generation_ = 0;
};

// Raises this process's soft limit of open files to its hard limit, at most
// `cap`, so that a tracker made afterwards can keep a stat file open for
// every process of a busy machine. Never lowers it. Gives the soft limit
// after the change.
uint64_t raiseFileLimit(uint64_t cap = 65536);

// Every process an ordinary user can see (kernel threads left out), in the
// order of allPIDs(), through what `tracker` kept of earlier readings.
std::vector<ProcessRecord> readAll(Tracker& tracker, const platform::Root& root = platform::Root());
// The same as if read at `now`, which never goes back from one reading to
// the next.
std::vector<ProcessRecord> readAll(Tracker& tracker, const platform::Root& root,
                                   std::chrono::steady_clock::time_point now);

} // namespace tolvane::ProcessReader
