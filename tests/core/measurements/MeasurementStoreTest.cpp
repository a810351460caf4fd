// The measurement folder: day files, the single-writer lock, header upgrade,
// retention and reading rows back.
#include "measurements/MeasurementStore.hpp"

#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;
using tolvane::test::TempDir;

namespace {

// Day names depend on the local time zone; pin one for every test.
class MeasurementStoreTest : public ::testing::Test {
  protected:
    // ScopedEnv only changes the environment. tzset makes the C library read TZ again, and fixture
    // members are built before SetUp runs, so TZ is already UTC here. Without it a day name could
    // still follow the zone of the machine.
    void SetUp() override { tzset(); }
    void TearDown() override { tzset(); }
    test::ScopedEnv tz_{"TZ", "UTC"};
    TempDir tmp_;
    // Must stay below tmp_, because members are initialised in declaration order and this one uses
    // its path. It is only a name at this point, which lets tests see the store create the folder
    // itself.
    std::string dir_ = tmp_.path() + "/m";
};

// The parse result is dereferenced unchecked, so pass only well-formed timestamps.
TimePoint at(const char* iso) { return *MinuteRow::parseIso(iso); }

// The same arguments give the same row, so a test can call this again to rebuild the expected CSV
// text instead of keeping a copy. The values differ from zero so that a lost field shows up in the
// comparison.
MinuteRow row(TimePoint minute, const std::string& suspect = {}) {
    MinuteRow r;
    r.minute = minute;
    r.pressure = 1;
    r.swapInMB = 2.5;
    r.strained = true;
    r.suspect = suspect;
    return r;
}

unsigned modeOf(const std::string& path) {
    // Zeroed first, so a path that cannot be read yields mode 0, which matches neither 0700 nor
    // 0600 and fails the expectation.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// The marker keeps a missing file distinct from an empty one in a failed comparison.
std::string read(const std::string& path) { return Files::read(path).value_or("<missing>"); }

// A 14-column header with no column for the sample gap.
const std::string oldHeader = "minute,pressure,swap_in_mb,swap_out_mb,compressions_per_s,decompressions_per_s,"
                              "pageout_mb,swap_used_gb,ram_used_pct,wired_gb,heavy_jobs,heavy_kinds,strained,suspect";

} // namespace

TEST_F(MeasurementStoreTest, DefaultFolderFollowsTheVariableUnlessEmpty) {
    test::ScopedEnv home("HOME", tmp_.path());
    {
        // A variable that is set but empty counts as unset, so the path falls back to the one
        // below HOME.
        test::ScopedEnv dir("TOLVANE_MEASUREMENTS_DIR", "");
        EXPECT_EQ(MeasurementStore::defaultDirectory(), tmp_.path() + "/.local/share/Tolvane/measurements");
    }
    test::ScopedEnv dir("TOLVANE_MEASUREMENTS_DIR", "/x/m");
    EXPECT_EQ(MeasurementStore::defaultDirectory(), "/x/m");
    // The variable still says /x/m here, yet a directory given to the constructor wins.
    EXPECT_EQ(MeasurementStore(dir_).directory(), dir_);
}

TEST_F(MeasurementStoreTest, AppendsToTheDayFileOfTheRowsOwnMinute) {
    MeasurementStore store(dir_);
    store.append(row(at("2026-03-01T23:59:00Z")));
    store.append(row(at("2026-03-02T00:00:00Z")));
    // Written after midnight, but its minute lies in the previous day.
    store.append(row(at("2026-03-01T23:58:00Z")));

    EXPECT_EQ(modeOf(dir_), 0700u);
    // No test code asked for the lock, so append took it and created this file on the way.
    EXPECT_EQ(modeOf(dir_ + "/.lock"), 0600u);
    EXPECT_EQ(modeOf(dir_ + "/2026-03-01.csv"), 0600u);
    // The file keeps the order of the appends, 23:59 before 23:58. rows() below returns them
    // sorted by minute, so 23:58 comes first there.
    EXPECT_EQ(read(dir_ + "/2026-03-01.csv"), MinuteRow::header + "\n" + row(at("2026-03-01T23:59:00Z")).csv() + "\n" +
                                                  row(at("2026-03-01T23:58:00Z")).csv() + "\n");
    EXPECT_EQ(read(dir_ + "/2026-03-02.csv"), MinuteRow::header + "\n" + row(at("2026-03-02T00:00:00Z")).csv() + "\n");

    const auto all = store.rows(distantPast);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].minute, at("2026-03-01T23:58:00Z"));
    EXPECT_EQ(all[2].minute, at("2026-03-02T00:00:00Z"));
    EXPECT_EQ(all[2], row(at("2026-03-02T00:00:00Z")));
}

TEST_F(MeasurementStoreTest, OnlyOneStoreWritesWhileTheOtherHoldsTheLock) {
    // Held by pointer so that the test can destroy it, and with it the lock, while the second
    // store lives on.
    auto first = std::make_unique<MeasurementStore>(dir_);
    MeasurementStore second(dir_);
    EXPECT_TRUE(first->acquireLock());
    EXPECT_TRUE(first->acquireLock()); // held, stays held
    EXPECT_FALSE(second.acquireLock());
    second.append(row(at("2026-03-01T10:00:00Z")));
    // Has to be checked before the first store appends, since that append creates the same day
    // file.
    EXPECT_FALSE(Files::exists(dir_ + "/2026-03-01.csv"));
    first->append(row(at("2026-03-01T10:01:00Z")));

    first.reset(); // releases the lock; the other store becomes the writer at its next append
    second.append(row(at("2026-03-01T10:02:00Z")));
    const auto rows = second.rows(distantPast);
    // The 10:00 row is absent: a row appended without the lock is dropped, not kept for a later
    // attempt.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].minute, at("2026-03-01T10:01:00Z"));
    EXPECT_EQ(rows[1].minute, at("2026-03-01T10:02:00Z"));
}

TEST_F(MeasurementStoreTest, LockHeldByAnotherProcessUntilItEnds) {
    Files::ensureDirectory(dir_);
    test::ChildProcess holder({test::binaryDir() + "/test-drivers/measurement_lock_holder", dir_});
    // Also stops waiting when the helper dies early. The next assertion then reports that instead
    // of a full timeout.
    ASSERT_TRUE(test::waitUntil([&] { return Files::exists(dir_ + "/holder-ready") || !holder.running(); }, 30));
    ASSERT_TRUE(holder.running());

    MeasurementStore store(dir_);
    EXPECT_FALSE(store.acquireLock());
    store.append(row(at("2026-03-01T10:00:00Z")));
    EXPECT_TRUE(store.rows(distantPast).empty());

    // SIGKILL leaves the helper no chance to clean up, so the lock has to vanish with the process.
    // Waiting for its end comes before the append, which would otherwise race with the exit.
    holder.kill(SIGKILL);
    ASSERT_TRUE(holder.wait(30));
    store.append(row(at("2026-03-01T10:01:00Z")));
    EXPECT_EQ(store.rows(distantPast).size(), 1u);
}

TEST_F(MeasurementStoreTest, LockIsNotInheritedByChildProcesses) {
    auto store = std::make_unique<MeasurementStore>(dir_);
    ASSERT_TRUE(store->acquireLock());
    test::ChildProcess child({"sleep", "60"}); // outlives the store
    // Until exec the forked child shares every descriptor; after it only the
    // ones without close-on-exec survive.
    const std::string comm = "/proc/" + std::to_string(child.pid()) + "/comm";
    // Before exec, comm still shows the name of the test process. Going on earlier could find the
    // lock held by a descriptor that exec is about to close.
    ASSERT_TRUE(test::waitUntil([&] { return Files::read(comm).value_or("") == "sleep\n"; }, 30));
    store.reset();
    MeasurementStore next(dir_);
    EXPECT_TRUE(next.acquireLock());
}

TEST_F(MeasurementStoreTest, OlderHeaderIsUpgradedAndOldRowsStillRead) {
    Files::ensureDirectory(dir_);
    const std::string oldRow = "2026-03-01T09:00:00Z,1,1.0,2.0,3,4,0.5,1.00,50,2.00,0,,1,";
    tmp_.write("m/2026-03-01.csv", oldHeader + "\n" + oldRow + "\n", 0600);
    MeasurementStore store(dir_);
    store.append(row(at("2026-03-01T09:01:00Z")));
    // Only the header line is replaced. The old row stays byte for byte with its 14 fields, so one
    // file can hold rows of two widths and the reader has to accept both.
    EXPECT_EQ(read(dir_ + "/2026-03-01.csv"),
              MinuteRow::header + "\n" + oldRow + "\n" + row(at("2026-03-01T09:01:00Z")).csv() + "\n");
    const auto rows = store.rows(distantPast);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].swapOutMB, 2.0);
    // The old row has no value for this field, so it reads as 0.
    EXPECT_EQ(rows[0].sampleGapS, 0);
}

TEST_F(MeasurementStoreTest, FilesWithoutAHeaderOrCutShortAreOnlyAppendedTo) {
    const std::string r = row(at("2026-03-01T09:01:00Z")).csv() + "\n";
    struct Case {
        std::string before, after;
    };
    // Cutting 10 characters from this text removes the final line feed and the last 9 characters
    // of the row.
    const std::string whole = MinuteRow::header + "\n" + row(at("2026-03-01T09:00:00Z")).csv() + "\n";
    const Case cases[] = {
        {"minute,pressure", "minute,pressure\n" + r},                                        // no line feed at all
        {"something else\n", "something else\n" + r},                                        // first line is no header
        {whole.substr(0, whole.size() - 10), whole.substr(0, whole.size() - 10) + "\n" + r}, // last line cut short
    };
    // Each pass overwrites the same day file. The store is local to the pass, so its lock is free
    // again before the next one.
    for (const auto& c : cases) {
        tmp_.write("m/2026-03-01.csv", c.before, 0600);
        MeasurementStore store(dir_);
        store.append(row(at("2026-03-01T09:01:00Z")));
        EXPECT_EQ(read(dir_ + "/2026-03-01.csv"), c.after);
        // The new row is whole and reads back.
        const auto rows = store.rows(distantPast);
        // Only the last row is compared, because the damaged text before it may or may not yield a
        // row.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), row(at("2026-03-01T09:01:00Z")));
    }
}

TEST_F(MeasurementStoreTest, RetentionByCountAndBySizeSparesOtherFiles) {
    // Files that are not day files (the folder may be one of the user's own).
    const char* foreign[] = {"notes.csv", "2026-02-01.csv.bak", "2026-2-01.csv", "2026-02-01.tsv", "x2026-02-01.csv"};
    // Each name misses the day pattern in one way: no date, an extra suffix, a one-digit month,
    // another extension or a leading character.
    for (const char* name : foreign) tmp_.write(std::string("m/") + name, "keep\n");
    for (int day = 1; day <= 14; ++day) {
        const std::string name = std::string("m/2026-02-") + (day < 10 ? "0" : "") + std::to_string(day) + ".csv";
        tmp_.write(name, MinuteRow::header + "\n", 0600);
    }
    MeasurementStore store(dir_);
    EXPECT_EQ(store.files().size(), 14u);
    // Appending also prunes: 15 day files become 14, and 2026-02-01 goes as the oldest.
    store.append(row(at("2026-03-01T09:00:00Z"))); // the 15th day file
    const auto files = store.files();
    ASSERT_EQ(files.size(), 14u);
    EXPECT_EQ(files.front(), dir_ + "/2026-02-02.csv");
    EXPECT_EQ(files.back(), dir_ + "/2026-03-01.csv");
    for (const char* name : foreign) EXPECT_TRUE(Files::exists(dir_ + "/" + name)) << name;

    // Two files of 3 MiB each: the older goes, the newer stays.
    TempDir other;
    const std::string big(3 * 1024 * 1024, 'x');
    other.write("2026-03-01.csv", big);
    other.write("2026-03-02.csv", big);
    other.write("big-notes.csv", big);
    MeasurementStore sized(other.path());
    sized.prune();
    ASSERT_EQ(sized.files().size(), 1u);
    EXPECT_EQ(sized.files()[0], other.path() + "/2026-03-02.csv");
    EXPECT_TRUE(Files::exists(other.path() + "/big-notes.csv"));

    // One file larger than the limit is kept.
    TempDir single;
    // As large as the pair above, which was cut down to one file, so size alone does not remove
    // the last remaining day file.
    single.write("2026-03-01.csv", std::string(6 * 1024 * 1024, 'x'));
    MeasurementStore alone(single.path());
    alone.prune();
    EXPECT_EQ(alone.files().size(), 1u);
}

TEST_F(MeasurementStoreTest, RowsSinceReadsThePreviousDayAndNothingElse) {
    MeasurementStore store(dir_);
    for (const char* m : {"2026-02-27T12:00:00Z", "2026-02-28T23:58:00Z", "2026-02-28T23:59:00Z",
                          "2026-03-01T00:00:00Z", "2026-03-01T00:01:00Z"})
        store.append(row(at(m)));
    // A CSV file of the user's with valid-looking rows is never read.
    tmp_.write("m/export.csv", MinuteRow::header + "\n" + row(at("2026-03-01T00:02:00Z")).csv() + "\n");

    const auto rows = store.rows(at("2026-02-28T23:59:00Z"));
    // The bound is inclusive: 23:59, 00:00 and 00:01 match, across two day files. The row in
    // export.csv would have been a fourth.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].minute, at("2026-02-28T23:59:00Z"));
    EXPECT_EQ(rows[2].minute, at("2026-03-01T00:01:00Z"));
    // Just after midnight: the previous day's file is still read.
    EXPECT_EQ(store.rows(at("2026-03-01T00:00:30Z")).size(), 1u);
    // Leaves out only the row of 27 February, which is older than the bound.
    EXPECT_EQ(store.rows(at("2026-02-28T00:00:00Z")).size(), 4u);

    MeasurementStore missing(tmp_.path() + "/nowhere");
    EXPECT_TRUE(missing.rows(distantPast).empty());
    // Neither building a store nor reading from it creates the folder.
    EXPECT_FALSE(Files::exists(tmp_.path() + "/nowhere"));
}
