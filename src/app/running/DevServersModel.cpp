// The development-servers page's figures, cell texts and targets.
#include "running/DevServersModel.hpp"
#include "services/QtText.hpp"

namespace tolvane::DevServersModel {

// Orphans count in both sums: servers of 100 and 50 bytes, the second an orphan, give a footprint
// of 150 and an orphanFootprint of 50. An empty list gives zeros.
Totals totals(const std::vector<DevServer>& servers) {
    Totals out;
    out.servers = servers.size();
    for (const DevServer& s : servers) {
        out.ports += s.ports.size();
        out.footprint += s.footprint;
        if (s.orphaned()) {
            ++out.orphans;
            out.orphanFootprint += s.footprint;
        }
    }
    return out;
}

Cell owner(const DevServer& server) {
    return {q(server.ownerDescription()), server.orphaned() ? "orange" : "primaryText"};
}

// Without an origin the tip repeats the text that owner() puts in the cell.
QString ownerTip(const DevServer& server, TimePoint now) {
    return server.origin ? q(server.origin->orphanNote(now)) : q(server.ownerDescription());
}

Cell status(const DerivedReadings::ActivityStatus& activity) {
    using Colour = DerivedReadings::StatusColour;
    switch (activity.colour) {
    case Colour::secondary: return {"-", "tertiaryText"};
    case Colour::green: return {activity.text, "green"};
    case Colour::orange: return {activity.text, "orange"};
    }
    // Catches a colour value outside the three cases, so every path returns a cell.
    return {activity.text, "orange"};
}

// A name of 10 characters stays whole; one of 11 becomes its first 10 and an ellipsis.
QString start(const QString& name) {
    return name.size() > readableStart ? name.left(readableStart) + QChar(0x2026) : name;
}

// An id that matches no server is skipped, so the result may be shorter than `ids`, or empty.
std::vector<DevServer> chosen(const std::vector<DevServer>& servers, const std::set<std::string>& ids) {
    std::vector<DevServer> out;
    for (const DevServer& s : servers)
        if (ids.count(s.id)) out.push_back(s);
    return out;
}

std::vector<DevServer> sessionOrphans(const std::vector<DevServer>& servers, const DevServer& server) {
    std::vector<DevServer> out;
    // Besides the orphan test, this makes the dereference of server.origin in the loop valid.
    if (!server.orphaned() || !server.origin) return out;
    for (const DevServer& s : servers)
        if (s.orphaned() && s.origin && s.origin->sessionID == server.origin->sessionID) out.push_back(s);
    return out;
}

} // namespace tolvane::DevServersModel
