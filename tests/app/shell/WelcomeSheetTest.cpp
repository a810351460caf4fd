// The welcome sheet: its numbers, the "daChao" writes of its three ways out
// (Escape is "Bỏ qua"), a close by other means leaving "daChao" unset, and
// "Bắt đầu" drawn as the filled accent button in both appearances.
#include "support/ShellTestSupport.hpp"

#include "shell/WelcomeSheet.hpp"
#include "services/Settings.hpp"
#include "widgets/AppAppearance.hpp"
#include "shell/MainWindow.hpp"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <cstdlib>

using namespace tolvane;

// Drives one Monitor, built once over a settings file in a temporary directory. The first tests
// call the sheet's static text functions and need no window; the later ones open a MainWindow,
// raise the sheet with setShowWelcome(true) and find the dialog among the window's children by
// object name. The page, the welcomed flag and the show flag live in that shared Monitor and carry
// over between rows, so both window tests begin with resetWelcomed.
class WelcomeSheetTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Declared after home_ and so destroyed before it: the directory of the settings file outlasts
    // the Monitor.
    std::unique_ptr<Monitor> monitor_;

    // A fresh settings file each time: "daChao" starts unset.
    void resetWelcomed() {
        QFile::remove(home_.filePath("settings.json"));
        // The Monitor outlives the removed file, so the flag is lowered through its live settings
        // too.
        monitor_->settings().setWelcomed(false);
    }

  private Q_SLOTS:
    void initTestCase() {
        monitor_ = std::make_unique<Monitor>(shelltest::sources(home_.path(), home_.filePath("settings.json")));
    }
    void cleanupTestCase() { monitor_.reset(); }

    void gigabytes_data() {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<long long>("gb");
        QTest::newRow("8 GiB") << qulonglong(8589934592ULL) << 8LL;
        QTest::newRow("24 GiB") << qulonglong(24 * shelltest::GiB) << 24LL;
        // 12.5 is exact in binary, so this row sits right on the half: it must give 13, where
        // truncation or rounding half to even would give 12.
        QTest::newRow("12.5 up") << qulonglong(12.5 * shelltest::GiB) << 13LL;
        QTest::newRow("12.49 down") << qulonglong(12.49 * shelltest::GiB) << 12LL;
        QTest::newRow("none") << qulonglong(0) << 0LL;
    }
    void gigabytes() {
        QFETCH(qulonglong, bytes);
        QFETCH(long long, gb);
        QCOMPARE(WelcomeSheet::wholeGiB(bytes), gb);
        HardwareInfo hw;
        hw.modelName = "ThinkPad X1";
        hw.ramBytes = bytes;
        QCOMPARE(WelcomeSheet::machineText(hw),
                 QString("ThinkPad X1, %1 GB RAM. Ngưỡng cảnh báo đã chỉnh theo máy này.").arg(gb));
    }

    void idleMinutes_data() {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default") << 30.0 << "30";
        QTest::newRow("45") << 45.0 << "45";
        // Rounded to nearest: truncation would show 29.
        QTest::newRow("29.6") << 29.6 << "30";
        // Thousands are grouped with a dot, the Vietnamese way, so 1500 reads 1.500.
        QTest::newRow("grouped") << 1500.0 << "1.500";
    }
    void idleMinutes() {
        QFETCH(double, minutes);
        QFETCH(QString, shown);
        QVERIFY(WelcomeSheet::watchingText(minutes).startsWith("App gợi ý những mục ít hoạt động trên " + shown +
                                                               " phút và giữ từ 200 MB RAM."));
    }

    void buttonsWriteDaChaoFirst_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("memory");
        QTest::newRow("Bỏ qua") << "welcomeSkip" << false;
        QTest::newRow("Bắt đầu") << "welcomeStart" << false;
        QTest::newRow("Xem bộ nhớ ngay") << "welcomeMemory" << true;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Return") << "return" << false;
    }
    void buttonsWriteDaChaoFirst() {
        QFETCH(QString, way);
        QFETCH(bool, memory);
        resetWelcomed();
        // Starting on the disk page makes both outcomes visible: only the memory row may move the
        // page, the others must leave it.
        monitor_->setPage(Page::disk);
        MainWindow window(*monitor_);
        window.present();
        // QApplication::focusWidget is null while no window of the application is active, and the
        // Return row depends on it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        monitor_->setShowWelcome(true);
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<QDialog*>("welcomeSheet")));
        QVERIFY(sheet->findChild<WelcomeSheet*>());
        bool welcomedWhenLowered = false;
        // Records the flag at the moment the sheet is lowered, which pins the order: welcomed has
        // to be set before showWelcomeChanged fires. Checking it after the click alone would miss
        // a late write.
        connect(monitor_.get(), &Monitor::showWelcomeChanged, this,
                [&] { welcomedWhenLowered = monitor_->settings().welcomed(); });
        // Emits the shortcut's signal directly, so this row tests what Escape leads to, not the
        // key's delivery.
        if (way == "escape") Q_EMIT sheet->findChild<QShortcut*>("welcomeEscape")->activated();
        else if (way == "return") {
            // "Bắt đầu" is the default button and holds the focus: Return is "Bắt đầu".
            auto* start = sheet->findChild<QPushButton*>("welcomeStart");
            QVERIFY(start->isDefault());
            QTRY_COMPARE(QApplication::focusWidget(), start);
            QTest::keyClick(start, Qt::Key_Return);
        } else sheet->findChild<QPushButton*>(way)->click();
        // No waiting here: the flag must be down by the time the click or key returns.
        QVERIFY(!monitor_->showWelcome());
        QVERIFY(welcomedWhenLowered);
        // A second Settings over the same path shows that the flag reached the file, not just the
        // Monitor's memory.
        QVERIFY(Settings(home_.filePath("settings.json")).welcomed());
        QCOMPARE(monitor_->page(), memory ? Page::memory : Page::disk);
        QTRY_VERIFY(!window.findChild<QDialog*>("welcomeSheet"));
        // The slot writes to a local of this row while monitor_ goes on to the next, so the
        // connection has to end here.
        disconnect(monitor_.get(), &Monitor::showWelcomeChanged, this, nullptr);
    }

    void closedElsewhereLeavesDaChaoUnset() {
        resetWelcomed();
        MainWindow window(*monitor_);
        window.show();
        monitor_->setShowWelcome(true);
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<QDialog*>("welcomeSheet")));
        pictures(*sheet);
        // Lowers the flag from outside the sheet, with none of its buttons involved.
        monitor_->setShowWelcome(false);
        QTRY_VERIFY(!window.findChild<QDialog*>("welcomeSheet"));
        QVERIFY(!monitor_->settings().welcomed());
    }

  private:
    void pictures(QWidget& sheet) {
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            AppAppearances::apply(appearance);
            // Lets events posted by the appearance change run before the sheet is drawn.
            QCoreApplication::processEvents();
            const QString name = appearance == AppAppearance::light ? "welcome-light.png" : "welcome-dark.png";
            QVERIFY(sheet.grab().save(TOLVANE_BINARY_DIR "/screens/" + name));
            // "Bắt đầu", the default button, is filled with the accent like the app's other primary buttons.
            auto* start = sheet.findChild<QPushButton*>("welcomeStart");
            const QImage face = start->grab().toImage();
            // Sampled near the left edge at mid height, to meet the fill rather than the centred
            // label.
            const QColor fill = face.pixelColor(6, face.height() / 2);
            const QColor accent = sheet.palette().color(QPalette::Highlight);
            // The three channel differences are summed: 4 + 4 + 4 passes, 5 + 4 + 4 does not.
            QVERIFY2(std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) +
                             std::abs(fill.blue() - accent.blue()) <=
                         12,
                     qPrintable(QString("welcomeStart is %1, not the accent %2").arg(fill.name(), accent.name())));
        }
        // The loop ends on dark, and the appearance is application-wide.
        AppAppearances::apply(AppAppearance::light);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(WelcomeSheetTest)
#include "WelcomeSheetTest.moc"
