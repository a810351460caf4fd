// The responsiveness probe on its real thread, with a simple job queue
// standing in for the host's main thread.
#include "measurements/ResponsivenessProbe.hpp"

#include "TestSupport.hpp"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The host's main thread: jobs wait until the test drains them.
class MainQueue {
  public:
    ResponsivenessProbe::Post poster() {
        return [this](std::function<void()> job) {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            ++posted_;
        };
    }
    size_t posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    void drain() {
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard lock(mutex_);
            jobs.swap(jobs_);
        }
        for (auto& job : jobs) job();
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    size_t posted_ = 0;
};

} // namespace

TEST(ResponsivenessProbe, MainThreadLagFromJobsThatWaited) {
    MainQueue main;
    ResponsivenessProbe probe(main.poster());
    EXPECT_EQ(probe.lastMainLag(), 0);
    EXPECT_EQ(probe.takeMinute(), std::make_pair(0.0, 0.0));

    probe.start();
    // The main thread is "blocked" while four ticks post their jobs; the
    // fourth comes at least two seconds after the first.
    ASSERT_TRUE(test::waitUntil([&] { return main.posted() >= 4; }, 60));
    main.drain();
    probe.stop();
    const double last = probe.lastMainLag();
    const auto [timerLag, mainLag] = probe.takeMinute();
    // The oldest job waited at least two seconds longer than the newest.
    EXPECT_GE(mainLag, 1.5);
    EXPECT_LT(last, mainLag - 1.0);
    EXPECT_GE(timerLag, 0);
    // Taken: the maxima start again from 0; the latest lag stays.
    EXPECT_EQ(probe.takeMinute(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(probe.lastMainLag(), last);
}

TEST(ResponsivenessProbe, TimerLagFromATickLaterThanExpected) {
    MainQueue main;
    std::atomic<int64_t> offset{0};
    ResponsivenessProbe probe(main.poster(),
                              [&] { return ResponsivenessProbe::monotonicNanoseconds() + offset.load(); });
    probe.start();
    ASSERT_TRUE(test::waitUntil([&] { return main.posted() >= 1; }, 60));
    // The clock jumps: a tick that reads it after the jump, measured against an
    // expected time from before it, looks at least a second late. The second
    // tick posted after the jump surely read the jumped clock, even when this
    // thread was held up long enough for a tick to run (or be running) first.
    offset += 2'000'000'000;
    const size_t afterJump = main.posted();
    ASSERT_TRUE(test::waitUntil([&] { return main.posted() >= afterJump + 2; }, 60));
    EXPECT_GE(probe.takeMinute().first, 1.0);

    // A tick that comes early adds nothing, and the one after it is measured
    // from the early tick, not from the missed schedule (three posts: one tick
    // may have read the clock before it was set back).
    offset -= 4'000'000'000;
    const size_t afterBack = main.posted();
    ASSERT_TRUE(test::waitUntil([&] { return main.posted() >= afterBack + 3; }, 60));
    probe.stop();
    EXPECT_LT(probe.takeMinute().first, 1.5);
    main.drain();
}

TEST(ResponsivenessProbe, JobsLeftAfterTheProbeIsGoneDoNothing) {
    MainQueue main;
    {
        ResponsivenessProbe probe(main.poster());
        probe.start();
        ASSERT_TRUE(test::waitUntil([&] { return main.posted() >= 1; }, 60));
    }
    const size_t posted = main.posted();
    main.drain(); // must not touch the destroyed probe
    test::sleepSeconds(1.2);
    EXPECT_EQ(main.posted(), posted); // the timer stopped with the probe
}
