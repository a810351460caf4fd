// The command palette: order, diacritic-blind filter and what a query lists
// first, selection, running, and the panel in the main window's palette
// host, with its pictures.
#include "support/ShellTestSupport.hpp"

#include "popover/CommandPalette.hpp"
#include "popover/CommandPaletteView.hpp"
#include "services/AppLanguage.hpp"
#include "widgets/AppAppearance.hpp"
#include "shell/MainWindow.hpp"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tolvane;

// One Monitor serves all the cases, so its page and its palette flag carry over from one to the
// next. Cases that open the palette therefore leave it closed, and a case that depends on the page
// sets it first. Each case builds its own CommandPalette over that Monitor, sets a query, and
// passes the listed commands to run, which acts on the selected one.
class CommandPaletteTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // A pointer, so that the Monitor is made in initTestCase and destroyed in cleanupTestCase
    // rather than together with the test object.
    std::unique_ptr<Monitor> monitor_;

    // Comparing ids keeps the checks on order and membership, apart from titles, which change with
    // the language.
    QStringList ids(const std::vector<PaletteCommand>& list) {
        QStringList out;
        for (const auto& c : list) out << c.id;
        return out;
    }

  private Q_SLOTS:
    void initTestCase() {
        monitor_ = std::make_unique<Monitor>(shelltest::sources(home_.path(), home_.filePath("settings.json")));
    }
    void cleanupTestCase() { monitor_.reset(); }

    void pageOrderAndFullList() {
        const QStringList pages = {"page-overview", "page-agents",    "page-devServers", "page-memory",
                                   "page-freeRAM",  "page-processes", "page-disk",       "page-backgroundItems",
                                   "page-log",      "page-inbox",     "page-machine",    "page-settings",
                                   "page-about"};
        CommandPalette palette(*monitor_);
        // No system reading yet: no advice action, so the pages come first.
        QCOMPARE(ids(palette.all()), pages + QStringList({"claude", "scan", "log", "quit"}));
        const auto all = palette.all();
        QCOMPARE(all[0].keys, std::optional<QString>("Ctrl+1"));
        // The digits run out at the tenth page, index 9, which gets Ctrl+0. The machine page after
        // it has a letter, and the about page, index 12, has no shortcut.
        QCOMPARE(all[9].keys, std::optional<QString>("Ctrl+0"));
        QCOMPARE(all[10].keys, std::optional<QString>("Ctrl+I"));
        QCOMPARE(all[12].keys, std::nullopt);
        // Index 13 is "claude", the first command after the thirteen pages; its subtitle counts
        // open sessions.
        QCOMPARE(all[13].subtitle, QString("0 phiên Claude Code đang mở"));
    }

    void filtering_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList pages = {"page-overview", "page-agents",    "page-devServers", "page-memory",
                                   "page-freeRAM",  "page-processes", "page-disk",       "page-backgroundItems",
                                   "page-log",      "page-inbox",     "page-machine",    "page-settings",
                                   "page-about"};
        // Typed without marks, this lists all thirteen pages and none of the other four commands.
        QTest::newRow("di toi") << "di toi" << pages;
        // Upper case without marks and the accented form in the next row must give the same two
        // commands in the same order.
        QTest::newRow("O DIA") << "O DIA" << QStringList{"page-disk", "scan"};
        QTest::newRow("ổ đĩa") << "ổ đĩa" << QStringList{"page-disk", "scan"};
        // A lone space still lists all seventeen commands.
        QTest::newRow("space") << " " << pages + QStringList({"claude", "scan", "log", "quit"});
        // Leading blanks are part of the query: "di toi" finds every page, but two blanks before
        // "di" find nothing.
        QTest::newRow("not trimmed") << "  di" << QStringList{};
        QTest::newRow("nothing") << "zzqq" << QStringList{};
        // Thirteen ids begin with "page-", yet none is listed.
        QTest::newRow("ids are not searched") << "page-" << QStringList{};
    }
    void filtering() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        CommandPalette palette(*monitor_);
        palette.setQuery(query);
        QCOMPARE(ids(palette.listed()), expected);
    }

    // A command whose title names the query (whole words, or a word's start
    // while it is typed) comes before one that only mentions it elsewhere;
    // among equals the list order holds.
    void firstResultIsTheCommandTheQueryNames_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");
        QTest::newRow("thoát") << false << "thoát"
                               << "quit";
        QTest::newRow("THOAT") << false << "THOAT"
                               << "quit";
        // An unfinished word counts as naming the command when it is the start of a word in the
        // title.
        QTest::newRow("thoa, typing") << false << "thoa"
                                      << "quit";
        // Without its marks this is just "o", a letter found inside words such as "thoat" too, so
        // the whole-word match has to decide.
        QTest::newRow("ổ, a whole word") << false << "ổ"
                                         << "page-disk";
        // Both the log page and the log command name these words in their titles. The tie falls to
        // list order, where the page comes first.
        QTest::newRow("nhat ky, in two titles") << false << "nhat ky"
                                                << "page-log";
        QTest::newRow("phien") << false << "phien"
                               << "claude";
        QTest::newRow("quit") << true << "quit"
                              << "quit";
        QTest::newRow("Quit Tolvane") << true << "Quit Tolvane"
                                      << "quit";
        QTest::newRow("qui, typing") << true << "qui"
                                     << "quit";
        // The blank after a finished word must not stop it from naming the command.
        QTest::newRow("quit, trailing blank") << true << "quit "
                                              << "quit";
        QTest::newRow("log, in two titles") << true << "log"
                                            << "page-log";
        QTest::newRow("disk") << true << "disk"
                              << "page-disk";
        // No title names this word, but a match in the subtitle is enough to be listed.
        QTest::newRow("recorded, subtitle only") << true << "recorded"
                                                 << "log";
    }
    void firstResultIsTheCommandTheQueryNames() {
        QFETCH(bool, english);
        QFETCH(QString, query);
        QFETCH(QString, first);
        // Made before the language is switched, so Vietnamese returns on every way out, including
        // the early return of a failed QVERIFY. The later cases search with Vietnamese queries.
        const auto vietnamese = qScopeGuard([] { AppLanguage::install(*qApp, Language::vietnamese); });
        if (english) QVERIFY(AppLanguage::install(*qApp, Language::english));
        // Built after the language is installed, so the query meets titles in the language of its
        // row.
        CommandPalette palette(*monitor_);
        palette.setQuery(query);
        const auto list = palette.listed();
        // Calling front() on an empty vector is undefined; a failed QVERIFY leaves the case before
        // that.
        QVERIFY(!list.empty());
        QCOMPARE(list.front().id, first);
    }

    void selectionClampsAndRunOutOfRangeKeepsOpen() {
        CommandPalette palette(*monitor_);
        palette.up();
        QCOMPARE(palette.selected(), 0);
        // The argument is the number of rows. With 3 rows the last index is 2, so three steps from
        // 0 go 1, 2, 2.
        palette.down(3);
        palette.down(3);
        palette.down(3);
        QCOMPARE(palette.selected(), 2);
        // A new query puts the selection back on the first row, since the old index belonged to
        // another list.
        palette.setQuery("x");
        QCOMPARE(palette.selected(), 0);
        // With no rows the selection stays at 0 and does not fall to -1.
        palette.down(0);
        QCOMPARE(palette.selected(), 0);

        monitor_->setShowPalette(true);
        // Selection 0 is already out of range for an empty list, so run refuses and returns false.
        QVERIFY(!palette.run({}));
        palette.select(-1);
        // Here the list is full and the selection of -1 is what makes run refuse. Neither refusal
        // may close the palette, which the next line checks.
        QVERIFY(!palette.run(palette.all()));
        QVERIFY(monitor_->showPalette());
        monitor_->setShowPalette(false);
    }

    void scanSwitchesToDiskAndStartsOneScan() {
        CommandPalette palette(*monitor_);
        palette.setQuery("Quét lại");
        const auto list = palette.listed();
        QCOMPARE(ids(list), QStringList({"scan"}));
        monitor_->setShowPalette(true);
        // Set up before run, so that the signal for the scan's start is not missed.
        QSignalSpy scanning(monitor_.get(), &Monitor::scanningDiskChanged);
        QVERIFY(palette.run(list));
        QVERIFY(!monitor_->showPalette());
        QCOMPARE(monitor_->page(), Page::disk);
        // The scan may already have ended by this line; a recorded signal then proves that it ran.
        QVERIFY(monitor_->scanningDisk() || !scanning.isEmpty());
        QTRY_VERIFY(!monitor_->scanningDisk());
        QCOMPARE(scanning.count(), 2); // one scan: on, then off
    }

    void logRevealsTheActionLog() {
        QString revealed;
        // revealLog returns a reference to the function that run uses, so assigning to it records
        // the path instead of opening anything.
        CommandPalette::revealLog() = [&](const QString& path) { revealed = path; };
        CommandPalette palette(*monitor_);
        // "nhật ký" alone would put the log page first; the third word singles out the log
        // command.
        palette.setQuery("nhật ký trong");
        QVERIFY(palette.run(palette.listed()));
        QVERIFY(revealed.endsWith("nhat-ky.jsonl"));
    }

    void panelInTheMainWindow() {
        // An earlier case leaves the Monitor on the disk page. Starting from the overview makes
        // the later check for the disk page prove that Return switched it.
        monitor_->setPage(Page::overview);
        MainWindow window(*monitor_);
        window.show();
        monitor_->setShowPalette(true);
        auto* view = window.findChild<CommandPaletteView*>();
        QVERIFY(view);
        auto* field = view->findChild<QLineEdit*>("paletteQuery");
        // On a platform that never activates the window no widget has the focus, and that is
        // accepted too.
        QTRY_VERIFY(field->hasFocus() || !QApplication::focusWidget());
        // The thirteen pages and the four other commands.
        QCOMPARE(view->shown().size(), size_t(17));
        picture(window, "palette");

        // Arrow keys move the highlight; typing puts it back on the first row.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(view->model().selected(), 2);
        QTest::keyClicks(field, "tr");
        QCOMPARE(view->model().selected(), 0);

        // Nothing matches: the empty text shows and Return does nothing.
        field->setText("zzqq");
        QVERIFY(view->findChild<QLabel*>("paletteEmpty"));
        // The list is empty, so there is no command to run and the palette has to stay open.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(monitor_->showPalette());
        picture(window, "palette-empty");

        // Return runs the highlighted command, closing the palette first.
        field->setText("o dia");
        // "o dia" lists the disk page before the scan, and the new query has put the highlight on
        // the first row, so Return opens the page.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!monitor_->showPalette());
        QCOMPARE(monitor_->page(), Page::disk);
        // The palette flag changes at once, but the view may go only after a turn of the event
        // loop, hence the wait.
        QTRY_VERIFY(!window.findChild<CommandPaletteView*>());

        // Escape closes it.
        monitor_->setShowPalette(true);
        QTRY_VERIFY(window.findChild<CommandPaletteView*>());
        // The view and its field are looked up afresh, because the ones used above are gone.
        QTest::keyClick(window.findChild<CommandPaletteView*>()->findChild<QLineEdit*>("paletteQuery"), Qt::Key_Escape);
        QVERIFY(!monitor_->showPalette());
    }

    // Last: it runs the application's own event loop to its end, as the
    // popover's power button does.
    void quitEndsTheApplication() {
        CommandPalette palette(*monitor_);
        palette.setQuery("Thoát Tolvane");
        const auto list = palette.listed();
        QCOMPARE(ids(list), QStringList({"quit"}));
        QCOMPARE(list[0].keys, std::optional<QString>("Ctrl+Q"));
        monitor_->setShowPalette(true);
        // Quitting has no effect before the event loop runs, so the command is queued and runs
        // inside exec below.
        QTimer::singleShot(0, qApp, [&] { QVERIFY(palette.run(list)); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the command fails to end the loop, this does so after 10 seconds with code 7, so the
        // comparison with 0 fails instead of the test hanging.
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        watchdog.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!monitor_->showPalette());
    }

  private:
    // Saves the window in both appearances as name-light.png and name-dark.png, then returns to
    // light. It is not a slot, so Qt Test does not run it as a case.
    void picture(QWidget& window, const QString& name) {
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            AppAppearances::apply(appearance);
            // Lets the widgets handle the events of the appearance change before the window is
            // grabbed.
            QCoreApplication::processEvents();
            const QString suffix = appearance == AppAppearance::light ? "-light.png" : "-dark.png";
            // On failure this returns from picture only; the calling case goes on, but is still
            // recorded as failed.
            QVERIFY(window.grab().save(TOLVANE_BINARY_DIR "/screens/" + name + suffix));
        }
        AppAppearances::apply(AppAppearance::light);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(CommandPaletteTest)
#include "CommandPaletteTest.moc"
