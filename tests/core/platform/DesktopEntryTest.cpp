// Desktop entries: the group and key rules, localized values, escapes, Exec
// quoting and field codes, and reading files from folders.
#include "platform/DesktopEntry.hpp"

#include "TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::platform::DesktopEntry;
using Args = std::vector<std::string>;

// Desktop entry text is parsed from strings first, then read from files in a temporary tree.
// parse() reports two separate things: whether an entry was found, and whether the text was well
// formed, so a flawed file can still give a usable entry. Names are picked by locale, and
// command() turns the Exec value into a list of arguments. The last test passes a Root so that
// absolute paths lead into the temporary tree.
TEST(DesktopEntry, GroupsKeysAndEscapes) {
    const auto entry = parse("# comment\r\n"
                             "[Desktop Entry]\r\n"
                             "Type=Application\n"
                             "Name = Files\\sand\\\\more \n"
                             "Name=Second\n" // a repeated key: the first counts
                             "Comment=line\\none\\ttab\n"
                             "Icon=/opt/app/icon.png\n"
                             "NoDisplay=true\n"
                             "Hidden=True\n" // only "true" is true
                             "\n"
                             "[Desktop Action window]\n"
                             "Name=Window\n"
                             "Exec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->wellFormed);
    // Spaces around the equals sign and at the line end are dropped. In the file, \s stands for a
    // space and a doubled backslash for one.
    EXPECT_EQ(entry->name(""), "Files and\\more");
    EXPECT_EQ(entry->value("Comment"), "line\none\ttab");
    EXPECT_EQ(entry->type(), "Application");
    EXPECT_EQ(entry->icon(), "/opt/app/icon.png");
    EXPECT_TRUE(entry->noDisplay());
    EXPECT_FALSE(entry->hidden());
    // NoDisplay alone is enough to keep the entry from being shown, as hidden() is false here.
    EXPECT_FALSE(entry->shown());
    EXPECT_FALSE(entry->value("Exec")) << "the action's keys are not the entry's";
    // Type, Name, Comment, Icon, NoDisplay and Hidden: the second Name adds no key, and neither
    // does the action group.
    EXPECT_EQ(entry->keys.size(), 6u);

    struct Case {
        const char* text;
        bool entry;
        bool wellFormed;
    } cases[] = {
        {"", false, true},
        {"Name=Loose\n", false, false},
        {"[Other]\nName=x\n", false, true},
        {"[Other]\nName=x\n[Desktop Entry]\nName=y\n", true, false}, // the entry's group must come first
        {"[Desktop Entry]\nnot a key line\nName=x\n", true, false},
        {"[Desktop Entry]\n=value\n", true, false},
        {"[Desktop Entry\nName=x\n", false, false},
        {"[Desktop Entry]\nName=a\n[Desktop Entry]\nName=b\n", true, false},
        {"[Desktop Entry]\nName=x\n[Desktop Action a]\nbroken\n", true, false},
        {"#c\n\n[Desktop Entry]\nName=x\n[Desktop Action a]\nName=y\n", true, true},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.entry) << c.text;
        // The wellFormed flag lives in the parsed entry, so that column of the table is checked
        // just for rows where an entry exists.
        if (parsed) {
            EXPECT_EQ(parsed->wellFormed, c.wellFormed) << c.text;
        }
    }
    // A repeated group follows the same rule as a repeated key: the first one counts.
    EXPECT_EQ(parse("[Desktop Entry]\nName=a\n[Desktop Entry]\nName=b\n")->name(""), "a");
    // An empty icon is treated like a missing one.
    EXPECT_EQ(parse("[Desktop Entry]\nIcon=\n")->icon(), std::nullopt);
}

TEST(DesktopEntry, LocalizedValuesFollowTheLocaleOrder) {
    const auto entry = parse("[Desktop Entry]\n"
                             "Name=Plain\n"
                             "Name[vi]=Tiếng Việt\n"
                             "Name[vi_VN]=Việt Nam\n"
                             "Name[sr@latin]=Latinica\n"
                             "Name[sr_RS@latin]=Srbija latinica\n"
                             "Name[de_DE]=Nur Deutschland\n");
    ASSERT_TRUE(entry);
    // The lookup goes from the most specific variant to the plain key. The encoding after the dot
    // is ignored, vi_US falls back to vi, and sr_ME@latin finds sr@latin because the modifier is
    // kept when the country is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"vi", "Tiếng Việt"},
        {"vi_VN", "Việt Nam"},
        {"vi_VN.UTF-8", "Việt Nam"},
        {"vi_US", "Tiếng Việt"},
        {"sr_RS@latin", "Srbija latinica"},
        {"sr_ME@latin", "Latinica"},
        {"de", "Plain"}, // a country's variant never stands in for the language
        {"en", "Plain"},
        {"", "Plain"},
    };
    for (const auto& [locale, name] : cases) EXPECT_EQ(entry->name(locale), name) << locale;
    // With no plain Name to fall back on, a locale that matches nothing gets no name.
    EXPECT_FALSE(parse("[Desktop Entry]\nName[vi]=x\n")->name("en"));
}

// Exec is decoded twice: first the escapes common to string values, then the quoting of arguments.
// In the case with /a, four backslashes in the file become two and then one, and \\$ becomes \$
// and then $. Since \s turns into a space before the split, /opt/a\sb gives two arguments. Single
// quotes do not group words.
TEST(DesktopEntry, ExecQuotingAndFieldCodes) {
    struct Case {
        const char* exec; // as written in the file
        std::optional<Args> command;
    } cases[] = {
        {"/usr/bin/app %U", Args{"/usr/bin/app"}},
        {"app --file=%f -x", Args{"app", "--file=", "-x"}},
        {"\"/opt/My App/run\" --name %c %i --from %k",
         Args{"/opt/My App/run", "--name", "Tệp", "--icon", "files", "--from", "/apps/files.desktop"}},
        {"app 100%% \"50%% off\"", Args{"app", "100%", "50% off"}},
        {"\"/a \\\\\\\\b\\\\\"q\\\\\" \\\\$x\"", Args{"/a \\b\"q\" $x"}},
        {"app \"\" end", Args{"app", "", "end"}},
        {"/opt/a\\sb 'c d'", Args{"/opt/a", "b", "'c", "d'"}},
        {"\"/unterminated", std::nullopt},
        {"%U", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto entry = parse(std::string("[Desktop Entry]\nName=Files\nName[vi]=Tệp\nIcon=files\nExec=") + c.exec + "\n");
        ASSERT_TRUE(entry);
        // Text passed to parse() has no file behind it, so the path that %k expands to is set by
        // hand.
        entry->path = "/apps/files.desktop";
        EXPECT_EQ(entry->command("vi"), c.command) << c.exec;
    }
    // Without an icon %i is dropped, and the free command drops the entry's codes too.
    EXPECT_EQ(parse("[Desktop Entry]\nExec=app %i %c\n")->command(), (Args{"app"}));
    // The free function gets the Exec text alone, so it has no icon, name or path to put in.
    EXPECT_EQ(command("app %i %c %k"), (Args{"app"}));
    EXPECT_FALSE(parse("[Desktop Entry]\nName=x\n")->command());
}

TEST(DesktopEntry, ReadsFilesAndFindsAnApplicationByName) {
    test::TempDir dir;
    dir.write("root/home/u/.local/share/applications/a.desktop", "[Desktop Entry]\nName=Claude\nHidden=true\n");
    dir.write("root/usr/share/applications/b-claude.desktop",
              "[Desktop Entry]\nName=Claude\nExec=/opt/Claude/claude %U\n");
    dir.write("root/usr/share/applications/a-other.desktop", "[Desktop Entry]\nName=Other\nExec=/other\n");
    dir.write("root/usr/share/applications/c-claude.desktop", "[Desktop Entry]\nName=Claude\nExec=/second\n");
    dir.write("root/usr/share/applications/notes.txt", "[Desktop Entry]\nName=Claude\nExec=/txt\n");
    // The filler is one long comment line of 2 MiB, so the text itself would parse; it is the size
    // that makes read() refuse the file.
    dir.write("root/usr/share/applications/big.desktop", "[Desktop Entry]\nName=Big\n" + std::string(2 << 20, '#'));
    // The link target is relative, so it resolves inside the temporary folder.
    std::filesystem::create_symlink("b-claude.desktop", dir.file("root/usr/share/applications/link.desktop"));
    const platform::Root root(dir.file("root"));

    const auto linked = read("/usr/share/applications/link.desktop", root);
    ASSERT_TRUE(linked);
    // The path names the link and not its target, and it includes the root's own folder.
    EXPECT_EQ(linked->path, dir.file("root/usr/share/applications/link.desktop"));
    EXPECT_EQ(linked->command(), (Args{"/opt/Claude/claude"}));
    EXPECT_FALSE(read("/usr/share/applications/big.desktop", root));
    EXPECT_FALSE(read("/usr/share/applications/missing.desktop", root));
    // A folder is refused just like a missing file.
    EXPECT_FALSE(read("/usr/share/applications", root));

    // The hidden user entry is passed over; files are taken in name order.
    const auto found = findByName({"/home/u/.local/share/applications", "/usr/share/applications"}, "Claude", root);
    ASSERT_TRUE(found);
    // The first folder holds just the hidden Claude. In the second, a-other has another name, and
    // b-claude comes before c-claude.
    EXPECT_EQ(found->path, dir.file("root/usr/share/applications/b-claude.desktop"));
    EXPECT_FALSE(findByName({"/usr/share/applications"}, "Nobody", root));
    // A folder that does not exist is treated as having no entries.
    EXPECT_FALSE(findByName({"/nowhere"}, "Claude", root));
}
