// The user this process runs as: its id and its entry in the password
// database (home folder, login shell).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::platform {

// The effective user id. Every "same user" check compares against it, not
// the real uid: the effective one is what the kernel compares when this
// process signals another or opens its /proc files.
uint32_t currentUser();

// The current user's home folder and login shell in the password database;
// no value when the user has no entry there or the field is empty.
std::optional<std::string> homeFolderOfCurrentUser();
std::optional<std::string> loginShellOfCurrentUser();

} // namespace tolvane::platform
