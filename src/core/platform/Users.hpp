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

// Whether a folder of ours may be used: one we own is kept to ourselves (group
// and others lose their write permission, so nobody can plant a file or link
// in it); one owned by another user (left by a run under sudo, say) or a
// non-folder at its name is foreign and must not be used.
enum class FolderOwnership { ours, missing, foreign };
FolderOwnership claimFolder(const std::string& path);

} // namespace tolvane::platform
