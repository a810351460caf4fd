// The TOML nesting scan held to what toml++ builds from the same text, and
// configurations at the bound and one level past it in every form of nesting.
#include "setup/TOMLNesting.hpp"

#include "setup/MCPConfigError.hpp"
#include "setup/TOMLServerEdit.hpp"
#include "base/JSONReader.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <toml++/toml.h>

using namespace tolvane;

namespace {

// Tables and arrays one in another in what toml++ built, the root included.
size_t builtDepth(const toml::node& node) {
    size_t below = 0;
    if (const toml::table* table = node.as_table()) {
        for (const auto& [key, child] : *table) below = std::max(below, builtDepth(child));
    } else if (const toml::array* array = node.as_array()) {
        for (const auto& child : *array) below = std::max(below, builtDepth(child));
    } else {
        return 0;
    }
    return below + 1;
}

size_t builtDepth(const std::string& text) { return builtDepth(toml::parse(text)); }

std::string repeat(const std::string& part, size_t times, const std::string& between = "") {
    std::string out;
    for (size_t k = 0; k < times; ++k) out += (k > 0 ? between : "") + part;
    return out;
}

std::optional<MCPConfigErrorCode> errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MCPConfigError& e) {
        return e.code();
    }
    return std::nullopt;
}

} // namespace

// Comments, strings, dates and numbers with dots are no levels; quoted keys
// name the same tables as bare ones; a header walks into the last table of an
// array of tables, and a new table of that array holds none of the earlier
// one's arrays.
TEST(TOMLNesting, CountsWhatTomlBuilds) {
    const std::string texts[] = {
        "",
        "a = 1.5\n",
        "a = []\n",
        "a = {}\n",
        "a.b.c = 1\n",
        "[a]\n",
        "[[a]]\n",
        "[[a]]\n[a.b]\n",
        "[[a]]\n[[a.b]]\n[a.b.c]\n",
        "[[a]]\n[[a.b]]\n[[a]]\n[a.b.c]\n",
        "[[x]]\n[[x]]\ny = {}\n",
        "[[\"a\"]]\n['a'.b]\n[[\"\\u0061\".c]]\n",
        "[a.b.c]\n[a]\nd = 1\n",
        "x = [1, [2, [3]], {y.z = [{}]}, ]  # [[[[\n",
        "s = \"[[{{\" # ]]\nt = '''\n[[[\n]]]'''\nu = 'C:\\'\n",
        "d = [1979-05-27 07:32:00, 1979-05-27T07:32:00Z, inf, -0.5e3]\n",
        "a = [\n  # a comment ]]\n  [1,\n 2],\n]\r\nb = 2\r\n",
        "\"q.r\".'s' = {\"t\\u0075\" = [[]]}\n",
        "[ a . \"b\" ]\nc = { d = 1, e = { f = [] } }\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TOMLNesting::depth(text), builtDepth(text));
    }
}

// Exactly as deep as a JSON document may be is edited; one level more is a
// corrupt configuration, however the levels are written.
TEST(TOMLNesting, EveryFormAtTheBoundIsEditedAndOnePastItIsCorrupt) {
    const auto aot = [](size_t headers) {
        std::string text;
        for (size_t k = 1; k <= headers; ++k) text += "[[" + repeat("a", k, ".") + "]]\n";
        return text;
    };
    const struct Form {
        const char* name;
        std::function<std::string(size_t levels)> make;
    } forms[] = {
        {"dotted keys", [](size_t n) { return repeat("a", n, ".") + " = 1\n"; }},
        {"table header", [](size_t n) { return "[" + repeat("a", n - 1, ".") + "]\nx = 1\n"; }},
        {"inline tables", [](size_t n) { return "x = " + repeat("{a = ", n - 2) + "{}" + repeat("}", n - 2) + "\n"; }},
        {"arrays", [](size_t n) { return "x = " + repeat("[", n - 1) + repeat("]", n - 1) + "\n"; }},
        {"one array-of-tables header", [](size_t n) { return "[[" + repeat("a", n - 2, ".") + "]]\n"; }},
        {"chained array-of-tables headers",
         [&](size_t n) {
             // Each adds an array and a table; a table header through them all makes an even count.
             if (n % 2 == 1) return aot((n - 1) / 2);
             return aot((n - 2) / 2) + "[" + repeat("a", (n - 2) / 2, ".") + ".b]\n";
         }},
        {"mixed",
         [](size_t n) {
             // 7 levels down to the table t, 10 down to v; the rest in arrays.
             return "s = \"[[{{\" # [[[\n[[p]]\n[[\"\\u0070\".'q']]\n[ p . q . \"r\" ]\n"
                    "t.u = [{ v.w = " +
                    repeat("[", n - 10) + repeat("]", n - 10) + " }]\n";
         }},
    };
    for (const Form& form : forms) {
        for (const size_t levels : {JSONReader::maxDepth, JSONReader::maxDepth + 1}) {
            SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(levels) + " levels");
            const std::string text = form.make(levels);
            ASSERT_EQ(builtDepth(text), levels);
            EXPECT_EQ(TOMLNesting::depth(text), levels);
            if (levels <= JSONReader::maxDepth) {
                EXPECT_EQ(errorOf([&] { EXPECT_FALSE(TOMLServerEdit::contains(text)); }), std::nullopt);
                EXPECT_EQ(errorOf([&] { TOMLServerEdit::add(text, "/usr/bin/tolvane-mcp"); }), std::nullopt);
            } else {
                EXPECT_EQ(errorOf([&] { TOMLServerEdit::contains(text); }), MCPConfigErrorCode::corrupt);
                EXPECT_EQ(errorOf([&] { TOMLServerEdit::add(text, "/usr/bin/tolvane-mcp"); }),
                          MCPConfigErrorCode::corrupt);
            }
        }
    }
}

// A hundred chained [[a]], [[a.a]], … headers build 201 levels: refused,
// and the scan stops soon after the bound instead of reading on.
TEST(TOMLNesting, ChainedArraysOfTablesCountTwoLevelsAHeader) {
    std::string text;
    for (size_t k = 1; k <= 100; ++k) text += "[[" + repeat("a", k, ".") + "]]\nx = 1\n";
    EXPECT_EQ(builtDepth(text), 201u);
    EXPECT_EQ(TOMLNesting::depth(text), 201u);
    EXPECT_LE(TOMLNesting::depth(text, JSONReader::maxDepth), JSONReader::maxDepth + 2);
    EXPECT_EQ(errorOf([&] { TOMLServerEdit::contains(text); }), MCPConfigErrorCode::corrupt);
}
