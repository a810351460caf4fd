// Typed reading of JSON objects: missing keys, nulls, kinds and damage.
#include "base/JSONReader.hpp"

#include <cmath>

namespace tolvane {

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
    nlohmann::json value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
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
