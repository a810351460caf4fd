// The command-line modes over the measurement record: --measurement-summary
// prints the summary, --export-measurements <file> writes every row as CSV.
// Decided before anything else of the app exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane::MeasurementModes {

struct Outcome {
    int exitCode = 0;
    std::string output; // for standard output, line break included
};

// None when no mode applies (the app starts normally). `arguments` are the
// whole argument list, program name first; `folder` the measurement folder.
std::optional<Outcome> run(const std::vector<std::string>& arguments, const std::string& folder);

} // namespace tolvane::MeasurementModes
