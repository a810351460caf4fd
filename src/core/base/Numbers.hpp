// Locale-free number formatting and parsing for files and payloads, and
// guarded conversions from doubles to integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::Numbers {

std::string formatInteger(long long value);
std::string formatUnsigned(unsigned long long value);

// Fixed notation with exactly `decimals` digits after the point ("1.50").
// Non-finite values are written as "0".
std::string formatFixed(double value, int decimals);

// Shortest text that reads back as the same double ("0.1", "3", "1e+20").
std::string formatShortest(double value);

// Whole text must be a number; leading/trailing spaces are not accepted.
std::optional<long long> parseInteger(std::string_view text);
std::optional<unsigned long long> parseUnsigned(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

// Double → integer without undefined behaviour: NaN gives `fallback`,
// values beyond the range clamp to its ends; the fraction is truncated.
long long toInt64(double value, long long fallback = 0);
unsigned long long toUInt64(double value, unsigned long long fallback = 0);
int toInt(double value, int fallback = 0);

} // namespace tolvane::Numbers
