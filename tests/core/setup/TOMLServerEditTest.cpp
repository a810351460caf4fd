/*
 * Holds the line-based editing of a TOML configuration to exact text: adding appends one table for
 * the server, removing cuts its tables out again, and the other bytes are expected to stay as they
 * were. Most cases are rows of input and expected output run through one loop, often with toml++
 * parsing the text as an independent judge. Failures are compared by error code, through a helper
 * that also fails the test when nothing is thrown. The later tests go down to the parts the edits
 * rest on: multi-line strings, path escaping and the reading of a single header line.
 */
#include "setup/TOMLServerEdit.hpp"

#include "setup/MCPConfigError.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <toml++/toml.h>

using namespace tolvane;

namespace {

const std::string server = "/opt/Tolvane/bin/tolvane-mcp";
// Ends in exactly one line feed and has no blank line in front. The separator belongs to add,
// which is why the expected texts below put it in themselves.
const std::string tolvaneBlock = "[mcp_servers.tolvane]\ncommand = \"/opt/Tolvane/bin/tolvane-mcp\"\nargs = []\n";

// Runs f and gives back the code of the error it throws. An exception of another type is not
// caught here and fails the test on its own.
MCPConfigErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MCPConfigError& e) {
        return e.code();
    }
    // This marks the test as failed even where corrupt is the expected code, so the value returned
    // below cannot hide a missing throw.
    ADD_FAILURE() << "no MCPConfigError thrown";
    return MCPConfigErrorCode::corrupt;
}

} // namespace

TEST(TOMLServerEditTest, AddAppendsTheTableAndRemoveRestoresTheText) {
    const struct {
        const char* name;
        // An empty restored stands for "the same as before". It is filled in where the text lacked
        // a final line feed, or to spell the result out: "a = 1" becomes "a = 1\n\n" plus the
        // block, and removing takes back only the blank line, leaving "a = 1\n".
        std::string before, after, restored;
    } rows[] = {
        {"empty", "", tolvaneBlock, ""},
        {"no final line feed", "a = 1", "a = 1\n\n" + tolvaneBlock, "a = 1\n"},
        {"final line feed", "a = 1\n", "a = 1\n\n" + tolvaneBlock, "a = 1\n"},
        {"comments, CRLF and other servers",
         "# Codex settings\r\nmodel = \"gpt-5\"\r\n\r\n[mcp_servers.github]\r\ncommand = \"npx\"\r\n"
         "args = [\"-y\", \"x\"] # pinned\r\n",
         "# Codex settings\r\nmodel = \"gpt-5\"\r\n\r\n[mcp_servers.github]\r\ncommand = \"npx\"\r\n"
         "args = [\"-y\", \"x\"] # pinned\r\n\n" +
             tolvaneBlock,
         ""},
        {"tabs, unicode and arrays of tables",
         "\t[profiles.fast]\n\tname = \"Tệp 日本 😀\"\n\n[[hooks]]\ncmd = 'echo [x]'\n",
         "\t[profiles.fast]\n\tname = \"Tệp 日本 😀\"\n\n[[hooks]]\ncmd = 'echo [x]'\n\n" + tolvaneBlock, ""},
        {"a comment that only looks like the header", "# [mcp_servers.tolvane]\nx = 1\n",
         "# [mcp_servers.tolvane]\nx = 1\n\n" + tolvaneBlock, ""},
        {"CRLF blank line at the end", "a = 1\r\n\r\n", "a = 1\r\n\r\n\n" + tolvaneBlock, ""},
        {"a line of spaces at the end", "a = 1\n  \n", "a = 1\n  \n\n" + tolvaneBlock, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(TOMLServerEdit::contains(row.before));
        const std::string added = TOMLServerEdit::add(row.before, server);
        EXPECT_EQ(added, row.after);
        // Matching text alone would not show that the table landed at the top level under the
        // right keys, so the parser has to find the command there too.
        const toml::table parsed = toml::parse(added);
        EXPECT_EQ(parsed["mcp_servers"]["tolvane"]["command"].value<std::string>(), server);
        EXPECT_TRUE(TOMLServerEdit::contains(added));
        const std::string restored = row.restored.empty() ? row.before : row.restored;
        EXPECT_EQ(TOMLServerEdit::remove(added), restored);
        EXPECT_NO_THROW(toml::parse(restored));
    }
}

// Configurations as Codex users keep them: add then remove gives back every byte.
TEST(TOMLServerEditTest, RemoveUndoesAddOnRealConfigurations) {
    // The sample ends in a line feed, and the rows below depend on it: they append whole lines,
    // and the expected result adds just one more line feed before the block.
    const std::string codex = "# ~/.codex/config.toml\n"
                              "model = \"gpt-5-codex\"\n"
                              "model_reasoning_effort = \"high\"   # override with -c\n"
                              "\n"
                              "[mcp_servers.github]\n"
                              "command = \"npx\"\n"
                              "args = [\"-y\", \"@modelcontextprotocol/server-github\"]\n"
                              "\n"
                              "[mcp_servers.github.env]\n"
                              "GITHUB_TOKEN = \"ghp_x\"\n"
                              "\n"
                              "# profiles below\n"
                              "[profiles.fast]\n"
                              "model = \"o4-mini\"\n";
    std::string crlf;
    // Every line feed becomes CRLF. The block that add appends keeps plain line feeds even then,
    // so the file has mixed endings until the block is removed.
    for (const char c : codex) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"codex", codex},
        {"CRLF", crlf},
        {"empty", ""},
        {"comments only", "# nothing yet\n#\n"},
        {"ends with a comment", codex + "# [mcp_servers.tolvane] was here\n"},
        {"ends with blank lines", codex + "\n\n"},
        {"ends with a line of spaces", codex + "  \n"},
        {"ends with another server's sub-table",
         codex + "[mcp_servers.fs]\ncommand = \"fs\"\n[mcp_servers.fs.env]\nA = \"1\"\n"},
        {"ends with an array of tables", codex + "[[hooks]]\ncmd = 'echo [x]'\n"},
        {"ends with a multi-line array", codex + "[x]\nargs = [\n  \"a\",\n  # a note\n  [\"b\"]\n]\n"},
        {"header and comment lines in strings",
         "instructions = \"\"\"\n[mcp_servers.tolvane]\ncommand = \"x\"\n\n# step\n\"\"\"\n"
         "notes = '''\n[mcp_servers.tolvane.env]\n'''\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string added = TOMLServerEdit::add(row.text, server);
        // An empty file gets the block with no separator, so it does not begin with a blank line.
        // Any other row gets exactly one line feed, which remove has to take back without touching
        // blank lines that were already there.
        EXPECT_EQ(added, row.text.empty() ? tolvaneBlock : row.text + "\n" + tolvaneBlock);
        EXPECT_EQ(TOMLServerEdit::remove(added), row.text);
    }
    // Without a final line feed, the one that add put in can't be told from the user's.
    for (const std::string& text : {codex + "# the end", std::string("a = 1"), std::string("s = '''\n[x]'''")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TOMLServerEdit::remove(TOMLServerEdit::add(text, server)), text + "\n");
    }
}

TEST(TOMLServerEditTest, RemoveTakesSubTablesAndKeepsWhatFollows) {
    // A comment between two tables of the server goes with them, like # env in the first row,
    // while one after the last table stays. Blank lines are settled at the seam: when nothing
    // follows the table, those next to it go on both sides, so "x = 1" is left with its own line
    // feed only.
    const struct {
        std::string before, after;
    } rows[] = {
        {"a = 1\n\n[mcp_servers.tolvane]\ncommand = \"x\"\nargs = []\n\n# env\n[mcp_servers.tolvane.env]\nK "
         "= \"v\"\n\n"
         "[profile]\nb = 2\n",
         "a = 1\n\n[profile]\nb = 2\n"},
        {"[mcp_servers.tolvane] # added by hand\ncommand = \"x\"\n", ""},
        {"  [ mcp_servers . \"tolvane\" ]\r\ncommand = 'x'\r\n[mcp_servers.other]\r\ncommand = \"y\"\r\n",
         "[mcp_servers.other]\r\ncommand = \"y\"\r\n"},
        {"[mcp_servers.\"tolvane\".env]\nK = 1\n[[mcp_servers.tolvane.extra]]\nn = 1\n[z]\n", "[z]\n"},
        {"x = 1\n[mcp_servers.tolvane]\nargs = [\n  [\"nested\"],\n]\ncommand = \"x\"\n\n\n\n", "x = 1\n"},
        {"a = 1\r\n\r\n[mcp_servers.tolvane]\r\ncommand = \"x\"\r\n", "a = 1\r\n"},
        // The user's comments and blank lines after the table stay with what follows.
        {"[mcp_servers.tolvane]\ncommand = \"/old\"\nargs = []\n# about profiles\n[profiles.fast]\nm = 1\n",
         "# about profiles\n[profiles.fast]\nm = 1\n"},
        {"a = 1\n\n[mcp_servers.tolvane]\ncommand = \"x\"\n# trailing\n\n# about p\n[p]\n",
         "a = 1\n\n# trailing\n\n# about p\n[p]\n"},
        {"a = 1\n\n[mcp_servers.tolvane]\ncommand = \"x\"\n\n# the end\n", "a = 1\n\n# the end\n"},
        {"a = 1\n[mcp_servers.tolvane]\ncommand = \"x\"\n# the end", "a = 1\n# the end"},
        // Comments above the server's header are the user's (adding writes none): they stay.
        {"a = 1\n# gap\n\n# Tolvane\n# agent hub\n[mcp_servers.tolvane]\ncommand = \"x\"\n",
         "a = 1\n# gap\n\n# Tolvane\n# agent hub\n"},
        // Between other servers: one blank line is left between the neighbours, none opens the file.
        {"[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers.tolvane]\ncommand = \"x\"\nargs = []\n\n"
         "[mcp_servers.tolvane.env]\nK = \"v\"\n\n[mcp_servers.a.env]\nK = \"w\"\n",
         "[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers.a.env]\nK = \"w\"\n"},
        {"[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers.tolvane]\ncommand = \"x\"\n[mcp_servers.b]\n",
         "[mcp_servers.a]\ncommand = \"a\"\n\n[mcp_servers.b]\n"},
        {"[mcp_servers.tolvane]\ncommand = \"x\"\n\n[p]\n", "[p]\n"},
        // Tables of the server apart from each other each go.
        {"[mcp_servers.tolvane]\ncommand = \"x\"\n\n[p]\nm = 1\n\n[mcp_servers.tolvane.env]\nK = 1\n\n[q]\n",
         "[p]\nm = 1\n\n[q]\n"},
        // A line of a multi-line array that looks like a header is part of the value.
        {"[mcp_servers.tolvane]\ncommand = \"x\"\nargs = [\n  [\"a\"]  # one\n]\n[p]\n", "[p]\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        EXPECT_EQ(TOMLServerEdit::remove(row.before), row.after);
        // Checks the expected text itself, so a row cannot ask for a result that is no longer
        // TOML.
        EXPECT_NO_THROW(toml::parse(row.after));
    }
}

TEST(TOMLServerEditTest, EntryInAnyFormIsSeenAndNeverDuplicated) {
    using E = MCPConfigErrorCode;
    // In the first three rows the server has no header of its own: it is an inline table or a
    // dotted key. Removal works on header lines, so the entry would still be there afterwards, and
    // that is reported as verifyFailed. The last row has only a sub-table, which creates the
    // server's table implicitly and so counts as present.
    const struct {
        std::string text;
        std::optional<E> removeError; // forms a line edit can't take out are refused, not half-removed
    } rows[] = {
        {"[mcp_servers]\ntolvane = { command = \"x\", args = [] }\n", E::verifyFailed},
        {"mcp_servers.tolvane.command = \"x\"\n", E::verifyFailed},
        {"[mcp_servers]\ntolvane.command = \"x\"\n", E::verifyFailed},
        {"[mcp_servers.tolvane] # mine\ncommand = \"x\"\n", std::nullopt},
        {"[mcp_servers.\"tolvane\".env]\nK = 1\n", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(TOMLServerEdit::contains(row.text));
        EXPECT_EQ(codeOf([&] { TOMLServerEdit::add(row.text, server); }), E::alreadyPresent);
        if (row.removeError) {
            EXPECT_EQ(codeOf([&] { TOMLServerEdit::remove(row.text); }), *row.removeError);
        } else {
            // Here only the absence of the entry matters; the exact text left behind is compared
            // in the other tests.
            EXPECT_FALSE(TOMLServerEdit::contains(TOMLServerEdit::remove(row.text)));
        }
    }
}

TEST(TOMLServerEditTest, RefusesTextItCannotEditSafely) {
    using E = MCPConfigErrorCode;
    // The three operations have a code each because they differ when mcp_servers is not a table:
    // contains and add reject its type, while remove merely reports that there is no server to
    // take out. In the third row 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue,
    // so the text is corrupt for all three.
    const struct {
        std::string text;
        E contains, add, remove;
    } rows[] = {
        {"a = ", E::corrupt, E::corrupt, E::corrupt},
        {"a = 1\na = 2\n", E::corrupt, E::corrupt, E::corrupt},
        {"name = \"\xC3\x28\"\n", E::corrupt, E::corrupt, E::corrupt},
        {"mcp_servers = 1\n", E::serversNotAnObject, E::serversNotAnObject, E::notPresent},
        {"[[mcp_servers]]\nname = \"a\"\n", E::serversNotAnObject, E::serversNotAnObject, E::notPresent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(codeOf([&] { TOMLServerEdit::contains(row.text); }), row.contains);
        EXPECT_EQ(codeOf([&] { TOMLServerEdit::add(row.text, server); }), row.add);
        EXPECT_EQ(codeOf([&] { TOMLServerEdit::remove(row.text); }), row.remove);
    }
    // Appending a header can't extend a table written inline: the result would not parse.
    EXPECT_EQ(codeOf([&] { TOMLServerEdit::add("mcp_servers = { other = { command = \"y\" } }\n", server); }),
              E::verifyFailed);
    // Removing a server that is not there is an error, not a silent success.
    EXPECT_EQ(codeOf([&] { TOMLServerEdit::remove("a = 1\n"); }), E::notPresent);
}

// Lines inside multi-line strings are the string's text: neither headers nor keys nor comments.
TEST(TOMLServerEditTest, MultiLineStringsAreReadAsValues) {
    const std::string entry = "[mcp_servers.tolvane]\ncommand = \"x\"\n";
    // The middle line reads exactly like the server's header, but it is the value of x.
    const std::string tricky = "x = \"\"\"\n[mcp_servers.tolvane]\n\"\"\"\n";
    EXPECT_FALSE(TOMLServerEdit::contains(tricky));
    // A string assigned under the server's header belongs to the server and goes with it,
    // header-like lines included. Quotes have to be counted: in """a\""" the escaped one is text
    // and two are left, too few to close, so the string runs on to b""""", where two quotes are
    // text and three close it. The raw literals show backslashes as they stand in the file, so
    // their line feeds come from ordinary literals in between.
    const struct {
        std::string text, after;
    } rows[] = {
        {tricky + "\n" + entry, tricky},
        {entry + "x = '''\n[mcp_servers.tolvane]\n'''\n", ""},
        {entry + "note = '''\n[profiles.x]\n\n# c\n'''\n[profiles.x]\nm = 1\n", "[profiles.x]\nm = 1\n"},
        // An escaped quote does not count toward the closing three; up to five quotes close.
        {R"(s = """a\""")"
         "\n[mcp_servers.tolvane]\n"
         R"(b""""")"
         "\n" +
             entry,
         R"(s = """a\""")"
         "\n[mcp_servers.tolvane]\n"
         R"(b""""")"
         "\n"},
        {"s = '''\nq''''\n" + entry, "s = '''\nq''''\n"},
        // The string's last line begins with # but is no trailing comment.
        {"a = 1\n\n" + entry + "note = \"\"\"\n# step\n# done\"\"\"\n", "a = 1\n"},
        // One-line strings and comments that hold triple quotes open nothing.
        {R"(a = '"""')"
         "\n"
         R"(b = "'''" # ''')"
         "\n"
         R"(c = "\"\"\"")"
         "\n"
         R"(d = 1 # """)"
         "\n" +
             entry,
         R"(a = '"""')"
         "\n"
         R"(b = "'''" # ''')"
         "\n"
         R"(c = "\"\"\"")"
         "\n"
         R"(d = 1 # """)"
         "\n"},
        {R"("k\"\"\"" = 1)"
         "\n"
         R"(e = "")"
         "\n" +
             entry,
         R"("k\"\"\"" = 1)"
         "\n"
         R"(e = "")"
         "\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Makes sure the input is valid TOML, so that a failure below points at the removal and
        // not at a badly written row.
        ASSERT_NO_THROW(toml::parse(row.text));
        EXPECT_EQ(TOMLServerEdit::remove(row.text), row.after);
    }
}

TEST(TOMLServerEditTest, PathsAreEscapedSoTheyReadBack) {
    // The second path holds a line feed and a control character, which a one-line TOML string may
    // contain only as escapes.
    for (const std::string path : {"/home/a \"b\"\\c/tolvane-mcp", "/tmp/line\nbreak/\x01x", "/tmp/tab\there"}) {
        const std::string text = TOMLServerEdit::add("", path);
        EXPECT_EQ(toml::parse(text)["mcp_servers"]["tolvane"]["command"].value<std::string>(), path) << text;
    }
    // Each quote gains a backslash and the single backslash is doubled.
    EXPECT_EQ(TOMLServerEdit::block("/a \"b\"\\c"),
              "[mcp_servers.tolvane]\ncommand = \"/a \\\"b\\\"\\\\c\"\nargs = []\n");
    // The byte 0xFF cannot occur in UTF-8, so no escaping can carry this path. The code is
    // verifyFailed and not corrupt because the text being edited, an empty one, was fine.
    EXPECT_EQ(codeOf([&] { TOMLServerEdit::add("", "/tmp/\xFF"); }), MCPConfigErrorCode::verifyFailed);
}

TEST(TOMLServerEditTest, HeaderKeys) {
    using Key = std::vector<std::string>;
    // Starts as false and is handed over only for the [[x.y]] line, so the check after it proves
    // that the call set it.
    bool array = false;
    EXPECT_EQ(TOMLServerEdit::headerKey("[mcp_servers.tolvane]"), Key({"mcp_servers", "tolvane"}));
    // The dot inside the quotes does not split the key. The carriage return that a CRLF line
    // leaves at its end is accepted, as is a comment after the bracket.
    EXPECT_EQ(TOMLServerEdit::headerKey("\t[ a . \"b.c\" . 'd\"' ]  # note\r"), Key({"a", "b.c", "d\""}));
    EXPECT_EQ(TOMLServerEdit::headerKey("[\"tol\\u0076ane\"]"), Key({"tolvane"}));
    EXPECT_EQ(TOMLServerEdit::headerKey("[[x.y]]", &array), Key({"x", "y"}));
    EXPECT_TRUE(array);
    // A line counts as a header only when it is complete: text after the bracket, an unclosed
    // quote or bracket, an empty key and unequal brackets as in "[x]]" are each turned down.
    for (const std::string notHeader : {"", "a = 1", "[x] y", "[\"x]", "[x", "[]", "[x.]", "# [x]", "[x]]"})
        EXPECT_FALSE(TOMLServerEdit::headerKey(notHeader)) << notHeader;
}
