// MCP server processes and the names that run in more than one copy.
#include "processes/MCPDetector.hpp"

#include "processes/DevProcessClassifier.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace tolvane {

namespace MCPDetector {

// Finds MCP servers by the words of their command lines and sums up what they use. name() tries a
// process's words in order and the first match decides, mostly through normalized(), which strips
// the MCP markers from a word. from() keeps the matches that belong to a live session and are not
// children of another match, and duplicates() groups that list by name, so its counts cover just
// what from() let through.
std::optional<std::string> normalized(std::string_view word) {
    std::string w = Text::toLower(word);
    const auto has = [&](std::string_view part) { return w.find(part) != std::string::npos; };
    if (!(w.starts_with("mcp-") || w.starts_with("mcp_") || w.ends_with("-mcp") || w.ends_with("_mcp") ||
          w.ends_with("-mcp-server") || has("mcp-server") || has("mcp_server")))
        return std::nullopt;
    // Longer prefixes come first: "mcp-server-git" becomes "git", whereas trying "mcp-" first
    // would leave "server-git". At most one prefix is removed.
    for (std::string_view prefix : {"mcp-server-", "mcp_server_", "mcp-", "mcp_"})
        if (w.starts_with(prefix)) {
            w.erase(0, prefix.size());
            break;
        }
    // "-mcp-server" has to precede "-server", or "github-mcp-server" would end as "github-mcp"
    // instead of "github".
    for (std::string_view suffix : {"-mcp-server", "-mcp", "_mcp", "-server"})
        if (w.ends_with(suffix)) {
            w.resize(w.size() - suffix.size());
            break;
        }
    // A word made of markers alone, such as "mcp-server-", has nothing left to show.
    if (w.empty()) return "mcp";
    return w;
}

namespace {
std::vector<std::string_view> segments(std::string_view text) {
    std::vector<std::string_view> out;
    for (auto segment : Text::split(text, '/'))
        if (!segment.empty()) out.push_back(segment);
    return out;
}
} // namespace

std::optional<std::string> name(const ProcessRecord& process) {
    auto words = DevProcessClassifier::arguments(process);
    if (words.empty()) words.push_back(process.path);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The word after "-m" is a module name. If it doesn't match, the loop still examines it as
        // an ordinary word on the next pass.
        if (word == "-m" && i + 1 < words.size())
            if (auto n = normalized(words[i + 1])) return n;
        if (word.starts_with("-")) continue;
        constexpr std::string_view official = "@modelcontextprotocol/server-";
        // These packages carry no marker that normalized() accepts, so the name is cut out here:
        // "@modelcontextprotocol/server-filesystem/dist/index.js" gives "filesystem".
        if (const size_t at = word.find(official); at != std::string::npos) {
            const auto parts = segments(std::string_view(word).substr(at + official.size()));
            return parts.empty() ? std::string("mcp") : Text::toLower(parts.front());
        }
        if (word.find("@playwright/mcp") != std::string::npos) return "playwright";
        // The last "node_modules/" (13 characters) leads to the innermost package. In
        // "node_modules/@acme/notes-mcp/dist/index.js" the scope is skipped and "notes-mcp" gives
        // "notes"; the file name alone would say nothing.
        if (const size_t at = word.rfind("node_modules/"); at != std::string::npos) {
            const auto parts = segments(std::string_view(word).substr(at + 13));
            if (!parts.empty()) {
                const std::string_view package = parts[0].starts_with("@") && parts.size() > 1 ? parts[1] : parts[0];
                if (auto n = normalized(package)) return n;
            }
        }
        if (auto n = normalized(DevProcessClassifier::commandName(word))) return n;
    }
    return std::nullopt;
}

} // namespace MCPDetector

namespace MCPBuilder {

std::vector<MCPServer> from(const ProcessTable& table, const OriginOf& origin) {
    std::vector<MCPServer> servers;
    for (const auto& record : table.records()) {
        auto name = MCPDetector::name(record);
        // An agent is a session wherever it runs, never one of its own servers.
        if (!name || DevProcessClassifier::agentName(record)) continue;
        auto from = origin(record);
        if (!from || from->endedAt) continue;
        // A launcher and the server it starts can both match. The child is skipped here, whatever
        // its name, so that one server isn't listed twice.
        if (const ProcessRecord* parent = table.parent(record); parent && MCPDetector::name(*parent)) continue;
        const auto tree = table.walk({record.pid}, 300);
        servers.push_back({"mcp:" + table.key(record), record.pid, std::move(*name), table.footprint(tree),
                           table.cpu(tree), std::move(from)});
    }
    std::stable_sort(servers.begin(), servers.end(),
                     [](const MCPServer& a, const MCPServer& b) { return a.footprint > b.footprint; });
    return servers;
}

std::vector<MCPDuplicate> duplicates(const std::vector<MCPServer>& servers) {
    // The map is ordered by name, so after the stable sort below, groups of equal footprint stay
    // alphabetical.
    std::map<std::string, MCPDuplicate> groups;
    for (const auto& server : servers) {
        auto& group = groups[server.name];
        group.name = server.name;
        group.count += 1;
        group.footprint += server.footprint;
    }
    std::vector<MCPDuplicate> result;
    for (auto& [name, group] : groups)
        if (group.count > 1) result.push_back(std::move(group));
    std::stable_sort(result.begin(), result.end(),
                     [](const MCPDuplicate& a, const MCPDuplicate& b) { return a.footprint > b.footprint; });
    return result;
}

} // namespace MCPBuilder
} // namespace tolvane
