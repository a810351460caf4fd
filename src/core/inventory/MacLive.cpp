// Assembles one live reading from the battery, display, clock, thermal,
// platform-profile and volume sources.
#include "inventory/MacLive.hpp"

#include "inventory/MacDetails.hpp"
#include "base/Text.hpp"
#include "platform/Clocks.hpp"
#include "platform/PowerProfile.hpp"
#include "platform/SystemFeeds.hpp"

namespace tolvane {

bool MacLive::isLowPowerProfile(std::string_view profile) { return Text::trim(profile) == "low-power"; }

MacLive MacLive::read(TimePoint now) {
    MacLive live;
    if (const auto space = platform::volumeSpace("/")) live.diskFree = space->available;
    live.battery = BatteryInfo::read();
    live.displays = DisplayInfo::readAll();
    if (const auto boot = platform::bootTime()) live.uptime = now - *boot;
    const auto state = MacDetails::thermalState();
    live.thermal = state ? MacDetails::thermalName(*state) : MacDetails::thermalName(std::optional<int>());
    const auto profile = platform::readPlatformProfile();
    live.lowPowerMode = profile && isLowPowerProfile(*profile);
    return live;
}

} // namespace tolvane
