// Suggestions: idle Claude Code sessions, idle quit candidates and sessions
// whose memory grows, with their texts and the order by memory freed.
#include "processes/Suggestion.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
using test::GiB;
using test::MiB;
constexpr double idle = 1800; // 30 minutes
// A fixed clock keeps the idle arithmetic exact. An item whose lastActive is 0 has been idle for
// 100000 s, far beyond the 1800 s limit.
constexpr TimePoint now = 100000;

// The expected titles are Vietnamese and one amount has a decimal comma, so the language is set
// before each test rather than left to whatever ran earlier.
class Suggestions : public ::testing::Test {
  protected:
    void SetUp() override { Localization::setLanguage(Language::vietnamese); }
};

ClaudeCodeSession claude(uint64_t footprint, TimePoint lastActive) {
    ClaudeCodeSession s;
    s.id = "1@1";
    s.footprint = footprint;
    s.lastActive = lastActive;
    return s;
}

// Every app made here has the same pid and identity, so only the name tells them apart: it forms
// the bundle path, which the expected ids such as app:/Applications/Idle.app contain. An empty
// bundleId leaves the field untouched.
AppUsage app(std::string name, uint64_t footprint, double cpu, TimePoint lastActive, std::string bundleId = "") {
    AppUsage a;
    a.app.pid = 300;
    a.app.name = name;
    a.app.bundlePath = "/Applications/" + name + ".app";
    if (!bundleId.empty()) a.app.bundleId = bundleId;
    a.footprint = footprint;
    a.cpu = cpu;
    a.processCount = 1;
    a.lastActive = lastActive;
    a.identity = ProcessIdentity(300, 1, 0);
    return a;
}

SessionMemoryWarning warning(std::string id, std::string agent, std::optional<std::string> project, uint64_t footprint,
                             GrowthKind kind) {
    return {std::move(id), std::move(agent), std::move(project), footprint, kind};
}

std::vector<std::string> ids(const std::vector<Suggestion>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}
} // namespace

TEST_F(Suggestions, EmptySnapshotGivesNothing) {
    EXPECT_TRUE(SuggestionBuilder::from(ProcessSnapshot::empty(), idle, std::nullopt, now).empty());
}

TEST_F(Suggestions, IdleClaudeCodeSessions) {
    ProcessSnapshot s;
    // The first session is idle for exactly 1800 s and counts, the second for 95000 s; the third,
    // at 1799 s, does not. The single suggestion therefore speaks of 2 sessions and sums 400 + 600
    // = 1000 MiB.
    s.sessions = {claude(400 * MiB, now - idle), claude(600 * MiB, now - 5000), claude(GiB, now - idle + 1)};
    const auto list = SuggestionBuilder::from(s, idle, std::nullopt, now);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (Suggestion{"phien-claude", Suggestion::Kind::archiveClaudeSessions(),
                                   "Kiểm tra 2 phiên Claude Code ít hoạt động",
                                   "Ít dùng CPU trên 30 phút; có thể đang chờ phản hồi. Nếu đã xong, kết thúc tại "
                                   "nơi bạn mở phiên.",
                                   1000 * MiB}));

    // Only the 1 GiB session idle for 1799 s is left: size alone never earns a suggestion.
    s.sessions.erase(s.sessions.begin(), s.sessions.begin() + 2);
    EXPECT_TRUE(SuggestionBuilder::from(s, idle, std::nullopt, now).empty());
}

TEST_F(Suggestions, OnlyIdleUnprotectedCandidatesOfAtLeast200MiB) {
    ProcessSnapshot s;
    // Each app but the last is idle and large except for one disqualifying trait: 1 MiB too small,
    // the Claude app, frontmost, CPU at 2.0, one second too recent, or the bundle id passed as the
    // third argument. Idle sits on the accepted edges with exactly 200 MiB and exactly 1800 s, and
    // CPU just under 2.0.
    s.apps = {app("Small", 199 * MiB, 0, 0),
              app("Claude", 3 * GiB, 0, 0, "com.anthropic.claudefordesktop"),
              app("Front", 2 * GiB, 0, 0),
              app("Busy", 2 * GiB, 2.0, 0),
              app("Recent", 2 * GiB, 0, now - idle + 1),
              app("Tolvane", 2 * GiB, 0, 0, "io.tolvane"),
              app("Idle", 200 * MiB, 1.9, now - idle)};
    // Index 2 is Front. Reordering the list above would mark another app and quietly change what
    // is tested.
    s.apps[2].app.isFrontmost = true;
    const auto list = SuggestionBuilder::from(s, idle, "io.tolvane", now);
    ASSERT_EQ(ids(list), std::vector<std::string>{"app:/Applications/Idle.app"});
    EXPECT_EQ(list[0].title, "Tắt Idle");
    EXPECT_EQ(list[0].detail, "Ít dùng CPU trong 30 phút. Hãy kiểm tra trước khi đóng.");
    EXPECT_EQ(list[0].freed, 200 * MiB);
    const auto& quit = std::get<Suggestion::Kind::QuitAll>(list[0].kind.value);
    EXPECT_EQ(quit.candidate.id, "app:/Applications/Idle.app");
    EXPECT_EQ(quit.candidate.quitMethod, QuitCandidate::QuitMethod::app(ProcessIdentity(300, 1, 0), std::nullopt, {}));
}

TEST_F(Suggestions, RestartSessionsWhoseMemoryGrows) {
    ProcessSnapshot s;
    // The expected amounts are the footprint less 250 MiB: 2560 gives 2310 and 1024 gives 774. For
    // 200 MiB the result stops at 0, where an unsigned subtraction would wrap.
    s.memoryWarnings = {warning("agent:1@1", "Codex", std::nullopt, 200 * MiB, GrowthKind::growing(150 * MiB)),
                        warning("2@1", "Claude Code", "shop", 2560 * MiB, GrowthKind::large()),
                        warning("agent:3@1", "Gemini CLI", "web", GiB, GrowthKind::large())};
    const auto list = SuggestionBuilder::from(s, idle, std::nullopt, now);
    const std::string claudeDetail =
        "Gõ /exit rồi mở lại bằng claude -c để trả RAM. /clear không trả RAM. App không tự làm.";
    const std::string otherDetail = "Thoát phiên rồi mở lại để trả RAM. App không tự làm.";
    // Largest amount first, so the first warning given comes last. A large session's title shows
    // its footprint, a growing one's its growth; the advice naming /exit and claude -c goes to
    // Claude Code alone.
    const std::vector<Suggestion> expected = {
        {"phinh:2@1", Suggestion::Kind::restartSession("2@1"),
         "Claude Code (shop) chiếm " + Format::bytes(2560 * MiB, 1), claudeDetail, 2310 * MiB},
        {"phinh:agent:3@1", Suggestion::Kind::restartSession("agent:3@1"),
         "Gemini CLI (web) chiếm " + Format::bytes(GiB, 1), otherDetail, 774 * MiB},
        {"phinh:agent:1@1", Suggestion::Kind::restartSession("agent:1@1"), "Codex tăng 150 MB mỗi 10 phút", otherDetail,
         0},
    };
    EXPECT_EQ(list, expected);
    // The titles above are built with the same formatter, so this literal is what would catch a
    // change in its output.
    EXPECT_EQ(Format::bytes(2560 * MiB, 1), "2,5 GB");
}

TEST_F(Suggestions, EqualAmountsKeepTheStepOrder) {
    ProcessSnapshot s;
    // All three amounts tie at 1274 MiB, the warning because 1524 − 250 = 1274. The order must
    // then stay sessions, apps, memory warnings, whatever order the snapshot was filled in.
    s.apps = {app("Idle", 1274 * MiB, 0, 0)};
    s.memoryWarnings = {warning("agent:1@1", "Codex", std::nullopt, 1524 * MiB, GrowthKind::large())};
    s.sessions = {claude(1274 * MiB, 0)};
    EXPECT_EQ(ids(SuggestionBuilder::from(s, idle, std::nullopt, now)),
              (std::vector<std::string>{"phien-claude", "app:/Applications/Idle.app", "phinh:agent:1@1"}));
}
