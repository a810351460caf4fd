// The active displays in their current modes. The application knows its
// screens best and installs a provider; without one the core falls back to
// the kernel's DRM connectors.
#pragma once

#include "platform/Root.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace tolvane {

struct DisplayInfo {
    bool builtIn = false; // the machine's own panel
    int pixelWidth = 0, pixelHeight = 0;
    int width = 0, height = 0;       // in the points the desktop is laid out in
    std::optional<double> refreshHz; // none when the system reports no rate

    bool operator==(const DisplayInfo&) const = default;

    // The provider's list when one is installed, else the connected and
    // enabled DRM connectors in name order with their preferred mode (the
    // kernel does not say which mode is current, nor the rate).
    static std::vector<DisplayInfo> readAll(const platform::Root& root = platform::Root());

    using Provider = std::function<std::vector<DisplayInfo>()>;
    // Installs (or, with an empty function, removes) the provider. readAll()
    // calls it on the caller's thread, often not the main one, so the provider
    // must be safe to call from any thread.
    static void setProvider(Provider provider);
};

} // namespace tolvane
