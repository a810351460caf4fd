// The ACPI platform profile.
#include "platform/PowerProfile.hpp"

#include "platform/Root.hpp"

namespace tolvane::platform {

std::optional<std::string> readPlatformProfile(const Root& root) {
    return root.readTrimmed("/sys/firmware/acpi/platform_profile");
}

} // namespace tolvane::platform
