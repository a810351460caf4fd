/*
 * Runs installs and removals on real files in temporary folders and checks all that they leave
 * behind: the text, permissions, backups, links and the ledger. For a JSON file, apply records in
 * the ledger how the file looked before, and a later removal uses that record to choose between
 * cutting the entry, restoring the text and deleting the file, so the two calls belong together
 * and must reach the same ledger key. TOML files are edited without it. Below this,
 * ConfigFileWriter reads a snapshot first and writes only if the file still matches it; its tests
 * change the file between those two steps.
 */
#include "setup/MCPFileInstaller.hpp"

#include "setup/ConfigFileWriter.hpp"
#include "base/Files.hpp"
#include "setup/JSONServerEdit.hpp"
#include "TestSupport.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <toml++/toml.h>

using namespace tolvane;
using MCPFileInstaller::Origin;
using tolvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string server = "/opt/Tolvane/bin/tolvane-mcp";
const TimePoint now = 1768469405; // one fixed second: installs and removals collide on stamps
const std::string fiveLines = "{\n  \"mcpServers\": {\n    \"tolvane\": {\n      \"args\": [],\n"
                              "      \"command\": \"/opt/Tolvane/bin/tolvane-mcp\"\n    }\n  }\n}\n";

// Gives the permission bits without the file type, or 0 if the path cannot be examined, which no
// expected mode equals. It follows links, so for a link it reports the mode of the target.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sorted because a folder gives its names in no fixed order. The tests compare the complete list,
// so an unexpected extra backup fails them.
std::vector<std::string> listing(const std::string& folder) {
    auto names = Files::list(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// Returns nullopt when nothing is thrown, so a missing refusal shows up as a plain mismatch in the
// comparison. Only MCPConfigError is caught; anything else ends the test as an unexpected
// exception.
template <class F> std::optional<MCPConfigErrorCode> configError(F f) {
    try {
        f();
    } catch (const MCPConfigError& e) {
        return e.code();
    }
    return std::nullopt;
}

// A temporary home with Cursor's file, Codex's file and the data folder's ledger.
struct Home {
    // Declared first because the members below are built from its path, in the order they are
    // declared.
    TempDir dir;
    // Points HOME into the temporary folder, so paths derived from it, such as the default ledger,
    // stay away from the real home.
    test::ScopedEnv home{"HOME", dir.path()};
    std::string cursorFile = dir.path() + "/.cursor/mcp.json";
    std::string codexFile = dir.path() + "/.codex/config.toml";
    // Passed to apply explicitly. Its folder does not exist at first, so a test can also tell that
    // no ledger was written.
    std::string ledger = dir.path() + "/data/mcp-installs.json";
    MCPClient cursor{MCPClientKind::cursor, cursorFile, MCPInstallMethod::json(cursorFile), true};
    MCPClient codex{MCPClientKind::codex, codexFile, MCPInstallMethod::toml(codexFile), true};

    // The ending of a backup's name. It uses the same fixed time as install and remove, so the
    // tests can predict the name exactly.
    std::string stamp() const { return ".bak-tolvane-" + Time::localStamp(now); }
    MCPFileInstaller::Outcome install(const MCPClient& c) const {
        return MCPFileInstaller::apply(c, true, server, now, ledger);
    }
    MCPFileInstaller::Outcome remove(const MCPClient& c) const {
        return MCPFileInstaller::apply(c, false, server, now, ledger);
    }
    // A missing ledger reads as "(none)", which keeps it apart from the empty ledger "{}" that a
    // removal leaves.
    std::string ledgerText() const { return Files::read(ledger).value_or("(none)"); }
};

} // namespace

TEST(MCPFileInstallerTest, MissingFileIsCreatedAndRemovedAgain) {
    Home h;
    const auto outcome = h.install(h.cursor);
    // There was nothing to save, so the outcome has no backup.
    EXPECT_EQ(outcome.backup, std::nullopt);
    EXPECT_EQ(Files::read(h.cursorFile), fiveLines);
    // A new file and its new folder are open to the owner only. An existing file keeps its own
    // mode, as the next test shows.
    EXPECT_EQ(modeOf(h.cursorFile), 0600u);
    EXPECT_EQ(modeOf(h.dir.path() + "/.cursor"), 0700u);
    // noFile is what later allows the removal to delete the whole file instead of leaving an empty
    // table.
    EXPECT_EQ(h.ledgerText(), "{\"" + h.cursorFile + "\":{\"origin\":\"noFile\"}}");
    EXPECT_EQ(modeOf(h.ledger), 0600u);
    EXPECT_EQ(MCPClients::state(h.cursor), MCPConfigState::installed());

    const auto removal = h.remove(h.cursor);
    // The removal keeps a copy even though it deletes the file, so the installed text can still be
    // recovered. That copy is then the only thing left in the folder.
    ASSERT_TRUE(removal.backup);
    EXPECT_EQ(*removal.backup, h.cursorFile + h.stamp());
    EXPECT_EQ(Files::read(*removal.backup), fiveLines);
    EXPECT_FALSE(Files::exists(h.cursorFile));
    EXPECT_EQ(h.ledgerText(), "{}");
    EXPECT_EQ(listing(h.dir.path() + "/.cursor"), std::vector<std::string>({"mcp.json" + h.stamp()}));
}

TEST(MCPFileInstallerTest, RoundTripsGiveBackTheOriginalText) {
    // Each row names the origin that the install must record, since the removal depends on it:
    // blank text is put back as it was, a table the install created is taken out, and one the user
    // had stays, even when empty.
    const struct {
        const char* name;
        std::string before;
        Origin origin;
        std::string restored; // what a removal writes back
    } rows[] = {
        {"a line feed", "\n", Origin::emptyFile, "\n"},
        {"blank with CRLF", " \r\n", Origin::emptyFile, " \r\n"},
        {"one unrelated member", "{\"editor.fontSize\": 13}\n", Origin::createdServers, "{\"editor.fontSize\": 13}\n"},
        {"other servers", "{\n  \"mcpServers\": {\n    \"gh\": {\"command\": \"npx\"}\n  }\n}\n",
         Origin::existingServers, "{\n  \"mcpServers\": {\n    \"gh\": {\"command\": \"npx\"}\n  }\n}\n"},
        {"empty servers table", "{\"mcpServers\": {}}", Origin::existingServers, "{\"mcpServers\": {}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Home h;
        // Mode 0644 differs from the 0600 of a newly created file, so it shows whether the old
        // permissions were carried over.
        h.dir.write(".cursor/mcp.json", row.before, 0644);
        const auto outcome = h.install(h.cursor);
        ASSERT_TRUE(outcome.backup);
        EXPECT_EQ(Files::read(*outcome.backup), row.before);
        EXPECT_EQ(modeOf(*outcome.backup), 0644u); // the backup and the new file keep the old permissions
        EXPECT_EQ(modeOf(h.cursorFile), 0644u);
        const std::string installed = Files::read(h.cursorFile).value_or("");
        EXPECT_EQ(nlohmann::json::parse(installed)["mcpServers"]["tolvane"], MCPClients::entry(server));

        const auto ledger = MCPFileInstaller::loadLedger(h.ledger);
        ASSERT_EQ(ledger.count(h.cursorFile), 1u);
        EXPECT_EQ(ledger.at(h.cursorFile).origin, row.origin);
        // Blank text is stored in the ledger because it cannot be worked out again: "\n" and "
        // \r\n" lead to the same installed document. For the other origins the original comes back
        // by cutting the edit out, so no text is kept.
        EXPECT_EQ(ledger.at(h.cursorFile).text,
                  row.origin == Origin::emptyFile ? std::optional<std::string>(row.before) : std::nullopt);

        const auto removal = h.remove(h.cursor);
        EXPECT_EQ(Files::read(h.cursorFile), row.restored);
        ASSERT_TRUE(removal.backup);
        // Install and removal in the same second: the second backup gets its own name.
        EXPECT_EQ(*removal.backup, h.cursorFile + h.stamp() + "-1");
        EXPECT_EQ(Files::read(*outcome.backup), row.before);
        EXPECT_EQ(Files::read(*removal.backup), installed);
        // The entry is spent once the removal is done. Left behind, it would describe a state that
        // a later install may no longer start from.
        EXPECT_EQ(h.ledgerText(), "{}");
    }
}

TEST(MCPFileInstallerTest, BackupsNeverReplaceAnExistingFile) {
    Home h;
    h.dir.write(".cursor/mcp.json", "{}");
    const std::string base = h.cursorFile + h.stamp();
    // Two names are already taken, so the new backup must move on to "-2". Both older files are
    // read afterwards to show that they were not overwritten.
    h.dir.write(".cursor/mcp.json" + h.stamp(), "older backup");
    h.dir.write(".cursor/mcp.json" + h.stamp() + "-1", "another");
    EXPECT_EQ(h.install(h.cursor).backup, base + "-2");
    EXPECT_EQ(Files::read(base), "older backup");
    EXPECT_EQ(Files::read(base + "-1"), "another");
    EXPECT_EQ(Files::read(base + "-2"), "{}");
}

TEST(MCPFileInstallerTest, LedgerDecidesWhatARemovalGivesBack) {
    Home h;
    // No ledger entry: only the member goes, the (now empty) table stays.
    h.dir.write(".cursor/mcp.json", "{\"a\": 1, \"mcpServers\": {\"tolvane\": {}}}");
    h.remove(h.cursor);
    EXPECT_EQ(Files::read(h.cursorFile), "{\"a\": 1, \"mcpServers\": {}}");

    // Created by the install, then emptied by hand: the removal finds nothing and keeps the entry.
    ::unlink(h.cursorFile.c_str());
    h.install(h.cursor);
    h.dir.write(".cursor/mcp.json", "{\"mcpServers\": {}}");
    // The refusal leaves the ledger alone, so the record that the install created the file is
    // still there.
    EXPECT_EQ(configError([&] { h.remove(h.cursor); }), MCPConfigErrorCode::notPresent);
    EXPECT_EQ(MCPFileInstaller::loadLedger(h.ledger).at(h.cursorFile).origin, Origin::noFile);
    // This install starts from a file that already has an empty table, so the record changes from
    // noFile to existingServers. Keeping the old record would let a later removal delete a file
    // that was there before this install.
    h.install(h.cursor);
    EXPECT_EQ(MCPFileInstaller::loadLedger(h.ledger).at(h.cursorFile).origin, Origin::existingServers);

    // Created by the install, but the user added a server since: the file stays.
    ::unlink(h.cursorFile.c_str());
    // Clears the record left by the previous step, so that the origin checked below can only come
    // from the next install.
    MCPFileInstaller::saveLedger({}, h.ledger);
    h.install(h.cursor);
    EXPECT_EQ(MCPFileInstaller::loadLedger(h.ledger).at(h.cursorFile).origin, Origin::noFile);
    h.dir.write(".cursor/mcp.json", "{\"mcpServers\": {\"mine\": {}, \"tolvane\": {}}}");
    // The ledger says noFile, yet deleting the file would lose "mine". The removal looks at what
    // is left after its cut and keeps the file if there is more than an empty table.
    h.remove(h.cursor);
    EXPECT_EQ(Files::read(h.cursorFile), "{\"mcpServers\": {\"mine\": {}}}");
    EXPECT_EQ(h.ledgerText(), "{}");
}

TEST(MCPFileInstallerTest, FailuresWriteNothing) {
    // Refusals in both directions. A row without contents has no file at all, which for a removal
    // means notPresent and not a file system error.
    const struct {
        const char* name;
        std::optional<std::string> contents;
        bool install;
        MCPConfigErrorCode error;
    } rows[] = {
        {"comments", "// mine\n{}", true, MCPConfigErrorCode::corrupt},
        {"not UTF-8", "{\"a\": \"\xFF\"}", true, MCPConfigErrorCode::corrupt},
        {"array", "[]", true, MCPConfigErrorCode::notAnObject},
        {"servers not an object", "{\"mcpServers\": 1}", true, MCPConfigErrorCode::serversNotAnObject},
        {"installed twice", "{\"mcpServers\": {\"tolvane\": {}}}", true, MCPConfigErrorCode::alreadyPresent},
        {"nothing to remove", "{\"mcpServers\": {}}", false, MCPConfigErrorCode::notPresent},
        {"no file to remove from", std::nullopt, false, MCPConfigErrorCode::notPresent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Home h;
        // A record for an unrelated path. It has to come out byte for byte the same, which shows
        // that a failed call does not rewrite the ledger.
        const std::string ledger = "{\"/elsewhere\":{\"origin\":\"createdServers\"}}";
        h.dir.write("data/mcp-installs.json", ledger, 0600);
        if (row.contents) h.dir.write(".cursor/mcp.json", *row.contents);
        EXPECT_EQ(configError([&] { MCPFileInstaller::apply(h.cursor, row.install, server, now, h.ledger); }),
                  row.error);
        if (row.contents) {
            EXPECT_EQ(Files::read(h.cursorFile), row.contents);
            // One name in the folder means that no backup was made either: the refusal has to come
            // before the first write.
            EXPECT_EQ(listing(h.dir.path() + "/.cursor"), std::vector<std::string>({"mcp.json"}));
        } else {
            EXPECT_FALSE(Files::exists(h.cursorFile));
        }
        EXPECT_EQ(h.ledgerText(), ledger);
    }

    // A client that edits its own file through its tool is never touched here.
    Home h;
    const MCPClient claude{MCPClientKind::claudeCode, h.dir.path() + "/.claude.json",
                           MCPInstallMethod::command({"/c"}, {"/c"}), true};
    // The method is a command, so there is no file edit for apply to make. It refuses before
    // creating the client's file or the ledger.
    EXPECT_EQ(configError([&] { h.install(claude); }), MCPConfigErrorCode::verifyFailed);
    EXPECT_FALSE(Files::exists(claude.configFile));
    EXPECT_FALSE(Files::exists(h.ledger));
}

TEST(MCPFileInstallerTest, WhatIsNotARegularFileIsNeitherWaitedOnNorReplaced) {
    // Each row puts something other than a regular file at the path. Opening a FIFO to read
    // normally waits for a writer, and /dev/zero never ends, so reading without first looking at
    // the type would hang the test instead of failing it.
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } rows[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to itself", [](const std::string& p) { fs::create_symlink("mcp.json", p); }},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Home h;
        fs::create_directories(h.dir.path() + "/.cursor");
        row.make(h.cursorFile);
        // symlink_status does not follow links, so the two link rows compare the link itself.
        // Following it would fail for the link to itself and would not notice the other being
        // replaced.
        const auto type = fs::symlink_status(h.cursorFile).type();
        EXPECT_EQ(MCPClients::state(h.cursor), MCPConfigState::unreadable(MCPConfigErrorCode::corrupt));
        // Both directions have to read the file first, so both stop with the same code and leave
        // the folder and the ledger as they were.
        for (const bool install : {true, false})
            EXPECT_EQ(configError([&] { MCPFileInstaller::apply(h.cursor, install, server, now, h.ledger); }),
                      MCPConfigErrorCode::corrupt);
        EXPECT_EQ(fs::symlink_status(h.cursorFile).type(), type);
        EXPECT_EQ(listing(h.dir.path() + "/.cursor"), std::vector<std::string>({"mcp.json"}));
        EXPECT_FALSE(Files::exists(h.ledger));
    }
}

TEST(MCPFileInstallerTest, TomlFilesAreEditedWithoutTheLedger) {
    Home h;
    EXPECT_EQ(h.install(h.codex).backup, std::nullopt);
    EXPECT_EQ(Files::read(h.codexFile),
              "[mcp_servers.tolvane]\ncommand = \"/opt/Tolvane/bin/tolvane-mcp\"\nargs = []\n");
    // No record is kept for TOML, so a removal only cuts the entry's own lines. That is why the
    // file created here stays behind empty, where a JSON file would be deleted.
    EXPECT_FALSE(Files::exists(h.ledger));
    EXPECT_EQ(configError([&] { h.install(h.codex); }), MCPConfigErrorCode::alreadyPresent);
    // The refused second install must not leave a backup next to the file.
    EXPECT_EQ(listing(h.dir.path() + "/.codex"), std::vector<std::string>({"config.toml"}));
    h.remove(h.codex);
    EXPECT_EQ(Files::read(h.codexFile), "");

    // An entry written by hand in another form is seen, and never duplicated.
    const std::string byHand = "model = \"o3\"\n\n[mcp_servers]\ntolvane = { command = \"/x\" }\n";
    h.dir.write(".codex/config.toml", byHand);
    EXPECT_EQ(configError([&] { h.install(h.codex); }), MCPConfigErrorCode::alreadyPresent);
    // The entry is an inline table and not a section with its own header. The removal sees it but
    // refuses, and the file keeps its exact text.
    EXPECT_EQ(configError([&] { h.remove(h.codex); }), MCPConfigErrorCode::verifyFailed);
    EXPECT_EQ(Files::read(h.codexFile), byHand);
    // A key without a value is not valid TOML, so the file is refused as corrupt and stays as it
    // is.
    h.dir.write(".codex/config.toml", "model = \n");
    EXPECT_EQ(configError([&] { h.install(h.codex); }), MCPConfigErrorCode::corrupt);
    EXPECT_EQ(Files::read(h.codexFile), "model = \n");
}

TEST(MCPFileInstallerTest, SymbolicLinksStayLinks) {
    Home h;
    // The real file lies in another folder and has the unusual mode 0640, so the checks can tell
    // whether the edit reached the target and kept its permissions.
    const std::string real = h.dir.write("dotfiles/cursor-mcp.json", "{\"x\": true}\n", 0640);
    fs::create_directories(h.dir.path() + "/.cursor");
    // A relative target is resolved from the folder that holds the link, not from the current
    // folder of the process.
    fs::create_symlink("../dotfiles/cursor-mcp.json", h.cursorFile);
    const auto outcome = h.install(h.cursor);
    EXPECT_TRUE(fs::is_symlink(h.cursorFile));
    // The backup goes next to the real file, and the ledger uses the real path as well. The link's
    // own folder gains nothing.
    EXPECT_EQ(outcome.backup, real + h.stamp());
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_TRUE(MCPFileInstaller::loadLedger(h.ledger).count(real));
    EXPECT_EQ(listing(h.dir.path() + "/.cursor"), std::vector<std::string>({"mcp.json"}));
    h.remove(h.cursor);
    // Replacing the file by renaming onto the link's path would turn the link into a regular file
    // and leave the target with its old text.
    EXPECT_TRUE(fs::is_symlink(h.cursorFile));
    EXPECT_EQ(Files::read(real), "{\"x\": true}\n");

    // A dangling link: the file is created where the link points.
    Home d;
    fs::create_directories(d.dir.path() + "/.cursor");
    // The target's folder is made on the next line but the file is not, so the install has to
    // follow a link to something that does not exist yet.
    fs::create_symlink(d.dir.path() + "/dotfiles/mcp.json", d.cursorFile);
    fs::create_directories(d.dir.path() + "/dotfiles");
    d.install(d.cursor);
    EXPECT_EQ(Files::read(d.dir.path() + "/dotfiles/mcp.json"), fiveLines);
    EXPECT_TRUE(MCPFileInstaller::loadLedger(d.ledger).count(d.dir.path() + "/dotfiles/mcp.json"));

    // A home reached through a link, the client's folder not there yet: the ledger key
    // must be the same path before and after the folder exists, or the removal would
    // not find how the file looked.
    TempDir real2;
    TempDir links;
    const std::string linkedHome = links.path() + "/home";
    fs::create_symlink(real2.path(), linkedHome);
    const std::string file = linkedHome + "/.cursor/mcp.json";
    const MCPClient cursor{MCPClientKind::cursor, file, MCPInstallMethod::json(file), true};
    const std::string ledger = real2.file("ledger.json");
    MCPFileInstaller::apply(cursor, true, server, now, ledger);
    // The key is the path with links resolved, even though .cursor did not exist when the install
    // began. Using the unresolved path at first would give the removal another key, and it would
    // then leave the file behind.
    EXPECT_EQ(MCPFileInstaller::loadLedger(ledger).count(fs::canonical(real2.path()).string() + "/.cursor/mcp.json"),
              1u);
    MCPFileInstaller::apply(cursor, false, server, now, ledger);
    EXPECT_FALSE(Files::exists(file));
    EXPECT_EQ(Files::read(ledger), "{}");
}

TEST(MCPFileInstallerTest, PreviewShowsTheEscapedEntry) {
    Home h;
    // Shows only the member that would be added, not the whole document, with the quotes in the
    // path escaped as they would be in the file.
    EXPECT_EQ(MCPFileInstaller::preview(h.cursor, "/a \"b\"/t"),
              "\"tolvane\": {\n  \"args\": [],\n  \"command\": \"/a \\\"b\\\"/t\"\n}");
    EXPECT_EQ(MCPFileInstaller::preview(h.codex, "/a \"b\"/t"),
              "[mcp_servers.tolvane]\ncommand = \"/a \\\"b\\\"/t\"\nargs = []\n");
    EXPECT_EQ(MCPFileInstaller::defaultLedger(), h.dir.path() + "/.local/share/Tolvane/mcp-installs.json");
}

TEST(MCPFileInstallerTest, LedgerIsReplacedAtomicallyAndReadDefensively) {
    TempDir dir;
    const std::string path = dir.file("data/mcp-installs.json");
    using L = MCPFileInstaller::Ledger;
    const L ledger = {{"/h/.cursor/mcp.json", {Origin::emptyFile, "\n"}},
                      {"/h/.gemini/config/mcp_config.json", {Origin::createdServers, std::nullopt}}};
    // An older ledger with invalid contents and mode 0644. The save has to replace both, ending
    // with 0600 whatever the old file allowed.
    dir.write("data/mcp-installs.json", "old", 0644);
    MCPFileInstaller::saveLedger(ledger, path);
    EXPECT_EQ(modeOf(path), 0600u);
    // A single name left means that no temporary file stays behind in the folder.
    EXPECT_EQ(listing(dir.file("data")), std::vector<std::string>({"mcp-installs.json"}));
    EXPECT_EQ(MCPFileInstaller::loadLedger(path), ledger);
    // Pins the stored form independently of loadLedger, which could otherwise agree with a mistake
    // in saveLedger. A record without text leaves the key out instead of writing null.
    EXPECT_EQ(nlohmann::json::parse(*Files::read(path)),
              nlohmann::json::parse(R"({"/h/.cursor/mcp.json": {"origin": "emptyFile", "text": "\n"},
                                        "/h/.gemini/config/mcp_config.json": {"origin": "createdServers"}})"));
    // Unreadable JSON, a wrong root, an unknown origin, a missing origin and a text that is no
    // string all give an empty ledger without an exception. A damaged ledger therefore costs the
    // memory of earlier states but does not block an install.
    for (const std::string bad : {"", "[]", "{\"/a\": {\"origin\": \"somewhere\"}}", "{\"/a\": {}}",
                                  "{\"/a\": {\"origin\": \"noFile\", \"text\": 1}}", "{\"/a\": 1}", "{"}) {
        dir.write("data/mcp-installs.json", bad);
        EXPECT_EQ(MCPFileInstaller::loadLedger(path), L()) << bad;
    }
    EXPECT_EQ(MCPFileInstaller::loadLedger(dir.file("missing.json")), L());
}

TEST(ConfigFileWriterTest, RefusesWhenTheFileChangedSinceItWasRead) {
    TempDir dir;
    const std::string path = dir.write("settings.json", "{\"v\": 1}");
    const struct {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"rewritten in place", [&] { dir.write("settings.json", "{\"v\": 22}"); }},
        {"replaced by rename, same size and time",
         [&] {
             struct stat st {};
             ::stat(path.c_str(), &st);
             // Has the same eight bytes in length as the original, and the next step copies its
             // times too. Both files exist at once, so they have different inodes; comparing only
             // size and modification time would miss the swap.
             const std::string other = dir.write("other.json", "{\"v\": 2}");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, other.c_str(), times, 0);
             ::rename(other.c_str(), path.c_str());
         }},
        {"deleted", [&] { ::unlink(path.c_str()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the starting text back, since the row before has changed, replaced or deleted the
        // file.
        dir.write("settings.json", "{\"v\": 1}");
        // The snapshot is taken before the change. Its state goes into write, which compares it
        // with the file on disk before replacing anything.
        const auto snapshot = ConfigFileWriter::read(path);
        ASSERT_EQ(snapshot.bytes, "{\"v\": 1}");
        row.change();
        // Empty after the deletion row, so the later comparison also checks that the refused write
        // did not bring the file back.
        const auto changed = Files::read(path);
        try {
            ConfigFileWriter::write("{\"v\": 1, \"mcpServers\": {}}", path, now, snapshot.state);
            ADD_FAILURE() << "the lost update was not noticed";
        } catch (const MCPConfigError& e) {
            EXPECT_EQ(e.code(), MCPConfigErrorCode::changedOnDisk);
            EXPECT_EQ(e.userText(), "Tệp " + ConfigFileWriter::resolve(path) +
                                        " vừa bị chương trình khác sửa. Không ghi gì; hãy thử lại.");
        }
        EXPECT_EQ(Files::read(path), changed);
        EXPECT_FALSE(Files::exists(dir.file(".settings.json.tolvane-tmp")));
    }

    // A file that appeared after "there is none" was read is not replaced either.
    const std::string fresh = dir.file("new/mcp.json");
    // "No file" is a state of its own, with exists set to false. Passing it to write demands that
    // there is still no file at that moment.
    const auto none = ConfigFileWriter::read(fresh);
    EXPECT_FALSE(none.state.exists);
    dir.write("new/mcp.json", "{\"client\": true}");
    EXPECT_THROW(ConfigFileWriter::write("{}", fresh, now, none.state), MCPConfigError);
    EXPECT_EQ(Files::read(fresh), "{\"client\": true}");

    // Unchanged: written, with a leftover temporary file of an earlier attempt replaced.
    dir.write(".settings.json.tolvane-tmp", "leftover");
    dir.write("settings.json", "{\"v\": 3}");
    const auto current = ConfigFileWriter::read(path);
    // The result is true here because an existing file was replaced and so has a backup.
    EXPECT_TRUE(ConfigFileWriter::write("{\"v\": 4}", path, now, current.state));
    EXPECT_EQ(Files::read(path), "{\"v\": 4}");
    EXPECT_FALSE(Files::exists(dir.file(".settings.json.tolvane-tmp")));
}

TEST(ConfigFileWriterTest, FileSystemFailuresAreReportedAndChangeNothing) {
    TempDir dir;
    dir.write("blocker", "a file where a folder should be");
    // The parent of the target is a regular file, so its folder cannot be created. No snapshot is
    // passed, so the failure does not come from the comparison with an earlier state.
    EXPECT_THROW(ConfigFileWriter::write("{}", dir.file("blocker/config.json"), now), MCPConfigError);
    EXPECT_EQ(Files::read(dir.file("blocker")), "a file where a folder should be");

    // The folder has contents, so the check below can prove that neither the folder nor what it
    // holds was lost.
    dir.write("folder/inside", "x");
    try {
        ConfigFileWriter::write("{}", dir.file("folder"), now);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const MCPConfigError& e) {
        EXPECT_EQ(e.code(), MCPConfigErrorCode::fileSystem);
        EXPECT_EQ(e.path(), dir.file("folder"));
        EXPECT_EQ(e.userText(), "Không ghi được " + dir.file("folder") + ": chỗ của tệp đang là một thư mục");
    }
    EXPECT_EQ(Files::read(dir.file("folder/inside")), "x");
    // Lists the whole temporary folder after both failures: no backup was added beside the two
    // names.
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>({"blocker", "folder"}));
}
