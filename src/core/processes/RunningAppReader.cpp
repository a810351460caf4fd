// Running desktop applications from the records of one process reading.
#include "processes/RunningAppReader.hpp"

namespace tolvane {

RunningAppReader::RunningAppReader(platform::Root root, platform::RunningApps::Environment environment)
    : scanner_(std::move(root), std::move(environment)) {}

std::vector<RunningApp> RunningAppReader::list(const std::vector<ProcessRecord>& records, TimePoint now) {
    std::vector<platform::RunningApps::Member> members;
    members.reserve(records.size());
    for (const auto& r : records) members.push_back({r.pid, r.uid, r.startDate});
    std::vector<RunningApp> out;
    // The scanner's result lives only for this loop, so its strings are moved out instead of
    // copied. The order stays the scanner's.
    for (auto& app : scanner_.list(members, now)) {
        RunningApp r;
        r.pid = app.pid;
        r.bundleId = std::move(app.desktopId);
        r.name = std::move(app.name);
        r.bundlePath = std::move(app.entryPath);
        r.icon = std::move(app.icon);
        out.push_back(std::move(r));
    }
    return out;
}

void RunningAppReader::markFrontmost(std::vector<RunningApp>& apps, std::optional<int32_t> frontmost) const {
    // Also wipes marks left from an earlier call; without a frontmost process all apps end up
    // unmarked.
    for (auto& app : apps) app.isFrontmost = frontmost && app.pid == *frontmost;
    if (!frontmost) return;
    for (const auto& app : apps)
        if (app.isFrontmost) return;
    // Reached only when no app has the pid itself, so a direct match wins over a shared unit.
    const auto unit = scanner_.unitOf(*frontmost);
    if (!unit) return;
    for (auto& app : apps) {
        // `unit` holds a value here, so an app without a unit can't match. The first app in the
        // list that shares it takes the mark, and only that one.
        if (scanner_.unitOf(app.pid) == unit) {
            app.isFrontmost = true;
            return;
        }
    }
}

} // namespace tolvane
