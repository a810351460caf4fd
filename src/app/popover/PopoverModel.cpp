// Sizes follow the app's one format (whole MB below 1 GiB, GB with one decimal
// above); a top row matches its candidate by name alone because the quit
// confirmation on the free-RAM page still gates every quit.
#include "popover/PopoverModel.hpp"

#include "monitor/Advice.hpp"
#include "monitor/Monitor.hpp"
#include "base/Format.hpp"
#include "processes/AITool.hpp"

#include <algorithm>

namespace tolvane {

// Turns the Monitor's published state into the strings, bar shares and colour names the popover
// draws. inputOf() copies what is needed into a plain Input and make() works from that alone, so
// it can be run on hand-made values without a Monitor. Score, verdict and alert are filled in
// every case; without a system snapshot make() stops there and the rest keeps its defaults. Bar
// shares go through fillOf(), where 0.01 becomes 0.03, 0.5 stays as it is and 1.4 becomes 1.
double PopoverModel::fillOf(double ratio) { return ratio >= 1 ? 1.0 : std::max(ratio, 0.03); }

std::string PopoverModel::levelColour(const std::map<Metric, Level>& levels, Metric metric,
                                      const std::string& fallback) {
    // A metric with no entry is treated like one at Level::ok: both end at the fallback.
    const auto found = levels.find(metric);
    if (found == levels.end()) return fallback;
    switch (found->second) {
    case Level::warning: return "orange";
    case Level::critical: return "red";
    case Level::ok: break;
    }
    return fallback;
}

std::vector<ItemUsage> PopoverModel::topItems(const ProcessSnapshot& processes) {
    std::vector<ItemUsage> items;
    for (const auto& group : processes.groups) items.insert(items.end(), group.items.begin(), group.items.end());
    std::stable_sort(items.begin(), items.end(),
                     [](const ItemUsage& a, const ItemUsage& b) { return a.footprint > b.footprint; });
    // The check matters for short lists: resize(4) on two items would append two empty ones.
    if (items.size() > 4) items.resize(4);
    return items;
}

PopoverModel PopoverModel::make(const Input& input) {
    PopoverModel model;
    model.score = input.score;
    model.verdict = AdviceRules::verdict(input.score, input.levels).toStdString();
    if (const auto alert = AdviceRules::graverAlert(input.score, input.levels)) {
        model.alert = alert->title.toStdString();
        model.alertColourName = alert->level == Level::critical ? "red" : "orange";
    }
    if (!input.system) return model;
    const SystemSnapshot& system = *input.system;
    model.sampled = true;
    model.swapUsed = Format::bytes(system.swap.used, 1);
    model.ramUsed = Format::percent(system.memory.usedRatio());
    // Length and colour have different sources: the bar's length is the used share of RAM, its
    // colour the level of memory pressure, so a bar can turn red without being full.
    model.ram = {model.ramUsed, fillOf(system.memory.usedRatio()), levelColour(input.levels, Metric::pressure, "blue")};
    const double swapGiB = double(system.swap.used) / double(Format::bytesPerGB);
    const std::string swapColour = levelColour(input.levels, Metric::swap, "teal");
    // The red limit is the full bar, so 3 GB used against a limit of 4 fills 0.75. A limit below 1
    // counts as 1, which also rules out dividing by zero.
    model.swap = {model.swapUsed, fillOf(swapGiB / std::max(input.thresholds.swapRedGB, 1.0)), swapColour};
    for (const auto& tool : AIToolBuilder::from(input.processes)) model.sessions += int(tool.sessions.size());
    model.chart = input.swapHistory;
    model.chartThreshold = input.thresholds.swapYellowGB;
    model.chartColourName = swapColour;
    model.collecting = input.swapHistory.size() <= 5;
    for (const auto& item : topItems(input.processes)) {
        TopRow row{item, std::nullopt, Format::bytes(item.footprint, 1)};
        // With several candidates of one name the first wins. Without a match `candidate` stays
        // empty and the row shows the lock.
        const auto match = std::find_if(input.candidates.begin(), input.candidates.end(),
                                        [&](const QuitCandidate& c) { return c.name == item.name; });
        if (match != input.candidates.end()) row.candidate = *match;
        model.top.push_back(std::move(row));
    }
    return model;
}

PopoverModel::Input PopoverModel::inputOf(const Monitor& monitor) {
    Input input;
    input.system = monitor.system();
    input.processes = monitor.processes();
    for (const auto& point : monitor.history()) input.swapHistory.push_back(point.swapGB);
    input.levels = monitor.levels();
    input.thresholds = monitor.thresholds();
    input.candidates = monitor.candidates();
    input.score = monitor.score();
    return input;
}

} // namespace tolvane
