// Installs and removes the server entry in JSON and TOML client files.
#include "setup/MCPFileInstaller.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/JSONReader.hpp"
#include "setup/JSONServerEdit.hpp"
#include "setup/TOMLServerEdit.hpp"
#include "base/Text.hpp"

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace tolvane::MCPFileInstaller {

namespace {

// Puts the server entry into a client's JSON or TOML file, or takes it out. apply reads the file,
// builds the whole new text in memory and passes it to the writer with the state seen at the read.
// For JSON, an install also records in the ledger how the file looked before, keyed by the
// resolved path; a removal looks that record up, and removalText uses it to choose what to give
// back. The ledger is saved after the write, so an edit that throws leaves it untouched.
bool isBlank(std::string_view text) { return Text::trim(text).empty(); }

// Picks the text a removal leaves. With no record, or when the servers table was there before the
// install, just the entry goes; for createdServers the emptied table goes too.
std::string removalText(const std::string& withoutEntry, const std::optional<LedgerEntry>& entry) {
    if (!entry || entry->origin == Origin::existingServers) return withoutEntry;
    const auto clean = JSONServerEdit::removeEmptyServers(withoutEntry);
    if (entry->origin == Origin::createdServers) return clean.value_or(withoutEntry);
    // noFile / emptyFile: give back what was there, but only when the file
    // holds nothing else the user added since.
    if (clean) {
        try {
            // A remainder such as {} counts as nothing left: emptyFile gets its stored white space
            // back, and noFile, which stores no text, gets an empty string.
            if (JSONServerEdit::parse(*clean).empty()) return entry->text.value_or("");
        } catch (const MCPConfigError&) {}
    }
    return withoutEntry;
}

} // namespace

// These names are what saveLedger writes to disk, so changing one makes existing ledgers
// unreadable to originNamed.
std::string_view name(Origin origin) {
    switch (origin) {
    case Origin::noFile: return "noFile";
    case Origin::emptyFile: return "emptyFile";
    case Origin::createdServers: return "createdServers";
    case Origin::existingServers: return "existingServers";
    }
    return "noFile";
}

std::optional<Origin> originNamed(std::string_view text) {
    // A new Origin must join this list as well: loadLedger takes a name not found here as a broken
    // ledger.
    for (const Origin o : {Origin::noFile, Origin::emptyFile, Origin::createdServers, Origin::existingServers})
        if (name(o) == text) return o;
    return std::nullopt;
}

std::string defaultLedger() { return Files::join(platform::DataPaths::dataFolder(), "mcp-installs.json"); }

std::string preview(const MCPClient& client, const std::string& server) {
    // Uses the same entry builder as apply, so the JSON shown and the JSON installed cannot drift
    // apart.
    if (client.method.isTOML()) return TOMLServerEdit::block(server);
    return "\"" + std::string(JSONServerEdit::key) + "\": " + JSONServerEdit::entryText(MCPClients::entry(server), "");
}

Outcome apply(const MCPClient& client, bool install, const std::string& server, TimePoint now,
              const std::string& ledgerPath) {
    std::string file;
    // fail does not return, so past this chain the method is known to be JSON or TOML and file is
    // set.
    if (const auto* json = std::get_if<MCPInstallMethod::JSON>(&client.method.value)) file = json->file;
    else if (const auto* toml = std::get_if<MCPInstallMethod::TOML>(&client.method.value)) file = toml->file;
    else fail(MCPConfigErrorCode::verifyFailed); // clients with a tool change their own files

    const std::string key = ConfigFileWriter::resolve(file);
    const ConfigFileWriter::Snapshot snapshot = ConfigFileWriter::read(file);
    std::string text;
    if (snapshot.state.exists) {
        // Sanitising alters a text when it is not valid UTF-8, so this comparison refuses such a
        // file before an edit is tried.
        if (!snapshot.bytes || Text::sanitizeUTF8(*snapshot.bytes) != *snapshot.bytes)
            fail(MCPConfigErrorCode::corrupt);
        text = *snapshot.bytes;
    } else if (!install) {
        fail(MCPConfigErrorCode::notPresent);
    }
    Ledger ledger = loadLedger(ledgerPath);

    // TOML edits return from here and leave no ledger record.
    if (client.method.isTOML()) {
        const std::string after = install ? TOMLServerEdit::add(text, server) : TOMLServerEdit::remove(text);
        return {ConfigFileWriter::write(after, file, now, snapshot.state)};
    }

    if (install) {
        Origin origin = Origin::createdServers;
        if (!snapshot.state.exists) origin = Origin::noFile;
        else if (isBlank(text)) origin = Origin::emptyFile;
        else {
            try {
                // A text that does not parse keeps createdServers; add then receives that same
                // text and decides for itself.
                if (JSONServerEdit::parse(text).contains("mcpServers")) origin = Origin::existingServers;
            } catch (const MCPConfigError&) {}
        }
        const std::string after = JSONServerEdit::add(text, MCPClients::entry(server));
        Outcome outcome{ConfigFileWriter::write(after, file, now, snapshot.state)};
        ledger[key] =
            LedgerEntry{origin, origin == Origin::emptyFile ? std::optional<std::string>(text) : std::nullopt};
        saveLedger(ledger, ledgerPath);
        return outcome;
    }

    const std::string withoutEntry = JSONServerEdit::remove(text);
    std::optional<LedgerEntry> entry;
    if (const auto it = ledger.find(key); it != ledger.end()) entry = it->second;
    const std::string after = removalText(withoutEntry, entry);
    Outcome outcome{ConfigFileWriter::write(after, file, now, snapshot.state)};
    // The file holds the empty text by now, and since the install created it, it is deleted. A
    // file that was zero bytes long before the install also ends up empty, but its origin is
    // emptyFile, so it stays.
    if (entry && entry->origin == Origin::noFile && after.empty()) ::unlink(key.c_str());
    ledger.erase(key);
    saveLedger(ledger, ledgerPath);
    return outcome;
}

Ledger loadLedger(const std::string& path) {
    const auto bytes = Files::read(path);
    if (!bytes) return {};
    const auto document = JSONReader::parse(*bytes);
    if (!document || !document->is_object()) return {};
    Ledger ledger;
    for (const auto& [file, value] : document->items()) {
        // One entry of the wrong shape discards the whole ledger, not just that entry.
        if (!value.is_object()) return {};
        const auto origin = value.find("origin");
        if (origin == value.end() || !origin->is_string()) return {};
        const auto parsed = originNamed(origin->get<std::string>());
        if (!parsed) return {};
        LedgerEntry entry{*parsed, std::nullopt};
        if (const auto text = value.find("text"); text != value.end()) {
            if (!text->is_string()) return {};
            entry.text = text->get<std::string>();
        }
        ledger[file] = entry;
    }
    return ledger;
}

void saveLedger(const Ledger& ledger, const std::string& path) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [file, entry] : ledger) {
        nlohmann::json value = {{"origin", std::string(name(entry.origin))}};
        if (entry.origin == Origin::emptyFile && entry.text) value["text"] = *entry.text;
        document[file] = value;
    }
    std::string bytes;
    try {
        // dump throws on a string that is not UTF-8, which a file path can be; returning then
        // keeps the old ledger on disk.
        bytes = document.dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    Files::ensureDirectory(Files::parent(path), 0700);
    Files::writeAtomically(path, bytes, 0600);
}

} // namespace tolvane::MCPFileInstaller
