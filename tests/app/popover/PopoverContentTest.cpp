// The popover's controls over a real Monitor: each sets the page, the
// preselection or the palette before (the palette: after) the main window
// opens; the inbox strip and the advice lead to their pages; the top rows
// carry either the lock or the close button; the head names an alert graver
// than the score as the sidebar does; Quit ends the event loop. The
// popup window closes on Escape and on a click outside, reporting its
// visibility. Pictures of the popover as the capture option draws it, in the
// stored accent.
#include "support/PagesTestSupport.hpp"

#include "popover/PopoverContent.hpp"
#include "popover/PopoverView.hpp"
#include "processes/QuitCandidate.hpp"
#include "services/Inbox.hpp"
#include "shell/LaunchTask.hpp"
#include "shell/MainWindow.hpp"
#include "services/Settings.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/AppAppearance.hpp"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

using Ids = std::optional<std::set<std::string>>;

// The Monitor state that the main window found when it was asked to open.
struct Opened {
    // Calls of the opener since init(); the tests compare it exactly, so a control that opened the
    // window twice fails.
    int count = 0;
    // Starts on a page that init() does not use and no test expects, so a recorder that never ran
    // cannot pass for one that found Page::memory.
    Page page = Page::overview;
    // nullopt means that nothing is preselected, which is not the same as an empty set of ids.
    Ids preselect;
    bool palette = false;
};

// Fills only what the top rows need: the name to match a candidate by and the footprint to sort
// by. The other fields keep their defaults.
ItemUsage item(WorkCategory group, const std::string& name, uint64_t footprint) {
    ItemUsage i;
    i.group = group;
    i.name = name;
    i.footprint = footprint;
    return i;
}

// An entry dated 60 before the harness's start. The page is stored as its raw string, so the strip
// has to turn it back into a Page before the monitor can go there.
InboxEntry notice(const QString& id, Page page) {
    InboxEntry e;
    e.id = id;
    e.date = start - 60;
    e.level = 1;
    e.title = "Swap đang tăng";
    e.body = "Swap vượt ngưỡng vàng.";
    e.page = QString::fromUtf8(Pages::rawValue(page).data());
    return e;
}

} // namespace

// One Harness serves the whole run: initTestCase() fills it once and init() resets what the
// controls change. Qt Test calls the slots in the order of their declaration, so a test that
// alters the disk, the accent or the appearance must put it back for those after it.
class PopoverContentTest : public QObject {
    Q_OBJECT
    Harness h_;
    // Written by recorder() and by the lambda in viewHidesBeforeTheWindowOpens(), cleared by
    // init().
    Opened opened_;

    // Stands in for opening the main window. It copies the monitor's state at the moment of the
    // call, so a test can tell what was set before the window opened from what was set afterwards.
    // It captures this and must not outlive the test object.
    std::function<void()> recorder() {
        return [this] {
            ++opened_.count;
            opened_.page = h_.monitor->page();
            opened_.preselect = h_.monitor->freeRAMPreselect();
            opened_.palette = h_.monitor->showPalette();
        };
    }

  private Q_SLOTS:
    // Builds the four items behind every top row here. Slack and Firefox are also listed as apps,
    // which gives them a candidate to close; kworker and Firefox Helper exist only as group items.
    void initTestCase() {
        // Set before analyse() so that it holds for the candidates built there; both apps, at 900
        // and 300 MiB, lie far above it.
        CandidateBuilder::ramThreshold = 10 * MiB;
        h_.make();
        h_.snapshot->apps = {app("Slack", 900 * MiB, 0, 7200), app("Firefox", 300 * MiB, 40, 0)};
        GroupUsage chat;
        chat.group = WorkCategory::chat;
        chat.items = {item(WorkCategory::chat, "Slack", 900 * MiB)};
        GroupUsage system;
        system.group = WorkCategory::system;
        system.items = {item(WorkCategory::system, "kworker", 500 * MiB)};
        GroupUsage browsers;
        browsers.group = WorkCategory::browsers;
        browsers.items = {item(WorkCategory::browsers, "Firefox", 300 * MiB),
                          item(WorkCategory::browsers, "Firefox Helper", 100 * MiB)};
        h_.snapshot->groups = {chat, system, browsers};
        h_.analyse();
        // The candidates may arrive only after analyse() has returned, so this runs the event loop
        // until they are there. The tests below need them for the close buttons and the advice.
        QTRY_VERIFY(!h_.monitor->candidates().empty());
        // Six system samples: the chart draws plainly.
        for (int i = 0; i < 6; ++i) {
            *h_.clock += 5;
            // Swap grows in each round, by 1200 MiB over the six, and the clock moves on by 5 each
            // time, so the samples differ in both time and value.
            h_.system->swap.used += 200 * MiB;
            h_.monitor->sampleSystem();
        }
        // Five points still count as collecting, as PopoverModelTest shows; the sixth makes the
        // chart draw.
        QVERIFY(h_.monitor->history().size() > 5);
    }

    // Runs before every test and also before every data row, so no row sees the page, palette or
    // preselection that the row before it left in the shared monitor.
    void init() {
        opened_ = {};
        h_.monitor->setPage(Page::memory);
        h_.monitor->setShowPalette(false);
        h_.monitor->setFreeRAMPreselect(std::nullopt);
        Inbox::shared().setEntries({});
    }

    // The page and preselection are those the opener must find; paletteAfter is read once the
    // click has returned. Page::memory is what init() sets, so the rows that expect it prove that
    // the control left the page alone.
    void controlsSetStateThenOpen_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Page>("page");
        QTest::addColumn<Ids>("preselect");
        QTest::addColumn<bool>("paletteAfter");
        QTest::newRow("palette") << "popoverPalette" << Page::memory << Ids() << true;
        QTest::newRow("main window keeps its page") << "popoverOpen" << Page::memory << Ids() << false;
        QTest::newRow("about") << "popoverAbout" << Page::about << Ids() << false;
        QTest::newRow("settings") << "popoverSettings" << Page::settings << Ids() << false;
        // More than one row carries a popoverClose button. The expected id is Slack's, the largest
        // item and so the first row.
        QTest::newRow("close a top app") << "popoverClose" << Page::freeRAM
                                         << Ids(std::set<std::string>{"app:/opt/Slack"}) << false;
    }
    void controlsSetStateThenOpen() {
        QFETCH(QString, control);
        QFETCH(Page, page);
        QFETCH(Ids, preselect);
        QFETCH(bool, paletteAfter);
        PopoverContent content(*h_.monitor, recorder());
        auto* button = find<QToolButton>(content, control.toLatin1().constData());
        QVERIFY(button);
        button->click();
        // The opener ran during the click itself: no events are processed between the click and
        // this check.
        QCOMPARE(opened_.count, 1);
        QCOMPARE(opened_.page, page);
        QCOMPARE(opened_.preselect, preselect);
        // The palette opens over the window, so it is raised only after the window opened.
        QVERIFY(!opened_.palette);
        QCOMPARE(h_.monitor->showPalette(), paletteAfter);
        // The page found at opening must also be the one that remains; a control that changed it
        // again afterwards would fail here.
        QCOMPARE(h_.monitor->page(), page);
    }

    // Rows are matched to candidates by name. Slack and Firefox find one and get the close button;
    // the other two get the lock.
    void topRowsShowLockOrClose() {
        PopoverContent content(*h_.monitor, recorder());
        const auto rows = content.findChildren<QWidget*>("popoverTopRow");
        QCOMPARE(rows.size(), 4);
        QStringList names;
        for (QWidget* row : rows) {
            names << row->findChild<QLabel*>("popoverTopName")->text();
            auto* lock = row->findChild<QLabel*>("popoverLock");
            auto* close = row->findChild<QToolButton*>("popoverClose");
            // An exclusive or: a row with both controls fails just as a row with neither does, and
            // the message names the row.
            QVERIFY2(bool(lock) != bool(close), qPrintable(names.last()));
        }
        // Largest footprint first, across the groups: 900, 500, 300 and 100 MiB.
        QCOMPARE(names, QStringList({"Slack", "kworker", "Firefox", "Firefox Helper"}));
        QCOMPARE(rows[0]->findChild<QToolButton*>("popoverClose")->toolTip(), QString("Đóng Slack… (sẽ hỏi lại)"));
        QCOMPARE(rows[1]->findChild<QLabel*>("popoverLock")->toolTip(), QString("Không đóng từ đây"));
        QVERIFY(rows[2]->findChild<QToolButton*>("popoverClose"));
        // Sharing a group with Firefox is not enough: the helper's own name has no candidate, so
        // it stays locked although Firefox can be closed.
        QVERIFY(rows[3]->findChild<QLabel*>("popoverLock"));
    }

    void inboxStripOpensItsPage() {
        Inbox::shared().setEntries({notice("A1", Page::disk)});
        PopoverContent content(*h_.monitor, recorder());
        content.show();
        // The strip is clicked with a real mouse event at its centre, so the window has to be on
        // screen and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* strip = shown<QWidget>(content, "inboxStrip");
        QVERIFY(strip);
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
        QCOMPARE(opened_.count, 1);
        QCOMPARE(opened_.page, Page::disk);
        // Opening the notice also marks it as read.
        QVERIFY(Inbox::shared().unread().empty());

        // An overdue slot's notice opens Settings on its agents tab.
        h_.monitor->settings().setSettingsTab("general");
        // The same popover is still open and has to pick up the new entry by itself; the test does
        // not rebuild it.
        Inbox::shared().setEntries({notice("A2", Page::settings)});
        auto* again = shown<QWidget>(content, "inboxStrip");
        QTRY_VERIFY(again && again->isVisible());
        QTest::mouseClick(again, Qt::LeftButton, {}, again->rect().center());
        // Two, since init() does not run within a test and the first click still counts.
        QCOMPARE(opened_.count, 2);
        QCOMPARE(opened_.page, Page::settings);
        // The tab was put on "general" before the click, so "agents" can only come from the click.
        QCOMPARE(h_.monitor->settings().settingsTab(), QString("agents"));
    }

    void adviceActsThenOpensItsPage() {
        PopoverContent content(*h_.monitor, recorder());
        auto* button = find<QPushButton>(content, "adviceButton");
        const Advice advice = h_.monitor->advice();
        QCOMPARE(advice.action, Advice::Action::freeRAM); // an idle 900 MB app
        // The popover is never shown in this test, so isVisible() would be false for every child.
        // isHidden() is true only for a widget that was itself hidden.
        QVERIFY(button && !button->isHidden());
        button->click();
        QCOMPARE(opened_.count, 1);
        QCOMPARE(opened_.page, Page::freeRAM);
        // The advice may preselect other apps as well; only Slack is required to be among them.
        QVERIFY(opened_.preselect && opened_.preselect->count("app:/opt/Slack"));
    }

    // A disk just under its warning line costs the score little: the verdict
    // follows the alert, and the head names it as the sidebar does.
    void headNamesTheAlertGraverThanTheScore() {
        const uint64_t free = h_.system->disk.free;
        // Runs on every way out, including the early return of a failed check, so later tests do
        // not inherit the nearly full disk.
        auto restore = qScopeGuard([&] {
            h_.system->disk.free = free;
            h_.monitor->sampleSystem();
        });
        // Half a GB under the yellow line: with a line of 20, for example, 19.5 GB would be free.
        h_.system->disk.free = uint64_t((h_.monitor->thresholds().diskFreeYellowGB - 0.5) * Format::GB);
        h_.monitor->sampleSystem();
        QCOMPARE(h_.monitor->levels().at(Metric::disk), Level::warning);
        // The case needs a good score. With a poor one the alert may stay empty: PopoverModelTest
        // has a score of 70 beside a warning, and no alert.
        QVERIFY2(h_.monitor->score() >= 85, qPrintable(QString::number(h_.monitor->score())));
        PopoverContent content(*h_.monitor, recorder());
        QCOMPARE(find<QLabel>(content, "popoverVerdict")->text(), QString("Máy hơi nặng"));
        auto* alert = find<QLabel>(content, "popoverAlert");
        QVERIFY(alert);
        QCOMPARE(alert->text(), QString("Ổ đĩa: cảnh báo"));
        // The sidebar is built from the same monitor, so both texts come from one state and must
        // agree word for word.
        MainWindow window(*h_.monitor);
        QCOMPARE(find<QLabel>(window, "scoreText")->text(), alert->text());
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto [appearance, suffix] :
             {std::pair{AppAppearance::light, "-light.png"}, std::pair{AppAppearance::dark, "-dark.png"}}) {
            AppAppearances::apply(appearance);
            // Lets the change of appearance reach the widgets before the picture is taken.
            QCoreApplication::processEvents();
            QVERIFY(LaunchTask::capturePopover(*h_.monitor,
                                               QString(TOLVANE_BINARY_DIR) + "/screens/popover-alert" + suffix));
        }
        AppAppearances::apply(AppAppearance::system);

        // Once the disk has room again the score speaks alone.
        h_.system->disk.free = free;
        h_.monitor->sampleSystem();
        // Called directly, so the check below need not wait for the popover to notice the new
        // sample.
        content.rebuild();
        QVERIFY(!shown<QLabel>(content, "popoverAlert"));
    }

    void viewClosesOnEscapeAndReportsVisibility() {
        // Read before the view opens, as it is the value that must come back once the view has
        // closed.
        const int background = h_.monitor->processInterval();
        // If the usual interval were already 10000, the check after opening would pass even if the
        // view had reported nothing.
        QVERIFY(background != 10000);
        PopoverView view(*h_.monitor, recorder());
        view.toggle(QRect());
        QVERIFY(view.isVisible());
        QTRY_COMPARE(h_.monitor->processInterval(), 10000);
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.isVisible());
        QTRY_COMPARE(h_.monitor->processInterval(), background);
        // Dismissing the popover must not open the main window.
        QCOMPARE(opened_.count, 0);
    }

    void viewClosesOnAClickOutside() {
        QWidget other;
        // The window spans the corner where the popover is anchored, at (700, 0), and the point
        // clicked, (5, 700), so the click lands on this window's area and well away from the
        // anchor.
        other.setGeometry(0, 0, 800, 800);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        PopoverView view(*h_.monitor, recorder());
        view.toggle(QRect(700, 0, 22, 22));
        QVERIFY(view.isVisible());
        // Qt must have the view as its active popup, as that is what makes it receive a click made
        // outside it.
        QCOMPARE(QApplication::activePopupWidget(), &view);
        // Through the window system, as a real click arrives: it reaches the popup first.
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 700));
        QTRY_VERIFY(!view.isVisible());
    }

    void viewHidesBeforeTheWindowOpens() {
        // The lambda refers to the view while that is still being constructed, which works because
        // it is called only on a click. A failed QVERIFY leaves just the lambda, so the count
        // stays 0 and the comparison after the click fails too.
        PopoverView view(*h_.monitor, [&] {
            QVERIFY(!view.isVisible());
            ++opened_.count;
        });
        view.toggle(QRect());
        QVERIFY(view.isVisible());
        find<QToolButton>(view, "popoverSettings")->click();
        QCOMPARE(opened_.count, 1);
        QVERIFY(!view.isVisible());
    }

    void pictures() {
        Inbox::shared().setEntries({notice("B1", Page::memory)});
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        Harness first;
        // This monitor's system reading yields nothing, so it stays in the state before the first
        // sample and the second picture shows the popover without any readings.
        first.make(false, [](Monitor::Sources& s) {
            s.readSystem = [](std::optional<Disk>) { return std::optional<SystemSnapshot>(); };
        });
        QVERIFY(!first.monitor->system());
        for (auto [appearance, suffix] :
             {std::pair{AppAppearance::light, "-light.png"}, std::pair{AppAppearance::dark, "-dark.png"}}) {
            AppAppearances::apply(appearance);
            QCoreApplication::processEvents();
            const QString name = QString(TOLVANE_BINARY_DIR) + "/screens/popover" + suffix;
            QVERIFY(LaunchTask::capturePopover(*h_.monitor, name));
            // The picture is drawn at twice the scale, so it has two pixels for each unit of the
            // popover's width.
            QCOMPARE(QImage(name).width(), 2 * PopoverContent::width);
            QVERIFY(LaunchTask::capturePopover(*first.monitor,
                                               QString(TOLVANE_BINARY_DIR) + "/screens/popover-first" + suffix));
        }
        AppAppearances::apply(AppAppearance::system);
        QCoreApplication::processEvents();
    }

    // The picture draws the advice button in the stored accent, not in the
    // one of the application's palette.
    void pictureUsesTheStoredAccent() {
        QVERIFY(h_.monitor->advice().actionTitle);   // a button to draw
        AppAppearances::apply(AppAppearance::light); // its palette's accent: emerald
        h_.monitor->settings().setAccent("pink");
        auto restore = qScopeGuard([this] {
            h_.monitor->settings().setAccent("emerald");
            AppAppearances::apply(AppAppearance::system);
        });
        const QString name = QString(TOLVANE_BINARY_DIR) + "/screens/popover-pink.png";
        QVERIFY(LaunchTask::capturePopover(*h_.monitor, name));
        // In RGB32 each pixel reads as opaque, as does QColor::rgb(), so the two values can be
        // compared directly.
        const QImage image = QImage(name).convertToFormat(QImage::Format_RGB32);
        // Counts exact matches only; blended pixels at rounded edges and around letters are left
        // out.
        const auto count = [&](QColor colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour.rgb();
            return n;
        };
        // The button's fill: a few thousand pixels of it at twice the size.
        QVERIFY2(count(AccentChoices::colour(AccentChoice::pink)) > 1000,
                 qPrintable(QString::number(count(AccentChoices::colour(AccentChoice::pink)))));
    }

    // Last: it runs the application's own event loop to its end.
    void quitEndsTheEventLoop() {
        PopoverContent content(*h_.monitor, recorder());
        // Queued so that the click comes once exec() is running. Quitting before the loop has
        // started has no effect, and the loop would then run on until the watchdog.
        QTimer::singleShot(0, find<QToolButton>(content, "popoverQuit"), &QToolButton::click);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the button fails to quit, the loop ends after ten seconds with 7, which the
        // comparison with 0 reports instead of hanging the run.
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        watchdog.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(opened_.count, 0);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(PopoverContentTest)
#include "PopoverContentTest.moc"
