// File helpers every store uses.
#include "base/Files.hpp"

#include "base/Localization.hpp"
#include "base/Numbers.hpp"
#include "base/Time.hpp"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <cctype>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::Files {

namespace {

std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long seed = std::random_device{}();
    return Numbers::formatInteger(getpid()) + "-" + Numbers::formatUnsigned(seed % 1000000) + "-" +
           Numbers::formatUnsigned(counter.fetch_add(1));
}

} // namespace

std::optional<std::string> read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return out;
}

Contents readRegular(const std::string& path, uint64_t maxBytes, bool followSymlink) {
    Contents out;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followSymlink ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        out.error = errno;
        if (errno == ENOENT || errno == ENOTDIR) out.status = Contents::Status::missing;
        else if (errno == ELOOP) out.status = Contents::Status::notRegular;
        else if (errno == EACCES || errno == EPERM) out.status = Contents::Status::denied;
        else out.status = Contents::Status::failed;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        out.status = Contents::Status::failed;
        ::close(fd);
        return out;
    }
    out.mode = unsigned(st.st_mode & 07777);
    out.owner = uint32_t(st.st_uid);
    if (!S_ISREG(st.st_mode)) {
        out.status = Contents::Status::notRegular;
    } else if (uint64_t(st.st_size) > maxBytes) {
        out.status = Contents::Status::tooLarge;
    } else {
        out.bytes.reserve(size_t(st.st_size));
        char buf[65536];
        out.status = Contents::Status::ok;
        while (true) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                out.error = errno;
                out.status = Contents::Status::failed;
                break;
            }
            if (n == 0) break;
            if (out.bytes.size() + size_t(n) > maxBytes) { // grew while we read
                out.status = Contents::Status::tooLarge;
                break;
            }
            out.bytes.append(buf, size_t(n));
        }
        if (!out.ok()) out.bytes.clear();
    }
    ::close(fd);
    return out;
}

std::string describeError(int error) {
    switch (error) {
    case ENOSPC: return "no space left on device";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only file system";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "a folder stands where a file belongs";
    case ELOOP: return "a symbolic link stands where a file belongs";
    case EEXIST: return "a file of that name already exists";
    case ENOENT: return "no such file or folder";
    case EIO: return "input/output error";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENOMEM: return "out of memory";
    default: break;
    }
    char buf[256];
    const char* text = ::strerror_r(error, buf, sizeof buf); // the GNU form returns the text
    std::string out = text ? text : "error";
    if (!out.empty()) out[0] = char(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

std::string userErrorText(int error) {
    switch (error) {
    case ENOSPC: return translate("TolvaneCore", "ổ đĩa đã hết chỗ trống");
    case EDQUOT: return translate("TolvaneCore", "đã hết hạn mức dung lượng");
    case EROFS: return translate("TolvaneCore", "ổ chỉ cho đọc");
    case EACCES:
    case EPERM: return translate("TolvaneCore", "không có quyền");
    case EISDIR: return translate("TolvaneCore", "chỗ của tệp đang là một thư mục");
    case ENOTDIR: return translate("TolvaneCore", "chỗ của thư mục đang là một tệp");
    case ELOOP: return translate("TolvaneCore", "chỗ của tệp đang là một liên kết tượng trưng");
    case EEXIST: return translate("TolvaneCore", "đã có tệp cùng tên");
    case ENOENT: return translate("TolvaneCore", "không có tệp hoặc thư mục này");
    case ENAMETOOLONG: return translate("TolvaneCore", "tên quá dài");
    case EBUSY:
    case ETXTBSY: return translate("TolvaneCore", "tệp đang được dùng");
    case EIO: return translate("TolvaneCore", "lỗi đọc ghi ổ đĩa");
    case EMFILE:
    case ENFILE: return translate("TolvaneCore", "mở quá nhiều tệp");
    case ENOMEM: return translate("TolvaneCore", "hết bộ nhớ");
    default: break;
    }
    return translate("TolvaneCore", "lỗi hệ thống %1", {Numbers::formatInteger(error)});
}

bool ensureDirectory(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    const std::string up = parent(path);
    if (!up.empty() && up != path && !isDirectory(up)) ensureDirectory(up, mode);
    if (::mkdir(path.c_str(), mode) == 0) {
        ::chmod(path.c_str(), mode); // umask may have removed bits
        return true;
    }
    return isDirectory(path);
}

bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    const std::string temp = temporaryName(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const std::string dir = parent(path);
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string temporaryName(const std::string& path) { return path + ".tmp-" + uniqueSuffix(); }

void removeStaleTemporaries(const std::string& directory, std::string_view name, double maxAge) {
    const std::string prefix = std::string(name) + ".tmp";
    const double now = Time::now();
    for (const std::string& entry : list(directory)) {
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = join(directory, entry);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        if (now - modified > maxAge) ::unlink(path.c_str());
    }
}

bool appendLine(const std::string& path, std::string_view line, unsigned mode) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') data += '\n';
    }
    data.append(line);
    const bool ok = writeAll(fd, data);
    return (::close(fd) == 0) && ok;
}

bool createExclusively(const std::string& path, std::string_view bytes, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0; // umask may have removed bits
    ok = writeAll(fd, bytes) && ok;
    return (::close(fd) == 0) && ok;
}

std::optional<std::string> setAside(const std::string& path, std::string_view infix) {
    const std::string base = path + std::string(infix) + Time::localStamp(Time::now());
    // link() refuses to replace an existing name, so a racing writer can't be overwritten.
    for (int i = 0; i < 1000; ++i) {
        const std::string target = i == 0 ? base : base + "-" + Numbers::formatInteger(i);
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: fall back to a checked rename.
        if (!exists(target) && ::rename(path.c_str(), target.c_str()) == 0) return target;
        return std::nullopt;
    }
    return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

void pruneOldest(const std::vector<std::string>& list, size_t maxFiles, uint64_t maxBytes) {
    size_t first = 0; // files before `first` have been deleted (or given up on)
    while (true) {
        const size_t remaining = list.size() - first;
        if (remaining > maxFiles) {
            ::unlink(list[first++].c_str());
            continue;
        }
        if (remaining < 2) return;
        uint64_t total = 0;
        for (size_t i = first; i < list.size(); ++i) total += size(list[i]);
        if (total <= maxBytes) return;
        ::unlink(list[first++].c_str());
    }
}

uint64_t size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
    return uint64_t(st.st_size);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> list(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string join(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(name);
    return out;
}

std::string parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

} // namespace tolvane::Files
