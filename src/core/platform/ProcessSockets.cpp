// Socket descriptors of a process and the TCP tables of its network namespace.
#include "platform/ProcessSockets.hpp"

#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace tolvane::platform {

std::unordered_set<uint64_t> socketInodes(int32_t pid, const Root& root) {
    std::unordered_set<uint64_t> inodes;
    if (pid <= 0) return inodes;
    const std::string dirPath = root.path("/proc/" + std::to_string(pid) + "/fd");
    const int dirFD = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFD < 0) return inodes;
    DIR* dir = ::fdopendir(dirFD);
    if (!dir) {
        ::close(dirFD);
        return inodes;
    }
    char target[64];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const ssize_t n = ::readlinkat(dirFD, entry->d_name, target, sizeof target);
        if (n <= 0) continue;
        const std::string_view link(target, size_t(n));
        constexpr std::string_view prefix = "socket:[";
        if (link.size() <= prefix.size() + 1 || link.substr(0, prefix.size()) != prefix || link.back() != ']') continue;
        const std::string_view digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
        uint64_t inode = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
        if (ec == std::errc() && end == digits.data() + digits.size()) inodes.insert(inode);
    }
    ::closedir(dir);
    return inodes;
}

std::optional<std::string> tcpTable(int32_t pid, bool v6, const Root& root) {
    return root.read("/proc/" + std::to_string(pid) + (v6 ? "/net/tcp6" : "/net/tcp"));
}

std::optional<std::string> networkNamespace(int32_t pid, const Root& root) {
    if (pid <= 0) return std::nullopt;
    char target[64];
    const std::string link = root.path("/proc/" + std::to_string(pid) + "/ns/net");
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target) return std::nullopt;
    return std::string(target, size_t(n));
}

} // namespace tolvane::platform
