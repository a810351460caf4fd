// Work sessions and the report of stored minute rows.
#include "measurements/MeasurementSummary.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;

namespace {

// Minute rows built in memory go through MeasurementSummary::sessions() and report(), and the
// results are compared with figures worked out by hand. The row() helper fills the fields most
// tests vary, and swap figures are set on the row afterwards. The session tests check how rows are
// ordered, split and totalled. The report test checks the exact Vietnamese text, so a change of
// wording or spacing there must be made here too.
MinuteRow row(TimePoint minute, int64_t heavy = 0, bool strained = false, std::string suspect = {}) {
    MinuteRow r;
    r.minute = minute;
    r.heavyJobs = heavy;
    r.strained = strained;
    r.suspect = std::move(suspect);
    return r;
}

// A whole minute on the hour, so sums such as t0 + 60 stay on minute boundaries and the report
// prints 09:00 in UTC.
const TimePoint t0 = 1772355600; // 2026-03-01T09:00:00Z

// Ends every expected report below, even the empty one, and has no final newline. It is a
// std::string so that a string literal can be joined to it with +.
const std::string closing =
    "\"Căng\" tạm định nghĩa: áp lực bộ nhớ từ mức cảnh báo, hoặc swap vào và ra từ 20 MB trong một phút.\n"
    "\"Có thể liên quan\" chỉ là tương quan, không chứng minh nguyên nhân.";

} // namespace

TEST(MeasurementSummary, SessionsSplitOnlyAfterPausesLongerThanTheGap) {
    struct Case {
        std::vector<TimePoint> minutes;
        size_t sessions;
    };
    // The gap is measured between the starts of neighbouring rows after sorting. A distance of
    // exactly 1800 s keeps one session and 1801 s splits it. In the third case the sorted offsets
    // are 0, 60 and 1860, so the widest step is 1800.
    const Case cases[] = {
        {{t0, t0 + 1800}, 1},          {{t0, t0 + 1801}, 2},
        {{t0 + 1860, t0, t0 + 60}, 1}, // out of order
        {{t0 + 5000, t0, t0 + 60}, 2}, {{}, 0},
    };
    for (const auto& c : cases) {
        std::vector<MinuteRow> rows;
        for (auto m : c.minutes) rows.push_back(row(m));
        EXPECT_EQ(MeasurementSummary::sessions(rows, 1800).size(), c.sessions);
    }
    const auto split = MeasurementSummary::sessions({row(t0 + 5000), row(t0 + 60), row(t0)}, 1800);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].start, t0);
    // A session ends when its last minute is over: the last row starts at t0 + 60, so the end is
    // t0 + 120.
    EXPECT_EQ(split[0].end, t0 + 120);
    EXPECT_EQ(split[0].minutes, 2);
    EXPECT_EQ(split[1].start, t0 + 5000);
    EXPECT_EQ(split[1].end, t0 + 5060);
}

TEST(MeasurementSummary, CountsStrainOverlapsSwapAndSuspects) {
    std::vector<MinuteRow> rows;
    // Two or more heavy jobs in a minute are an overlap. Minutes 1 and 2 form one episode, the
    // single job in minute 3 ends it, and minute 4 opens a second.
    const int64_t heavy[] = {0, 2, 3, 1, 2};
    for (int i = 0; i < 5; ++i) rows.push_back(row(t0 + 60 * i, heavy[i]));
    rows[0].strained = true; // resident: no heavy job
    rows[3].strained = true; // one heavy job
    rows[0].swapInMB = 4.5;
    rows[4].swapOutMB = 6.4;
    rows[1].suspect = "Docker +300 MB";
    rows[2].suspect = "Trình duyệt +500 MB";
    rows[3].suspect = "Docker +120 MB";
    auto s = MeasurementSummary::sessions(rows, 1800);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].strainedMinutes, 2);
    EXPECT_EQ(s[0].strainedWithHeavy, 1);
    EXPECT_EQ(s[0].strainedResident, 1);
    EXPECT_EQ(s[0].overlapEpisodes, 2);
    EXPECT_EQ(s[0].maxHeavyJobs, 3);
    EXPECT_DOUBLE_EQ(s[0].swapIOMB, 10.9);
    // The growth is cut from the text before counting, so +300 MB and +120 MB both count for
    // Docker. Rows 1 and 2 are not strained, yet their suspects count as well.
    EXPECT_EQ(s[0].suspects, (std::vector<std::string>{"Docker (2)", "Trình duyệt (1)"}));

    // A first row with two heavy jobs starts an episode; five names give three entries.
    std::vector<MinuteRow> more;
    for (int i = 0; i < 5; ++i) more.push_back(row(t0 + 60 * i, 2, true, "N" + std::to_string(i) + " +100 MB"));
    // This text has no growth part but still counts under the same name, which lifts N4 to two and
    // puts it ahead of the names seen once.
    more.push_back(row(t0 + 300, 0, true, "N4"));
    s = MeasurementSummary::sessions(more, 1800);
    EXPECT_EQ(s[0].overlapEpisodes, 1);
    ASSERT_EQ(s[0].suspects.size(), 3u);
    EXPECT_EQ(s[0].suspects[0], "N4 (2)");
}

TEST(MeasurementSummary, ReportText) {
    test::ScopedEnv tz("TZ", "UTC");
    // Makes the C library take up the zone just set, since the report prints local times.
    tzset();
    std::vector<MinuteRow> rows{row(t0), row(t0 + 60, 2, true, "Docker +350 MB")};
    rows[0].swapInMB = 4;
    rows[1].swapOutMB = 6.9; // 10.9 MB prints as 10
    EXPECT_EQ(MeasurementSummary::report(rows, "/tmp/m"), "Tolvane: tóm tắt đo (2 phút, 1 buổi). Dữ liệu: /tmp/m\n"
                                                          "\n"
                                                          "Buổi 01/03/2026 09:00 đến 01/03/2026 09:02: 2 phút đo\n"
                                                          "  Căng: 1 phút (có việc nặng: 1, thường trú: 0)\n"
                                                          "  Việc nặng chồng nhau: 1 lần, nhiều nhất 2 việc cùng lúc\n"
                                                          "  Swap vào và ra: 10 MB\n"
                                                          "  Có thể liên quan: Docker (1)\n"
                                                          "\n" +
                                                              closing);

    // A one-row session with no suspects, and a hand-edited non-finite swap figure.
    MinuteRow odd = row(t0);
    // NaN has no integer value, so the report must deal with it before printing whole megabytes;
    // the expected text shows 0.
    odd.swapInMB = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(MeasurementSummary::report({odd}, "/m"), "Tolvane: tóm tắt đo (1 phút, 1 buổi). Dữ liệu: /m\n\n"
                                                       "Buổi 01/03/2026 09:00 đến 01/03/2026 09:01: 1 phút đo\n"
                                                       "  Căng: 0 phút (có việc nặng: 0, thường trú: 0)\n"
                                                       "  Việc nặng chồng nhau: 0 lần, nhiều nhất 0 việc cùng lúc\n"
                                                       "  Swap vào và ra: 0 MB\n\n" +
                                                           closing);
    // With no rows the heading shows zeros and the closing text follows directly, with no session
    // block.
    EXPECT_EQ(MeasurementSummary::report({}, "/m"), "Tolvane: tóm tắt đo (0 phút, 0 buổi). Dữ liệu: /m\n\n" + closing);
    tzset();
}
