// Minute rows: the CSV line, the header and the lenient reader.
#include "measurements/MinuteRow.hpp"

#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// One example row and its expected CSV line are checked in both directions, then the reader is
// tried on damaged and older lines. Writing rounds the numbers, so a row read back equals the
// rounded row and not the original. The text columns are cleaned on writing so that a line always
// splits into the same columns. The at() helper dereferences the parsed time unchecked, so it must
// be given a valid UTC time.
TimePoint at(const char* iso) { return *MinuteRow::parseIso(iso); }

MinuteRow exampleRow() {
    MinuteRow r;
    r.minute = at("2026-03-01T09:41:00Z");
    r.pressure = 1;
    r.swapInMB = 12.34;
    r.swapOutMB = 0;
    r.compressionsPerSec = 250.4;
    r.decompressionsPerSec = 30;
    r.pageoutMB = 1.26;
    r.swapUsedGB = 2.346;
    r.ramUsedPercent = 87.6;
    r.wiredGB = 1.5;
    r.heavyJobs = 2;
    r.heavyKinds = "Docker build+Xcode build";
    r.strained = true;
    r.suspect = "Claude Code (app) +350 MB";
    r.mainLagMs = 120.4;
    r.timerLagMs = 3;
    r.sampleGapS = 5.04;
    return r;
}

const char* exampleLine = "2026-03-01T09:41:00Z,1,12.3,0.0,250,30,1.3,2.35,88,1.50,2,\"Docker build+Xcode build\",1,"
                          "\"Claude Code (app) +350 MB\",120,3,5.0";

} // namespace

TEST(MinuteRow, WritesTheDocumentedLineWhateverTheLocale) {
    EXPECT_EQ(exampleRow().csv(), exampleLine);
    // A decimal comma in the process locale must not leak into the files.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        // Under these locales printf-style output would give 12,3 for 12.3, and the extra comma
        // would shift the columns after it. The check is skipped on a machine that has neither
        // locale.
        EXPECT_EQ(exampleRow().csv(), exampleLine);
        // The locale belongs to the whole process, so it is put back to "C" for the tests that run
        // later.
        std::setlocale(LC_ALL, "C");
    }
    // Sixteen commas mean seventeen columns, the same number as in the example line.
    EXPECT_EQ(std::count(MinuteRow::header.begin(), MinuteRow::header.end(), ','), 16);
}

TEST(MinuteRow, ReadsBackWhatItWritesAtTheWrittenPrecision) {
    const auto back = MinuteRow::fromCSV(exampleLine);
    ASSERT_TRUE(back);
    // The fields changed below are those that lose digits in the file. The others, such as wiredGB
    // at 1.5, come back unchanged.
    MinuteRow expected = exampleRow();
    expected.swapInMB = 12.3;
    expected.compressionsPerSec = 250;
    expected.pageoutMB = 1.3;
    expected.swapUsedGB = 2.35;
    expected.ramUsedPercent = 88;
    expected.mainLagMs = 120;
    expected.sampleGapS = 5.0;
    EXPECT_EQ(*back, expected);
}

TEST(MinuteRow, TextColumnsAreQuotedAndCannotSplitTheLine) {
    MinuteRow r = exampleRow();
    r.heavyKinds.clear();
    r.suspect.clear();
    // Empty texts are written as nothing at all, without quotes, between their commas.
    EXPECT_NE(r.csv().find(",2,,1,,120,"), std::string::npos) << r.csv();
    EXPECT_EQ(MinuteRow::fromCSV(r.csv())->suspect, "");

    struct Case {
        std::string suspect, written, readBack;
    };
    // Inner double quotes become single ones, and a comma may stay because the field is quoted.
    // Control characters turn into one space each, so \r\t gives two spaces.
    const Case cases[] = {
        {"say \"hi\" +100 MB", "\"say 'hi' +100 MB\"", "say 'hi' +100 MB"},
        {"Claude Code (a,b) +120 MB", "\"Claude Code (a,b) +120 MB\"", "Claude Code (a,b) +120 MB"},
        // A project folder named with a line break or other control characters.
        {"Claude Code (x\ny\r\tz\x01) +300 MB", "\"Claude Code (x y  z ) +300 MB\"", "Claude Code (x y  z ) +300 MB"},
    };
    for (const auto& c : cases) {
        r.suspect = c.suspect;
        const std::string line = r.csv();
        EXPECT_NE(line.find(c.written), std::string::npos) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        const auto back = MinuteRow::fromCSV(line);
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(back->suspect, c.readBack);
        EXPECT_EQ(back->sampleGapS, 5.0); // the columns after the text are still in place
    }
}

TEST(MinuteRow, LenientReaderTable) {
    // Fourteen fields, the last one an empty suspect after the final comma. Appending ",7"
    // therefore makes fifteen.
    const std::string old14 = "2026-03-01T09:41:00Z,2,1.5,0.5,10,20,0.1,1.00,50,2.00,1,\"Go build\",1,";
    struct Case {
        std::string line;
        bool parses;
    };
    // A line needs exactly 14 or 17 fields, a valid time and a whole number for the pressure. The
    // broken pressure lines have 14 fields, so the count is not what rejects them. The
    // twenty-digit value does not fit in 64 bits.
    const Case cases[] = {
        {old14, true},
        {old14 + ",7", false},        // 15 fields
        {old14 + ",7,8", false},      // 16 fields
        {old14 + ",7,8,9", true},     // 17 fields
        {old14 + ",7,8,9,10", false}, // 18 fields
        {MinuteRow::header, false},
        {"minute,pressure,swap_in_mb,swap_out_mb,compressions_per_s,decompressions_per_s,pageout_mb,swap_used_gb,"
         "ram_used_pct,wired_gb,heavy_jobs,heavy_kinds,strained,suspect",
         false}, // the older header
        {"2026-03-01T09:41:00Z,x,1,1,1,1,1,1,1,1,1,,1,", false},
        {"2026-03-01T09:41:00Z,,1,1,1,1,1,1,1,1,1,,1,", false},
        {"2026-03-01T09:41:00Z,+-1,1,1,1,1,1,1,1,1,1,,1,", false},
        {"2026-03-01T09:41:00Z,99999999999999999999,1,1,1,1,1,1,1,1,1,,1,", false},
        {"2026-03-01 09:41:00,1,1,1,1,1,1,1,1,1,1,,1,", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MinuteRow::fromCSV(c.line).has_value(), c.parses) << c.line;

    const auto old = MinuteRow::fromCSV(old14);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->pressure, 2);
    EXPECT_EQ(old->heavyKinds, "Go build");
    EXPECT_TRUE(old->strained);
    // The three lag columns are absent from a 14-field line and read as 0.
    EXPECT_EQ(old->mainLagMs, 0);
    EXPECT_EQ(old->timerLagMs, 0);
    EXPECT_EQ(old->sampleGapS, 0);

    // Outside the time and pressure, a bad number costs its own column and not the row: x and y
    // read as 0. A leading plus is accepted, while the word true does not count as strained.
    const auto lenient = MinuteRow::fromCSV("2026-03-01T09:41:00Z,+1,x,0.5,10,20,0.1,1.00,50,2.00,y,,true,");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->pressure, 1);
    EXPECT_EQ(lenient->swapInMB, 0);
    EXPECT_EQ(lenient->swapOutMB, 0.5);
    EXPECT_EQ(lenient->heavyJobs, 0);
    EXPECT_FALSE(lenient->strained);
}

TEST(MinuteRow, IsoWritesWholeSecondsInUTC) {
    // The fraction is cut off, not rounded: 0.9 s past the minute still prints 00 seconds.
    EXPECT_EQ(MinuteRow::iso(at("2026-03-01T09:41:00Z") + 0.9), "2026-03-01T09:41:00Z");
    EXPECT_FALSE(MinuteRow::parseIso("2026-03-01T09:41:00"));
    EXPECT_FALSE(MinuteRow::parseIso("01/03/2026 09:41"));
}
