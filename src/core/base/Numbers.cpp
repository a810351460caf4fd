// Locale-free number formatting and parsing (std::to_chars / std::from_chars).
#include "base/Numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace tolvane::Numbers {

// Turns numbers into text and back through the charconv functions, and narrows doubles to integers
// within range. The formatters write into a stack buffer and copy out the part that was written.
// The parsers share one template that insists on consuming the whole text, and the conversions
// test the ends of the range before they cast. No function keeps state between calls.
std::string formatInteger(long long value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

std::string formatUnsigned(unsigned long long value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    if (value == 0) value = 0; // no "-0.00"
    // The largest double has 309 digits before the point, which leaves about 200 characters for
    // the sign, the point and the decimals.
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    std::string out(buf, end);
    // "-0.0" after rounding a tiny negative value reads as zero.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string formatShortest(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

template <typename T> static std::optional<T> parseWhole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // std::from_chars takes no leading plus, so it is stripped here; a lone "+" leaves an empty
    // text, which then fails to parse.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt; // "+-1" is no number
    }
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow shows in ec and leftovers in ptr: "12x" parses 12 but stops at the x, so it is
    // refused.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<long long> parseInteger(std::string_view text) { return parseWhole<long long>(text); }
std::optional<unsigned long long> parseUnsigned(std::string_view text) {
    if (!text.empty() && text.front() == '-') return std::nullopt;
    return parseWhole<unsigned long long>(text);
}
std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }

long long toInt64(double value, long long fallback) {
    // NaN fails both comparisons below and would reach the cast, so it must be caught first.
    if (std::isnan(value)) return fallback;
    // As a double this literal is 2^63, one past the maximum, hence >=; the next double below it
    // fits.
    if (value >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return (long long)value;
}

unsigned long long toUInt64(double value, unsigned long long fallback) {
    if (std::isnan(value)) return fallback;
    if (value <= 0) return 0;
    // Here too the literal rounds up, to 2^64.
    if (value >= 18446744073709551615.0) return std::numeric_limits<unsigned long long>::max();
    return (unsigned long long)value;
}

int toInt(double value, int fallback) {
    if (std::isnan(value)) return fallback;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return (int)value;
}

} // namespace tolvane::Numbers
