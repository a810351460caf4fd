// How late the system runs work: once a second a timer on the probe's own
// thread notes how late it fired (timer lag) and posts a job to the host's
// main thread that notes how long that job waited (main-thread lag). The
// largest of each since the last takeMinute() and the latest main-thread lag
// are kept. All times come from the monotonic clock, which stops while the
// machine sleeps, so a sleep adds no lag.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tolvane {

class ResponsivenessProbe final {
  public:
    // Runs a job on the host's main thread; called from the probe's thread,
    // so it must be safe to call from any thread and must not wait for the job.
    using Post = std::function<void(std::function<void()>)>;
    // Monotonic time in nanoseconds.
    using Clock = std::function<int64_t()>;

    static constexpr double interval = 1.0;

    explicit ResponsivenessProbe(Post postToMain, Clock clock = monotonicNanoseconds);
    // Stops the timer; jobs still queued on the main thread then do nothing.
    ~ResponsivenessProbe();
    ResponsivenessProbe(const ResponsivenessProbe&) = delete;
    ResponsivenessProbe& operator=(const ResponsivenessProbe&) = delete;

    // Starts the timer (a second call restarts it).
    void start();
    void stop();

    // (timer lag, main-thread lag) maxima in seconds since the last call; both
    // reset to 0. The latest main-thread lag is kept.
    std::pair<double, double> takeMinute();
    double lastMainLag() const;

    static int64_t monotonicNanoseconds();

  private:
    struct Lags {
        mutable std::mutex lock;
        double timerLagMax = 0;
        double mainLagMax = 0;
        double lastMain = 0;
    };

    void run();
    void tick();

    Post post_;
    Clock clock_;
    std::shared_ptr<Lags> lags_ = std::make_shared<Lags>();
    std::optional<int64_t> expected_; // touched by start() before the thread runs, then by tick() only

    std::thread thread_;
    std::mutex threadLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace tolvane
