// The /proc reader against the machine's own /proc: how many system calls
// a reading of a kernel file costs, counted by the kernel itself.
#include "platform/ProcFS.hpp"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace tolvane::platform;

namespace {

// The read calls (read and pread alike) this process made so far, as the
// kernel counts them; no value without I/O accounting.
std::optional<uint64_t> readCalls() {
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("syscr: ")) return std::stoull(line.substr(7));
    return std::nullopt;
}

} // namespace

// A small file the kernel builds whole is read again with one pread: a read
// that filled less than it asked for has seen the end, so no second, empty
// read is made to hear it.
TEST(ProcRoot, ASmallKernelFileIsReadAgainWithOneCall) {
    if (!readCalls()) GTEST_SKIP() << "no I/O accounting in this kernel";
    const ProcFS::ProcRoot proc;
    const int32_t self = int32_t(::getpid());
    constexpr int rounds = 20;
    for (const char* file : {"stat", "statm", "status", "schedstat", "comm", "cgroup"}) {
        const int fd = proc.open(self, file);
        ASSERT_GE(fd, 0) << file;
        std::string buffer;
        // The counter's own reading costs the same before and after.
        const uint64_t before = *readCalls();
        for (int i = 0; i < rounds; ++i) ASSERT_TRUE(ProcFS::ProcRoot::readAgain(fd, file, buffer)) << file;
        const uint64_t after = *readCalls();
        ::close(fd);
        EXPECT_FALSE(buffer.empty()) << file;
        EXPECT_EQ(after - before - (*readCalls() - after), uint64_t(rounds)) << file;
    }
}
