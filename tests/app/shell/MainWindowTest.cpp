// The main window over a real Monitor: sizes, title, menus and shortcuts, the
// sidebar (selection, tooltips, badge, score dot), the page built afresh per
// switch, the hosts over the pages and their closing rules, the window that
// only hides, and pictures of it in both appearances.
#include "support/ShellTestSupport.hpp"

#include "services/Inbox.hpp"
#include "services/Settings.hpp"
#include "widgets/AppAppearance.hpp"
#include "shell/ForceQuitDialog.hpp"
#include "monitor/Advice.hpp"
#include "shell/MainWindow.hpp"
#include "freeram/RewardCard.hpp"
#include "widgets/Sheet.hpp"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>

using namespace tolvane;

// One Monitor serves the whole suite, as in the program, while each test gets a new window over
// it. Whatever a test sets on the Monitor therefore lasts into the next one unless init() or the
// test itself puts it back.
class MainWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    // Refers to monitor_ and so must go first: cleanup() drops it after each test, and the member
    // order does the same on destruction.
    std::unique_ptr<MainWindow> window_;
    // Filled and read on the GUI thread only, which is why it needs no lock.
    std::vector<QuitCandidate> forceQuits_;

    // Finds a page's row by the raw value stored under Qt::UserRole, not by its text, so the
    // language doesn't matter. Group titles are top-level items too but carry no such value and
    // never match. Returns null when the page has no row.
    QTreeWidgetItem* row(Page page) {
        auto* tree = window_->findChild<QTreeWidget*>("sidebar");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == QString(Pages::rawValue(page).data()))
                return tree->topLevelItem(i);
        return nullptr;
    }

    // Sends the keys to the window, not to the focused widget, and then runs the events they
    // queued, so that the caller can check the result on its next line.
    void press(QKeySequence keys) {
        QTest::keySequence(window_.get(), keys);
        QCoreApplication::processEvents();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The sources have to be changed before the Monitor is built on them. This forceQuit only
        // takes a note, so no test ends a real process.
        auto sources = shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf");
        // Called on a pool thread: noted on the GUI thread.
        sources.forceQuit = [this](const QuitCandidate& c) {
            // A queued call to this object runs on the thread the object lives on. The candidate
            // is captured by value because the reference may be gone by the time the call runs.
            QMetaObject::invokeMethod(
                this, [this, c] { forceQuits_.push_back(c); }, Qt::QueuedConnection);
            return ProcessActions::Found::running;
        };
        monitor_ = std::make_unique<Monitor>(sources);
        // The first process reading is awaited here once, so that the tests start with a Monitor
        // that already has data.
        QTRY_VERIFY(monitor_->processesAge().has_value());
    }

    // Page, palette and inbox are reset before the window is built, so it opens in the same state
    // whichever test ran before.
    void init() {
        monitor_->setPage(Page::overview);
        monitor_->setShowPalette(false);
        Inbox::shared().setEntries({});
        window_ = std::make_unique<MainWindow>(*monitor_);
        window_->present();
        // Keyboard shortcuts and focus need an active window; without this wait the first keys of
        // a test could get lost.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    void cleanup() { window_.reset(); }

    // By now cleanup() has dropped the last window, so nothing refers to the Monitor any more.
    void cleanupTestCase() { monitor_.reset(); }

    void sizesTitleAndClosingOnlyHides() {
        QCOMPARE(window_->objectName(), QString("chinh"));
        QCOMPARE(window_->size(), QSize(980, 680));
        QCOMPARE(window_->minimumSize(), QSize(720, 480));
        QCOMPARE(window_->windowTitle(), Pages::name(Page::overview));
        monitor_->setPage(Page::disk);
        QCOMPARE(window_->windowTitle(), Pages::name(Page::disk));
        // A QPointer turns null when its object is deleted, which tells a window that was merely
        // hidden from one destroyed on close.
        QPointer<MainWindow> alive(window_.get());
        QVERIFY(window_->close());
        QVERIFY(alive && !window_->isVisible());
    }

    void menusListThePagesInSidebarOrderWithoutSettings() {
        const auto menus = window_->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        auto* app = window_->findChild<QMenu*>("tolvaneMenu");
        QVERIFY(app);
        QCOMPARE(app->actions().at(0)->text(), QString("Giới thiệu Tolvane"));
        QCOMPARE(app->actions().at(1)->text(), QString("Cài đặt…"));
        QCOMPARE(app->actions().at(1)->shortcut(), QKeySequence("Ctrl+,"));
        // The way out that works without a tray: the popover's quit.
        QVERIFY(app->actions().at(2)->isSeparator());
        QCOMPARE(app->actions().at(3)->objectName(), QString("quitAction"));
        QCOMPARE(app->actions().at(3)->text(), QString("Thoát Tolvane"));
        QCOMPARE(app->actions().at(3)->shortcut(), QKeySequence("Ctrl+Q"));
        auto* view = window_->findChild<QMenu*>("viewMenu");
        QStringList names;
        // Each action is written as its name without "view-", a space and its shortcut, and a
        // separator as a bar. An action without a shortcut keeps the space, hence "about ".
        for (QAction* a : view->actions())
            names << (a->isSeparator() ? QString("|")
                                       : a->objectName().remove("view-") + " " + a->shortcut().toString());
        // The order is that of the sidebar, not of the digits: agents comes first with Ctrl+2,
        // while Ctrl+1 belongs to overview in third place. Settings must not turn up here, having
        // its item in the application menu.
        QCOMPARE(names, QStringList({"agents Ctrl+2", "devServers Ctrl+3", "overview Ctrl+1", "memory Ctrl+4",
                                     "processes Ctrl+6", "disk Ctrl+7", "backgroundItems Ctrl+8", "machine Ctrl+I",
                                     "freeRAM Ctrl+5", "log Ctrl+9", "inbox Ctrl+0", "about ", "|",
                                     "paletteAction Ctrl+K", "|"}));
        Q_UNUSED(menus);
    }

    // Every sidebar page is the page that ships, named by its raw value.
    void everyPageIsTheRealOne() {
        const std::vector<std::pair<Page, const char*>> expected{{Page::overview, "tolvane::OverviewPage"},
                                                                 {Page::memory, "tolvane::MemoryPage"},
                                                                 {Page::agents, "tolvane::AgentsPage"},
                                                                 {Page::devServers, "tolvane::DevServersPage"},
                                                                 {Page::processes, "tolvane::ProcessesPage"},
                                                                 {Page::disk, "tolvane::DiskPage"},
                                                                 {Page::backgroundItems, "tolvane::BackgroundPage"},
                                                                 {Page::machine, "tolvane::MachinePage"},
                                                                 {Page::freeRAM, "tolvane::FreeRAMPage"},
                                                                 {Page::log, "tolvane::LogPage"},
                                                                 {Page::inbox, "tolvane::InboxPage"},
                                                                 {Page::settings, "tolvane::SettingsPage"},
                                                                 {Page::about, "tolvane::AboutPage"}};
        // Ties the list to the enum: a page added to Pages::all() fails here until its class is
        // entered above.
        QCOMPARE(expected.size(), Pages::all().size());
        for (const auto& [page, className] : expected) {
            monitor_->setPage(page);
            // The object name is awaited first, so the class below is read from the page just
            // asked for and not from the one before it.
            QTRY_COMPARE(window_->page()->objectName(), QString::fromUtf8(Pages::rawValue(page).data()));
            // The class name from the meta object includes the namespace and needs no header of
            // the page classes.
            QCOMPARE(window_->page()->metaObject()->className(), className);
        }
        monitor_->setPage(Page::overview);
    }

    void shortcutsSwitchPagesAndToggleThePalette() {
        // Held as a QPointer to see the page deleted on the switch, not just hidden behind the
        // next one.
        QPointer<QWidget> first = window_->page();
        QCOMPARE(first->objectName(), QString("overview"));
        press(QKeySequence("Ctrl+2"));
        QCOMPARE(monitor_->page(), Page::agents);
        QVERIFY(!first); // the page before is gone
        QCOMPARE(window_->page()->objectName(), QString("agents"));
        press(QKeySequence("Ctrl+4"));
        QCOMPARE(monitor_->page(), Page::memory);
        press(QKeySequence("Ctrl+I"));
        QCOMPARE(monitor_->page(), Page::machine);
        // The page found by name is the one the window reports, so no other page of that name sits
        // in the tree ahead of it.
        QCOMPARE(window_->findChild<QWidget*>("machine"), window_->page());

        press(QKeySequence("Ctrl+K"));
        QVERIFY(monitor_->showPalette());
        QVERIFY(window_->paletteLayer() && window_->paletteLayer()->isVisible());
        press(QKeySequence("Ctrl+K"));
        QVERIFY(!monitor_->showPalette());
        // Closing takes the layer away altogether: paletteLayer() is null afterwards, not a hidden
        // widget.
        QVERIFY(!window_->paletteLayer());
        // A page key while the palette is up shows the page and closes the palette.
        press(QKeySequence("Ctrl+K"));
        press(QKeySequence("Ctrl+5"));
        QCOMPARE(monitor_->page(), Page::freeRAM);
        QVERIFY(!monitor_->showPalette());
        // A click on the veil closes it too.
        monitor_->setShowPalette(true);
        // The point lies at the left edge of the veil, clear of the palette card, which is centred
        // over the page beside the sidebar.
        QTest::mouseClick(window_->paletteLayer()->findChild<QWidget*>("paletteVeil"), Qt::LeftButton, {},
                          QPoint(5, 400));
        QVERIFY(!monitor_->showPalette());
        // Ctrl+, is the settings item's.
        press(QKeySequence("Ctrl+,"));
        QCOMPARE(monitor_->page(), Page::settings);
    }

    void sidebarSelectionTooltipsAndBadge() {
        auto* tree = window_->findChild<QTreeWidget*>("sidebar");
        tree->setCurrentItem(row(Page::log));
        QCOMPARE(monitor_->page(), Page::log);
        QCOMPARE(window_->page()->objectName(), QString("log"));
        // An empty selection or a group title keeps the page.
        tree->setCurrentItem(nullptr);
        QCOMPARE(monitor_->page(), Page::log);
        // The first item is a group title. The Monitor keeps its page, and the selection has to
        // jump back to the row of that page, or the sidebar would point at something that is not
        // shown.
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(monitor_->page(), Page::log);
        QCOMPARE(tree->currentItem(), row(Page::log));

        QCOMPARE(row(Page::overview)->toolTip(0), Pages::name(Page::overview) + " (Ctrl+1)");
        QCOMPARE(row(Page::machine)->toolTip(0), Pages::name(Page::machine) + " (Ctrl+I)");
        // The about page has no shortcut, so its tooltip is the bare name without brackets.
        QCOMPARE(row(Page::about)->toolTip(0), Pages::name(Page::about));
        QStringList groups;
        // Rows without a raw value are the group titles, the same mark that row() relies on.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).isNull()) groups << tree->topLevelItem(i)->text(0);
        QCOMPARE(groups.size(), 4);

        auto* badge = window_->findChild<QLabel*>("inboxBadge");
        QVERIFY(badge && badge->text().isEmpty());
        InboxEntry entry;
        entry.id = "A";
        entry.date = 1'800'000'000;
        entry.title = "t";
        entry.page = "inbox";
        InboxEntry read = entry;
        read.id = "B";
        read.read = true;
        // Two unread entries, A and C, around the read one, B: the badge counts just the unread
        // and shows 2, not 3.
        Inbox::shared().setEntries({entry, read, [&] {
                                        auto e = entry;
                                        e.id = "C";
                                        return e;
                                    }()});
        QTRY_COMPARE(badge->text(), QString("2"));
        Inbox::shared().markAllRead();
        // With nothing unread the text is empty; a "0" would be wrong.
        QTRY_VERIFY(badge->text().isEmpty());
    }

    // Every page leaves the sidebar where the overview has it: a page's tool
    // bar stays within the page.
    void sidebarStaysPutOnEveryPage() {
        auto* tree = window_->findChild<QTreeWidget*>("sidebar");
        auto* header = window_->findChild<QWidget*>("sidebarHeader");
        // Layout requests are sent first, then the remaining events. The second round catches
        // requests that the first one caused, so that no position is measured halfway through a
        // layout.
        const auto settle = [] {
            for (int i = 0; i < 2; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        };
        // Positions are taken relative to the window, so a shift counts even when it is a parent
        // of the sidebar that moved.
        const auto place = [&] {
            return QList<QRect>{QRect(tree->mapTo(window_.get(), QPoint()), tree->size()),
                                QRect(header->mapTo(window_.get(), QPoint()), header->size())};
        };
        settle();
        // init() has set the overview page, so this is the place that all the other pages are held
        // to.
        const QList<QRect> overview = place();
        for (Page page : Pages::all()) {
            monitor_->setPage(page);
            QTRY_COMPARE(window_->page()->objectName(), QString(Pages::rawValue(page).data()));
            settle();
            QVERIFY2(place() == overview, Pages::rawValue(page).data());
        }
    }

    void scoreDotBands_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("band");
        // Each limit is tried from both sides: green from 85 up, yellow from 65 to 84, orange from
        // 40 to 64 and red below 40, with the ends 100 and 0 added.
        for (auto [score, band] : std::vector<std::pair<int, const char*>>{{100, "green"},
                                                                           {85, "green"},
                                                                           {84, "yellow"},
                                                                           {65, "yellow"},
                                                                           {64, "orange"},
                                                                           {40, "orange"},
                                                                           {39, "red"},
                                                                           {0, "red"}})
            QTest::addRow("%d", score) << score << QString(band);
    }
    void scoreDotBands() {
        QFETCH(int, score);
        QFETCH(QString, band);
        QCOMPARE(MainWindow::scoreColourName(score), band);
    }

    // Text and dot both follow the verdict, which takes the levels into account next to the score.
    // The dot's colour comes from verdictScore, so comparing it with the bare score could give
    // another band.
    void headerShowsTheMonitorsScore() {
        const int score = monitor_->score();
        QCOMPARE(window_->findChild<QLabel*>("scoreText")->text(),
                 AdviceRules::verdictCause(score, monitor_->levels()));
        QCOMPARE(window_->findChild<QLabel*>("scoreDot")->property("band").toString(),
                 MainWindow::scoreColourName(AdviceRules::verdictScore(score, monitor_->levels())));
    }

    void quitSheetIsKeyedByItsRequest() {
        monitor_->setPendingConfirmation(
            std::vector{shelltest::candidate("a", "App A"), shelltest::candidate("b", "B")});
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isVisible());
        QPointer<QDialog> first = window_->quitSheet();
        // The request id is the candidates' ids joined by commas, in their order. The sheet
        // compares by this and not by the identity of the list.
        QCOMPARE(first->property("requestId").toString(), QString("a,b"));
        // The same request keeps the sheet; another one replaces its contents and keeps the list.
        monitor_->setPendingConfirmation(
            std::vector{shelltest::candidate("a", "App A"), shelltest::candidate("b", "B")});
        // The very same dialog object must remain, so setting an equal list again doesn't rebuild
        // a sheet the user is working in.
        QCOMPARE(window_->quitSheet(), first.data());
        monitor_->setPendingConfirmation(std::vector{shelltest::candidate("c", "C")});
        QTRY_VERIFY(!first);
        QCOMPARE(window_->quitSheet()->property("requestId").toString(), QString("c"));
        // Taking down the old sheet must not go the way of a user closing it, as that would clear
        // the list the new sheet has just been opened for.
        QVERIFY(monitor_->pendingConfirmation().has_value());
        // Closing the sheet by any way clears the list.
        window_->quitSheet()->reject();
        // The list is cleared before reject() returns, while the sheet itself may go later, so
        // only its absence is awaited.
        QVERIFY(!monitor_->pendingConfirmation());
        QTRY_VERIFY(!window_->quitSheet());
        monitor_->setPendingConfirmation(std::vector{shelltest::candidate("d", "D")});
        QTRY_VERIFY(window_->quitSheet());
        // The button must end in the same state as reject() above: no list and no sheet.
        QTest::mouseClick(window_->quitSheet()->findChild<QPushButton*>("quitCancel"), Qt::LeftButton);
        QVERIFY(!monitor_->pendingConfirmation());
        QTRY_VERIFY(!window_->quitSheet());
    }

    void forceQuitActsOnTheCandidateItWasOpenedFor() {
        // The list belongs to the whole suite, so notes from an earlier test are dropped before
        // counting.
        forceQuits_.clear();
        monitor_->setPendingForceQuit(shelltest::candidate("x", "Xcode"));
        QTRY_VERIFY(window_->forceQuitDialog());
        QCOMPARE(window_->forceQuitDialog()->findChild<QLabel*>("forceQuitTitle")->text(),
                 QString("Buộc thoát Xcode?"));
        // Cancel quits nothing and clears the pending value.
        QTest::mouseClick(window_->forceQuitDialog()->findChild<QPushButton*>("forceQuitCancel"), Qt::LeftButton);
        QVERIFY(!monitor_->pendingForceQuit());
        QVERIFY(forceQuits_.empty());
        QTRY_VERIFY(!window_->forceQuitDialog());

        monitor_->setPendingForceQuit(shelltest::candidate("x", "Xcode"));
        QTRY_VERIFY(window_->forceQuitDialog());
        // The dialog holds its own candidate from when it opened. Were it to read the pending
        // value on confirmation, it would quit "Other", which the user was never asked about.
        monitor_->setPendingForceQuit(shelltest::candidate("y", "Other")); // changes under the open dialog
        QTest::mouseClick(window_->forceQuitDialog()->findChild<QPushButton*>("forceQuitConfirm"), Qt::LeftButton);
        // The note arrives by way of a pool thread and a queued call, so it can't be expected
        // right after the click.
        QTRY_COMPARE(forceQuits_.size(), size_t(1));
        QCOMPARE(forceQuits_[0].id, std::string("x"));
        // Confirming clears the pending value too, although it names y by now and not the
        // candidate that was quit.
        QVERIFY(!monitor_->pendingForceQuit());
    }

    void resultCardCloseClearsOnlyItsOwnSummary() {
        // A summary of 524288000 bytes from two items without a failure, still being measured. The
        // later ones are copies of it with a new id, so the id alone decides which card is meant.
        FreedSummary first{"S1", 500 * 1048576ull, 2, 0, std::nullopt, true};
        monitor_->setLastFreed(first);
        QTRY_VERIFY(window_->resultCard() && window_->resultCard()->isVisible());
        QCOMPARE(window_->resultCard()->property("summaryId").toString(), QString("S1"));
        QVERIFY(window_->resultCard()->width() <= 460);
        // Taken while S1 is shown, so this close belongs to S1 and stays callable after its card
        // has been replaced.
        const auto closeFirst = window_->resultCardClose();
        FreedSummary second = first;
        second.id = "S2";
        monitor_->setLastFreed(second);
        QCOMPARE(window_->resultCard()->property("summaryId").toString(), QString("S2"));
        // The close compares ids first. A close that cleared whatever is there would take away S2,
        // which the user has hardly seen.
        closeFirst(); // the first card's late close
        QVERIFY(monitor_->lastFreed() && monitor_->lastFreed()->id == "S2");
        QTest::mouseClick(window_->resultCard()->findChild<QToolButton*>("rewardClose"), Qt::LeftButton);
        QVERIFY(!monitor_->lastFreed());
        QTRY_VERIFY(!window_->resultCard());
        // Open log (offered beside a failure): the log page and no card.
        FreedSummary failing = first;
        failing.id = "S3";
        // One failure is enough for the card to offer the log button used below.
        failing.failed = 1;
        monitor_->setLastFreed(failing);
        QTRY_VERIFY(window_->resultCard());
        auto* openLog = window_->resultCard()->findChild<QToolButton*>("rewardOpenLog");
        QTRY_VERIFY(openLog->isVisible());
        QTest::mouseClick(openLog, Qt::LeftButton);
        // The click does two things at once: it switches the page and clears the summary, so the
        // card doesn't stay on top of the log.
        QCOMPARE(monitor_->page(), Page::log);
        QVERIFY(!monitor_->lastFreed());
    }

    void welcomeSheetIsBoundBothWays() {
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet() && window_->welcomeSheet()->isVisible());
        // From the sheet to the Monitor: leaving the sheet clears the flag. Further down the flag
        // is cleared on the Monitor instead, and the sheet has to go by itself.
        window_->welcomeSheet()->reject();
        QVERIFY(!monitor_->showWelcome());
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet());
        monitor_->setShowWelcome(false);
        QTRY_VERIFY(!window_->welcomeSheet());
    }

    // Each sheet dims the whole window and centres a panel at least its
    // content's minimum width on the page beside the sidebar; the palette too.
    // While a sheet is up the menus' shortcuts wait, and Tab stays inside it.
    void sheetsAndPaletteSitOnThePage() {
        auto* detail = window_->findChild<QWidget*>("detail");
        // Centres are mapped to window coordinates, so that widgets at different depths of the
        // tree can be compared.
        const auto centreX = [this](const QWidget* w) { return w->mapTo(window_.get(), w->rect().center()).x(); };
        // Shared by the three sheets. It expects the sheet to be open already and leaves it open;
        // the caller closes it.
        const auto checkSheet = [&](QDialog* dialog, const char* what) {
            auto* sheet = qobject_cast<Sheet*>(dialog);
            // The sheet is a dialog embedded in the window, not a window of its own. Its geometry
            // is therefore in the window's coordinates and can be compared with the window's
            // rectangle below.
            QVERIFY2(sheet && !sheet->isWindow(), what);
            QCOMPARE(sheet->geometry(), window_->rect());
            QWidget* panel = sheet->panel();
            QTRY_VERIFY(panel->isVisible());
            QVERIFY2(window_->rect().contains(panel->geometry()), what);
            QVERIFY2(panel->width() >= sheet->minimumPanelWidth(), what);
            // One pixel is allowed because halving odd widths rounds to whole pixels.
            QVERIFY2(
                std::abs(centreX(panel) - centreX(detail)) <= 1,
                qPrintable(
                    QString("%1: panel centre %2, page centre %3").arg(what).arg(centreX(panel)).arg(centreX(detail))));
            QVERIFY2(sheet->isAncestorOf(QApplication::focusWidget()), what);
            // Focus has to go round within the sheet. If it got out, keys would reach the page
            // underneath while the sheet still covers it.
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY2(sheet->isAncestorOf(QApplication::focusWidget()), what);
            }
            press(QKeySequence("Ctrl+K"));
            QVERIFY2(!monitor_->showPalette(), what);
        };
        // The opening size and the minimum size, the narrowest case in which the panels still have
        // to fit and stay centred on the page.
        for (QSize size : {QSize(980, 680), QSize(720, 480)}) {
            window_->resize(size);
            QTRY_COMPARE(window_->size(), size);
            monitor_->setPendingConfirmation(std::vector{shelltest::candidate("a", "App A")});
            QTRY_VERIFY(window_->quitSheet());
            checkSheet(window_->quitSheet(), "quit");
            window_->quitSheet()->reject();
            // Each sheet must be gone before the next one opens, otherwise the focus and geometry
            // checks could meet two at once.
            QTRY_VERIFY(!window_->quitSheet());
            monitor_->setPendingForceQuit(shelltest::candidate("x", "Xcode"));
            QTRY_VERIFY(window_->forceQuitDialog());
            checkSheet(window_->forceQuitDialog(), "force quit");
            window_->forceQuitDialog()->reject();
            QTRY_VERIFY(!window_->forceQuitDialog());
            monitor_->setShowWelcome(true);
            QTRY_VERIFY(window_->welcomeSheet());
            checkSheet(window_->welcomeSheet(), "welcome");
            monitor_->setShowWelcome(false);
            QTRY_VERIFY(!window_->welcomeSheet());

            press(QKeySequence("Ctrl+K"));
            QTRY_VERIFY(window_->paletteLayer() && window_->paletteLayer()->isVisible());
            auto* card = window_->paletteLayer()->findChild<QWidget*>("commandPalette");
            QTRY_VERIFY(std::abs(centreX(card) - centreX(detail)) <= 1);
            QVERIFY(window_->paletteLayer()->rect().contains(card->geometry()));
            // Ctrl+K is a toggle: left open, the palette would be closed instead of opened by the
            // key in the next round.
            monitor_->setShowPalette(false);
        }
    }

    // The welcome with a quit confirmation over it: Escape cancels the one in
    // front, then leaves the welcome, never both at once or neither.
    void escapeClosesTheSheetInFront() {
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet() && window_->welcomeSheet()->isVisible());
        monitor_->setPendingConfirmation(std::vector{shelltest::candidate("a", "App A")});
        // Escape goes to the focused widget, so the test waits until focus has moved into the
        // sheet in front before it presses the key.
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window_->quitSheet());
        QVERIFY(!monitor_->pendingConfirmation());
        QVERIFY(window_->welcomeSheet());
        // Once the front sheet is gone, focus has to return to the welcome. Otherwise the second
        // Escape would reach neither sheet.
        QTRY_VERIFY(window_->welcomeSheet()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window_->welcomeSheet());
    }

    void pictures() {
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        // The result card in place at once, not caught halfway through its entrance.
        RewardCard::reduceMotionOverride() = true;
        monitor_->setPage(Page::memory);
        // 1536 * 1048576 bytes, or 1.5 GiB, with one failure, so the picture also shows the card
        // with its log button.
        FreedSummary card{"S9", 1536 * 1048576ull, 2, 1, std::nullopt, true};
        monitor_->setLastFreed(card);
        Inbox::shared().setEntries({InboxEntry{"A",
                                               1'800'000'000,
                                               1,
                                               "t",
                                               "b",
                                               "inbox",
                                               false,
                                               {},
                                               {},
                                               NoticeText::literal("t"),
                                               NoticeText::literal("b")}});
        for (auto [appearance, file] : {std::pair{AppAppearance::light, "/screens/main-window-light.png"},
                                        std::pair{AppAppearance::dark, "/screens/main-window-dark.png"}}) {
            AppAppearances::apply(appearance);
            // Lets the widgets take on the new colours before the picture is taken.
            QCoreApplication::processEvents();
            QVERIFY(window_->grab().save(QString(TOLVANE_BINARY_DIR) + file));
        }
        AppAppearances::apply(AppAppearance::system);
        monitor_->setLastFreed(std::nullopt);
        RewardCard::reduceMotionOverride().reset();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
