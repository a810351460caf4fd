// The wire form of the MCP server and its tool table.
#include "mcp/MCPCatalogue.hpp"
#include "base/JSONReader.hpp"
#include "mcp/MCPWire.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;
using json = nlohmann::json;

// Checks the JSON layer under the server and the table of tools it offers. MCPWire::serialize
// turns a value into one compact line and MCPWire::parseObject reads a request line; both return
// an empty result for what they refuse. MCPArguments then reads typed members from a call's
// arguments, and MCPCatalogue supplies the tool definitions, which are passed through serialize to
// compare them byte for byte. The expected strings are exact, so a change to a description, a
// schema or the key order has to be made here too.
TEST(MCPWire, WritesCompactSortedUTF8WithSlashesAsTheyAre) {
    const json value =
        json::parse(R"({"z":{"b":[1,"a/b"],"a":null},"A":true,"é":"Tiếng Việt","ctl":"a\"\\\n\t\u0001"})");
    // Keys are sorted by their bytes at each level, so "A" comes before "ctl" and "é" after "z".
    // Slashes and non-ASCII text stay as they are, and control characters remain escaped so that a
    // value cannot break the one-line form.
    EXPECT_EQ(MCPWire::serialize(value),
              R"({"A":true,"ctl":"a\"\\\n\t\u0001","z":{"a":null,"b":[1,"a/b"]},"é":"Tiếng Việt"})");
}

TEST(MCPWire, WritesWholeFloatsAsIntegersAndKeepsFractions) {
    // The values are held as json so that each keeps its own number type. Negative zero loses its
    // sign, and the largest unsigned 64-bit number must not pass through a double or a signed
    // integer, which would change it. 1e300 is whole too, but fits no integer type, so it stays in
    // exponent form.
    const struct {
        json value;
        const char* text;
    } cases[] = {
        {8.0, "8"},        {-0.0, "0"},
        {75.0, "75"},      {0.1, "0.1"},
        {1.5, "1.5"},      {7.62939453125, "7.62939453125"},
        {-3, "-3"},        {18446744073709551615ull, "18446744073709551615"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(MCPWire::serialize(c.value), c.text) << c.text;
}

TEST(MCPWire, RefusesWhatItCannotWriteFaithfully) {
    // One bad value deep inside makes the whole result empty. The library's own dump would write
    // NaN as null and throw on invalid UTF-8, so neither can be left to it.
    EXPECT_FALSE(MCPWire::serialize(json{{"a", {1, std::nan("")}}}));
    EXPECT_FALSE(MCPWire::serialize(json{{"x", std::numeric_limits<double>::infinity()}}));
    EXPECT_FALSE(MCPWire::serialize(json{{"t", std::string("bad \xff byte")}}));
    // Keys are checked as strictly as values: this one is a lead byte with nothing after it.
    EXPECT_FALSE(MCPWire::serialize(json{{std::string("\xc3"), 1}}));
    EXPECT_FALSE(MCPWire::serialize(json{{"t", std::string("\xed\xa0\x80")}})); // a lone surrogate
}

TEST(MCPWire, WritesOnlyValidUTF8Text) {
    // Besides common characters, these are the first and last code points around the limits of
    // UTF-8, such as the ones just below and just above the surrogate range and the highest one
    // allowed.
    for (const char* valid : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\x80", "\xE0\xA0\x80",
                              "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"})
        EXPECT_EQ(MCPWire::serialize(json(valid)), "\"" + std::string(valid) + "\"") << valid;
    // These cover sequences cut off at the end of the string or by a space, stray continuation
    // bytes, overlong forms, surrogates, and values above the highest code point. The "ok " prefix
    // puts the fault after valid text, so checking only the start would not be enough.
    for (const char* invalid : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xE2\x82 ", "\x80", "\xC0\x80", "\xC1\xBF",
                                "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xED\xA0\x80", "\xED\xBF\xBF",
                                "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8", "\xFF"})
        EXPECT_FALSE(MCPWire::serialize(json{{"t", std::string("ok ") + invalid}})) << invalid;
}

TEST(MCPWire, ParsesOnlyObjects) {
    EXPECT_TRUE(MCPWire::parseObject(R"({"id":1,"method":"ping"})"));
    // Valid JSON of another type is refused like broken text. 1e400 does not fit a double and must
    // fail here rather than become infinity.
    for (const char* line :
         {"[1,2]", "42", "not json", "\"text\"", "{\"a\":1", "", "{\"a\":\"\xff\"}", "{\"a\":1e400}"})
        EXPECT_FALSE(MCPWire::parseObject(line)) << line;
}

TEST(MCPWire, RefusesInputNestedTooDeepToHandleSafely) {
    // The object itself is the first level, so depth - 1 brackets are added: nested(3) gives
    // {"id":[[]]}. The depth must be at least 1, because the unsigned subtraction would wrap at 0.
    const auto nested = [](size_t depth, const std::string& inner = "") {
        return R"({"id":)" + std::string(depth - 1, '[') + inner + std::string(depth - 1, ']') + "}";
    };
    // The limit is inclusive: exactly maxDepth levels are read and one more is refused.
    EXPECT_TRUE(MCPWire::parseObject(nested(JSONReader::maxDepth)));
    EXPECT_FALSE(MCPWire::parseObject(nested(JSONReader::maxDepth + 1)));
    // Input this deep has to come back as a refusal; a parser recursing once per level could run
    // out of stack first.
    EXPECT_FALSE(MCPWire::parseObject(nested(200000)));
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(MCPWire::parseObject(R"({"t":")" + std::string(5000, '[') + R"(\"{"})"));
}

TEST(MCPArguments, TreatsAMemberOfTheWrongTypeAsMissingAndSaturatesHugeNumbers) {
    const MCPArguments args(json::parse(
        R"({"s":"x","n":5,"f":5.0,"half":5.5,"big":1e300,"small":-1e300,"neg":-2,"huge":18446744073709551615,"t":"3","b":true})"));
    EXPECT_EQ(args.text("s"), "x");
    EXPECT_FALSE(args.text("n"));
    EXPECT_FALSE(args.text("absent"));
    EXPECT_EQ(args.integer("n"), 5);
    // 5.0 counts as an integer because it has no fraction; 5.5 is refused below rather than
    // rounded.
    EXPECT_EQ(args.integer("f"), 5);
    EXPECT_EQ(args.integer("neg"), -2);
    // Whole numbers beyond the 64-bit range saturate, so callers clamp them like other values.
    EXPECT_EQ(args.integer("big"), INT64_MAX);
    // This is the largest unsigned 64-bit number. A plain cast to a signed integer would turn it
    // into -1, and a caller's clamp would then pick its minimum instead of its maximum.
    EXPECT_EQ(args.integer("huge"), INT64_MAX);
    EXPECT_EQ(args.integer("small"), INT64_MIN);
    // Nothing is converted: the string "3" does not become 3, nor true 1.
    for (const char* notInteger : {"half", "t", "b", "s", "absent"})
        EXPECT_FALSE(args.integer(notInteger)) << notInteger;
}

TEST(MCPCatalogue, ListsFourteenToolsOrOnlyTheFiveReadToolsWhenReadOnly) {
    auto names = [](const json& list) {
        std::vector<std::string> out;
        for (const auto& definition : list) out.push_back(definition["name"]);
        return out;
    };
    // The order is part of the check. The read tools come first, so the read-only list is simply
    // the start of the full one.
    EXPECT_EQ(names(MCPCatalogue::definitions(false)),
              (std::vector<std::string>{"machine_status", "heavy_processes", "agent_sessions", "hardware_profile",
                                        "can_start", "register_agent", "heartbeat", "acquire_slot", "renew_slot",
                                        "release_slot", "my_slots", "slots", "post_message", "read_messages"}));
    EXPECT_EQ(names(MCPCatalogue::definitions(true)),
              (std::vector<std::string>{"machine_status", "heavy_processes", "agent_sessions", "hardware_profile",
                                        "can_start"}));
    // The addresses are compared, not the contents. find must return the entry inside the table
    // itself, and names must be unique, or a later duplicate would resolve to another entry.
    for (const auto& entry : MCPCatalogue::all()) EXPECT_EQ(MCPCatalogue::find(entry.name), &entry);
    EXPECT_EQ(MCPCatalogue::find("Machine_status"), nullptr);
    EXPECT_EQ(MCPCatalogue::find(""), nullptr);
}

TEST(MCPCatalogue, DefinitionsAreByteExact) {
    // Both results are dereferenced unchecked, so pass only names that are in the table.
    const auto wire = [](std::string_view name) {
        return *MCPWire::serialize(MCPCatalogue::definition(*MCPCatalogue::find(name)));
    };
    EXPECT_EQ(
        wire("can_start"),
        R"({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true},)"
        R"("description":"Advice before a heavy job: go, wait, no or unknown, with the reason and when to retry. Advice only.",)"
        R"("inputSchema":{"properties":{"kind":{"description":"Kind of heavy work","enum":["xcode_build","swift_build","gradle","simulator","docker","npm_build","tests","other"],"type":"string"}},"required":["kind"],"type":"object"},"name":"can_start"})");
    // A tool without arguments still has an empty properties object and an empty required list;
    // neither key is left out.
    EXPECT_EQ(
        wire("machine_status"),
        R"({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true},)"
        R"("description":"RAM, swap, swap rate, memory pressure, health score and hardware profile of this Mac, with measured_at and data_age_s.",)"
        R"("inputSchema":{"properties":{},"required":[],"type":"object"},"name":"machine_status"})");
    // The schema's ttl_s maximum of 1800 s is the 30 minutes named in the description, so the two
    // must change together.
    EXPECT_EQ(
        wire("renew_slot"),
        R"({"annotations":{"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false},)"
        R"("description":"Extend your slot by up to 30 minutes from now (only the holder; at most 2 hours in total). Returns the new expires_at.",)"
        R"("inputSchema":{"properties":{"slot_id":{"type":"string"},"ttl_s":{"maximum":1800,"minimum":60,"type":"integer"}},"required":["slot_id"],"type":"object"},"name":"renew_slot"})");
    EXPECT_EQ(
        wire("post_message"),
        R"({"annotations":{"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false},)"
        R"("description":"Post a short note to other agents on this Mac (max 500 characters). Omit `to` to address everyone.",)"
        R"("inputSchema":{"properties":{"text":{"type":"string"},"to":{"type":"string"}},"required":["text"],"type":"object"},"name":"post_message"})");
}

TEST(MCPCatalogue, GroupsAnnotationsAndOptionalArgumentsFollowTheTable) {
    const json reading = {
        {"destructiveHint", false}, {"idempotentHint", true}, {"openWorldHint", false}, {"readOnlyHint", true}};
    for (const auto& entry : MCPCatalogue::all()) {
        const json d = MCPCatalogue::definition(entry);
        const bool isReadTool = entry.group == MCPToolGroup::read;
        // Group and hint are separate things. my_slots, slots and read_messages carry the
        // read-only annotations but are outside the read group, so a read-only catalogue does not
        // list them.
        const bool readsOnly =
            isReadTool || entry.name == "my_slots" || entry.name == "slots" || entry.name == "read_messages";
        EXPECT_EQ(d["annotations"] == reading, readsOnly) << entry.name;
        // This relies on the order of the MCPTool enum: the read tools come first and canStart is
        // the last of them. A tool of another group inserted before canStart would fail here.
        EXPECT_EQ(isReadTool, entry.tool <= MCPTool::canStart) << entry.name;
        // A tool need not have these arguments, but where one does, it must not be listed as
        // required.
        for (const auto& optional : {"ttl_s", "limit", "task", "to", "since"})
            for (const auto& r : d["inputSchema"]["required"]) EXPECT_NE(r, optional) << entry.name;
    }
    const json registration = MCPCatalogue::definition(*MCPCatalogue::find("register_agent"));
    EXPECT_EQ(registration["inputSchema"]["required"], json({"tool", "project"}));
    EXPECT_EQ(MCPCatalogue::definition(*MCPCatalogue::find("heavy_processes"))["inputSchema"]["properties"]["limit"],
              json({{"type", "integer"}, {"minimum", 1}, {"maximum", 20}}));
    EXPECT_EQ(MCPCatalogue::kinds().back(), "other");
    // The schema's enum is what agents may send: the hub's kinds, in its order.
    EXPECT_EQ(MCPCatalogue::kinds(), (std::vector<std::string>{"xcode_build", "swift_build", "gradle", "simulator",
                                                               "docker", "npm_build", "tests", "other"}));
}
