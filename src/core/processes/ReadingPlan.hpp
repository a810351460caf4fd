// What a process tracker's reading reads again, decided from what it read
// before: pure functions of the values read, so each rule is tested as a
// table of cases without the machine. The tracker does the reading.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane::ProcessReader {

// The kernel's pid cursor at a reading: the last pid it handed out in the
// reader's pid namespace, threads included (the last field of
// /proc/loadavg), and the forks since boot in every pid namespace
// ("processes" of /proc/stat).
struct PidCursor {
    int32_t lastPID = 0;
    uint64_t forks = 0;
    bool operator==(const PidCursor&) const = default;
};

// What a reading knows when it decides how to find its processes.
struct ListingFacts {
    // /proc is the machine's own, of this reader's pid namespace.
    bool ownProc = false;
    std::optional<PidCursor> now;  // no value when it could not be read
    std::optional<PidCursor> last; // at the last reading, if any
    std::chrono::steady_clock::duration sinceWholeListing{};
    size_t known = 0; // processes, threads' ids and kernel threads known from the last reading
};

// How a reading finds its processes: /proc listed whole, or the processes
// of the last reading and the pids in (from, to].
struct ListingPlan {
    bool whole = true;
    int32_t from = 0;
    int32_t to = 0;
    bool operator==(const ListingPlan&) const = default;
};

// The kernel hands out pids in rising order, wrapping at pid_max, so while
// the cursor moved from `last` to `now` without wrapping, every process that
// started in between has a pid in (last, now], a pid reused by a new process
// included; a known process that ended shows as such on its stat file.
// Only those pids are looked at then, instead of listing /proc, which makes
// the kernel build a folder for every process. /proc is listed whole when:
//  - it is not the machine's own /proc of this pid namespace, or the cursor
//    can't be read;
//  - the cursor went back (it wrapped), or moved farther than looking pid by
//    pid is worth (a look costs about what two or three listed processes
//    cost);
//  - more processes and threads were forked since the last reading than the
//    cursor moved: the cursor went round the whole pid space and came back
//    near where it was, or forks happened in another pid namespace, or a
//    fork that had its pid before the last reading finished only after it;
//  - a minute has passed since the last whole listing. Forks that fail after
//    taking their pid (refused by a cgroup's task limit) move the cursor
//    without being counted, so only a lap of the pid space made mostly of
//    refused forks could pass the count; this bounds what it could hide.
// A fork takes its pid a moment before its process shows in /proc, so the
// last few pids before `last` are looked at again.
ListingPlan planListing(const ListingFacts& facts);

// What a reading knows of a process it met before deciding on its stat.
struct StatFacts {
    bool kernelThread = false;     // its stat said so once
    bool thread = false;           // its id is a thread's, met where new processes were looked for
    bool again = false;            // its stat is wanted afresh in any case
    bool firstMet = false;         // not met before under this folder
    bool schedstatTells = false;   // schedstat moves with every run on this machine
    bool hasStat = false;          // its stat was read before
    uint32_t threads = 0;          // as that stat said
    bool schedstatKept = false;    // its schedstat file is open
    bool roomForSchedstat = false; // the budget allows one more kept file
};

enum class StatStep {
    skip,           // no record: a kernel thread, or a thread's id
    readStat,       // read its stat
    dropSchedstat,  // let its schedstat file go, then read its stat
    schedstatFirst, // read its schedstat, and its stat only if it ran (statStands)
};

// Whether a process's stat is read again. A process of one thread that has
// not run keeps the stat read before: its schedstat (time on a CPU, time
// waiting for one, turns on one) tells, being the first thread's, and a
// second thread comes only from a run. A process first met has its stat read
// in any case, and many of those born in a storm of short commands are gone
// by the next reading: its schedstat waits until it has lived through one
// interval. Kernel threads stay kernel threads, and a thread's id a thread's.
StatStep planStat(const StatFacts& facts);

// Whether the stat read before stands, from the schedstat read just now
// (`ranNow`) and the one read before that stat (`ranBefore`, empty when
// none): the process has not run since, was not running then, and its
// parent is in this pid namespace (a parent outside, ppid 0, is never seen
// ending; see parentHolds). Without running a process changes only its
// parent (when the parent ends) and its resident size (reclaim), which the
// memory's minute covers (planMemory).
bool statStands(bool hasStat, char state, int32_t ppid, std::string_view ranBefore, std::string_view ranNow);

// What a reading knows of the parent of a process whose stat stood.
struct ParentFacts {
    bool listed = false; // met in this reading
    uint64_t born = 0;   // the reading that first met it under its folder
    bool kernelThread = false;
    bool thread = false;
    bool hasStat = false;
    char state = '?';
};

// Whether a process whose stat stood keeps it, by its parent: when a parent
// ends, the kernel gives its children to another (init, or a subreaper)
// without them running. So the stat is read again when the parent is not
// the one it had when that stat was read (gone, or met under its folder
// only since: `statRead` is the reading that read the stat), or has ended
// and waits for its own parent (a zombie). No value: the parent is unknown.
bool parentHolds(const std::optional<ParentFacts>& parent, uint64_t statRead);

// What a reading knows of a process's owner and memory.
struct MemoryFacts {
    bool ownerKnown = false;
    bool sameProgram = false;   // the program read before is still the one it runs
    bool ranSinceMemory = true; // schedstat moved (or is unknown) since the memory was read
    bool ranSinceOwner = true;  // the same since the owner was read
    bool residentMoved = false; // stat's resident size differs from when the memory was read
    std::chrono::steady_clock::duration sinceMemory{}, sinceOwner{};
    bool swapInUse = true;
    bool statFresh = false; // the stat was read in this reading
};

enum class MemoryStep {
    keep,          // owner and memory stand
    restartMinute, // they stand, and the memory's minute starts again
    checkStat,     // read the stat, then plan again with it
    statm,         // read the memory from statm (status when statm can't tell)
    status,        // read owner and memory from status
};

// The owner changes only with a new program or when a process gives up (or
// takes) rights, which a few daemons do once, early in their life, so it is
// read again after five minutes in which the process ran. The memory is read
// again when stat's resident size moved, or its minute is up (anonymous
// pages may take the place of file pages one for one): then, for a process
// that has not run since, a fresh stat tells whether its resident size
// moved, which costs less than the memory. The memory comes from the short
// statm while no swap is in use, else from status.
MemoryStep planMemory(const MemoryFacts& facts);

// Where a file the tracker keeps open ends up. The kernel hands out the
// lowest free descriptor, so a file is opened where it lands.
enum class KeptFilePlace {
    stay,     // where it landed
    moveUp,   // copied to `lowest` or above, the landed copy closed
    readOnce, // read, closed, not kept
};
// Kept files take the descriptors below `low` where they are free and stay
// clear of [low, lowest), which the program's own files keep for
// themselves (0 for `lowest` allows everywhere). A file that lands there is
// moved up only for a process that lived through one interval (`settled`):
// a process first met may well be gone at the next reading, and the move
// costs two calls more than reading the file once.
KeptFilePlace placeKeptFile(int landed, int low, int lowest, bool settled);

} // namespace tolvane::ProcessReader
