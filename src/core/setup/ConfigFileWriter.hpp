// Replaces another program's configuration file without ever losing it: a
// backup copy that never overwrites an earlier one, a temporary file in the
// same folder, a check that nobody rewrote the file since it was read, and
// an atomic rename. The file keeps its permissions; a symbolic link stays a
// link and the file it points to is the one replaced.
#pragma once

#include "base/Time.hpp"
#include "setup/MCPConfigError.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tolvane::ConfigFileWriter {

// What identifies one version of a file: a rewrite in place changes its size
// or modification time, a replacement by rename changes its inode.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNanoseconds = 0;
    bool operator==(const FileState&) const = default;
};

// A file's bytes and the state they were read in.
struct Snapshot {
    FileState state;
    std::optional<std::string> bytes; // no value: missing, or there but unreadable
};

// The path with symbolic links resolved; for a file that does not exist
// (yet), the resolved folder plus the name, following a dangling link.
std::string resolve(const std::string& path);

FileState stateOf(const std::string& path);

// Reads the file (links followed) and its state from the same open file.
// Only a regular file has bytes; anything else that is there (a folder, a
// FIFO, a device, a loop of links) has none and is never waited on.
Snapshot read(const std::string& path);

// Writes `text` to `path` and returns the backup of the file it replaced (no
// value when there was no file). The backup is "<name>.bak-tolvane-<local
// yyyyMMdd-HHmmss>" beside the real file, with "-1", "-2", … added when that
// name is taken: an earlier backup is never replaced. When `expected` is
// given, the file must still be in that state just before the rename.
// Throws MCPConfigError: fileSystem when the folder or the backup can't be
// made, write when the new file can't be written or put in place,
// changedOnDisk when `expected` no longer holds. The file itself is
// untouched on every failure.
std::optional<std::string> write(std::string_view text, const std::string& path, TimePoint now,
                                 const std::optional<FileState>& expected = std::nullopt);

} // namespace tolvane::ConfigFileWriter
