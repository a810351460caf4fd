// The measurement command-line modes over a temporary measurement folder:
// which mode the arguments choose, the exact output, the exported file, and
// failures that leave no file behind.
#include "TestSupport.hpp"
#include "base/Files.hpp"
#include "measurements/MeasurementSummary.hpp"
#include "measurements/MinuteRow.hpp"
#include "monitor/MeasurementModes.hpp"

#include <QDir>
#include <QtTest>

#include <ctime>

using namespace tolvane;
using Arguments = std::vector<std::string>;

namespace {

// Midnight, so the offsets below read as times of day: day1 + 600 is 00:10, and adding 86400 moves
// to the next day's file.
constexpr TimePoint day1 = 1772323200; // 2026-03-01 00:00 UTC

// strained sets the pressure, the heavy jobs and their kinds together, so a row stays consistent
// in itself. The constant fields are non-zero, which would reveal a column that was dropped or
// swapped on the way through a file.
MinuteRow row(TimePoint minute, double swapIn, bool strained, std::string suspect = {}) {
    MinuteRow r;
    r.minute = minute;
    r.pressure = strained ? 1 : 0;
    r.swapInMB = swapIn;
    r.swapOutMB = 1.5;
    r.ramUsedPercent = 71.25;
    r.heavyJobs = strained ? 2 : 0;
    r.heavyKinds = strained ? "build+docker" : "";
    r.strained = strained;
    r.suspect = std::move(suspect);
    r.mainLagMs = 12;
    return r;
}

// The first 14 fields: a line of the older column set.
std::string legacyLine(const MinuteRow& r) {
    const std::string line = r.csv();
    size_t at = 0;
    // Each pass moves just past the next comma, so after 14 passes the position is one beyond the
    // 14th. The -1 below leaves that comma out. This relies on the line having more than 14 fields
    // and on no comma inside the first 14.
    for (int field = 0; field < 14; ++field) at = line.find(',', at) + 1;
    return line.substr(0, at - 1);
}

} // namespace

// Calls MeasurementModes::run() directly, without a child process. init() builds a new folder
// before each test, with two day files and one file that must be ignored, and puts into stored
// what a correct reader should return. Tests derive the expected report and export from stored, so
// a change to the fixture carries over to them, apart from the literal counts.
class MeasurementModesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> temp;
    std::string folder;
    std::vector<MinuteRow> stored; // in minute order, as the modes read them

  private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void init() {
        temp = std::make_unique<test::TempDir>();
        folder = temp->file("measurements");
        const MinuteRow a = row(day1 + 600, 0, false), b = row(day1 + 660, 420.5, true, "Docker +900 MB");
        const MinuteRow c = row(day1 + 86400 + 60, 12, true), d = row(day1 + 86400 + 120, 0, false);
        // The second day holds its rows out of order and one in the older layout;
        // the older row reads back with zeros in the three newer columns.
        MinuteRow dRead = d;
        // row() sets mainLagMs to 12, but the shortened line doesn't contain it. The expected row
        // must therefore hold 0 there, or the report and export comparisons would ask for a value
        // that is not in the file.
        dRead.mainLagMs = dRead.timerLagMs = dRead.sampleGapS = 0;
        temp->write("measurements/2026-03-01.csv", MinuteRow::header + "\n" + a.csv() + "\n" + b.csv() + "\n");
        temp->write("measurements/2026-03-02.csv", MinuteRow::header + "\n" + legacyLine(d) + "\n" + c.csv() + "\n");
        temp->write("measurements/notes.txt", a.csv() + "\n"); // not a day file
        // Minute order, although the second file lists d before c: the modes have to sort what
        // they read.
        stored = {a, b, c, dRead};
    }

    void cleanup() { temp.reset(); }

    // An empty result means the arguments choose no mode. Covered are an option without its path,
    // the "=yes" form, a single dash, and a path that stands before the option.
    void noModeStartsTheApp() {
        for (const Arguments& args : {Arguments{"tolvane"}, Arguments{"tolvane", "--export-measurements"},
                                      Arguments{"tolvane", "--measurement-summary=yes", "-export-measurements", "x"},
                                      Arguments{"tolvane", "out.csv", "--export-measurements"}})
            QVERIFY(!MeasurementModes::run(args, folder));
        QVERIFY(!Files::exists(temp->file("x")));
    }

    void summaryPrintsTheReportOfEveryRow() {
        const auto outcome = MeasurementModes::run({"tolvane", "--measurement-summary"}, folder);
        // The result is an optional, and this check returns before the lines below dereference an
        // empty one.
        QVERIFY(outcome);
        QCOMPARE(outcome->exitCode, 0);
        QCOMPARE(outcome->output, MeasurementSummary::report(stored, folder) + "\n");
        // Four rows make four minutes. The pairs at 00:10 on the first day and 00:01 on the second
        // lie almost a day apart and count as two sessions.
        QVERIFY(outcome->output.starts_with("Tolvane: tóm tắt đo (4 phút, 2 buổi). Dữ liệu: " + folder + "\n"));
        QVERIFY(!outcome->output.ends_with("\n\n"));
    }

    void summaryOfNoFolder() {
        const std::string missing = temp->file("nothing-here");
        const auto outcome = MeasurementModes::run({"tolvane", "--measurement-summary"}, missing);
        QVERIFY(outcome);
        QCOMPARE(outcome->exitCode, 0);
        QCOMPARE(outcome->output, MeasurementSummary::report({}, missing) + "\n");
        QVERIFY(!Files::exists(missing)); // the modes create nothing
    }

    // The summary option comes last here, so the choice does not follow the order of the
    // arguments. The export is dropped altogether and not run as well.
    void summaryWinsOverExport() {
        const std::string out = temp->file("out.csv");
        const auto outcome =
            MeasurementModes::run({"tolvane", "--export-measurements", out, "--measurement-summary"}, folder);
        QVERIFY(outcome);
        QCOMPARE(outcome->output, MeasurementSummary::report(stored, folder) + "\n");
        QVERIFY(!Files::exists(out));
    }

    void exportWritesEveryRowInTheCurrentLayout() {
        // The target exists beforehand, which shows that an export replaces the old contents and
        // does not append to them.
        const std::string out = temp->write("out.csv", "old contents\n");
        // With the option given twice, the first path is used and the second file must not appear.
        const auto outcome = MeasurementModes::run(
            {"tolvane", "--export-measurements", out, "--export-measurements", temp->file("second.csv")}, folder);
        QVERIFY(outcome);
        QCOMPARE(outcome->exitCode, 0);
        QCOMPARE(outcome->output, "4 rows -> " + out + "\n");
        // The row stored in the older layout is expected with the full set of columns, the newer
        // ones as zeros.
        std::string expected = MinuteRow::header + "\n";
        for (const auto& r : stored) expected += r.csv() + "\n";
        QCOMPARE(Files::read(out).value_or(""), expected);
        QVERIFY(!Files::exists(temp->file("second.csv")));
        QCOMPARE(Files::list(temp->path()).size(), size_t(2)); // measurements/ and out.csv: no temporary left
    }

    // A missing measurement folder is no error: the export succeeds with the header and 0 rows.
    void exportOfNoRowsIsTheHeaderAlone() {
        const std::string out = temp->file("empty.csv");
        const auto outcome = MeasurementModes::run({"tolvane", "--export-measurements", out}, temp->file("none"));
        QVERIFY(outcome);
        QCOMPARE(outcome->exitCode, 0);
        QCOMPARE(outcome->output, "0 rows -> " + out + "\n");
        QCOMPARE(Files::read(out).value_or(""), MinuteRow::header + "\n");
    }

    void relativePathIsShownAbsolute() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(temp->path())));
        const auto outcome = MeasurementModes::run({"tolvane", "--export-measurements", "rel.csv"}, folder);
        // The working directory belongs to the whole process, so it is restored before the checks,
        // any of which may return early.
        QDir::setCurrent(before);
        QVERIFY(outcome);
        QCOMPARE(outcome->exitCode, 0);
        QCOMPARE(outcome->output, "4 rows -> " + temp->file("rel.csv") + "\n");
        QVERIFY(Files::exists(temp->file("rel.csv")));
    }

    void unwritablePathsFailWithoutAFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("output");
        QTest::newRow("missing folder") << "missing/out.csv"
                                        << "Error: no such file or folder\n";
        QTest::newRow("a folder at the path") << "measurements"
                                              << "Error: a folder stands where a file belongs\n";
        QTest::newRow("below a file") << "file.txt/out.csv"
                                      << "Error: not a directory\n";
        QTest::newRow("empty path") << ""
                                    << "Error: no such file or folder\n";
    }

    void unwritablePathsFailWithoutAFile() {
        QFETCH(QString, target);
        QFETCH(QString, output);
        // Serves the "below a file" row, where a regular file stands in the place of a folder. It
        // is written for the other rows too, so the listing below is the same for all of them.
        temp->write("file.txt", "x");
        // An empty target is passed on as an empty argument. Joining it to the temporary folder
        // would give the mode a path that is not empty.
        const std::string path = target.isEmpty() ? std::string() : temp->file(target.toStdString());
        const auto outcome = MeasurementModes::run({"tolvane", "--export-measurements", path}, folder);
        QVERIFY(outcome);
        QCOMPARE(outcome->exitCode, 1);
        QCOMPARE(QString::fromStdString(outcome->output), output);
        auto left = Files::list(temp->path());
        // Sorted so that the comparison does not depend on the order in which Files::list returns
        // names.
        std::sort(left.begin(), left.end());
        QCOMPARE(left, (std::vector<std::string>{"file.txt", "measurements"}));
        // The two day files and notes.txt: a failed export must not leave a partial file among the
        // measurements either.
        QCOMPARE(Files::list(folder).size(), size_t(3));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(MeasurementModesTest)
#include "MeasurementModesTest.moc"
