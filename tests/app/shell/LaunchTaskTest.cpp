// The launch options: the steps and waits the arguments decide (every bad
// value of the options included), and one run of a task on the event loop
// against a real Monitor and main window.
#include "support/ShellTestSupport.hpp"

#include "services/Inbox.hpp"
#include "widgets/AppAppearance.hpp"
#include "shell/LaunchTask.hpp"
#include "shell/MainWindow.hpp"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

using namespace tolvane;
using Kind = LaunchTask::Kind;

namespace {

// "kind@ms" with the time counted from the start, for readable comparisons.
QStringList timeline(const std::vector<LaunchTask::Step>& steps) {
    // Indexed by the number of the kind in timeline, so the order here must follow the order of
    // the Kind enum. A kind put in or moved there without the same change here gives wrong names,
    // or an index past the end.
    static const char* names[] = {"page", "open",  "resize",  "welcome", "light",
                                  "dark", "inbox", "palette", "reward",  "capture"};
    QStringList out;
    // A step's waitMs counts from the step before it, so the running sum turns the waits into
    // times from the start. Waits of 0, 800, 1500 and 2000 read as 0, 800, 2300 and 4300.
    int at = 0;
    for (const auto& s : steps) {
        at += s.waitMs;
        QString item = QString("%1@%2").arg(names[int(s.kind)]).arg(at);
        // Only the kinds that carry a value get a suffix, so the fields of the other kinds play no
        // part in the comparison.
        if (s.kind == Kind::selectPage) item += ":" + QString::fromUtf8(Pages::rawValue(s.page).data());
        if (s.kind == Kind::resize) item += QString(":%1x%2").arg(s.size.width()).arg(s.size.height());
        if (s.kind == Kind::reward) item += ":" + QString::number(s.bytes);
        if (s.kind == Kind::capturePopover) item += ":" + s.path;
        out << item;
    }
    return out;
}

} // namespace

// home_ is shared by all the tests here and removed with the object, so no settings or pictures
// are left in the user's own home.
class LaunchTaskTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Set before any test builds a Monitor, so whatever looks up HOME from then on lands in
        // the temporary folder.
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void steps_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("welcomed");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, QStringList args, bool welcomed, QStringList expected) {
            // The program name goes in front, as in a real argument list, so each row holds just
            // the options.
            QTest::newRow(name) << (QStringList{"tolvane"} + args) << welcomed << expected;
        };
        row("nothing, welcomed", {}, true, {});
        row("first start", {}, false, {"open@0", "welcome@800"});
        row("window page size", {"--window", "memory", "--size", "900x600"}, true,
            {"page@0:memory", "open@0", "resize@600:900x600"});
        // The option still opens the window when its value is missing; only the page step falls
        // away.
        row("window last", {"--window"}, true, {"open@0"});
        // Page names are matched with their case: "Memory" is not "memory", so the window opens
        // without a page step.
        row("window names no page", {"--window", "Memory"}, true, {"open@0"});
        row("upper-case X", {"--window", "about", "--size", "900X600"}, true, {"page@0:about", "open@0"});
        row("three numbers", {"--window", "about", "--size", "9x6x3"}, true, {"page@0:about", "open@0"});
        // Cut at each x this gives an empty piece, 900, an empty piece, 600 and an empty piece.
        // Two numbers remain, which makes a size, while 9x6x3 above leaves three and is refused.
        row("empty pieces dropped", {"--window", "log", "--size", "x900xx600x"}, true,
            {"page@0:log", "open@0", "resize@600:900x600"});
        row("size without window", {"--size", "900x600"}, true, {});
        row("size without value", {"--window", "log", "--size"}, true, {"page@0:log", "open@0"});
        row("welcome with window", {"--window", "disk", "--welcome"}, true, {"page@0:disk", "open@0", "welcome@800"});
        // The option alone holds back the welcome of a first start, even though without a path
        // there is no picture to take either.
        row("capture suppresses welcome", {"--capture-popover"}, false, {});
        row("capture", {"--capture-popover", "p.png"}, false, {"capture@6000:p.png"});
        // The capture waits 6000 ms after the last step before it, here the palette at 1500, hence
        // 7500.
        row("capture after the other steps", {"--window", "disk", "--palette", "--capture-popover", "/tmp/p.png"},
            false, {"page@0:disk", "open@0", "palette@1500", "capture@7500:/tmp/p.png"});
        row("light and dark", {"--light", "--dark"}, true, {"light@0", "dark@0"});
        // The waits are 800, then 1500, then 2000 ms. The reward is given in units of 1048576
        // bytes: 500 of them are 524288000.
        row("delays add up", {"--welcome", "--palette", "--preview-reward", "500"}, true,
            {"open@0", "welcome@800", "palette@2300", "reward@4300:524288000"});
        row("reward abc", {"--preview-reward", "abc"}, true, {});
        row("reward negative", {"--preview-reward", "-5"}, true, {});
        row("reward missing", {"--preview-reward"}, true, {});
        // The largest 64-bit number still parses. Multiplied by 1048576 it wraps round modulo 2^64
        // to 2^64 - 1048576, the number expected here.
        row("reward wraps", {"--preview-reward", "18446744073709551615"}, true, {"reward@2000:18446744073708503040"});
        // One more than a 64-bit number can hold: parsing fails and the step is dropped, as for
        // "abc".
        row("reward too big", {"--preview-reward", "18446744073709551616"}, true, {});
        row("inbox", {"--preview-inbox"}, true, {"inbox@0"});
        row("an option is a whole argument", {"--window=memory", "--palette-x", "--darker"}, true, {});
    }
    void steps() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, welcomed);
        QFETCH(QStringList, expected);
        QCOMPARE(timeline(LaunchTask::steps(arguments, welcomed)), expected);
    }

    // A start without a tray host, or one handed over by a later start, shows
    // the window first unless an option opens it; a popover picture never.
    void windowAnyway_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("welcomed");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, QStringList args, bool welcomed, QStringList expected) {
            QTest::newRow(name) << (QStringList{"tolvane"} + args) << welcomed << expected;
        };
        row("nothing", {}, true, {"open@0"});
        row("window page", {"--window", "memory"}, true, {"page@0:memory", "open@0"});
        row("first start", {}, false, {"open@0", "welcome@800"});
        row("dark", {"--dark"}, true, {"open@0", "dark@0"});
        row("palette", {"--palette"}, true, {"open@0", "palette@1500"});
        row("capture", {"--capture-popover", "p.png"}, true, {"capture@6000:p.png"});
        row("capture, no path", {"--capture-popover"}, true, {});
    }
    void windowAnyway() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, welcomed);
        QFETCH(QStringList, expected);
        // The third argument asks for the window even when no option does. The same rows without
        // it are in steps_data, where no options and a welcomed user give no step at all.
        QCOMPARE(timeline(LaunchTask::steps(arguments, welcomed, true)), expected);
    }

    void aRunReachesTheMonitorAndTheWindow() {
        // Declared before the window and the task, which both refer to it, so that it is destroyed
        // after them.
        Monitor monitor(shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf"));
        std::unique_ptr<MainWindow> window;
        QSize resized;
        LaunchTask task(monitor,
                        LaunchTask::steps({"tolvane", "--window", "memory", "--size", "900x600", "--welcome", "--dark",
                                           "--preview-inbox", "--palette", "--preview-reward", "3"},
                                          true),
                        {[&] {
                             // Built on the first call only; a later call would present the same
                             // window again.
                             if (!window) window = std::make_unique<MainWindow>(monitor);
                             window->present();
                         },
                         [&](QSize size) { resized = size; },
                         {}});
        // The spy has to be in place before start(), since the steps without a wait are done
        // before start() returns.
        QSignalSpy steps(&task, &LaunchTask::stepDone);
        task.start();
        // The steps without a wait run at once, in order.
        QCOMPARE(steps.count(), 2);
        QCOMPARE(monitor.page(), Page::memory);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->page()->objectName(), QString("memory"));
        QTRY_COMPARE(resized, QSize(900, 600));
        QTRY_VERIFY(monitor.showWelcome());
        // Checked as soon as the welcome is up: the palette comes 1500 ms later. The dark and
        // inbox steps have no wait of their own, so they are already done at this point.
        QVERIFY(!monitor.showPalette());
        QCOMPARE(AppAppearances::forced(), std::optional(Theme::Appearance::dark));
        QVERIFY(Inbox::shared().isPreview());
        QTRY_VERIFY_WITH_TIMEOUT(monitor.showPalette(), 5000);
        QVERIFY(!monitor.lastFreed());
        QTRY_VERIFY_WITH_TIMEOUT(monitor.lastFreed().has_value(), 5000);
        // The argument 3 shifted left by 20 bits is 3145728 bytes. The count of 2 and the one
        // failure do not come from the arguments.
        QCOMPARE(monitor.lastFreed()->bytes, uint64_t(3) << 20);
        QCOMPARE(monitor.lastFreed()->count, 2);
        QCOMPARE(monitor.lastFreed()->failed, 1);
        QVERIFY(monitor.lastFreed()->measuring);
        QVERIFY(task.finished());
        // The forced appearance belongs to the whole process, so it is handed back for the tests
        // that follow.
        AppAppearances::apply(AppAppearance::system);
    }

    // The picture step quits through the hook whether or not a file was written.
    void captureWritesThenQuits_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << "p.png" << true;
        // Nothing creates the folder, so the picture can't be saved there, and the task must still
        // quit and finish.
        QTest::newRow("missing folder") << "missing/p.png" << false;
    }
    void captureWritesThenQuits() {
        QFETCH(QString, relative);
        QFETCH(bool, written);
        Monitor monitor(shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf"));
        const QString path = home_.filePath(relative);
        auto steps = LaunchTask::steps({"tolvane", "--capture-popover", path}, true);
        QCOMPARE(steps.size(), size_t(1));
        // With the 6000 ms wait taken out, the step runs inside start() and the checks below need
        // no event loop. The size check above guards the index.
        steps[0].waitMs = 0;
        int quits = 0;
        bool existedAtQuit = false;
        LaunchTask task(monitor, steps, {{}, {}, [&] {
                                             ++quits;
                                             // Looked up at the moment of quitting, so a file
                                             // written only after the hook had run would count as
                                             // not written.
                                             existedAtQuit = QFile::exists(path);
                                         }});
        task.start();
        QCOMPARE(quits, 1);
        QCOMPARE(existedAtQuit, written);
        QVERIFY(task.finished());
        if (written) QCOMPARE(QImage(path).width(), 640);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(LaunchTaskTest)
#include "LaunchTaskTest.moc"
