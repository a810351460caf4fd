// The machine status record and its file form.
#include "hub/MachineStatus.hpp"
#include "HubTestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

using namespace tolvane;

namespace {

// The sample with its optional lists and window filled too.
MachineStatus full() {
    MachineStatus s = test::sampleStatus(1772357400); // 2026-03-01T09:30:00Z
    // The list texts are free-form, so the decimal comma in "1,5 GB" has to come back from a round
    // trip exactly as it went in.
    s.topGroups = {"Claude: 1,5 GB", "Docker: 512 MB"};
    s.agentSessions = {"claude (tolvane): 300 MB"};
    s.windowSeconds = 1;
    return s;
}

} // namespace

TEST(MachineStatus, RoundTripsAndLeavesAbsentFieldsOut) {
    const MachineStatus s = full();
    const auto bytes = MachineStatusJSON::encode(s);
    ASSERT_TRUE(bytes);
    // The date is stored as UTC text in whole seconds, not as the number: 1772357400 is written as
    // 09:30:00Z.
    EXPECT_NE(bytes->find("\"measuredAt\":\"2026-03-01T09:30:00Z\""), std::string::npos);
    EXPECT_EQ(MachineStatusJSON::decode(*bytes), s);

    // All five optionals are emptied at once. An absent one must leave its key out altogether, so
    // neither "null" nor the key's name may appear in the text.
    MachineStatus bare = s;
    bare.swapMBPerMin.reset();
    bare.pressure.reset();
    bare.healthScore.reset();
    bare.strained.reset();
    bare.windowSeconds.reset();
    const auto bareBytes = MachineStatusJSON::encode(bare);
    ASSERT_TRUE(bareBytes);
    EXPECT_EQ(bareBytes->find("null"), std::string::npos);
    for (const char* key : {"swapMBPerMin", "pressure", "healthScore", "strained", "windowSeconds"})
        EXPECT_EQ(bareBytes->find(key), std::string::npos) << key;
    EXPECT_EQ(MachineStatusJSON::decode(*bareBytes), bare);
}

TEST(MachineStatus, RefusesDamagedFilesAndNonFiniteNumbers) {
    const nlohmann::json good = full().toJSON();
    // Each case changes a fresh copy of a valid record, so changes never add up. A key the record
    // lacks is added, which the unknown key below relies on.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        copy[key] = std::move(value);
        return copy.dump();
    };
    auto without = [&](const char* key) {
        nlohmann::json copy = good;
        copy.erase(key);
        return copy.dump();
    };
    // The first three fail as a whole: no text, an array, an unclosed object. Later ones break a
    // field: a required key gone, a date with a fraction or an offset in place of Z, a number
    // given as text, a score that is not whole. The explicit length 7 keeps the NUL after
    // "normal", so a comparison that stopped at the NUL would wrongly accept it.
    const std::string bad[] = {
        "",
        "[]",
        "{",
        without("measuredAt"),
        without("topGroups"),
        without("profile"),
        with("measuredAt", "2026-03-01T09:30:00.5Z"),
        with("measuredAt", "2026-03-01T09:30:00+00:00"),
        with("ramTotalGB", "8"),
        with("strained", 1),
        with("healthScore", 64.5),
        with("topGroups", {1, 2}),
        R"({"measuredAt":"2026-03-01T09:30:00Z","ramTotalGB":1e400})",
        // Agents read the pressure as it stands: only the three levels are a status.
        with("pressure", "bogus"),
        with("pressure", ""),
        with("pressure", std::string("normal\0", 7)),
        with("pressure", "\xF0\x9F\x94\xA5"),
        with("pressure", "Normal"),
    };
    for (const std::string& text : bad) EXPECT_FALSE(MachineStatusJSON::decode(text)) << text;
    // A missing pressure is accepted although an unknown level is refused: absent and wrong are
    // different answers.
    EXPECT_TRUE(MachineStatusJSON::decode(without("pressure"))); // optional
    for (const char* level : {"normal", "warning", "critical"})
        EXPECT_TRUE(MachineStatusJSON::decode(with("pressure", level))) << level;
    EXPECT_TRUE(MachineStatusJSON::decode(with("unknownKey", 5)));

    // JSON has no form for NaN or infinity, and the library would dump them as null. For an
    // optional such as windowSeconds that null would read back as absent, so encoding has to fail
    // instead.
    MachineStatus nan = full();
    nan.swapUsedGB = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(MachineStatusJSON::encode(nan));
    MachineStatus inf = full();
    inf.windowSeconds = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(MachineStatusJSON::encode(inf));
}

TEST(MachineStatus, FieldEdges) {
    const nlohmann::json good = full().toJSON();
    // This one returns the JSON value rather than its text, because NaN and infinity would already
    // have become null in a dump.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        copy[key] = std::move(value);
        return copy;
    };
    // Null is refused for a required field and inside a list. 9223372036854775808 is 2^63, one
    // more than a signed 64-bit integer holds, so it must be refused and not wrap to a negative
    // score.
    const std::pair<const char*, nlohmann::json> refused[] = {
        {"source", nullptr},
        {"measuredAt", nullptr},
        {"topGroups", nullptr},
        {"agentSessions", {"a", nullptr}},
        {"swapMBPerMin", "21"},
        {"windowSeconds", true},
        {"pressure", 2},
        {"healthScore", "64"},
        {"healthScore", 9223372036854775808ULL},
        {"strained", "true"},
        {"ramUsedPercent", std::numeric_limits<double>::quiet_NaN()},
        {"swapMBPerMin", std::numeric_limits<double>::infinity()},
    };
    for (const auto& [key, value] : refused)
        EXPECT_FALSE(MachineStatus::fromJSON(with(key, value))) << key << " " << value.dump();

    // Null optionals read as absent; integers stand in for decimals; the integer
    // range ends are kept.
    auto nulls = good;
    for (const char* key : {"swapMBPerMin", "pressure", "healthScore", "strained", "windowSeconds"})
        nulls[key] = nullptr;
    const auto bare = MachineStatus::fromJSON(nulls);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->swapMBPerMin || bare->pressure || bare->healthScore || bare->strained || bare->windowSeconds);
    EXPECT_EQ(MachineStatus::fromJSON(with("ramTotalGB", 16))->ramTotalGB, 16.0);
    EXPECT_EQ(MachineStatus::fromJSON(with("healthScore", -5))->healthScore, -5);
    // The largest signed value is held as unsigned here and still fits, one below the refused case
    // above.
    EXPECT_EQ(MachineStatus::fromJSON(with("healthScore", 9223372036854775807ULL))->healthScore, 9223372036854775807LL);
    EXPECT_FALSE(MachineStatus::fromJSON(nlohmann::json::array()));
}

TEST(MachineStatus, DataAgeAndStrain) {
    MachineStatus s;
    s.measuredAt = 1000;
    // Age comes in whole seconds, rounded to the nearest: 1.5 gives 2 and 1.4 gives 1. A reading 2
    // seconds ahead of the clock gives 0, not -2.
    EXPECT_EQ(s.dataAge(1000), 0);
    EXPECT_EQ(s.dataAge(1001.5), 2);
    EXPECT_EQ(s.dataAge(1001.4), 1);
    EXPECT_EQ(s.dataAge(998), 0); // stamped in the future

    using S = std::optional<std::string>;
    using R = std::optional<double>;
    // With neither pressure nor rate the answer is unknown, not false. Either one alone is enough
    // to decide, and a rate equal to the limit of 20 already counts as strain, even under normal
    // pressure.
    EXPECT_EQ(MachineStatus::strainedFrom(S{}, R{}, 20), std::nullopt);
    EXPECT_EQ(MachineStatus::strainedFrom(S{"normal"}, R{}, 20), false);
    EXPECT_EQ(MachineStatus::strainedFrom(S{"warning"}, R{}, 20), true);
    EXPECT_EQ(MachineStatus::strainedFrom(S{"normal"}, R{20}, 20), true);
    EXPECT_EQ(MachineStatus::strainedFrom(S{"normal"}, R{19}, 20), false);
    EXPECT_EQ(MachineStatus::strainedFrom(S{}, R{19}, 20), false);
}
