// Indexes and bounded walks over the parent links of one process reading.
#include "processes/ProcessTree.hpp"

namespace tolvane::ProcessTree {

// The index holds pointers into `records`, so it is good only while that vector stays alive and is
// not grown or reordered; the same holds for what children() returns.
ByPID byPID(const std::vector<ProcessRecord>& records) {
    ByPID map;
    map.reserve(records.size());
    for (const auto& record : records) map.try_emplace(record.pid, &record);
    return map;
}

Children children(const std::vector<ProcessRecord>& records) {
    Children map;
    map.reserve(records.size());
    for (const auto& record : records) map[record.ppid].push_back(&record);
    return map;
}

// With `start` {1, 2}, where 2 has the children 5 and 6, the result is 2, 6, 5, 1. Visited pids
// are not remembered, so one that is reached twice is listed twice and adds twice to the sums
// below.
std::vector<int32_t> walk(const std::vector<int32_t>& start, const Children& children, size_t cap) {
    std::vector<int32_t> visited;
    std::vector<int32_t> stack(start);
    while (!stack.empty()) {
        const int32_t pid = stack.back();
        stack.pop_back();
        // Tested before the visit, so a cap of 0 gives an empty list.
        if (visited.size() >= cap) break;
        visited.push_back(pid);
        if (auto it = children.find(pid); it != children.end())
            for (const ProcessRecord* child : it->second) stack.push_back(child->pid);
    }
    return visited;
}

uint64_t footprint(const std::vector<int32_t>& pids, const ByPID& byPID) {
    uint64_t sum = 0;
    for (int32_t pid : pids)
        if (auto it = byPID.find(pid); it != byPID.end() && it->second->footprint) sum += *it->second->footprint;
    return sum;
}

double cpu(const std::vector<int32_t>& pids, const CPUMap& cpu) {
    double sum = 0;
    for (int32_t pid : pids)
        if (auto it = cpu.find(pid); it != cpu.end()) sum += it->second;
    return sum;
}

} // namespace tolvane::ProcessTree
