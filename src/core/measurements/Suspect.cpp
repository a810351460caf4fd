// The stored suspect: its text form, the reverse table of group names that
// earlier builds wrote translated, and its display form.
#include "measurements/Suspect.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "base/Numbers.hpp"

#include <array>

namespace tolvane {

namespace {

struct GroupName {
    WorkCategory group;
    const char* key;     // as WorkCategories::name looks it up
    const char* english; // as earlier builds wrote it in English
};

// Groups named by a proper name ("Docker") are the same in every language
// and need no row.
constexpr std::array groupNames = {
    GroupName{WorkCategory::xcode, "Build, biên dịch", "Builds, compilers"},
    GroupName{WorkCategory::browsers, "Trình duyệt", "Browsers"},
    GroupName{WorkCategory::chat, "Chat, họp", "Chat, meetings"},
    GroupName{WorkCategory::cloudSync, "Đồng bộ đám mây", "Cloud sync"},
    GroupName{WorkCategory::ide, "IDE, AI khác", "IDEs, other AI"},
    GroupName{WorkCategory::system, "Hệ thống", "System"},
    GroupName{WorkCategory::other, "App khác", "Other apps"},
};

constexpr std::string_view growthMark = " +";
constexpr std::string_view unit = " MB";

} // namespace

std::string Suspect::groupKey(WorkCategory group) {
    for (const GroupName& row : groupNames)
        if (row.group == group) return row.key;
    // The rest are proper names, untranslated.
    return WorkCategories::name(group);
}

std::string Suspect::text() const {
    return key + std::string(growthMark) + Numbers::formatUnsigned(growth / Format::bytesPerMB) + std::string(unit);
}

std::optional<Suspect> Suspect::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Suspect s{std::string(text), 0};
    const size_t mark = text.rfind(growthMark);
    if (mark == std::string_view::npos || !text.ends_with(unit)) return s;
    const std::string_view digits =
        text.substr(mark + growthMark.size(), text.size() - mark - growthMark.size() - unit.size());
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    const auto megabytes = allDigits ? Numbers::parseUnsigned(digits) : std::nullopt;
    if (!megabytes || *megabytes > UINT64_MAX / Format::bytesPerMB) return s;
    s.key = std::string(text.substr(0, mark));
    s.growth = *megabytes * Format::bytesPerMB;
    for (const GroupName& row : groupNames)
        if (s.key == row.english) s.key = row.key;
    return s;
}

std::string Suspect::shown() const {
    // The group's name in the display language; a proper name as it is.
    std::string name = key;
    for (const GroupName& row : groupNames)
        if (key == row.key) name = WorkCategories::name(row.group);
    if (growth == 0) return name;
    return name + std::string(growthMark) + Format::bytes(growth, 1);
}

} // namespace tolvane
