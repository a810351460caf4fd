// The six advice rules, tried in order, and the texts each one writes.
#include "monitor/Advice.hpp"

#include "base/Format.hpp"
#include "processes/AITool.hpp"
#include "readings/HealthScore.hpp"
#include "services/Notifier.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <variant>

namespace tolvane::AdviceRules {

namespace {

// A session open longer than this is worth a look, whatever it is doing.
constexpr double longRunning = 86400;
// Sessions holding more than this share of the used memory may be why the machine is slow.
constexpr double sessionShareOfUsed = 0.4;

QString bytes(uint64_t count) { return QString::fromStdString(Format::bytes(count, 1)); }

// An empty list sums to 0 bytes.
uint64_t footprint(const std::vector<ClaudeCodeSession>& sessions) {
    uint64_t sum = 0;
    for (const ClaudeCodeSession& s : sessions) sum += s.footprint;
    return sum;
}

// std::max works here because Level's values are ordered by gravity. An empty map gives ok, so
// having no levels never raises the verdict.
Level worst(const std::map<Metric, Level>& levels) {
    Level level = Level::ok;
    for (const auto& [metric, l] : levels) level = std::max(level, l);
    return level;
}

// The disk is checked first because the all_of below also holds when every level is ok. Disk at
// warning with everything else ok gives true; disk and swap both at warning give false, and the
// later rules decide.
bool diskAlone(const std::map<Metric, Level>& levels) {
    const auto disk = levels.find(Metric::disk);
    if (disk == levels.end() || disk->second == Level::ok) return false;
    return std::all_of(levels.begin(), levels.end(),
                       [](const auto& entry) { return entry.first == Metric::disk || entry.second == Level::ok; });
}

// Its level is ok, so the card raises no alarm before there is anything to judge.
Advice gathering() {
    return {Level::ok, QCoreApplication::translate("Tolvane", "Đang thu thập số liệu"),
            QCoreApplication::translate("Tolvane", "Chờ số đo hệ thống và tiến trình trước khi đánh giá."),
            std::nullopt, Advice::Action::none};
}

// Empty without a budget. The estimate counts the agent sessions of every AI tool in the snapshot,
// not just the Claude Code sessions that the session rules in advice() look at.
QString roomText(const AdviceInput& input, const ProcessSnapshot& processes) {
    if (!input.budget) return {};
    std::vector<AgentSession> sessions;
    for (const AITool& tool : AIToolBuilder::from(processes))
        sessions.insert(sessions.end(), tool.sessions.begin(), tool.sessions.end());
    const SessionHeadroom headroom(*input.budget, sessions, input.reserve);
    // Both tests are needed: apps that already overflow the budget, or room for less than one
    // whole session, lead to the "RAM gần đầy" text at the end.
    if (headroom.overflow == 0 && headroom.sessionCount >= 1) {
        if (roomBeyondNaming(headroom.sessionCount))
            return QCoreApplication::translate("Tolvane", "Còn chỗ cho hơn %1 phiên agent nữa.").arg(namedRoom);
        // The count is between 1 and 9 here, so the conversion to int loses nothing. A count of 9
        // is still named; 10 has already returned as more than nine.
        const int room = int(headroom.sessionCount);
        return QCoreApplication::translate("Tolvane", "Còn chỗ cho khoảng %n phiên agent nữa.", nullptr, room);
    }
    return QCoreApplication::translate("Tolvane", "RAM gần đầy, chưa nên mở thêm phiên.");
}

} // namespace

// The comparison is strict: a session open for exactly 86400 seconds is left out, and so is one
// whose start lies after `now`, since its age is negative.
std::vector<ClaudeCodeSession> longRunningSessions(const std::vector<ClaudeCodeSession>& sessions, TimePoint now) {
    std::vector<ClaudeCodeSession> result;
    for (const ClaudeCodeSession& s : sessions)
        if (now - s.startDate > longRunning) result.push_back(s);
    return result;
}

// No names give an empty text. Five names A to E give "A, B và 3 app khác": translate() fills %n
// with the 3, then arg() fills %1 with the first two.
QString names(const std::vector<QString>& names) {
    if (names.size() <= 2) {
        QStringList list(names.begin(), names.end());
        return list.join(QStringLiteral(", "));
    }
    // One arg() call, so that a "%2" inside a name is left alone.
    const int others = int(names.size()) - 2;
    return QCoreApplication::translate("Tolvane", "%1 và %n app khác", nullptr, others)
        .arg(names[0] + QStringLiteral(", ") + names[1]);
}

bool roomBeyondNaming(int64_t sessionCount) { return sessionCount > namedRoom; }

QString roomFigure(int64_t sessionCount) {
    return roomBeyondNaming(sessionCount) ? QStringLiteral("~%1+").arg(namedRoom)
                                          : QStringLiteral("~%1").arg(sessionCount);
}

// The cap only ever lowers the score. With a critical level 90 becomes 64 while 50 stays 50; with
// a warning 90 becomes 84. With every level ok the score passes unchanged.
int verdictScore(int score, const std::map<Metric, Level>& levels) {
    // The tops of the score's bands below "Máy đang mượt" and "Máy hơi nặng".
    switch (worst(levels)) {
    case Level::critical: return std::min(score, 64);
    case Level::warning: return std::min(score, 84);
    case Level::ok: break;
    }
    return score;
}

QString verdict(int score, const std::map<Metric, Level>& levels) {
    return QString::fromStdString(HealthScore::summary(verdictScore(score, levels)));
}

// An alert is named only when the cap really lowered the score. At score 80 a warning changes
// nothing (the cap is 84), so there is none; a critical level lowers 80 to 64, so there is one.
// Past this test the gravest level is therefore warning or critical.
std::optional<VerdictAlert> graverAlert(int score, const std::map<Metric, Level>& levels) {
    if (verdictScore(score, levels) >= score) return std::nullopt;
    const Level gravest = worst(levels);
    // The machine's own slowness first: it says most.
    if (const auto slow = levels.find(Metric::slowMac); slow != levels.end() && slow->second == gravest)
        return VerdictAlert{gravest, Notifier::alertTitle(Metric::slowMac, gravest)};
    // Only metrics at the gravest level qualify: a warning that comes earlier in the order is
    // passed over when a later metric is critical.
    for (const Metric metric : Metrics::all)
        if (const auto it = levels.find(metric); it != levels.end() && it->second == gravest)
            return VerdictAlert{gravest, Notifier::alertTitle(metric, gravest)};
    return std::nullopt;
}

// The score is shown as given, without the cap. It still agrees with the verdict, because this
// branch runs only when the cap left the score alone.
QString verdictCause(int score, const std::map<Metric, Level>& levels) {
    if (const auto alert = graverAlert(score, levels)) return alert->title;
    return QCoreApplication::translate("Tolvane", "Điểm %1").arg(score);
}

// Each rule returns at once, so their order is their priority: missing readings, the disk alone,
// apps to quit, long-open sessions, any other raised level, and last the all-clear. Moving a block
// changes which advice wins when several apply.
Advice advice(const AdviceInput& input) {
    if (!input.system || !input.processesAge) return gathering();

    // Static, so that the reference below has an object to bind to when the pointer is null,
    // without building an empty snapshot on each call.
    static const ProcessSnapshot none = ProcessSnapshot::empty();
    const ProcessSnapshot& processes = input.processes ? *input.processes : none;
    const Level worstLevel = worst(input.levels);
    // The quit and long-session rules can apply while every level is ok; their advice is then
    // still shown as a warning, and as critical only when some level is.
    const Level raised = worstLevel == Level::critical ? Level::critical : Level::warning;

    // at() can't throw here, because diskAlone() is true only when the disk has an entry.
    if (diskAlone(input.levels))
        return {input.levels.at(Metric::disk), QCoreApplication::translate("Tolvane", "Ổ hệ thống sắp đầy"),
                input.explanation, QCoreApplication::translate("Tolvane", "Xem dung lượng ổ đĩa"),
                Advice::Action::reviewDisk};

    std::vector<QString> quitNames;
    uint64_t freeable = 0;
    for (const Suggestion& s : input.suggestions) {
        // Other kinds of suggestion add neither a name nor bytes, so the headline's count and its
        // amount cover the same apps.
        if (const auto* quit = std::get_if<Suggestion::Kind::QuitAll>(&s.kind.value)) {
            quitNames.push_back(QString::fromStdString(quit->candidate.name));
            freeable += s.freed;
        }
    }
    // Candidates that would free nothing are no reason for advice; the rules below then get their
    // turn.
    if (!quitNames.empty() && freeable > 0) {
        const QString minutes = QString::fromStdString(Format::number(input.thresholds.idleMinutes, 0));
        // The detail passes the names and the minutes in one arg() call, so a "%2" inside an app's
        // name isn't taken for the minutes.
        return {raised,
                QCoreApplication::translate("Tolvane", "%n mục ít hoạt động đang giữ khoảng %1", nullptr,
                                            int(quitNames.size()))
                    .arg(bytes(freeable)),
                QCoreApplication::translate("Tolvane",
                                            "%1 ít hoạt động hơn %2 phút. Hãy kiểm tra việc đang làm trước khi đóng.")
                    .arg(names(quitNames), minutes),
                QCoreApplication::translate("Tolvane", "Xem và đóng"), Advice::Action::freeRAM};
    }

    const std::vector<ClaudeCodeSession>& sessions = processes.sessions;
    const int sessionCount = static_cast<int>(sessions.size());
    const int yellow = input.thresholds.sessionsYellow;
    const std::vector<ClaudeCodeSession> longSessions = longRunningSessions(sessions, input.now);
    // The threshold counts all open sessions, but one of them must also be over a day old. With a
    // threshold of 5, six open sessions and two old ones, the headline says 2, the memory is that
    // of those two, and the detail says 6 are open.
    if (sessionCount >= yellow && !longSessions.empty())
        return {raised,
                QCoreApplication::translate("Tolvane", "%n phiên Claude Code đã mở hơn 1 ngày", nullptr,
                                            int(longSessions.size())),
                QCoreApplication::translate(
                    "Tolvane",
                    "Chúng giữ khoảng %1. Mở lâu không có nghĩa là đã xong. Hãy kiểm tra và kết thúc phiên tại nơi bạn "
                    "mở nó. Đang mở %n phiên; ngưỡng vàng là %2.",
                    nullptr, sessionCount)
                    .arg(bytes(footprint(longSessions)))
                    .arg(yellow),
                QCoreApplication::translate("Tolvane", "Xem các phiên"), Advice::Action::reviewSessions};

    if (worstLevel != Level::ok) {
        // Below the session threshold the sessions aren't singled out, and the headline is the
        // same verdict that the other views show.
        if (sessionCount < yellow)
            return {worstLevel, verdict(input.score, input.levels), input.explanation,
                    QCoreApplication::translate("Tolvane", "Xem nên đóng gì"), Advice::Action::freeRAM};
        const uint64_t held = footprint(sessions);
        const uint64_t used = input.system->memory.used();
        QString detail = input.explanation;
        // Example: with 16 GB used, the hint appears once the sessions hold more than 6.4 GB.
        // Without the test for 0, a missing usage figure would make any held memory look like the
        // cause.
        if (used > 0 && static_cast<double>(held) > sessionShareOfUsed * static_cast<double>(used))
            detail.prepend(QCoreApplication::translate("Tolvane", "Có thể liên quan đến việc máy chậm. "));
        return {
            worstLevel,
            QCoreApplication::translate("Tolvane", "Đang mở %n phiên Claude Code, giữ khoảng %1", nullptr, sessionCount)
                .arg(bytes(held)),
            detail, QCoreApplication::translate("Tolvane", "Xem nên đóng gì"), Advice::Action::freeRAM};
    }

    // Reached only when every level is ok and no earlier rule applied.
    return {Level::ok, QCoreApplication::translate("Tolvane", "Máy đang ổn"), roomText(input, processes), std::nullopt,
            Advice::Action::none};
}

} // namespace tolvane::AdviceRules
