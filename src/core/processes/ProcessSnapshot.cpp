// Derived values of the process snapshot's records.
#include "processes/ProcessSnapshot.hpp"

#include "base/Localization.hpp"
#include "processes/ProcessClassifier.hpp"
#include "processes/ProcessGuard.hpp"
#include "base/Text.hpp"

namespace tolvane {

std::string ItemUsage::id() const { return std::string(WorkCategories::rawValue(group)) + "/" + name; }

std::string ClaudeCodeSession::projectName() const {
    if (auto folder = Text::folderName(directory)) return *folder;
    return translate("TolvaneCore", "Không rõ thư mục");
}

ProcessSnapshot ProcessSnapshot::empty() { return ProcessSnapshot{}; }

std::optional<ItemUsage> ProcessSnapshot::item(WorkCategory group, const std::string& name) const {
    for (const auto& g : groups) {
        if (g.group != group) continue;
        for (const auto& i : g.items)
            if (i.name == name) return i;
        // The first entry of the category settles the search: a name missing there gives no value,
        // and later groups are not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ProcessGuard::reason(const ProcessRow& row, int32_t selfIdentifier) {
    // Both tests must hold: an item of that name under another category, or another item of the
    // claude category, gives false, and the overload called below gets that answer in place of the
    // row's classification.
    const bool claudeCode = row.kind.group == WorkCategory::claude && row.kind.item == ItemName::claudeCode();
    return reason(row.pid, row.name, row.path, claudeCode, selfIdentifier);
}

} // namespace tolvane
