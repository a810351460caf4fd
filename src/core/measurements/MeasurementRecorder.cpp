// One minute row per wall-clock minute from the system and process samples.
#include "measurements/MeasurementRecorder.hpp"

#include "base/Format.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "measurements/Suspect.hpp"
#include "processes/WorkCategory.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {
// Turns irregular samples into minute rows. addSystem and addProcesses both call roll first, which
// closes the minute in progress through finish once a sample from a later minute arrives; then
// they add to the members that describe the current minute. finish reads those, asks suspect for a
// cause out of the footprint history, stores the row in memory and in the store, and clears the
// sums and maxima. A minute in which no sample arrives gets no row.
constexpr double rowsKept = 86400;
constexpr double footprintHistory = 600;
constexpr double episodeContinues = 120; // also the least age of a suspect's comparison point
} // namespace

MeasurementRecorder::MeasurementRecorder(std::shared_ptr<MeasurementStore> store, TimePoint now)
    : store_(std::move(store)) {
    if (store_) rows_ = store_->rows(now - rowsKept);
}

// Rounds down to the minute, so 125 becomes 120. The old minute must be finished before minute_
// moves on, since the sums still belong to it.
void MeasurementRecorder::roll(TimePoint t) {
    const TimePoint m = std::floor(t / 60) * 60;
    if (!minute_) {
        minute_ = m;
    } else if (m > *minute_) {
        finish(*minute_);
        minute_ = m;
    }
    // An earlier minute (the clock was set back) adds to the current one.
}

void MeasurementRecorder::addSystem(const SystemSnapshot& snapshot, const std::optional<VMCounters>& counters) {
    const TimePoint t = snapshot.timestamp;
    roll(t);
    // After roll, so the interval that crosses a minute boundary counts in the new minute.
    if (lastSystemSample_) sampleGap_ = std::max(sampleGap_, t - *lastSystemSample_);
    lastSystemSample_ = t;

    if (counters) {
        if (lastCounters_) {
            const double dt = t - lastCounters_->first;
            // The rates are per second, so multiplying by dt gives the interval's total. Intervals
            // without rates add nothing to seconds_ either, which keeps the averages in finish
            // right.
            if (const auto r = VMRates::between(lastCounters_->second, *counters, dt)) {
                lastRates_ = *r;
                swapIn_ += r->swapInBytes * dt / Format::MB;
                swapOut_ += r->swapOutBytes * dt / Format::MB;
                pageout_ += r->pageoutBytes * dt / Format::MB;
                compressions_ += r->compressions * dt;
                decompressions_ += r->decompressions * dt;
                seconds_ += dt;
            }
        }
        // Moves on even when no rates came out, so the next interval starts at this reading.
        lastCounters_ = std::pair{t, *counters};
    }

    // Pressure keeps the minute's worst value, while the fill levels below keep the latest.
    pressure_ = std::max<int64_t>(pressure_, MemoryPressures::ordinal(snapshot.pressure));
    swapUsed_ = double(snapshot.swap.used) / Format::GB;
    const auto& memory = snapshot.memory;
    ramUsed_ = 100 * memory.usedRatio();
    wired_ = double(memory.wired) / Format::GB;
}

void MeasurementRecorder::addProcesses(const ProcessSnapshot& snapshot) {
    const TimePoint t = snapshot.timestamp;
    roll(t);
    heavy_ = std::max<int64_t>(heavy_, int64_t(snapshot.heavyJobs.size()));
    for (const auto& job : snapshot.heavyJobs) kinds_.insert(job.kind);

    // A later entry of the same name replaces an earlier one.
    std::map<std::string, uint64_t> map;
    // Groups by their key: the suspect is stored the same in every language.
    for (const auto& group : snapshot.groups) map[Suspect::groupKey(group.group)] = group.footprint;
    for (const auto& session : snapshot.sessions)
        map[Text::withFolder("Claude Code", session.projectName())] = session.footprint;
    for (const auto& agent : snapshot.agentSessions)
        map[Text::withFolder(agent.tool, agent.projectName().value_or("?"))] = agent.footprint;
    footprints_.emplace_back(t, std::move(map));
    std::erase_if(footprints_, [&](const auto& entry) { return entry.first < t - footprintHistory; });
}

// Compares the newest footprints at or before the given time with an older entry and names the
// largest growth. Returns an empty string when either entry is missing or nothing grew enough.
std::string MeasurementRecorder::suspect(TimePoint at) const {
    auto latest = footprints_.rend();
    for (auto it = footprints_.rbegin(); it != footprints_.rend(); ++it) {
        if (it->first <= at) {
            latest = it;
            break;
        }
    }
    if (latest == footprints_.rend()) return {};
    // The search runs from the oldest entry, so growth covers as much history as there is. With
    // entries at 0, 60, 120 and 180 s and the latest at 180, the base is the one at 0.
    const auto base = std::find_if(footprints_.begin(), footprints_.end(),
                                   [&](const auto& entry) { return entry.first <= latest->first - episodeContinues; });
    if (base == footprints_.end()) return {};

    const std::string* winner = nullptr;
    uint64_t best = 0;
    for (const auto& [name, bytes] : latest->second) {
        const auto old = base->second.find(name);
        // A name missing from the base counts with its whole footprint, so a newly started program
        // can be the suspect.
        const uint64_t before = old == base->second.end() ? 0 : old->second;
        // The values are unsigned: without this check a shrinking footprint would wrap round to a
        // huge growth.
        if (bytes <= before) continue;
        const uint64_t growth = bytes - before;
        if (growth < suspectMinGrowth) continue;
        if (!winner || growth > best) {
            winner = &name;
            best = growth;
        }
    }
    if (!winner) return {};
    return Suspect{*winner, best}.text();
}

void MeasurementRecorder::finish(TimePoint m) {
    const bool strained = pressure_ >= 1 || swapIn_ + swapOut_ >= strainSwapMB;
    // Looks at the last finished row only. After a strained row at 600, a strained minute at 720
    // continues the episode and one at 780 starts a new one; a calm row in between also ends it.
    const bool continuing = !rows_.empty() && rows_.back().strained && m - rows_.back().minute <= episodeContinues;

    MinuteRow row;
    row.minute = m;
    row.pressure = pressure_;
    row.swapInMB = swapIn_;
    row.swapOutMB = swapOut_;
    row.compressionsPerSec = seconds_ > 0 ? compressions_ / seconds_ : 0;
    row.decompressionsPerSec = seconds_ > 0 ? decompressions_ / seconds_ : 0;
    row.pageoutMB = pageout_;
    row.swapUsedGB = swapUsed_;
    row.ramUsedPercent = ramUsed_;
    row.wiredGB = wired_;
    row.heavyJobs = heavy_;
    for (const auto& kind : kinds_) {
        if (!row.heavyKinds.empty()) row.heavyKinds += '+';
        row.heavyKinds += kind;
    }
    row.strained = strained;
    // Only the first strained minute of an episode names a suspect.
    if (strained && !continuing) row.suspect = suspect(m + 60);
    if (probe_) {
        const auto [timerLag, mainLag] = probe_->takeMinute();
        row.mainLagMs = mainLag * 1000;
        row.timerLagMs = timerLag * 1000;
    }
    row.sampleGapS = sampleGap_;

    rows_.push_back(row);
    std::erase_if(rows_, [&](const MinuteRow& r) { return r.minute < m - rowsKept; });
    if (store_) store_->append(row);

    // The fill levels are not reset: a minute with process samples only repeats the last known
    // ones.
    pressure_ = 0;
    swapIn_ = swapOut_ = pageout_ = 0;
    compressions_ = decompressions_ = seconds_ = 0;
    heavy_ = 0;
    sampleGap_ = 0;
    kinds_.clear();
}

} // namespace tolvane
