// The machine status builder and the direct reading of tolvane-mcp.
#include "hub/MachineStatusReader.hpp"

#include "platform/Clocks.hpp"

#include "processes/AITool.hpp"
#include "base/Format.hpp"
#include "readings/HealthScore.hpp"
#include "base/Text.hpp"
#include "processes/WorkCategory.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tolvane::MachineStatusReader {

namespace {

std::string pressureText(MemoryPressure pressure) {
    switch (pressure) {
    case MemoryPressure::critical: return "critical";
    case MemoryPressure::warning: return "warning";
    case MemoryPressure::normal: break;
    }
    return "normal";
}

} // namespace

MachineStatus make(const SystemSnapshot& snapshot, const std::optional<VMRates>& rates,
                   const ProcessSnapshot* processes, const OptimizationProfile& profile, const Thresholds& thresholds,
                   const std::string& source, std::optional<double> windowSeconds) {
    MachineStatus status;
    std::optional<double> swapBytesPerSecond;
    if (rates) {
        swapBytesPerSecond = rates->swapInBytes + rates->swapOutBytes;
        status.swapMBPerMin = std::round(*swapBytesPerSecond * 60 / Format::MB);
    }
    status.pressure = pressureText(snapshot.pressure);
    status.measuredAt = snapshot.timestamp;

    const Memory& memory = snapshot.memory;
    status.ramTotalGB = static_cast<double>(memory.total) / Format::GB;
    status.ramUsedPercent = std::round(memory.usedRatio() * 100);
    status.swapUsedGB = std::round(static_cast<double>(snapshot.swap.used) / Format::GB * 10) / 10;

    status.healthScore = HealthScore::compute(snapshot, thresholds, swapBytesPerSecond);
    status.strained = MachineStatus::strainedFrom(status.pressure, status.swapMBPerMin, strainMBPerMin);
    status.profile = profile.name();
    status.freezeWarningMBPerMin = profile.freezeSevereMBPerMin;

    if (processes) {
        const size_t count = std::min<size_t>(processes->groups.size(), 5);
        for (size_t i = 0; i < count; ++i) {
            const auto& group = processes->groups[i];
            status.topGroups.push_back(WorkCategories::name(group.group) + ": " + Format::bytes(group.footprint, 1));
        }
    }
    const ProcessSnapshot empty = ProcessSnapshot::empty();
    for (const auto& row : AIToolBuilder::from(processes ? *processes : empty)) {
        for (const auto& session : row.sessions) {
            status.agentSessions.push_back(Text::withFolder(session.tool, session.projectName().value_or("?")) + ": " +
                                           Format::bytes(session.footprint, 1));
        }
    }
    status.source = source;
    status.windowSeconds = windowSeconds;
    return status;
}

std::optional<DirectSample> sample(double sampleSeconds) {
    const auto before = VMCounters::read();
    if (sampleSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sampleSeconds));
    // The whole system reading, free disk of "/" included: a direct status must
    // not lose the health score's disk points on a machine with plenty of room.
    auto snapshot = SystemReader::snapshot();
    if (!snapshot) return std::nullopt;
    const auto after = VMCounters::read();

    DirectSample result{*snapshot, std::nullopt};
    if (before && after && sampleSeconds > 0) result.rates = VMRates::between(*before, *after, sampleSeconds);
    return result;
}

std::optional<MachineStatus> direct(const OptimizationProfile& profile, const Thresholds& thresholds,
                                    double sampleSeconds) {
    const auto reading = sample(sampleSeconds);
    if (!reading) return std::nullopt;
    return make(reading->snapshot, reading->rates, nullptr, profile, thresholds, "direct", sampleSeconds);
}

void CounterHistory::add(double at, const VMCounters& counters) {
    std::lock_guard guard(mutex_);
    // A reading stamped before the newest (another thread was slower) is dropped.
    if (!readings_.empty() && at < readings_.back().first) return;
    // A burst of calls reads the counters at every call while the history is
    // young: a reading that comes hard on the newest's heels takes its place,
    // so the older readings, which give the window its width, are not pushed
    // out of the few kept.
    const size_t count = readings_.size();
    if (count >= 2 && readings_[count - 1].first - readings_[count - 2].first < shortestWindow) {
        readings_.back() = {at, counters};
        return;
    }
    readings_.emplace_back(at, counters);
    while (readings_.size() > kept) readings_.pop_front();
}

std::optional<CounterHistory::Window> CounterHistory::window(double now, double shortest) const {
    std::lock_guard guard(mutex_);
    if (readings_.empty()) return std::nullopt;
    const auto& [endedAt, after] = readings_.back();
    if (!(now - endedAt <= maxAge)) return std::nullopt;
    for (const auto& [at, before] : readings_) { // the oldest that fits gives the widest window
        const double seconds = endedAt - at;
        if (seconds >= shortest && seconds <= maxWindow) return Window{before, after, seconds, endedAt};
    }
    return std::nullopt;
}

std::optional<MachineStatus> fromHistory(CounterHistory& history, const OptimizationProfile& profile,
                                         const Thresholds& thresholds, double now, const platform::Root& root) {
    auto window = history.window(now);
    if (!window) {
        // The newest reading is too old, or the history is younger than a
        // second: read the counters once more and take what that gives. An
        // agent's first call must not wait for the second to pass.
        if (const auto counters = VMCounters::read(root)) history.add(now, *counters);
        window = history.window(now, CounterHistory::shortestWindow);
    }
    auto snapshot = SystemReader::snapshot(std::nullopt, root);
    if (!snapshot) return std::nullopt;
    std::optional<VMRates> rates;
    std::optional<double> seconds;
    if (window) {
        rates = VMRates::between(window->before, window->after, window->seconds);
        seconds = std::round(window->seconds * 10) / 10; // the window as people read it
    }
    return make(*snapshot, rates, nullptr, profile, thresholds, "direct", seconds);
}

} // namespace tolvane::MachineStatusReader
