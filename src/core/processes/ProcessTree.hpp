// Indexes and bounded walks over the parent links of one process reading,
// shared by the builders that measure whole process trees.
#pragma once

#include "processes/ProcessRecord.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tolvane {

// CPU percent of one core per pid, since the previous reading.
using CPUMap = std::unordered_map<int32_t, double>;

namespace ProcessTree {

// pid → record; when a pid occurs twice the first record wins.
using ByPID = std::unordered_map<int32_t, const ProcessRecord*>;
// parent pid → children's records, in list order. Records, not pids, so a
// walk that names processes by key tells apart two records of one pid.
using Children = std::unordered_map<int32_t, std::vector<const ProcessRecord*>>;

ByPID byPID(const std::vector<ProcessRecord>& records);
Children children(const std::vector<ProcessRecord>& records);

// Depth-first over the children map, the most recently pushed pid first,
// starting from `start` (the last of them is taken first). At most `cap`
// pids are visited; the cap also ends the walk should parent links ever
// form a cycle.
std::vector<int32_t> walk(const std::vector<int32_t>& start, const Children& children, size_t cap);

// Sum of the footprints of the pids; a pid without a record or without a
// footprint adds nothing.
uint64_t footprint(const std::vector<int32_t>& pids, const ByPID& byPID);
// Sum of the CPU figures of the pids; a pid without one adds nothing.
double cpu(const std::vector<int32_t>& pids, const CPUMap& cpu);

} // namespace ProcessTree
} // namespace tolvane
