// Documents nested far deeper than any real one, in every file and line the
// core reads: each reader gives what it gives for any damaged document (none,
// the default, a set-aside file, a corrupt configuration) and nothing
// overflows the stack. Each fixture is first read whole without the deep
// part, so the damage seen comes from the depth and not from the fixture.
#include "base/Files.hpp"
#include "base/JSONReader.hpp"
#include "hub/AgentHub.hpp"
#include "hub/HubRecords.hpp"
#include "hub/HubStateCodec.hpp"
#include "inventory/HardwareStore.hpp"
#include "inventory/MacDetails.hpp"
#include "mcp/MCPWire.hpp"
#include "measurements/BlackBox.hpp"
#include "setup/JSONServerEdit.hpp"
#include "setup/MCPConfigError.hpp"
#include "setup/MCPFileInstaller.hpp"
#include "setup/TOMLServerEdit.hpp"
#include "HardwareSample.hpp"
#include "HubTestSupport.hpp"
#include "TestSupport.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace tolvane;

namespace {

constexpr TimePoint T0 = 1772357400; // 2026-03-01T09:30:00Z
constexpr size_t deep = 30000;

// `levels` arrays, one in the other.
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The text with a member nested `levels` deep put first into its last
// object: a reader that skips members it doesn't know would take the rest.
std::string withDeepMember(const std::string& text, size_t levels = deep) {
    const size_t brace = text.rfind('{');
    EXPECT_NE(brace, std::string::npos) << text;
    return text.substr(0, brace + 1) + "\"deep\":" + nested(levels) + "," + text.substr(brace + 1);
}

std::optional<MCPConfigErrorCode> configError(const std::function<void()>& edit) {
    try {
        edit();
    } catch (const MCPConfigError& e) {
        return e.code();
    }
    return std::nullopt;
}

} // namespace

TEST(DeepDocument, TheSharedParseTakesTheBoundAndRefusesOneLevelMore) {
    EXPECT_TRUE(JSONReader::parse(nested(JSONReader::maxDepth)));
    EXPECT_FALSE(JSONReader::parse(nested(JSONReader::maxDepth + 1)));
    EXPECT_TRUE(JSONReader::parse(withDeepMember(R"({"a":1})", JSONReader::maxDepth - 1)));
    EXPECT_FALSE(JSONReader::parse(withDeepMember(R"({"a":1})", JSONReader::maxDepth)));
    for (const std::string& text : {nested(deep), withDeepMember(R"([{"a":1}])"), "{\"t\":" + nested(300000) + "}"})
        EXPECT_FALSE(JSONReader::parse(text));
    // Brackets inside texts are no nesting; what the parse keeps is nlohmann's document.
    const std::string brackets = "{\"t\":\"" + std::string(deep, '[') + "\",\"u\":[{\"v\":[1,2.5,null,true]}]}";
    EXPECT_EQ(JSONReader::parse(brackets), nlohmann::json::parse(brackets));
    EXPECT_EQ(JSONReader::parse("\xEF\xBB\xBF{\"a\":1,\"a\":2}"), nlohmann::json::parse(R"({"a":2})"));
}

TEST(DeepDocument, EveryCoreReaderGivesItsDamagedResult) {
    test::TempDir dir;
    const std::string hubFolder = dir.path() + "/agents";
    AgentHub hub(hubFolder, test::allAlive(), 5.0);
    Files::ensureDirectory(hubFolder);
    ASSERT_TRUE(std::holds_alternative<AgentHub::Registered>(
        hub.registerAgent("claude", "p", std::nullopt, 1, std::nullopt, std::nullopt, T0)));
    ASSERT_TRUE(hub.savePolicy(AgentPolicy{AgentPolicy::Level::readOnly, true}));
    ASSERT_TRUE(hub.saveStatus(test::sampleStatus(T0)));

    const HardwareStore hardware(dir.file("hardware.json"));
    hardware.save(test::sampleHardware());
    const std::string ledger = dir.file("mcp-installs.json");
    MCPFileInstaller::saveLedger({{"/h/.cursor/mcp.json", {MCPFileInstaller::Origin::emptyFile, "\n"}}}, ledger);
    const std::string blackbox = dir.path() + "/blackbox";
    dir.write("blackbox/incidents.json",
              Incident::encodeList({Incident{Incident::Kind::gap, T0, 120.0, 900, "x", std::nullopt}}));
    const std::string productInfo = "/opt/android-studio/product-info.json";
    dir.write("root" + productInfo, R"({"version":"2025.1"})");
    const platform::Root root(dir.path() + "/root");

    // Each row: the file it reads (its text is replaced), and whether what
    // the reader then gives is a whole reading (true) or its damaged result.
    const struct Row {
        const char* reader;
        std::string file;
        std::function<bool()> readsWhole;
    } rows[] = {
        {"hub state", hub.stateFile(), [&] { return AgentHub(hubFolder, test::allAlive()).read().agents.size() == 1; }},
        {"hub policy", hub.policyFile(), [&] { return hub.loadPolicy() != AgentPolicy{}; }},
        {"machine status", hub.statusFile(), [&] { return hub.freshStatus(60, T0).has_value(); }},
        {"hardware", hardware.file, [&] { return hardware.load().has_value(); }},
        {"install ledger", ledger, [&] { return !MCPFileInstaller::loadLedger(ledger).empty(); }},
        {"incidents", blackbox + "/incidents.json", [&] { return BlackBox(blackbox).incidents().size() == 1; }},
        {"tool version", root.folder() + productInfo,
         [&] {
             for (const auto& tool : MacDetails::tools(root))
                 if (tool.name == "Android Studio") return tool.version.has_value();
             return false;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reader);
        const auto text = Files::read(row.file);
        ASSERT_TRUE(text) << row.file;
        ASSERT_TRUE(row.readsWhole());
        ASSERT_TRUE(Files::writeAtomically(row.file, withDeepMember(*text), 0600));
        EXPECT_FALSE(row.readsWhole());
    }

    // The damaged state is set aside at the next change, as any damaged state is.
    AgentHub again(hubFolder, test::allAlive(), 5.0);
    ASSERT_TRUE(std::holds_alternative<AgentHub::Registered>(
        again.registerAgent("codex", "p", std::nullopt, 2, std::nullopt, std::nullopt, T0 + 1)));
    EXPECT_EQ(again.read().agents.size(), 1u);
    size_t aside = 0;
    for (const auto& name : Files::list(hubFolder)) aside += name.starts_with("state.json.bad-");
    EXPECT_EQ(aside, 1u);
}

TEST(DeepDocument, AnMCPLineNestedTooDeepIsNoMessage) {
    const std::string line = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    EXPECT_TRUE(MCPWire::parseObject(line));
    EXPECT_FALSE(MCPWire::parseObject(withDeepMember(line)));
}

TEST(DeepDocument, AClientConfigurationNestedTooDeepIsCorruptAndLeftAlone) {
    using E = MCPConfigErrorCode;
    const std::string json = R"({"mcpServers":{"other":{"command":"x"}}})";
    EXPECT_FALSE(JSONServerEdit::contains(json));
    const std::string deepJSON = withDeepMember(json);
    EXPECT_EQ(configError([&] { JSONServerEdit::contains(deepJSON); }), E::corrupt);
    EXPECT_EQ(configError([&] { JSONServerEdit::add(deepJSON, "/usr/bin/tolvane-mcp"); }), E::corrupt);

    // TOML nests through dotted keys and table headers as well as brackets.
    std::string dotted = "a", header = "[a";
    for (size_t i = 1; i < deep; ++i) dotted += ".a", header += ".a";
    const struct {
        const char* name;
        std::string text;
    } tomls[] = {
        {"dotted key", dotted + " = 1\n"},
        {"table header", header + "]\nx = 1\n"},
        {"array of tables", "[" + header + "]]\nx = 1\n"},
        {"dotted keys in inline tables", "x = {" + dotted + " = {" + dotted + " = 1}}\n"},
        {"arrays", "x = " + nested(deep) + "\n"},
    };
    for (const auto& t : tomls) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(configError([&] { TOMLServerEdit::contains(t.text); }), E::corrupt);
        EXPECT_EQ(configError([&] { TOMLServerEdit::add(t.text, "/usr/bin/tolvane-mcp"); }), E::corrupt);
    }
}

// Real configurations nest a few levels, in every form TOML has; texts,
// comments and numbers with dots are no levels.
TEST(DeepDocument, TOMLWithinTheBoundIsEdited) {
    std::string keys = "a";
    for (size_t i = 2; i < JSONReader::maxDepth; ++i) keys += ".a";
    const std::string texts[] = {
        "model = \"o3\"\n[projects.\"/home/u/a.b.c\"]\ntrust_level = \"trusted\" # a.b.c.d\n"
        "[[profiles.list]]\nx = [1.5, 2.5, {y.z = 'q.r'}]\ns = \"\"\"\n[a.b.c]\n\"\"\"\n",
        keys + " = 1\n",
        "x = " + nested(JSONReader::maxDepth / 2) + "\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(TOMLServerEdit::contains(text));
        EXPECT_TRUE(TOMLServerEdit::contains(TOMLServerEdit::add(text, "/usr/bin/tolvane-mcp")));
    }
}
