// Suggestions of one process snapshot.
#include "processes/Suggestion.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "base/Text.hpp"

#include <algorithm>

namespace tolvane::SuggestionBuilder {

std::vector<Suggestion> from(const ProcessSnapshot& snapshot, double idleTime,
                             const std::optional<std::string>& selfIdentifier, TimePoint now) {
    std::vector<Suggestion> list;

    // Idle sessions share one suggestion carrying the sum of their whole footprints, with no
    // restartBaseline taken off. A session idle for exactly idleTime counts. One that also has a
    // memory warning appears again below, so the freed values of the list can't be added up.
    int64_t idleCount = 0;
    uint64_t idleFootprint = 0;
    for (const auto& s : snapshot.sessions) {
        if (now - s.lastActive < idleTime) continue;
        ++idleCount;
        idleFootprint += s.footprint;
    }
    if (idleCount > 0)
        list.push_back({"phien-claude", Suggestion::Kind::archiveClaudeSessions(),
                        translateCount("TolvaneCore", "Kiểm tra %n phiên Claude Code ít hoạt động", idleCount),
                        translate("TolvaneCore",
                                  "Ít dùng CPU trên %1; có thể đang chờ phản hồi. Nếu đã xong, kết thúc tại nơi "
                                  "bạn mở phiên.",
                                  {Format::duration(idleTime)}),
                        idleFootprint});

    for (auto& c : CandidateBuilder::from(snapshot, selfIdentifier)) {
        // A candidate has to pass every test: not blocked, large enough, not frontmost, quiet now
        // and idle for long enough. Written as !(cpu < idleCPU), the test drops a candidate at
        // exactly 2.0 and also one whose cpu is not a number.
        if (c.blockedReason || c.footprint < minimumQuitFootprint || c.isFrontmost || !(c.cpu < idleCPU) ||
            now - c.lastActive < idleTime)
            continue;
        Suggestion s;
        s.id = c.id;
        s.title = translate("TolvaneCore", "Tắt %1", {c.name});
        s.detail = translate("TolvaneCore", "Ít dùng CPU trong %1. Hãy kiểm tra trước khi đóng.",
                             {Format::duration(now - c.lastActive)});
        s.freed = c.footprint;
        // Moves the candidate away, so it comes after the last use of its id, name, footprint and
        // activity time.
        s.kind = Suggestion::Kind::quitAll(std::move(c));
        list.push_back(std::move(s));
    }

    for (const auto& w : snapshot.memoryWarnings) {
        const std::string label = Text::withFolder(w.agent, w.projectName);
        Suggestion s;
        s.id = "phinh:" + w.sessionID;
        s.kind = Suggestion::Kind::restartSession(w.sessionID);
        // A warning with a growth rate is titled by that rate, any other by the session's present
        // size.
        if (const auto rise = w.kind.perTenMinutes())
            s.title = translate("TolvaneCore", "%1 tăng %2 mỗi 10 phút", {label, Format::bytes(*rise, 1)});
        else s.title = translate("TolvaneCore", "%1 chiếm %2", {label, Format::bytes(w.footprint, 1)});
        s.detail = w.agent == "Claude Code"
                       ? translate("TolvaneCore", "Gõ /exit rồi mở lại bằng claude -c để trả RAM. /clear không trả "
                                                  "RAM. App không tự làm.")
                       : translate("TolvaneCore", "Thoát phiên rồi mở lại để trả RAM. App không tự làm.");
        // A 700 MB session counts 450 MB as freed. At 250 MB or less it counts 0, where the
        // unsigned subtraction would wrap, and the suggestion is still listed.
        s.freed = w.footprint > restartBaseline ? w.footprint - restartBaseline : 0;
        list.push_back(std::move(s));
    }

    // Stable, so equal amounts keep the order built above: idle sessions, then quit candidates,
    // then memory warnings.
    std::stable_sort(list.begin(), list.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.freed > b.freed; });
    return list;
}

} // namespace tolvane::SuggestionBuilder
