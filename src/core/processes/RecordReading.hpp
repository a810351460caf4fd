// Building a process record from the /proc files of one process: what the
// plain reader and a tracker's reading share.
#pragma once

#include "platform/ProcFS.hpp"
#include "processes/ProcessProgram.hpp"
#include "processes/ProcessRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane::ProcessReader::RecordReading {

using platform::ProcFS::ProcRoot;

// Reused between the processes of one reading.
struct Buffers {
    std::string stat;
    std::string status;
    std::string other;
    // Taken once: every start time of one reading uses the same boot time.
    int64_t bootTime = 0;
    explicit Buffers(const ProcRoot& proc) : bootTime(platform::ProcFS::bootTime(proc.root())) {}
};

std::string pathOf(const ProcRoot& proc, int32_t pid);

std::vector<std::string> argumentsOf(const ProcRoot& proc, int32_t pid, std::string& buffer);

// The command name of a process that is not part of the current list.
std::optional<std::string> commandName(const ProcRoot& proc, int32_t pid, std::string& buffer);

// Orphans on Linux are adopted by systemd (pid 1 or a user's manager); they
// report parent 1 so that every parent walk stops there as it does at init.
constexpr std::string_view orphanParent = "systemd";

// The record of one process from what was read of it.
ProcessRecord makeRecord(int32_t pid, const platform::ProcFS::StatFields& stat, uint32_t uid,
                         std::optional<uint64_t> rssAnonKB, std::optional<uint64_t> vmSwapKB, int64_t bootTime);

// The program of a process: its path, and its arguments when its name asks for them.
CachedProgram programOf(const ProcRoot& proc, int32_t pid, const ProcessRecord& r, uint64_t argStart,
                        std::string& buffer);

// A wrapper (a shim, a launcher script) that exec'd its program keeps pid
// and start time; its changed command name, or its command line moved by the
// exec, makes it read afresh. The name alone is not enough: a shim named
// python3 runs env and bash before it execs the real python3.
bool sameProgram(const CachedProgram& program, std::string_view name, uint64_t argStart);

// Orphans report parent 1 when their parent is systemd; `nameOf` tells the
// command name of a parent that is not in the list.
template <typename NameOf> void adoptOrphans(std::vector<ProcessRecord>& records, NameOf nameOf) {
    std::unordered_map<int32_t, size_t> index;
    index.reserve(records.size() * 2);
    for (size_t i = 0; i < records.size(); ++i) index.emplace(records[i].pid, i);
    for (auto& r : records) {
        if (r.ppid <= 1) continue;
        const auto parent = index.find(r.ppid);
        if (parent != index.end()) {
            if (records[parent->second].name == orphanParent) r.ppid = 1;
        } else if (nameOf(r.ppid) == orphanParent) {
            r.ppid = 1;
        }
    }
}

} // namespace tolvane::ProcessReader::RecordReading
