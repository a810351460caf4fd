// The hub's process probes on the live process table.
#include "hub/HubChecks.hpp"

#include "platform/Users.hpp"
#include "processes/HeavyJobDetector.hpp"
#include "processes/ProcessReader.hpp"
#include "processes/ProcessTable.hpp"

#include <algorithm>

namespace tolvane {

namespace {

// Descendants visited at most per question, so a huge tree can't stall the hub lock.
constexpr size_t maxDescendants = 2000;

bool liveIsAlive(const ProcessIdentity& identity) {
    // pid 1 (and 0) are never an agent's process.
    return identity.pid >= 2 && identity.isSameProcess(platform::currentUser());
}

std::vector<std::string> liveHeavyJobsUnder(const ProcessIdentity& identity) {
    if (!liveIsAlive(identity)) return {};
    ProcessReader::ArgumentCache cache;
    const std::vector<ProcessRecord> table = ProcessReader::readAll(cache);
    const ProcessTree::Children children = ProcessTree::children(table);
    const auto direct = children.find(identity.pid);
    if (direct == children.end()) return {};
    std::vector<int32_t> start;
    for (const ProcessRecord* child : direct->second) start.push_back(child->pid);
    std::vector<int32_t> visited = ProcessTree::walk(start, children, maxDescendants);
    std::sort(visited.begin(), visited.end());

    std::vector<ProcessRecord> below;
    CPUMap cpu;
    for (const ProcessRecord& record : table) {
        if (record.pid == identity.pid || !std::binary_search(visited.begin(), visited.end(), record.pid)) continue;
        below.push_back(record);
        // Full CPU for everyone, so no job is passed over for being quiet right now.
        cpu[record.pid] = 100;
    }
    std::vector<std::string> kinds;
    for (const HeavyJob& job : HeavyJobDetector::jobs(ProcessTable(below, std::move(cpu)))) kinds.push_back(job.kind);
    return kinds;
}

} // namespace

HubChecks HubChecks::live() { return HubChecks{liveIsAlive, liveHeavyJobsUnder}; }

} // namespace tolvane
