// Assembles one live reading from the battery, display, clock, thermal,
// platform-profile and volume sources.
#include "inventory/MacLive.hpp"

#include "inventory/MacDetails.hpp"
#include "base/Text.hpp"
#include "platform/Clocks.hpp"
#include "platform/PowerProfile.hpp"
#include "platform/SystemFeeds.hpp"

namespace tolvane {

// Trimmed because kernel attribute files usually end in a newline: "low-power\n" counts as low
// power, "balanced" does not.
bool MacLive::isLowPowerProfile(std::string_view profile) { return Text::trim(profile) == "low-power"; }

MacLive MacLive::read(TimePoint now, const platform::Root& root) {
    MacLive live;
    // Measured on the literal "/", not on a path under `root`.
    if (const auto space = platform::volumeSpace("/")) live.diskFree = space->available;
    live.battery = BatteryInfo::read(root);
    live.displays = DisplayInfo::readAll(root);
    if (const auto boot = platform::bootTime(root)) live.uptime = now - *boot;
    const auto state = MacDetails::thermalState(root);
    // The empty optional<int> selects the overload that returns "unknown".
    live.thermal = state ? MacDetails::thermalName(*state) : MacDetails::thermalName(std::optional<int>());
    const auto profile = platform::readPlatformProfile(root);
    // A machine without a platform profile reports false, not an absent value.
    live.lowPowerMode = profile && isLowPowerProfile(*profile);
    return live;
}

} // namespace tolvane
