// The hub's event log, log.jsonl: one JSON object per line, appended by every
// process of the hub and halved when it grows past 1 MiB, without losing a
// line another process appends meanwhile.
#include "hub/AgentHub.hpp"

#include "hub/AgentHubShared.hpp"
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>

namespace tolvane {

namespace {

constexpr size_t maxLogDetail = 300;
constexpr off_t logHalvingSize = off_t(Format::bytesPerMB) + 1; // more than 1 MB
constexpr double logLockWait = 2.0;

// Keeps about the last half of the log, starting on a line start so no line
// is torn. Only the part kept is read, so a log of any size is halved.
void halve(const std::string& path, uint64_t size) {
    const uint64_t start = size - size / 2; // at least 1: the log is over 1 MiB
    // From the byte before the cut, to see whether the cut falls on a line start.
    const auto contents = Files::readRegular(path, UINT64_MAX, false, start - 1);
    if (!contents.ok() || contents.bytes.empty()) return;
    std::string_view kept(contents.bytes);
    const size_t newline = kept.find('\n');
    kept.remove_prefix(newline == std::string_view::npos ? kept.size() : newline + 1);
    Files::writeAtomically(path, kept, 0600);
}

} // namespace

void AgentHub::log(const std::string& agent, const std::string& tool, const std::string& detail, TimePoint now) const {
    std::string line;
    try {
        const nlohmann::json entry = {{"agent", agent},
                                      {"at", Time::iso8601(now)},
                                      {"detail", HubShared::cutText(detail, maxLogDetail)},
                                      {"tool", tool}};
        line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } catch (...) {
        return;
    }
    Files::ensureDirectory(directory_, 0700);
    // Appends share the log lock with each other (a line is one O_APPEND
    // write, which never interleaves with another) and the halving takes it
    // alone, so that no line appended by another process is lost while the
    // file is rewritten. A holder that hangs only delays us: after the wait
    // the line is appended anyway, but the file is not halved, since the
    // holder may be halving it at this very moment.
    const std::string lockFile = Files::join(directory_, ".log.lock");
    const std::string path = logFile();
    FileLock appending(FileLock::Mode::shared);
    bool locked = appending.acquire(lockFile, logLockWait) == FileLock::Outcome::locked;
    auto oversized = [&]() -> std::optional<uint64_t> {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < logHalvingSize) return std::nullopt;
        return uint64_t(st.st_size);
    };
    FileLock halving;
    if (locked && oversized()) {
        appending.release();
        locked = halving.acquire(lockFile, logLockWait) == FileLock::Outcome::locked;
    }
    if (const auto size = locked ? oversized() : std::nullopt) halve(path, *size);
    Files::appendLine(path, line, 0600);
}

} // namespace tolvane
