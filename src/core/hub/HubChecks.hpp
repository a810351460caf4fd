// The two questions the agent hub asks the operating system while it expires
// agents and slots: does a process still run as the same process of this user,
// and which heavy jobs run below it. Passed in as functions so the hub's logic
// can be tested with any pair.
#pragma once

#include "processes/ProcessIdentity.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tolvane {

struct HubChecks {
    // Whether the process still runs as the same process of the calling user.
    std::function<bool(const ProcessIdentity&)> isAlive;
    // Display kinds ("Xcode build", …) of the heavy jobs among the process's
    // descendants; empty when none or when it is not the same process any more.
    std::function<std::vector<std::string>(const ProcessIdentity&)> heavyJobsUnder;

    // The probes built on the live process table (both safe from any thread).
    static HubChecks live();
};

} // namespace tolvane
