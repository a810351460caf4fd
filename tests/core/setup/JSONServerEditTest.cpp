/*
 * Drives the JSON text editor with strings alone, with no client file on disk. The main check
 * sends a document through contains, add, remove and, where the add made the table,
 * removeEmptyServers, then compares bytes, so formatting counts as much as meaning. A second look
 * with a JSON parser guards against expected texts that agree with the edit but are not valid
 * JSON. The remaining tests pin the error code for each refusal, the verify step that compares a
 * result with the earlier document, and the scanner offsets that locate members in the text.
 */
#include "setup/JSONServerEdit.hpp"

#include "setup/MCPConfigError.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tolvane;
using nlohmann::json;

namespace {

const std::string server = "/opt/Tolvane/bin/tolvane-mcp";
// The braces become a JSON object because each inner pair starts with a string. Its default
// storage sorts keys, so the expected texts have "args" before "command" although the source lists
// them the other way round.
const json entry = {{"command", server}, {"args", json::array()}};

// Turns a thrown MCPConfigError into its code so that calls can be compared in tables. If nothing
// is thrown, ADD_FAILURE already fails the test; the returned corrupt only satisfies the return
// type and cannot make a row that expects corrupt pass. Exceptions of another type go through to
// the test framework.
MCPConfigErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MCPConfigError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no MCPConfigError thrown";
    return MCPConfigErrorCode::corrupt;
}

// One install: before is the client's text and after the whole expected result, byte for byte.
// Spaces, tabs, CRLF and a missing final newline are part of the expectation, so retyping a row in
// a tidier form changes what it tests.
struct Case {
    const char* name;
    std::string before;
    std::string after;
    bool createsServers; // the reverse edit also takes out the "mcpServers" the add created
};

// Real-world shapes of client files and the exact text an install produces.
const std::vector<Case> cases = {
    {"empty object", "{}",
     "{\n  \"mcpServers\": {\n    \"tolvane\": {\n      \"args\": [],\n      \"command\": \"" + server +
         "\"\n    }\n  }\n}",
     true},
    {"other servers, two-space indent",
     R"({
  "mcpServers": {
    "github": {
      "command": "npx",
      "args": ["-y", "@modelcontextprotocol/server-github"]
    }
  }
}
)",
     R"({
  "mcpServers": {
    "github": {
      "command": "npx",
      "args": ["-y", "@modelcontextprotocol/server-github"]
    },
    "tolvane": {
      "args": [],
      "command": "/opt/Tolvane/bin/tolvane-mcp"
    }
  }
}
)",
     false},
    {"servers indented by four", "{\n    \"mcpServers\": {\n        \"a\": {}\n    },\n    \"z\": true\n}\n",
     "{\n    \"mcpServers\": {\n        \"a\": {},\n        \"tolvane\": {\n          \"args\": [],\n"
     "          \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n        }\n    },\n    \"z\": true\n}\n",
     false},
    {"CRLF with an empty servers table", "{\r\n  \"theme\": \"dark\",\r\n  \"mcpServers\": {}\r\n}\r\n",
     "{\r\n  \"theme\": \"dark\",\r\n  \"mcpServers\": {\n    \"tolvane\": {\n      \"args\": [],\n"
     "      \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n    }\n  }\r\n}\r\n",
     false},
    {"tabs", "{\n\t\"mcpServers\": {\n\t\t\"a\": {\"command\": \"x\"}\n\t}\n}\n",
     "{\n\t\"mcpServers\": {\n\t\t\"a\": {\"command\": \"x\"},\n\t\t\"tolvane\": {\n\t\t  \"args\": [],\n"
     "\t\t  \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n\t\t}\n\t}\n}\n",
     false},
    {"one line, no servers", "{\"a\":1}",
     "{\"a\":1,\n\"mcpServers\": {\n  \"tolvane\": {\n    \"args\": [],\n    \"command\": "
     "\"/opt/Tolvane/bin/tolvane-mcp\"\n  }\n}}",
     true},
    {"one line with spaces, no servers", "{ \"a\": 1 }",
     "{ \"a\": 1,\n \"mcpServers\": {\n   \"tolvane\": {\n     \"args\": [],\n     \"command\": "
     "\"/opt/Tolvane/bin/tolvane-mcp\"\n   }\n } }",
     true},
    {"settings file without servers", "{\n  \"theme\": \"GitHub\",\n  \"selectedAuthType\": \"oauth-personal\"\n}\n",
     "{\n  \"theme\": \"GitHub\",\n  \"selectedAuthType\": \"oauth-personal\",\n  \"mcpServers\": {\n"
     "    \"tolvane\": {\n      \"args\": [],\n      \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n    }\n  "
     "}\n}\n",
     true},
    {"unicode, escapes and brackets inside strings",
     "{\n  \"note\": \"Tệp 日本 😀 } ] \\\" {\",\n  \"mcp\\u0053ervers\": {\n    \"x\": {\"args\": [\"]\"]}\n "
     " }\n}",
     "{\n  \"note\": \"Tệp 日本 😀 } ] \\\" {\",\n  \"mcp\\u0053ervers\": {\n    \"x\": {\"args\": [\"]\"]},\n"
     "    \"tolvane\": {\n      \"args\": [],\n      \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n    }\n  "
     "}\n}",
     false},
    {"nested mcpServers is not the top-level one", "{\n  \"p\": {\"mcpServers\": {}}\n}",
     "{\n  \"p\": {\"mcpServers\": {}},\n  \"mcpServers\": {\n    \"tolvane\": {\n      \"args\": [],\n"
     "      \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n    }\n  }\n}",
     true},
    {"byte-order mark", "\xEF\xBB\xBF{\"mcpServers\": {\"a\": 1}}",
     "\xEF\xBB\xBF{\"mcpServers\": {\"a\": 1,\n\"tolvane\": {\n  \"args\": [],\n  \"command\": "
     "\"/opt/Tolvane/bin/tolvane-mcp\"\n}}}",
     false},
};

} // namespace

TEST(JSONServerEditTest, AddProducesExactTextAndReverseEditRestoresTheOriginal) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be false for each row, including the one where "mcpServers" sits inside "p": only a
        // table at the top level counts.
        EXPECT_FALSE(JSONServerEdit::contains(c.before));
        const std::string added = JSONServerEdit::add(c.before, entry);
        // The new member copies the whitespace in front of its neighbour. In "{ \"a\": 1 }" a
        // single space precedes "a", so "mcpServers" goes on a new line after one space, and the
        // lines nested under it get two more spaces per level.
        EXPECT_EQ(added, c.after);

        // A real parser sees the entry and everything else unchanged.
        json parsed = json::parse(added);
        // Compares values, not text, which catches a wrongly escaped or misplaced entry even if
        // the expected text had the same mistake.
        EXPECT_EQ(parsed["mcpServers"]["tolvane"], entry);
        json original = JSONServerEdit::parse(c.before);
        // Undoes the edit on the parsed value: with the entry gone, and the table too if the add
        // made it, what is left must equal the original document. A lost or altered neighbour
        // shows up here.
        parsed["mcpServers"].erase("tolvane");
        if (c.createsServers) parsed.erase("mcpServers");
        EXPECT_EQ(parsed, original);
        EXPECT_TRUE(JSONServerEdit::contains(added));

        std::string removed = JSONServerEdit::remove(added);
        // The result is optional, so a refusal becomes a text that equals no row's original and
        // the comparison below fails with a readable message. The step runs only for rows whose
        // table the add created; a table the user already had, even an empty one, has to stay.
        if (c.createsServers) removed = JSONServerEdit::removeEmptyServers(removed).value_or("(not clean)");
        EXPECT_EQ(removed, c.before);
    }
}

TEST(JSONServerEditTest, BlankTextBecomesTheFiveLineDocument) {
    const std::string expected = "{\n  \"mcpServers\": {\n    \"tolvane\": {\n      \"args\": [],\n"
                                 "      \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n    }\n  }\n}\n";
    // Empty text and text made only of whitespace count as a new document rather than as corrupt
    // JSON. The blank characters are not kept: all three inputs give the same result, with a final
    // newline that the "{}" case above does not get.
    for (const std::string blank : {"", "\n", "  \r\n\t"}) {
        EXPECT_FALSE(JSONServerEdit::contains(blank));
        EXPECT_EQ(JSONServerEdit::add(blank, entry), expected);
    }
    // Removing leaves the (now empty) table; taking that out too needs the ledger's knowledge.
    EXPECT_EQ(JSONServerEdit::remove(expected), "{\n  \"mcpServers\": {}\n}\n");
    EXPECT_EQ(JSONServerEdit::removeEmptyServers("{\n  \"mcpServers\": {}\n}\n"), "{}\n");
}

TEST(JSONServerEditTest, RemoveCutsTheMemberWithItsSeparator) {
    // Which comma goes depends on the neighbours. With no neighbour the inner whitespace goes as
    // well, leaving {}; as first or middle member the entry takes the comma after it; as last
    // member it takes the one before, so {"a": 1, "tolvane": {}} becomes {"a": 1}. The last row
    // also has a brace inside a string further on, which must not be taken for structure.
    const struct {
        std::string before, after;
    } rows[] = {
        {"{\"mcpServers\": {\n  \"tolvane\": {\"command\": \"x\"}\n}}", "{\"mcpServers\": {}}"},
        {"{\"mcpServers\": {\n  \"tolvane\": {\"command\": \"x\"},\n  \"b\": 2\n}}",
         "{\"mcpServers\": {\n  \"b\": 2\n}}"},
        {"{\"mcpServers\": {\n  \"a\": 1,\n  \"tolvane\": {},\n  \"b\": 2\n}}",
         "{\"mcpServers\": {\n  \"a\": 1,\n  \"b\": 2\n}}"},
        {"{\"mcpServers\": {\"a\": 1, \"tolvane\": {}}, \"x\": [1, {\"y\": \"}\"}]}",
         "{\"mcpServers\": {\"a\": 1}, \"x\": [1, {\"y\": \"}\"}]}"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JSONServerEdit::remove(row.before), row.after) << row.before;
        // Checks the expected text itself, so a row cannot demand a result with a stray comma.
        EXPECT_NO_THROW(json::parse(row.after));
    }
}

TEST(JSONServerEditTest, RefusesWhatItCannotEditSafely) {
    using E = MCPConfigErrorCode;
    // Each text has its own code per operation because they differ at one point: a "mcpServers"
    // that is no object blocks contains and add, while remove reports notPresent, since such a
    // value cannot hold the entry.
    const struct {
        std::string text;
        E contains, add, remove;
    } rows[] = {
        {"// comment\n{}", E::corrupt, E::corrupt, E::corrupt},
        {"{\"a\": 1,}", E::corrupt, E::corrupt, E::corrupt},
        {"{\"a\": 1", E::corrupt, E::corrupt, E::corrupt},
        {"42", E::corrupt, E::corrupt, E::corrupt},
        {"{\"a\": \"\xC3\x28\"}", E::corrupt, E::corrupt, E::corrupt},
        {"[1, 2]", E::notAnObject, E::notAnObject, E::notAnObject},
        {"{\"mcpServers\": []}", E::serversNotAnObject, E::serversNotAnObject, E::notPresent},
        {"{\"mcpServers\": \"x\"}", E::serversNotAnObject, E::serversNotAnObject, E::notPresent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(codeOf([&] { JSONServerEdit::contains(row.text); }), row.contains);
        EXPECT_EQ(codeOf([&] { JSONServerEdit::add(row.text, entry); }), row.add);
        EXPECT_EQ(codeOf([&] { JSONServerEdit::remove(row.text); }), row.remove);
    }
    // The key alone decides. The number 1 under "tolvane" is no usable entry, yet add refuses it
    // rather than overwrite it.
    EXPECT_EQ(codeOf([&] { JSONServerEdit::add("{\"mcpServers\": {\"tolvane\": 1}}", entry); }), E::alreadyPresent);
    EXPECT_EQ(codeOf([&] { JSONServerEdit::remove("{\"mcpServers\": {\"other\": 1}}"); }), E::notPresent);
    EXPECT_EQ(codeOf([&] { JSONServerEdit::remove("{}"); }), E::notPresent);
    // Blank text is a valid start for add but holds nothing to take out, so remove answers
    // notPresent and not corrupt.
    EXPECT_EQ(codeOf([&] { JSONServerEdit::remove(""); }), E::notPresent);

    // Absurd nesting is refused rather than crashing the check; brackets inside strings are text.
    const std::string deep = "{\"a\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    // One million nested arrays, correctly closed, so the depth is the only reason to refuse. Code
    // that went one call deeper per bracket without a limit could exhaust the stack here.
    EXPECT_EQ(codeOf([&] { JSONServerEdit::contains(deep); }), E::corrupt);
    EXPECT_EQ(codeOf([&] { JSONServerEdit::add(deep, entry); }), E::corrupt);
    // These 100000 brackets are never closed. Counting them as nesting would make the text both
    // too deep and unbalanced, so passing shows that string contents are skipped.
    const std::string brackets = "{\"a\": \"" + std::string(100000, '[') + "\"}";
    EXPECT_TRUE(JSONServerEdit::contains(JSONServerEdit::add(brackets, entry)));
}

TEST(JSONServerEditTest, VerifyRejectsAnyOtherChange) {
    const json before = json::parse(R"({"a": 1, "mcpServers": {"x": 1}})");
    using E = MCPConfigErrorCode;
    // The last argument gives the direction: true expects the entry to have been added, false
    // expects a document without it.
    EXPECT_NO_THROW(JSONServerEdit::verify(before, R"({"a": 1, "mcpServers": {"x": 1, "tolvane": {}}})", true));
    // 1 and 1.0 compare equal because the JSON library compares numbers by value, so a different
    // spelling of the same number does not count as a change.
    EXPECT_NO_THROW(JSONServerEdit::verify(before, R"({"a": 1.0, "mcpServers": {"x": 1}})", false));
    // In order: a changed value, a lost neighbour, no entry although one was to be added, a
    // missing closing brace, and another root type. The unclosed text also yields verifyFailed,
    // not corrupt, because here the edit's own output is being judged and not the user's file.
    for (const std::string after :
         {R"({"a": 2, "mcpServers": {"x": 1, "tolvane": {}}})", R"({"a": 1, "mcpServers": {"tolvane": {}}})",
          R"({"a": 1, "mcpServers": {"x": 1}})", R"({"a": 1, "mcpServers": {"x": 1, "tolvane": {}})", "[]"})
        EXPECT_EQ(codeOf([&] { JSONServerEdit::verify(before, after, true); }), E::verifyFailed) << after;
}

TEST(JSONServerEditTest, PathsAreEscapedAndUnencodablePathsRefused) {
    const std::string odd = "/home/a \"b\"\\c/tolvane-mcp";
    const json oddEntry = {{"command", odd}, {"args", json::array()}};
    const std::string added = JSONServerEdit::add("{}", oddEntry);
    // Looks at the raw text for the backslashes, while the parse below proves that they decode to
    // the same path. Either check alone would miss a path escaped twice or not at all.
    EXPECT_NE(added.find(R"("command": "/home/a \"b\"\\c/tolvane-mcp")"), std::string::npos) << added;
    EXPECT_EQ(json::parse(added)["mcpServers"]["tolvane"]["command"], odd);

    // The byte 0xFF never occurs in UTF-8, so this path cannot be written as a JSON string. The
    // failure has to arrive as an MCPConfigError, as an exception of the JSON library would slip
    // past codeOf.
    const json broken = {{"command", std::string("/tmp/\xFF/tolvane-mcp")}, {"args", json::array()}};
    EXPECT_EQ(codeOf([&] { JSONServerEdit::add("{}", broken); }), MCPConfigErrorCode::verifyFailed);
}

TEST(JSONServerEditTest, ScannerFindsMembersAndTheirPositions) {
    const std::string text = R"({ "a" : "x}\"" , "b":[1,{"c":"]"}], "n": -1.5e3 })";
    const JSONScanner s{text};
    const auto obj = s.object(0);
    ASSERT_EQ(obj.members.size(), 3u);
    EXPECT_EQ(obj.members[0].key, "a");
    // valueEnd is one past the last character, hence the subtraction for the length. The value
    // holds a brace and an escaped quote, neither of which may end it early.
    EXPECT_EQ(text.substr(obj.members[0].valueStart, obj.members[0].valueEnd - obj.members[0].valueStart), R"("x}\"")");
    EXPECT_EQ(text.substr(obj.members[1].valueStart, obj.members[1].valueEnd - obj.members[1].valueStart),
              R"([1,{"c":"]"}])");
    EXPECT_EQ(text.substr(obj.members[2].valueStart, obj.members[2].valueEnd - obj.members[2].valueStart), "-1.5e3");
    EXPECT_EQ(obj.close, text.size() - 1);
    // The indentation is the whitespace directly before the key. A comma and one space precede
    // "b", which gives a single space.
    EXPECT_EQ(JSONServerEdit::indentOf(obj.members[1].keyStart, text), " ");

    EXPECT_EQ(codeOf([&] { JSONScanner{"[1]"}.object(0); }), MCPConfigErrorCode::notAnObject);
    // Each text breaks off or goes wrong at another step of reading a member: after the brace,
    // after the key, at the colon, inside a string, inside an array, at a key that is no string,
    // and before the closing brace.
    for (const std::string bad : {"{", "{\"a\"", "{\"a\" 1}", "{\"a\": \"x", "{\"a\": [1, 2", "{1: 2}", "{\"a\": 1"})
        EXPECT_EQ(codeOf([&] { JSONScanner{bad}.object(0); }), MCPConfigErrorCode::corrupt) << bad;
}
