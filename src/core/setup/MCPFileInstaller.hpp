// Writes the tolvane server entry into the configuration file of a client
// whose method is a JSON or TOML file, and takes it out again. A ledger,
// mcp-installs.json, remembers how each JSON file looked before the install,
// so a removal gives the user back the file as it was: a file the install
// created disappears, a blank file gets its old text back, a servers table
// created for the entry is taken out again.
#pragma once

#include "setup/ConfigFileWriter.hpp"
#include "setup/MCPClients.hpp"
#include "base/Time.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::MCPFileInstaller {

// How a JSON configuration file looked before the entry was added.
enum class Origin {
    noFile,          // there was no file
    emptyFile,       // it held only white space
    createdServers,  // it had content but no "mcpServers" (or did not parse)
    existingServers, // it had "mcpServers"
};

std::string_view name(Origin origin);
std::optional<Origin> originNamed(std::string_view name);

struct LedgerEntry {
    Origin origin = Origin::noFile;
    std::optional<std::string> text; // the whole old text, only for emptyFile
    bool operator==(const LedgerEntry&) const = default;
};

// Resolved configuration path → entry.
using Ledger = std::map<std::string, LedgerEntry>;

struct Outcome {
    std::optional<std::string> backup; // the copy of the file replaced, if there was one
    bool operator==(const Outcome&) const = default;
};

// mcp-installs.json in the data folder.
std::string defaultLedger();

// The text an install adds, as shown before the user confirms.
std::string preview(const MCPClient& client, const std::string& server);

// Installs (install = true) or removes the entry. Throws MCPConfigError
// (verifyFailed for a client changed by its own command; the writer's I/O
// codes when the file work fails); on every failure the file, the backups and the ledger
// stay as they were (a backup already made stays beside the untouched file).
Outcome apply(const MCPClient& client, bool install, const std::string& server, TimePoint now,
              const std::string& ledger);

// A missing or undecodable ledger is empty.
Ledger loadLedger(const std::string& path);
// Written atomically with permissions 0600; a failure leaves the old ledger.
void saveLedger(const Ledger& ledger, const std::string& path);

} // namespace tolvane::MCPFileInstaller
