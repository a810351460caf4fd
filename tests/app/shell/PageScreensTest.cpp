// Pictures of the machine, inbox and log pages and of the inbox strip, light
// and dark, under build/screens/ for looking at.
#include "inbox/InboxPage.hpp"
#include "inbox/InboxStrip.hpp"
#include "inbox/LogPage.hpp"
#include "machine/MachinePage.hpp"

#include "support/ShellTestSupport.hpp"
#include "base/Localization.hpp"
#include "widgets/AppAppearance.hpp"
#include "ByteSizes.hpp"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

namespace {

using test::GiB;

// Fixed hardware for the machine page, so the pictures look the same whichever computer runs the
// test.
HardwareInfo laptop() {
    HardwareInfo h;
    h.model = "21HMCTO1WW";
    h.modelName = "Lenovo ThinkPad X1 Carbon Gen 11";
    h.chip = "13th Gen Intel Core i7-1365U";
    h.totalCores = 12;
    h.ramBytes = 16 * GiB;
    h.diskBytes = 512 * GiB;
    h.diskFormat = "ext4";
    h.diskModel = "SAMSUNG MZVL2512HCJQ";
    h.diskMedium = "Solid State";
    h.smartCapable = true;
    h.macOSVersion = "6.1";
    h.macOSFull = "6.1.0";
    h.macOSBuild = "6.1.0-18-amd64";
    h.architecture = "x86_64";
    h.modelYear = 2023;
    h.scannedAt = 1773543600;
    // Podman has no version on purpose, so the list shows a tool with one and a tool without.
    h.toolDetails =
        std::vector<ToolInfo>{{"Docker", "27.1.1", "/usr/bin/docker"}, {"Podman", std::nullopt, "/usr/bin/podman"}};
    return h;
}

// A fixed live reading to go with laptop(): a battery in use at 4321 of 4990, about 87 percent of
// its design capacity, and 180 of 512 GiB free on disk.
MacLive live() {
    MacLive l;
    BatteryInfo b;
    b.cycleCount = 312;
    b.designCycles = 1000;
    b.designCapacity = 4990;
    b.fullChargeCapacity = 4321;
    b.chargePercent = 76;
    b.isCharging = false;
    b.onAC = false;
    b.health = "Good";
    l.battery = b;
    // Both displays have twice as many pixels as points each way, 2880 by 1800 over 1440 by 900
    // for the first. The second one leaves its last value out.
    l.displays = {{true, 2880, 1800, 1440, 900, 60.0}, {false, 3840, 2160, 1920, 1080, std::nullopt}};
    // In seconds: three days and four hours make 273600.
    l.uptime = 3 * 86400 + 4 * 3600;
    l.thermal = "nominal";
    l.diskFree = 180 * GiB;
    return l;
}

} // namespace

class PageScreensTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;

    // Takes the widget as it stands, once per appearance, and adds the suffix to the name. The
    // caller has to show and size it first. Light is set again at the end, so each test starts
    // from the same appearance.
    void save(QWidget& w, const QString& name) {
        for (auto [appearance, suffix] :
             {std::pair{AppAppearance::light, "-light.png"}, std::pair{AppAppearance::dark, "-dark.png"}}) {
            AppAppearances::apply(appearance);
            QCoreApplication::processEvents();
            QVERIFY(w.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/" + name + suffix));
        }
        AppAppearances::apply(AppAppearance::light);
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        // Set before any page is built, so that the texts come out in the language of the
        // pictures.
        Localization::setLanguage(Language::vietnamese);
        auto sources = shelltest::sources(home_.path(), home_.filePath("Tolvane.conf"));
        // Replaced before the Monitor is built, so the rescan below delivers laptop() and not the
        // computer at hand.
        sources.scanHardware = [] { return laptop(); };
        monitor_ = std::make_unique<Monitor>(sources);
        QTRY_VERIFY(monitor_->system().has_value());
        monitor_->rescanHardware();
    }
    void cleanupTestCase() { monitor_.reset(); }

    void machine() {
        const MacLive reading = live();
        // The reading is captured by value, so every call gives the page the same figures.
        MachinePage page(*monitor_, [reading](TimePoint) { return reading; }, {});
        page.resize(900, 1500);
        // Connected before show(), so that the first reading can't slip past uncounted.
        QSignalSpy spy(&page, &MachinePage::liveChanged);
        page.show();
        QTRY_COMPARE(spy.count(), 1);
        // Make the scroll area show everything.
        page.resize(900, page.findChild<QWidget*>("machineScanFooter")->parentWidget()->sizeHint().height() + 80);
        QCoreApplication::processEvents();
        save(page, "machine-page");
    }

    void inbox() {
        // An inbox of its own on a file in the temporary folder, so the shared one stays as it is.
        Inbox inbox(home_.filePath("inbox.json"));
        InboxPage empty(*monitor_, inbox);
        empty.resize(760, 420);
        empty.show();
        // Taken before loadPreview() fills the same inbox, which the empty page still refers to.
        save(empty, "inbox-empty");
        inbox.loadPreview();
        InboxPage page(*monitor_, inbox);
        page.resize(760, 720);
        page.show();
        save(page, "inbox-preview");
        InboxStrip strip(inbox, {});
        // The strip is built after the preview is loaded, so its size hint already covers the
        // entries.
        strip.resize(340, strip.sizeHint().height());
        strip.show();
        QVERIFY(!strip.isHidden());
        save(strip, "inbox-strip");
    }

    void log() {
        const QString file = home_.filePath("nhat-ky.jsonl");
        // Three entries a minute apart for three kinds of row: 700 MiB with a measured drop of 100
        // MiB, a command line too long for the column, and an entry with no bytes at all.
        ActionLog::write(
            LogEntry::make(1773543600, "Thoát", "Google Chrome", 734003200, "Đã thoát", MeasuredDrop{-104857600, 0}),
            file);
        ActionLog::write(LogEntry::make(1773543660, "Dừng",
                                        "node /usr/lib/node_modules/very/long/path/server.js --port 3000", 268435456,
                                        "Chưa thoát"),
                         file);
        ActionLog::write(LogEntry::make(1773543720, "Nhả chỗ việc nặng", "gradle · a3 (Claude Code)", 0,
                                        "Nhả chỗ xong, không dừng tiến trình"),
                         file);
        LogPage page(file);
        page.resize(820, 360);
        page.show();
        // The entries may arrive after show(), so the picture waits for them.
        QTRY_VERIFY(!page.items().empty());
        save(page, "log-page");
        // Nothing writes this file, so the page shows its empty state.
        LogPage empty(home_.filePath("none.jsonl"));
        empty.resize(820, 360);
        empty.show();
        save(empty, "log-empty");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(PageScreensTest)
#include "PageScreensTest.moc"
