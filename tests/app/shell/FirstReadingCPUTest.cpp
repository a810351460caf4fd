// The app's start over the live process analysis, with a busy compiler of our
// own running: the start-up reading and the one the opening window asks for
// right after it both show the compiler busy, in its row, on the processes
// page, in the memory page's group and among the heavy jobs.
#include "support/ShellTestSupport.hpp"

#include "health/MemoryPage.hpp"
#include "shell/MainWindow.hpp"
#include "shell/TolvaneApp.hpp"
#include "base/Time.hpp"
#include "platform/Clocks.hpp"
#include "platform/ProcFS.hpp"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <QtTest>

#include <unistd.h>

using namespace tolvane;

namespace {

// What one published reading showed of the busy process.
struct Seen {
    double row = -1;   // its row's CPU; -1 without a row
    double group = -1; // its group's CPU
    bool heavyJob = false;
};

std::optional<platform::ProcFS::StatFields> statOf(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return platform::ProcFS::parseStat(file.readAll().toStdString());
}

// Seconds of CPU the process has used.
double cpuSeconds(qint64 pid) {
    const auto stat = statOf(pid);
    return stat ? double(stat->utime + stat->stime) / double(platform::ProcFS::clockTicks()) : 0;
}

// The process's own CPU since its start: what ps shows.
double ownAverage(qint64 pid) {
    const auto stat = statOf(pid);
    const auto sinceBoot = platform::secondsSinceBoot();
    if (!stat || !sinceBoot) return 0;
    const double lived = *sinceBoot - double(stat->starttime) / double(platform::ProcFS::clockTicks());
    return lived > 0 ? cpuSeconds(pid) / lived * 100 : 0;
}

// The number a percent label starts with ("87 %", "87,5%").
double percentOf(QString text) {
    text.replace(',', '.');
    QString digits;
    for (const QChar c : text) {
        if (!c.isDigit() && c != '.') break;
        digits += c;
    }
    return digits.toDouble();
}

} // namespace

class FirstReadingCPUTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QTemporaryDir bin_;
    QProcess busy_;

    // The least a busy loop must show: more than half a core, or, on a machine
    // so loaded that the loop itself got less than a core, more than half of
    // what it got.
    double floor() { return std::min(50.0, ownAverage(busy_.processId()) / 2); }
    // Whether the loop got enough of a core to count as a compiler at work
    // (20 % or more) by any reading.
    bool busyAsAJob() { return ownAverage(busy_.processId()) >= 40; }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid() && bin_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("TOLVANE_SHELL_TRACE");
        // A shell under a compiler's name spinning in a loop: a compilation by its name, busy as one.
        const QString compiler = bin_.filePath("cc1plus");
        QVERIFY(QFile::copy("/bin/sh", compiler));
        busy_.start(compiler, {"-c", "while :; do :; done"});
        QVERIFY(busy_.waitForStarted());
        // It has spun for a while before the app starts, as a build the user began earlier.
        QTRY_VERIFY_WITH_TIMEOUT(cpuSeconds(busy_.processId()) >= 1.0, 60000);
    }
    void cleanupTestCase() {
        busy_.kill();
        busy_.waitForFinished();
    }

    void theStartShowsTheBusyProcessFromTheFirstReading() {
        const auto pid = int32_t(busy_.processId());
        // The app's own readings; the clock stands still, as it nearly does
        // between the start-up reading and the window's on an idle machine,
        // whatever the load on this one.
        Monitor::Sources s = shelltest::sources(home_.path(), home_.filePath("Tolvane.conf"));
        s.analyse = Monitor::Sources::live().analyse;
        Monitor monitor(s);
        monitor.settings().setWelcomed(true);
        std::vector<Seen> seen;
        connect(&monitor, &Monitor::processesChanged, this, [&] {
            Seen one;
            const ProcessSnapshot& p = monitor.processes();
            for (const ProcessRow& row : p.processes)
                if (row.pid == pid) {
                    one.row = row.cpu;
                    for (const GroupUsage& group : p.groups)
                        if (group.group == row.kind.group) one.group = group.cpu;
                }
            for (const HeavyJob& job : p.heavyJobs) one.heavyJob = one.heavyJob || job.pid == pid;
            seen.push_back(one);
        });
        // The start-up reading is back before the window opens: the window
        // then asks for a reading of its own at once.
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() == 1, 60000);
        TolvaneApp app(monitor, {"tolvane", "--window", "processes"});
        QTRY_VERIFY_WITH_TIMEOUT(app.launchTask()->finished() && app.mainWindow().isVisible(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 2, 60000);

        const double least = floor();
        for (size_t i = 0; i < seen.size(); ++i) {
            QVERIFY2(seen[i].row > least, qPrintable(QString("reading %1: row %2").arg(i).arg(seen[i].row)));
            QVERIFY2(seen[i].group > least, qPrintable(QString("reading %1: group %2").arg(i).arg(seen[i].group)));
            if (busyAsAJob()) QVERIFY2(seen[i].heavyJob, qPrintable(QString("reading %1: no heavy job").arg(i)));
        }

        // The processes page as first filled.
        auto* table = app.mainWindow().findChild<QTableView*>("processTable");
        QVERIFY(table);
        QTRY_VERIFY_WITH_TIMEOUT(table->model()->rowCount() > 0, 60000);
        auto* model = table->model();
        std::optional<double> shown;
        int cpuColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == "CPU") cpuColumn = c;
        QVERIFY(cpuColumn >= 0);
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->data(model->index(r, c)).toString() == QString::number(pid))
                    shown = percentOf(model->data(model->index(r, cpuColumn)).toString());
        QVERIFY(shown);
        QVERIFY2(*shown > least, qPrintable(QString::number(*shown)));

        // The memory page's group of the compiler.
        monitor.setPage(Page::memory);
        int category = -1;
        for (const ProcessRow& row : monitor.processes().processes)
            if (row.pid == pid) category = int(row.kind.group);
        QWidget* groupRow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (auto* w : app.mainWindow().findChildren<QWidget*>("memoryGroup"))
                    if (w->property("group").toInt() == category) groupRow = w;
                return groupRow != nullptr;
            }(),
            60000);
        std::optional<double> groupShown;
        for (auto* label : groupRow->findChildren<QLabel*>())
            if (label->text().contains('%')) groupShown = percentOf(label->text());
        QVERIFY(groupShown);
        QVERIFY2(*groupShown > least, qPrintable(QString::number(*groupShown)));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FirstReadingCPUTest)
#include "FirstReadingCPUTest.moc"
