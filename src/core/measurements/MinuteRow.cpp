// One minute of measurements and its CSV line.
#include "measurements/MinuteRow.hpp"

#include "base/Numbers.hpp"
#include "base/Text.hpp"

#include <vector>

namespace tolvane {

// Converts a minute row to a CSV line and back. The column order is fixed in three places that
// must agree: this header, the sequence of writes in csv, and the field indexes in fromCSV.
// Numbers are rounded on writing, so a row read back may differ slightly from the one in memory.
// MeasurementStore also compares this text with a file's first line to decide whether to replace
// it.
const std::string MinuteRow::header =
    "minute,pressure,swap_in_mb,swap_out_mb,compressions_per_s,decompressions_per_s,pageout_mb,swap_used_gb,"
    "ram_used_pct,wired_gb,heavy_jobs,heavy_kinds,strained,suspect,main_lag_ms,timer_lag_ms,sample_gap_s";

namespace {

// Text columns: empty stays empty (two commas meet); otherwise quoted, with
// double quotes turned into apostrophes. Line breaks and other control
// characters become spaces so a folder name can never split or forge a row.
void appendText(std::string& out, std::string_view text) {
    if (text.empty()) return;
    std::string clean = Text::singleLine(Text::sanitizeUTF8(text));
    for (char& c : clean)
        if (c == '"') c = '\'';
    out += '"';
    out += clean;
    out += '"';
}

// Text that does not parse becomes 0, so one damaged figure does not cost the whole row.
double lenientDouble(std::string_view text) { return Numbers::parseDouble(text).value_or(0); }

} // namespace

std::string MinuteRow::iso(TimePoint t) { return Time::iso8601(t); }

std::optional<TimePoint> MinuteRow::parseIso(std::string_view text) { return Time::parseISO8601(text); }

std::string MinuteRow::csv() const {
    std::string out;
    out.reserve(160);
    const auto field = [&out](const std::string& s) {
        out += s;
        out += ',';
    };
    field(iso(minute));
    field(Numbers::formatInteger(pressure));
    field(Numbers::formatFixed(swapInMB, 1));
    field(Numbers::formatFixed(swapOutMB, 1));
    field(Numbers::formatFixed(compressionsPerSec, 0));
    field(Numbers::formatFixed(decompressionsPerSec, 0));
    field(Numbers::formatFixed(pageoutMB, 1));
    field(Numbers::formatFixed(swapUsedGB, 2));
    field(Numbers::formatFixed(ramUsedPercent, 0));
    field(Numbers::formatFixed(wiredGB, 2));
    field(Numbers::formatInteger(heavyJobs));
    // appendText writes no comma, not even for empty text, so the separator is added here to keep
    // the columns in place.
    appendText(out, heavyKinds);
    out += ',';
    field(strained ? "1" : "0");
    appendText(out, suspect);
    out += ',';
    field(Numbers::formatFixed(mainLagMs, 0));
    field(Numbers::formatFixed(timerLagMs, 0));
    // The last column has no comma after it; one more would make 18 fields, which fromCSV rejects.
    out += Numbers::formatFixed(sampleGapS, 1);
    return out;
}

// Splits the line, then checks the width. For example, 0,"a,b",1 gives the three fields 0, a,b and
// 1.
std::optional<MinuteRow> MinuteRow::fromCSV(std::string_view line) {
    // A quote flips the inside-quotes flag and is dropped; commas inside
    // quotes belong to the field.
    std::vector<std::string> fields;
    fields.reserve(17);
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // field.
            current.clear();
        } else {
            current += c;
        }
    }
    fields.push_back(std::move(current));
    // Lines of 14 fields end at the suspect and lack the two lags and the sample gap.
    if (fields.size() != 14 && fields.size() != 17) return std::nullopt;

    MinuteRow row;
    const auto minute = parseIso(fields[0]);
    // Minute and pressure are strict: without them the row is refused, which also drops the header
    // line.
    if (!minute) return std::nullopt;
    row.minute = *minute;
    const auto pressure = Numbers::parseInteger(fields[1]);
    if (!pressure) return std::nullopt;
    row.pressure = *pressure;
    row.swapInMB = lenientDouble(fields[2]);
    row.swapOutMB = lenientDouble(fields[3]);
    row.compressionsPerSec = lenientDouble(fields[4]);
    row.decompressionsPerSec = lenientDouble(fields[5]);
    row.pageoutMB = lenientDouble(fields[6]);
    row.swapUsedGB = lenientDouble(fields[7]);
    row.ramUsedPercent = lenientDouble(fields[8]);
    row.wiredGB = lenientDouble(fields[9]);
    row.heavyJobs = Numbers::parseInteger(fields[10]).value_or(0);
    row.heavyKinds = fields[11];
    row.strained = fields[12] == "1";
    row.suspect = fields[13];
    if (fields.size() == 17) {
        row.mainLagMs = lenientDouble(fields[14]);
        row.timerLagMs = lenientDouble(fields[15]);
        row.sampleGapS = lenientDouble(fields[16]);
    }
    return row;
}

} // namespace tolvane
