// Recognises builds, compilations and test runs in one process reading:
// one job per process tree, with a fixed label that reaches the measurement
// files and the agent hub as text.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTable.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct HeavyJob {
    std::string kind; // the label, e.g. "Xcode build", "Biên dịch", "npm test"
    int32_t pid = 0;  // the process that represents the job
    bool operator==(const HeavyJob&) const = default;
};

namespace HeavyJobDetector {

// The label of the heavy job this one process is, if any. Compilers,
// assemblers and linkers (of every toolchain, see
// DevProcessClassifier::isCompiler) are a job while they use 20 % CPU or
// more.
std::optional<std::string> kind(const ProcessRecord& record, double cpu);

// One job per tree (the outermost labelled process), ascending pid; a pid
// without a CPU figure counts 0 %. The busy compilers of one build are one
// job whatever its parallelism: those below one build tool (make, ninja,
// cmake, meson, cargo, go, Gradle, Bazel, xcodebuild, a package manager
// running a build script; the outermost where builds nest), represented by
// that tool; without one, those whose chains of compiler drivers share a
// parent, represented by the lowest pid.
std::vector<HeavyJob> jobs(const ProcessTable& table);

} // namespace HeavyJobDetector
} // namespace tolvane
