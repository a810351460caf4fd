/*
 * Checks how installed clients are found, how each one is to be configured, and whether its file
 * already has the entry. Detection runs against a temporary home, a temporary system root and a
 * fake probe that answers tool lookups from a map, so what is installed on the test computer has
 * no part in it. From these, detect builds MCPClient values holding a kind, a configuration file
 * and an install method: a command when the tool is found, otherwise a file edit or lines for the
 * user to run. state and connected then work on such clients and on a list of agents.
 */
#include "setup/MCPClients.hpp"

#include "base/Files.hpp"
#include "setup/MCPInstall.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::TempDir;

namespace {

const std::string server = "/opt/Tolvane/bin/tolvane-mcp";

// Keeps the order of the input, so comparing the result checks the order of detection as well as
// which clients were found.
std::vector<MCPClientKind> kinds(const std::vector<MCPClient>& clients) {
    std::vector<MCPClientKind> out;
    for (const auto& c : clients) out.push_back(c.kind);
    return out;
}

// A home folder and a system root, both empty until a test fills them.
struct Machine {
    // Has to stay the first member: home and root are built from its path, and members are
    // initialised in the order they are declared.
    TempDir dir;
    std::string home = dir.path() + "/home";
    std::string root = dir.path() + "/root";
    Machine() {
        Files::ensureDirectory(home);
        Files::ensureDirectory(root);
    }
    // Writes an executable script and returns its full path. The path is relative to the temporary
    // folder and not to home, so a tool for the home folder needs the "home/" prefix.
    std::string tool(const std::string& relative) const { return dir.write(relative, "#!/bin/sh\n", 0755); }
    void file(const std::string& relative) const { dir.write(relative, "{}"); }
    // The map plays the part of the shell's lookup: a name missing from it has no answer. By
    // default it is empty, so tools can then be found only in the folders that are searched
    // directly.
    std::vector<MCPClient> detect(std::map<std::string, std::string> which = {}) const {
        return MCPClients::detect(server, MCPProbe::fake(home, std::move(which)), root);
    }
};

} // namespace

TEST(MCPClientsTest, CatalogueNamesAndOrder) {
    const char* ids[] = {"claudeCode", "codex", "geminiCLI", "cursor", "claudeDesktop", "antigravity"};
    const char* names[] = {"Claude Code", "Codex", "Gemini CLI", "Cursor", "Claude Desktop", "Antigravity"};
    // The loop runs over the catalogue while ids and names are plain arrays in the same order, so
    // a new kind needs a value at the same position in both.
    for (size_t i = 0; i < MCPClients::allKinds.size(); ++i) {
        EXPECT_EQ(MCPClients::rawValue(MCPClients::allKinds[i]), ids[i]);
        EXPECT_EQ(MCPClients::displayName(MCPClients::allKinds[i]), names[i]);
        EXPECT_EQ(MCPClients::fromRaw(ids[i]), MCPClients::allKinds[i]);
    }
    EXPECT_EQ(MCPClients::fromRaw("vscode"), std::nullopt);
    // Detection and the installer commands have to use one name. If they differed, an entry added
    // by a client's own tool would not be recognised as installed.
    EXPECT_EQ(MCPClients::key, MCPInstall::serverName);
    EXPECT_EQ(MCPClients::entry(server), nlohmann::json::parse(R"({"command": ")" + server + R"(", "args": []})"));
}

TEST(MCPClientsTest, OnlyAClaudeToolInHomeGivesClaudeCode) {
    Machine m;
    const std::string tool = m.tool("home/.local/bin/claude");
    const auto clients = m.detect();
    ASSERT_EQ(clients.size(), 1u);
    // Compares the whole client. The command has to carry the full path of the tool found, since a
    // bare name would depend on the PATH of whoever runs it.
    EXPECT_EQ(clients[0],
              (MCPClient{MCPClientKind::claudeCode, m.home + "/.claude.json",
                         MCPInstallMethod::command(MCPInstall::claudeAdd(tool, server), MCPInstall::claudeRemove(tool)),
                         true}));
    EXPECT_EQ(clients[0].id(), "claudeCode");
    // The "empty" folder is never created, so a home that does not exist yields no clients and no
    // error.
    EXPECT_TRUE(MCPClients::detect(server, MCPProbe::fake(m.dir.path() + "/empty", {}), m.root).empty());
}

TEST(MCPClientsTest, FindSkipsUnusableAnswersAndSearchesSystemFoldersFirst) {
    Machine m;
    // Mode 0644 has no execute bit. The lookup names this file, so find has to check the answer
    // and go on searching instead of returning it.
    m.dir.write("notexec/codex", "#!/bin/sh\n", 0644);
    const std::string system = m.tool("sys/codex");
    m.tool("home/.local/bin/codex");
    MCPProbe probe = MCPProbe::fake(m.home, {{"codex", m.dir.file("notexec/codex")}});
    // The first folder does not exist and must be passed over. The second holds a usable tool,
    // which wins although the candidate in home exists too.
    probe.systemBins = {m.dir.file("nothing"), m.dir.file("sys")};
    EXPECT_EQ(probe.find("codex", {m.home + "/.local/bin/codex"}), system);
    probe.systemBins.clear();
    EXPECT_EQ(probe.find("codex", {m.dir.file("missing"), m.home + "/.local/bin/codex"}), m.home + "/.local/bin/codex");
    const std::string answered = m.tool("elsewhere/codex");
    probe = MCPProbe::fake(m.home, {{"codex", answered}});
    // A usable answer from the lookup comes before the candidates in home. Together with the
    // checks above the order is lookup, system folders, then the given candidates from first to
    // last.
    EXPECT_EQ(probe.find("codex", {m.home + "/.local/bin/codex"}), answered);
    EXPECT_EQ(probe.find("gemini", {}), std::nullopt);
    // A shell's alias answer, or a bare name that happens to match a file here, is not a path.
    probe = MCPProbe::fake(m.home, {{"codex", "alias codex='npx codex'"}});
    EXPECT_EQ(probe.find("codex", {}), std::nullopt);
    probe = MCPProbe::fake(m.home, {{"codex", "codex"}});
    // With every file reported as executable, only the form of the path can rule out the bare
    // "codex". The candidate is taken because it is absolute, although no such file was made.
    probe.isExecutable = [](const std::string&) { return true; };
    EXPECT_EQ(probe.find("codex", {"/c/codex"}), "/c/codex");
    // A folder is not an executable, even with its x bits.
    EXPECT_EQ(MCPProbe::fake(m.home, {{"x", m.home}}).find("x", {m.home}), std::nullopt);
}

TEST(MCPClientsTest, CodexUsesItsToolWhenThereAndTheFileOtherwise) {
    Machine m;
    // An empty file is enough: its presence, not its contents, shows that the client is used here.
    m.dir.write("home/.codex/config.toml", "");
    auto clients = m.detect();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].method, MCPInstallMethod::toml(m.home + "/.codex/config.toml"));
    EXPECT_EQ(clients[0].configFile, m.home + "/.codex/config.toml");

    const std::string tool = m.tool("bin/codex");
    // The same home, now with a tool. The method changes from editing the TOML file to running the
    // tool, and there is still one client, not one for each trace of it.
    clients = m.detect({{"codex", tool}});
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].method,
              MCPInstallMethod::command(MCPInstall::codexAdd(tool, server), MCPInstall::codexRemove(tool)));
    // The file stays part of the client even when a command does the writing, because the
    // installed state is read from it.
    EXPECT_EQ(clients[0].configFile, m.home + "/.codex/config.toml");
}

TEST(MCPClientsTest, ApplicationsAreFoundByDesktopEntryOptFolderOrTheirFiles) {
    using K = MCPClientKind;
    // Each row holds the files that exist and the clients they must lead to. Most rows have a
    // single file, which shows that this trace is enough alone; the last one mixes four clients in
    // another order than the catalogue's to show that the result is sorted by catalogue and not by
    // discovery.
    const struct {
        std::vector<std::string> files; // relative to the temporary folder
        std::vector<K> expected;
    } rows[] = {
        {{"home/.cursor/argv.json"}, {K::cursor}},
        {{"root/usr/share/applications/cursor.desktop"}, {K::cursor}},
        {{"root/opt/cursor/cursor"}, {K::cursor}},
        {{"home/.config/Claude/claude_desktop_config.json"}, {}}, // the file alone is not the app
        {{"home/.local/share/applications/claude-desktop.desktop"}, {K::claudeDesktop}},
        {{"root/var/lib/flatpak/exports/share/applications/claude-desktop.desktop"}, {K::claudeDesktop}},
        {{"home/.gemini/config/mcp_config.json"}, {K::antigravity}},
        {{"root/var/lib/snapd/desktop/applications/antigravity_antigravity.desktop"}, {K::antigravity}},
        {{"home/.gemini/settings.json"}, {K::geminiCLI}}, // without its tool: listed with the lines to run
        {{"home/.claude.json"}, {K::claudeCode}},
        {{"root/opt/Antigravity/x", "home/.cursor/x", "root/opt/Claude/x", "home/.codex/config.toml"},
         {K::codex, K::cursor, K::claudeDesktop, K::antigravity}},
    };
    for (const auto& row : rows) {
        // A new machine for each row, or the traces of earlier rows would add clients to later
        // ones.
        Machine m;
        for (const auto& f : row.files) m.file(f);
        const auto clients = m.detect();
        EXPECT_EQ(kinds(clients), row.expected) << row.files[0];
        // What each kind must be given when no tool is on the machine: three edit JSON files, one
        // a TOML file, and two offer lines to run. Those lines use the bare tool name because
        // there is no path to put in.
        const std::map<K, MCPInstallMethod> methods = {
            {K::cursor, MCPInstallMethod::json(m.home + "/.cursor/mcp.json")},
            {K::claudeDesktop, MCPInstallMethod::json(m.home + "/.config/Claude/claude_desktop_config.json")},
            {K::antigravity, MCPInstallMethod::json(m.home + "/.gemini/config/mcp_config.json")},
            {K::codex, MCPInstallMethod::toml(m.home + "/.codex/config.toml")},
            {K::geminiCLI,
             MCPInstallMethod::manual(MCPInstall::geminiAdd("gemini", server), MCPInstall::geminiRemove("gemini"))},
            {K::claudeCode,
             MCPInstallMethod::manual(MCPInstall::claudeAdd("claude", server), MCPInstall::claudeRemove("claude"))},
        };
        for (const auto& c : clients) {
            EXPECT_TRUE(c.reopenHint);
            // at throws for a kind that is missing from the map, so a client without an expected
            // method cannot pass unnoticed.
            EXPECT_EQ(c.method, methods.at(c.kind));
        }
    }
}

// A desktop session's PATH often lacks where npm, nvm or bun put the tools;
// a client whose configuration is there but whose tool is found nowhere is
// still listed, with the lines the user runs in a terminal.
TEST(MCPClientsTest, ToolsUnderNvmAreFoundAndAClientWithoutItsToolIsListedWithItsLines) {
    Machine m;
    m.file("home/.claude.json");
    m.file("home/.gemini/settings.json");
    const std::string claude = m.tool("home/.nvm/versions/node/v20.1.0/bin/claude");
    m.tool("home/.nvm/versions/node/v20.1.0/bin/node");
    const auto clients = m.detect();
    // ASSERT and not EXPECT, because the lines below index both clients and must not run on a
    // shorter list.
    ASSERT_EQ(kinds(clients), (std::vector<MCPClientKind>{MCPClientKind::claudeCode, MCPClientKind::geminiCLI}));
    EXPECT_EQ(clients[0].configFile, m.home + "/.claude.json");
    EXPECT_EQ(clients[0].method,
              MCPInstallMethod::command(MCPInstall::claudeAdd(claude, server), MCPInstall::claudeRemove(claude)));
    EXPECT_EQ(clients[1].configFile, m.home + "/.gemini/settings.json");
    ASSERT_TRUE(clients[1].method.asManual());
    // Joins the arguments into the line shown to the user. None of them needs quoting here, so the
    // expected text is simply the words with spaces between.
    EXPECT_EQ(MCPInstall::shellLine(clients[1].method.asManual()->add),
              "gemini mcp add -s user tolvane /opt/Tolvane/bin/tolvane-mcp");
    EXPECT_EQ(MCPInstall::shellLine(clients[1].method.asManual()->remove), "gemini mcp remove -s user tolvane");
    // The file holds only {}, so the answer is notInstalled. State comes from the file for this
    // client too, although its method is a set of manual lines.
    EXPECT_EQ(MCPClients::state(clients[1]), MCPConfigState::notInstalled());
}

TEST(MCPClientsTest, HomeBinsTakeTheNewestNodeByItsNumbers) {
    // One tool in one folder per row, with no answer from the lookup, so each row proves that its
    // folder is searched. The folder under .claude is searched for that client alone; it does not
    // appear in the list of common folders checked below.
    const struct {
        std::string tool; // relative to the temporary folder
        MCPClientKind kind;
    } rows[] = {
        {"home/.local/bin/gemini", MCPClientKind::geminiCLI},
        {"home/.npm-global/bin/codex", MCPClientKind::codex},
        {"home/.bun/bin/claude", MCPClientKind::claudeCode},
        {"home/.claude/local/claude", MCPClientKind::claudeCode},
        {"home/.nvm/versions/node/v20.1.0/bin/gemini", MCPClientKind::geminiCLI},
    };
    for (const auto& row : rows) {
        Machine m;
        const std::string tool = m.tool(row.tool);
        const auto clients = m.detect();
        ASSERT_EQ(kinds(clients), std::vector<MCPClientKind>{row.kind}) << row.tool;
        ASSERT_TRUE(clients[0].method.asCommand()) << row.tool;
        // The first word of the command has to be the file just created, which shows where the
        // tool was found and not only that it was.
        EXPECT_EQ(clients[0].method.asCommand()->add.front(), tool);
    }

    Machine m;
    // The versions are compared number by number. As text "v9.11.2" would come last and win; as
    // numbers 20 beats 9 and 18, and 20.1.0 beats 20.0.9. "system" and "v" contain no version and
    // are passed over.
    for (const char* version : {"v9.11.2", "v20.1.0", "v18.20.4", "v20.0.9", "system", "v"})
        Files::ensureDirectory(m.home + "/.nvm/versions/node/" + version);
    const auto bins = MCPProbe::fake(m.home, {}).homeBins();
    EXPECT_EQ(bins, (std::vector<std::string>{m.home + "/.local/bin", m.home + "/.npm-global/bin",
                                              m.home + "/.nvm/versions/node/v20.1.0/bin", m.home + "/.bun/bin"}));
    MCPProbe unlisted = MCPProbe::fake(m.home, {});
    // Without a way to list folders no version can be chosen, so the node folder drops out and the
    // three fixed ones remain: 4 - 1 = 3.
    unlisted.list = nullptr;
    EXPECT_EQ(unlisted.homeBins().size(), 3u);
}

TEST(MCPClientsTest, AllSixInCatalogueOrder) {
    Machine m;
    // These lie outside home and the searched folders, so they are found only through the map
    // given to detect.
    const std::string claude = m.tool("bin/claude"), codex = m.tool("bin/codex"), gemini = m.tool("bin/gemini");
    m.file("home/.cursor/x");
    // A shorter desktop entry name than in the table further up; both have to lead to the same
    // client.
    m.file("root/usr/share/applications/claude.desktop");
    m.file("root/opt/antigravity/x");
    const auto clients = m.detect({{"claude", claude}, {"codex", codex}, {"gemini", gemini}});
    // Compares with the catalogue itself, so the expected order is written down only once, in the
    // test of names and order.
    EXPECT_EQ(kinds(clients), std::vector<MCPClientKind>(MCPClients::allKinds.begin(), MCPClients::allKinds.end()));
    ASSERT_EQ(clients.size(), 6u);
    EXPECT_EQ(clients[2].configFile, m.home + "/.gemini/settings.json");
    EXPECT_EQ(clients[2].method,
              MCPInstallMethod::command(MCPInstall::geminiAdd(gemini, server), MCPInstall::geminiRemove(gemini)));
}

TEST(MCPClientsTest, StateReadsTheFileEachTime) {
    using S = MCPConfigState;
    using E = MCPConfigErrorCode;
    TempDir dir;
    const std::string path = dir.file("config.json");
    const MCPClient cursor{MCPClientKind::cursor, path, MCPInstallMethod::json(path), true};
    // No file has been written yet. A missing file means notInstalled and is not an error.
    EXPECT_EQ(MCPClients::state(cursor), S::notInstalled());
    // Only the key counts, so an empty object under "tolvane" is installed. Content that cannot be
    // read keeps its error code, which separates broken JSON from a valid document of the wrong
    // shape.
    const struct {
        std::string text;
        MCPConfigState state;
    } rows[] = {
        {"", S::notInstalled()},
        {" \n\t", S::notInstalled()},
        {"{\"mcpServers\": {\"other\": {}}}", S::notInstalled()},
        {"{\"mcpServers\": {\"tolvane\": {}}}", S::installed()},
        {"[1]", S::unreadable(E::notAnObject)},
        {"{\"mcpServers\": \"x\"}", S::unreadable(E::serversNotAnObject)},
        {"{\"a\": 1,}", S::unreadable(E::corrupt)},
        {"{\"a\": \"\xFF\"}", S::unreadable(E::corrupt)},
    };
    // The same client is asked after each rewrite. An answer kept from the previous row would fail
    // at the next change of state.
    for (const auto& row : rows) {
        dir.write("config.json", row.text);
        EXPECT_EQ(MCPClients::state(cursor), row.state) << row.text;
    }

    // Codex is judged by its TOML file, also when its tool does the installing.
    const std::string toml = dir.file("config.toml");
    // The commands are never run here. The kind and the file are enough to have the text read as
    // TOML although the method is a command.
    const MCPClient codex{MCPClientKind::codex, toml, MCPInstallMethod::command({"/c"}, {"/c"}), true};
    // An entry may stand under its own header or as an inline table under [mcp_servers]; both
    // spellings mean the same in TOML and both count as installed.
    const struct {
        std::string text;
        MCPConfigState state;
    } tomlRows[] = {
        {"", S::notInstalled()},
        {"[mcp_servers.other]\ncommand = \"x\"\n", S::notInstalled()},
        {"[mcp_servers.tolvane]\ncommand = \"x\"\n", S::installed()},
        {"[mcp_servers]\ntolvane = { command = \"x\" }\n", S::installed()},
        {"a = = 1\n", S::unreadable(E::corrupt)},
    };
    for (const auto& row : tomlRows) {
        dir.write("config.toml", row.text);
        EXPECT_EQ(MCPClients::state(codex), row.state) << row.text;
    }
}

TEST(MCPClientsTest, ConnectedMatchesToolNamesByPrefix) {
    struct Agent {
        std::string id, tool;
        bool operator==(const Agent&) const = default;
    };
    // A minimal type made for this test. connected has to accept it as it is, so it can rely on no
    // more than an agents list whose elements have what Agent offers.
    struct Hub {
        std::vector<Agent> agents;
    };
    const Hub hub{{{"1", "Claude Code"},
                   {"2", "claude code"},
                   {"3", "Claude Desktop"},
                   {"4", "Claude"},
                   {"5", "Gemini CLI"},
                   {"6", "codex-cli 0.5"},
                   {"7", "Cursor"}}};
    using K = MCPClientKind;
    auto ids = [&](K kind) {
        std::vector<std::string> out;
        for (const auto& a : MCPClients::connected(kind, hub)) out.push_back(a.id);
        return out;
    };
    using V = std::vector<std::string>;
    // Letter case is ignored, so agents 1 and 2 both match. Agent 4, plain "Claude", matches
    // neither this kind nor the desktop one, because the name is shorter than either prefix.
    EXPECT_EQ(ids(K::claudeCode), V({"1", "2"}));
    EXPECT_EQ(ids(K::claudeDesktop), V({"3"}));
    EXPECT_EQ(ids(K::geminiCLI), V({"5"}));
    // Only the start of the name has to match, so "-cli 0.5" after "codex" does no harm and a
    // client may add its version.
    EXPECT_EQ(ids(K::codex), V({"6"}));
    EXPECT_EQ(ids(K::cursor), V({"7"}));
    EXPECT_EQ(ids(K::antigravity), V());
}
