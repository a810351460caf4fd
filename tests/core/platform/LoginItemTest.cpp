// The autostart entry: quoting that survives the parser, writing, removing and
// reading back in a temporary config home, and failures reported as text.
#include "platform/LoginItem.hpp"

#include "TestSupport.hpp"
#include "base/Files.hpp"
#include "platform/DesktopEntry.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
namespace LoginItem = tolvane::platform::LoginItem;
namespace DesktopEntry = tolvane::platform::DesktopEntry;

namespace {

// Gets the program path back out of an entry, so that parse and execArguments together must undo
// both the string escapes and the argument quoting. It gives no value unless Exec holds exactly
// one argument; a path wrongly split at a space thus fails instead of returning its first piece.
std::optional<std::string> execOf(const std::string& entry) {
    const auto keys = LoginItem::parse(entry);
    if (!keys || !keys->count("Exec")) return std::nullopt;
    const auto args = DesktopEntry::execArguments(keys->at("Exec"));
    if (!args || args->size() != 1) return std::nullopt;
    return args->front();
}

} // namespace

TEST(LoginItemTest, ExecutablePathsSurviveTheParser) {
    // Each path holds something that one of the two layers treats specially: a space, quotes, a
    // backtick, a dollar sign, a backslash, a percent sign, a tab, or a leading space that
    // trimming the value would lose.
    for (const std::string path : {"/usr/bin/tolvane", "/opt/My Apps/tolvane", R"(/tmp/a "quoted" dir/to`l$v\ane)",
                                   "/tmp/100% sure/tolvane", "/tmp/tab\there/x", " /lead"}) {
        const std::string entry = LoginItem::desktopEntry(path);
        EXPECT_EQ(execOf(entry), path) << entry;
    }
    // The quoting the desktop readers expect, string escaping applied on top.
    EXPECT_EQ(DesktopEntry::quoteArgument("/usr/bin/tolvane"), "/usr/bin/tolvane");
    // Quoting wraps the argument and puts a backslash before each quote and backslash, then
    // escaping doubles all backslashes. So an inner quote ends up behind two backslashes, and the
    // single backslash before d becomes two and then four.
    EXPECT_EQ(DesktopEntry::escapeValue(DesktopEntry::quoteArgument(R"(/a b/"c"\d)")), R"("/a b/\\"c\\"\\\\d")");
}

TEST(LoginItemTest, APercentInThePathIsNoFieldCode) {
    // A lone "%" would start a field code and break the entry; it is doubled,
    // and the reserved characters quoted, before the string escapes.
    const std::string path = "/home/u/50% \"off\" deals/tolvane";
    const std::string entry = LoginItem::desktopEntry(path);
    EXPECT_NE(entry.find(R"(Exec="/home/u/50%% \\"off\\" deals/tolvane")"), std::string::npos) << entry;
    EXPECT_EQ(execOf(entry), path);
    // The general desktop entry reader has to agree with LoginItem::parse on the same text, and
    // its command() must turn the doubled percent sign back into one.
    const auto parsed = DesktopEntry::parse(entry);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->wellFormed);
    EXPECT_EQ(parsed->command(), (std::vector<std::string>{path}));
}

// Parsing and being active are separate answers: an entry can be well formed and still be switched
// off by Hidden or by the GNOME key. The last case shows that Hidden in a later group does not
// count.
TEST(LoginItemTest, ParseAndActive) {
    struct Case {
        const char* text;
        bool parses;
        bool active;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=x\n", true, true},
        {"# comment\n\n[Desktop Entry]\nHidden=true\n", true, false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true, false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=false\n", true, true},
        {"[Other]\nExec=x\n", false, false},
        {"Exec=x\n", false, false},
        {"[Desktop Entry]\nnot a key line\n", false, false},
        {"", false, false},
        {"[Desktop Entry]\nExec=x\n[Desktop Action y]\nHidden=true\n", true, true},
    };
    for (const Case& c : cases) {
        const auto keys = LoginItem::parse(c.text);
        EXPECT_EQ(keys.has_value(), c.parses) << c.text;
        // There are no keys to ask about when parsing fails, so the active column of those cases
        // is not checked.
        if (keys) {
            EXPECT_EQ(LoginItem::active(*keys), c.active) << c.text;
        }
    }
    // An unclosed quote gives no arguments at all, not the text read so far.
    EXPECT_FALSE(DesktopEntry::execArguments("\"/unterminated"));
}

TEST(LoginItemTest, EnableDisableInAConfigHome) {
    test::TempDir dir;
    // The config home and the home folder are handed in explicitly, so nothing here touches the
    // autostart folder of the user running the tests.
    const LoginItem::Environment env{dir.file("config"), dir.path()};
    const std::string exe = dir.file("my \"odd\" $app/tolvane");
    EXPECT_FALSE(LoginItem::enabled(env));
    EXPECT_EQ(LoginItem::disable(env), std::nullopt); // absent is fine

    // enable and disable return an error text, so nullopt means success. The config folder does
    // not exist yet, and enable has to create it along with autostart.
    ASSERT_EQ(LoginItem::enable(exe, env), std::nullopt);
    EXPECT_EQ(LoginItem::entryPath(env), dir.file("config/autostart/tolvane.desktop"));
    EXPECT_TRUE(LoginItem::enabled(env));
    // The quotes, the space and the dollar sign in the folder name must survive the way through
    // the file on disk, not only through the text in memory.
    EXPECT_EQ(execOf(*Files::read(LoginItem::entryPath(env))), exe);
    // The entry is the only file in the folder, so anything used while writing it must not be left
    // behind.
    EXPECT_EQ(Files::list(dir.file("config/autostart")), std::vector<std::string>{"tolvane.desktop"});

    ASSERT_EQ(LoginItem::enable(exe, env), std::nullopt); // again: replaced in place
    ASSERT_EQ(LoginItem::disable(env), std::nullopt);
    EXPECT_FALSE(Files::exists(LoginItem::entryPath(env)));
    EXPECT_FALSE(LoginItem::enabled(env));

    // Switched off by the desktop's own settings, or damaged: not enabled.
    dir.write("config/autostart/tolvane.desktop", "[Desktop Entry]\nExec=x\nHidden=true\n");
    EXPECT_FALSE(LoginItem::enabled(env));
    // A file being there is not enough for enabled: its text must also parse as an entry.
    dir.write("config/autostart/tolvane.desktop", "garbage");
    EXPECT_FALSE(LoginItem::enabled(env));
}

TEST(LoginItemTest, ConfigHomeFallsBackToHome) {
    // The fields are the config home, then the home folder. An empty or a relative config home is
    // ignored, as the XDG rules demand, and .config under the home folder takes its place.
    EXPECT_EQ(LoginItem::autostartFolder({"", "/home/u"}), "/home/u/.config/autostart");
    EXPECT_EQ(LoginItem::autostartFolder({"relative/x", "/home/u"}), "/home/u/.config/autostart");
    EXPECT_EQ(LoginItem::autostartFolder({"/xdg", "/home/u"}), "/xdg/autostart");
    test::ScopedEnv config("XDG_CONFIG_HOME", "/somewhere");
    EXPECT_EQ(LoginItem::Environment::current().configHome, "/somewhere");
}

TEST(LoginItemTest, AFileWhereTheFolderBelongsIsAnError) {
    test::TempDir dir;
    dir.write("config/autostart", "not a folder");
    const LoginItem::Environment env{dir.file("config"), dir.path()};
    const auto error = LoginItem::enable("/usr/bin/tolvane", env);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("autostart"), std::string::npos) << *error;
    // The reason is a user text (a key the app translates), not the C library's English.
    EXPECT_NE(error->find(": chỗ của thư mục đang là một tệp"), std::string::npos) << *error;
    EXPECT_FALSE(LoginItem::enabled(env));
    // A failed enable must leave the user's file as it was, with the same content and nothing new
    // beside it.
    EXPECT_EQ(Files::list(dir.file("config")), std::vector<std::string>{"autostart"});
    EXPECT_EQ(*Files::read(dir.file("config/autostart")), "not a folder");
    // With a plain file in the folder's place there can be no entry beneath it, so disable treats
    // this as already absent and reports no error.
    EXPECT_EQ(LoginItem::disable(env), std::nullopt);
}

TEST(LoginItemTest, RunningExecutableIsAbsolute) {
    const std::string exe = LoginItem::runningExecutable();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // This is the file name of the test program itself, so renaming the test target breaks this
    // check.
    EXPECT_NE(exe.find("core_LoginItemTest"), std::string::npos);
}
