// Displays as the kernel's DRM connectors under /sys/class/drm list them.
#pragma once

#include "platform/Root.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::platform {

// One connected, enabled connector and the first (preferred) line of its modes file.
struct DRMDisplay {
    bool builtIn = false; // an eDP, LVDS or DSI panel
    int width = 0, height = 0;

    bool operator==(const DRMDisplay&) const = default;
};

// Connected, enabled connectors ("card0-eDP-1") in name order; connectors
// without a mode are left out.
std::vector<DRMDisplay> drmDisplays(const Root& root = Root());

// "1920x1080" (also "1920x1080i") → its width and height.
std::optional<std::pair<int, int>> parseMode(std::string_view line);

// Panels wired inside the machine: eDP, LVDS and DSI connectors.
bool isBuiltInConnector(std::string_view connectorName);

} // namespace tolvane::platform
