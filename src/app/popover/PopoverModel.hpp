// Everything the tray popover shows, worked out from the Monitor's published
// state without any widget: the head lines, the three figure cells, the swap
// history with its colour and the four largest items with the candidate each
// one may be closed through. Rebuilt on every change; nothing is cached.
#pragma once

#include "processes/ProcessSnapshot.hpp"
#include "processes/QuitCandidate.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

class Monitor;

struct PopoverModel {
    struct Input {
        std::optional<SystemSnapshot> system;
        ProcessSnapshot processes;
        std::vector<double> swapHistory; // swapGB of every history point, oldest first
        std::map<Metric, Level> levels;
        Thresholds thresholds;
        std::vector<QuitCandidate> candidates;
        int score = 100;
    };
    struct Cell {
        std::string value;      // shown verbatim
        double fill = 0;        // share of the bar's width, 0.03 … 1
        std::string colourName; // a Theme colour name
        bool operator==(const Cell&) const = default;
    };
    struct TopRow {
        ItemUsage item;
        std::optional<QuitCandidate> candidate; // the first of the same name
        std::string memory;                     // shown verbatim
        // Exactly one of the lock and the close button shows.
        bool closable() const { return candidate && !candidate->blockedReason; }
        bool operator==(const TopRow&) const = default;
    };

    int score = 100;
    std::string verdict;
    // The alert that made the verdict graver than the score, as the sidebar
    // names it, in its level's colour; empty while the score speaks for itself.
    std::string alert;
    std::string alertColourName;
    bool sampled = false; // a system snapshot exists: cells, chart and top rows show
    // Filled only when sampled.
    std::string swapUsed;
    std::string ramUsed;
    Cell ram;
    Cell swap;
    int sessions = 0;
    std::vector<double> chart;
    double chartThreshold = 0;
    std::string chartColourName;
    bool collecting = true;
    std::vector<TopRow> top;

    static PopoverModel make(const Input& input);
    static Input inputOf(const Monitor& monitor);
    static PopoverModel of(const Monitor& monitor) { return make(inputOf(monitor)); }

    // The bar's share: 1 from a ratio of 1 on, else at least 0.03.
    static double fillOf(double ratio);
    // Orange on warning, red on critical, else the fallback.
    static std::string levelColour(const std::map<Metric, Level>& levels, Metric metric, const std::string& fallback);
    // The four largest items of all groups, stable on equal footprints.
    static std::vector<ItemUsage> topItems(const ProcessSnapshot& processes);
};

} // namespace tolvane
