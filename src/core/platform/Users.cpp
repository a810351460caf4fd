// The current user's id and password database entry.
#include "platform/Users.hpp"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvane::platform {

namespace {

// Looks up the home folder and login shell of the effective user, and sorts a folder into missing,
// ours or foreign by its owner. Both lookups share passwordField, with Field choosing the entry's
// member.
enum class Field { home, shell };

std::optional<std::string> passwordField(Field field) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    // A large entry (NIS, LDAP) may need more room than the system suggests.
    while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (size_t(1) << 20))
        buffer.resize(buffer.size() * 2);
    // A user without an entry is reported as no error and a null result, so both are tested.
    if (error != 0 || !found) return std::nullopt;
    const char* value = field == Field::home ? found->pw_dir : found->pw_shell;
    if (!value || !*value) return std::nullopt;
    // The entry's strings point into the local buffer, so the value is copied out before that goes
    // away.
    return std::string(value);
}

} // namespace

uint32_t currentUser() { return uint32_t(::geteuid()); }

std::optional<std::string> homeFolderOfCurrentUser() { return passwordField(Field::home); }

std::optional<std::string> loginShellOfCurrentUser() { return passwordField(Field::shell); }

FolderOwnership claimFolder(const std::string& path) {
    struct stat st {};
    // Only ENOENT means missing; a folder that can't be examined for another reason counts as
    // foreign.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FolderOwnership::missing : FolderOwnership::foreign;
    if (!S_ISDIR(st.st_mode) || st.st_uid != currentUser()) return FolderOwnership::foreign;
    if ((st.st_mode & 022) != 0) ::chmod(path.c_str(), 0700);
    return FolderOwnership::ours;
}

} // namespace tolvane::platform
