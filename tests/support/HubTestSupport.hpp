// What the hub's tests on real folders share: probes that find every agent
// alive and idle, and a file's permission bits.
#pragma once

#include "hub/HubChecks.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tolvane::test {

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

} // namespace tolvane::test
