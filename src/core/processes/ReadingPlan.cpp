// Decisions of a process tracker's reading.
#include "processes/ReadingPlan.hpp"

namespace tolvane::ProcessReader {

namespace {

// How long the pids handed out since the last reading may stand for a
// listing of /proc.
constexpr std::chrono::seconds wholeListingLife{60};
// The pids before the last reading's cursor looked at again: forks that had
// their pid then but did not show in /proc yet.
constexpr int32_t forkInFlight = 32;
// How long a process's memory stands while its resident size in stat holds
// still.
constexpr std::chrono::seconds memoryLife{60};
// How long a process's owner stands.
constexpr std::chrono::minutes ownerLife{5};

} // namespace

ListingPlan planListing(const ListingFacts& f) {
    if (!f.ownProc || !f.now || !f.last || f.sinceWholeListing >= wholeListingLife) return {};
    const PidCursor& now = *f.now;
    const PidCursor& last = *f.last;
    const int32_t from = last.lastPID - forkInFlight;
    if (from < 0 || now.lastPID < last.lastPID) return {};
    const auto moved = uint64_t(now.lastPID - last.lastPID);
    if (moved > 16 + f.known / 4) return {};
    if (now.forks < last.forks || now.forks - last.forks > moved) return {};
    return {false, from, now.lastPID};
}

StatStep planStat(const StatFacts& f) {
    if (f.kernelThread || f.thread) return StatStep::skip;
    if (f.again || f.firstMet) return StatStep::readStat;
    if (!f.schedstatTells || (f.hasStat && f.threads != 1) || (!f.schedstatKept && !f.roomForSchedstat))
        return StatStep::dropSchedstat;
    return StatStep::schedstatFirst;
}

bool statStands(bool hasStat, char state, int32_t ppid, std::string_view ranBefore, std::string_view ranNow) {
    return hasStat && state != 'R' && ppid > 0 && !ranBefore.empty() && ranNow == ranBefore;
}

bool parentHolds(const std::optional<ParentFacts>& parent, uint64_t statRead) {
    return parent && parent->listed && parent->born <= statRead && !parent->kernelThread && !parent->thread &&
           parent->hasStat && parent->state != 'Z' && parent->state != 'X';
}

MemoryStep planMemory(const MemoryFacts& f) {
    const bool memoryMayHaveMoved = f.residentMoved || f.sinceMemory >= memoryLife;
    const bool ownerMayHaveChanged = !f.ownerKnown || !f.sameProgram || (f.sinceOwner >= ownerLife && f.ranSinceOwner);
    if (ownerMayHaveChanged) return MemoryStep::status;
    if (!memoryMayHaveMoved) return MemoryStep::keep;
    // Only the minute is up, and the process has not run since.
    if (!f.residentMoved && !f.ranSinceMemory) return f.statFresh ? MemoryStep::restartMinute : MemoryStep::checkStat;
    return f.swapInUse ? MemoryStep::status : MemoryStep::statm;
}

KeptFilePlace placeKeptFile(int landed, int low, int lowest, bool settled) {
    if (landed < low || landed >= lowest) return KeptFilePlace::stay;
    return settled ? KeptFilePlace::moveUp : KeptFilePlace::readOnce;
}

} // namespace tolvane::ProcessReader
