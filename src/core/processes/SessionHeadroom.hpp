// How many more agent sessions of the size of those already running still fit
// into memory, keeping a reserve free: the answer to "can I open one more?".
#pragma once

#include "base/Format.hpp"
#include "processes/AgentSession.hpp"
#include "processes/RAMBudget.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace tolvane {

struct SessionHeadroom {
    // The verdict, in this order of cases.
    struct State {
        // That many more sessions fit (always at least 1).
        struct Room {
            int64_t count = 0;
            bool operator==(const Room&) const = default;
        };
        // No further session fits, but the present demand is within physical memory.
        struct Tight {
            bool operator==(const Tight&) const = default;
        };
        // The present demand already exceeds physical memory.
        struct Short {
            bool operator==(const Short&) const = default;
        };

        std::variant<Room, Tight, Short> value;

        static State room(int64_t count) { return {Room{count}}; }
        static State tight() { return {Tight{}}; }
        static State short_() { return {Short{}}; } // `short` is a keyword
        bool operator==(const State&) const = default;
    };

    int64_t sessionCount = 0;  // how many more sessions fit
    uint64_t perSession = 0;   // bytes one more session is expected to take
    uint64_t availableRAM = 0; // free for new sessions after the reserve and the present demand
    uint64_t overflow = 0;     // how far the present demand exceeds physical memory

    // The per-session estimate when no session runs.
    static constexpr uint64_t defaultValue = 250 * Format::bytesPerMB;
    // The reserve when no optimization profile names one.
    static constexpr uint64_t reserve = 512 * Format::bytesPerMB;
    // The smallest per-session estimate.
    static constexpr uint64_t minimumPerSession = 100 * Format::bytesPerMB;

    SessionHeadroom() = default;
    SessionHeadroom(const RAMBudget& budget, const std::vector<AgentSession>& sessions, uint64_t reserve);

    State state() const;

    bool operator==(const SessionHeadroom&) const = default;
};

} // namespace tolvane
