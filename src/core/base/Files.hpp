// File helpers every store uses: owner-only permissions, atomic whole-file
// rewrites, appends that start on a fresh line, and set-aside names that
// never replace an existing file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::Files {

// Whole file as bytes; no value when it can't be opened or read.
std::optional<std::string> read(const std::string& path);

// What reading a file another program may have tampered with found.
struct Contents {
    enum class Status {
        ok,         // `bytes` holds the whole file
        missing,    // no such file
        notRegular, // a folder, FIFO, device, socket or (when not followed) a symlink
        tooLarge,   // larger than the cap
        denied,     // we may not open it (another owner, mode 0000)
        failed,     // any other error (`error` says which)
    };
    Status status = Status::missing;
    std::string bytes;
    int error = 0;      // errno of the failure
    unsigned mode = 0;  // permission bits of what was opened
    uint32_t owner = 0; // and its owner's uid

    bool ok() const { return status == Status::ok; }
};

// Reads a regular file of at most `maxBytes`, never waiting on it: opened
// non-blocking (a FIFO can't hang the caller), checked with fstat, and, unless
// `followSymlink`, refused when the final component is a symlink.
Contents readRegular(const std::string& path, uint64_t maxBytes, bool followSymlink = false);

// A short reason for an errno, as people read it ("no space left on device").
// For logs, the command line and agents; users get userErrorText.
std::string describeError(int error);

// The same reason as a user text, under a Vietnamese key the app translates;
// an errno without a text of its own gives its number.
std::string userErrorText(int error);

// Creates the folder and its missing parents; the folders it creates get `mode`.
// True when the folder exists afterwards.
bool ensureDirectory(const std::string& path, unsigned mode = 0700);

// Replaces `path` with `bytes` atomically: a uniquely named temporary file in
// the same folder (created O_EXCL|O_NOFOLLOW, so two writers never share one
// and a planted symlink is never written through), fsync, rename, fsync of
// the folder. The file gets `mode`. False (and nothing replaced) on failure.
bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// A fresh name for a temporary file beside `path` ("<path>.tmp-<pid>-<n>-<k>"),
// to be created with O_EXCL|O_NOFOLLOW.
std::string temporaryName(const std::string& path);

// Removes "<name>.tmp…" files of `directory` older than `maxAge` seconds: what
// writers killed between creating and renaming their temporary file left.
// Call it only while holding the lock that the writers of `name` take.
void removeStaleTemporaries(const std::string& directory, std::string_view name, double maxAge);

// Appends `line` (which must end with "\n") to `path`, creating it with
// `mode`; a symlink at `path` is refused. If the file's last byte is not "\n"
// (a line cut short), a "\n" goes first so the new line is not glued to the
// broken one.
bool appendLine(const std::string& path, std::string_view line, unsigned mode = 0600);

// Creates `path` (failing when it already exists) with `bytes` and `mode`.
// Used for the first write of a day file, after which lines are appended.
bool createExclusively(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// Moves a damaged file aside as "<path>.damaged-<yyyyMMdd-HHmmss>" (with a
// collision suffix when needed); returns the new path, or no value when the
// rename failed.
std::optional<std::string> setAside(const std::string& path, std::string_view infix = ".damaged-");

// Writes every byte to the descriptor, retrying short writes and EINTR.
bool writeAll(int fd, std::string_view bytes);

// Retention of day files: `oldestFirst` are the day files of one folder,
// oldest first. Deletes from the oldest while more than `maxFiles` remain,
// then while their sizes add up to more than `maxBytes` (always keeping the
// newest file).
void pruneOldest(const std::vector<std::string>& oldestFirst, size_t maxFiles, uint64_t maxBytes);

// Size in bytes of a file, 0 when it can't be read.
uint64_t size(const std::string& path);

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Names (not paths) of the entries of a folder; empty when unreadable.
std::vector<std::string> list(const std::string& directory);
std::string join(std::string_view directory, std::string_view name);
std::string parent(std::string_view path);

} // namespace tolvane::Files
