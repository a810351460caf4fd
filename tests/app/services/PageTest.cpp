// The page table and the menu-bar styles: raw values (exact and case-
// sensitive), shortcuts and their hints, the live pages and the sidebar.
#include "services/Page.hpp"

#include "services/AppLanguage.hpp"

#include <QTest>

#include <set>

using namespace tolvane;

class PageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void rawValuesAreTheCaseNamesAndRoundTrip() {
        const std::vector<std::string_view> expected{
            "overview", "memory",  "agents", "devServers", "processes", "disk", "backgroundItems",
            "machine",  "freeRAM", "log",    "inbox",      "settings",  "about"};
        QCOMPARE(Pages::all().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Page page = Pages::all()[i];
            QCOMPARE(Pages::rawValue(page), expected[i]);
            QCOMPARE(Pages::fromRaw(expected[i]), page);
        }
        for (std::string_view bad : {"FreeRAM", "freeram", "freeRAM ", "", "Overview", "0"})
            QVERIFY2(!Pages::fromRaw(bad), std::string(bad).c_str());
    }

    void shortcutsAndHints_data() {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("hint"); // empty: none
        QTest::newRow("overview") << Page::overview << "Ctrl+1";
        QTest::newRow("agents") << Page::agents << "Ctrl+2";
        QTest::newRow("devServers") << Page::devServers << "Ctrl+3";
        QTest::newRow("memory") << Page::memory << "Ctrl+4";
        QTest::newRow("freeRAM") << Page::freeRAM << "Ctrl+5";
        QTest::newRow("processes") << Page::processes << "Ctrl+6";
        QTest::newRow("disk") << Page::disk << "Ctrl+7";
        QTest::newRow("backgroundItems") << Page::backgroundItems << "Ctrl+8";
        QTest::newRow("log") << Page::log << "Ctrl+9";
        QTest::newRow("inbox") << Page::inbox << "Ctrl+0";
        QTest::newRow("machine") << Page::machine << "Ctrl+I";
        QTest::newRow("settings") << Page::settings << "Ctrl+,";
        QTest::newRow("about") << Page::about << "";
    }
    void shortcutsAndHints() {
        QFETCH(Page, page);
        QFETCH(QString, hint);
        const auto shown = Pages::shortcutHint(page);
        QCOMPARE(shown.value_or(QString()), hint);
        QCOMPARE(Pages::shortcut(page).has_value(), !hint.isEmpty());
    }

    void machineTypesTheLowerCaseLetter() { QCOMPARE(Pages::shortcut(Page::machine), 'i'); }

    void livePagesAreTheSix() {
        std::set<Page> live;
        for (Page p : Pages::all())
            if (Pages::showsLiveProcesses(p)) live.insert(p);
        QCOMPARE(live, (std::set<Page>{Page::overview, Page::memory, Page::agents, Page::devServers, Page::processes,
                                       Page::freeRAM}));
    }

    void sidebarListsEveryPageOnceInItsGroups() {
        const auto& groups = Pages::sidebarGroups();
        QCOMPARE(groups.size(), size_t(4));
        QCOMPARE(groups[0].title(), "Tolvane");
        QCOMPARE(groups[0].pages, (std::vector<Page>{Page::agents, Page::devServers}));
        QCOMPARE(groups[3].pages, (std::vector<Page>{Page::settings, Page::about}));
        std::multiset<Page> seen;
        for (const auto& g : groups) seen.insert(g.pages.begin(), g.pages.end());
        QCOMPARE(seen, std::multiset<Page>(Pages::all().begin(), Pages::all().end()));
    }

    void menuBarStyleRawValuesAreNotTheCaseNames() {
        QCOMPARE(MenuBarStyles::all(), (std::vector<MenuBarStyle>{MenuBarStyle::ringAndSwap, MenuBarStyle::ringOnly,
                                                                  MenuBarStyle::ringAndRAM}));
        for (MenuBarStyle s : MenuBarStyles::all()) QCOMPARE(MenuBarStyles::fromRaw(MenuBarStyles::rawValue(s)), s);
        QCOMPARE(MenuBarStyles::rawValue(MenuBarStyle::ringAndSwap), "vongVaSwap");
        QCOMPARE(MenuBarStyles::fromRaw("chiVong"), MenuBarStyle::ringOnly);
        QCOMPARE(MenuBarStyles::rawValue(MenuBarStyle::ringAndRAM), "vongVaRAM");
        for (std::string_view bad : {"ringOnly", "ChiVong", "chivong", ""})
            QVERIFY2(!MenuBarStyles::fromRaw(bad), std::string(bad).c_str());
    }

    void titlesAreVietnameseWithoutATranslator() {
        QCOMPARE(Pages::name(Page::overview), "Tổng quan");
        QCOMPARE(Pages::name(Page::freeRAM), "Dọn RAM");
        QCOMPARE(MenuBarStyles::name(MenuBarStyle::ringAndRAM), "Vòng tròn và % RAM");
    }

    // Last: it installs the English translation for the rest of the process.
    // The sidebar's titles were once kept in the language of their first use.
    void sidebarTitlesFollowTheLanguageInForce() {
        QCOMPARE(Pages::sidebarGroups()[1].title(), "Xem");
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        QCOMPARE(Pages::sidebarGroups()[1].title(), "View");
        QCOMPARE(Pages::sidebarGroups()[2].title(), "Act");
        QCOMPARE(Pages::name(Page::overview), "Overview");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(PageTest)
#include "PageTest.moc"
