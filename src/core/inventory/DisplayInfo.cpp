// The display list: the application's provider, else the DRM connectors.
#include "inventory/DisplayInfo.hpp"

#include "platform/Displays.hpp"

#include <mutex>

namespace tolvane {

namespace {
std::mutex providerLock;
DisplayInfo::Provider& installed() {
    static DisplayInfo::Provider provider;
    return provider;
}
} // namespace

void DisplayInfo::setProvider(Provider provider) {
    std::lock_guard lock(providerLock);
    installed() = std::move(provider);
}

std::vector<DisplayInfo> DisplayInfo::readAll(const platform::Root& root) {
    Provider provider;
    {
        // The provider is copied under the lock and called after its release, so it may itself
        // call setProvider() without deadlock. One that was just replaced may still run once more.
        std::lock_guard lock(providerLock);
        provider = installed();
    }
    // An empty list from the provider is final and does not lead to the DRM fallback.
    if (provider) return provider();
    std::vector<DisplayInfo> displays;
    for (const auto& drm : platform::drmDisplays(root)) {
        DisplayInfo d;
        d.builtIn = drm.builtIn;
        d.pixelWidth = d.width = drm.width;
        d.pixelHeight = d.height = drm.height;
        displays.push_back(d);
    }
    return displays;
}

} // namespace tolvane
