// One process of one reading of the process table.
#pragma once

#include "base/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct ProcessRecord {
    int32_t pid = 0;
    int32_t ppid = 0;
    uint32_t uid = 0; // effective user id
    std::string name; // the command name
    std::string path; // executable path; empty when refused
    TimePoint startDate = 0;
    std::optional<uint64_t> footprint;  // bytes; absent when the usage reading was refused
    std::optional<uint64_t> cpuNanos;   // user + system CPU time; absent when refused
    std::vector<std::string> arguments; // only for the names of ProcessReader::needsArguments(), else empty
    // The start in clock ticks after boot, as the kernel counts it: exact, and
    // the same for every reader whatever the wall clock did since. Absent
    // where the source gives only a time.
    std::optional<uint64_t> startTicks;

    // "PID@START": the pid and the whole seconds of the start time. Two
    // processes that reused one pid get different keys.
    std::string key() const;

    // The application a process belongs to: the first "X.app" folder of the
    // path, else the executable's file name (through the alias table of
    // desktop programs that have no bundle), else `name`.
    std::string appName() const;

    bool operator==(const ProcessRecord&) const = default;
};

namespace ProcessNames {
// The display name of a program known by its executable's file name
// ("google-chrome" → "Google Chrome"); the text itself when it is not in the table.
std::string alias(const std::string& executable);
} // namespace ProcessNames

} // namespace tolvane
