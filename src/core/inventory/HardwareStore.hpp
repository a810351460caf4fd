// hardware.json in the data folder: the stored inventory, replaced atomically
// and only when the machine's identity or the file's schema changed.
#pragma once

#include "inventory/HardwareInfo.hpp"
#include "inventory/HardwareScanner.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tolvane {

struct HardwareStore {
    std::string file;

    explicit HardwareStore(std::string file) : file(std::move(file)) {}

    // hardware.json in platform::DataPaths::dataFolder().
    static std::string defaultFile();

    // No value when the file is missing, unreadable or not decodable.
    std::optional<HardwareInfo> load() const;
    // Pretty-printed with sorted keys, 0600, atomic replace; failures are silent
    // (the next start simply scans again).
    void save(const HardwareInfo& info) const;

    struct Result {
        HardwareInfo info;
        bool rescanned = false;
    };
    // The stored info when it still matches `quick`; otherwise a fresh scan, saved.
    Result loadOrScan(const HardwareScanner::Quick& quick, const std::function<HardwareInfo()>& scan = {}) const;
};

} // namespace tolvane
