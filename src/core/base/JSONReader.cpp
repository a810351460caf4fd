// Typed reading of JSON objects: missing keys, nulls, kinds and damage.
#include "base/JSONReader.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace tolvane {

namespace {

using json = nlohmann::json;

// Builds the document as the parser reads it, like nlohmann's own builder,
// and stops the parse at the first array or object past `maxDepth`. The
// parser itself keeps its place in a list, not on the stack, and a partly
// built document is taken apart without recursion, so a refused text costs
// no more stack than an accepted one.
class BoundedBuilder {
  public:
    BoundedBuilder(json& root, size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

    bool null() { return put(nullptr); }
    bool boolean(bool b) { return put(b); }
    bool number_integer(json::number_integer_t n) { return put(n); }
    bool number_unsigned(json::number_unsigned_t n) { return put(n); }
    bool number_float(json::number_float_t n, const json::string_t&) { return put(n); }
    bool string(json::string_t& s) { return put(std::move(s)); }
    bool binary(json::binary_t& b) { return put(json::binary(std::move(b))); }

    bool start_object(size_t) { return open(json::value_t::object); }
    bool key(json::string_t& k) {
        member_ = &(*open_.back())[k];
        return true;
    }
    bool end_object() { return close(); }

    bool start_array(size_t) { return open(json::value_t::array); }
    bool end_array() { return close(); }

    bool parse_error(size_t, const std::string&, const json::exception&) { return false; }

  private:
    // Puts the value where the next one goes: the root, the end of the open
    // array, or the member of the open object whose key came last.
    template <typename Value> json* place(Value&& value) {
        if (open_.empty()) {
            root_ = json(std::forward<Value>(value));
            return &root_;
        }
        json& container = *open_.back();
        if (container.is_array()) {
            container.emplace_back(std::forward<Value>(value));
            return &container.back();
        }
        *member_ = json(std::forward<Value>(value));
        return member_;
    }

    template <typename Value> bool put(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }

    bool open(json::value_t kind) {
        if (open_.size() >= maxDepth_) return false;
        // The container stays where it is while it is open: values are only
        // added to the innermost open one.
        open_.push_back(place(kind));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    json& root_;
    const size_t maxDepth_;
    std::vector<json*> open_;
    json* member_ = nullptr;
};

} // namespace

std::optional<double> JSONValue::finiteNumber(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    // A number that is not finite cannot be written back: it would come out as null.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

JSONReader::JSONReader(const nlohmann::json& object) : object_(object) {
    if (!object.is_object()) damaged("", "not an object");
}

std::optional<nlohmann::json> JSONReader::parse(std::string_view bytes) {
    json value;
    BoundedBuilder builder(value, maxDepth);
    if (!json::sax_parse(bytes.begin(), bytes.end(), &builder)) return std::nullopt;
    return value;
}

void JSONReader::damaged(std::string_view key, std::string_view why) {
    std::string message(key);
    if (!message.empty()) message += ": ";
    message += why;
    throw Damaged(message);
}

const nlohmann::json* JSONReader::present(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

TimePoint JSONReader::date(std::string_view key) const {
    const auto at = Time::parseISO8601Strict(required<std::string>(key));
    if (!at) damaged(key, "not a whole-second UTC date");
    return *at;
}

std::optional<TimePoint> JSONReader::optionalDate(std::string_view key) const {
    const auto text = optional<std::string>(key);
    if (!text) return std::nullopt;
    const auto at = Time::parseISO8601Strict(*text);
    if (!at) damaged(key, "not a whole-second UTC date");
    return at;
}

} // namespace tolvane
