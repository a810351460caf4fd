// Timer lag and main-thread lag, measured once a second on the probe's own thread.
#include "measurements/ResponsivenessProbe.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <pthread.h>

namespace tolvane {

namespace {
constexpr int64_t intervalNs = 1'000'000'000;
}

int64_t ResponsivenessProbe::monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

ResponsivenessProbe::ResponsivenessProbe(Post postToMain, Clock clock)
    : post_(std::move(postToMain)), clock_(clock ? std::move(clock) : Clock(monotonicNanoseconds)) {}

ResponsivenessProbe::~ResponsivenessProbe() { stop(); }

void ResponsivenessProbe::start() {
    stop();
    {
        std::lock_guard lock(threadLock_);
        stopping_ = false;
    }
    expected_ = clock_() + intervalNs;
    thread_ = std::thread([this] { run(); });
}

void ResponsivenessProbe::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(threadLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ResponsivenessProbe::run() {
    pthread_setname_np(pthread_self(), "tolvane-probe");
    // steady_clock is CLOCK_MONOTONIC on Linux, and condition waits against it
    // use that clock, so the schedule does not move with the wall clock.
    using std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(intervalNs);
    auto deadline = steady_clock::now() + period;
    std::unique_lock lock(threadLock_);
    while (!stopping_) {
        if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) break;
        lock.unlock();
        tick();
        lock.lock();
        // A repeating timer: fires keep to the schedule; fires missed while
        // the thread could not run are coalesced into the next one.
        deadline += period;
        const auto now = steady_clock::now();
        while (deadline <= now) deadline += period;
    }
}

void ResponsivenessProbe::tick() {
    const int64_t now = clock_();
    if (expected_ && *expected_ < now) {
        const double lag = double(now - *expected_) / 1e9;
        std::lock_guard lock(lags_->lock);
        lags_->timerLagMax = std::max(lags_->timerLagMax, lag);
    }
    // The next expected time follows the actual tick, not the schedule.
    expected_ = now + intervalNs;
    std::weak_ptr<Lags> weak = lags_;
    post_([weak, now, clock = clock_] {
        const auto lags = weak.lock();
        if (!lags) return; // the probe is gone
        const double lag = double(clock() - now) / 1e9;
        std::lock_guard lock(lags->lock);
        lags->mainLagMax = std::max(lags->mainLagMax, lag);
        lags->lastMain = lag;
    });
}

std::pair<double, double> ResponsivenessProbe::takeMinute() {
    std::lock_guard lock(lags_->lock);
    const std::pair result{lags_->timerLagMax, lags_->mainLagMax};
    lags_->timerLagMax = 0;
    lags_->mainLagMax = 0;
    return result;
}

double ResponsivenessProbe::lastMainLag() const {
    std::lock_guard lock(lags_->lock);
    return lags_->lastMain;
}

} // namespace tolvane
