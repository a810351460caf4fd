// Displays as the kernel's DRM connectors under /sys/class/drm list them.
#pragma once

#include "DisplayInfo.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::platform {

// Connected, enabled connectors ("card0-eDP-1") in name order, each with the
// first (preferred) line of its modes file; connectors without a mode are left out.
std::vector<DisplayInfo> drmDisplays();

// "1920x1080" (also "1920x1080i") → its width and height.
std::optional<std::pair<int, int>> parseMode(std::string_view line);

// Panels wired inside the machine: eDP, LVDS and DSI connectors.
bool isBuiltInConnector(std::string_view connectorName);

} // namespace tolvane::platform
