// The agents page over a Monitor with no tools (as on CI): stat boxes at zero,
// the empty text and no "Mở Claude"; the headroom card's states; the
// automatic expansion's tie; and the pictures, light and dark.
#include "pages/AgentsPage.hpp"

#include "../shell/ShellTestSupport.hpp"
#include "shell/AppAppearance.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvane;

// Only emptyPageAndPictures builds a Monitor and a page. The headroom and expansion cases call
// static functions of AgentsPage on hand-made values, so they need no window.
class AgentsPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QTemporaryDir settings_;

  private Q_SLOTS:
    void initTestCase() {
        qputenv("HOME", home_.path().toUtf8());
        // The environment belongs to the whole process, so values inherited from the shell that
        // runs the tests are cleared before the first case.
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void headroomStates_data() {
        QTest::addColumn<int64_t>("count");
        QTest::addColumn<uint64_t>("overflow");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("button");
        QTest::newRow("one: orange") << int64_t(1) << uint64_t(0) << "orange"
                                     << "~1" << false;
        QTest::newRow("nine: green") << int64_t(9) << uint64_t(0) << "green"
                                     << "~9" << false;
        // Twelve sessions show as "~9+", so the figure alone no longer tells the number.
        QTest::newRow("twelve: ~9+") << int64_t(12) << uint64_t(0) << "green"
                                     << "~9+" << false;
        // With a count of zero the overflow decides the colour: 1 gives red, 0 gives orange. Both
        // leave the figure empty and offer the button.
        QTest::newRow("short") << int64_t(0) << uint64_t(1) << "red"
                               << "" << true;
        QTest::newRow("tight") << int64_t(0) << uint64_t(0) << "orange"
                               << "" << true;
    }
    void headroomStates() {
        QFETCH(int64_t, count);
        QFETCH(uint64_t, overflow);
        SessionHeadroom h;
        h.sessionCount = count;
        h.overflow = overflow;
        const auto look = AgentsPage::headroomLook(h);
        QTEST(look.colour, "colour");
        QTEST(look.figure, "figure");
        QTEST(look.freeRAMButton, "button");
        // The real count has to survive in the headline when the figure is cut to "~9+".
        if (count == 12) QVERIFY(look.headline.contains("12"));
    }

    void autoExpandTieGoesToTheEarlierTool() {
        AITool a, b, c;
        a.name = "A";
        b.name = "B";
        c.name = "C";
        // B and C tie at two sessions and A has none, so B wins by standing before C in the list.
        b.sessions.resize(2);
        c.sessions.resize(2);
        QCOMPARE(AgentsPage::autoExpandChoice({a, b, c}), std::optional<std::string>("B"));
        // A tool without sessions is not a choice, even when it is the only one.
        QCOMPARE(AgentsPage::autoExpandChoice({a}), std::nullopt);
    }

    void emptyPageAndPictures() {
        Monitor monitor(shelltest::sources(home_.path(), settings_.path() + "/Tolvane.conf"));
        for (auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            // Applied before the page is built, so each pass constructs its page under the
            // appearance it pictures.
            AppAppearances::apply(appearance);
            AgentsPage page(monitor);
            page.resize(760, 520);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTRY_VERIFY(page.findChild<QLabel*>("agentsEmpty"));
            // Checked after the empty text has appeared, so the button is not missing merely
            // because the page is still unfilled.
            QVERIFY(!page.findChild<QPushButton*>("openClaude"));
            QVERIFY(page.expanded().empty());
            // QPixmap::save does not create folders.
            QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
            page.grab().save(QString(TOLVANE_BINARY_DIR "/screens/agents-empty-%1.png")
                                 .arg(appearance == AppAppearance::dark ? "dark" : "light"));
        }
        // The appearance outlives the page, so light is put back after the dark pass.
        AppAppearances::apply(AppAppearance::light);
    }
};

QTEST_MAIN(AgentsPageTest)
#include "AgentsPageTest.moc"
