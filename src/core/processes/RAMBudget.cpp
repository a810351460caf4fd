// The RAM budget of one memory reading and one process snapshot.
#include "processes/RAMBudget.hpp"

namespace tolvane {

RAMBudget::RAMBudget(const Memory& memory, const ProcessSnapshot& snapshot)
    : totalRAM(memory.total), wired(memory.wired) {
    for (const auto& g : snapshot.groups)
        if (g.footprint > 0) groups.push_back({g.group, g.footprint});
}

uint64_t RAMBudget::demand() const {
    uint64_t sum = wired;
    for (const auto& g : groups) sum += g.footprint;
    return sum;
}

uint64_t RAMBudget::overflow() const {
    const uint64_t d = demand();
    return d > totalRAM ? d - totalRAM : 0;
}

} // namespace tolvane
