// Process readings a test hands to a Monitor in place of the live ones, for
// the tests of the processes table over real child processes: while rows are
// set, each process analysis gives a snapshot of exactly those rows; once
// they are cleared, the live analysis reads the machine again.
#pragma once

#include "monitor/Monitor.hpp"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tolvane::pagestest {

class FixedReadings {
  public:
    // Makes `sources` analyse through `fixed`, which the Monitor's analysis
    // thread shares from then on.
    static void install(const std::shared_ptr<FixedReadings>& fixed, Monitor::Sources& sources) {
        sources.analyse = [live = Monitor::Sources::live().analyse, fixed](std::optional<pid_t> frontmost,
                                                                           TimePoint at) {
            auto rows = fixed->get();
            if (!rows) return live(frontmost, at);
            ProcessSnapshot snapshot;
            snapshot.timestamp = at;
            snapshot.processes = std::move(*rows);
            return snapshot;
        };
    }

    // No value: the live readings again.
    void set(std::optional<std::vector<ProcessRow>> rows) {
        std::lock_guard guard(lock_);
        rows_ = std::move(rows);
    }
    std::optional<std::vector<ProcessRow>> get() {
        std::lock_guard guard(lock_);
        return rows_;
    }

    // Hands `rows` to `monitor` as its next reading (a sample already under
    // way may come first).
    void feed(Monitor& monitor, const std::vector<ProcessRow>& rows) {
        set(rows);
        for (int attempt = 0; attempt < 3 && monitor.processes().processes != rows; ++attempt) {
            QSignalSpy spy(&monitor, &Monitor::processesChanged);
            monitor.sampleProcesses();
            QVERIFY(spy.wait(10000));
        }
        QVERIFY(monitor.processes().processes == rows);
    }

  private:
    std::mutex lock_;
    std::optional<std::vector<ProcessRow>> rows_;
};

} // namespace tolvane::pagestest
