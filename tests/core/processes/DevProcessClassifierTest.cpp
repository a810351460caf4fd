/*
 * Drives the functions that turn one process record into the labels made from it: cleaned
 * arguments, a command name, the agent or server kind, a short summary and a project name. Records
 * are built by hand with rec, so no running process is read, and larger sets of cases sit in
 * tables run by a single loop. The word rules pinned in the first tests show up again in the later
 * ones, where a shortened script name becomes a candidate or part of a summary. The tests hold no
 * state between them.
 */
#include "processes/DevProcessClassifier.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
namespace DPC = tolvane::DevProcessClassifier;

namespace {

// Name and path are given apart so that a case can make them disagree, or leave the path empty,
// and show which of the two decides. The pids play no part in the expected results.
ProcessRecord rec(std::string name, std::string path, std::vector<std::string> args = {}) {
    ProcessRecord r;
    r.pid = 100;
    r.ppid = 1;
    r.name = std::move(name);
    r.path = std::move(path);
    r.arguments = std::move(args);
    return r;
}

using Words = std::vector<std::string>;

} // namespace

TEST(DevProcessClassifier, FileNameFallsBackToName) {
    // The name counts only when there is no path; otherwise the last part of the path wins, even
    // over a name as different as "x".
    EXPECT_EQ(DPC::fileName(rec("postgres", "")), "postgres");
    EXPECT_EQ(DPC::fileName(rec("x", "/usr/lib/postgresql/15/bin/postgres")), "postgres");
}

TEST(DevProcessClassifier, ArgumentsDropBlankWordsAndSplitAFirstWordWithSpaces) {
    // Only a first word with a space in it is split, as when a process shows its whole title as
    // one word: "next-server  (v14)" gives two words however many spaces lie between. The path
    // through "My App" stays whole, since there the space belongs to the folder's name.
    struct Case {
        Words in, out;
    } cases[] = {
        {{"node", "  ", "", "server.js"}, {"node", "server.js"}},
        {{"node", "\t \u00a0", "a"}, {"node", "a"}},
        {{"next-server (v14.2.3)"}, {"next-server", "(v14.2.3)"}},
        {{"next-server  (v14)", "x"}, {"next-server", "(v14)", "x"}},
        {{"/Applications/My App/bin/tool", "x"}, {"/Applications/My App/bin/tool", "x"}},
        {{" padded "}, {"padded"}},
        {{}, {}},
    };
    // Name and path are the same in each case and never fill a gap: an empty argument list stays
    // empty.
    for (const auto& c : cases) EXPECT_EQ(DPC::arguments(rec("node", "/usr/bin/node", c.in)), c.out);
    // A line break is not horizontal whitespace: such a word is kept as is.
    EXPECT_EQ(DPC::arguments(rec("node", "", {"\n"})), Words{"\n"});
}

TEST(DevProcessClassifier, BlanksAreDecodedCharactersNeverInvalidBytes) {
    // Blanks have to be recognised as whole decoded characters. A check byte by byte would take
    // the last byte of some letters for a space and cut the letter in half.
    struct Case {
        std::string bytes;
        bool blank;          // isHorizontalBlank(bytes)
        std::string trimmed; // trimHorizontal(" " + bytes + " ")
    } cases[] = {
        {"\xC2\xA0", true, ""},     // no-break space
        {"\xE1\x9A\x80", true, ""}, // ogham space mark
        {"\xE2\x80\x8A", true, ""}, // hair space
        {"\xE2\x80\xAF", true, ""}, // narrow no-break space
        {"\xE3\x80\x80", true, ""}, // ideographic space
        {"\xC3\xA9", false, "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
        {"\xA0", false, "\xA0"}, // a stray continuation byte
        {"\x80", false, "\x80"},
        {"\xC0\xA0", false, "\xC0\xA0"}, // overlong space
        {"\xC0\x89", false, "\xC0\x89"}, // overlong tab
        {"\xE0\x80\xA0", false, "\xE0\x80\xA0"},
        {"\xF0\x80\x80\xA0", false, "\xF0\x80\x80\xA0"},
        {"\xC2 ", false, "\xC2"}, // a lead byte before a space
        {"\xC2", false, "\xC2"},
        {"\xE2\x80", false, "\xE2\x80"},
        {"\xED\xA0\x80", false, "\xED\xA0\x80"},
        {"\xF4\x90\x80\x80", false, "\xF4\x90\x80\x80"},
        {"\xFF", false, "\xFF"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the bytes, so a failing case can be told from its message even
        // when it is not valid text.
        EXPECT_EQ(DPC::isHorizontalBlank(c.bytes), c.blank) << testing::PrintToString(c.bytes);
        // The added spaces test both ends at once: a blank vanishes along with them, while an
        // invalid byte next to them has to survive. For the lead byte followed by a space, both
        // trailing spaces go and the lone byte stays.
        EXPECT_EQ(DPC::trimHorizontal(" " + c.bytes + " "), c.trimmed) << testing::PrintToString(c.bytes);
    }
}

TEST(DevProcessClassifier, CommandName) {
    // The last part of the path is taken, script extensions come off, then a "-cli" ending:
    // "npm-cli.js" becomes "npm-cli" and then "npm". Extensions are removed repeatedly, so
    // "build.ts.js" gives "build", and a closing slash does not leave an empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/local/lib/node_modules/npm/bin/npm-cli.js", "npm"},
        {"gemini-cli", "gemini"},
        {"manage.py", "manage"},
        {"a.mjs", "a"},
        {"build.ts.js", "build"},
        {"/usr/bin/", "bin"},
        {"x.cjs", "x"},
        {"plain", "plain"},
    };
    for (const auto& [word, name] : cases) EXPECT_EQ(DPC::commandName(word), name) << word;
}

TEST(DevProcessClassifier, RuntimeShellAndTestBrowser) {
    EXPECT_TRUE(DPC::isRuntime(rec("node", "/usr/bin/node")));
    EXPECT_TRUE(DPC::isRuntime(rec("python3", "")));
    // Neither the name "x" nor the file name chrome is what counts here; the Playwright cache
    // folder in the path does.
    EXPECT_TRUE(DPC::isRuntime(rec("x", "/home/u/.cache/ms-playwright/chromium-1/chrome-linux/chrome")));
    EXPECT_FALSE(DPC::isRuntime(rec("postgres", "/usr/bin/postgres")));

    EXPECT_TRUE(DPC::isShell(rec("zsh", "/bin/zsh")));
    // A login shell shows its name with a leading dash, which must not hide it.
    EXPECT_TRUE(DPC::isShell(rec("-bash", "")));
    EXPECT_TRUE(DPC::isShell(rec("x", "/usr/bin/nohup")));
    // tmux has to stay out of the shells, because the server tests expect it to be named as an
    // owner in its own right.
    EXPECT_FALSE(DPC::isShell(rec("tmux", "/usr/bin/tmux")));

    EXPECT_TRUE(DPC::isTestBrowser(rec("chrome-headless-shell", "/opt/x")));
    EXPECT_TRUE(DPC::isTestBrowser(rec("Google Chrome for Testing Helper", "/opt/x")));
    EXPECT_TRUE(DPC::isTestBrowser(rec("chrome", "/home/u/.cache/puppeteer/chrome/linux/chrome")));
    // This path and the one above both end in /chrome; the puppeteer cache folder is what sets the
    // other apart.
    EXPECT_FALSE(DPC::isTestBrowser(rec("Google Chrome", "/opt/google/chrome/chrome")));
}

TEST(DevProcessClassifier, AgentName) {
    // An agent run through node is recognised by its script, but only when that is the word right
    // after the runtime: with "--flag" in between, codex is not found. Where the script is a bare
    // index.js, the package folder in its path tells the agent. The Cursor editor gives none,
    // unlike cursor-agent.
    struct Case {
        ProcessRecord record;
        std::optional<std::string> agent;
    } cases[] = {
        {rec("claude", "/home/u/.local/bin/claude"), "Claude Code"},
        {rec("node", "/usr/bin/node", {"node", "/opt/homebrew/bin/codex"}), "Codex CLI"},
        {rec("node", "/usr/bin/node", {"node", "/x/node_modules/@google/gemini-cli/dist/index.js"}), "Gemini CLI"},
        {rec("node", "/usr/bin/node", {"node", "/x/bin/gemini-cli.js"}), "Gemini CLI"},
        {rec("node", "/usr/bin/node", {"node", "--flag", "/opt/bin/codex"}), std::nullopt},
        {rec("aider", "/home/u/.local/bin/aider"), "Aider"},
        {rec("Cursor", "/opt/Cursor/cursor"), std::nullopt},
        {rec("cursor-agent", "/home/u/.local/bin/cursor-agent"), "Cursor CLI"},
        {rec("agy", "/usr/local/bin/agy"), "Antigravity CLI"},
        {rec("node", "/usr/bin/node", {"node", "/x/node_modules/@github/copilot/index.js"}), "Copilot CLI"},
        {rec("opencode", "/usr/local/bin/opencode"), "OpenCode"},
        {rec("codex", "/usr/local/bin/codex"), "Codex CLI"},
        {rec("node", "/usr/bin/node", {"node", "server.js"}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DPC::agentName(c.record), c.agent) << c.record.path;
}

TEST(DevProcessClassifier, NameCandidatesAndSpecificKind) {
    // The candidates are compared in order and repeats are kept: the module after -m is listed
    // twice. Options are dropped but their values stay, so "--port 5173" leaves "5173". For a
    // script under node_modules the package folder comes before the script's name, giving
    // "@sveltejs" and then "bin", since "bin" alone would point to no tool.
    struct Case {
        ProcessRecord record;
        Words candidates;
        std::optional<std::string> kind;
    } cases[] = {
        {rec("python3", "/usr/bin/python3", {"/usr/bin/python3", "-m", "http.server", "8000"}),
         {"python3", "http.server", "http.server", "8000"},
         "Python http.server"},
        {rec("node", "/usr/bin/node", {"node", "/p/app/node_modules/.bin/vite", "--port", "5173"}),
         {"node", ".bin", "vite", "5173"},
         "Vite"},
        {rec("python", "/usr/bin/python", {"python", "manage.py", "runserver"}),
         {"python", "manage", "django", "runserver"},
         "Django"},
        {rec("node", "/usr/bin/node", {"node", "npm", "run", "dev"}), {"node", "npm", "run", "dev"}, std::nullopt},
        {rec("node", "/usr/bin/node", {"next-server (v14.2.3)"}),
         {"next-server", "next-server", "(v14.2.3)"},
         "Next.js"},
        {rec("node", "/usr/bin/node", {"node", "/x/node_modules/@sveltejs/kit/bin.js"}),
         {"node", "@sveltejs", "bin"},
         "SvelteKit"},
        {rec("github-mcp", "/usr/local/bin/github-mcp"), {"github-mcp"}, "MCP server"},
        {rec("x", "/usr/local/bin/mcp-server-fetch"), {"mcp-server-fetch"}, "MCP server"},
        {rec("chrome", "/home/u/.cache/ms-playwright/chromium/chrome"), {"chrome", "playwright"}, "Playwright"},
        {rec("chrome", "/home/u/.cache/puppeteer/chrome/chrome"), {"chrome", "puppeteer"}, "Puppeteer"},
        {rec("mystery", ""), {""}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DPC::nameCandidates(c.record), c.candidates) << c.record.path;
        // "npm run dev" has no specific kind, which is what lets serverKind look further down the
        // tree in the next test.
        EXPECT_EQ(DPC::specificKind(c.record), c.kind) << c.record.path;
    }
}

TEST(DevProcessClassifier, ServerKindPrefersRootThenTreeThenLauncherThenRuntime) {
    // npm only launches the real server as a child process, so its own label has to give way to
    // anything more specific found in the tree.
    const auto npmDev =
        rec("node", "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "run", "dev"});
    const auto vite = rec("node", "/usr/bin/node", {"node", "/p/node_modules/.bin/vite"});
    EXPECT_EQ(DPC::serverKind(npmDev, std::vector<ProcessRecord>{}), "npm");
    // The shell in the tree adds nothing and is passed over; Vite, found after it, beats the
    // launcher's "npm".
    EXPECT_EQ(DPC::serverKind(npmDev, std::vector<ProcessRecord>{rec("sh", "/bin/sh"), vite}), "Vite");
    EXPECT_EQ(DPC::serverKind(vite, std::vector<ProcessRecord>{}), "Vite");
    EXPECT_EQ(DPC::serverKind(rec("node", "/usr/bin/node", {"node", "index.js"}), std::vector<ProcessRecord>{}),
              "Node");
    EXPECT_EQ(DPC::serverKind(rec("uv", "/home/u/.local/bin/uv", {"uv", "run", "app"}), std::vector<ProcessRecord>{}),
              "uv");
    const std::pair<std::string, std::string> byFile[] = {
        {"python3", "Python"}, {"Python", "Python"}, {"bun", "bun"},   {"deno", "Deno"},
        {"ruby", "Ruby"},      {"php", "PHP"},       {"java", "Java"}, {"postgres", "postgres"}};
    // With no arguments and an empty tree the file name alone decides, and "python3" and "Python"
    // meet in one label.
    for (const auto& [file, kind] : byFile)
        EXPECT_EQ(DPC::serverKind(rec(file, "/usr/bin/" + file), std::vector<ProcessRecord>{}), kind);
}

TEST(DevProcessClassifier, CommandSummary) {
    // The runtime is left out when a script follows it, words are shortened as in commandName, and
    // the summary ends at the first option or after four words: "a", "/x/b.js", "c", "d", "e"
    // gives "a b c d". An option right after node leaves nothing to show, so "node" itself is
    // used. A module run with -m keeps the runtime and the option.
    struct Case {
        ProcessRecord record;
        std::string summary;
    } cases[] = {
        {rec("node", "/usr/bin/node", {"node", "/srv/app/server.js", "--port", "3000"}), "server"},
        {rec("python3", "/usr/bin/python3", {"python3", "-m", "http.server", "8000"}), "python3 -m http.server 8000"},
        {rec("python3", "/usr/bin/python3", {"/usr/bin/python3", "-m", "http.server", "8000", "x"}),
         "python3 -m http.server 8000"},
        {rec("node", "/usr/bin/node", {"node", "--inspect", "app.js"}), "node"},
        {rec("node", "/usr/bin/node", {"node"}), "node"},
        {rec("node", "/usr/bin/node", {"node", "a", "/x/b.js", "c", "d", "e"}), "a b c d"},
        {rec("postgres", "/usr/lib/postgresql/bin/postgres"), "postgres"},
        {rec("node", "/usr/bin/node", {std::string(70, 'a')}), std::string(59, 'a') + "\u2026"},
    };
    // Seventy letters become 59 and an ellipsis, so the shortened text holds exactly 60
    // characters.
    for (const auto& c : cases) EXPECT_EQ(DPC::commandSummary(c.record), c.summary);
    // Characters, not bytes, count toward the limit: 60 Vietnamese letters fit.
    std::string vi;
    // Each letter takes three bytes in UTF-8, so the text is 180 bytes long, and a limit on bytes
    // would cut it.
    for (int i = 0; i < 60; ++i) vi += "\u1ec7";
    EXPECT_EQ(DPC::commandSummary(rec("node", "", {vi})), vi);
}

TEST(DevProcessClassifier, ProjectName) {
    const auto plain = rec("node", "/usr/bin/node");
    const auto withModules = rec("node", "/usr/bin/node", {"node", "/Users/me/code/shop/node_modules/.bin/next"});
    EXPECT_EQ(DPC::projectName(std::string("/Users/me/code/shop"), plain, "/Users/me"), "shop");
    EXPECT_EQ(DPC::projectName(std::string("/Users/me/code/shop/"), plain, "/Users/me"), "shop");
    // The root folder names no project, so the folder that holds node_modules in the script's path
    // is used instead, just as when the directory is unknown.
    EXPECT_EQ(DPC::projectName(std::string("/"), withModules, "/Users/me"), "shop");
    EXPECT_EQ(DPC::projectName(std::nullopt, withModules, "/Users/me"), "shop");
    // The home folder itself is not a project. A closing slash must not get round that comparison,
    // which is why both spellings are tried.
    EXPECT_EQ(DPC::projectName(std::string("/Users/me"), plain, "/Users/me"), std::nullopt);
    EXPECT_EQ(DPC::projectName(std::string("/Users/me/"), plain, "/Users/me"), std::nullopt);
}
