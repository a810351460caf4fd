// The command-line modes over the measurement record: the summary report and
// the CSV export of every stored row. They read the day files as they are and
// take no lock, so they can run beside a running app.
#include "monitor/MeasurementModes.hpp"

#include "base/Files.hpp"
#include "base/Time.hpp"
#include "measurements/MeasurementStore.hpp"
#include "measurements/MeasurementSummary.hpp"
#include "measurements/MinuteRow.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace tolvane::MeasurementModes {

namespace {

constexpr std::string_view summaryOption = "--measurement-summary";
constexpr std::string_view exportOption = "--export-measurements";

// An export is the user's own file, readable like any document they save.
constexpr unsigned exportMode = 0644;

Outcome failure(int error) { return {1, "Error: " + Files::describeError(error) + "\n"}; }

} // namespace

std::optional<Outcome> run(const std::vector<std::string>& arguments, const std::string& folder) {
    const auto has = [&](std::string_view option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    const MeasurementStore store(folder);
    if (has(summaryOption)) {
        const auto rows = store.rows(distantPast);
        return Outcome{0, MeasurementSummary::report(rows, store.directory()) + "\n"};
    }

    const auto option = std::find(arguments.begin(), arguments.end(), exportOption);
    if (option == arguments.end() || option + 1 == arguments.end()) return std::nullopt;
    const std::string& given = *(option + 1);
    if (given.empty()) return failure(ENOENT);
    std::error_code error;
    const std::string path = std::filesystem::absolute(given, error).string();
    if (error) return failure(error.value());

    const auto rows = store.rows(distantPast);
    std::string text = MinuteRow::header + "\n";
    for (const auto& row : rows) text += row.csv() + "\n";
    errno = 0;
    if (!Files::writeAtomically(path, text, exportMode)) return failure(errno != 0 ? errno : EIO);
    return Outcome{0, std::to_string(rows.size()) + " rows -> " + path + "\n"};
}

} // namespace tolvane::MeasurementModes
