// The hub's live process probes against real child processes.
#include "hub/HubChecks.hpp"
#include "TestSupport.hpp"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tolvane;

namespace {

ProcessIdentity identityOf(pid_t pid) {
    const auto read = ProcessIdentity::read(pid);
    EXPECT_TRUE(read) << pid;
    return read ? read->first : ProcessIdentity{};
}

} // namespace

TEST(HubChecksTest, LivenessFollowsTheSameProcess) {
    const HubChecks checks = HubChecks::live();
    const ProcessIdentity self = identityOf(getpid());
    EXPECT_TRUE(checks.isAlive(self));

    ProcessIdentity otherStart = self;
    otherStart.seconds -= 100; // a reused pid has another start time
    otherStart.ticks.reset();  // as stored by an older build
    EXPECT_FALSE(checks.isAlive(otherStart));
    ProcessIdentity otherTick = self;
    ASSERT_TRUE(otherTick.ticks);
    *otherTick.ticks += 1;
    EXPECT_FALSE(checks.isAlive(otherTick));
    EXPECT_FALSE(checks.isAlive(ProcessIdentity{1, 0, 0}));
    EXPECT_FALSE(checks.isAlive(ProcessIdentity{0, 0, 0}));

    test::ChildProcess child({"sleep", "30"});
    ASSERT_TRUE(test::waitUntil([&] { return ProcessIdentity::read(child.pid()).has_value(); }, 10));
    const ProcessIdentity childIdentity = identityOf(child.pid());
    EXPECT_TRUE(checks.isAlive(childIdentity));
    child.kill(SIGKILL);
    ASSERT_TRUE(child.wait(10));
    EXPECT_FALSE(checks.isAlive(childIdentity));
    EXPECT_TRUE(checks.heavyJobsUnder(childIdentity).empty());
}

TEST(HubChecksTest, HeavyJobsAreFoundAmongDescendants) {
    // A build tool, as the detector knows it by its program name, running below a "session".
    test::TempDir dir;
    const std::string tool = dir.file("xcodebuild");
    std::filesystem::copy_file("/bin/sleep", tool);
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // This test process stands for the agent session; the tool is its child.
    test::ChildProcess build({tool, "30"});
    const HubChecks checks = HubChecks::live();
    const ProcessIdentity sessionIdentity = identityOf(getpid());
    std::vector<std::string> jobs;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            jobs = checks.heavyJobsUnder(sessionIdentity);
            return !jobs.empty();
        },
        10));
    EXPECT_EQ(jobs, std::vector<std::string>{"Xcode build"});
    // The process itself is not its own descendant; a quiet process has no jobs.
    test::ChildProcess quiet({"sleep", "30"});
    ASSERT_TRUE(test::waitUntil([&] { return ProcessIdentity::read(quiet.pid()).has_value(); }, 10));
    EXPECT_TRUE(checks.heavyJobsUnder(identityOf(quiet.pid())).empty());
}
