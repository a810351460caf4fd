// The typed JSON reader: which values count as which kind, what null and a
// missing key mean for each way of asking, and nested records.
#include "base/JSONReader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace tolvane;
using nlohmann::json;

namespace {

// One value under key "v", read the three ways: required, optional, lenient.
// Each result is "damaged", "absent" or the value read, as text.
template <typename T> std::string show(const std::optional<T>& value) {
    if (!value) return "absent";
    // Text is returned bare, without the quotes a JSON dump would add. A bool falls to the last
    // branch and is promoted to int, so true shows as "1".
    if constexpr (std::is_same_v<T, std::string>) return *value;
    else if constexpr (std::is_same_v<T, double>) return json(*value).dump();
    else return std::to_string(*value);
}

template <typename T> std::array<std::string, 3> readings(const json& v) {
    json object = json::object();
    // A discarded value leaves the key out altogether, while a null is stored under it; that keeps
    // the missing case and the null case apart.
    if (!v.is_discarded()) object["v"] = v;
    // Only Damaged becomes text here. Any other exception escapes and fails the test.
    const auto attempt = [&](auto get) -> std::string {
        try {
            return show<T>(get(JSONReader(object)));
        } catch (const JSONReader::Damaged&) {
            return "damaged";
        }
    };
    // The result of `required` is wrapped in an optional so that all three readings go through the
    // same `show`.
    return {attempt([](const JSONReader& r) { return std::optional<T>(r.required<T>("v")); }),
            attempt([](const JSONReader& r) { return r.optional<T>("v"); }),
            attempt([](const JSONReader& r) { return r.lenient<T>("v"); })};
}

// Stands for a key that isn't there. No JSON text holds a discarded value, so it can't be mistaken
// for a real case.
const json missing = json(json::value_t::discarded);

struct Point {
    int64_t x = 0;
    std::optional<std::string> label;
    static std::optional<Point> fromJSON(const json& value) {
        // A Damaged thrown by either read inside the lambda comes out of `decode` as an empty
        // optional, which is how a bad record is reported to the caller.
        return JSONReader::decode(value, [](const JSONReader& r) {
            return Point{r.required<int64_t>("x"), r.optional<std::string>("label")};
        });
    }
    bool operator==(const Point&) const = default;
};

} // namespace

TEST(JSONReader, EachKindAndEachWayOfAsking) {
    using R = std::array<std::string, 3>;
    // Missing and null are the same for every kind.
    EXPECT_EQ(readings<std::string>(missing), (R{"damaged", "absent", "absent"}));
    EXPECT_EQ(readings<std::string>(nullptr), (R{"damaged", "absent", "absent"}));
    EXPECT_EQ(readings<int64_t>(nullptr), (R{"damaged", "absent", "absent"}));

    // The order in each row is required, optional, lenient. A value of the wrong kind is damage to
    // the first two and merely absent to the third; `optional` forgives only a missing key or a
    // null.
    EXPECT_EQ(readings<std::string>("x"), (R{"x", "x", "x"}));
    EXPECT_EQ(readings<std::string>(5), (R{"damaged", "damaged", "absent"}));
    EXPECT_EQ(readings<bool>(true), (R{"1", "1", "1"}));
    // No conversion between kinds: neither the number 1 nor the text "true" counts as a bool.
    EXPECT_EQ(readings<bool>(1), (R{"damaged", "damaged", "absent"}));
    EXPECT_EQ(readings<bool>("true"), (R{"damaged", "damaged", "absent"}));
}

TEST(JSONReader, IntegersAreWholeJSONNumbersWithinTheirTypeHoweverWritten) {
    struct Case {
        json value;
        bool int32, int64, uint64;
    };
    // The rows sit on both sides of each type's limits. Doubles need care at the top: 2^63 - 1 has
    // no exact double and rounds to 2^63, so a check against the converted maximum would let 2^63
    // into int64. Here 2^63 fits only uint64, 2^64 fits nothing, and -2^63 is still a valid int64.
    // Negative zero counts as 0, even for the unsigned type.
    const Case cases[] = {
        {0, true, true, true},
        {-1, true, true, false},
        {2147483647, true, true, true},
        {2147483648LL, false, true, true},
        {-2147483648LL, true, true, false},
        {-2147483649LL, false, true, false},
        {9223372036854775807LL, false, true, true},
        {9223372036854775808ULL, false, false, true},
        {18446744073709551615ULL, false, false, true},
        {std::numeric_limits<int64_t>::min(), false, true, false},
        // A whole number written with a fraction or an exponent is that integer.
        {5.0, true, true, true},
        {-5.0, true, true, false},
        {-0.0, true, true, true},
        {4e2, true, true, true},
        {2147483647.0, true, true, true},
        {2147483648.0, false, true, true},
        {-2147483648.0, true, true, false},
        {-2147483649.0, false, true, false},
        {9223372036854775808.0, false, false, true}, // 2^63
        {-9223372036854775808.0, false, true, false},
        {18446744073709551616.0, false, false, false}, // 2^64
        {1e300, false, false, false},
        {5.5, false, false, false},
        {-0.5, false, false, false},
        {std::numeric_limits<double>::infinity(), false, false, false},
        {std::nan(""), false, false, false},
        {"5", false, false, false},
        {true, false, false, false},
        {json::array({5}), false, false, false},
    };
    // `dump` writes infinity and NaN as null, so a failure message saying "null" means one of
    // those rows.
    for (const Case& c : cases) {
        EXPECT_EQ(JSONValue::As<int32_t>::from(c.value).has_value(), c.int32) << c.value.dump();
        EXPECT_EQ(JSONValue::As<int64_t>::from(c.value).has_value(), c.int64) << c.value.dump();
        EXPECT_EQ(JSONValue::As<uint64_t>::from(c.value).has_value(), c.uint64) << c.value.dump();
    }
    // The table checks only whether a value is accepted; these lines check that it arrives
    // unchanged, at the limits above all. The minimum comes from numeric_limits because
    // 9223372036854775808 doesn't fit a signed literal that could then be negated.
    EXPECT_EQ(JSONValue::As<int64_t>::from(json(std::numeric_limits<int64_t>::min())),
              std::numeric_limits<int64_t>::min());
    EXPECT_EQ(JSONValue::As<uint64_t>::from(json(18446744073709551615ULL)), 18446744073709551615ULL);
    EXPECT_EQ(JSONValue::As<int>::from(json(-7)), -7);
    EXPECT_EQ(JSONValue::As<int32_t>::from(json(-4.0)), -4);
    EXPECT_EQ(JSONValue::As<int64_t>::from(json(-9223372036854775808.0)), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(JSONValue::As<uint64_t>::from(json(9223372036854775808.0)), 9223372036854775808ULL);
    // Goes through the parser, so a fraction of zeros in real text is covered as well as doubles
    // built in memory.
    EXPECT_EQ(JSONValue::As<int64_t>::from(*JSONReader::parse("4.000")), 4);
}

TEST(JSONReader, NumbersAreFiniteAndTakeIntegersToo) {
    EXPECT_EQ(JSONValue::As<double>::from(json(1.5)), 1.5);
    EXPECT_EQ(JSONValue::As<double>::from(json(-3)), -3.0);
    // 2^64 - 1 has no exact double. Both the conversion and the literal round to 2^64, so the two
    // sides are equal.
    EXPECT_EQ(JSONValue::As<double>::from(json(18446744073709551615ULL)), 18446744073709551615.0);
    // JSON text can't spell NaN or infinity, but a value built in memory can hold them, so the
    // reader has to refuse them itself.
    for (const json& bad : {json(std::nan("")), json(std::numeric_limits<double>::infinity()),
                            json(-std::numeric_limits<double>::infinity()), json("1.5"), json(false), json(nullptr)})
        EXPECT_FALSE(JSONValue::As<double>::from(bad)) << bad.dump();
}

TEST(JSONReader, ListsDatesAndRecords) {
    const json doc = json::parse(R"({
        "names": ["a", "b"], "mixed": ["a", 1], "empty": [], "text": "a",
        "at": "2026-03-01T09:00:00Z", "fraction": "2026-03-01T09:00:00.5Z", "offset": "2026-03-01T09:00:00+00:00",
        "point": {"x": 3, "label": "p"}, "badPoint": {"x": "3"},
        "points": [{"x": 1}, {"x": 2, "label": null, "more": true}], "somePoints": [{"x": 1}, 7]
    })");
    const JSONReader r(doc);
    // An empty list is a value of its own, not an absent one.
    EXPECT_EQ(r.required<std::vector<std::string>>("names"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.required<std::vector<std::string>>("empty"), std::vector<std::string>{});
    // One wrong element damages the whole list, and the lenient reading then gives no list at all
    // instead of keeping just the "a".
    EXPECT_THROW(r.required<std::vector<std::string>>("mixed"), JSONReader::Damaged);
    EXPECT_THROW(r.optional<std::vector<std::string>>("text"), JSONReader::Damaged);
    EXPECT_FALSE(r.lenient<std::vector<std::string>>("mixed"));

    EXPECT_EQ(r.date("at"), 1772355600);
    EXPECT_EQ(r.optionalDate("at"), 1772355600);
    EXPECT_EQ(r.optionalDate("nothing"), std::nullopt);
    // "offset" names the same instant as "at", yet only whole seconds ending in Z are taken.
    // "nothing" is damage here because `date` requires its key; `optionalDate` lets it be absent.
    for (const char* key : {"fraction", "offset", "names", "nothing"})
        EXPECT_THROW(r.date(key), JSONReader::Damaged) << key;
    EXPECT_THROW(r.optionalDate("offset"), JSONReader::Damaged);

    EXPECT_EQ(r.record<Point>("point"), (Point{3, "p"}));
    // The nested `fromJSON` returns no value for the bad "x", and `record` turns that back into
    // Damaged for the outer reader.
    EXPECT_THROW(r.record<Point>("badPoint"), JSONReader::Damaged);
    EXPECT_THROW(r.record<Point>("text"), JSONReader::Damaged);
    EXPECT_EQ(r.optionalRecord<Point>("nothing"), std::nullopt);
    // The second point shows that an unknown key is ignored and that a null label equals a missing
    // one.
    EXPECT_EQ(r.records<Point>("points"), (std::vector<Point>{{1, {}}, {2, {}}}));
    EXPECT_THROW(r.records<Point>("somePoints"), JSONReader::Damaged);
    EXPECT_THROW(r.records<Point>("point"), JSONReader::Damaged); // an object is not a list
    EXPECT_EQ(r.optionalRecords<Point>("nothing"), std::nullopt);
    // Another reading function than T::fromJSON.
    const auto xOnly = [](const json& v) {
        // The elements of "points" are objects, not integers, so this returns no value for them
        // and `records` throws.
        return v.is_number_integer() ? std::optional<int>(v.get<int>()) : std::nullopt;
    };
    EXPECT_THROW(r.records<int>("points", xOnly), JSONReader::Damaged);
    // "at" holds text, but the function given accepts anything, so the read succeeds: what counts
    // as a record is decided by that function alone.
    EXPECT_EQ(r.record<int>("at", [](const json&) { return std::optional<int>(1); }), 1);
}

TEST(JSONReader, DecodeTurnsDamageIntoNoValue) {
    EXPECT_EQ(Point::fromJSON(json::parse(R"({"x": 1})")), (Point{1, {}}));
    // In order: a fraction, a label of the wrong kind, a missing required key, then three values
    // that aren't objects.
    for (const char* bad : {R"({"x": 1.5})", R"({"x": 1, "label": 2})", R"({})", "[]", "null", "1"})
        EXPECT_FALSE(Point::fromJSON(json::parse(bad))) << bad;
    // Outside `decode` nothing catches the exception, so building a reader over a list throws
    // directly.
    EXPECT_THROW(JSONReader(json::array()), JSONReader::Damaged);

    EXPECT_EQ(JSONReader::parse(R"({"a":1})"), json::parse(R"({"a":1})"));
    // Nothing, an unfinished object, a number beyond the range of double and text after the value
    // all give no result instead of an exception.
    for (const char* bad : {"", "{", "1e400", "{\"a\":1}x"}) EXPECT_FALSE(JSONReader::parse(bad)) << bad;
}
