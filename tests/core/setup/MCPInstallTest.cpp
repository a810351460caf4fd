/*
 * Covers the path from finding a command-line tool to registering the server with it. Argument
 * vectors are built first and compared word for word, then rendered either for reading or as a
 * line a shell can take. Lookup is tested with predicates in place of the file system, then with
 * small shell scripts in a temporary folder that play the login shell and the tool. The scripts
 * are reached through PATH, so that variable has to be set before a lookup or a run. Timeouts are
 * tried on scripts that sleep far longer than the limit.
 */
#include "setup/MCPInstall.hpp"

#include "base/Files.hpp"
#include "setup/MCPClients.hpp"
#include "TestSupport.hpp"
#include "base/Text.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <toml++/toml.h>

using namespace tolvane;
using tolvane::test::TempDir;
using Args = std::vector<std::string>;

TEST(MCPInstallTest, ArgumentListsOfTheThreeTools) {
    const std::string S = "/opt/Tolvane/bin/tolvane-mcp";
    EXPECT_EQ(MCPInstall::claudeAdd("/c", S),
              Args({"/c", "mcp", "add", "--transport", "stdio", "--scope", "user", "tolvane", "--", S}));
    EXPECT_EQ(MCPInstall::claudeRemove("/c"), Args({"/c", "mcp", "remove", "--scope", "user", "tolvane"}));
    EXPECT_EQ(MCPInstall::codexAdd("/x", S), Args({"/x", "mcp", "add", "tolvane", "--", S}));
    EXPECT_EQ(MCPInstall::codexRemove("/x"), Args({"/x", "mcp", "remove", "tolvane"}));
    // Unlike the two adds above, this one has no "--" before the server path, and the scope option
    // is the short -s.
    EXPECT_EQ(MCPInstall::geminiAdd("/g", S), Args({"/g", "mcp", "add", "-s", "user", "tolvane", S}));
    EXPECT_EQ(MCPInstall::geminiRemove("/g"), Args({"/g", "mcp", "remove", "-s", "user", "tolvane"}));
}

// The result is for reading: $HOME and a lone quote stay bare, so a shell would expand or misread
// them. A line meant for pasting comes from shellLine instead.
TEST(MCPInstallTest, DisplayQuotesOnlyArgumentsWithSpaces) {
    EXPECT_EQ(MCPInstall::display(MCPInstall::claudeRemove("/home/a b/.local/bin/claude")),
              "'/home/a b/.local/bin/claude' mcp remove --scope user tolvane");
    EXPECT_EQ(MCPInstall::display({"/bin/it's", "a\"b", "$HOME"}), "/bin/it's a\"b $HOME");
    EXPECT_EQ(MCPInstall::display({}), "");
}

// What the user copies into a terminal reaches the tool unchanged: a real
// shell runs the line and prints each argument it was given on a line.
TEST(MCPInstallTest, AShellLinePassesEveryArgumentThroughAShellUnchanged) {
    EXPECT_EQ(MCPInstall::shellLine(MCPInstall::claudeAdd("claude", "/opt/Tolvane/bin/tolvane-mcp")),
              "claude mcp add --transport stdio --scope user tolvane -- /opt/Tolvane/bin/tolvane-mcp");
    // Each value would change under careless quoting: the empty one would vanish, * could turn
    // into file names, `id` would be run, and the line feed would end the command.
    const std::vector<std::string> odd = {"/home/a b/x", "it's",       "a\"b",      "$HOME", "`id`", "",
                                          "*",           "semi;colon", "new\nline", "ắ ư"};
    // printf reuses its format until the arguments run out, so the ten values give ten bracketed
    // entries. The brackets make the empty value visible as [].
    std::vector<std::string> argv = {"printf", "[%s]\\n"};
    argv.insert(argv.end(), odd.begin(), odd.end());
    const std::string line = MCPInstall::shellLine(argv);
    // The 16 characters are printf and a space (7), the quoted format (8) and one more space. The
    // format holds a backslash and brackets, so it has to be quoted as well.
    EXPECT_EQ(line.substr(0, 16), "printf '[%s]\\n' ");
    const auto ran = MCPInstall::run({"/bin/sh", "-c", line}, 10);
    ASSERT_TRUE(ran.succeeded()) << ran.errorOutput;
    std::string expected;
    for (const auto& a : odd) expected += "[" + a + "]\n";
    EXPECT_EQ(ran.output, expected);
}

TEST(MCPInstallTest, SnippetsEscapeThePathLikeTheFileEditsAndEndWithoutLineFeed) {
    EXPECT_EQ(MCPInstall::codexSnippet("/opt/t/tolvane-mcp"),
              "[mcp_servers.tolvane]\ncommand = \"/opt/t/tolvane-mcp\"\nargs = []");
    EXPECT_EQ(MCPInstall::jsonSnippet("/opt/t/tolvane-mcp"),
              "{\n  \"mcpServers\": {\n    \"tolvane\": { \"command\": \"/opt/t/tolvane-mcp\", \"args\": [] "
              "}\n  }\n}");

    // A space, quotes and a backslash in one path. Parsing the snippets back checks the meaning of
    // the escapes rather than their spelling.
    const std::string odd = "/home/a \"b\"\\c/tolvane-mcp";
    EXPECT_EQ(nlohmann::json::parse(MCPInstall::jsonSnippet(odd))["mcpServers"]["tolvane"]["command"], odd);
    EXPECT_EQ(toml::parse(MCPInstall::codexSnippet(odd))["mcp_servers"]["tolvane"]["command"].value<std::string>(),
              odd);
}

TEST(MCPInstallTest, FindClaudePrefersAnExistingShellAnswer) {
    // The bare name "claude" is in the set on purpose: the last row must be refused because it is
    // not a path, not because the file is absent.
    const std::set<std::string> present = {"/usr/bin/claude", "/h/.local/bin/claude", "/h/.claude/local/claude",
                                           "/usr/local/bin/claude", "claude"};
    const auto exists = [&](const std::string& p) { return present.count(p) > 0; };
    using Answer = std::optional<std::string>;
    const struct {
        Answer shell, expected;
    } rows[] = {
        {"/usr/bin/claude", "/usr/bin/claude"}, {"", "/h/.local/bin/claude"},
        {std::nullopt, "/h/.local/bin/claude"}, {"/gone/claude", "/h/.local/bin/claude"},
        {"claude", "/h/.local/bin/claude"}, // not a path (an alias, or a file in the working folder)
    };
    for (const auto& row : rows)
        EXPECT_EQ(MCPInstall::findClaude("/h", exists, [&] { return row.shell; }), row.expected);
    // With {} as the lookup there is no shell answer, and each predicate admits a single path, so
    // every fallback location is shown to be reached by itself.
    EXPECT_EQ(MCPInstall::findClaude("/h", [](const std::string& p) { return p == "/h/.claude/local/claude"; }, {}),
              "/h/.claude/local/claude");
    EXPECT_EQ(MCPInstall::findClaude("/h", [](const std::string& p) { return p == "/usr/local/bin/claude"; }, {}),
              "/usr/local/bin/claude");
    EXPECT_EQ(MCPInstall::findClaude("/h", [](const std::string&) { return false; }, {}), std::nullopt);
}

TEST(MCPInstallTest, ShellLookupTrimsTheAnswerAndEndsAHangingShell) {
    TempDir dir;
    // Stands in for a login shell: runs its -c text with sh, profile-free.
    const std::string shell = dir.write("shell", "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n", 0755);
    dir.write("bin/claude", "#!/bin/sh\n", 0755);
    test::ScopedEnv path("PATH", dir.file("bin") + ":/usr/bin:/bin");
    EXPECT_EQ(MCPInstall::shellWhich(shell, "claude"), dir.file("bin/claude"));
    // The empty string means that the shell ran and found nothing. std::nullopt means there is no
    // usable answer: the shell did not start, the name was refused or the time ran out.
    EXPECT_EQ(MCPInstall::shellWhich(shell, "tolvane-no-such-tool"), ""); // known shell, unknown command
    EXPECT_EQ(MCPInstall::shellWhich(dir.file("missing-shell"), "claude"), std::nullopt);
    for (const std::string unsafe : {"claude; rm -rf x", "$(id)", "", "-v", "a b"})
        EXPECT_EQ(MCPInstall::shellWhich(shell, unsafe), std::nullopt) << unsafe;

    // It prints a plausible path before it hangs, so output collected before the timeout must not
    // count as an answer.
    const std::string slow = dir.write("slow-shell", "#!/bin/sh\necho /bin/true\nexec sleep 300\n", 0755);
    EXPECT_EQ(MCPInstall::shellWhich(slow, "claude", 0.5), std::nullopt);
}

TEST(MCPInstallTest, LoginShellAnswersEmptyForAnUnknownCommand) {
    const std::string shell = MCPInstall::loginShell();
    if (shell.find("nologin") != std::string::npos || shell.ends_with("/false"))
        GTEST_SKIP() << "this account has no login shell";
    // A generous limit: a login profile can be slow on a busy machine.
    EXPECT_EQ(MCPInstall::shellWhich(shell, "tolvane-no-such-tool-42", 60), "");
    // value_or turns a missing answer into "", where find gives npos, so this passes only for an
    // answer that starts with a slash.
    EXPECT_EQ(MCPInstall::shellWhich(shell, "sh", 60).value_or("").find('/'), 0u);
}

TEST(MCPInstallTest, FakeClaudeOnPathIsFoundAndRunWithTheExactArguments) {
    TempDir dir;
    const std::string home = dir.path() + "/home";
    Files::ensureDirectory(home);
    const std::string log = dir.file("calls.log");
    // Each call appends one line to the log with every argument in brackets. The exit code comes
    // from FAKE_EXIT, or is 0 when that is unset.
    const std::string tool = dir.write("bin/claude",
                                       "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + log +
                                           "\"\necho >> \"" + log + "\"\necho added\nexit ${FAKE_EXIT:-0}\n",
                                       0755);
    const std::string shell = dir.write("shell", "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n", 0755);
    test::ScopedEnv path("PATH", dir.file("bin") + ":/usr/bin:/bin");

    MCPProbe probe = MCPProbe::fake(home, {});
    probe.which = [&](const std::string& name) { return MCPInstall::shellWhich(shell, name); };
    // The space shows that run hands over the arguments as they are: in the log the path stays
    // within one pair of brackets.
    const std::string server = "/opt/Tolvane App/tolvane-mcp";
    const auto clients = MCPClients::detect(server, probe, dir.path());
    ASSERT_EQ(clients.size(), 1u);
    ASSERT_TRUE(clients[0].method.asCommand());
    const auto& command = *clients[0].method.asCommand();
    EXPECT_EQ(command.add[0], tool);

    auto result = MCPInstall::run(command.add);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "added\n");
    {
        // The child process inherits this variable, and the inner block confines it to the remove
        // call.
        test::ScopedEnv fail("FAKE_EXIT", "3");
        result = MCPInstall::run(command.remove);
    }
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(Files::read(log),
              "[mcp][add][--transport][stdio][--scope][user][tolvane][--][/opt/Tolvane App/tolvane-mcp]\n"
              "[mcp][remove][--scope][user][tolvane]\n");
}

TEST(MCPInstallTest, HangingToolIsEndedByTheTimeout) {
    TempDir dir;
    const std::string tool = dir.write("bin/claude", "#!/bin/sh\necho working\nexec sleep 300\n", 0755);
    const auto result = MCPInstall::run(MCPInstall::claudeAdd(tool, "/s"), 0.5);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    // exec put sleep in the place of the script, and sleep does not handle SIGTERM, so that signal
    // is the one that ends it.
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_FALSE(result.succeeded());
}
