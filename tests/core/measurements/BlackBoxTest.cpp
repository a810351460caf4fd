// The incident recorder: sample lines, incidents and their JSON, detection of
// gaps, stalls, sleeps and abnormal ends, and the files of the blackbox folder.
#include "measurements/BlackBox.hpp"

#include "base/Files.hpp"
#include "measurements/MinuteRow.hpp"
#include "TestSupport.hpp"
#include "base/Text.hpp"
#include "platform/Clocks.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;
using tolvane::test::TempDir;

namespace {

// Feeds the incident recorder with made-up samples at chosen times and checks what it keeps,
// returns and writes. Samples go into a ring; a long pause becomes a gap or a sleep, a long
// interface lag becomes a stall, and strained samples or incidents flush the ring to day files. A
// recorder without a folder works in memory alone. Recorders opened one after another on one
// folder share its files, which is how the tests act out a restart. Times derive from this fixed
// start, mid-morning in UTC, so small offsets stay within one day.
const TimePoint T = 1781000000; // 2026-06-09T10:13:20Z

// The defaults describe a machine without strain. With no uptime given, the recorder cannot use
// uptime to tell a sleep from a pause.
BlackBoxSample sample(TimePoint time, double swap = 0, int64_t pressure = 0, std::string suspect = {},
                      std::optional<double> uptime = std::nullopt) {
    return {time, pressure, swap, 1.5, std::move(suspect), uptime};
}

BlackBoxSample calm(TimePoint t) { return sample(t); }
// 400 MB per minute is above the limit of 300, so the swap rate alone makes the sample strained.
BlackBoxSample strained(TimePoint t, std::string suspect = {}) { return sample(t, 400, 0, std::move(suspect)); }

Incident incident(Incident::Kind kind, TimePoint start) {
    Incident i;
    i.kind = kind;
    i.start = start;
    return i;
}

// A missing file gives an empty list, so callers can count lines before the first flush. Empty
// pieces are dropped because the newline at the end would otherwise add one.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    const std::string text = Files::read(path).value_or("");
    for (auto l : Text::split(text, '\n'))
        if (!l.empty()) out.emplace_back(l);
    return out;
}

unsigned modeOf(const std::string& path) {
    // Starts at zero, so a path that cannot be examined does not pass for one with the right mode.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// The members are set up in the order they are declared: the time zone first, then the temporary
// folder, then the path built from it. The blackbox folder itself is not created, which leaves
// that to the recorder.
class BlackBoxFiles : public ::testing::Test {
  protected:
    // Runs after the members exist, so TZ is already UTC when the C library reads it again.
    void SetUp() override { tzset(); }
    test::ScopedEnv tz_{"TZ", "UTC"};
    TempDir tmp_;
    std::string dir_ = tmp_.path() + "/blackbox";
    // The first ten characters of the ISO time are the date, for example 2026-06-09.
    std::string day(TimePoint t) const { return dir_ + "/" + MinuteRow::iso(t).substr(0, 10) + ".tsv"; }
};

} // namespace

TEST(BlackBoxSample, LinesRoundTripAndBadLinesAreRejected) {
    // Each field shows a loss in the written form: the 0.7 s are cut off, 842.6 is rounded to 843,
    // and the uptime is not written. The tab and newline in the suspect become spaces, since they
    // separate fields and lines in the file.
    const BlackBoxSample s{T + 0.7, 1, 842.6, 2.5, "Docker\t+300 MB\n", 99.0};
    EXPECT_EQ(s.line(), "2026-06-09T10:13:20Z\t1\t843\t2.50\tDocker +300 MB ");
    EXPECT_EQ(BlackBoxSample::fromLine(s.line()), (BlackBoxSample{T, 1, 843, 2.5, "Docker +300 MB ", std::nullopt}));
    // An empty suspect is fine as long as its tab is there; the first bad line below lacks it.
    EXPECT_EQ(BlackBoxSample::fromLine("2026-06-09T10:13:20Z\t0\t0\t0.00\t")->suspect, "");

    // Parsing is strict, so a damaged line is refused as a whole instead of giving a sample with a
    // wrong value in it.
    for (const char* bad : {"2026-06-09T10:13:20Z\t0\t0\t0.00",       // 4 fields
                            "2026-06-09T10:13:20Z\t0\t0\t0.00\tx\ty", // 6 fields
                            "yesterday\t0\t0\t0.00\t",                // time
                            "2026-06-09T10:13:20Z\t1.0\t0\t0.00\t",   // pressure 1.0
                            "2026-06-09T10:13:20Z\t 1\t0\t0.00\t",    // leading space
                            "2026-06-09T10:13:20Z\t1\tlots\t0.00\t",  // swap of letters
                            "2026-06-09T10:13:20Z\t1\t0\t\t", ""})
        EXPECT_FALSE(BlackBoxSample::fromLine(bad)) << bad;
}

TEST(BlackBoxSample, StrainedFromPressureOrSwapRate) {
    // The limit itself counts as strained.
    EXPECT_TRUE(sample(T, 300).strained());
    EXPECT_FALSE(sample(T, 299.9).strained());
    // Pressure above zero is enough without any swapping.
    EXPECT_TRUE(sample(T, 0, 1).strained());
}

TEST(Incident, JsonRoundTripAndStrictDecoding) {
    Incident plain = incident(Incident::Kind::uiStall, T);
    plain.peakSwapMBPerMin = 12.5;
    plain.suspect = "Chrome";
    Incident full = incident(Incident::Kind::endedWhileStrained, T + 0.5);
    full.duration = 45;
    full.rebooted = true;
    const std::string json = Incident::encodeList({plain, full});
    // The first and the last find agree when the key occurs once.
    EXPECT_EQ(json.find("duration"), json.rfind("duration")); // only the incident that has one
    EXPECT_EQ(json.find("\"rebooted\""), json.rfind("\"rebooted\""));
    EXPECT_NE(json.find("\"start\":\"2026-06-09T10:13:20Z\""), std::string::npos);
    full.start = T; // the fraction of a second is dropped
    EXPECT_EQ(Incident::decodeList(json), (std::vector<Incident>{plain, full}));

    // The keys may come in another order, and both duration and rebooted may be missing.
    EXPECT_EQ(
        Incident::decodeList(R"([{"suspect":"","peakSwapMBPerMin":1,"start":"2026-06-09T10:13:20Z","kind":"sleep"}])")
            ->front()
            .kind,
        Incident::Kind::sleep);
    // One bad entry refuses the whole list, be it an unknown kind, another date form, a missing
    // peak or a flag given as text. So does text that is cut short or is not an array.
    for (const char* bad :
         {R"([{"kind":"crash","start":"2026-06-09T10:13:20Z","peakSwapMBPerMin":1,"suspect":""}])",
          R"([{"kind":"gap","start":"09/06/2026","peakSwapMBPerMin":1,"suspect":""}])",
          R"([{"kind":"gap","start":"2026-06-09T10:13:20Z","suspect":""}])",
          R"([{"kind":"gap","start":"2026-06-09T10:13:20Z","peakSwapMBPerMin":1,"suspect":"","rebooted":"yes"}])",
          R"({"kind":"gap"})", "[", ""})
        EXPECT_FALSE(Incident::decodeList(bad)) << bad;
}

// Three conditions must hold together: the kind is a gap, it lasted at least 60 s, and the peak
// was at least 10240 MB per minute. The cases miss one of them at a time, two by the smallest
// step.
TEST(Incident, LikelyFrozenOnlyForLongHeavyGaps) {
    struct Case {
        Incident::Kind kind;
        std::optional<double> duration;
        double peak;
        bool frozen;
    };
    const Case cases[] = {
        {Incident::Kind::gap, 60, 10240, true},       {Incident::Kind::gap, 59.9, 10240, false},
        {Incident::Kind::gap, 600, 10239, false},     {Incident::Kind::gap, std::nullopt, 20000, false},
        {Incident::Kind::uiStall, 600, 20000, false},
    };
    for (const auto& c : cases) {
        Incident i = incident(c.kind, T);
        i.duration = c.duration;
        i.peakSwapMBPerMin = c.peak;
        EXPECT_EQ(i.likelyFrozen(), c.frozen);
    }
}

TEST_F(BlackBoxFiles, GapIncidentsFromMonitoringPauses) {
    {
        BlackBox box(dir_);
        // There is no earlier sample to measure a pause from.
        EXPECT_FALSE(box.add(strained(T))); // the first sample never makes an incident
    }
    {
        BlackBox box(tmp_.path() + "/calm");
        EXPECT_FALSE(box.add(calm(T)));
        // A minute without samples, but neither side is strained, so it passes as harmless.
        EXPECT_FALSE(box.add(calm(T + 60)));
        EXPECT_TRUE(box.incidents().empty());
        EXPECT_FALSE(Files::exists(tmp_.path() + "/calm")); // nothing written
    }
    {
        BlackBox box(tmp_.path() + "/short");
        box.add(strained(T));
        // Just under 30 s is too short for a gap, even with strain on both sides.
        EXPECT_FALSE(box.add(strained(T + 29.9)));
    }
    BlackBox box(tmp_.path() + "/gap");
    // The step from here to T is 10 s and makes no incident. It gives the later gap its suspect,
    // because the sample at T names none.
    box.add(sample(T - 10, 100, 0, "Xcode"));
    box.add(sample(T, 100, 0, ""));
    // The two earlier samples are calm at 100 MB per minute, so strain in the new sample alone is
    // enough to record the pause.
    const auto gap = box.add(sample(T + 45, 900, 1, "Docker"));
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->kind, Incident::Kind::gap);
    EXPECT_EQ(gap->start, T);
    EXPECT_EQ(gap->duration, 45);
    EXPECT_EQ(gap->peakSwapMBPerMin, 900); // the new sample counts in the peak …
    EXPECT_EQ(gap->suspect, "Xcode");      // … but not in the suspect
    EXPECT_FALSE(gap->rebooted);
    EXPECT_EQ(box.incidents(), std::vector<Incident>{*gap});
    // An incident writes the calm samples of the ring as well, which gives the time before it.
    EXPECT_EQ(lines(tmp_.path() + "/gap/" + MinuteRow::iso(T).substr(0, 10) + ".tsv").size(), 3u);
    EXPECT_EQ(Incident::decodeList(*Files::read(tmp_.path() + "/gap/incidents.json")), box.incidents());
}

TEST_F(BlackBoxFiles, SleepIsRecordedButNotReturned) {
    // Wall clock 300 s ahead, uptime only 10 s: the machine slept.
    BlackBox box(dir_);
    box.add(sample(T, 900, 2, "", 1000));
    // The samples are strained and 300 s apart, which would make a gap. Uptime grew by just 10 s,
    // so the pause is put down to sleep instead and the caller gets nothing.
    EXPECT_FALSE(box.add(sample(T + 300, 900, 2, "", 1010)));
    ASSERT_EQ(box.incidents().size(), 1u);
    EXPECT_EQ(box.incidents()[0].kind, Incident::Kind::sleep);
    EXPECT_EQ(box.incidents()[0].start, T);
    EXPECT_EQ(box.incidents()[0].duration, 300);
    // The swap rate of 900 around the sleep is not carried over.
    EXPECT_EQ(box.incidents()[0].peakSwapMBPerMin, 0);

    // Noted sleeps: one that began up to 5 s before the earlier sample counts.
    struct Case {
        double sleepOffset;
        bool slept;
    };
    // For samples at T and T + 120 the window runs from T - 5 to T + 120, both ends included. So
    // -5 and 120 count, while -6 and 121 fall outside.
    for (const Case c : {Case{-3, true}, Case{-5, true}, Case{-6, false}, Case{120, true}, Case{121, false}}) {
        BlackBox noted(std::nullopt);
        noted.noteSleep(T + c.sleepOffset);
        EXPECT_EQ(noted.slept(strained(T), strained(T + 120)), c.slept) << c.sleepOffset;
    }
    // The newest 20 noted sleeps are kept.
    BlackBox many(std::nullopt);
    for (int i = 0; i < 21; ++i) many.noteSleep(T + i);
    EXPECT_FALSE(many.slept(strained(T - 10), strained(T - 4)));
    // The loop noted T to T + 20. With twenty kept, T + 1 is the oldest, and it lies right on the
    // end of this window.
    EXPECT_TRUE(many.slept(strained(T - 10), strained(T + 1)));
    // A wake without a noted sleep still marks its time.
    BlackBox woke(std::nullopt);
    woke.noteWake(T + 50);
    EXPECT_TRUE(woke.slept(strained(T), strained(T + 100)));
    woke.noteSleep(T + 500);
    woke.noteWake(T + 600);
    // The window runs from T + 195 to T + 300. The mark at T + 50 is too old for it and the later
    // sleep had not begun.
    EXPECT_FALSE(woke.slept(strained(T + 200), strained(T + 300)));
}

TEST_F(BlackBoxFiles, StrainedSamplesFlushEveryThirtySeconds) {
    BlackBox box(dir_);
    std::vector<size_t> written;
    for (int i = 0; i <= 12; ++i) {
        // Steps of 5 s stay far below the length of a gap, so the flush interval alone decides
        // when lines appear.
        box.add(strained(T + 5 * i));
        written.push_back(lines(day(T)).size());
    }
    // Flushes at 0 s, 30 s and 60 s, each writing what was not written yet.
    EXPECT_EQ(written, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 7, 13}));
    // Seventeen calm samples span more than 30 s, yet the file stays at 13 lines.
    for (int i = 13; i < 30; ++i) box.add(calm(T + 5 * i)); // calm samples never flush
    EXPECT_EQ(lines(day(T)).size(), 13u);
    EXPECT_EQ(modeOf(dir_), 0700u);
    EXPECT_EQ(modeOf(day(T)), 0600u);
}

TEST_F(BlackBoxFiles, RingKeepsTheNewest240) {
    BlackBox box(std::nullopt);
    for (int i = 0; i < 241; ++i) box.add(calm(T + 5 * i));
    // At one sample in 5 s this covers twenty minutes. The 241st sample pushes out the one at T,
    // so T + 5 is now in front.
    ASSERT_EQ(box.ring().size(), 240u);
    EXPECT_EQ(box.ring().front().time, T + 5);
}

TEST_F(BlackBoxFiles, UiStallAtTenSecondsWritesTheRing) {
    BlackBox box(dir_);
    box.add(sample(T, 120, 0, "Gradle"));
    box.add(calm(T + 5));
    // A lag under 10 s is no incident and writes nothing either.
    EXPECT_FALSE(box.uiLag(9.99, T + 10));
    EXPECT_FALSE(Files::exists(day(T)));
    const auto stall = box.uiLag(12, T + 20);
    ASSERT_TRUE(stall);
    EXPECT_EQ(stall->kind, Incident::Kind::uiStall);
    // The time passed in is the end of the lag, so the start is T + 20 - 12.
    EXPECT_EQ(stall->start, T + 8);
    EXPECT_EQ(stall->duration, 12);
    EXPECT_EQ(stall->peakSwapMBPerMin, 120);
    // The newest sample names no suspect, so the one from the sample before it is used.
    EXPECT_EQ(stall->suspect, "Gradle");
    EXPECT_EQ(lines(day(T)).size(), 2u); // calm samples too
    // With an empty ring and no folder the stall is still reported, with a peak of 0.
    EXPECT_EQ(BlackBox(std::nullopt).uiLag(15, T)->peakSwapMBPerMin, 0);
}

TEST_F(BlackBoxFiles, DayFileIsNamedByTheFlushAndCutLinesAreEnded) {
    const TimePoint midnight = *MinuteRow::parseIso("2026-06-10T00:00:00Z");
    BlackBox box(dir_);
    // A calm sample stays in memory, so no file exists yet for the old day.
    box.add(calm(midnight - 10));
    box.uiLag(10, midnight + 5); // writes the 23:59:50 sample into the new day's file
    EXPECT_FALSE(Files::exists(day(midnight - 10)));
    ASSERT_EQ(lines(day(midnight)).size(), 1u);

    // A line cut short by a crash: the next flush starts on a fresh line.
    const std::string before = *Files::read(day(midnight));
    // The cut line has three fields and no newline. A sample written straight behind it would join
    // it and be lost along with it.
    tmp_.write("blackbox/2026-06-10.tsv", before + "2026-06-10T00:00:07Z\t1\t4", 0600);
    // The sample is strained and comes 50 s after the last one, so it is written at once.
    box.add(strained(midnight + 40));
    const auto samples = box.readAll();
    // The sample from before midnight and the new one are read back, while the cut line in between
    // is skipped.
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].time, midnight + 40);
}

TEST_F(BlackBoxFiles, PruneAndListOnlyDayFiles) {
    // Nine older days and the new one make ten files. Keeping seven removes May 1 to 3, so May 4
    // is the first left.
    for (int d = 1; d <= 9; ++d) tmp_.write("blackbox/2026-05-0" + std::to_string(d) + ".tsv", "x\n");
    for (const char* other : {"incidents.json", "running", "notes.tsv", "2026-05-01.tsv.old"})
        tmp_.write(std::string("blackbox/") + other, "keep\n");
    BlackBox box(dir_);
    box.add(strained(T)); // starts a new day file, then prunes
    const auto files = box.files();
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(files.front(), dir_ + "/2026-05-04.tsv");
    EXPECT_EQ(files.back(), day(T));
    // Names that are not exactly a date with .tsv are neither listed nor removed, however old they
    // are.
    for (const char* other : {"incidents.json", "running", "notes.tsv", "2026-05-01.tsv.old"})
        EXPECT_TRUE(Files::exists(dir_ + "/" + other)) << other;

    TempDir sized;
    // Each file is 1.5 MiB. Both together are over the size limit and one is not, so the older one
    // goes.
    const std::string half(1536 * 1024, 'x');
    sized.write("2026-05-01.tsv", half);
    sized.write("2026-05-02.tsv", half);
    BlackBox two(sized.path());
    two.prune();
    EXPECT_EQ(two.files(), std::vector<std::string>{sized.path() + "/2026-05-02.tsv"});
    TempDir single;
    // Larger than the two files above together, but a sole day file is kept whatever its size.
    single.write("2026-05-01.tsv", std::string(5 * 1024 * 1024, 'x'));
    BlackBox one(single.path());
    one.prune();
    EXPECT_EQ(one.files().size(), 1u);
}

TEST_F(BlackBoxFiles, ReadAllTakesTheTwoNewestDaysSortedAndSkipsBadLines) {
    tmp_.write("blackbox/2026-06-07.tsv", sample(T - 172800, 1).line() + "\n");
    // Written out of order, with a broken and an empty line in between. The swap values 1 to 4
    // serve as labels: 1 belongs to the third newest day and is left out, and by time 3 comes
    // before 2.
    tmp_.write("blackbox/2026-06-08.tsv",
               sample(T - 80000, 2).line() + "\nbroken line\n\n" + sample(T - 86000, 3).line() + "\n");
    tmp_.write("blackbox/2026-06-09.tsv", sample(T, 4).line() + "\n");
    BlackBox box(dir_);
    const auto all = box.readAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].swapMBPerMin, 3);
    EXPECT_EQ(all[1].swapMBPerMin, 2);
    EXPECT_EQ(all[2].swapMBPerMin, 4);

    BlackBox memory(std::nullopt);
    memory.add(strained(T));
    memory.add(strained(T + 60));
    memory.uiLag(20, T + 80);
    EXPECT_TRUE(memory.files().empty());
    EXPECT_TRUE(memory.readAll().empty());
    // The 60 s pause between strained samples gives a gap and the lag gives a stall, both held in
    // memory.
    EXPECT_EQ(memory.incidents().size(), 2u);
}

TEST_F(BlackBoxFiles, IncidentListIsCappedAndRewrittenWhole) {
    BlackBox box(dir_);
    // Durations run from 10 to 60 s and so identify the entries. With fifty kept, the 10 s stall
    // is dropped and 11 is in front.
    for (int i = 0; i < 51; ++i) box.uiLag(10 + i, T + 100 * i);
    ASSERT_EQ(box.incidents().size(), 50u);
    EXPECT_EQ(box.incidents().front().duration, 11);
    const std::string path = dir_ + "/incidents.json";
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Incident::decodeList(*Files::read(path)), box.incidents());
    EXPECT_EQ(BlackBox(dir_).incidents(), box.incidents()); // reloaded at the next start
    // A leftover temporary name would mean that the replacing write had not been completed.
    for (const auto& name : Files::list(dir_)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(BlackBoxFiles, UndecodableIncidentListIsSetAsideNotOverwritten) {
    // Valid JSON with a kind that is not known, so it is the decoding that fails and not the
    // parser.
    const std::string damaged =
        R"([{"kind":"crash","start":"2026-06-09T10:13:20Z","peakSwapMBPerMin":1,"suspect":""}])";
    tmp_.write("blackbox/incidents.json", damaged, 0600);
    BlackBox box(dir_);
    EXPECT_TRUE(box.incidents().empty());
    EXPECT_EQ(*Files::read(dir_ + "/incidents.json"), damaged); // nothing rewritten at load
    // The first incident to be stored moves the damaged list away before the new one is written in
    // its place.
    const auto stall = box.uiLag(11, T);
    EXPECT_EQ(Incident::decodeList(*Files::read(dir_ + "/incidents.json")), std::vector<Incident>{*stall});
    std::vector<std::string> aside;
    for (const auto& name : Files::list(dir_))
        if (name.starts_with("incidents.json.damaged-")) aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    // Just the length is compared, which leaves the digits of the time stamp open.
    EXPECT_EQ(aside[0].size(), std::string("incidents.json.damaged-20260609-101320").size());
    EXPECT_EQ(*Files::read(dir_ + "/" + aside[0]), damaged);
    // The list on disk is readable by now, and moving it away again would cost the stall recorded
    // before.
    box.uiLag(12, T + 100); // set aside once, not again
    size_t count = 0;
    for (const auto& name : Files::list(dir_)) count += name.starts_with("incidents.json.damaged-");
    EXPECT_EQ(count, 1u);
}

TEST_F(BlackBoxFiles, PreviousRunThatEndedWhileStrained) {
    const TimePoint last = T - 3600;
    // The last sample is strained but names no suspect. The sample 10 s earlier supplies both the
    // suspect and the higher peak of 500.
    tmp_.write("blackbox/2026-06-09.tsv",
               sample(last - 10, 500, 0, "Docker +200 MB").line() + "\n" + sample(last, 350, 1, "").line() + "\n");
    {
        BlackBox box(dir_);
        // The strain in the files does not matter when the run before ended cleanly.
        EXPECT_FALSE(box.checkPreviousRun(true, T, std::nullopt));
        // 604800 s is seven days, and a run that ended that long ago is no longer reported.
        EXPECT_FALSE(box.checkPreviousRun(false, last + 604800, std::nullopt)); // exactly 7 days
        EXPECT_TRUE(box.incidents().empty());
    }
    BlackBox box(dir_);
    // The machine started 60 s after the last sample, so it must have restarted since the run
    // ended.
    const auto first = box.checkPreviousRun(false, T, last + 60);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Incident::Kind::endedWhileStrained);
    EXPECT_EQ(first->start, last);
    // The files show when the samples stop, not how long the trouble lasted.
    EXPECT_FALSE(first->duration);
    EXPECT_EQ(first->peakSwapMBPerMin, 500);
    EXPECT_EQ(first->suspect, "Docker +200 MB");
    EXPECT_EQ(first->rebooted, true);
    // Asked again for the same run end: reported again, recorded once.
    BlackBox again(dir_);
    // A boot time before the last sample means the machine kept running and just the program
    // ended.
    const auto second = again.checkPreviousRun(false, T + 10, last - 1000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rebooted, false);
    EXPECT_EQ(again.incidents().size(), 1u);
    // Without a boot time the flag stays absent, which is not the same as the false above.
    EXPECT_FALSE(again.checkPreviousRun(false, T, std::nullopt)->rebooted);

    // A calm last sample, or no day files at all: nothing.
    TempDir calmDir;
    // The last sample decides. The heavy strain 10 s before it had passed by the time the run
    // ended.
    calmDir.write("2026-06-09.tsv", sample(last - 10, 900, 2).line() + "\n" + calm(last).line() + "\n");
    EXPECT_FALSE(BlackBox(calmDir.path()).checkPreviousRun(false, T, std::nullopt));
    EXPECT_FALSE(BlackBox(tmp_.path() + "/empty").checkPreviousRun(false, T, std::nullopt));
}

// Starting a run checks for the marker file and leaves one behind; ending it removes the file. The
// return value tells whether the run before ended cleanly, so the calls must come in pairs for a
// clean result.
TEST_F(BlackBoxFiles, CleanExitMarker) {
    EXPECT_TRUE(BlackBox::beginRun(dir_)); // first run ever: clean
    EXPECT_EQ(modeOf(dir_ + "/running"), 0600u);
    EXPECT_FALSE(BlackBox::beginRun(dir_)); // marker left behind: the run before ended abnormally
    BlackBox::endRun(dir_);
    EXPECT_FALSE(Files::exists(dir_ + "/running"));
    EXPECT_TRUE(BlackBox::beginRun(dir_));
}

TEST(BlackBoxPaths, DefaultFolderFollowsTheMeasurementFolder) {
    test::ScopedEnv dir("TOLVANE_MEASUREMENTS_DIR", "/x/m");
    // The folder is a neighbour of the measurement folder: /x/m leads to /x/blackbox.
    EXPECT_EQ(BlackBox::defaultDirectory(), "/x/blackbox");
}

TEST(BlackBoxClock, BootTimeFromTheKernel) {
    const auto boot = BlackBox::bootTime();
    ASSERT_TRUE(boot);
    const TimePoint now = Time::now();
    EXPECT_LT(*boot, now);
    // The boot time is "now − time since boot", within the clocks' reading skew.
    const auto clocks = platform::bootTimeFromClocks();
    ASSERT_TRUE(clocks);
    EXPECT_NEAR(*boot, *clocks, 1.0);
    const auto stat = platform::readBootTime();
    ASSERT_TRUE(stat);
    // The kernel gives this boot time in whole seconds, so the tolerance is wider than for the
    // clocks.
    EXPECT_NEAR(*boot, *stat, 2.0);

    // The btime line is found among others, wherever it stands in the text.
    EXPECT_EQ(platform::parseBootTime("cpu  1 2 3\nbtime 1781000000\nprocesses 5\n"), 1781000000.0);
    // A zero is refused like letters or a missing line, since it would place the boot in 1970.
    for (const char* bad : {"cpu 1\n", "btime x\n", "btime 0\n", ""}) EXPECT_FALSE(platform::parseBootTime(bad)) << bad;
    TempDir root;
    root.write("proc/stat", "intr 0\nbtime 1700000000\n");
    EXPECT_EQ(platform::readBootTime(platform::Root(root.path())), 1700000000.0);
}
