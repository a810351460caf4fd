// Time points of the stored formats and the one ISO-8601 formatter they share.
#include "base/Time.hpp"

#include "base/Numbers.hpp"

#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace tolvane::Time {

// Converts between seconds since 1970 and calendar text along two separate paths. The UTC path
// does its own day arithmetic: iso8601() and parseISO8601() go through the civil-date helpers and
// never consult a time zone. The local path leaves zone and daylight-saving rules to localtime_r
// and mktime, so its results depend on the process's time zone. Parsers on both paths read fixed
// columns through digits() and reject impossible dates by converting them and comparing the
// result.
TimePoint now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), and back.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, so a leap day is the last day of
    // its year and shifts no other month.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Months run from March = 0 to February = 11. For 1970-01-01 the year is 1969, era 4, yoe 369,
    // doy 306 and doe 135080, so the result is 584388 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to land in the era
    // below.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing: the era's last day, 146096, gives 145999 / 365 =
    // 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Signs and spaces fail too, and `out` is written only on success.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

std::string pad(long long v, int width) {
    std::string s = Numbers::formatInteger(v < 0 ? -v : v);
    while ((int)s.size() < width) s.insert(s.begin(), '0');
    // The sign comes on top of the width: -5 at width 4 gives "-0005".
    if (v < 0) s.insert(s.begin(), '-');
    return s;
}

std::string format(TimePoint t, const char* pattern) {
    if (!std::isfinite(t)) t = 0;
    const double floored = std::floor(t);
    // Checked before the cast, as converting a double that time_t can't hold is undefined.
    if (floored < -1e15 || floored > 1e15) return {};
    time_t secs = time_t(floored);
    tm parts{};
    localtime_r(&secs, &parts);
    char buf[128];
    // strftime returns 0 when the text doesn't fit, which gives an empty string.
    const size_t n = strftime(buf, sizeof buf, pattern, &parts);
    return std::string(buf, n);
}

} // namespace

std::string iso8601(TimePoint t) {
    if (!std::isfinite(t)) t = 0;
    const long long secs = (long long)std::floor(t);
    long long days = secs / 86400;
    long long rem = secs % 86400;
    // Second -1 divides into day 0, remainder -1; this makes it day -1, 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    long long y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    std::string out;
    out.reserve(20);
    out += pad(y, 4);
    out += '-';
    out += pad(m, 2);
    out += '-';
    out += pad(d, 2);
    out += 'T';
    out += pad(rem / 3600, 2);
    out += ':';
    out += pad(rem / 60 % 60, 2);
    out += ':';
    out += pad(rem % 60, 2);
    out += 'Z';
    return out;
}

std::optional<TimePoint> parseISO8601(std::string_view s) {
    int y, mo, d, h, mi, se;
    // Also makes the fixed indexes below valid.
    if (s.size() < 20) return std::nullopt;
    if (!digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' || !digits(s, 8, 2, d) ||
        (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) ||
        s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    // Second 60 passes and yields the same value as second 0 of the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    size_t pos = 19;
    double fraction = 0;
    if (pos < s.size() && s[pos] == '.') {
        size_t start = ++pos;
        double scale = 0.1;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            fraction += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    std::string_view zone = s.substr(pos);
    if (zone != "Z" && zone != "z" && zone != "+00:00") return std::nullopt;
    const long long days = daysFromCivil(y, unsigned(mo), unsigned(d));
    // Reject dates such as 02-31 that do not round-trip.
    long long cy;
    unsigned cm, cd;
    civilFromDays(days, cy, cm, cd);
    if (cy != y || int(cm) != mo || int(cd) != d) return std::nullopt;
    return double(days * 86400 + h * 3600 + mi * 60 + se) + fraction;
}

std::optional<TimePoint> parseISO8601Strict(std::string_view s) {
    // The length is tested first, so the indexes are valid; lowercase "t" and "z" are refused
    // here.
    if (s.size() != 20 || s[10] != 'T' || s[19] != 'Z') return std::nullopt;
    return parseISO8601(s);
}

std::string formatLocal(TimePoint t, const char* pattern) { return format(t, pattern); }

std::string localDay(TimePoint t) { return formatLocal(t, "%Y-%m-%d"); }
std::string localStamp(TimePoint t) { return formatLocal(t, "%Y%m%d-%H%M%S"); }

TimePoint startOfLocalDay(TimePoint t) {
    if (!std::isfinite(t)) return t;
    time_t secs = time_t(std::floor(t));
    tm parts{};
    localtime_r(&secs, &parts);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    // Lets mktime decide whether daylight saving holds at midnight, which can differ from its
    // state at t.
    parts.tm_isdst = -1;
    return double(mktime(&parts));
}

std::optional<TimePoint> parseLocalDay(std::string_view s) {
    int y, mo, d;
    if (s.size() != 10 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    tm parts{};
    parts.tm_year = y - 1900;
    parts.tm_mon = mo - 1;
    parts.tm_mday = d;
    parts.tm_isdst = -1;
    const time_t t = mktime(&parts);
    if (t == time_t(-1)) return std::nullopt;
    // mktime normalises instead of failing: 2023-02-31 becomes March 3 and is caught here.
    if (parts.tm_mday != d || parts.tm_mon != mo - 1) return std::nullopt;
    return double(t);
}

} // namespace tolvane::Time
