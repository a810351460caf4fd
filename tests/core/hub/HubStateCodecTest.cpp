// The state.json codec: its quick route against the general JSON route (the
// same text out, the same records in, and "not mine" rather than a different
// answer for anything it does not read), and every field of every record
// through both.
#include "hub/HubStateCodec.hpp"
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"
#include "HubTestSupport.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

using namespace tolvane;

namespace {

constexpr TimePoint T0 = 1772355600; // 2026-03-01T09:00:00Z

// What the general route makes of the state and of bytes.
std::string generalText(const HubState& state) {
    return state.toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<HubState> generalRead(std::string_view bytes) {
    const auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return HubState::fromJSON(value);
}

// Texts with everything a string may hold: quotes, backslashes, control
// characters, DEL, Vietnamese, an emoji.
const std::vector<std::string> texts = {"",
                                        "a1",
                                        "Claude Code",
                                        "say \"hi\"\\now",
                                        "line\nnext\ttab\r\b\f",
                                        std::string("nul\0bell\x07 del\x7F", 14),
                                        "Vi\xE1\xBB\x87t Nam \xC4\x91\xC3\xA3 xong",
                                        "\xF0\x9F\x9A\x80 rocket"};

HubState randomState(std::mt19937& random) {
    auto pick = [&] { return texts[random() % texts.size()]; };
    auto chance = [&] { return random() % 2 == 0; };
    auto at = [&] { return T0 + double(random() % 100000); };
    auto number = [&]() -> int64_t { return int64_t(random() % 2000000) - 1000; };
    HubState s;
    for (int i = int(random() % 5); i > 0; --i) {
        // Ids end in their place in the list: no id is stored twice.
        AgentRecord a{pick() + std::to_string(i),
                      pick(),
                      pick(),
                      std::nullopt,
                      int32_t(number()),
                      at(),
                      at(),
                      std::nullopt,
                      std::nullopt};
        if (chance()) a.task = pick();
        if (chance()) a.mcp = ProcessIdentity{int32_t(number()), number(), number()};
        if (chance()) a.session = ProcessIdentity{int32_t(number()), number(), 999999};
        if (a.session && chance()) a.session->ticks = uint64_t(random()) * 1000;
        s.agents.push_back(a);
    }
    for (int i = int(random() % 3); i > 0; --i) {
        SlotRecord slot{pick() + std::to_string(i), pick(), pick(), at(), at(), std::nullopt, std::nullopt};
        if (chance()) slot.expiredBusy = chance();
        if (chance()) slot.busyWith = std::vector<std::string>{pick(), pick()};
        s.slots.push_back(slot);
    }
    for (int i = int(random() % 3); i > 0; --i) {
        QueueEntry q{pick(), pick(), at(), std::nullopt, std::nullopt};
        if (chance()) q.lastAsked = at();
        if (chance()) q.retryAfter = number();
        s.queue.push_back(q);
    }
    for (int i = int(random() % 4); i > 0; --i) {
        AgentMessage m{number() + 1001, pick(), std::nullopt, pick(), at()}; // numbered from 1
        if (chance()) m.to = pick();
        s.messages.push_back(m);
    }
    if (chance()) s.released.reset();
    else s.released = std::vector<std::string>{pick(), "s9"};
    s.seq = 2000000 + int64_t(random() % 100000); // above every number the state holds
    return s;
}

// Gives every field a value of its own, walking the records' field lists:
// every optional present, every list with two elements.
class Filler {
  public:
    template <class R> R filled() {
        R record;
        fill(record);
        return record;
    }
    template <class M> void operator()(std::string_view, M& member) { fill(member); }
    template <class M> void operator()(std::string_view, M& member, HubFields::Date) { member = T0 + double(++count_); }

  private:
    template <class M> void fill(M& member) {
        if constexpr (HubFields::isOptional<M>) {
            fill(member.emplace());
        } else if constexpr (HubFields::Record<M>) {
            HubFields::fields(member, *this);
        } else if constexpr (HubFields::isRecordList<M>) {
            member.resize(2);
            for (auto& element : member) fill(element);
        } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
            member = {text(), text()};
        } else if constexpr (std::is_same_v<M, std::string>) {
            member = text();
        } else if constexpr (std::is_same_v<M, bool>) {
            member = true;
        } else {
            member = M(++count_);
        }
    }
    std::string text() {
        const int n = ++count_;
        return texts[size_t(n) % texts.size()] + std::to_string(n);
    }

    int count_ = 0;
};

template <class R> size_t listedFields() {
    R record;
    size_t count = 0;
    auto visit = [&](auto&&...) { ++count; };
    HubFields::fields(record, visit);
    return count;
}

} // namespace

// Every member of every record is in its field list: the bindings stop
// compiling when a member is added, and the counts fail while its list lags.
TEST(HubStateCodec, EveryMemberIsListed) {
    [[maybe_unused]] auto [a1, a2, a3, a4, a5, a6, a7, a8, a9] = AgentRecord{};
    [[maybe_unused]] auto [s1, s2, s3, s4, s5, s6, s7] = SlotRecord{};
    [[maybe_unused]] auto [q1, q2, q3, q4, q5] = QueueEntry{};
    [[maybe_unused]] auto [m1, m2, m3, m4, m5] = AgentMessage{};
    [[maybe_unused]] auto [h1, h2, h3, h4, h5, h6] = HubState{};
    [[maybe_unused]] auto [i1, i2, i3, i4] = ProcessIdentity{};
    EXPECT_EQ(listedFields<AgentRecord>(), 9u);
    EXPECT_EQ(listedFields<SlotRecord>(), 7u);
    EXPECT_EQ(listedFields<QueueEntry>(), 5u);
    EXPECT_EQ(listedFields<AgentMessage>(), 5u);
    EXPECT_EQ(listedFields<HubState>(), 6u);
    EXPECT_EQ(listedFields<ProcessIdentity>(), 4u);
}

// A state with every optional of every record present, stored by the hub and
// read back by both routes.
TEST(HubStateCodec, EveryFieldOfEveryRecordIsStoredThroughTheHub) {
    HubState filled = Filler().filled<HubState>();
    filled.seq = HubState::maxSequence; // above the numbers in the texts' ids
    ASSERT_TRUE(filled.sequenceSound());
    ASSERT_TRUE(filled.agents[0].mcp && filled.slots[1].busyWith && filled.queue[0].lastAsked && filled.messages[1].to);

    test::TempDir dir;
    AgentHub hub(dir.path() + "/agents", test::allAlive());
    hub.update(T0, [&](HubState& state) { state = filled; });
    const auto bytes = Files::read(hub.stateFile());
    ASSERT_TRUE(bytes);

    EXPECT_EQ(hub.read(), filled);
    EXPECT_EQ(HubStateCodec::quickWrite(filled), generalText(filled));
    EXPECT_EQ(*bytes, generalText(filled));
    EXPECT_EQ(HubStateCodec::quickRead(*bytes), filled);
    EXPECT_EQ(generalRead(*bytes), filled);
}

TEST(HubStateCodec, WritesAndReadsAsTheGeneralRoute) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const HubState state = randomState(random);
        const auto text = HubStateCodec::quickWrite(state);
        ASSERT_TRUE(text);
        ASSERT_EQ(*text, generalText(state)) << round;
        const auto read = HubStateCodec::quickRead(*text);
        ASSERT_TRUE(read) << *text;
        EXPECT_EQ(*read, state) << *text;
        // Pretty-printed, keys as written by hand: still read, and read the same.
        const std::string pretty = state.toJSON().dump(2);
        const auto prettyRead = HubStateCodec::quickRead(pretty);
        ASSERT_TRUE(prettyRead) << pretty;
        EXPECT_EQ(*prettyRead, *generalRead(pretty));
    }
}

// Plain text is taken eight bytes at a time: a byte to escape, or one that
// starts a longer character, is found wherever it stands in such a word, and
// the bytes next to those it looks for (a space, '!', '#', '[', ']', DEL) go
// as they are.
TEST(HubStateCodec, EveryByteIsFoundWhereverItStandsInALongText) {
    const std::vector<std::string> bytes = {
        "\"", "\\", std::string(1, '\0'), "\x1F", "\n", " ", "!", "#", "[", "]", "\x7F", "\xC3\xA9"};
    for (const std::string& b : bytes) {
        for (size_t length = 1; length <= 20; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string text(length, 'x');
                text.replace(at, 1, b);
                HubState state;
                state.messages.push_back(AgentMessage{1, "a1", std::nullopt, text, T0});
                state.seq = 1;
                state.released = std::vector<std::string>{text + text};
                const auto written = HubStateCodec::quickWrite(state);
                ASSERT_TRUE(written) << text;
                ASSERT_EQ(*written, generalText(state)) << text;
                ASSERT_EQ(HubStateCodec::quickRead(*written), state) << *written;
            }
        }
    }
    // Bytes JSON text can't hold raw (a control character, a byte that is not
    // UTF-8) anywhere in a long string: never read as text.
    for (const std::string b : {"\x01", "\x1F", "\xFF", "\xC3"}) {
        for (size_t at = 0; at < 20; ++at) {
            std::string text(20, 'x');
            text.replace(at, 1, b);
            const std::string json =
                R"({"agents":[],"messages":[],"queue":[],"released":[")" + text + R"("],"seq":3,"slots":[]})";
            EXPECT_FALSE(HubStateCodec::quickRead(json)) << at;
        }
    }
}

// Dates of this era are written in place, the rest as Time::iso8601 writes
// them: both the same text as the general route, and read back as it reads it.
TEST(HubStateCodec, DatesAreWrittenAsTheGeneralRouteWritesThem) {
    const TimePoint dates[] = {0,
                               0.999,
                               59,
                               86399.5,
                               951782400,  // 2000-02-29, a leap day of a century divisible by 400
                               4107456000, // 2100-02-28, the century after is not a leap year
                               4107542400, // 2100-03-01
                               1709164800, // 2024-02-29
                               1735689599, // 2024-12-31T23:59:59
                               T0 + 0.5,
                               253402300799, // 9999-12-31T23:59:59, the last in place
                               253402300800, // 10000-01-01
                               -1,
                               -62135769600, // 0001-01-01
                               -1e14,
                               1e14};
    for (const TimePoint at : dates) {
        HubState state;
        state.messages.push_back(AgentMessage{1, "a1", std::nullopt, "t", at});
        HubJSON::truncateDates(state);
        const auto written = HubStateCodec::quickWrite(state);
        ASSERT_TRUE(written) << at;
        EXPECT_EQ(*written, generalText(state)) << at;
        EXPECT_NE(written->find("\"" + Time::iso8601(at) + "\""), std::string::npos) << *written;
        EXPECT_EQ(HubStateCodec::decode(*written), generalRead(*written)) << *written;
    }
}

// Whatever it reads, the general reader reads the same; the rest it leaves.
TEST(HubStateCodec, DamagedOrUnusualTextsAreReadAsTheGeneralRouteDoesOrLeft) {
    std::mt19937 random(11);
    const std::string alphabet = "{}[]\",:\\/ -.0123456789eEtrufalsn\x80\xC3\xA9u";
    size_t taken = 0, tried = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string text = *HubStateCodec::quickWrite(randomState(random));
        for (int change = 0; change < 20; ++change) {
            std::string bytes = text;
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = alphabet[random() % alphabet.size()]; break;
            case 1: bytes.erase(at, 1 + random() % 3); break;
            case 2: bytes.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            default: bytes.resize(at); break;
            }
            ++tried;
            const auto quick = HubStateCodec::quickRead(bytes);
            if (!quick) continue;
            ++taken;
            const auto general = generalRead(bytes);
            ASSERT_TRUE(general) << bytes;
            EXPECT_EQ(*quick, *general) << bytes;
        }
    }
    EXPECT_GT(taken, 0u) << "of " << tried; // some changes keep the text readable
}

TEST(HubStateCodec, Cases) {
    const std::string agent =
        R"({"id":"a1","lastSeen":"2026-03-01T09:00:00Z","pid":1,"project":"p","registeredAt":"2026-03-01T09:00:00Z","tool":"t"})";
    // The agent with its pid written otherwise, or with an MCP server's identity.
    const auto agentWith = [&](const std::string& pid, const std::string& mcp = "") {
        std::string text = agent;
        text.replace(text.find("\"pid\":1"), 7, "\"pid\":" + pid);
        if (!mcp.empty()) text.replace(text.find("\"pid\""), 0, "\"mcp\":" + mcp + ",");
        return R"({"seq":3,"slots":[],"queue":[],"messages":[],"agents":[)" + text + "]}";
    };
    const auto identity = [](const std::string& ticks) {
        return R"({"microseconds":0,"pid":5,"seconds":1,"ticks":)" + ticks + "}";
    };
    struct Case {
        std::string text;
        bool quick; // read here; otherwise left to the general route
    };
    const Case cases[] = {
        {R"({"agents":[],"messages":[],"queue":[],"seq":3,"slots":[]})", true}, // no "released": absent
        {R"({"seq":3,"slots":[],"queue":[],"messages":[],"agents":[)" + agent + "]}", true},
        {R"({"agents":[],"messages":[{"at":"2026-03-01T09:00:00Z","from":"a1","seq":1,"text":"\u00e9\ud83d\ude80\/"}],"queue":[],"seq":3,"slots":[]})",
         true},
        {R"({"agents":[],"messages":[{"at":"2026-03-01T09:00:00Z","from":"a1","seq":1,"text":"\ud83d"}],"queue":[],"seq":3,"slots":[]})",
         false}, // a lone surrogate
        // A date with an escape in it is left to the general route.
        {R"({"agents":[],"messages":[{"at":"2026-03-01T09:00:00\u005A","from":"a1","seq":1,"text":"t"}],"queue":[],"seq":3,"slots":[]})",
         false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3,"slots":[],"extra":1})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3,"seq":4,"slots":[]})", false},
        // An integer written with zeros after the point is that integer; any
        // other fraction or an exponent is left to the general route.
        {R"({"agents":[],"messages":[],"queue":[],"seq":3.0,"slots":[]})", true},
        {R"({"agents":[],"messages":[],"queue":[],"seq":-0.00,"slots":[]})", true},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3.5,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3.,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3e0,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3.0e0,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":-1.0,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":9007199254740993.0,"slots":[]})", false},
        {agentWith("1.000"), true},
        // A narrower or unsigned member takes only what it can hold.
        {agentWith("2147483647"), true},
        {agentWith("-2147483648"), true},
        {agentWith("2147483648"), false},
        {agentWith("-2147483649"), false},
        {agentWith("1", identity("0")), true},
        {agentWith("1", identity("9223372036854775807")), true},
        {agentWith("1", identity("-1")), false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":03,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"released":null,"seq":3,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":-1,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":9007199254740993,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3,"slots":[]} x)", false},
        {R"({"agents":[{"id":"a1"}],"messages":[],"queue":[],"seq":3,"slots":[]})", false},
        {"{\"agents\":[],\"messages\":[],\"queue\":[],\"released\":[\"\xC3\x28\"],\"seq\":3,\"slots\":[]}", false},
    };
    for (const Case& c : cases) {
        const auto quick = HubStateCodec::quickRead(c.text);
        EXPECT_EQ(bool(quick), c.quick) << c.text;
        if (quick) {
            EXPECT_EQ(*quick, *generalRead(c.text)) << c.text;
        }
    }
    EXPECT_FALSE(HubStateCodec::quickRead(cases[0].text)->released);
    // Text that is not UTF-8 is left to the general writer, which replaces it.
    HubState state;
    state.agents.push_back(AgentRecord{"a1", "t\xFF", "p", std::nullopt, 1, T0, T0, std::nullopt, std::nullopt});
    EXPECT_FALSE(HubStateCodec::quickWrite(state));
}
