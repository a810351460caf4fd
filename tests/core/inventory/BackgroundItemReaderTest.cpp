// Background jobs: systemd units and autostart entries of the three scopes.
#include "inventory/BackgroundItemReader.hpp"

#include "base/Localization.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tolvane;
using nlohmann::json;
using Scope = BackgroundItem::Scope;
namespace fs = std::filesystem;

// Follows a background job from raw text to a finished item. The text of a systemd unit or a
// desktop entry first becomes a JSON description, and analyze then turns that description, with a
// file path and a scope, into a BackgroundItem. Table-driven cases pin each step alone, including
// the fallbacks for missing or mistyped values. The last test builds a fake home and system root
// on disk and compares the complete list from readAll, so the order of items matters there as much
// as their contents.
TEST(BackgroundItem, ScopesComeBackOnlyFromTheirExactTexts) {
    for (Scope s : {Scope::currentUser, Scope::allUsers, Scope::system})
        EXPECT_EQ(BackgroundItem::fromRaw(BackgroundItem::rawValue(s)), s);
    EXPECT_EQ(BackgroundItem::rawValue(Scope::system), "Dịch vụ hệ thống (root)");
    // Near misses show that nothing is trimmed or guessed: one text ends in a space, and "system"
    // is the enumerator's name, not its raw text.
    for (const char* other : {"", "của bạn", "Mọi người dùng ", "system"})
        EXPECT_FALSE(BackgroundItem::fromRaw(other)) << other;
}

TEST(BackgroundItemReader, AnalyzeFallsBackForMissingOrMistypedKeys) {
    struct Case {
        json job;
        std::string file;
        std::string label, program;
        bool runAtLoad, keepAlive;
    };
    // Label beats the file name and Program beats the first argument. The fallback label drops
    // only the last extension, so "a.b.desktop" gives "a.b", while ".hidden" stays whole. One
    // non-string argument voids the whole list: {"/bin/b", 3} gives no program. A KeepAlive
    // dictionary counts as true whatever it holds here, but the string "true" counts as false.
    const std::vector<Case> cases = {
        {json::object(), "/x/backup-agent.service", "backup-agent", "", false, false},
        {{{"Label", "com.a"}, {"Program", "/bin/a"}, {"ProgramArguments", {"/bin/b"}}},
         "/x/f.service",
         "com.a",
         "/bin/a",
         false,
         false},
        {{{"Label", 7}, {"ProgramArguments", {"/bin/b", "-v"}}}, "/x/.hidden", ".hidden", "/bin/b", false, false},
        {{{"ProgramArguments", json::array()}}, "/x/a.b.desktop", "a.b", "", false, false},
        {{{"ProgramArguments", {"/bin/b", 3}}, {"Program", 1}}, "/x/a", "a", "", false, false},
        {{{"KeepAlive", {{"SuccessfulExit", false}}}, {"RunAtLoad", true}}, "/x/k.service", "k", "", true, true},
        {{{"KeepAlive", "true"}, {"RunAtLoad", "true"}}, "/x/k.service", "k", "", false, false},
        {{{"KeepAlive", true}}, "/x/k.service", "k", "", false, true},
        {json::array(), "/x/list.service", "list", "", false, false},
    };
    for (const auto& c : cases) {
        // The initializer stops at the file, so the name and icon that follow it keep their
        // defaults, and analyze must leave them that way for these jobs.
        const BackgroundItem expected{c.label, c.program, Scope::allUsers, c.runAtLoad, c.keepAlive, c.file};
        EXPECT_EQ(BackgroundItemReader::analyze(c.job, c.file, Scope::allUsers), expected) << c.job.dump();
    }
}

TEST(BackgroundItemReader, UnitFilesGiveProgramEnablementAndRestart) {
    struct Case {
        std::string text;
        bool enabled;
        std::string program;
        bool keepAlive;
    };
    const std::vector<Case> cases = {
        {"[Service]\nExecStart=/usr/bin/foo --x\n", true, "/usr/bin/foo", false},
        {"[Service]\nExecStart=-@\"/opt/My App/bin/run\" run --flag\nRestart=always\n", false, "/opt/My App/bin/run",
         true},
        {"[Service]\nExecStart=!!'/usr/bin/x y' z\nRestart=on-failure\n", false, "/usr/bin/x y", true},
        {"[Service]\nExecStart=:+/usr/bin/a\\x20b\\ c d\r\nRestart=always\nRestart=no\n", false, "/usr/bin/a b c",
         false},
        // An empty assignment clears the commands before it; ExecStartPre and other sections don't count.
        {"[Unit]\nExecStart=/unit\n[Service]\nExecStartPre=/pre\nExecStart=/first\nExecStart=\n"
         "# ExecStart=/comment\n  ExecStart = /second arg\nExecStart=/third\n[Install]\nExecStart=/install\n",
         false, "/second", false},
        {"[Service]\nExecStart=/usr/bin/long \\\n    --arg\nRestart=bogus\n", false, "/usr/bin/long", false},
        {"[Service]\nType=oneshot\nRemainAfterExit=yes\n", true, "", false},
        {"", false, "", false},
    };
    for (const auto& c : cases) {
        // Enablement can't be read from the unit's own text, so the caller passes it in and it
        // must come back as the item's run-at-load flag.
        const json job = BackgroundItemReader::unitDescription(c.text, c.enabled);
        const BackgroundItem item = BackgroundItemReader::analyze(job, "/u/x.service", Scope::system);
        EXPECT_EQ(item, (BackgroundItem{"x", c.program, Scope::system, c.enabled, c.keepAlive, "/u/x.service"}))
            << c.text;
    }
}

TEST(BackgroundItemReader, DesktopEntriesGiveProgramAndWhetherTheyStart) {
    struct Case {
        std::string text;
        // An empty optional means the text is no desktop entry at all; a pair with an empty
        // program means a valid entry that names no command.
        std::optional<std::pair<std::string, bool>> programAndStart;
    };
    // Either Hidden=true or X-GNOME-Autostart-enabled=false stops the start; without both keys the
    // entry starts. Escapes are resolved in two rounds, first for the value and then for the
    // quoted argument, so four backslashes shrink to two and then one. As the first round comes
    // before splitting, \s turns into a blank that ends the program at /opt/a.
    const std::vector<Case> cases = {
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/app %U\n", {{"/usr/bin/app", true}}},
        {"[Desktop Entry]\nExec=app\nHidden=true\n", {{"app", false}}},
        {"[Desktop Entry]\nExec=app\nHidden=false\nX-GNOME-Autostart-enabled=false\n", {{"app", false}}},
        {"[Desktop Entry]\nExec=app\nX-GNOME-Autostart-enabled=true\n", {{"app", true}}},
        {"# c\n[Desktop Entry]\nExec = \"/opt/My App/a\\\\\\\\b\" --x\n[Desktop Action new]\nExec=/other\n",
         {{"/opt/My App/a\\b", true}}},
        {"[Desktop Entry]\nExec=/opt/a\\sb 'c d'\n", {{"/opt/a", true}}},
        {"[Desktop Entry]\nName=No command\n", {{"", true}}},
        {"[Desktop Action x]\nExec=/x\n", std::nullopt},
        {"not an entry", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto job = BackgroundItemReader::desktopEntryDescription(c.text);
        // A fatal assertion, because the lines below dereference both optionals once job is known
        // to hold a value.
        ASSERT_EQ(job.has_value(), c.programAndStart.has_value()) << c.text;
        if (!job) continue;
        const BackgroundItem item = BackgroundItemReader::analyze(*job, "/a/e.desktop", Scope::currentUser);
        EXPECT_EQ(item, (BackgroundItem{"e", c.programAndStart->first, Scope::currentUser, c.programAndStart->second,
                                        false, "/a/e.desktop"}))
            << c.text;
    }
}

// A home and a system root with units and entries of every form: enabled by
// *.wants links (relative and absolute), masked by /dev/null or an empty
// file, disabled entries, files that are not descriptions, a dangling link
// and a pipe that must not block the reader.
TEST(BackgroundItemReader, ReadAllListsTheScopesInOrderAndSkipsWhatIsNotAJob) {
    test::TempDir dir;
    const std::string home = dir.file("home");
    const std::string root = dir.file("root");
    const std::string units = home + "/.config/systemd/user/";
    // The %h specifier is expected back unexpanded in the program.
    dir.write("home/.config/systemd/user/sync.service",
              "[Unit]\nDescription=Sync\n[Service]\nExecStart=%h/bin/sync --watch\nRestart=always\n");
    dir.write("home/.config/systemd/user/b-idle.service", "[Service]\nExecStart=/usr/bin/idle\n");
    dir.write("home/.config/systemd/user/empty.service", "");
    // This and the next two files hold a valid command but must not be listed: the name has to end
    // in exactly ".service", in lower case.
    dir.write("home/.config/systemd/user/notes.txt", "[Service]\nExecStart=/x\n");
    dir.write("home/.config/systemd/user/job.service.disabled", "[Service]\nExecStart=/x\n");
    dir.write("home/.config/systemd/user/Job.SERVICE", "[Service]\nExecStart=/x\n");
    fs::create_directories(units + "default.target.wants");
    fs::create_symlink("../sync.service", units + "default.target.wants/sync.service");
    fs::create_symlink("/dev/null", units + "masked.service");
    // The wanted unit exists under the root with a real command, yet the /dev/null link of the
    // same name in the user's folder wins, so no scope lists it.
    fs::create_symlink("/usr/lib/systemd/user/masked.service", units + "default.target.wants/masked.service");
    fs::create_symlink("gone.service", units + "dangling.service");
    ASSERT_EQ(::mkfifo((units + "fifo.service").c_str(), 0600), 0);
    fs::create_directories(units + "dir.service");
    dir.write("home/.config/autostart/app.desktop",
              "[Desktop Entry]\nName=App\nName[vi]=Ứng dụng\nIcon=app-tray\nExec=/usr/bin/app --tray\n");
    dir.write("home/.config/autostart/hidden.desktop", "[Desktop Entry]\nExec=/usr/bin/h\nHidden=true\n");
    dir.write("home/.config/autostart/off.desktop",
              "[Desktop Entry]\nExec=/usr/bin/o\nX-GNOME-Autostart-enabled=false\n");
    dir.write("home/.config/autostart/broken.desktop", "just text\n");

    dir.write("root/usr/lib/systemd/user/pipewire.service", "[Service]\nExecStart=/usr/bin/pipewire\n");
    dir.write("root/usr/lib/systemd/user/masked.service", "[Service]\nExecStart=/usr/bin/m\n");
    fs::create_directories(root + "/etc/systemd/user/default.target.wants");
    // The absolute target must be looked up inside the test root, not on the host, for the reader
    // to find the pipewire command written above.
    fs::create_symlink("/usr/lib/systemd/user/pipewire.service",
                       root + "/etc/systemd/user/default.target.wants/pipewire.service");
    dir.write("root/etc/xdg/autostart/sync.desktop", "[Desktop Entry]\nExec=sync-tray\n");
    dir.write("root/lib/systemd/system/ssh.service", "[Service]\nExecStart=/usr/sbin/sshd -D\nRestart=on-failure\n");
    dir.write("root/lib/systemd/system/cups.service", "[Service]\nExecStart=/usr/sbin/cupsd -l\n");
    dir.write("root/etc/systemd/system/custom.service", "[Service]\nExecStart=/opt/custom/run\n");
    fs::create_directories(root + "/etc/systemd/system/multi-user.target.wants");
    fs::create_symlink("/lib/systemd/system/ssh.service",
                       root + "/etc/systemd/system/multi-user.target.wants/ssh.service");
    fs::create_symlink("/lib/systemd/system/cups.service",
                       root + "/etc/systemd/system/multi-user.target.wants/cups.service");
    fs::create_symlink("/dev/null", root + "/etc/systemd/system/cups.service"); // masked though still wanted

    test::ScopedEnv homeEnv("HOME", home);
    Localization::setLanguage(Language::vietnamese); // the entries' names in the process's language
    // Files under the root are reported without the root's prefix. A unit enabled from a lib
    // folder is listed by its link in the wants folder, while custom.service in etc is listed by
    // its own path, even though nothing enables it.
    const std::vector<BackgroundItem> system = {
        {"pipewire", "/usr/bin/pipewire", Scope::allUsers, true, false,
         "/etc/systemd/user/default.target.wants/pipewire.service"},
        {"sync", "sync-tray", Scope::allUsers, true, false, "/etc/xdg/autostart/sync.desktop"},
        {"custom", "/opt/custom/run", Scope::system, false, false, "/etc/systemd/system/custom.service"},
        {"ssh", "/usr/sbin/sshd", Scope::system, true, true, "/etc/systemd/system/multi-user.target.wants/ssh.service"},
    };
    // Units come before autostart entries, and b-idle precedes sync although it was written later,
    // so the order doesn't follow creation. Disabled jobs stay in the list with their flag false.
    std::vector<BackgroundItem> expected = {
        {"b-idle", "/usr/bin/idle", Scope::currentUser, false, false, units + "b-idle.service"},
        {"sync", "%h/bin/sync", Scope::currentUser, true, true, units + "sync.service"},
        {"app", "/usr/bin/app", Scope::currentUser, true, false, home + "/.config/autostart/app.desktop", "Ứng dụng",
         "app-tray"},
        {"hidden", "/usr/bin/h", Scope::currentUser, false, false, home + "/.config/autostart/hidden.desktop"},
        {"off", "/usr/bin/o", Scope::currentUser, false, false, home + "/.config/autostart/off.desktop"},
    };
    expected.insert(expected.end(), system.begin(), system.end());
    EXPECT_EQ(BackgroundItemReader::readAll(platform::Root(root)), expected);

    // Without the user's folders only the other scopes' jobs are listed.
    fs::remove_all(home + "/.config");
    // The user's mask is gone now too, but masked.service still stays out, as no link under the
    // root wants it.
    EXPECT_EQ(BackgroundItemReader::readAll(platform::Root(root)), system);
}
