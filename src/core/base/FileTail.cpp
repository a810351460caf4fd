// Backward line reading in blocks, the cut through a temporary file, and the
// owner-only permission fix.
#include "base/FileTail.hpp"

#include "base/Files.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::FileTail {

namespace {

constexpr size_t blockBytes = 64 * 1024;

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

int openForReading(const std::string& path, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly [offset, offset + size) unless the file ends first.
std::string readAt(int fd, uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

// Hands the lines of [0, end) to `visit`, newest first, with the offset each
// starts at, until `visit` says stop. Returns the bytes read.
uint64_t walkBack(int fd, uint64_t end, const std::function<bool(std::string_view line, uint64_t start)>& visit) {
    uint64_t position = end;
    uint64_t read = 0;
    std::string pending;   // the end of a line whose start lies further back
    bool overlong = false; // the line being gathered is too long to be one: drop it
    while (position > 0) {
        const size_t size = size_t(std::min<uint64_t>(blockBytes, position));
        position -= size;
        std::string block = readAt(fd, position, size);
        read += block.size();
        if (block.size() != size) return read; // cut short under us: what we have is all
        block += pending;
        size_t lineEnd = block.size();
        for (size_t newline = block.rfind('\n', lineEnd == 0 ? 0 : lineEnd - 1);
             lineEnd > 0 && newline != std::string::npos;
             newline = newline == 0 ? std::string::npos : block.rfind('\n', newline - 1)) {
            const std::string_view line(block.data() + newline + 1, lineEnd - newline - 1);
            if (!line.empty() && !overlong && !visit(line, position + newline + 1)) return read;
            overlong = false;
            lineEnd = newline;
        }
        pending.assign(block, 0, lineEnd);
        if (pending.size() > maxLineBytes) {
            pending.clear();
            overlong = true;
        }
    }
    if (!pending.empty() && !overlong) visit(pending, 0);
    return read;
}

bool sameFile(const std::string& path, const struct stat& opened) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
}

void syncFolder(const std::string& path) {
    const std::string dir = Files::parent(path);
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

Lines newest(const std::string& path, size_t maxLines) {
    Lines out;
    struct stat info {};
    const Descriptor file(openForReading(path, info));
    if (file.fd < 0) return out;
    out.opened = true;
    if (maxLines == 0) return out;
    out.bytesRead = walkBack(file.fd, uint64_t(info.st_size), [&](std::string_view line, uint64_t) {
        out.newestFirst.emplace_back(line);
        return out.newestFirst.size() < maxLines;
    });
    return out;
}

bool keepNewest(const std::string& path, const std::function<bool(std::string_view line, uint64_t keptBytes)>& keep,
                unsigned mode) {
    struct stat info {};
    const Descriptor file(openForReading(path, info));
    if (file.fd < 0) return false;
    // One cutter at a time; one that finds the file already replaced stops,
    // as it would write back lines the other one dropped.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(path, info)) return false;
    uint64_t size = uint64_t(info.st_size);
    uint64_t cut = size;
    uint64_t kept = 0;
    walkBack(file.fd, size, [&](std::string_view line, uint64_t start) {
        if (!keep(line, kept)) return false;
        kept += size - start - kept;
        cut = start;
        return true;
    });
    if (cut == 0) return true;

    const std::string temporary = Files::temporaryName(path);
    const Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.fd < 0) return false;
    bool ok = ::fchmod(out.fd, mode) == 0;
    // Writers append without a lock: copy what they added until the file
    // stands still, then rename at once, so only a line landing in that last
    // instant could be lost.
    for (uint64_t from = cut; ok;) {
        std::string bytes = readAt(file.fd, from, size_t(size - from));
        ok = bytes.size() == size - from && Files::writeAll(out.fd, bytes);
        from = size;
        if (ok) ok = ::fsync(out.fd) == 0;
        struct stat now {};
        if (!ok || ::fstat(file.fd, &now) != 0) {
            ok = false;
            break;
        }
        if (uint64_t(now.st_size) == size) break;
        if (uint64_t(now.st_size) < size) ok = false; // shortened by somebody else: leave it to them
        size = uint64_t(now.st_size);
    }
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

bool ownerOnly(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if ((info.st_mode & 077) == 0) return true;
    return ::chmod(path.c_str(), info.st_mode & 0700) == 0;
}

} // namespace tolvane::FileTail
