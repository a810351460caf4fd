// What the hub's tests share: a machine status as the app publishes it,
// probes that find every agent alive and idle, a file's permission bits, and
// a full disk.
#pragma once

#include "hub/HubChecks.hpp"
#include "hub/MachineStatus.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvane::test {

// A calm 8 GB machine, measured by the app at `measuredAt`, without the
// optional lists.
inline MachineStatus sampleStatus(TimePoint measuredAt) {
    MachineStatus s;
    s.measuredAt = measuredAt;
    s.source = "app";
    s.ramTotalGB = 8;
    s.ramUsedPercent = 75;
    s.swapUsedGB = 1.3;
    s.swapMBPerMin = 0;
    s.pressure = "normal";
    s.healthScore = 92;
    s.strained = false;
    s.profile = "8 GB";
    s.freezeWarningMBPerMin = 3000;
    return s;
}

inline HubChecks allAlive() {
    return HubChecks{[](const ProcessIdentity&) { return true; },
                     [](const ProcessIdentity&) { return std::vector<std::string>{}; }};
}

// The permission bits of `path` itself (a symlink is not followed).
inline unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// A small tmpfs stands in for a full disk; mounting needs privileges that a
// developer's account or some containers lack.
class FullDisk {
  public:
    explicit FullDisk(const std::string& where) : where_(where) {
        mounted_ = ::mount("tolvane-test", where.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Writes a filler until the file system has no block left.
    void fill() {
        const int fd = ::open((where_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {}
        while (::write(fd, "x", 1) > 0) {}
        ::close(fd);
    }
    void makeRoom() { ::unlink((where_ + "/filler").c_str()); }

  private:
    std::string where_;
    bool mounted_ = false;
};

} // namespace tolvane::test
