// stat and readdir for folder-tree walks.
#include "platform/FolderListing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform {

namespace {

// Reads file metadata with stat and walks the entries of one folder, handing them to a callback.
// fileFacts and listFolder share factsOf, so both report sizes and identity in the same form.
// listFolder uses the type that readdir reports and calls fstatat only for regular or unknown
// entries, which spares folders and links a system call.
constexpr std::uint64_t blockBytes = 512; // st_blocks is always counted in 512-byte units

FileFacts factsOf(const struct stat& st) {
    FileFacts f;
    f.kind = S_ISDIR(st.st_mode)   ? FileFacts::Kind::folder
             : S_ISREG(st.st_mode) ? FileFacts::Kind::file
                                   : FileFacts::Kind::other;
    f.allocatedBytes = std::uint64_t(st.st_blocks) * blockBytes;
    f.device = std::uint64_t(st.st_dev);
    f.inode = std::uint64_t(st.st_ino);
    f.links = std::uint64_t(st.st_nlink);
    return f;
}

} // namespace

std::optional<FileFacts> fileFacts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return factsOf(st);
}

FolderListing listFolder(const std::string& path, bool followLink,
                         const std::function<bool(const FolderEntry&)>& onEntry) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return FolderListing::unopened;
    // On success the stream owns the descriptor and closedir closes it; only a failed fdopendir
    // leaves it to be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return FolderListing::unopened;
    }
    FolderListing result = FolderListing::complete;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // The name points into readdir's buffer, so a callback that keeps it past its return must
        // copy it.
        FolderEntry entry{name, {}};
        if (e->d_type == DT_DIR) {
            entry.facts.kind = FileFacts::Kind::folder;
        } else if (e->d_type == DT_REG || e->d_type == DT_UNKNOWN) {
            // DT_UNKNOWN: the file system does not say, so stat tells.
            struct stat st {};
            // When fstatat fails, for instance because the file was just deleted, the entry is
            // still reported, as `other` with zero sizes.
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) entry.facts = factsOf(st);
        }
        if (!onEntry(entry)) {
            result = FolderListing::stopped;
            break;
        }
    }
    ::closedir(dir);
    return result;
}

} // namespace tolvane::platform
