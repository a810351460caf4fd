// Reads the process table from /proc.
#include "processes/ProcessReader.hpp"

#include "base/Text.hpp"
#include "platform/ProcFS.hpp"
#include "processes/RecordReading.hpp"

#include <unordered_set>

namespace tolvane::ProcessReader {

namespace {

using platform::ProcFS::ProcRoot;

using namespace RecordReading;

// Builds one record from stat, then status, then the program. The process can exit between any two
// reads, so a failed stat or status read gives no record rather than a partial one.
std::optional<ProcessRecord> readOne(const ProcRoot& proc, int32_t pid, ArgumentCache& cache, Buffers& buffers) {
    if (pid <= 0 || !proc.read(pid, "stat", buffers.stat)) return std::nullopt;
    // Tested on the raw text, so a kernel thread found here costs neither a parse nor a read of
    // status.
    if (platform::ProcFS::isKernelThread(buffers.stat)) return std::nullopt;
    const auto stat = platform::ProcFS::parseStat(buffers.stat);
    if (!stat || (stat->flags & platform::ProcFS::kernelThreadFlag)) return std::nullopt;
    if (!proc.read(pid, "status", buffers.status)) return std::nullopt;
    const auto status = platform::ProcFS::parseStatus(buffers.status);
    if (!status.effectiveUid) return std::nullopt;

    ProcessRecord r = makeRecord(pid, *stat, *status.effectiveUid, status.rssAnonKB, status.vmSwapKB, buffers.bootTime);
    std::string key = r.key();
    const auto hit = cache.find(key);
    // The key alone is not enough: exec keeps the pid and start time, so the name and argument
    // address must also agree before the cached path and arguments are reused.
    if (hit != cache.end() && sameProgram(hit->second, r.name, stat->argStart)) {
        r.path = hit->second.path;
        r.arguments = hit->second.arguments;
    } else {
        auto program = programOf(proc, pid, r, stat->argStart, buffers.other);
        r.path = program.path;
        r.arguments = program.arguments;
        // Overwrites a stale entry under the same key, which a plain insert would leave in place.
        // The record took its copies above, before the move.
        cache.insert_or_assign(std::move(key), std::move(program));
    }
    return r;
}

} // namespace

std::vector<ProcessRecord> readAll(ArgumentCache& cache, const platform::Root& root) {
    const ProcRoot proc(root);
    std::vector<ProcessRecord> records;
    if (!proc.valid()) {
        cache.clear();
        return records;
    }
    const std::vector<int32_t> pids = proc.pids();
    records.reserve(pids.size());
    Buffers buffers(proc);
    for (const int32_t pid : pids)
        if (auto r = readOne(proc, pid, cache, buffers)) records.push_back(std::move(*r));
    // Runs once the list is complete, and looks up command names by pid through the callback.
    adoptOrphans(records, [&](int32_t pid) { return commandName(proc, pid, buffers.other); });

    // Drops cache entries whose process has no record in this reading, so the cache can't grow
    // with every process that ever ran.
    std::unordered_set<std::string> live;
    live.reserve(records.size() * 2);
    for (const auto& r : records) live.insert(r.key());
    for (auto it = cache.begin(); it != cache.end();) {
        if (live.count(it->first)) ++it;
        else it = cache.erase(it);
    }
    return records;
}

// Unlike readAll, this leaves the other cache entries alone. A parent whose command name equals
// orphanParent is replaced by pid 1.
std::optional<ProcessRecord> read(int32_t pid, ArgumentCache& cache, const platform::Root& root) {
    const ProcRoot proc(root);
    Buffers buffers(proc);
    auto r = readOne(proc, pid, cache, buffers);
    if (r && r->ppid > 1 && commandName(proc, r->ppid, buffers.other) == orphanParent) r->ppid = 1;
    return r;
}

std::vector<int32_t> allPIDs(const platform::Root& root) { return ProcRoot(root).pids(); }

std::string readPath(int32_t pid, const platform::Root& root) { return pathOf(ProcRoot(root), pid); }

std::vector<std::string> readArguments(int32_t pid, const platform::Root& root) {
    std::string buffer;
    return argumentsOf(ProcRoot(root), pid, buffer);
}

// Expects a four-byte little-endian argument count, the executable path, NUL padding, then
// NUL-terminated arguments. A count of 2 followed by "/bin/ls", two NULs, "ls", NUL, "-l", NUL
// gives "ls" and "-l".
std::vector<std::string> parseProcArgs(std::string_view bytes) {
    std::vector<std::string> out;
    if (bytes.size() <= 4) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const int32_t argc = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    size_t i = 4;
    while (i < bytes.size() && bytes[i] != '\0') ++i; // the executable path
    if (i >= bytes.size()) return out;
    while (i < bytes.size() && bytes[i] == '\0') ++i; // its padding
    if (i >= bytes.size()) return out;
    // The count is only an upper limit: a negative one yields nothing, and one that is too large
    // stops at the end of the bytes.
    while (int64_t(out.size()) < int64_t(argc)) {
        size_t end = bytes.find('\0', i);
        // A last argument without its NUL runs to the end of the data.
        if (end == std::string_view::npos) end = bytes.size();
        out.push_back(Text::sanitizeUTF8(bytes.substr(i, end - i)));
        i = end + 1;
        if (i >= bytes.size()) break;
    }
    return out;
}

std::optional<std::string> workingDirectory(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto link = ProcRoot().readLink(pid, "cwd");
    if (!link) return std::nullopt;
    // For a removed directory the kernel appends " (deleted)" to the link's target, which is not
    // part of the path.
    std::string path = Text::sanitizeUTF8(platform::ProcFS::stripDeleted(*link));
    if (path.empty()) return std::nullopt;
    return path;
}

} // namespace tolvane::ProcessReader
