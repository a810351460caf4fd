// The disk catalog: folders where developer tools, AI tools and chat apps keep
// caches and data, and the walk that measures how much disk space a folder
// tree takes. Nothing here deletes anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One catalog entry, identified by its path.
struct DiskItem {
    // What kind of clean-up suits the folder.
    enum class Kind {
        safe,   // a cache its tool rebuilds or downloads again
        review, // data that may still be needed; look before deleting
        inApp,  // cleaned from inside the owning app or the file manager
    };

    std::string name;
    std::string path; // absolute
    Kind kind = Kind::safe;
    std::string note;                   // already localized
    std::optional<std::uint64_t> bytes; // absent until measured, and when the measurement gave nothing

    DiskItem() = default;
    // Expands a leading "~" of `path` to the user's home folder; `bytes` starts absent.
    DiskItem(std::string name, std::string path, Kind kind, std::string note);

    bool operator==(const DiskItem&) const = default;

    // "safe", "review", "inApp".
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> fromRaw(std::string_view raw);
};

namespace DiskScanner {

// "~" or "~/…" with the home folder put in; any other path unchanged.
std::string expandTilde(std::string_view path);

// The 24 catalog entries in display order, built (and localized) once on
// first use; safe against concurrent first use, read-only afterwards.
const std::vector<DiskItem>& catalog();

using StopTest = std::function<bool()>;

// Bytes of disk space taken by the regular files at or under `path`
// (allocated blocks, not logical lengths; hidden files included). Inside the
// tree symbolic links are never followed and add nothing, unreadable entries
// are left out, and a file with several hard links in the tree counts once.
// A link given as `path` itself is followed.
//
// No value when nothing exists at `path`, when the folder cannot be opened,
// or when `shouldStop` answers yes; it is asked before every 2000th entry and
// a stop never yields a partial sum. A single file gives its own allocated size.
std::optional<std::uint64_t> measureSize(const std::string& path, const StopTest& shouldStop = {});

} // namespace DiskScanner
} // namespace tolvane

template <> struct std::hash<tolvane::DiskItem> {
    std::size_t operator()(const tolvane::DiskItem& item) const noexcept;
};
