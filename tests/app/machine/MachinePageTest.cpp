// The machine page's wording rules as tables (thermal state, displays, form
// factor, disk ratio, hero line, grid columns) and the page itself over a
// Monitor with injected hardware and injected live readings: a machine like
// CI (no battery, one virtual disk), a laptop with a battery, the memory
// legend in both languages, the scroll range after the window grows, and
// leaving the page while a reading is still on the pool.
#include "widgets/AdaptiveGridLayout.hpp"
#include "machine/MachineCards.hpp"
#include "machine/MachinePage.hpp"
#include "machine/MachineSummaryRow.hpp"
#include "widgets/PageContainer.hpp"

#include "support/ShellTestSupport.hpp"
#include "base/Localization.hpp"
#include "services/AppLanguage.hpp"
#include "ByteSizes.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace tolvane;

namespace {

using test::GiB;

// The base fixture for the page tests. laptop() starts from it and longNames() starts from
// laptop(), so a value changed here reaches their expectations too, such as the 16 GB in the
// laptop's summary line.
HardwareInfo ciMachine() {
    HardwareInfo h;
    h.model = "Standard PC (Q35 + ICH9, 2009)";
    h.modelName = "QEMU Standard PC";
    h.chip = "AMD EPYC 7763 64-Core Processor";
    h.totalCores = 4;
    h.ramBytes = 16 * GiB;
    // Zero counts as a capacity that could not be read: ciMachineWithoutBattery expects "-" in the
    // summary and "Không đọc được" in the disk card, not a size of 0.
    h.diskBytes = 0;
    h.diskFormat = "ext4";
    h.diskMedium = "Rotational";
    h.macOSVersion = "6.1";
    // heroLine prefers this longer version and falls back to macOSVersion when it is unset, so the
    // two differ here to show which one was used.
    h.macOSFull = "6.1.0";
    h.macOSBuild = "6.1.0-18-amd64";
    // A list that is present but empty. The tools card answers it with its sentence that nothing
    // was found, which ciMachineWithoutBattery checks.
    h.toolDetails = std::vector<ToolInfo>{};
    return h;
}

HardwareInfo laptop() {
    HardwareInfo h = ciMachine();
    h.modelName = "ThinkPad X1 Carbon";
    h.diskBytes = 512 * GiB;
    h.diskModel = "Samsung SSD";
    h.diskMedium = "Solid State";
    h.model = "Linux"; // the scanner's stand-in: no model row
    h.smartCapable = true;
    // The second tool has no version, to reach the card's "có, không rõ phiên bản" wording.
    // laptopWithBattery looks it up by position, so the order of the two matters.
    h.toolDetails =
        std::vector<ToolInfo>{{"Docker", "27.1", "/usr/bin/docker"}, {"Podman", std::nullopt, "/usr/bin/podman"}};
    return h;
}

// A workstation whose names are as long as firmware and drives give them.
HardwareInfo longNames(const std::string& chip) {
    HardwareInfo h = laptop();
    h.chip = chip;
    h.modelName = "ThinkPad P16s Gen 2 Mobile Workstation (Intel)";
    h.model = "21HKCTO1WW ThinkPad P16s Gen 2 Mobile Workstation";
    h.diskModel = "SAMSUNG MZVL21T0HCLR-00BL7 NVMe Solid State Drive";
    h.architecture = "x86_64";
    // One version and one tool name are long enough to need wrapping inside the tools card.
    h.toolDetails = std::vector<ToolInfo>{{"Docker", "Docker version 27.1.1, build 6312585", "/usr/bin/docker"},
                                          {"Android Studio", "2024.1.2 Koala Feature Drop Patch 1", "/opt/studio"}};
    return h;
}

// Whatever of `page` is cut, wider than its page or clipped at its width.
QStringList clipped(MachinePage& page) {
    // Findings are collected as text rather than as a yes or no, so that a failing test can name
    // the label and the sizes involved. An empty list means that everything fits.
    QStringList found;
    auto* container = page.findChild<PageContainer*>();
    QWidget* content = container->widget();
    if (content->width() > container->viewport()->width())
        found << QString("the page is %1 px wide in a %2 px view")
                     .arg(content->width())
                     .arg(container->viewport()->width());
    for (auto* label : content->findChildren<QLabel*>()) {
        // Hidden labels, empty ones and those showing a pixmap have no text that could be cut.
        // Visibility is asked relative to the content, so it does not depend on the window being
        // on screen.
        if (!label->isVisibleTo(content) || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        // Labels sit inside nested cards, so their own x() is relative to a parent. Mapping to the
        // content gives positions that can be compared with the page's width.
        const QRect r(label->mapTo(content, QPoint(0, 0)), label->size());
        // QRect::right() is left + width − 1, hence the >=. In a content 480 px wide, a label 400
        // px wide at x = 80 ends at 479 and passes; at x = 81 it ends at 480 and is reported.
        if (r.left() < 0 || r.right() >= content->width())
            found << QString("\"%1\" spans %2…%3 of %4 px")
                         .arg(label->text())
                         .arg(r.left())
                         .arg(r.right())
                         .arg(content->width());
        // A wrapping label is cut when its text needs more height at the current width; a
        // single-line one when its text is wider than the area inside its margins. One pixel of
        // slack absorbs rounding in the font metrics.
        if (label->wordWrap()
                ? label->heightForWidth(label->width()) > label->height() + 1
                : QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->contentsRect().width() + 1)
            found << QString("\"%1\" is cut at %2×%3 px").arg(label->text()).arg(label->width()).arg(label->height());
    }
    return found;
}

} // namespace

namespace {

// The live half of the laptop, matching laptop() for the hardware half. The figures are chosen for
// their wording: 4321 of 4990 mAh is 86.6 %, shown as 87%, and the uptime comes out as whole days
// and hours.
MacLive laptopLive() {
    MacLive live;
    BatteryInfo b;
    b.cycleCount = 312;
    b.designCycles = 1000;
    b.designCapacity = 4990;
    b.fullChargeCapacity = 4321;
    b.chargePercent = 76;
    // The source is known to be the battery, while whether it is charging is left unset. The page
    // has to keep the two apart: "Pin" in one row, "Không đọc được" in the other.
    b.onAC = false;
    b.health = "Over voltage";
    live.battery = b;
    // The external display comes first on purpose, because the card is expected to keep the order
    // of the reading. The built-in one has no refresh rate.
    live.displays = {{false, 3840, 2160, 1920, 1080, 59.94}, {true, 2880, 1800, 1440, 900, std::nullopt}};
    live.uptime = 3 * 86400 + 4 * 3600;
    live.thermal = "fair";
    live.diskFree = 100 * GiB;
    return live;
}

// Rows are found by object name and identified by their "label" property, so these helpers do not
// depend on how a row lays out its own labels.
QStringList rowLabels(QWidget* card) {
    QStringList labels;
    for (auto* row : card->findChildren<QWidget*>("machineRow")) labels << row->property("label").toString();
    return labels;
}

QString rowValue(QWidget* card, const QString& label) {
    for (auto* row : card->findChildren<QWidget*>("machineRow"))
        if (row->property("label").toString() == label) return row->findChild<QLabel*>("machineRowValue")->text();
    return "<none>";
}

// Asks whether the widget would be visible if the page were, so it also works before show(). Null
// covers both a card that was not built and one that is hidden; the tests without a battery rely
// on that.
QWidget* visibleChild(QWidget& page, const char* name) {
    for (auto* w : page.findChildren<QWidget*>(name))
        if (w->isVisibleTo(&page)) return w;
    return nullptr;
}

} // namespace

// The slots share one Monitor, created in initTestCase, and each page test first sets its own
// hardware through useHardware(). Live readings are not shared: each page gets its own reader
// function, so a slot decides what arrives and when.
class MachinePageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // What the injected scanHardware returns. The closure reads this member at the time of the
    // scan, so it has to be set before a rescan is asked for.
    HardwareInfo scanned_;
    std::unique_ptr<Monitor> monitor_;

    // The assignment comes first because the scan reads scanned_; in the other order the monitor
    // would pick up the previous slot's machine.
    void useHardware(const HardwareInfo& h) {
        scanned_ = h;
        monitor_->rescanHardware();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The expected texts below are Vietnamese literals. Tests that switch the language set it
        // back to this one at their end.
        Localization::setLanguage(Language::vietnamese);
        // The home directory and the settings file both lie in the temporary directory, so the run
        // does not depend on the settings of whoever starts it.
        auto sources = shelltest::sources(home_.path(), home_.filePath("Tolvane.conf"));
        sources.scanHardware = [this] { return scanned_; };
        // The same snapshot for whatever disk is passed in, so the memory and disk figures from
        // the monitor stay constant through all slots.
        sources.readSystem = [](std::optional<Disk>) {
            SystemSnapshot s = shelltest::reading(1'800'000'000);
            s.memory.compressed = 2 * GiB; // every legend entry with a figure
            return std::optional(s);
        };
        monitor_ = std::make_unique<Monitor>(sources);
        // The pages take the disk share from the monitor's system reading. Waiting for the first
        // one here lets a page built later find it in place.
        QTRY_VERIFY(monitor_->system().has_value());
    }
    // The monitor goes before the test object does, while scanned_ and the temporary directory
    // that its sources refer to still exist.
    void cleanupTestCase() { monitor_.reset(); }

    void thermalText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("nominal") << "nominal"
                                 << "Bình thường";
        QTest::newRow("fair") << "fair"
                              << "Hơi nóng";
        QTest::newRow("serious") << "serious"
                                 << "Nóng, máy có thể giảm tốc";
        QTest::newRow("critical") << "critical"
                                  << "Rất nóng, hiệu năng có thể bị giới hạn";
        QTest::newRow("unknown") << "unknown"
                                 << "Không đọc được";
        // Names are matched exactly: a different case, a trailing space or an empty string gives
        // the same text as a reading that failed, not a guess at the nearest state.
        QTest::newRow("other case") << "Nominal"
                                    << "Không đọc được";
        QTest::newRow("padded") << "fair "
                                << "Không đọc được";
        QTest::newRow("empty") << ""
                               << "Không đọc được";
    }
    void thermalText() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(MachineTexts::thermalText(name.toStdString()), text);
    }

    void displayText_data() {
        QTest::addColumn<double>("hz"); // < 0: no rate
        QTest::addColumn<QString>("text");
        // Everything before the rate is the same in all rows, so the rows differ in the rate
        // alone: 59.5 and 59.94 both become 60, and 144.4 becomes 144.
        const QString size = "2880 x 1864 điểm ảnh, hiển thị như 1440 x 932, ";
        QTest::newRow("60") << 60.0 << size + "60 Hz";
        QTest::newRow("59.5 rounds up") << 59.5 << size + "60 Hz";
        QTest::newRow("59.94") << 59.94 << size + "60 Hz";
        QTest::newRow("144.4") << 144.4 << size + "144 Hz";
        QTest::newRow("no rate") << -1.0 << size + "tần số không đọc được";
    }
    void displayText() {
        QFETCH(double, hz);
        QFETCH(QString, text);
        // QTest columns hold plain doubles, so the negative marker is turned into an absent rate
        // here. The first field tells a built-in display from an external one.
        DisplayInfo d{true, 2880, 1864, 1440, 932, hz < 0 ? std::nullopt : std::optional<double>(hz)};
        QCOMPARE(MachineTexts::displayText(d), text);
    }

    void symbolFor_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("chassis"); // 0: unknown
        QTest::addColumn<QString>("symbol");
        // The name outranks the chassis. This row passes 3, which further down gives a desktop,
        // and still expects a laptop; the next passes 10, a notebook chassis, and still expects a
        // desktop.
        QTest::newRow("MacBook Pro") << "MacBook Pro (14-inch)" << 3 << "laptopcomputer";
        QTest::newRow("iMac") << "iMac (24-inch)" << 10 << "desktopcomputer";
        QTest::newRow("Mac mini") << "Mac mini (2023)" << 0 << "macmini";
        // Upper case on purpose: the model name is matched without regard to case.
        QTest::newRow("Mac Studio") << "MAC STUDIO" << 0 << "macstudio";
        QTest::newRow("Mac Pro") << "Mac Pro" << 0 << "macpro.gen3";
        QTest::newRow("notebook chassis") << "ThinkPad X1" << 10 << "laptopcomputer";
        QTest::newRow("convertible chassis") << "Yoga" << 31 << "laptopcomputer";
        QTest::newRow("desktop chassis") << "OptiPlex" << 3 << "desktopcomputer";
        QTest::newRow("tower chassis") << "Precision" << 7 << "desktopcomputer";
        QTest::newRow("mini PC chassis") << "NUC" << 35 << "desktopcomputer";
        // A chassis that settles nothing falls back to the laptop symbol, the same as having no
        // chassis number at all in the next row.
        QTest::newRow("other chassis") << "QEMU Standard PC" << 1 << "laptopcomputer";
        QTest::newRow("no chassis") << "QEMU Standard PC" << 0 << "laptopcomputer";
    }
    void symbolFor() {
        QFETCH(QString, model);
        QFETCH(int, chassis);
        QFETCH(QString, symbol);
        // The result is converted below with an explicit length, so the comparison does not rely
        // on a terminating zero.
        const auto got =
            MachineTexts::symbolFor(model.toStdString(), chassis ? std::optional<int>(chassis) : std::nullopt);
        QCOMPARE(QString::fromUtf8(got.data(), int(got.size())), symbol);
    }

    // One rule with the disk page and `df`: the root reserve counts neither
    // as used nor as free, so a disk with a large reserve is not shown fuller
    // here than there.
    void diskRatio_data() {
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<qulonglong>("free");
        QTest::addColumn<qulonglong>("reserved");
        QTest::addColumn<double>("ratio"); // < 0: none
        // The ratio is used ÷ (used + free), where used is total − free − reserved. Here 400 − 100
        // − 0 = 300, and 300 ÷ 400 = 0.75.
        QTest::newRow("quarter free") << qulonglong(400 * GiB) << qulonglong(100 * GiB) << qulonglong(0) << 0.75;
        // df on such a disk: 96 G used, 58 G available → 63 %, not 1 − 58 ÷ 252.
        QTest::newRow("large root reserve")
            << qulonglong(252 * GiB) << qulonglong(58 * GiB) << qulonglong(98 * GiB) << 96.0 / 154.0;
        // Nothing is used and nothing is free, so used + free is 0 and there is no ratio to give.
        // The empty disk in the next row ends the same way.
        QTest::newRow("all reserved") << qulonglong(100 * GiB) << qulonglong(0) << qulonglong(100 * GiB) << -1.0;
        QTest::newRow("total 0") << qulonglong(0) << qulonglong(0) << qulonglong(0) << -1.0;
        // The reserve drops out of both sides: 100 − 0 − 5 = 95 used and none free gives exactly
        // 1, not 0.95.
        QTest::newRow("full") << qulonglong(100 * GiB) << qulonglong(0) << qulonglong(5 * GiB) << 1.0;
    }
    void diskRatio() {
        QFETCH(qulonglong, total);
        QFETCH(qulonglong, free);
        QFETCH(qulonglong, reserved);
        QFETCH(double, ratio);
        const Disk disk{total, free, reserved};
        const auto got = MachineTexts::diskRatio(disk);
        // The negative marker expects no value at all. In the other branch value_or(-1) lets a
        // missing ratio fail with "-1" in the message rather than being dereferenced.
        if (ratio < 0) QVERIFY(!got);
        else QVERIFY2(std::abs(got.value_or(-1) - ratio) < 1e-9, qPrintable(QString::number(got.value_or(-1))));
        // The disk page's figure is the same number.
        if (ratio >= 0) QCOMPARE(std::clamp(disk.fullRatio(), 0.0, 1.0), *got);
        QVERIFY(!MachineTexts::diskRatio(std::nullopt));
    }

    void heroLineAndColumns() {
        HardwareInfo h = ciMachine();
        QCOMPARE(MachineTexts::heroLine(h), "AMD EPYC 7763 64-Core Processor · 16 GB · Linux 6.1.0");
        // With the full version gone the line ends in the short "6.1" instead of leaving the
        // system out.
        h.macOSFull.reset();
        h.ramBytes = GiB * 15 / 2; // 7.5 GiB rounds to 8
        QCOMPARE(MachineTexts::heroLine(h), "AMD EPYC 7763 64-Core Processor · 8 GB · Linux 6.1");
        // There is at least one column, even at width 0 before the first layout.
        QCOMPARE(AdaptiveGridLayout::columnsFor(0, 300, 16), 1);
        QCOMPARE(AdaptiveGridLayout::columnsFor(615, 300, 16), 1);
        // Two columns of 300 px and one gap of 16 px need exactly 616 px; at 615, one line up, the
        // second no longer fits.
        QCOMPARE(AdaptiveGridLayout::columnsFor(616, 300, 16), 2);
        // Five columns take 5 × 160 + 4 × 12 = 848 px, and six would take 1020, so 900 gives five.
        QCOMPARE(AdaptiveGridLayout::columnsFor(900, 160, 12), 5);
    }

    void ciMachineWithoutBattery() {
        useHardware(ciMachine());
        MacLive reading;
        reading.diskFree = 20 * GiB;
        reading.thermal = "unknown";
        // The reading is captured by value, so the function owns its copy and can be called from a
        // pool thread without touching this slot's locals.
        MachinePage page(*monitor_, [reading](TimePoint) { return reading; }, {});
        page.resize(900, 1400);
        // Before the first reading: no battery, "Đang đọc..." for displays.
        QVERIFY(!page.live());
        QCOMPARE(rowValue(visibleChild(page, "machineDisplayCard"), "Số màn hình"), "Đang đọc...");
        // Attached before show(), so the first liveChanged cannot slip past the count.
        QSignalSpy spy(&page, &MachinePage::liveChanged);
        page.show();
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!visibleChild(page, "machineBatteryCard"));
        QVERIFY(!visibleChild(page, "machineSummaryBattery"));
        auto* disk = visibleChild(page, "machineSummaryDisk");
        QCOMPARE(disk->findChild<QLabel*>("machineSummaryValue")->text(), "-");
        // The share in use comes from the system reading, as on the disk page,
        // not from the drive's capacity: it shows without one.
        QVERIFY(disk->findChild<QWidget*>("machineRatioBar"));
        auto* diskCard = visibleChild(page, "machineDiskCard");
        // Capacity comes from the hardware scan and free space from the live reading, so one row
        // can fail while the next still shows its figure.
        QCOMPARE(rowValue(diskCard, "Dung lượng"), "Không đọc được");
        QCOMPARE(rowValue(diskCard, "Còn trống"), "20,0 GB");
        QCOMPARE(rowValue(diskCard, "Ổ"), "Ổ đĩa quay (HDD)");
        QCOMPARE(rowValue(visibleChild(page, "machineChipCard"), "Mã model"), "Standard PC (Q35 + ICH9, 2009)");
        // The note depends on smartCapable, which this fixture does not set; laptopWithBattery
        // checks the opposite case.
        QVERIFY(!diskCard->findChild<QWidget*>("machineSmartNote"));
        auto* system = visibleChild(page, "machineSystemCard");
        QCOMPARE(rowValue(system, "Linux"), "6.1.0 (6.1.0-18-amd64)");
        QCOMPARE(rowValue(system, "Nhiệt"), "Không đọc được");
        QCOMPARE(rowValue(system, "Đã chạy"), "Không đọc được");
        // The reading has arrived without displays, so the text moves on from "Đang đọc..." to
        // saying that they could not be read.
        QCOMPARE(rowValue(visibleChild(page, "machineDisplayCard"), "Số màn hình"), "Không đọc được");
        QCOMPARE(rowValue(visibleChild(page, "machineChipCard"), "Nhân CPU"), "4 nhân");
        QCOMPARE(visibleChild(page, "machineToolsCard")->findChild<QLabel*>("machineToolsEmpty")->text(),
                 "Không thấy Docker, Podman, Android Studio, công cụ build.");
        // The chassis type is not injected: it is read from the computer running the test. The
        // expected symbol is therefore worked out with the same call, since a literal would hold
        // on some hosts and fail on others.
        QCOMPARE(visibleChild(page, "machineHeroSymbol")->property("symbol").toString(),
                 QString::fromStdString(
                     std::string(MachineTexts::symbolFor("QEMU Standard PC", MachineTexts::chassisType()))));
        // The next reading waits 5 s: nothing more arrives meanwhile.
        QCOMPARE(spy.count(), 1);
    }

    void laptopWithBattery() {
        useHardware(laptop());
        const MacLive reading = laptopLive();
        MachinePage page(*monitor_, [reading](TimePoint) { return reading; }, {});
        page.resize(900, 1600);
        page.show();
        QTRY_VERIFY(page.live());
        QTRY_VERIFY(visibleChild(page, "machineBatteryCard"));
        auto* battery = visibleChild(page, "machineBatteryCard");
        QCOMPARE(rowValue(battery, "Số lần sạc"), "312 / 1000 lần theo thiết kế");
        QCOMPARE(rowValue(battery, "Dung lượng tối đa"), "87% so với thiết kế (4321 / 4990 mAh)");
        QCOMPARE(rowValue(battery, "Mức pin"), "76%");
        QCOMPARE(rowValue(battery, "Đang sạc"), "Không đọc được");
        QCOMPARE(rowValue(battery, "Nguồn điện"), "Pin");
        QCOMPARE(rowValue(battery, "Tình trạng"), "Quá áp"); // the kernel's word, in the user's language
        // A word outside the known list is passed through as it stands, so a new state still tells
        // the user something.
        QCOMPARE(MachineTexts::batteryHealthText("Some later word"), "Some later word");
        auto* summary = visibleChild(page, "machineSummaryBattery");
        QCOMPARE(summary->findChild<QLabel*>("machineSummaryValue")->text(), "87%");
        auto* displays = visibleChild(page, "machineDisplayCard");
        QCOMPARE(rowLabels(displays), (QStringList{"Màn hình ngoài", "Màn hình tích hợp"}));
        QCOMPARE(rowValue(displays, "Màn hình ngoài"), "3840 x 2160 điểm ảnh, hiển thị như 1920 x 1080, 60 Hz");
        auto* disk = visibleChild(page, "machineSummaryDisk");
        QCOMPARE(disk->findChild<QLabel*>("machineSummaryValue")->text(), "512 GB");
        auto* bar = disk->findChild<QWidget*>("machineRatioBar");
        QVERIFY(bar);
        QVERIFY(visibleChild(page, "machineDiskCard")->findChild<QWidget*>("machineSmartNote"));
        QCOMPARE(rowValue(visibleChild(page, "machineDiskCard"), "Ổ"), "Samsung SSD, Ổ thể rắn (SSD)");
        // The model is "Linux" here, which says nothing about the machine, so the row is left out
        // rather than filled with it.
        QVERIFY(!rowLabels(visibleChild(page, "machineChipCard")).contains("Mã model"));
        QCOMPARE(rowValue(visibleChild(page, "machineSystemCard"), "Nhiệt"), "Hơi nóng");
        // 3 × 86400 + 4 × 3600 = 273600 seconds.
        QCOMPARE(rowValue(visibleChild(page, "machineSystemCard"), "Đã chạy"), "3 ngày 4 giờ");
        const auto versions = visibleChild(page, "machineToolsCard")->findChildren<QLabel*>("machineToolVersion");
        QCOMPARE(versions.size(), 2);
        QCOMPARE(versions[1]->text(), "có, không rõ phiên bản");
        // Rescan replaces the notice; the summary row follows the hardware.
        QVERIFY(visibleChild(page, "machineNotice"));
        // The summary row is built from the monitor alone, without a page or a live reader. Its
        // text has a non-breaking space before GB, so the figure and its unit stay on one line.
        MachineSummaryRow row(*monitor_);
        QCOMPARE(row.findChild<QLabel*>("machineSummaryText")->text(), QString("ThinkPad X1 Carbon, 16\u00a0GB"));
        // Another page is selected first, so that the check after the click shows that the button
        // made the change.
        monitor_->setPage(Page::about);
        row.findChild<QPushButton*>("machineSummaryOpen")->click();
        QCOMPARE(monitor_->page(), Page::machine);
    }

    // The memory legend's columns are as wide as its widest entry in either
    // language, so no name or figure is cut; a narrow page flows the entries
    // into more rows.
    void memoryLegendFitsItsEntries() {
        useHardware(ciMachine());
        for (Language language : {Language::english, Language::vietnamese}) {
            // Installed before the page is built, so its labels are made and measured in that
            // language.
            QVERIFY(AppLanguage::install(*QCoreApplication::instance(), language));
            MachinePage page(*monitor_, [](TimePoint) { return MacLive{}; }, {});
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QMap<int, int> rows; // by page width
            for (int width : {900, 480}) {
                page.resize(width, 1400);
                QWidget* legend = nullptr;
                // Both the lookup and the width are tried again until the layout has followed the
                // resize. Going from 900 to 480, the legend is still wider than 480 at first, and
                // measuring then would judge the old layout.
                QTRY_VERIFY((legend = visibleChild(page, "machineMemoryLegend")) && legend->width() < width);
                QCoreApplication::processEvents();
                // Entries in one row share the same y, so the number of distinct values is the
                // number of rows.
                QSet<int> tops;
                for (auto* entry : legend->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    tops << entry->y();
                    QVERIFY(entry->geometry().right() < legend->width());
                    for (auto* label : entry->findChildren<QLabel*>())
                        QVERIFY2(label->width() >= label->sizeHint().width(),
                                 qPrintable(QString("%1 at %2: %3 of %4 px")
                                                .arg(label->text())
                                                .arg(width)
                                                .arg(label->width())
                                                .arg(label->sizeHint().width())));
                }
                rows[width] = int(tops.size());
            }
            // At 900 px the entries fit side by side. The narrow page must need more than one row,
            // which shows that they flow rather than shrink.
            QCOMPARE(rows[900], 1);
            QVERIFY(rows[480] > 1);
        }
        // The language belongs to the whole application, so the slot hands it back explicitly
        // instead of relying on the order of the loop above.
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));
    }

    // Grown from the smallest window to a larger one, the page scrolls to the
    // end of its cards and no further: the height they had when narrow does
    // not linger as blank space.
    void widenedPageEndsWithItsCards() {
        useHardware(laptop());
        const MacLive reading = laptopLive();
        MachinePage page(*monitor_, [reading](TimePoint) { return reading; }, {});
        auto* container = page.findChild<PageContainer*>();
        QWidget* content = container->widget();
        // A marker after the last card: its position plus 20 px is where the page should end.
        auto* bottom = content->findChild<QWidget*>("page-bottom");
        page.resize(720, 480);
        page.show();
        QTRY_VERIFY(page.live());
        // One page goes through both sizes, narrow first, because it is the taller narrow layout
        // whose height could linger after growing.
        for (QSize size : {QSize(720, 480), QSize(980, 680)}) {
            page.resize(size);
            // Height follows from width through wrapping, so the width has to settle before the
            // height means anything.
            QTRY_COMPARE(content->width(), container->viewport()->width());
            // The content fills the view when the cards are short and otherwise stops at their
            // end: with a view of 480 px and a marker at 1500, it must be 1520.
            QTRY_VERIFY2(content->height() == std::max(container->viewport()->height(), bottom->y() + 20),
                         qPrintable(QString("%1 px wide: content %2 px, page ends at %3")
                                        .arg(size.width())
                                        .arg(content->height())
                                        .arg(bottom->y() + 20)));
            // Proves that the cards are taller than the view. If they were not, the view's height
            // would win above and leftover space would go unnoticed.
            QVERIFY(container->verticalScrollBar()->maximum() > 0);
        }
    }

    // Long processor, model, drive, display and tool names wrap within their
    // cards at the smallest window's page width and the default one, in both
    // languages: nothing is cut and the page never grows wider than its view.
    void longNamesWrapWithinThePage_data() {
        QTest::addColumn<QString>("chip");
        QTest::newRow("Xeon Platinum") << "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz";
        QTest::newRow("Xeon") << "Intel(R) Xeon(R) Processor @ 2.00GHz";
        QTest::newRow("Threadripper") << "AMD Ryzen Threadripper PRO 7995WX 96-Cores";
    }
    void longNamesWrapWithinThePage() {
        QFETCH(QString, chip);
        useHardware(longNames(chip.toStdString()));
        MacLive reading = laptopLive();
        // A third display, external like the first, adds another long row to the card.
        reading.displays.push_back({false, 5120, 2880, 2560, 1440, 143.86});
        for (Language language : {Language::vietnamese, Language::english}) {
            QVERIFY(AppLanguage::install(*QCoreApplication::instance(), language));
            MachinePage page(*monitor_, [reading](TimePoint) { return reading; }, {});
            page.resize(480, 480);
            page.show();
            QTRY_VERIFY(page.live());
            for (QSize size : {QSize(480, 480), QSize(760, 680)}) {
                page.resize(size);
                // Text may need several layout passes after a resize, so the page is measured
                // again until nothing is cut; the message lists what still is.
                QTRY_VERIFY2(clipped(page).isEmpty(),
                             qPrintable(QString("%1 px wide: %2").arg(size.width()).arg(clipped(page).join("; "))));
            }
        }
        // The loop above ends in English, so without this the following slot would run in that
        // language.
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));
    }

    // The page goes while its reading is still on the pool: the reading ends
    // into nothing (run under the asan preset too).
    void leavingWhileAReadingIsPending() {
        useHardware(ciMachine());
        // Starts at zero, so the reader blocks until the test releases it. It is shared because
        // the reader, on its own thread, can outlast both the page and this slot.
        auto gate = std::make_shared<QSemaphore>(0);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // Held by a raw pointer so that the test picks the moment of deletion.
        auto* page = new MachinePage(*monitor_,
                                     [gate, finished](TimePoint) {
                                         gate->acquire();
                                         finished->store(true);
                                         return MacLive{};
                                     },
                                     {});
        QPointer<MachinePage> alive(page);
        page->show();
        // Lets the show take effect, so that the page can start its reading before it is deleted.
        QCoreApplication::processEvents();
        // The reader is let go only after this line, so a destructor that waited for it would hang
        // here.
        delete page;
        QVERIFY(!alive);
        gate->release();
        QTRY_VERIFY(finished->load());
        // The flag is set inside the reader, before it returns. Waiting for the pool also covers
        // what the task does with the result afterwards, and the processEvents() below delivers
        // anything it posted, now that the page is gone.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(MachinePageTest)
#include "MachinePageTest.moc"
