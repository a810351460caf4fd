// The work categories a process is sorted into, and the kind of a process
// (its category and the item inside it).
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

enum class WorkCategory { claude, xcode, android, docker, browsers, chat, cloudSync, ide, otherDev, system, other };

namespace WorkCategories {
// Every category, in declaration order.
inline constexpr std::array<WorkCategory, 11> all = {
    WorkCategory::claude,   WorkCategory::xcode,  WorkCategory::android,   WorkCategory::docker,
    WorkCategory::browsers, WorkCategory::chat,   WorkCategory::cloudSync, WorkCategory::ide,
    WorkCategory::otherDev, WorkCategory::system, WorkCategory::other};

// The raw value ("cloudSync"), used in payloads and identifiers.
std::string_view rawValue(WorkCategory category);
// Only the eleven raw values are accepted.
std::optional<WorkCategory> fromRaw(std::string_view raw);
// The display name, localized where it is not a proper name.
std::string name(WorkCategory category);
// The symbol name of the category's icon.
std::string_view symbol(WorkCategory category);
} // namespace WorkCategories

// JSON: the raw value text. An unknown text is a decoding error.
void to_json(nlohmann::json& j, const WorkCategory& category);
void from_json(const nlohmann::json& j, WorkCategory& category);

// The kind of a process: its category and the item inside it (an app name,
// "Claude Code", a process name ...).
struct Classification {
    WorkCategory group = WorkCategory::other;
    std::string item;
    bool operator==(const Classification&) const = default;
};

} // namespace tolvane

template <> struct std::hash<tolvane::Classification> {
    size_t operator()(const tolvane::Classification& c) const noexcept {
        return std::hash<std::string>()(c.item) * 31 + size_t(c.group);
    }
};
