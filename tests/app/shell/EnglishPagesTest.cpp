// The welcome sheet, the About page and the machine page as an English reader
// sees them: every text through the catalog (no Vietnamese letter left), no
// other system's words in any language, and pictures of them under
// build/screens/ ("-en-light.png", "-en-dark.png") for looking at.
#include "machine/MachinePage.hpp"
#include "services/AppLanguage.hpp"
#include "services/Settings.hpp"
#include "shell/MainWindow.hpp"
#include "support/ShellTestSupport.hpp"
#include "widgets/AppAppearance.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace tolvane;

namespace {

// A Linux machine whose firmware names no model: the scanner's stand-in "Linux".
HardwareInfo desktop() {
    HardwareInfo h;
    h.model = "Linux";
    h.modelName = "Linux";
    h.chip = "AMD Ryzen 5 5600G with Radeon Graphics";
    // One core, so the page has to use the singular "1 core".
    h.totalCores = 1;
    h.ramBytes = 8 * shelltest::GiB;
    h.diskBytes = 1000 * shelltest::GiB;
    h.diskFormat = "ext4";
    h.diskModel = "WDC WD10EZEX";
    // The raw word must not reach the page: check() rejects "Rotational", and machine() expects
    // "Spinning disk (HDD)" in its place.
    h.diskMedium = "Rotational";
    // Despite their names, these three fields hold the Linux version here.
    h.macOSVersion = "6.1";
    h.macOSFull = "6.1.0";
    h.macOSBuild = "6.1.0-18-amd64";
    h.architecture = "x86_64";
    h.scannedAt = 1773543600;
    h.toolDetails = std::vector<ToolInfo>{};
    return h;
}

// Every text a widget tree shows: labels, buttons and the machine rows' names.
QStringList texts(const QWidget& root) {
    // isVisibleTo() asks whether a widget would show if root did, so texts on hidden parts are
    // left out and root itself need not be on screen.
    QStringList out;
    for (const auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root)) out << label->text();
    for (const auto* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root)) out << button->text();
    return out;
}

// Returns the offending texts rather than a yes or no, so that a failure message can list them.
QStringList matching(const QStringList& texts, const QRegularExpression& pattern) {
    QStringList found;
    for (const QString& t : texts)
        if (pattern.match(t).hasMatch()) found << t;
    return found;
}

} // namespace

// initTestCase installs the English catalog and a made-up hardware scan, then each slot opens one
// view, waits for it to be built, passes it to check() and saves pictures. check() gathers the
// visible texts and searches them for two sets of unwanted words. The Monitor is shared, so the
// welcome slot withdraws its sheet again before the next slots run.
class EnglishPagesTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;

    void check(const QWidget& root) {
        const QStringList shown = texts(root);
        // An empty or unbuilt view would pass both searches below, so a few texts must be there
        // first.
        QVERIFY(shown.size() > 5);
        // Covers the letters listed and the toned ones from U+1EA0 to U+1EF9. Letters such as "à"
        // or "é", which other languages share, are not matched.
        static const QRegularExpression vietnamese(QStringLiteral("[ăâđêôơưĂÂĐÊÔƠƯ\\x{1EA0}-\\x{1EF9}]"));
        // The word boundaries keep "Machine" from matching "Mac".
        static const QRegularExpression otherSystem(
            QStringLiteral("\\b(Mac|macOS|Xcode|Finder|Dock|Cmd|Simulator|launchd|Rotational)\\b"));
        QVERIFY2(matching(shown, vietnamese).isEmpty(), qPrintable(matching(shown, vietnamese).join(" | ")));
        QVERIFY2(matching(shown, otherSystem).isEmpty(), qPrintable(matching(shown, otherSystem).join(" | ")));
    }

    void pictures(QWidget& widget, const QString& name) {
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            AppAppearances::apply(appearance);
            // Lets the widgets take on the new palette before they are grabbed.
            QCoreApplication::processEvents();
            const QString suffix = appearance == AppAppearance::light ? "-en-light.png" : "-en-dark.png";
            QVERIFY(widget.grab().save(TOLVANE_BINARY_DIR "/screens/" + name + suffix));
        }
        AppAppearances::apply(AppAppearance::light);
        QCoreApplication::processEvents();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Set before the Monitor is built, so code that looks up HOME finds the temporary folder.
        qputenv("HOME", home_.path().toUtf8());
        // Without the address, the user's own session bus is not found through the environment.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The catalog has to be in place before the first widget is made, as a text already set on
        // a label does not change by itself.
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        auto sources = shelltest::sources(home_.path(), home_.filePath("Tolvane.conf"));
        // Replaced before the Monitor takes the sources, so its scans give the machine described
        // above.
        sources.scanHardware = [] { return desktop(); };
        monitor_ = std::make_unique<Monitor>(sources);
        // The first system reading must be in before the hardware is scanned again.
        QTRY_VERIFY(monitor_->system().has_value());
        monitor_->rescanHardware();
    }
    void cleanupTestCase() { monitor_.reset(); }

    void welcome() {
        MainWindow window(*monitor_);
        window.show();
        monitor_->setShowWelcome(true);
        QDialog* sheet = nullptr;
        // The sheet is looked up again on each try, as it may be built after the request.
        QTRY_VERIFY((sheet = window.findChild<QDialog*>("welcomeSheet")));
        check(*sheet);
        QVERIFY(texts(*sheet).contains("The icon sits in the system tray"));
        pictures(*sheet, "welcome");
        monitor_->setShowWelcome(false);
    }

    void about() {
        monitor_->settings().setWelcomed(true);
        monitor_->setPage(Page::about);
        MainWindow window(*monitor_);
        window.resize(980, 680);
        window.show();
        QLabel* tagline = nullptr;
        QTRY_VERIFY((tagline = window.findChild<QLabel*>("aboutTagline")));
        QCOMPARE(tagline->text(), QStringLiteral("Coding at ease on a machine with little RAM"));
        // Only the page is checked here, while the pictures take in the whole window.
        check(*window.page());
        pictures(window, "about");
    }

    void machine() {
        MacLive reading;
        reading.uptime = 3 * 86400;
        reading.thermal = "nominal";
        reading.diskFree = 420 * shelltest::GiB;
        // The reader gives the same reading whatever time it is asked for; it holds its own copy,
        // so it does not lean on the local variable.
        MachinePage page(*monitor_, [reading](TimePoint) { return reading; }, {});
        page.resize(900, 1500);
        // Attached before show(), or the first reading could arrive uncounted.
        QSignalSpy spy(&page, &MachinePage::liveChanged);
        page.show();
        QTRY_COMPARE(spy.count(), 1);
        // Grows the page to the full height its content asks for, plus 80 pixels to spare, so the
        // picture is not cut off at the bottom.
        page.resize(900, page.findChild<QWidget*>("machineScanFooter")->parentWidget()->sizeHint().height() + 80);
        QCoreApplication::processEvents();
        check(page);
        const QStringList shown = texts(page);
        QVERIFY(shown.contains("1 core"));
        QVERIFY(shown.contains("WDC WD10EZEX, Spinning disk (HDD)"));
        QVERIFY(!shown.contains("Model identifier")); // no row for the scanner's stand-in
        pictures(page, "machine-page");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(EnglishPagesTest)
#include "EnglishPagesTest.moc"
