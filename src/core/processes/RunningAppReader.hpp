// The user's running desktop applications for the process analysis, found
// among the records of the analysis's own reading, so one tick walks /proc
// once: the systemd application units of the user's processes resolved to
// their desktop entries, and the frontmost mark.
#pragma once

#include "platform/RunningApps.hpp"
#include "processes/ProcessRecord.hpp"
#include "processes/ProcessSnapshot.hpp"

#include <optional>
#include <vector>

namespace tolvane {

class RunningAppReader final {
  public:
    explicit RunningAppReader(
        platform::Root root = platform::Root(),
        platform::RunningApps::Environment environment = platform::RunningApps::Environment::current());

    // The applications among `records` (one reading of the table, at `now`),
    // in the order of their main processes' pids; none marked frontmost.
    std::vector<RunningApp> list(const std::vector<ProcessRecord>& records, TimePoint now);

    // Marks the app whose pid is `frontmost`, or, when none has it, the app
    // whose unit holds that process (a helper that owns the windows); every
    // other app is unmarked.
    void markFrontmost(std::vector<RunningApp>& apps, std::optional<int32_t> frontmost) const;

    const platform::RunningApps::Scanner& scanner() const { return scanner_; }

  private:
    platform::RunningApps::Scanner scanner_;
};

} // namespace tolvane
