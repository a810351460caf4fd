// What the development-servers page decides from the Monitor's servers: the
// stat boxes' figures, the texts and colours of a row's cells, how much of a
// project name a narrow table keeps, and which servers a menu or a stop
// concerns. Pure: no widgets, no Monitor; the page passes the readings in.
#pragma once

#include "monitor/DerivedReadings.hpp"
#include "processes/DevServer.hpp"

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tolvane::DevServersModel {

// The letters of a project name that a narrow table still shows.
inline constexpr int readableStart = 10;

struct Totals {
    size_t servers = 0;
    size_t ports = 0;
    uint64_t footprint = 0; // child processes included
    int orphans = 0;
    uint64_t orphanFootprint = 0;
    bool operator==(const Totals&) const = default;
};
Totals totals(const std::vector<DevServer>& servers);

// A cell's text and the Theme colour it is drawn in.
struct Cell {
    QString text;
    std::string colour;
    bool operator==(const Cell&) const = default;
};
// Who started the server; an orphan stands out.
Cell owner(const DevServer& server);
// The owner's tooltip: how the orphan came to be, when that is known.
QString ownerTip(const DevServer& server, TimePoint now);
// The status column: a quiet dash where there is nothing to say.
Cell status(const DerivedReadings::ActivityStatus& activity);
// The start of a project name the row keeps however narrow the table:
// `readableStart` letters and an ellipsis, or the whole of a shorter name.
QString start(const QString& name);

// The servers whose ids are in `ids`, in the servers' order.
std::vector<DevServer> chosen(const std::vector<DevServer>& servers, const std::set<std::string>& ids);
// The orphans started by the session that started `server` (itself
// included), in the servers' order; none when `server` is no such orphan.
std::vector<DevServer> sessionOrphans(const std::vector<DevServer>& servers, const DevServer& server);

} // namespace tolvane::DevServersModel
