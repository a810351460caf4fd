// Running desktop applications: unit names, cgroup lines and desktop entries
// parsed alone, and the whole scan over the fixture tree tests/fixtures/running-apps.
#include "TestSupport.hpp"
#include "platform/RunningApps.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::platform::RunningApps;
using Ids = std::vector<std::string>;

TEST(RunningApps, DecodesUnitEscapes) {
    EXPECT_EQ(decodeUnitEscapes("nm\\x2dapplet"), "nm-applet");
    EXPECT_EQ(decodeUnitEscapes("a\\x2Fb\\x5c"), "a/b\\");
    EXPECT_EQ(decodeUnitEscapes("bad\\xZZ\\x2"), "bad\\xZZ\\x2"); // not an escape: kept
    EXPECT_EQ(decodeUnitEscapes("\\x"), "\\x");
}

TEST(RunningApps, DesktopIdCandidatesOfUnitNames) {
    struct Case {
        const char* unit;
        Ids ids;
    } cases[] = {
        {"app-gnome-org.gnome.Terminal-1234.scope", {"gnome-org.gnome.Terminal", "org.gnome.Terminal"}},
        {"app-flatpak-org.mozilla.firefox-5678.scope", {"flatpak-org.mozilla.firefox", "org.mozilla.firefox"}},
        {"app-org.kde.konsole-9a8b.scope", {"org.kde.konsole"}},
        {"app-gnome-nm\\x2dapplet-99.scope", {"gnome-nm-applet", "nm-applet"}},
        {"app-org.kde.dolphin@a1b2c3.service", {"org.kde.dolphin"}},
        {"app-gnome-org.gnome.Nautilus@autostart.service", {"gnome-org.gnome.Nautilus", "org.gnome.Nautilus"}},
        {"app-org.kde.kate.service", {"org.kde.kate"}},
        // Unescaped dashes of an id: every tail is tried.
        {"app-gnome-google-chrome-31.scope", {"gnome-google-chrome", "google-chrome", "chrome"}},
        // Not application units, or without their random part.
        {"app-firefox.scope", {}},
        {"app--1.scope", {}},
        {"vte-spawn-0b1c.scope", {}},
        {"app.slice", {}},
        {"session-2.scope", {}},
        // A decoded "/" would leave the applications folder.
        {"app-..\\x2f..\\x2fetc\\x2fpasswd-9.scope", {}},
        {"app-..-9.scope", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopIdCandidates(c.unit), c.ids) << c.unit;
}

TEST(RunningApps, AppUnitOfCgroupContents) {
    struct Case {
        const char* content;
        std::optional<std::string> unit;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-1234.scope\n",
         "app-gnome-org.gnome.Terminal-1234.scope"},
        // A sub-group of a delegated unit belongs to the unit.
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.dolphin@x.service/tab-3\n",
         "app-org.kde.dolphin@x.service"},
        // Another user's manager, the system manager, a session scope.
        {"0::/user.slice/user-1001.slice/user@1001.service/app.slice/app-gnome-org.gnome.Terminal-42.scope\n",
         std::nullopt},
        {"0::/system.slice/app-foo-1.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope\n", std::nullopt},
        // cgroup v1: the name=systemd hierarchy; the unified line wins when both exist.
        {"12:memory:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Terminal-7.scope\n",
         "app-gnome-org.gnome.Terminal-7.scope"},
        {"1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-a-1.scope\n"
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-b-2.scope\n",
         "app-b-2.scope"},
        {"", std::nullopt},
        {"garbage\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(appUnit(c.content, 1000), c.unit) << c.content;
}

TEST(RunningApps, ParsesTheDesktopEntryGroup) {
    const char* text = "# comment\n"
                       "[Desktop Entry]\n"
                       "Name=Files\\sand\\\\more\n"
                       "Name[vi]=Tệp\n"
                       "Name[vi_VN]=Tệp VN\n"
                       "Name=Second\n" // a repeated key: the first counts
                       "NoDisplay = true\n"
                       "\n"
                       "[Desktop Action window]\n"
                       "Name[en]=Window\n"
                       "Hidden=true\n";
    auto vi = parseDesktopEntry(text, "vi");
    ASSERT_TRUE(vi);
    EXPECT_EQ(vi->name, "Files and\\more");
    EXPECT_EQ(vi->localizedName, "Tệp");
    EXPECT_TRUE(vi->noDisplay);
    EXPECT_FALSE(vi->hidden); // Hidden belongs to the action's group
    auto en = parseDesktopEntry(text, "en");
    ASSERT_TRUE(en);
    EXPECT_EQ(en->localizedName, std::nullopt);

    EXPECT_FALSE(parseDesktopEntry("Name=Loose\n", "vi"));
    EXPECT_FALSE(parseDesktopEntry("", "vi"));
    auto plain = parseDesktopEntry("[Desktop Entry]\nHidden=false\nNoDisplay=True\n", "vi");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, DesktopEntry{}); // only "true" is true
}

TEST(RunningApps, DataFoldersInXDGOrderWithFlatpakExports) {
    Environment e;
    e.home = "/home/u/";
    EXPECT_EQ(dataFolders(e), (Ids{"/home/u/.local/share", "/usr/local/share", "/usr/share",
                                   "/home/u/.local/share/flatpak/exports/share", "/var/lib/flatpak/exports/share"}));
    e.dataHome = "/data/home/";
    e.dataDirs = "/var/lib/flatpak/exports/share:relative/share::/opt/share/";
    EXPECT_EQ(dataFolders(e), (Ids{"/data/home", "/var/lib/flatpak/exports/share", "/opt/share",
                                   "/home/u/.local/share/flatpak/exports/share"}));
    e.dataHome = "relative"; // ignored, as the XDG rules say
    e.dataDirs.reset();
    EXPECT_EQ(dataFolders(e).front(), "/home/u/.local/share");
}

namespace {
Environment fixtureEnvironment(std::string language) {
    Environment e;
    e.home = "/home/user";
    e.language = std::move(language);
    e.uid = 1000;
    e.ownPid = 700;
    return e;
}
} // namespace

TEST(RunningApps, ListsTheUnitsOfTheFixtureTree) {
    const std::string tree = test::fixture("running-apps");
    const platform::Root root(tree);
    // 100 and 101 share the terminal's scope: 101 started first. Left out:
    // NoDisplay (400), no entry (500), not an app unit (600), our own pid
    // (700), another user (800), an entry Hidden by the user's copy (950) and a
    // unit name escaping the applications folder (960).
    const std::vector<DesktopApp> expected = {
        {101, "org.gnome.Terminal", "Dòng lệnh", tree + "/usr/share/applications/org.gnome.Terminal.desktop",
         "utilities-terminal"},
        {200, "org.mozilla.firefox", "Firefox Web",
         tree + "/var/lib/flatpak/exports/share/applications/org.mozilla.firefox.desktop"},
        {300, "org.kde.dolphin", "Trình quản lý tệp Dolphin",
         tree + "/home/user/.local/share/applications/org.kde.dolphin.desktop"},
        {900, "google-chrome", "Google Chrome", tree + "/usr/share/applications/google-chrome.desktop"},
    };
    EXPECT_EQ(list(root, fixtureEnvironment("vi")), expected);

    auto english = list(root, fixtureEnvironment("en"));
    ASSERT_EQ(english.size(), 4u);
    EXPECT_EQ(english[0].name, "Terminal");
    EXPECT_EQ(english[2].name, "Dolphin");

    // The user's own data folder moved away: the home entry and the Hidden
    // override are gone, so the system's copy of org.example.Gone shows.
    auto moved = fixtureEnvironment("vi");
    moved.dataHome = "/nowhere";
    auto ids = Ids{};
    for (const auto& app : list(root, moved)) ids.push_back(app.desktopId);
    EXPECT_EQ(ids, (Ids{"org.gnome.Terminal", "org.mozilla.firefox", "google-chrome", "org.example.Gone"}));
}

TEST(RunningApps, OwnProcessNeverListedAndAMissingProcIsEmpty) {
    const platform::Root root(test::fixture("running-apps"));
    auto env = fixtureEnvironment("vi");
    env.ownPid = 101; // the terminal's other process becomes its main one
    auto apps = list(root, env);
    ASSERT_FALSE(apps.empty());
    EXPECT_EQ(apps.front().pid, 100);
    env.ownPid = 0;
    apps = list(root, env);
    ASSERT_EQ(apps.size(), 5u); // tolvane's own unit is an ordinary one for another process
    EXPECT_EQ(apps[3].desktopId, "tolvane");

    EXPECT_TRUE(list(platform::Root(test::fixture("hardware")), env).empty());

    EXPECT_EQ(unitOf(root, 100, 1000), "app-gnome-org.gnome.Terminal-1234.scope");
    EXPECT_EQ(unitOf(root, 600, 1000), std::nullopt);
    EXPECT_EQ(unitOf(root, 12345, 1000), std::nullopt);
}

TEST(RunningApps, TheLiveMachineNeverListsThisProcess) {
    const auto env = Environment::current();
    for (const auto& app : list(platform::Root(), env)) EXPECT_NE(app.pid, env.ownPid);
}

namespace {
// The fixture's processes as a reading gives them: starts as in their stat
// files (seconds here), 800 another user's.
std::vector<Member> fixtureMembers() {
    std::vector<Member> members;
    for (const auto& [pid, start] : std::vector<std::pair<int32_t, TimePoint>>{{100, 5000},
                                                                               {101, 4000},
                                                                               {200, 6000},
                                                                               {300, 7000},
                                                                               {400, 100},
                                                                               {500, 100},
                                                                               {600, 100},
                                                                               {700, 100},
                                                                               {900, 9000},
                                                                               {950, 100},
                                                                               {960, 100}})
        members.push_back({pid, 1000, start});
    members.push_back({800, 1001, 100});
    return members;
}
} // namespace

TEST(RunningApps, AScannerFindsTheAppsAmongAReadingsProcesses) {
    const std::string tree = test::fixture("running-apps");
    const platform::Root root(tree);
    Scanner scanner(root, fixtureEnvironment("vi"));
    const auto members = fixtureMembers();
    const TimePoint later = 100000;
    EXPECT_EQ(scanner.list(members, later), list(root, fixtureEnvironment("vi")));
    EXPECT_EQ(scanner.cgroupReads(), 10u) << "every process of the user but our own";

    // Known processes are not read again; one whose pid now has another
    // start is. One read while young enough to be still moving into its unit
    // is read once more when it has settled, and never again.
    auto next = members;
    next[2].start = 6500;                    // 200: another process under the same pid
    next.push_back({1200, 1000, later - 1}); // just started
    scanner.list(next, later);
    EXPECT_EQ(scanner.cgroupReads(), 12u);
    scanner.list(next, later + 1);
    EXPECT_EQ(scanner.cgroupReads(), 12u) << "still young: not read at every scan";
    EXPECT_EQ(scanner.list(next, later + 60), list(root, fixtureEnvironment("vi")));
    EXPECT_EQ(scanner.cgroupReads(), 13u);
    scanner.list(next, later + 70);
    EXPECT_EQ(scanner.cgroupReads(), 13u);

    EXPECT_EQ(scanner.unitOf(100), "app-gnome-org.gnome.Terminal-1234.scope");
    EXPECT_EQ(scanner.unitOf(800), std::nullopt) << "another user's process";
    EXPECT_EQ(scanner.unitOf(12345), std::nullopt);

    // Gone processes and units are forgotten.
    EXPECT_TRUE(scanner.list({}, later + 61).empty());
    EXPECT_EQ(scanner.list(members, later + 62).size(), 4u);
    EXPECT_EQ(scanner.cgroupReads(), 23u);
}

TEST(RunningApps, AScannerReadsACgroupFileLongerThanOneRead) {
    // cgroup v1 with many hierarchies: the unified line comes after the
    // first 4 KiB, so a reader that stops at a full read would miss it.
    const test::TempDir tree;
    std::string cgroup;
    for (int i = 1; cgroup.size() < 6000; ++i)
        cgroup +=
            std::to_string(i) + ":controller" + std::to_string(i) + ":/user.slice/user-1000.slice/session-2.scope\n";
    cgroup += "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.kate.service\n";
    tree.write("proc/42/cgroup", cgroup);
    const platform::Root root(tree.path());
    Scanner scanner(root, fixtureEnvironment("en"));
    scanner.list({{42, 1000, 100}}, 100000);
    EXPECT_EQ(scanner.cgroupReads(), 1u);
    EXPECT_EQ(scanner.unitOf(42), "app-org.kde.kate.service");
}
