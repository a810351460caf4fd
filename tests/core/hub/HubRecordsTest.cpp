// The hub's records: their JSON form, the lease states and the policy file.
#include "hub/HubRecords.hpp"
#include "hub/HubStateCodec.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

using namespace tolvane;

namespace {

constexpr TimePoint T0 = 1772355600; // 2026-03-01T09:00:00Z

HubState sample() {
    HubState s;
    AgentRecord a;
    a.id = "a1";
    a.tool = "Claude Code";
    a.project = "tolvane";
    a.task = "build";
    a.pid = 4242;
    a.registeredAt = T0;
    a.lastSeen = T0 + 30;
    a.mcp = ProcessIdentity{4242, 1772350000, 120000};
    a.session = ProcessIdentity{4200, 1772349000, 0};
    s.agents.push_back(a);
    AgentRecord b = a;
    b.id = "a3";
    b.task.reset();
    b.mcp.reset();
    b.session.reset();
    s.agents.push_back(b);
    s.slots.push_back(
        SlotRecord{"s2", "a1", "xcode_build", T0, T0 + 900, true, std::vector<std::string>{"Xcode build"}});
    s.slots.push_back(SlotRecord{"s5", "a3", "other", T0, T0 + 60, std::nullopt, std::nullopt});
    s.queue.push_back(QueueEntry{"a3", "gradle", T0 + 5, T0 + 65, 60});
    s.queue.push_back(QueueEntry{"a9", "docker", T0 + 7, std::nullopt, std::nullopt});
    s.messages.push_back(AgentMessage{4, "a1", std::nullopt, "hello ở đây", T0 + 10});
    s.messages.push_back(AgentMessage{6, "a3", std::string("a1"), "done", T0 + 11});
    s.released = std::vector<std::string>{"s0"};
    s.seq = 9;
    return s;
}

std::string withChange(const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json j = sample().toJSON();
    change(j);
    return j.dump();
}

} // namespace

TEST(HubRecordsTest, StateRoundTripsWithOptionalKeysLeftOut) {
    const HubState s = sample();
    const auto bytes = HubStateCodec::encode(s);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(HubStateCodec::decode(*bytes), s);
    EXPECT_EQ(bytes->find("null"), std::string::npos);
    const auto j = nlohmann::json::parse(*bytes);
    EXPECT_EQ(j.dump(), *bytes);                   // compact, keys sorted
    EXPECT_FALSE(j["messages"][0].contains("to")); // a message to everyone has no "to"
    EXPECT_FALSE(j["agents"][1].contains("task"));
    EXPECT_FALSE(j["slots"][1].contains("expiredBusy"));
    EXPECT_EQ(j["slots"][0]["acquiredAt"], "2026-03-01T09:00:00Z");
    EXPECT_EQ(j["agents"][0]["mcp"],
              (nlohmann::json{{"microseconds", 120000}, {"pid", 4242}, {"seconds", 1772350000}}));

    // Dates keep whole seconds only.
    HubState fractional = s;
    fractional.agents[0].lastSeen += 0.75;
    EXPECT_EQ(HubStateCodec::decode(*HubStateCodec::encode(fractional))->agents[0].lastSeen, s.agents[0].lastSeen);

    // A date that can't be written as a whole-second text fails the whole encoding.
    for (const auto& spoil : std::initializer_list<std::function<void(HubState&)>>{
             [](HubState& h) { h.agents[1].lastSeen = std::numeric_limits<double>::quiet_NaN(); },
             [](HubState& h) { h.slots[0].expiresAt = std::numeric_limits<double>::infinity(); },
             [](HubState& h) { h.queue[0].lastAsked = 1e15; }, [](HubState& h) { h.messages[1].at = -1e15; }}) {
        HubState spoiled = s;
        spoil(spoiled);
        EXPECT_FALSE(HubStateCodec::encode(spoiled));
    }

    // A fresh state has an empty released list; a file without the key reads it as absent.
    EXPECT_NE(HubStateCodec::encode(HubState{})->find("\"released\":[]"), std::string::npos);
    const auto noReleased = HubStateCodec::decode(withChange([](nlohmann::json& j) { j.erase("released"); }));
    ASSERT_TRUE(noReleased);
    EXPECT_FALSE(noReleased->released);
}

TEST(HubRecordsTest, DamagedStateIsRefusedAsAWhole) {
    const std::string damaged[] = {
        "",
        "{}",
        "[]",
        "{\"agents\":[]",
        withChange([](nlohmann::json& j) { j.erase("seq"); }),
        withChange([](nlohmann::json& j) { j.erase("queue"); }),
        withChange([](nlohmann::json& j) { j["slots"][0]["expiresAt"] = "2026-03-01T09:15:00.5Z"; }),
        withChange([](nlohmann::json& j) { j["slots"][0]["expiresAt"] = "2026-03-01T10:15:00+01:00"; }),
        withChange([](nlohmann::json& j) { j["agents"][0]["pid"] = "4242"; }),
        withChange([](nlohmann::json& j) { j["agents"][0]["pid"] = 4294967296LL; }), // beyond 32 bits
        withChange([](nlohmann::json& j) { j["agents"][0]["mcp"].erase("seconds"); }),
        withChange([](nlohmann::json& j) { j["messages"][0]["seq"] = 4.5; }),
        withChange([](nlohmann::json& j) { j["slots"][0]["expiredBusy"] = "yes"; }),
        withChange([](nlohmann::json& j) {
            j["released"] = {1, 2};
        }),
        withChange([](nlohmann::json& j) { j["agents"][0] = "a1"; }),
        // A sequence no writer could reach: counting on from it would overflow.
        withChange([](nlohmann::json& j) { j["seq"] = -1; }),
        withChange([](nlohmann::json& j) { j["seq"] = HubState::maxSequence + 1; }),
        withChange([](nlohmann::json& j) { j["seq"] = INT64_MAX; }),
    };
    for (const std::string& text : damaged) EXPECT_FALSE(HubStateCodec::decode(text)) << text;
    // Unknown keys are ignored.
    EXPECT_TRUE(HubStateCodec::decode(withChange([](nlohmann::json& j) { j["future"] = {{"x", 1}}; })));
    EXPECT_TRUE(HubStateCodec::decode(withChange([](nlohmann::json& j) { j["seq"] = HubState::maxSequence; })));
}

// Which of two records of one id a call would act on is a guess, and of two
// equal keys the general reader keeps the last ("slots" twice once read as an
// empty list): either is damage, on the quick route and the general one.
TEST(HubRecordsTest, AnythingStoredTwiceIsDamage) {
    const std::string plain = withChange([](nlohmann::json&) {});
    const auto twice = [&](const std::string& what, const std::string& insert) {
        std::string text = plain;
        const size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return text.insert(at + what.size(), insert);
    };
    const std::string damaged[] = {
        withChange([](nlohmann::json& j) { j["agents"][1]["id"] = "a1"; }),
        withChange([](nlohmann::json& j) { j["slots"][1]["id"] = "s2"; }),
        withChange([](nlohmann::json& j) { j["messages"][1]["seq"] = 4; }),
        withChange([](nlohmann::json& j) { j["messages"].push_back(j["messages"][0]); }),
        twice("{", R"("slots":[],)"),                          // the general reader would keep the later, full list
        plain.substr(0, plain.size() - 1) + R"(,"slots":[]})", // … or the later, empty one
        twice(R"("kind":"xcode_build")", R"(,"kind":"other")"),
        twice("{", R"("future":1,"future":2,)"), // a key no record knows, given twice
    };
    for (const std::string& text : damaged) EXPECT_FALSE(HubStateCodec::decode(text)) << text;
    // Distinct numbers in another order are no repeat.
    EXPECT_TRUE(
        HubStateCodec::decode(withChange([](nlohmann::json& j) { std::swap(j["messages"][0], j["messages"][1]); })));
}

// Where each kind of value draws the line: null counts as a missing key,
// integers are whole JSON numbers within the field's range, keys unknown to a
// record are ignored.
TEST(HubRecordsTest, FieldEdgesOfTheStateFile) {
    using Edit = std::function<void(nlohmann::json&)>;
    const std::pair<const char*, Edit> refused[] = {
        {"required text null", [](nlohmann::json& j) { j["agents"][0]["id"] = nullptr; }},
        {"required list null", [](nlohmann::json& j) { j["slots"] = nullptr; }},
        {"list as object", [](nlohmann::json& j) { j["queue"] = nlohmann::json::object(); }},
        {"record not an object", [](nlohmann::json& j) { j["queue"][0] = 1; }},
        {"seq beyond 64 bits", [](nlohmann::json& j) { j["seq"] = 9223372036854775808ULL; }},
        {"pid just beyond 32 bits", [](nlohmann::json& j) { j["agents"][0]["pid"] = 2147483648LL; }},
        {"seq with a fraction", [](nlohmann::json& j) { j["seq"] = 9.5; }},
        {"seq negative, written with a fraction", [](nlohmann::json& j) { j["seq"] = -1.0; }},
        {"seq beyond 2^53, written with a fraction", [](nlohmann::json& j) { j["seq"] = 1e17; }},
        {"optional integer as text", [](nlohmann::json& j) { j["queue"][0]["retryAfter"] = "60"; }},
        {"optional date in another form", [](nlohmann::json& j) { j["queue"][0]["lastAsked"] = "yesterday"; }},
        {"optional date as number", [](nlohmann::json& j) { j["queue"][0]["lastAsked"] = 1772355600; }},
        {"optional text as number", [](nlohmann::json& j) { j["messages"][1]["to"] = 5; }},
        {"optional list with a number",
         [](nlohmann::json& j) {
             j["slots"][0]["busyWith"] = {"x", 1};
         }},
        {"optional list as text", [](nlohmann::json& j) { j["slots"][0]["busyWith"] = "x"; }},
        {"identity as text", [](nlohmann::json& j) { j["agents"][0]["mcp"] = "4242"; }},
        {"identity field as float", [](nlohmann::json& j) { j["agents"][0]["session"]["microseconds"] = 0.5; }},
        {"identity field null", [](nlohmann::json& j) { j["agents"][0]["session"]["pid"] = nullptr; }},
        {"message date null", [](nlohmann::json& j) { j["messages"][0]["at"] = nullptr; }},
    };
    for (const auto& [what, edit] : refused) EXPECT_FALSE(HubStateCodec::decode(withChange(edit))) << what;

    const auto decoded = [](const Edit& edit) { return *HubStateCodec::decode(withChange(edit)); };
    // Optional keys that hold null read as absent.
    HubState nulls = decoded([](nlohmann::json& j) {
        j["agents"][0]["task"] = nullptr;
        j["agents"][0]["mcp"] = nullptr;
        j["slots"][0]["expiredBusy"] = nullptr;
        j["slots"][0]["busyWith"] = nullptr;
        j["queue"][0]["lastAsked"] = nullptr;
        j["queue"][0]["retryAfter"] = nullptr;
        j["messages"][1]["to"] = nullptr;
        j["released"] = nullptr;
    });
    EXPECT_FALSE(nulls.agents[0].task);
    EXPECT_FALSE(nulls.agents[0].mcp);
    EXPECT_FALSE(nulls.slots[0].expiredBusy);
    EXPECT_FALSE(nulls.slots[0].busyWith);
    EXPECT_FALSE(nulls.queue[0].lastAsked);
    EXPECT_FALSE(nulls.queue[0].retryAfter);
    EXPECT_FALSE(nulls.messages[1].to);
    EXPECT_FALSE(nulls.released);

    // The ends of the integer ranges, and keys no record knows.
    HubState edges = decoded([](nlohmann::json& j) {
        j["seq"] = HubState::maxSequence;
        j["agents"][0]["pid"] = -2147483648LL;
        j["queue"][0]["retryAfter"] = -1;
        j["agents"][0]["mcp"]["extra"] = true;
        j["messages"][0]["extra"] = {1, 2};
    });
    EXPECT_EQ(edges.seq, HubState::maxSequence);
    EXPECT_EQ(edges.agents[0].pid, -2147483648LL);
    EXPECT_EQ(edges.queue[0].retryAfter, -1);
    EXPECT_EQ(edges.agents[0].mcp, sample().agents[0].mcp);
    EXPECT_EQ(edges.messages[0], sample().messages[0]);

    // A whole number written with a fraction, by hand or by another JSON
    // writer, is that integer wherever an integer is kept.
    HubState fractions = decoded([](nlohmann::json& j) {
        j["seq"] = 9.0;
        j["agents"][0]["pid"] = 4242.0;
        j["agents"][0]["mcp"]["microseconds"] = 120000.0;
        j["queue"][0]["retryAfter"] = 60.0;
        j["messages"][0]["seq"] = 4.0;
    });
    EXPECT_EQ(fractions, sample());
}

TEST(HubRecordsTest, LeaseStates) {
    const TimePoint now = T0 + 10000;
    struct Case {
        TimePoint acquiredAt, expiresAt;
        LeaseState expected;
    };
    const Case cases[] = {
        {now - 7201, now - 10, LeaseState::overdue}, // ended 10 s ago, granted 2 h 1 s ago
        {now - 3600, now - 10, LeaseState::expired}, // granted 1 h ago
        {now - 7200, now, LeaseState::overdue},      // expiresAt == now is not active
        {now - 60, now, LeaseState::expired},        {now - 60, now + 1, LeaseState::active},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotRecord({"s1", "a1", "gradle", c.acquiredAt, c.expiresAt, {}, {}}).lease(now), c.expected);
}

TEST(HubRecordsTest, KindsAndPolicyFile) {
    EXPECT_EQ(HeavyKinds::fromRaw("npm_build"), HeavyKind::npmBuild);
    EXPECT_EQ(HeavyKinds::fromRaw("xcode"), std::nullopt);
    // Labels are user texts; a raw value the hub does not know is shown as it is.
    EXPECT_EQ(HeavyKinds::label("npm_build"), "build npm");
    EXPECT_EQ(HeavyKinds::label("tests"), "chạy test");
    EXPECT_EQ(HeavyKinds::label("xcode"), "xcode");
    for (HeavyKind kind : HeavyKinds::all) {
        EXPECT_EQ(HeavyKinds::fromRaw(HeavyKinds::rawValue(kind)), kind);
        EXPECT_EQ(HeavyKinds::isHeavy(kind), kind != HeavyKind::other);
    }

    for (auto level : AgentPolicy::allLevels) {
        const AgentPolicy policy{level, true};
        EXPECT_EQ(HubJSON::decodePolicy(*HubJSON::encode(policy)), policy);
        EXPECT_EQ(policy.allowsCoordination(), level != AgentPolicy::Level::readOnly);
    }
    EXPECT_EQ(*HubJSON::encode(AgentPolicy{}), R"({"allowOwnOrphanStopWhenShort":false,"level":"coordinate"})");
    for (const char* bad : {R"({"level":"readOnly"})", R"({"allowOwnOrphanStopWhenShort":true})",
                            R"({"level":"admin","allowOwnOrphanStopWhenShort":false})",
                            R"({"level":"readOnly","allowOwnOrphanStopWhenShort":"no"})",
                            R"({"level":null,"allowOwnOrphanStopWhenShort":false})",
                            R"({"level":"readOnly","allowOwnOrphanStopWhenShort":null})",
                            R"({"level":"readOnly","allowOwnOrphanStopWhenShort":0})",
                            R"({"level":2,"allowOwnOrphanStopWhenShort":false})", "", "[]"})
        EXPECT_FALSE(HubJSON::decodePolicy(bad)) << bad;
    EXPECT_EQ(HubJSON::decodePolicy(R"({"level":"readOnly","allowOwnOrphanStopWhenShort":true,"extra":1})"),
              (AgentPolicy{AgentPolicy::Level::readOnly, true}));
}
