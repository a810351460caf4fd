// Reads the machine's process table into ProcessRecord values. Paths and
// arguments, which never change in a process's life, are read once per
// process and kept in a cache that the caller owns. /proc is read under a
// root (the machine's own by default). A caller that reads every few seconds
// reads through a Tracker (ProcessTracker.hpp, part of this interface).
#pragma once

#include "platform/Root.hpp"
#include "processes/CPUTime.hpp"
#include "processes/ProcessProgram.hpp"
#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTracker.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::ProcessReader {

// Every process an ordinary user can see (kernel threads left out), in the
// order of allPIDs(). The cache ends up holding exactly these processes.
std::vector<ProcessRecord> readAll(ArgumentCache& cache, const platform::Root& root = platform::Root());

// One process; no value when it has vanished, is a kernel thread or refuses
// its basic record.
std::optional<ProcessRecord> read(int32_t pid, ArgumentCache& cache, const platform::Root& root = platform::Root());

// Every pid above 0.
std::vector<int32_t> allPIDs(const platform::Root& root = platform::Root());

// The executable's path; empty when refused.
std::string readPath(int32_t pid, const platform::Root& root = platform::Root());

// The command line; empty when refused.
std::vector<std::string> readArguments(int32_t pid, const platform::Root& root = platform::Root());

// The argument block of the kernel: a 32-bit little-endian argument count,
// the executable path, zero bytes, then the arguments. Gives at most that
// many arguments, the program name first; environment strings are not read.
std::vector<std::string> parseProcArgs(std::string_view bytes);

// A process's current working directory; no value when refused or empty.
std::optional<std::string> workingDirectory(int32_t pid);

} // namespace tolvane::ProcessReader
