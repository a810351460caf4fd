// The quick state.json codec against the general JSON route: the same text
// out, the same records in, and "not mine" rather than a different answer
// for anything it does not read.
#include "hub/HubStateCodec.hpp"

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
        AgentRecord a{pick(), pick(), pick(), std::nullopt, int32_t(number()), at(), at(), std::nullopt, std::nullopt};
        if (chance()) a.task = pick();
        if (chance()) a.mcp = ProcessIdentity{int32_t(number()), number(), number()};
        if (chance()) a.session = ProcessIdentity{int32_t(number()), number(), 999999};
        s.agents.push_back(a);
    }
    for (int i = int(random() % 3); i > 0; --i) {
        SlotRecord slot{pick(), pick(), pick(), at(), at(), std::nullopt, std::nullopt};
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
        AgentMessage m{number() + 1000, pick(), std::nullopt, pick(), at()};
        if (chance()) m.to = pick();
        s.messages.push_back(m);
    }
    if (chance()) s.released.reset();
    else s.released = std::vector<std::string>{pick(), "s9"};
    s.seq = int64_t(random() % 100000);
    return s;
}

} // namespace

TEST(HubStateCodec, WritesAndReadsAsTheGeneralRoute) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const HubState state = randomState(random);
        const auto text = HubStateCodec::write(state);
        ASSERT_TRUE(text);
        ASSERT_EQ(*text, generalText(state)) << round;
        const auto read = HubStateCodec::read(*text);
        ASSERT_TRUE(read) << *text;
        EXPECT_EQ(*read, state) << *text;
        // Pretty-printed, keys as written by hand: still read, and read the same.
        const std::string pretty = state.toJSON().dump(2);
        const auto prettyRead = HubStateCodec::read(pretty);
        ASSERT_TRUE(prettyRead) << pretty;
        EXPECT_EQ(*prettyRead, *generalRead(pretty));
    }
}

// Whatever it reads, the general reader reads the same; the rest it leaves.
TEST(HubStateCodec, DamagedOrUnusualTextsAreReadAsTheGeneralRouteDoesOrLeft) {
    std::mt19937 random(11);
    const std::string alphabet = "{}[]\",:\\/ -.0123456789eEtrufalsn\x80\xC3\xA9u";
    size_t taken = 0, tried = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string text = *HubStateCodec::write(randomState(random));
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
            const auto quick = HubStateCodec::read(bytes);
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
    std::string pidWithFraction = agent;
    pidWithFraction.replace(pidWithFraction.find("\"pid\":1"), 7, "\"pid\":1.000");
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
        {R"({"seq":3,"slots":[],"queue":[],"messages":[],"agents":[)" + pidWithFraction + "]}", true},
        {R"({"agents":[],"messages":[],"queue":[],"seq":03,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"released":null,"seq":3,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":-1,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":9007199254740993,"slots":[]})", false},
        {R"({"agents":[],"messages":[],"queue":[],"seq":3,"slots":[]} x)", false},
        {R"({"agents":[{"id":"a1"}],"messages":[],"queue":[],"seq":3,"slots":[]})", false},
        {"{\"agents\":[],\"messages\":[],\"queue\":[],\"released\":[\"\xC3\x28\"],\"seq\":3,\"slots\":[]}", false},
    };
    for (const Case& c : cases) {
        const auto quick = HubStateCodec::read(c.text);
        EXPECT_EQ(bool(quick), c.quick) << c.text;
        if (quick) {
            EXPECT_EQ(*quick, *generalRead(c.text)) << c.text;
        }
    }
    EXPECT_FALSE(HubStateCodec::read(cases[0].text)->released);
    // Text that is not UTF-8 is left to the general writer, which replaces it.
    HubState state;
    state.agents.push_back(AgentRecord{"a1", "t\xFF", "p", std::nullopt, 1, T0, T0, std::nullopt, std::nullopt});
    EXPECT_FALSE(HubStateCodec::write(state));
}
