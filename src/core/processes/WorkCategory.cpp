// Work categories: raw values, display names and icons.
#include "processes/WorkCategory.hpp"

#include "base/Localization.hpp"

#include <nlohmann/json.hpp>

namespace tolvane {

namespace WorkCategories {

// Maps each work category to its raw text, display name and icon symbol, and maps raw text back to
// a category. rawValue holds the raw texts; fromRaw searches them by trying every category, and
// the JSON functions go through these two, so written text reads back as the same category.
// Display names may be translated and take no part in parsing.
std::string_view rawValue(WorkCategory c) {
    switch (c) {
    case WorkCategory::claude: return "claude";
    case WorkCategory::xcode: return "xcode";
    case WorkCategory::android: return "android";
    case WorkCategory::docker: return "docker";
    case WorkCategory::browsers: return "browsers";
    case WorkCategory::chat: return "chat";
    case WorkCategory::cloudSync: return "cloudSync";
    case WorkCategory::ide: return "ide";
    case WorkCategory::otherDev: return "otherDev";
    case WorkCategory::system: return "system";
    case WorkCategory::other: return "other";
    }
    // Reached only by a value outside the enumerators, which is then written out as the catch-all
    // category.
    return "other";
}

std::optional<WorkCategory> fromRaw(std::string_view raw) {
    // A new category must be added to the list searched here as well as to rawValue, or its text
    // is written but refused on reading. The match is exact: "docker" is found, "Docker" is not.
    for (const WorkCategory c : all)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

std::string name(WorkCategory c) {
    switch (c) {
    case WorkCategory::claude: return "Claude";
    // No Xcode here: the group holds every toolchain's compilers and linkers.
    case WorkCategory::xcode: return translate("TolvaneCore", "Build, biên dịch");
    case WorkCategory::android: return "Android";
    case WorkCategory::docker: return "Docker";
    case WorkCategory::browsers: return translate("TolvaneCore", "Trình duyệt");
    case WorkCategory::chat: return translate("TolvaneCore", "Chat, họp");
    case WorkCategory::cloudSync: return translate("TolvaneCore", "Đồng bộ đám mây");
    case WorkCategory::ide: return translate("TolvaneCore", "IDE, AI khác");
    case WorkCategory::otherDev: return "Node, Python, Java";
    case WorkCategory::system: return translate("TolvaneCore", "Hệ thống");
    case WorkCategory::other: return translate("TolvaneCore", "App khác");
    }
    return {};
}

std::string_view symbol(WorkCategory c) {
    switch (c) {
    case WorkCategory::claude: return "sparkles";
    case WorkCategory::xcode: return "hammer";
    case WorkCategory::android: return "shippingbox";
    case WorkCategory::docker: return "cube.transparent";
    case WorkCategory::browsers: return "globe";
    case WorkCategory::chat: return "bubble.left.and.bubble.right";
    case WorkCategory::cloudSync: return "icloud";
    case WorkCategory::ide: return "chevron.left.forwardslash.chevron.right";
    case WorkCategory::otherDev: return "terminal";
    case WorkCategory::system: return "gearshape";
    case WorkCategory::other: return "square.grid.2x2";
    }
    return {};
}

} // namespace WorkCategories

void to_json(nlohmann::json& j, const WorkCategory& category) { j = std::string(WorkCategories::rawValue(category)); }

void from_json(const nlohmann::json& j, WorkCategory& category) {
    // A JSON value that is not text already throws inside get, before the lookup.
    const auto parsed = WorkCategories::fromRaw(j.get<std::string>());
    // Thrown before the assignment, so the caller's category keeps its old value on failure.
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown work category", &j);
    category = *parsed;
}

} // namespace tolvane
