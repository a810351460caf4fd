// Building a process record from the /proc files of one process.
#include "processes/RecordReading.hpp"

#include "base/Text.hpp"
#include "processes/CPUTime.hpp"

namespace tolvane::ProcessReader::RecordReading {

// Empty when the exe link can't be read. The kernel marks the link of a program whose file was
// unlinked while it runs; that mark is stripped, so the path stays the one it was started from.
std::string pathOf(const ProcRoot& proc, int32_t pid) {
    const auto link = proc.readLink(pid, "exe");
    if (!link) return {};
    return Text::sanitizeUTF8(platform::ProcFS::stripDeleted(*link));
}

std::vector<std::string> argumentsOf(const ProcRoot& proc, int32_t pid, std::string& buffer) {
    std::vector<std::string> out;
    if (!proc.read(pid, "cmdline", buffer)) return out;
    // Each argument is copied into its own string, because the next read into the shared buffer
    // overwrites the text.
    for (const std::string_view arg : platform::ProcFS::splitCmdline(buffer)) out.push_back(Text::sanitizeUTF8(arg));
    return out;
}

std::optional<std::string> commandName(const ProcRoot& proc, int32_t pid, std::string& buffer) {
    if (!proc.read(pid, "stat", buffer)) return std::nullopt;
    auto stat = platform::ProcFS::parseStat(buffer);
    if (!stat) return std::nullopt;
    // The name as stat gives it, not passed through sanitizeUTF8 as makeRecord's is.
    return std::move(stat->comm);
}

ProcessRecord makeRecord(int32_t pid, const platform::ProcFS::StatFields& stat, uint32_t uid,
                         std::optional<uint64_t> rssAnonKB, std::optional<uint64_t> vmSwapKB, int64_t bootTime) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = stat.ppid;
    r.uid = uid;
    r.name = Text::sanitizeUTF8(stat.comm);
    // Ticks since boot become seconds: boot at 1000 and 250 ticks at 100 a second give 1002.5.
    // Dividing as double keeps the fraction.
    r.startDate = double(bootTime) + double(stat.starttime) / double(platform::ProcFS::clockTicks());
    r.startTicks = stat.starttime;
    // Swap counts only together with a resident figure: 1000 KB and 24 KB give 1048576 bytes.
    // Without one, the record's own default stands unless the process has ended.
    if (rssAnonKB) r.footprint = (*rssAnonKB + vmSwapKB.value_or(0)) * 1024;
    else if (stat.state == 'Z' || stat.state == 'X') r.footprint = 0; // a zombie holds no memory
    r.cpuNanos = cpuNanos(stat.utime + stat.stime, timebase());
    return r;
}

CachedProgram programOf(const ProcRoot& proc, int32_t pid, const ProcessRecord& r, uint64_t argStart,
                        std::string& buffer) {
    CachedProgram program{.name = r.name,
                          .argStart = argStart,
                          .path = normaliseInterpreterPath(pathOf(proc, pid), r.name),
                          .arguments = {}};
    const auto& named = needsArguments();
    // Either name is enough, since the kernel cuts command names to 15 bytes while the path keeps
    // the full one. For other programs cmdline is not read.
    if (named.count(Text::lastPathComponent(program.path)) || named.count(r.name))
        program.arguments = argumentsOf(proc, pid, buffer);
    return program;
}

// `name` has to be cleaned like the record's, or a name that the cleaning altered never matches.
bool sameProgram(const CachedProgram& program, std::string_view name, uint64_t argStart) {
    return program.name == name && program.argStart == argStart;
}

} // namespace tolvane::ProcessReader::RecordReading
