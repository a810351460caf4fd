// The heavy-job advice: every rule in order (first match wins), with its exact
// reason text, retry time and confidence.
#include "hub/HeavyJobAdvisor.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Builds a status in which only pressure and swap rate vary. Passing {} for either leaves that
// optional empty, so a row can express a missing reading separately from having no status at all.
MachineStatus status(std::optional<std::string> pressure, std::optional<double> swap) {
    MachineStatus s;
    s.measuredAt = 1000;
    s.source = "app";
    s.pressure = std::move(pressure);
    s.swapMBPerMin = swap;
    return s;
}

// The swap limits expected in the table belong to this profile: 999 MB/min still gives go, 1500
// and 2999 give wait, 3000 gives no.
const OptimizationProfile gb8 = OptimizationProfile::make(OptimizationProfile::Tier::gb8, false, 8);

// The defaults mean no holders, nobody queued and no busy holder, so a row names just the inputs
// its rule needs. Each holder is a label with the seconds left on its lease.
CanStartAdvice advise(HeavyKind kind, std::optional<MachineStatus> s, std::vector<HeavyHolder> holders = {},
                      long long queueAhead = 0, std::optional<std::string> busy = std::nullopt) {
    return HeavyJobAdvisor::advise(kind, s, gb8, holders, queueAhead, busy, 0);
}

const std::string goNormalZero = "Pressure normal, swap 0 MB/min, no other heavy job reserved.";

} // namespace

// Rows that satisfy several rules at once pin the order. The docker row has a busy holder, a lease
// with 100 s left and a queue of 3, yet expects the busy text; the row with holder h and a queue
// of 2 expects the holder text. Moving a rule in the advisor shows up in such rows.
TEST(HeavyJobAdvisor, EachRuleInOrderWithItsExactText) {
    using K = HeavyKind;
    const struct {
        const char* name;
        CanStartAdvice got;
        // In order: decision, reason, retry seconds, confidence; {} means absent. Numbers in the
        // text are cut, not rounded: 12.7 MB/min reads 12, and 1000 s reads 16 min. For a holder
        // the retry follows the time left within 30 to 300 s: 25 gives 30, 90 stays 90, 1000 gives
        // 300. Of two leases ending together, the one listed first is named.
        CanStartAdvice want;
    } cases[] = {
        {"no status",
         advise(K::xcodeBuild, std::nullopt),
         {"unknown", "No machine data (Tolvane status unavailable).", {}, {}}},
        {"status without pressure and rate",
         advise(K::xcodeBuild, status({}, {})),
         {"unknown", "No machine data (Tolvane status unavailable).", {}, {}}},
        {"critical pressure stops even light jobs",
         advise(K::other, status("critical", 12.7)),
         {"no",
          "The Mac is badly short of RAM (pressure critical, swap 12 MB/min). Close sessions or apps first.",
          120,
          {}}},
        {"severe swap rate",
         advise(K::gradle, status("normal", 3000)),
         {"no",
          "The Mac is badly short of RAM (pressure normal, swap 3000 MB/min). Close sessions or apps first.",
          120,
          {}}},
        {"rising swap rate",
         advise(K::gradle, status("normal", 2999)),
         {"wait", "The Mac is strained (pressure normal, swap 2999 MB/min).", 60, {}}},
        {"below rising rate",
         advise(K::gradle, status("normal", 999)),
         {"go", "Pressure normal, swap 999 MB/min, no other heavy job reserved.", {}, {}}},
        {"busy holder before other holders",
         advise(K::docker, status("normal", 0), {{"codex (web)", 100}}, 3, "claude (app)"),
         {"wait",
          "A heavy job of claude (app) is still running (its slot time is up; after 2 hours it is shown to the "
          "user, who may release the slot).",
          60,
          {}}},
        {"light job ignores busy holder, holders, queue and strain",
         advise(K::other, status("warning", 0), {{"x", 10}}, 2, "y"),
         {"go", "Pressure warning, swap 0 MB/min, no other heavy job reserved.", {}, {}}},
        {"holder with 25 s left",
         advise(K::tests, status("normal", 0), {{"codex (web)", 25}}),
         {"wait", "codex (web) holds the heavy-job slot (0 min left).", 30, {}}},
        {"holder with 1000 s left",
         advise(K::tests, status("normal", 0), {{"codex (web)", 1000}}),
         {"wait", "codex (web) holds the heavy-job slot (16 min left).", 300, {}}},
        {"holder whose lease ends first is named",
         advise(K::tests, status("normal", 0), {{"a", 600}, {"b", 400}, {"c", 400}}),
         {"wait", "b holds the heavy-job slot (6 min left).", 300, {}}},
        {"queue ahead",
         advise(K::npmBuild, status("normal", 0), {}, 2),
         {"wait", "2 agent(s) are waiting before you; you would be number 3.", 60, {}}},
        {"holders before queue",
         advise(K::npmBuild, status("normal", 0), {{"h", 90}}, 2),
         {"wait", "h holds the heavy-job slot (1 min left).", 90, {}}},
        {"warning pressure",
         advise(K::swiftBuild, status("warning", 5)),
         {"wait", "The Mac is strained (pressure warning, swap 5 MB/min).", 60, {}}},
        {"go", advise(K::simulator, status("normal", 0)), {"go", goNormalZero, {}, {}}},
        {"no rate: low confidence",
         advise(K::xcodeBuild, status("normal", {})),
         {"go", "Pressure normal, swap: not measured yet, no other heavy job reserved.", {}, "low"}},
        {"no pressure: rules still use the rate",
         advise(K::xcodeBuild, status({}, 1500)),
         {"wait", "The Mac is strained (pressure unknown, swap 1500 MB/min).", 60, "low"}},
    };
    // Compares all the fields together, so a reworded reason fails too; a failing row does not
    // stop the later ones.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name << ": " << c.got.reason;
}

TEST(HeavyJobAdvisor, ProfileRatesDecideAndCapacityIsOne) {
    const auto gb24 = OptimizationProfile::make(OptimizationProfile::Tier::gb24Plus, true, 8);
    // The same 3000 MB/min is a no under the gb8 profile, which shows that the limits come from
    // the profile passed in.
    EXPECT_EQ(HeavyJobAdvisor::advise(HeavyKind::docker, status("normal", 3000), gb24, {}, 0, {}, 0).decision, "wait");
    EXPECT_EQ(HeavyJobAdvisor::advise(HeavyKind::docker, status("normal", 6000), gb24, {}, 0, {}, 0).decision, "no");
    EXPECT_EQ(HeavyJobAdvisor::capacity(gb8), 1);
    // The larger tier still gets a single heavy-job slot.
    EXPECT_EQ(HeavyJobAdvisor::capacity(gb24), 1);
}

// Absent optionals must vanish from the object rather than appear as null.
TEST(HeavyJobAdvisor, JSONLeavesOutAbsentFields) {
    EXPECT_EQ(toJSON(CanStartAdvice{"go", "r", {}, {}}).dump(), R"({"decision":"go","reason":"r"})");
    // The strings are compared exactly, and nlohmann's default object sorts its keys, so
    // confidence comes first here although it is the last field of the struct.
    EXPECT_EQ(toJSON(CanStartAdvice{"wait", "r", 60, "low"}).dump(),
              R"({"confidence":"low","decision":"wait","reason":"r","retryAfterSeconds":60})");
}
