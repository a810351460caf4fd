// What the free-RAM page decides from the Monitor's candidates: the suggested,
// other and kept lists, the order they keep while the user points at them,
// what tells apart candidates of the same name, the totals, the page's
// selection (first preselection, preselection requests, what leaves it as
// readings, keeps and quits come in) and the list handed to the confirmation.
// Pure: no widgets, no Monitor; the page passes its state in.
#pragma once

#include "base/Time.hpp"
#include "processes/QuitCandidate.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tolvane::FreeRAMModel {

using Ids = std::set<std::string>;

inline constexpr uint64_t suggestMinimum = 209'715'200; // 200 MiB
inline constexpr uint64_t listMinimum = 52'428'800;     // 50 MiB

struct Lists {
    std::vector<QuitCandidate> suggested;
    std::vector<QuitCandidate> other;
    std::vector<QuitCandidate> kept;
};

bool isSuggested(const QuitCandidate& c, const Ids& kept, double idleSeconds, TimePoint now);
// All three keep the candidates' order.
Lists lists(const std::vector<QuitCandidate>& candidates, const Ids& kept, const Ids& selection, double idleSeconds,
            TimePoint now);
// The header's figure while nothing is ticked: the unblocked candidates of the
// suggested and other lists, so that it is the sum of what the page lists
// (small ones under listMinimum are not listed and do not count).
uint64_t listedTotal(const Lists& lists);
// Whether the lists offer anything to tick.
bool anythingToClose(const Lists& lists);
uint64_t selectedTotal(const std::vector<QuitCandidate>& items, const Ids& selection);
// The ids of `items` in `ids` that are neither blocked nor kept.
Ids preselection(const Ids& ids, const std::vector<QuitCandidate>& items, const Ids& kept);
// The selected, unblocked candidates in order; kept ones that are still selected included.
std::vector<QuitCandidate> confirmList(const std::vector<QuitCandidate>& candidates, const Ids& selection);
// The footprint that fills a whole row bar: the first (largest) candidate's, or 1.
uint64_t largest(const std::vector<QuitCandidate>& candidates);

// A row of the page's lists as shown: `gone` once its candidate has ended
// while the order was held (shown greyed, with its last figures); `leaving`
// once it has been kept (or, in the kept list, unkept) while the order was
// held: it stays, marked, and joins its new list when the order is let go.
struct Row {
    QuitCandidate candidate;
    bool gone = false;
    bool leaving = false;
    bool operator==(const Row&) const = default;
};
struct Shown {
    std::vector<Row> suggested;
    std::vector<Row> other;
    std::vector<Row> kept;
};

// The lists as the page shows them. Without `before`: `lists` as they are.
// Held (`before` is what was shown last): every row shown before keeps its
// list and its place with the candidate's figures of now; one whose candidate
// has ended stays there, gone (a kept one leaves); one kept or unkept since
// stays there too, leaving; new candidates join the end of their list. A
// click therefore lands on the row the user aimed at, and a second click
// never on the row that slid under the pointer.
Shown shown(const Lists& lists, const std::vector<QuitCandidate>& candidates, const Ids& kept, const Shown* before);
// The shown rows whose candidates still run, each in the list it belongs to
// now: leaving ones in the kept list, or among the others once unkept.
Lists live(const Shown& shown);

// What tells one candidate apart from others of the same name: the process
// it stops (the first one for several) and how many processes it stops.
struct Distinction {
    int32_t pid = 0;
    size_t processes = 0;
    bool operator==(const Distinction&) const = default;
};
// For each candidate of `candidates` whose name another one there shares
// (by id), what tells it apart; candidates that name no process have none.
std::map<std::string, Distinction> distinctions(const std::vector<QuitCandidate>& candidates);

// The page's selection over its lifetime.
struct Selection {
    Ids ids;
    bool preselected = false;

    // The page came on screen. Returns true when a pending request was consumed.
    bool appear(const std::optional<Ids>& request, const std::vector<QuitCandidate>& candidates, const Ids& kept,
                double idleSeconds, TimePoint now);
    // A request arrived while shown.
    void apply(const Ids& request, const std::vector<QuitCandidate>& candidates, const Ids& kept);
    void toggle(const std::string& id, bool on);
    // A reading, a keep or a quit's report came in; `ended` holds the ids whose
    // quit has ended the candidate. Leaving the selection: a candidate that is
    // gone, or whose processes have all ended and been replaced by others under
    // the same id (a restarted app is not the one the user ticked); a kept one;
    // one whose quit has just ended it. A quit reported earlier is not held
    // against a row the user ticks again.
    void follow(const std::vector<QuitCandidate>& candidates, const Ids& kept, const Ids& ended);

  private:
    // The processes of each candidate as last followed, and the quits seen ending.
    std::map<std::string, std::vector<ProcessIdentity>> processes_;
    Ids ended_;
};

} // namespace tolvane::FreeRAMModel
