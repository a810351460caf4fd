// Takes the machine's inventory: a full scan for hardware.json and a cheap
// identity that tells whether the stored one is still this machine's.
#pragma once

#include "inventory/HardwareInfo.hpp"
#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::HardwareScanner {

// The cheap identity: a change in any of these calls for a new scan.
struct Quick {
    std::string model;
    uint64_t ramBytes = 0;
    std::string macOSVersion;
    bool operator==(const Quick&) const = default;
};

// Tool name and candidate paths; installed when any path exists.
const std::vector<std::pair<std::string, std::vector<std::string>>>& toolPaths();

// A complete record of the machine whose /proc and /sys are under `root`;
// every reading has a fallback, so it never fails.
HardwareInfo scan(TimePoint now, const platform::Root& root = platform::Root());
// Model, RAM and kernel major.minor only.
Quick quick(const platform::Root& root = platform::Root());
// True when nothing is stored, the schema is not current or the identity changed.
bool needsRescan(const std::optional<HardwareInfo>& stored, const Quick& quick);

// The model identifier: DMI product name, else the device-tree model, else "Linux".
std::string model(const platform::Root& root = platform::Root());
// The marketing name: vendor with the product version or family, or the
// device-tree model; absent when the firmware names nothing.
std::optional<std::string> productName(const platform::Root& root = platform::Root());
// Kernel major.minor ("6.1"); "0.0" when the release can't be read.
std::string osVersion(const platform::Root& root = platform::Root());

} // namespace tolvane::HardwareScanner

template <> struct std::hash<tolvane::HardwareScanner::Quick> {
    size_t operator()(const tolvane::HardwareScanner::Quick& q) const noexcept {
        std::hash<std::string> h;
        return (h(q.model) * 31 + std::hash<uint64_t>()(q.ramBytes)) * 31 + h(q.macOSVersion);
    }
};
