// Work sessions and the report of the stored minute rows.
#include "measurements/MeasurementSummary.hpp"

#include "measurements/MeasurementRecorder.hpp"
#include "base/Numbers.hpp"

#include <algorithm>
#include <map>

namespace tolvane::MeasurementSummary {

namespace {

// Condenses minute rows into work sessions and prints them. report calls sessions with a pause
// limit of 30 minutes; sessions sorts the rows, cuts them at longer pauses and passes each group
// to summarize, which does the counting. Groups must be in time order and not empty, because
// summarize reads the first and last row and compares neighbours. Nothing is kept between calls.
WorkSessionSummary summarize(const std::vector<MinuteRow>& group) {
    WorkSessionSummary s;
    s.start = group.front().minute;
    s.end = group.back().minute + 60;
    // Counts rows, not elapsed time: two rows at 0 and 1800 give 2 minutes, although the session
    // runs from 0 to 1860.
    s.minutes = int64_t(group.size());
    int64_t previous = 0;
    // Name → (count, first position) so equal counts keep their first-seen order.
    std::map<std::string, std::pair<int64_t, size_t>> counts;
    for (const auto& row : group) {
        if (row.strained) {
            ++s.strainedMinutes;
            if (row.heavyJobs > 0) ++s.strainedWithHeavy;
            else ++s.strainedResident;
        }
        // Counts only the step up to two or more jobs. Rows with 1, 2, 3, 1, 2 jobs give two
        // episodes. Starting from 0, a session that opens with two jobs counts one.
        if (row.heavyJobs >= 2 && previous < 2) ++s.overlapEpisodes;
        previous = row.heavyJobs;
        s.maxHeavyJobs = std::max(s.maxHeavyJobs, row.heavyJobs);
        s.swapIOMB += row.swapInMB + row.swapOutMB;
        if (!row.suspect.empty()) {
            // The name is what comes before the growth (" +350 MB").
            const size_t cut = row.suspect.find(" +");
            std::string name = cut == std::string::npos ? row.suspect : row.suspect.substr(0, cut);
            // The size is taken before the insertion, so the first name gets position 0 and the
            // next 1. For a known name try_emplace changes nothing, and only the count goes up.
            auto [it, inserted] = counts.try_emplace(std::move(name), 0, counts.size());
            ++it->second.first;
        }
    }
    std::vector<std::pair<std::string, std::pair<int64_t, size_t>>> ranked(counts.begin(), counts.end());
    // Highest count first, then first seen. Positions are unique, so the order is fully
    // determined.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.second.first != b.second.first) return a.second.first > b.second.first;
        return a.second.second < b.second.second;
    });
    for (size_t i = 0; i < ranked.size() && i < 3; ++i)
        s.suspects.push_back(ranked[i].first + " (" + Numbers::formatInteger(ranked[i].second.first) + ")");
    return s;
}

std::string dateText(TimePoint t) { return Time::formatLocal(t, "%d/%m/%Y %H:%M"); }

std::string integer(long long v) { return Numbers::formatInteger(v); }

} // namespace

std::vector<WorkSessionSummary> sessions(std::vector<MinuteRow> rows, double gap) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MinuteRow& a, const MinuteRow& b) { return a.minute < b.minute; });
    std::vector<WorkSessionSummary> out;
    std::vector<MinuteRow> group;
    for (auto& row : rows) {
        // Measured between the starts of neighbouring rows, and a pause of exactly the limit does
        // not split. With 1800, rows at 0 and 1800 share a session; rows at 0 and 1860 do not.
        if (!group.empty() && row.minute - group.back().minute > gap) {
            out.push_back(summarize(group));
            group.clear();
        }
        group.push_back(std::move(row));
    }
    // The loop closes a group only when a later row follows, so the last one is added here. Empty
    // input gives no sessions.
    if (!group.empty()) out.push_back(summarize(group));
    return out;
}

std::string report(const std::vector<MinuteRow>& rows, const std::string& folder) {
    // The row count in the heading covers the rows as passed in, while the session count comes
    // from this list.
    const auto list = sessions(rows, 1800);
    std::vector<std::string> lines;
    lines.push_back("Tolvane: tóm tắt đo (" + integer((long long)rows.size()) + " phút, " +
                    integer((long long)list.size()) + " buổi). Dữ liệu: " + folder);
    lines.emplace_back();
    for (const auto& s : list) {
        lines.push_back("Buổi " + dateText(s.start) + " đến " + dateText(s.end) + ": " + integer(s.minutes) +
                        " phút đo");
        lines.push_back("  Căng: " + integer(s.strainedMinutes) + " phút (có việc nặng: " +
                        integer(s.strainedWithHeavy) + ", thường trú: " + integer(s.strainedResident) + ")");
        lines.push_back("  Việc nặng chồng nhau: " + integer(s.overlapEpisodes) + " lần, nhiều nhất " +
                        integer(s.maxHeavyJobs) + " việc cùng lúc");
        // A hand-edited file may hold values that are not finite: they print as 0.
        lines.push_back("  Swap vào và ra: " + integer(Numbers::toInt64(s.swapIOMB, 0)) + " MB");
        if (!s.suspects.empty()) {
            std::string joined;
            for (const auto& entry : s.suspects) {
                if (!joined.empty()) joined += ", ";
                joined += entry;
            }
            lines.push_back("  Có thể liên quan: " + joined);
        }
        lines.emplace_back();
    }
    lines.push_back("\"Căng\" tạm định nghĩa: áp lực bộ nhớ từ mức cảnh báo, hoặc swap vào và ra từ " +
                    integer(Numbers::toInt64(MeasurementRecorder::strainSwapMB)) + " MB trong một phút.");
    lines.push_back("\"Có thể liên quan\" chỉ là tương quan, không chứng minh nguyên nhân.");
    std::string out;
    // Line feeds go between lines only, so the text ends without one.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace tolvane::MeasurementSummary
