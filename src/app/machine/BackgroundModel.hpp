// What the background items page decides from the items read: what stands in
// for an empty list (the first reading still running, or nothing found) and
// the items by scope, in the page's order of scopes. Pure: no widgets, no
// Monitor.
#pragma once

#include "inventory/BackgroundItemReader.hpp"

#include <vector>

namespace tolvane::BackgroundModel {

enum class Placeholder { none, reading, empty };
// `reading`: no list has been read since the page was made.
Placeholder placeholder(const std::vector<BackgroundItem>& items, bool reading);

struct Group {
    BackgroundItem::Scope scope = BackgroundItem::Scope::currentUser;
    std::vector<BackgroundItem> items; // in the order read
    bool operator==(const Group&) const = default;
};
// Yours, all users', then the system's; a scope without items is left out.
std::vector<Group> groups(const std::vector<BackgroundItem>& items);

} // namespace tolvane::BackgroundModel
