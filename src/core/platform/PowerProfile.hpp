// The ACPI platform profile the firmware runs in ("low-power", "balanced",
// "performance", …), read under the platform root.
#pragma once

#include "platform/Root.hpp"

#include <optional>
#include <string>

namespace tolvane::platform {

// /sys/firmware/acpi/platform_profile without its trailing line feed; no
// value on machines without one.
std::optional<std::string> readPlatformProfile(const Root& root = Root());

} // namespace tolvane::platform
