// The one piece of headline advice the app gives: a level, a headline, a
// sentence of explanation and at most one action (free RAM, review the
// sessions, review the disk), decided by the first of six rules that applies.
// Pure functions; the Monitor passes its state in and performs the action.
#pragma once

#include "base/Time.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "processes/RAMBudget.hpp"
#include "processes/SessionHeadroom.hpp"
#include "processes/Suggestion.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tolvane {

struct Advice {
    // What the button does; performing it only navigates.
    enum class Action { freeRAM, reviewSessions, reviewDisk, none };

    Level level = Level::ok;
    QString headline;
    QString detail;                     // may be empty
    std::optional<QString> actionTitle; // no button when absent
    Action action = Action::none;

    bool operator==(const Advice&) const = default;
};

// What the rules read of the Monitor's state.
struct AdviceInput {
    std::optional<SystemSnapshot> system;
    // Not owned; must outlive the call. Null reads as the empty snapshot.
    const ProcessSnapshot* processes = nullptr;
    // Seconds since the last process analysis, absent when there is none
    // usable (see Monitor::processesAge).
    std::optional<double> processesAge;
    std::map<Metric, Level> levels;
    std::vector<Suggestion> suggestions;
    Thresholds thresholds;
    int score = 100;
    std::optional<RAMBudget> budget;
    QString explanation;
    // Memory kept free when estimating room for more agent sessions.
    uint64_t reserve = SessionHeadroom::reserve;
    TimePoint now = 0;
};

namespace AdviceRules {

// The machine's verdict, the one line the header, the popover and the advice
// card share: the score's band, never milder than the worst of `levels`
// (a warning is at best "Máy hơi nặng", a critical level at best "Máy đang
// chậm"), so a page never calls the machine smooth beside an orange or red
// reading or an alert just filed.
int verdictScore(int score, const std::map<Metric, Level>& levels);
QString verdict(int score, const std::map<Metric, Level>& levels);
// The alert that made the verdict graver than `score` reads, with its level
// ("Ổ đĩa: cảnh báo", "Máy đang chậm"): the machine's own slowness first, then
// the metrics in their order. None while the score speaks for itself. Every
// view that shows a score beside the verdict names this alert, so that the
// two never contradict each other.
struct VerdictAlert {
    Level level = Level::warning;
    QString title;
    bool operator==(const VerdictAlert&) const = default;
};
std::optional<VerdictAlert> graverAlert(int score, const std::map<Metric, Level>& levels);
// The line under the verdict: the graver alert's title, else "Điểm N".
QString verdictCause(int score, const std::map<Metric, Level>& levels);

// Beyond this many more agent sessions the estimate is too loose to name:
// every page says "more than nine" instead.
inline constexpr int64_t namedRoom = 9;
bool roomBeyondNaming(int64_t sessionCount);
// The short figure of room for `sessionCount` more sessions: "~9+" past nine, else "~N".
QString roomFigure(int64_t sessionCount);

// The advice for this state.
Advice advice(const AdviceInput& input);

// The Claude Code sessions, in their order, started more than a day before `now`.
std::vector<ClaudeCodeSession> longRunningSessions(const std::vector<ClaudeCodeSession>& sessions, TimePoint now);

// The candidate names of quit suggestions as one short text: up to two names
// joined by ", ", else the first two and how many other apps there are.
QString names(const std::vector<QString>& names);

} // namespace AdviceRules

} // namespace tolvane
