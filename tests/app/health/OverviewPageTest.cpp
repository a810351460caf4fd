// The overview: the spinner before the first reading, the session-room
// values, the RAM card's clamps, level colours, the links that switch pages,
// six top users at most with their status chips, and pictures of the page.
#include "support/PagesTestSupport.hpp"

#include "health/OverviewPage.hpp"

#include <QLabel>
#include <QToolButton>

#include "base/Format.hpp"
#include "widgets/StatusPill.hpp"

using namespace tolvane;
using namespace tolvane::pagestest;
using State = SessionHeadroom::State;

// sessionRoom_data() puts this type into a QTest column, and QTest stores and fetches column
// values by meta-type. The macro has to stand at global scope, ahead of the first addColumn() and
// QFETCH that use the type.
Q_DECLARE_METATYPE(std::optional<SessionHeadroom::State>)

class OverviewPageTest : public QObject {
    Q_OBJECT
    Harness h_;

  private Q_SLOTS:
    // The threshold is a static member, so the value set here also holds for the separate
    // harnesses that other tests build. At 10 MiB it lies below the smallest app used in this
    // class, "Tiny" with 20 MiB.
    void initTestCase() {
        CandidateBuilder::ramThreshold = 10 * MiB;
        h_.make();
    }

    // Before the first reading the page holds only a busy spinner, full width and
    // at least 300 high, that turns; the reading replaces it with the sections.
    void spinnerBeforeTheFirstReading() {
        Harness blank;
        // Held by shared pointer because the reader below keeps its own copy of the capture: the
        // test and the reader must see the same flag.
        auto reading = std::make_shared<bool>(false);
        blank.make(false, [&blank, reading](Monitor::Sources& s) {
            auto sys = blank.system;
            // Stands in for the system reader: it yields an empty optional until the flag turns
            // true, which keeps the monitor without a system reading for as long as the test
            // wants.
            s.readSystem = [sys, reading](std::optional<Disk>) {
                return *reading ? std::optional<SystemSnapshot>(*sys) : std::optional<SystemSnapshot>();
            };
        });
        // Precondition for the rest: if a reading were already in, the page would have no reason
        // to show the spinner.
        QVERIFY(!blank.monitor->system());
        OverviewPage page(*blank.monitor);
        page.resize(820, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* busy = shown<QWidget>(page, "overviewLoading");
        QVERIFY(busy);
        QVERIFY(busy->height() >= 300);
        // For the 820 wide page this asks for at least 615, which leaves room for margins without
        // pinning them.
        QVERIFY(busy->width() >= page.width() * 3 / 4);
        QVERIFY(!shown<QWidget>(page, "overviewRing"));
        // One frame is kept and later grabs are compared with it until one differs, so the check
        // depends on neither the speed nor the shape of the animation.
        const QImage first = busy->grab().toImage();
        QTRY_VERIFY(busy->grab().toImage() != first); // it turns
        QVERIFY(pagestest::pictures(page, "overview-loading"));

        *reading = true;
        // Turning the flag changes nothing by itself; this call takes the reading. The swap of
        // spinner for sections is then awaited rather than expected at once.
        blank.monitor->sampleSystem();
        QTRY_VERIFY(shown<QWidget>(page, "overviewRing"));
        QVERIFY(!shown<QWidget>(page, "overviewLoading"));
        blank.monitor.reset();
    }

    // The rows cover each kind of state and both sides of the display cap: nine is still written
    // "~9", while twelve becomes "~9+". One session left is orange like none left, and nine is
    // green.
    void sessionRoom_data() {
        QTest::addColumn<std::optional<State>>("state");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("colour");
        QTest::newRow("no budget") << std::optional<State>() << "-"
                                   << "secondaryText";
        QTest::newRow("overflow") << std::optional(State::short_()) << "Không"
                                  << "red";
        QTest::newRow("none left") << std::optional(State::tight()) << "Sát"
                                   << "orange";
        QTest::newRow("one") << std::optional(State::room(1)) << "~1"
                             << "orange";
        QTest::newRow("nine") << std::optional(State::room(9)) << "~9"
                              << "green";
        QTest::newRow("twelve") << std::optional(State::room(12)) << "~9+"
                                << "green";
    }
    void sessionRoom() {
        QFETCH(std::optional<State>, state);
        QFETCH(QString, value);
        QFETCH(QString, colour);
        // room() is called on the class, so the mapping from state to text and colour is tested
        // without building a page.
        const auto r = OverviewPage::room(state);
        QCOMPARE(r.value, value);
        QCOMPARE(QString::fromStdString(r.colour), colour);
    }

    // A default Memory stands for no figures and must read 0 percent. With 9 GiB used of 8 GiB the
    // plain ratio would be 112.5 percent, and the card must stop at 100. The subtitle picks a unit
    // for each figure separately, as in "900 MB / 8 GB".
    void ramCardClampsAndLevelColours() {
        Memory none;
        QCOMPARE(OverviewPage::ramValue(none), QString::fromStdString("0" + Format::percentSign()));
        Memory over;
        over.total = 8 * GiB;
        over.app = 9 * GiB;
        QCOMPARE(OverviewPage::ramValue(over), QString::fromStdString("100" + Format::percentSign()));
        Memory small;
        small.total = 8 * GiB;
        small.app = 900 * MiB;
        QCOMPARE(OverviewPage::ramSubtitle(small), QString("900 MB / 8 GB"));
        const std::map<Metric, Level> levels{
            {Metric::load, Level::warning}, {Metric::swap, Level::critical}, {Metric::disk, Level::ok}};
        // Only warning and critical bring a colour of their own. A metric at level ok (disk) and
        // one missing from the map (pressure) both give back the caller's fallback, here
        // "secondaryText" and "blue".
        QCOMPARE(OverviewPage::levelColour(levels, Metric::load, "secondaryText"), std::string("orange"));
        QCOMPARE(OverviewPage::levelColour(levels, Metric::swap, "teal"), std::string("red"));
        QCOMPARE(OverviewPage::levelColour(levels, Metric::disk, "secondaryText"), std::string("secondaryText"));
        QCOMPARE(OverviewPage::levelColour(levels, Metric::pressure, "blue"), std::string("blue"));
    }

    // "Đang đọc…" while no usable process reading is in (as the freshness line
    // says), an empty-state line once one is in and lists nothing to close.
    void topUsersSayReadingOnlyWithoutAProcessReading() {
        Harness quiet;
        quiet.make(); // no apps: nothing to close
        QVERIFY(quiet.monitor->candidates().empty());
        {
            // This page lives in its own block, so it is gone before the clock jumps, and the
            // second half starts from a newly built page.
            OverviewPage page(*quiet.monitor);
            QVERIFY(!page.findChild<QLabel*>("overviewReading"));
            QCOMPARE(find<QLabel>(page, "overviewNoUsers")->text(), QString("Không có app nào đáng đóng lúc này."));
        }
        *quiet.clock += 2 * 86400; // the last reading is too old to count
        // Only the system is sampled after the jump of two days. The process reading therefore
        // keeps its old time, and processesAge() has no value even though a system reading has
        // just been taken.
        quiet.monitor->sampleSystem();
        QVERIFY(!quiet.monitor->processesAge());
        OverviewPage page(*quiet.monitor);
        QCOMPARE(find<QLabel>(page, "overviewReading")->text(), QString("Đang đọc…"));
        QVERIFY(!page.findChild<QLabel*>("overviewNoUsers"));
        quiet.monitor.reset();
    }

    void topUsersLinksAndPictures() {
        auto claude = app("Claude", 700 * MiB, 0, 7200);
        // The path becomes part of the candidate's id, "app:/opt/Claude.app", by which the loop
        // below finds this row.
        claude.app.bundlePath = "/opt/Claude.app";
        h_.snapshot->apps = {app("Slack", 900 * MiB, 0, 7200), claude,
                             app("Zed", 400 * MiB, 0.5, 3600), app("Firefox", 300 * MiB, 40, 0),
                             app("Kept", 250 * MiB, 0, 7200),  app("Code", 200 * MiB, 5, 0),
                             app("Tiny", 20 * MiB, 0, 7200)};
        h_.analyse();
        for (int i = 0; i < 6; ++i) h_.monitor->sampleSystem(); // enough history for live charts
        OverviewPage page(*h_.monitor);
        page.resize(820, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Seven apps went in, so six rows show the cap at work.
        QTRY_COMPARE(page.findChildren<QWidget*>("overviewUser").size(), 6);
        for (auto* row : page.findChildren<QWidget*>("overviewUser"))
            if (row->property("candidateId") == "app:/opt/Claude.app")
                QCOMPARE(row->findChild<StatusPill*>("overviewUserStatus")->text(), QString("Bảo vệ"));
        QVERIFY(find<QLabel>(page, "overviewFreshness")->text().startsWith("Cập nhật"));
        QVERIFY(pagestest::pictures(page, "overview"));

        // No main window exists here: a link only has to set the page on the monitor, which is
        // what each comparison reads.
        find<QToolButton>(page, "overviewCPU")->click();
        QCOMPARE(h_.monitor->page(), Page::processes);
        find<QToolButton>(page, "overviewDisk")->click();
        QCOMPARE(h_.monitor->page(), Page::disk);
        find<QToolButton>(page, "overviewFreeRAM")->click();
        QCOMPARE(h_.monitor->page(), Page::freeRAM);
        // Empty space of the session-room card opens the agents page.
        auto* room = find<QWidget>(page, "overviewRoom");
        // Six pixels in from the bottom right corner, clear of the card's texts, so the click
        // lands on the card itself.
        QTest::mouseClick(room, Qt::LeftButton, {}, QPoint(room->width() - 6, room->height() - 6));
        QCOMPARE(h_.monitor->page(), Page::agents);
    }
};

#include "support/AppTestMain.hpp"
// The moc file is included after this line because the Q_OBJECT class is defined in this source
// file and not in a header.
TOLVANE_TEST_MAIN(OverviewPageTest)
#include "OverviewPageTest.moc"
