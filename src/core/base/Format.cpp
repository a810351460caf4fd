// Text for numbers, percentages, sizes and durations.
#include "base/Format.hpp"

#include "base/Localization.hpp"
#include "base/Numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace tolvane::Format {

namespace {

// Rounds the decimal digits of a non-negative fixed-notation text ("1234.5678")
// to `digits` fraction digits, halves to the even neighbour, as a number
// formatter does with the shortest decimal form of the double.
std::string roundDecimal(std::string text, int digits) {
    // The text must hold plain digits with at most one '.', and no sign. With no '.' the fraction
    // is empty and only gets padded.
    const size_t point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const size_t keep = size_t(digits);
    // Enough precision already, so zeros are appended and nothing is rounded: "12" with two digits
    // gives "12.00", with none "12".
    if (fraction.size() <= keep) {
        fraction.append(keep - fraction.size(), '0');
        return fraction.empty() ? whole : whole + "." + fraction;
    }
    const char first = fraction[keep];
    const bool restNonZero = fraction.find_first_not_of('0', keep + 1) != std::string::npos;
    // Whole and kept fraction digits are joined so that a carry can run across the decimal point.
    std::string digitsText = whole + fraction.substr(0, keep);
    bool up = first > '5' || (first == '5' && restNonZero);
    // An exact half goes up only when the last kept digit is odd: with two digits, 0.125 gives
    // 0.12 and 0.375 gives 0.38.
    if (first == '5' && !restNonZero) up = (digitsText.back() - '0') % 2 == 1;
    if (up) {
        size_t i = digitsText.size();
        while (i > 0) {
            --i;
            if (digitsText[i] == '9') {
                digitsText[i] = '0';
            } else {
                ++digitsText[i];
                break;
            }
            // The carry left the first digit, so the number grows by one: "999" becomes "1000".
            if (i == 0) digitsText.insert(digitsText.begin(), '1');
        }
    }
    // Counted from the end because the carry may have lengthened the whole part: 99.96 with one
    // digit becomes "1000", split as "100.0".
    const size_t wholeLength = digitsText.size() - keep;
    std::string out = digitsText.substr(0, wholeLength);
    if (keep > 0) out += "." + digitsText.substr(wholeLength);
    return out;
}

// Expects unsigned text: a minus would count as a digit, and "-123" would gain a separator after
// the sign.
std::string grouped(const std::string& plain, char groupSeparator, char decimalSeparator) {
    const size_t point = plain.find('.');
    const std::string whole = point == std::string::npos ? plain : plain.substr(0, point);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += groupSeparator;
        out += whole[i];
    }
    if (point != std::string::npos) {
        out += decimalSeparator;
        out += plain.substr(point + 1);
    }
    return out;
}

} // namespace

bool isEnglish() { return Localization::language() == Language::english; }

std::string percentSign() { return isEnglish() ? "%" : " %"; }

std::string number(double value, int digits, bool english) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
    // roundDecimal casts the digit count to size_t, where a negative one would become a huge
    // padding length.
    if (digits < 0) digits = 0;
    if (digits > 20) digits = 20;
    char buffer[400];
    // Without a precision, to_chars writes the shortest decimal that reads back as the same
    // double, so 2.675 rounds as written, to 2.68 with two digits. The sign is taken off here and
    // put back at the end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc()) return Numbers::formatFixed(value, digits);
    const std::string rounded = roundDecimal(std::string(buffer, end), digits);
    // A negative value that rounds to nothing loses its sign: -0.4 with no digits is "0", not
    // "-0".
    const bool zero = rounded.find_first_not_of("0.") == std::string::npos;
    std::string out = grouped(rounded, english ? ',' : '.', english ? '.' : ',');
    return (value < 0 && !zero) ? "-" + out : out;
}

std::string number(double value, int digits) { return number(value, digits, isEnglish()); }

std::string percent(double ratio) { return number(ratio * 100, 0) + percentSign(); }

std::string bytes(uint64_t count, int digits) {
    // The unit is chosen before rounding, so one byte less than 1 GiB reads "1,024 MB" in English.
    if (double(count) < GB) return number(double(count) / MB, 0) + " MB";
    return number(double(count) / GB, digits) + " GB";
}

std::string gbCount(uint64_t count, int digits) { return number(double(count) / GB, digits); }

std::string duration(double seconds) {
    // Not-a-number reads as 0; beyond the 64-bit range the value is clamped.
    const long long s = Numbers::toInt64(std::trunc(seconds), 0);
    const auto n = [](long long v) { return Numbers::formatInteger(v); };
    // Each text is spelled out at its call so the translation tools find it.
    if (s < 0) return translate("TolvaneCore", "%1 giây", {n(0)});
    if (s < 60) return translate("TolvaneCore", "%1 giây", {n(s)});
    if (s < 3600) return translate("TolvaneCore", "%1 phút", {n(s / 60)});
    if (s < 86400) return translate("TolvaneCore", "%1 giờ", {n(s / 3600)});
    // Leftover minutes are dropped before this test: 89999 s is 24 whole hours and shows one day
    // alone, while 90000 s shows one day and one hour.
    if ((s / 3600) % 24 == 0) return translate("TolvaneCore", "%1 ngày", {n(s / 86400)});
    return translate("TolvaneCore", "%1 ngày %2 giờ", {n(s / 86400), n((s / 3600) % 24)});
}

} // namespace tolvane::Format
