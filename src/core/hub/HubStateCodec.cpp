// state.json between bytes and records: the quick route without a document
// tree in between, and the general one for what it leaves.
#include "hub/HubStateCodec.hpp"

#include "base/JSONReader.hpp"
#include "base/Text.hpp"
#include "base/Time.hpp"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::HubStateCodec {

namespace {

// Where the first byte from `from` on stands that a JSON string can't hold as
// it is (a control character, a quote, a backslash) or that starts a
// multi-byte character, or the end. Most of a state is plain ASCII text (a
// note is up to a few hundred bytes of it), read and written on every
// transaction with the lock held: eight bytes are looked at at once.
size_t plainUntil(std::string_view s, size_t from) {
    constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    // Each test marks a byte (its high bit) when some byte of the word is
    // one it looks for; a marked word is then walked byte by byte.
    const auto zero = [](uint64_t v) { return (v - ones) & ~v & highs; };
    size_t i = from;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + i, 8);
        if ((w | ((w - ones * 0x20) & ~w) | zero(w ^ (ones * '"')) | zero(w ^ (ones * '\\'))) & highs) break;
    }
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
    }
    return i;
}

// ---- Reading ------------------------------------------------------------------
//
// Every step answers false for "not mine": the caller then gives up at once
// and the general reader takes the whole text.

void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool take(char c) {
        space();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }

    bool atEnd() {
        space();
        return p_ == s_.size();
    }

    // A key: plain ASCII only (an escaped key is left to the general reader).
    bool key(std::string_view& out) {
        if (!take('"')) return false;
        const size_t start = p_;
        while (p_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '"') {
                out = s_.substr(start, p_ - start);
                ++p_;
                return take(':');
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') return false;
            ++p_;
        }
        return false;
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        out.clear();
        size_t run = p_;
        while (p_ < s_.size()) {
            p_ = plainUntil(s_, p_);
            if (p_ == s_.size()) break;
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '"') {
                out.append(s_.substr(run, p_ - run));
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                out.append(s_.substr(run, p_ - run));
                ++p_;
                if (!escape(out)) return false;
                run = p_;
            } else if (Text::decodeUTF8(s_, p_) == Text::notUTF8) { // JSON text must be UTF-8
                return false;
            }
        }
        return false;
    }

    // A JSON integer that fits in an int64_t, or one written with a fraction
    // of zeros (4.0) within ±2^53, where the general reader's double holds it
    // exactly. Any other fraction, and every exponent, is not mine.
    bool integer(int64_t& out) {
        space();
        size_t q = p_;
        const bool negative = q < s_.size() && s_[q] == '-';
        if (negative) ++q;
        const size_t digits = q;
        uint64_t value = 0;
        while (q < s_.size() && s_[q] >= '0' && s_[q] <= '9') {
            const auto digit = static_cast<uint64_t>(s_[q] - '0');
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
            value = value * 10 + digit;
            ++q;
        }
        if (q == digits || (s_[digits] == '0' && q - digits > 1)) return false;
        if (q < s_.size() && s_[q] == '.') {
            const size_t zeros = ++q;
            while (q < s_.size() && s_[q] == '0') ++q;
            if (q == zeros || value > uint64_t(1) << 53) return false;
            if (q < s_.size() && s_[q] >= '1' && s_[q] <= '9') return false;
        }
        if (q < s_.size() && (s_[q] == 'e' || s_[q] == 'E')) return false;
        constexpr auto largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (negative) {
            if (value > largest + 1) return false;
            out = value == largest + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
        } else {
            if (value > largest) return false;
            out = static_cast<int64_t>(value);
        }
        p_ = q;
        return true;
    }

    // Any other integer member (the int64_t one above is the better match for
    // its own type): read wide, and not mine outside the member's range.
    template <std::integral N> bool integer(N& out) {
        int64_t wide = 0;
        if (!integer(wide) || !std::in_range<N>(wide)) return false;
        out = static_cast<N>(wide);
        return true;
    }

    bool boolean(bool& out) {
        space();
        if (s_.substr(p_, 4) == "true") {
            out = true;
            p_ += 4;
            return true;
        }
        if (s_.substr(p_, 5) == "false") {
            out = false;
            p_ += 5;
            return true;
        }
        return false;
    }

    // A date is plain ASCII as written: read in place, without a copy.
    bool date(TimePoint& out) {
        if (!take('"')) return false;
        const size_t start = p_;
        const size_t end = plainUntil(s_, start);
        if (end == s_.size() || s_[end] != '"') return false; // an escape or a stray byte in a date: not mine
        p_ = end + 1;
        const auto at = Time::parseISO8601Strict(s_.substr(start, end - start));
        if (!at) return false;
        out = *at;
        return true;
    }

    // `{ key: value, … }`, each value read by `field(key)`.
    template <typename Field> bool object(Field&& field) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string_view name;
            if (!key(name) || !field(name)) return false;
        } while (take(','));
        return take('}');
    }

    template <typename Element> bool array(Element&& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            if (!element()) return false;
        } while (take(','));
        return take(']');
    }

    bool strings(std::vector<std::string>& out) {
        return array([&] { return string(out.emplace_back()); });
    }

  private:
    void space() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
    }

    bool hex4(uint32_t& out) {
        if (p_ + 4 > s_.size()) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[p_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= uint32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // After a backslash: one escape, a surrogate pair whole.
    bool escape(std::string& out) {
        if (p_ >= s_.size()) return false;
        const char c = s_[p_++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        uint32_t cp = 0;
        if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (s_.substr(p_, 2) != "\\u") return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(out, cp);
        return true;
    }

    std::string_view s_;
    size_t p_ = 0;
};

// Which keys a record has seen, by their place in its field list: a key
// twice, or a required one missing, is left to the general reader.
class Seen {
  public:
    bool first(unsigned bit) {
        if (bits_ & (1u << bit)) return false;
        bits_ |= 1u << bit;
        return true;
    }
    bool has(unsigned required) const { return (bits_ & required) == required; }

  private:
    unsigned bits_ = 0;
};

template <class R> bool record(Reader& r, R& out);

template <class M> bool value(Reader& r, M& member) {
    if constexpr (HubFields::isOptional<M>) {
        return value(r, member.emplace());
    } else if constexpr (HubFields::Record<M>) {
        return record(r, member);
    } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
        return r.strings(member);
    } else if constexpr (HubFields::isRecordList<M>) {
        return r.array([&] { return record(r, member.emplace_back()); });
    } else if constexpr (std::is_same_v<M, std::string>) {
        return r.string(member);
    } else if constexpr (std::is_same_v<M, bool>) {
        return r.boolean(member);
    } else {
        return r.integer(member);
    }
}

// Reads the value of the field named `key`, wherever it stands in the list.
struct FieldReader {
    Reader& r;
    std::string_view key;
    Seen& seen;
    unsigned place = 0;
    bool found = false;
    bool ok = false;

    template <class M> void operator()(std::string_view name, M& member) {
        if (take(name)) ok = value(r, member);
    }
    template <class M> void operator()(std::string_view name, M& member, HubFields::Date) {
        if (!take(name)) return;
        if constexpr (HubFields::isOptional<M>) ok = r.date(member.emplace());
        else ok = r.date(member);
    }
    bool take(std::string_view name) {
        const unsigned bit = place++;
        if (found || name != key) return false;
        found = true;
        return seen.first(bit);
    }
};

// The places of the required fields, and every optional one absent.
struct Start {
    unsigned required = 0;
    unsigned place = 0;
    template <class M, class... Kind> void operator()(std::string_view, M& member, Kind...) {
        if constexpr (HubFields::isOptional<M>) member.reset();
        else required |= 1u << place;
        ++place;
    }
};

template <class R> bool record(Reader& r, R& out) {
    Start start;
    HubFields::fields(out, start);
    Seen seen;
    return r.object([&](std::string_view key) {
        FieldReader field{r, key, seen};
        HubFields::fields(out, field);
        return field.found && field.ok;
    }) && seen.has(start.required);
}

// ---- Writing ------------------------------------------------------------------
//
// Keys in byte order, as the general writer's tree keeps them.

class Writer {
  public:
    std::string out;
    bool ok = true;

    void raw(std::string_view text) { out.append(text); }

    void string(std::string_view s) {
        if (plainUntil(s, 0) == s.size()) {
            out += '"';
            out.append(s);
            out += '"';
        } else if (!Text::appendJSONString(out, s)) {
            ok = false;
        }
    }

    // 24 bytes hold the longest 64-bit integer, "-9223372036854775808".
    template <std::integral N> void integer(N value) {
        char buffer[24];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, end);
    }

    // Every record carries dates, and Time::iso8601 builds each from a
    // string per field: the years of this era are written here in place, in
    // the same form ("YYYY-MM-DDTHH:MM:SSZ"); any other goes through it.
    void date(TimePoint at) {
        constexpr double firstOfYear10000 = 253402300800;
        if (!(at >= 0 && at < firstOfYear10000)) {
            string(Time::iso8601(at));
            return;
        }
        const auto seconds = static_cast<int64_t>(at); // whole seconds down: `at` is not negative
        const int64_t days = seconds / 86400, rem = seconds % 86400;
        // Days since 1970 to the civil date (the proleptic Gregorian calendar).
        const int64_t z = days + 719468;
        const int64_t era = z / 146097;
        const auto doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned day = doy - (153 * mp + 2) / 5 + 1;
        const unsigned month = mp < 10 ? mp + 3 : mp - 9;
        const auto year = static_cast<unsigned>(int64_t(yoe) + era * 400 + (month <= 2));
        char text[] = "\"0000-00-00T00:00:00Z\"";
        const auto put = [&](size_t pos, unsigned value, int width) {
            for (int k = width - 1; k >= 0; --k, value /= 10) text[pos + size_t(k)] = char('0' + value % 10);
        };
        put(1, year, 4);
        put(6, month, 2);
        put(9, day, 2);
        put(12, unsigned(rem / 3600), 2);
        put(15, unsigned(rem / 60 % 60), 2);
        put(18, unsigned(rem % 60), 2);
        out.append(text, sizeof text - 1);
    }

    void strings(const std::vector<std::string>& values) {
        out += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ',';
            string(values[i]);
        }
        out += ']';
    }

    template <class R> void record(const R& value);

    template <class M> void value(const M& member) {
        if constexpr (HubFields::Record<M>) {
            record(member);
        } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
            strings(member);
        } else if constexpr (HubFields::isRecordList<M>) {
            out += '[';
            for (size_t i = 0; i < member.size(); ++i) {
                if (i > 0) out += ',';
                record(member[i]);
            }
            out += ']';
        } else if constexpr (std::is_same_v<M, std::string>) {
            string(member);
        } else if constexpr (std::is_same_v<M, bool>) {
            raw(member ? "true" : "false");
        } else {
            integer(member);
        }
    }
};

// Writes each present field in list order, which is the keys' byte order.
struct FieldWriter {
    Writer& w;
    bool first = true;

    template <class M> void operator()(std::string_view key, const M& member) {
        if constexpr (HubFields::isOptional<M>) {
            if (!member) return;
            name(key);
            w.value(*member);
        } else {
            name(key);
            w.value(member);
        }
    }
    template <class M> void operator()(std::string_view key, const M& member, HubFields::Date) {
        if constexpr (HubFields::isOptional<M>) {
            if (!member) return;
            name(key);
            w.date(*member);
        } else {
            name(key);
            w.date(member);
        }
    }
    // `"key":`, after a comma unless first.
    void name(std::string_view key) {
        std::string& out = w.out;
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        out.append(key);
        out.append("\":", 2);
    }
};

template <class R> void Writer::record(const R& value) {
    out += '{';
    FieldWriter fields{*this};
    HubFields::fields(value, fields);
    out += '}';
}

// ---- Keys given twice ---------------------------------------------------------
//
// The general reader keeps the last of two equal keys of an object: a state
// with "slots" twice would read as whichever came last, silently dropping
// the other. Such a text is damage; this pass finds it before the general
// reader builds its tree (the quick route refuses it on its own).
class RepeatedKeys {
  public:
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const nlohmann::json::string_t&) { return true; }
    bool string(nlohmann::json::string_t&) { return true; }
    bool binary(nlohmann::json::binary_t&) { return true; }
    bool start_object(size_t) { return open(); }
    bool key(nlohmann::json::string_t& k) {
        open_.back().keys.push_back(std::move(k));
        return true;
    }
    bool end_object() {
        auto& keys = open_.back().keys;
        std::sort(keys.begin(), keys.end());
        const bool distinct = std::adjacent_find(keys.begin(), keys.end()) == keys.end();
        open_.pop_back();
        return distinct; // a repeat stops the pass
    }
    bool start_array(size_t) { return open(); }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::json::exception&) { return false; }

  private:
    struct Level {
        std::vector<std::string> keys; // of an object; an array keeps none
    };
    bool open() {
        if (open_.size() >= JSONReader::maxDepth) return false;
        open_.emplace_back();
        return true;
    }
    std::vector<Level> open_;
};

// Whether `bytes` are JSON whose every object names each key once; false for
// a text that is not JSON at all.
bool keysOnce(std::string_view bytes) {
    RepeatedKeys check;
    return nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &check);
}

} // namespace

std::optional<HubState> quickRead(std::string_view bytes) {
    Reader r(bytes);
    HubState state;
    if (!record(r, state) || !r.atEnd() || !state.sound()) return std::nullopt;
    return state;
}

std::optional<std::string> quickWrite(const HubState& state) {
    Writer w;
    w.out.reserve(256 + 400 * (state.agents.size() + state.slots.size() + state.queue.size()) +
                  600 * state.messages.size());
    w.record(state);
    if (!w.ok) return std::nullopt;
    return std::move(w.out);
}

std::optional<HubState> decode(std::string_view bytes) {
    if (auto state = quickRead(bytes)) return state;
    if (!keysOnce(bytes)) return std::nullopt;
    const auto value = JSONReader::parse(bytes);
    if (!value) return std::nullopt;
    return HubState::fromJSON(*value);
}

std::optional<std::string> encode(const HubState& state) {
    bool writable = true;
    HubFields::forEachDate(state, [&](TimePoint t) { writable = writable && HubJSON::writable(t); });
    if (!writable) return std::nullopt;
    if (auto text = quickWrite(state)) return text;
    return state.toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace tolvane::HubStateCodec
