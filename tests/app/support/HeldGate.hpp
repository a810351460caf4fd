// A gate that holds a Monitor's pool work (a disk scan, a launch-item read)
// open while a test looks at the page in between. Work calls pass(); the test
// closes the gate beforehand and opens it again, and a Hold opens it on every
// way out of a test function, a failed check included, so the pool the
// Monitor waits for at its end never hangs on it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tolvane::pagestest {

class HeldGate {
  public:
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            closed_ = false;
        }
        changed_.notify_all();
    }
    // Blocks while the gate is closed.
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !closed_; });
        --waiting_;
    }
    // How many callers wait at the gate now.
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    // Closes the gate for its lifetime.
    class Hold {
      public:
        explicit Hold(std::shared_ptr<HeldGate> gate) : gate_(std::move(gate)) { gate_->close(); }
        ~Hold() { gate_->open(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        std::shared_ptr<HeldGate> gate_;
    };

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    int waiting_ = 0;
};

} // namespace tolvane::pagestest
