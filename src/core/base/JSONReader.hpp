// Typed reading of the JSON objects kept in files and handed over by the
// system: the one place that decides what counts as a text, a bool, an
// integer of a given width, a finite number, a date, a list or a nested
// record, what a missing key or a null means, and what makes a document
// damaged.
//
// The convention every stored record follows: `nlohmann::json toJSON() const`
// and `static std::optional<T> fromJSON(const nlohmann::json&)`, the latter
// written as `JSONReader::decode(json, [](const JSONReader& r) { … })`. Inside,
// the getters throw JSONReader::Damaged and decode() turns that into "no value".
#pragma once

#include "base/Time.hpp"

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvane {

namespace JSONValue {

// The value as a T, or none when it is not one:
//   std::string  a JSON text
//   bool         true or false (never a number)
//   integers     a whole JSON number within the range of T, however it is
//                written (5, 5.0, 5e0; not 5.5, not "5")
//   double       any JSON number, finite
//   std::vector  an array whose every element is an E
template <typename T> struct As;

template <> struct As<std::string> {
    static std::optional<std::string> from(const nlohmann::json& v) {
        if (!v.is_string()) return std::nullopt;
        return v.get<std::string>();
    }
};

template <> struct As<bool> {
    static std::optional<bool> from(const nlohmann::json& v) {
        if (!v.is_boolean()) return std::nullopt;
        return v.get<bool>();
    }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct As<T> {
    static std::optional<T> from(const nlohmann::json& v) {
        using limits = std::numeric_limits<T>;
        if (v.is_number_unsigned()) {
            const auto n = v.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(limits::max())) return std::nullopt;
            return static_cast<T>(n);
        }
        if (v.is_number_float()) return whole(v.get<double>());
        if (!v.is_number_integer()) return std::nullopt;
        const auto n = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (n < 0 || static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(limits::max())) return std::nullopt;
        } else {
            if (n < static_cast<std::int64_t>(limits::min()) || n > static_cast<std::int64_t>(limits::max()))
                return std::nullopt;
        }
        return static_cast<T>(n);
    }

  private:
    // A number a hand edit or another writer gave a fraction of zeros (4.0):
    // the integer it is. The bounds are powers of two, exact as doubles.
    static std::optional<T> whole(double d) {
        using limits = std::numeric_limits<T>;
        const double end = std::ldexp(1.0, limits::digits); // one past max
        const double start = std::is_signed_v<T> ? -end : 0.0;
        if (!(d >= start && d < end) || std::trunc(d) != d) return std::nullopt;
        return static_cast<T>(d);
    }
};

std::optional<double> finiteNumber(const nlohmann::json& v);

template <> struct As<double> {
    static std::optional<double> from(const nlohmann::json& v) { return finiteNumber(v); }
};

template <typename E> struct As<std::vector<E>> {
    static std::optional<std::vector<E>> from(const nlohmann::json& v) {
        if (!v.is_array()) return std::nullopt;
        std::vector<E> out;
        out.reserve(v.size());
        for (const nlohmann::json& element : v) {
            auto item = As<E>::from(element);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
        return out;
    }
};

} // namespace JSONValue

// A view of one JSON object. Three ways to ask for a key:
//   required<T>  missing, null or not a T: the document is damaged
//   optional<T>  missing or null: no value; present but not a T: damaged
//   lenient<T>   anything but a T (missing, null, another kind): no value
// The view borrows the object: it must outlive the reader.
class JSONReader {
  public:
    // What every getter throws for a document that does not have the form its
    // reader demands; decode() catches it.
    class Damaged : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // Throws Damaged unless `object` is a JSON object.
    explicit JSONReader(const nlohmann::json& object);

    // `read` applied to `value`; no value when `value` is not an object or
    // `read` finds it damaged.
    template <typename Read>
    static auto decode(const nlohmann::json& value, Read&& read)
        -> std::optional<std::decay_t<std::invoke_result_t<Read&, const JSONReader&>>> {
        if (!value.is_object()) return std::nullopt;
        try {
            return read(JSONReader(value));
        } catch (const Damaged&) {
            return std::nullopt;
        }
    }

    // How deep arrays and objects may nest in a document we read (the
    // outermost one is level 1). Our own files and the configurations we edit
    // nest a few levels; copying, comparing, writing and the records' own
    // decoders go one call deeper per level, so a document nested thousands
    // deep would overflow the stack in any of them.
    static constexpr size_t maxDepth = 128;

    // The JSON text `bytes`; no value when it is not valid JSON or nests
    // deeper than maxDepth. Every document read from a file or a peer comes
    // through here: the depth is checked as the text is read, so nothing
    // recurses over a document that is too deep, not even its destruction.
    static std::optional<nlohmann::json> parse(std::string_view bytes);

    // Throws Damaged, for what a record checks beyond the kinds: an unknown
    // name, a date in a form the record does not take.
    [[noreturn]] static void damaged(std::string_view key, std::string_view why);

    template <typename T> T required(std::string_view key) const {
        const nlohmann::json* v = present(key);
        if (!v) damaged(key, "missing");
        return as<T>(key, *v);
    }

    template <typename T> std::optional<T> optional(std::string_view key) const {
        const nlohmann::json* v = present(key);
        if (!v) return std::nullopt;
        return as<T>(key, *v);
    }

    template <typename T> std::optional<T> lenient(std::string_view key) const {
        const nlohmann::json* v = present(key);
        if (!v) return std::nullopt;
        return JSONValue::As<T>::from(*v);
    }

    // Dates in exactly the form Time::iso8601 writes ("YYYY-MM-DDTHH:MM:SSZ");
    // any other text is damage.
    TimePoint date(std::string_view key) const;
    std::optional<TimePoint> optionalDate(std::string_view key) const;

    // A nested record read by `fromJSON` (by default T::fromJSON); the record
    // refusing its object damages this document too.
    template <typename T, typename FromJSON = decltype(&T::fromJSON)>
    T record(std::string_view key, FromJSON fromJSON = &T::fromJSON) const {
        const nlohmann::json* v = present(key);
        if (!v) damaged(key, "missing");
        return nested<T>(key, *v, fromJSON);
    }

    template <typename T, typename FromJSON = decltype(&T::fromJSON)>
    std::optional<T> optionalRecord(std::string_view key, FromJSON fromJSON = &T::fromJSON) const {
        const nlohmann::json* v = present(key);
        if (!v) return std::nullopt;
        return nested<T>(key, *v, fromJSON);
    }

    // An array of records, each read by `fromJSON`; one refused element
    // damages this document.
    template <typename T, typename FromJSON = decltype(&T::fromJSON)>
    std::vector<T> records(std::string_view key, FromJSON fromJSON = &T::fromJSON) const {
        const nlohmann::json* v = present(key);
        if (!v) damaged(key, "missing");
        return list<T>(key, *v, fromJSON);
    }

    template <typename T, typename FromJSON = decltype(&T::fromJSON)>
    std::optional<std::vector<T>> optionalRecords(std::string_view key, FromJSON fromJSON = &T::fromJSON) const {
        const nlohmann::json* v = present(key);
        if (!v) return std::nullopt;
        return list<T>(key, *v, fromJSON);
    }

  private:
    // The value under `key`; none when the key is missing or holds null.
    const nlohmann::json* present(std::string_view key) const;

    template <typename T> static T as(std::string_view key, const nlohmann::json& v) {
        auto value = JSONValue::As<T>::from(v);
        if (!value) damaged(key, "wrong kind of value");
        return std::move(*value);
    }

    template <typename T, typename FromJSON>
    static T nested(std::string_view key, const nlohmann::json& v, FromJSON& fromJSON) {
        std::optional<T> value = fromJSON(v);
        if (!value) damaged(key, "damaged record");
        return std::move(*value);
    }

    template <typename T, typename FromJSON>
    static std::vector<T> list(std::string_view key, const nlohmann::json& v, FromJSON& fromJSON) {
        if (!v.is_array()) damaged(key, "not an array");
        std::vector<T> out;
        out.reserve(v.size());
        for (const nlohmann::json& element : v) out.push_back(nested<T>(key, element, fromJSON));
        return out;
    }

    const nlohmann::json& object_;
};

} // namespace tolvane
