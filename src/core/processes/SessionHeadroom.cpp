// Room for more agent sessions in the current RAM budget.
#include "processes/SessionHeadroom.hpp"

#include <algorithm>

namespace tolvane {

SessionHeadroom::SessionHeadroom(const RAMBudget& budget, const std::vector<AgentSession>& sessions, uint64_t reserve) {
    if (sessions.empty()) {
        perSession = defaultValue;
    } else {
        uint64_t sum = 0;
        for (const auto& s : sessions) sum += s.footprint;
        // The floor also keeps the divisor below from being zero when every footprint is 0.
        perSession = std::max(sum / sessions.size(), minimumPerSession);
    }
    // Unsigned: a reserve above physical memory would wrap to a huge value.
    const uint64_t usable = budget.totalRAM > reserve ? budget.totalRAM - reserve : 0;
    const uint64_t demand = budget.demand();
    if (demand >= usable) {
        availableRAM = 0;
        sessionCount = 0;
    } else {
        availableRAM = usable - demand;
        // Rounded down: 1000 MB at 300 MB each is 3 sessions.
        sessionCount = int64_t(availableRAM / perSession);
    }
    overflow = budget.overflow();
}

SessionHeadroom::State SessionHeadroom::state() const {
    // Tested first, because an overflow also leaves sessionCount at 0 and would read as tight.
    if (overflow > 0) return State::short_();
    if (sessionCount <= 0) return State::tight();
    return State::room(sessionCount);
}

} // namespace tolvane
