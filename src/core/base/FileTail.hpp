// Logs that grow at their end and are read newest first: reading the newest
// lines of a file backwards from its end, so the cost follows the lines asked
// for and not the file's size, and cutting a file down to its newest lines
// through a temporary file and a rename. Lines end with "\n"; empty lines are
// not lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::FileTail {

// A line longer than this is no line of a log: it is skipped, never held in memory.
inline constexpr size_t maxLineBytes = 1 << 20;

struct Lines {
    std::vector<std::string> newestFirst; // without their "\n"
    uint64_t bytesRead = 0;               // how much of the file it took to find them
    bool opened = false;                  // false: missing, not a regular file, a symlink, unreadable
};

// The newest `maxLines` lines of `path`; a last line not yet ended by "\n"
// counts. Opened non-blocking and never through a symlink.
Lines newest(const std::string& path, size_t maxLines);

// Walking back from the end of `path`, tells `keep` each line (newest first)
// with the bytes of the newer lines kept so far; the first line it refuses
// goes with everything older. What is kept replaces the file through a
// temporary file in the same folder, fsync and rename, with `mode`; lines
// appended while that happens are carried over. Gives up (false, the file
// untouched) when the file can't be read or written or another caller is
// cutting it at that moment; true when it was cut or nothing was to be cut.
bool keepNewest(const std::string& path, const std::function<bool(std::string_view line, uint64_t keptBytes)>& keep,
                unsigned mode = 0600);

// Takes the group and other permission bits off a regular file (never
// following a symlink); true when it is owner-only afterwards.
bool ownerOnly(const std::string& path);

} // namespace tolvane::FileTail
