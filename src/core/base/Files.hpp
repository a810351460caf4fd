// File helpers every store uses: owner-only permissions, atomic whole-file
// rewrites and the sweep of what killed writers left, exclusive creation,
// appends that start on a fresh line, and set-aside names that never replace
// an existing file.
#pragma once

#include <cstdint>
#include <functional>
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
// `followSymlink`, refused when the final component is a symlink. With an
// `offset`, only the bytes from there on are read, and only they count
// against `maxBytes`.
Contents readRegular(const std::string& path, uint64_t maxBytes, bool followSymlink = false, uint64_t offset = 0);

// A short reason for an errno, as people read it ("no space left on device").
// For logs, the command line and agents; users get userErrorText.
std::string describeError(int error);

// The same reason as a user text, under a Vietnamese key the app translates;
// an errno without a text of its own gives its number.
std::string userErrorText(int error);

// Creates the folder and its missing parents; the folders it creates get `mode`.
// True when the folder exists afterwards.
bool ensureDirectory(const std::string& path, unsigned mode = 0700);

// A folder of our own made private: created 0700 when missing; when it exists,
// is a real folder (not a symlink) and belongs to this user, its group and
// other permission bits are taken off. True when it is owner-only afterwards.
bool ensurePrivateDirectory(const std::string& path);

// A new version of a file, written beside it under a temporary name and put
// in place in one step, so that readers see the old or the new file whole,
// never half of one. The temporary file ("<path>.tmp-<pid>-<n>-<k>", or the
// name given) is created O_EXCL|O_NOFOLLOW with `mode`, so two writers never
// share one and a planted symlink is never written through. Before a unique
// one is made, the folder is swept of this file's stale temporaries (see
// sweepStaleTemporaries). An uncommitted temporary is removed with the object.
class Replacement final {
  public:
    // `full` syncs the new file before the rename and the folder after it;
    // `none` leaves both to the kernel, for files that describe only what
    // runs now and need not survive a power loss (after one, such a file may
    // be found empty), and puts the new file in place by exchanging it with
    // the old one, which spares the write-out ext4 forces on a rename over a
    // file.
    enum class Sync { full, none };

    Replacement(std::string path, std::string_view bytes, unsigned mode = 0600, Sync sync = Sync::full,
                std::string temporary = {});
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // 0 when the temporary file holds every byte, else the errno of the failure.
    int error() const { return error_; }
    // Puts the temporary in place of the file: 0, or the errno (the old file stays).
    int commit();

  private:
    std::string path_;
    std::string temporary_;
    Sync sync_;
    int error_ = 0;
    bool pending_ = false; // the temporary exists and is ours to remove
};

// Replaces `path` with `bytes` through a Replacement (synced). False (and
// nothing replaced) on failure.
bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// A fresh name for a temporary file beside `path` ("<path>.tmp-<pid>-<n>-<k>"),
// to be created with O_EXCL|O_NOFOLLOW.
std::string temporaryName(const std::string& path);

// Removes what writers killed between creating and renaming their temporary
// file left beside `path`: entries named like temporaryName(path) that are
// regular files of the current user, untouched for more than an hour. A writer
// at work touches its file within milliseconds, so nothing in use is taken.
// Sweeps each path at most every few minutes per process, so writing a file
// often costs no extra listing.
void sweepStaleTemporaries(const std::string& path);

// The same sweep over a whole folder, once at a program's start: removes what
// killed writers left of any file in it (names like temporaryName's) and, for
// each name in `savedThroughSixCharacters`, the temporaries of a library that
// saves that file through "<name>.XXXXXX" (six letters or digits). Only
// regular files of the current user untouched for more than an hour go; the
// folder's subfolders are left alone. The number of files removed.
size_t sweepStaleTemporariesIn(const std::string& folder,
                               const std::vector<std::string>& savedThroughSixCharacters = {});

// Appends `line` (which must end with "\n") to `path`, creating it with
// `mode`; a symlink at `path` is refused. If the file's last byte is not "\n"
// (a line cut short), a "\n" goes first so the new line is not glued to the
// broken one. Only for a file this process alone appends to: see below.
bool appendLine(const std::string& path, std::string_view line, unsigned mode = 0600);

// Appends `line` to a file already open for appending (O_APPEND) in one write,
// which never interleaves with another process's, and without looking at what
// is there: while another process's line is being copied in, the file's size
// can end inside that line, so a last byte read then says nothing about a
// line cut short. Files several processes append to end a torn line where no
// other writer can be mid-append (see lastLineTorn).
bool appendLine(int fd, std::string_view line);

// Whether a non-empty regular file's last byte is not "\n". Tells a line cut
// short (a writer killed mid-line, a full disk) only where no other writer can
// be appending at that moment: under a lock every appender holds, held alone,
// or in the file's only writer.
bool lastLineTorn(int fd);

// Takes the group and other permission bits off a file of ours found loose
// (made by hand or by an older version): 0600 when `mode` has any of them and
// `owner` is this user, else nothing. `mode` and `owner` as just read of the
// same file (stat, fstat, readRegular).
void tightenOwned(const std::string& path, unsigned mode, uint32_t owner);
void tightenOwned(int fd, unsigned mode, uint32_t owner);

// Creates `path` anew (O_EXCL|O_NOFOLLOW: an existing file or a symlink at the
// name is never written) with `bytes` and `mode`, synced to disk unless `sync`
// is none. 0, or the errno of the failure; a file it began is removed again.
int createNew(const std::string& path, std::string_view bytes, unsigned mode = 0600,
              Replacement::Sync sync = Replacement::Sync::full);

// createNew without the sync, true when created. Used for the first write of
// a day file, after which lines are appended.
bool createExclusively(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// The first name among `base`, "<base>-1" … "<base>-999" that `attempt`
// takes: it answers 0 when it took the name, EEXIST when the name is in use
// (the next one is tried), or another errno (the search ends there).
struct FreeName {
    std::optional<std::string> path; // the name taken
    int error = 0;                   // otherwise the errno of the last attempt
    std::string last;                // and the name it was made on
};
FreeName firstFreeName(const std::string& base, const std::function<int(const std::string&)>& attempt);

// Moves `path` to the first free name built on `base` (see firstFreeName)
// without ever replacing a file: renameat2(RENAME_NOREPLACE), or link() and
// unlink() where the file system lacks it, or a rename checked just before
// where it lacks hard links too. Moves whatever stands there (a symlink or a
// FIFO itself, not what it points to).
FreeName moveAside(const std::string& path, const std::string& base);

// Moves a damaged file aside as "<path><infix><yyyyMMdd-HHmmss>" (with a
// collision suffix when needed); returns the new path, or no value when the
// move failed.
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
