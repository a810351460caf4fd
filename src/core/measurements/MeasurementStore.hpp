// The measurement folder: one CSV file of minute rows per local day, a lock
// file that makes one process the only writer, and the retention that keeps
// the folder small.
#pragma once

#include "base/FileLock.hpp"
#include "base/Format.hpp"
#include "measurements/MinuteRow.hpp"
#include "base/Time.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

class MeasurementStore final {
  public:
    static constexpr int maxDays = 14;
    static constexpr uint64_t maxBytes = 5 * Format::bytesPerMB; // while two or more files remain

    // TOLVANE_MEASUREMENTS_DIR when set and not empty, else the data folder's
    // "measurements"; evaluated on every call.
    static std::string defaultDirectory();

    // "yyyy-MM-dd" of the local day: the names of the day files here and in
    // the incident folder.
    static std::string dayFormat(TimePoint t);

    // True for names like "2026-03-01.csv" (with `extension` "csv"): the only
    // files the stores read, list or delete, since the folder may be one the
    // user also keeps other files in.
    static bool isDayFileName(std::string_view name, std::string_view extension);

    // Touches nothing on disk.
    explicit MeasurementStore(std::string directory = defaultDirectory());
    MeasurementStore(const MeasurementStore&) = delete;
    MeasurementStore& operator=(const MeasurementStore&) = delete;

    const std::string& directory() const { return directory_; }

    // Takes the folder's single-writer lock without waiting; true while this
    // store holds it. Held until the store is destroyed.
    bool acquireLock();

    // Appends the row to the file of its own minute's local day, when this
    // store holds (or can now take) the lock; otherwise the row is dropped.
    void append(const MinuteRow& row);

    // Every stored row whose minute is at or after `since`, oldest first.
    std::vector<MinuteRow> rows(TimePoint since) const;

    // Paths of the day files, oldest day first.
    std::vector<std::string> files() const;

    // Keeps at most maxDays files and, while two or more remain, maxBytes.
    void prune() const;

    // Replaces an outdated header line (an older column set) with the current one.
    static void upgradeHeader(const std::string& file);

  private:
    std::string directory_;
    FileLock lock_;
};

} // namespace tolvane
