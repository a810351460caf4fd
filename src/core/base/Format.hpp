// Numbers, percentages, memory sizes and durations as text, in the language
// of this process (Vietnamese "1.234,5 %" or English "1,234.5%").
#pragma once

#include <cstdint>
#include <string>

namespace tolvane::Format {

// The binary units every size in the program is shown and limited in.
inline constexpr double GB = 1073741824.0;
inline constexpr double MB = 1048576.0;
// The same units as whole byte counts, for integer arithmetic and limits.
inline constexpr uint64_t bytesPerGB = 1073741824;
inline constexpr uint64_t bytesPerMB = 1048576;

// True when this process shows English (decided once per process).
bool isEnglish();
// "%" in English, " %" in Vietnamese.
std::string percentSign();

// Grouped decimal text with exactly `digits` fraction digits, rounded half to even.
std::string number(double value, int digits);
// ratio × 100 with no fraction digits, then the percent sign; not clamped.
std::string percent(double ratio);
// Whole MB below 1 GiB, else GB with `digits` fraction digits.
std::string bytes(uint64_t count, int digits = 1);
// GiB without a unit.
std::string gbCount(uint64_t count, int digits);
// "59 giây", "2 giờ", "1 ngày 1 giờ": only the largest units, never rounded up.
std::string duration(double seconds);

// The number rule for a given language, for callers and tests that need both.
std::string number(double value, int digits, bool english);

} // namespace tolvane::Format
