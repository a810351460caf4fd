// The shell over a real Monitor: a later start's options handed to the running
// app open its window on the page asked, and what a relaunch after a language
// change is started with (the open page) reaches the new program unchanged.
#include "support/ShellTestSupport.hpp"

#include "services/AppLanguage.hpp"
#include "shell/MainWindow.hpp"
#include "shell/TolvaneApp.hpp"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace tolvane;

class TolvaneAppTest : public QObject {
    Q_OBJECT
    std::unique_ptr<shelltest::AppHarness> harness_;

  private Q_SLOTS:
    void initTestCase() {
        harness_ = std::make_unique<shelltest::AppHarness>();
        QVERIFY(harness_->home.isValid());
    }
    void cleanupTestCase() { harness_.reset(); }

    void aHandedOverStartOpensTheWindowAndTheRelaunchKeepsItsPage() {
        // Offscreen and welcomed: nothing opens of its own accord.
        QVERIFY(TolvaneApp::showsNothing({"tolvane"}));
        const auto started = harness_->start();
        TolvaneApp& app = *started;
        QVERIFY(app.launchTask()->finished());
        QCOMPARE(app.relaunchArguments(), QStringList());

        app.open({"tolvane"});
        QTRY_VERIFY(app.mainWindow().isVisible());
        QCOMPARE(app.relaunchArguments(), (QStringList{"--window", "overview"}));

        app.mainWindow().close();
        QTRY_VERIFY(!app.mainWindow().isVisible());
        QCOMPARE(app.relaunchArguments(), QStringList());
        // A picture request from the bus is not taken: the window opens and the
        // handed-over task ends at once instead of waiting 6 s to draw and quit.
        app.open({"tolvane", "--window", "settings", "--capture-popover", harness_->home.filePath("p.png")});
        QTRY_VERIFY(app.mainWindow().isVisible());
        QTRY_COMPARE(app.findChildren<LaunchTask*>().size(), 1); // the start's own task only
        QCOMPARE(harness_->monitor->page(), Page::settings);
        QCOMPARE(app.relaunchArguments(), (QStringList{"--window", "settings"}));
    }

    void theRelaunchPassesItsArgumentsVerbatim() {
        QTemporaryDir dir;
        const QString record = dir.filePath("record");
        qputenv("RELAUNCH_PROBE_FILE", record.toLocal8Bit());
        qputenv("RELAUNCH_PROBE_OLD_PID", "999999999");
        const QStringList arguments{"--window", "settings", "a b \"c\" $HOME; exit 3", ""};
        QCOMPARE(AppLanguage::relaunch(TOLVANE_TEST_DRIVERS "/RelaunchProbe", 999999999, "/bin/sh", arguments),
                 std::nullopt);
        const auto lines = [&record] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n') : QStringList();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 6, 15000);
        QCOMPARE(lines().mid(1),
                 (QStringList{"arg --window", "arg settings", "arg a b \"c\" $HOME; exit 3", "arg ", ""}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(TolvaneAppTest)
#include "TolvaneAppTest.moc"
