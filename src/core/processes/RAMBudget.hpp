// Physical memory set against what the work categories need: wired memory
// plus each category's footprint, and how much of that the machine lacks.
#pragma once

#include "processes/ProcessSnapshot.hpp"
#include "readings/SystemMetrics.hpp"
#include "processes/WorkCategory.hpp"

#include <cstdint>
#include <vector>

namespace tolvane {

struct RAMBudget {
    struct Group {
        WorkCategory group = WorkCategory::other;
        uint64_t footprint = 0;
        bool operator==(const Group&) const = default;
    };

    uint64_t totalRAM = 0;
    uint64_t wired = 0;
    std::vector<Group> groups; // in the snapshot's order; empty categories left out

    RAMBudget() = default;
    RAMBudget(const Memory& memory, const ProcessSnapshot& snapshot);

    // Wired memory plus every group's footprint.
    uint64_t demand() const;
    // What demand exceeds physical memory by (made up by compression and swap); 0 when it fits.
    uint64_t overflow() const;
};

} // namespace tolvane
