// The measurement folder: day files, the writer lock, retention.
#include "measurements/MeasurementStore.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/Text.hpp"

#include <algorithm>

namespace tolvane {

// Keeps minute rows in one CSV file per local day. append takes the lock, picks the file from the
// row's own minute, and creates it with a header or extends it; only creating a file triggers
// prune. Reading and pruning both go through files, which lets only names accepted by
// isDayFileName pass. rows needs no lock.
std::string MeasurementStore::defaultDirectory() { return platform::DataPaths::measurements(); }

std::string MeasurementStore::dayFormat(TimePoint t) { return Time::localDay(t); }

bool MeasurementStore::isDayFileName(std::string_view name, std::string_view extension) {
    // Ten characters of date, a dot and the extension: 14 for "csv". The size check also keeps the
    // indexing below in range. Only the shape is tested, so "2026-99-99.csv" passes.
    if (name.size() != 11 + extension.size()) return false;
    for (size_t i = 0; i < 10; ++i) {
        const char c = name[i];
        const bool dash = i == 4 || i == 7;
        if (dash ? c != '-' : (c < '0' || c > '9')) return false;
    }
    return name[10] == '.' && name.substr(11) == extension;
}

MeasurementStore::MeasurementStore(std::string directory) : directory_(std::move(directory)) {}

bool MeasurementStore::acquireLock() {
    if (lock_.held()) return true;
    Files::ensureDirectory(directory_, 0700);
    // Never waits: a second instance simply does not write.
    return lock_.acquire(Files::join(directory_, ".lock"), 0.0) == FileLock::Outcome::locked;
}

void MeasurementStore::append(const MinuteRow& row) {
    if (!acquireLock()) return;
    Files::ensureDirectory(directory_, 0700);
    const std::string file = Files::join(directory_, dayFormat(row.minute) + ".csv");
    const std::string line = row.csv() + "\n";
    if (Files::exists(file)) {
        upgradeHeader(file);
        // appendLine first ends a line that was cut short.
        Files::appendLine(file, line, 0600);
        return;
    }
    // Header and first row are written together. If the file appeared since the check above,
    // creation fails and the row is appended instead.
    if (Files::createExclusively(file, MinuteRow::header + "\n" + line)) prune();
    else if (Files::exists(file)) Files::appendLine(file, line, 0600);
}

void MeasurementStore::upgradeHeader(const std::string& file) {
    const auto text = Files::read(file);
    if (!text) return;
    const size_t lf = text->find('\n');
    if (lf == std::string::npos) return;
    const std::string_view first = std::string_view(*text).substr(0, lf);
    if (!first.starts_with("minute,")) return;
    if (first == MinuteRow::header) return;
    // Only the header changes. The text from the line feed on is kept, so rows with fewer columns
    // stay as they are, and MinuteRow::fromCSV accepts both widths.
    Files::writeAtomically(file, MinuteRow::header + text->substr(lf), 0600);
}

std::vector<std::string> MeasurementStore::files() const {
    std::vector<std::string> names;
    for (auto& name : Files::list(directory_))
        if (isDayFileName(name, "csv")) names.push_back(std::move(name));
    // Year, month and day have fixed widths, so sorting by name is sorting by date; prune relies
    // on this order.
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& name : names) paths.push_back(Files::join(directory_, name));
    return paths;
}

void MeasurementStore::prune() const { Files::pruneOldest(files(), size_t(maxDays), maxBytes); }

std::vector<MinuteRow> MeasurementStore::rows(TimePoint since) const {
    // The previous local day's file may hold rows after `since` when it lies
    // just after midnight; a time before 1970 reads everything.
    const std::string firstDay = since - 86400 > 0 ? dayFormat(since - 86400) : std::string();
    std::vector<MinuteRow> out;
    for (const auto& path : files()) {
        const std::string name = Text::lastPathComponent(path);
        // Dates compare as text. The empty string sorts before every name, so nothing is skipped
        // then.
        if (name.substr(0, 10) < firstDay) continue;
        const auto text = Files::read(path);
        if (!text) continue;
        for (auto line : Text::split(*text, '\n')) {
            if (line.empty()) continue;
            auto row = MinuteRow::fromCSV(line);
            if (row && row->minute >= since) out.push_back(std::move(*row));
        }
    }
    // Rows can be out of order within a file, for example after the clock was set back. Equal
    // minutes keep their stored order.
    std::stable_sort(out.begin(), out.end(),
                     [](const MinuteRow& a, const MinuteRow& b) { return a.minute < b.minute; });
    return out;
}

} // namespace tolvane
