// Reads the DRM connectors of /sys/class/drm.
#include "platform/Displays.hpp"

#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Root.hpp"

#include <algorithm>

namespace tolvane::platform {

// Turns the connector folders of sysfs into a list of display sizes. drmDisplays filters the
// folder names, drops connectors whose status or enabled file rules them out, and hands the first
// line of the modes file to parseMode. A line that does not parse drops the connector, so a listed
// display has a positive width and height. isBuiltInConnector judges by the folder name alone.
std::optional<std::pair<int, int>> parseMode(std::string_view line) {
    line = Text::trim(line);
    const size_t x = line.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    std::string_view h = line.substr(x + 1);
    // Only the leading digits of the height are read, so "1080i" gives 1080, while the width is
    // parsed from the whole text before the x.
    size_t digits = 0;
    while (digits < h.size() && h[digits] >= '0' && h[digits] <= '9') ++digits;
    const auto width = Numbers::parseInteger(line.substr(0, x));
    const auto height = Numbers::parseInteger(h.substr(0, digits));
    // The upper limit also keeps the narrowing to int below lossless.
    if (!width || !height || *width <= 0 || *height <= 0 || *width > 1'000'000 || *height > 1'000'000)
        return std::nullopt;
    return std::pair{int(*width), int(*height)};
}

bool isBuiltInConnector(std::string_view name) {
    // "card0-eDP-1": the connector type follows the card.
    const size_t dash = name.find('-');
    const std::string_view type = dash == std::string_view::npos ? name : name.substr(dash + 1);
    return type.starts_with("eDP") || type.starts_with("LVDS") || type.starts_with("DSI");
}

std::vector<DRMDisplay> drmDisplays(const Root& root) {
    const std::string folder = "/sys/class/drm";
    std::vector<std::string> names = Files::list(root.path(folder));
    std::sort(names.begin(), names.end());
    std::vector<DRMDisplay> displays;
    for (const auto& name : names) {
        if (!name.starts_with("card") || name.find('-') == std::string::npos) continue; // cards, not connectors
        const std::string base = folder + "/" + name + "/";
        if (root.readTrimmed(base + "status") != "connected") continue;
        // A missing enabled file does not exclude the connector, only one that says something
        // else; a missing status file does exclude it.
        if (const auto enabled = root.readTrimmed(base + "enabled"); enabled && *enabled != "enabled") continue;
        const auto modes = root.read(base + "modes");
        if (!modes) continue;
        const auto mode = parseMode(Text::split(*modes, '\n').front());
        if (!mode) continue;
        displays.push_back({isBuiltInConnector(name), mode->first, mode->second});
    }
    return displays;
}

} // namespace tolvane::platform
