// What stat and a folder's entries tell about files on disk: kind, allocated
// size and identity, for walks that measure folder trees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

struct FileFacts {
    enum class Kind { folder, file, other }; // other: links, devices, sockets, pipes, unreadable entries
    Kind kind = Kind::other;
    std::uint64_t allocatedBytes = 0; // allocated blocks, not the logical length
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    bool operator==(const FileFacts&) const = default;
};

// The file at `path`, links followed; no value when nothing is there.
std::optional<FileFacts> fileFacts(const std::string& path);

// One entry of a folder. A folder entry carries only its kind (its size is
// that of its contents); a file carries all its facts.
struct FolderEntry {
    std::string_view name;
    FileFacts facts;
};

enum class FolderListing {
    complete,
    unopened, // not a folder, missing or not readable
    stopped,  // the callback asked to stop
};

// Calls `onEntry` for each entry of the folder at `path` but "." and "..",
// in directory order, until it answers false. Entries are never followed:
// a link is `other`. The folder itself is opened with O_NOFOLLOW unless
// `followLink`, so a walk never enters a folder swapped for a link mid-walk.
// One descriptor is open during the call and none after it.
FolderListing listFolder(const std::string& path, bool followLink,
                         const std::function<bool(const FolderEntry&)>& onEntry);

} // namespace tolvane::platform
