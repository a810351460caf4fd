// The background items page's rules, apart from its widgets.
#include "machine/BackgroundModel.hpp"

namespace tolvane::BackgroundModel {

// Works from its arguments alone: items in the list outrank the reading flag, and grouping passes
// over the list once per scope, copying matches, so input order holds within a group and the
// groups do not depend on the source list.
Placeholder placeholder(const std::vector<BackgroundItem>& items, bool reading) {
    if (!items.empty()) return Placeholder::none;
    return reading ? Placeholder::reading : Placeholder::empty;
}

std::vector<Group> groups(const std::vector<BackgroundItem>& items) {
    std::vector<Group> out;
    for (auto scope :
         {BackgroundItem::Scope::currentUser, BackgroundItem::Scope::allUsers, BackgroundItem::Scope::system}) {
        Group group{scope, {}};
        for (const BackgroundItem& item : items)
            if (item.scope == scope) group.items.push_back(item);
        // Moving is fine here, as each pass starts with a new group.
        if (!group.items.empty()) out.push_back(std::move(group));
    }
    return out;
}

} // namespace tolvane::BackgroundModel
