// Vietnamese capitals with stacked marks (Ổ, Ẫ, Ể…) rise above the ascent of
// fonts such as DejaVu Sans; every text of every page and of the popover is
// drawn whole in height, in both appearances, at 1× and (in a second run of
// this program) at 2×: the letters of each label and button lie within the
// rows painted for it, and a grab of each one-line text with such a letter
// lights as many pixel rows as the same text drawn alone. The machine shown is
// in the state where these letters are most seen: a critical disk alert in the
// inbox, the popover's strip and alert line, the disk page, and a machine with
// an internal hard disk.
#include "shell/MainWindow.hpp"

#include "base/Localization.hpp"
#include "popover/PopoverView.hpp"
#include "services/AppLanguage.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/ThemedRoot.hpp"
#include "support/GlyphCheck.hpp"
#include "support/Settle.hpp"
#include "support/ShellTestSupport.hpp"
#include "support/TwiceTheScale.hpp"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvane;
using tolvane::pagestest::settle;

namespace {

using test::GiB;

HardwareInfo hardDiskMachine() {
    HardwareInfo h;
    h.modelName = "OptiPlex 7010";
    h.model = "OptiPlex 7010";
    h.chip = "Intel(R) Core(TM) i5-3470 CPU @ 3.20GHz";
    h.totalCores = 4;
    h.ramBytes = 16 * GiB;
    h.diskBytes = 1000 * GiB;
    h.diskFormat = "ext4";
    h.diskInternal = true;
    h.diskModel = "WDC WD10EZEX-08WN4A0";
    h.diskMedium = "Rotational";
    h.macOSVersion = "6.8";
    h.macOSFull = "6.8.0";
    h.toolDetails = std::vector<ToolInfo>{};
    return h;
}

// The letters whose marks stack above the cap height.
bool hasStackedMarks(const QString& text) {
    static const QString letters = QStringLiteral("ỔỐỒỖẤẦẨẪẾỀỂỄẲẴẮẰỞỬẢỎỦ");
    for (const QChar c : text)
        if (letters.contains(c)) return true;
    return false;
}

} // namespace

class StackedMarksTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    QStringList faults_;
    QStringList seen_; // the texts with stacked marks whose pixels were checked, by object name

    QString scale() const { return apptest::atTwiceTheScale() ? "2x" : "1x"; }

    // Both checks over `root`, each fault named with `what` and the appearance.
    void check(QWidget* root, const QString& what, const QString& theme) {
        settle(root);
        const QString where = QStringLiteral("%1, %2, %3").arg(what, theme, scale());
        for (const QString& fault : glyphcheck::cutLetters(root)) faults_ << where + ": " + fault;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root) || glyphcheck::uncutRows(w).first != 0) continue;
            const std::optional<glyphcheck::Placed> p = glyphcheck::placed(w);
            if (!p || !hasStackedMarks(p->lines.join(' '))) continue;
            const auto heights = glyphcheck::inkHeights(w);
            if (!heights) continue;
            seen_ << w->objectName();
            // One row of slack: the faintest edge of a letter may fall either side of the threshold.
            if (heights->first + 1 < heights->second)
                faults_ << QStringLiteral("%1: %2 \"%3\" lights %4 pixel rows, the text alone %5")
                               .arg(where, glyphcheck::describe(w), p->lines.constFirst())
                               .arg(heights->first)
                               .arg(heights->second);
        }
        root->window()->grab().save(
            QStringLiteral(TOLVANE_BINARY_DIR "/screens/marks-%1-%2-%3.png").arg(what, theme, scale()));
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
        auto sources = shelltest::fullDiskSources(home_.path(), home_.filePath("Tolvane.conf"));
        sources.scanHardware = [] { return hardDiskMachine(); };
        monitor_ = std::make_unique<Monitor>(sources);
        monitor_->settings().setWelcomed(true);
        QTRY_VERIFY(monitor_->system().has_value());
        shelltest::addDiskAlert();
    }

    void cleanupTestCase() { monitor_.reset(); }

    void everyTextWhole() {
        for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
            ThemedRoot::holdForLaunch(appearance);
            const QString theme = appearance == AppAppearance::dark ? "dark" : "light";
            {
                MainWindow window(*monitor_);
                window.resize(980, 680);
                window.present();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                for (Page page : Pages::all()) {
                    monitor_->setPage(page);
                    QTRY_VERIFY(window.page());
                    check(window.page(), QString::fromUtf8(Pages::rawValue(page).data()), theme);
                }
                check(&window, "window", theme);
            }
            PopoverView popover(*monitor_, [] {});
            popover.toggle(QRect());
            QTRY_VERIFY(popover.isVisible());
            check(&popover, "popover", theme);
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        faults_.removeDuplicates();
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        // The texts users meet with these letters were all there to be checked.
        for (const char* name : {"inboxRowTitle", "inboxRowBody", "inboxRowOpen", "inboxStripTitle", "inboxStripDetail",
                                 "popoverAlert", "sectionTitleText", "machineRowValue"})
            QVERIFY2(seen_.contains(QLatin1String(name)), name);
        QVERIFY2(faults_.isEmpty(), qPrintable(QStringLiteral("%1 texts are cut (listed above)").arg(faults_.size())));
    }

    // The same pages at twice the scale, in a fresh run of this program: the
    // scale is fixed when the application starts.
    void everyTextWholeAtTwiceTheScale() {
        if (apptest::atTwiceTheScale()) QSKIP("this run is the one at twice the scale");
        const auto run = apptest::runAtTwiceTheScale("StackedMarksTest", "everyTextWhole", 240000);
        QVERIFY(run.finished);
        QVERIFY2(run.passed, "the run at twice the scale failed (its output is above)");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(StackedMarksTest)
#include "StackedMarksTest.moc"
