// Pins a process by its pid and exact start time, so that a pid the kernel has
// since given to another process is never signalled, however soon it came
// back. The only way this program sends a signal.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <utility>

namespace tolvane {

struct ProcessIdentity {
    int32_t pid = 0;
    int64_t seconds = 0;      // start, whole seconds since 1970
    int64_t microseconds = 0; // the start's fraction of a second
    // The start in clock ticks after boot, where the identity was read from
    // the kernel (see ProcessRecord::startTicks); absent in identities
    // stored by older builds or made from a time alone.
    std::optional<uint64_t> ticks;

    ProcessIdentity() = default;
    ProcessIdentity(int32_t pid, int64_t seconds, int64_t microseconds);
    // The fraction is rounded to whole microseconds (halves away from zero);
    // a fraction just below one second can give 1,000,000.
    ProcessIdentity(int32_t pid, TimePoint startDate, std::optional<uint64_t> ticks = std::nullopt);
    explicit ProcessIdentity(const ProcessRecord& record);

    // The identity of a running process and its owner, straight from the kernel
    // (its /proc under `root`).
    static std::optional<std::pair<ProcessIdentity, uint32_t>> read(int32_t pid,
                                                                    const platform::Root& root = platform::Root());

    // The pid still runs this process, owned by `uid`.
    bool isSameProcess(uint32_t uid, const platform::Root& root = platform::Root()) const;
    // The process is still this one and no protection rule forbids stopping it
    // (a process that can't be read afresh counts as forbidden).
    bool canStop(uint32_t uid, int32_t selfPID, const platform::Root& root = platform::Root()) const;
    // Sends `signal` after the checks of canStop, against a descriptor that
    // pins the process, so a reused pid can't receive it. True when delivered.
    bool send(int signal, uint32_t uid, int32_t selfPID) const;

    bool operator==(const ProcessIdentity&) const = default;
};

// A running process's identity against a stored one. When both carry clock
// ticks, the ticks must be equal: a pid taken over by another process is
// refused even a whole second later. Otherwise the start seconds may differ
// by one (start times are counted from the boot time, a whole second that a
// clock adjustment can move), the microseconds by less than 2.
bool sameStart(const ProcessIdentity& stored, const ProcessIdentity& live);

// JSON {"pid", "seconds", "microseconds"}, integers, all required, and
// "ticks", a non-negative integer written and read where known.
void to_json(nlohmann::json& j, const ProcessIdentity& identity);
void from_json(const nlohmann::json& j, ProcessIdentity& identity);

} // namespace tolvane

template <> struct std::hash<tolvane::ProcessIdentity> {
    size_t operator()(const tolvane::ProcessIdentity& i) const noexcept {
        // Unsigned arithmetic: identities read from files may hold any 64-bit values.
        const uint64_t start = uint64_t(i.seconds) * 1000003u + uint64_t(i.microseconds);
        return std::hash<uint64_t>()(start) ^ (std::hash<int32_t>()(i.pid) << 1);
    }
};
