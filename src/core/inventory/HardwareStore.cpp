// Reading and writing hardware.json.
#include "inventory/HardwareStore.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/JSONReader.hpp"

#include <sys/stat.h>

namespace tolvane {

std::string HardwareStore::defaultFile() { return Files::join(platform::DataPaths::dataFolder(), "hardware.json"); }

// A missing file, broken JSON and a record that fromJSON() rejects all end as no value, which
// loadOrScan() answers with a new scan.
std::optional<HardwareInfo> HardwareStore::load() const {
    auto bytes = Files::read(file);
    if (!bytes) return std::nullopt;
    const auto json = JSONReader::parse(*bytes);
    if (!json) return std::nullopt;
    return HardwareInfo::fromJSON(*json);
}

void HardwareStore::save(const HardwareInfo& info) const {
    // The replace handler substitutes invalid UTF-8; with the library's default strict handler,
    // dump() would throw on such a string.
    const std::string text = info.toJSON().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The data folder: a loose one made by an older build is tightened here.
    Files::ensurePrivateDirectory(Files::parent(file));
    Files::writeAtomically(file, text, 0600);
    ::chmod(file.c_str(), 0600);
}

HardwareStore::Result HardwareStore::loadOrScan(const HardwareScanner::Quick& quick,
                                                const std::function<HardwareInfo()>& scan) const {
    auto stored = load();
    // needsRescan() is true for an empty `stored`, so the dereference is reached only with a
    // value.
    if (!HardwareScanner::needsRescan(stored, quick)) return Result{*stored, false};
    // An empty function, the default argument, selects the real scan.
    HardwareInfo fresh = scan ? scan() : HardwareScanner::scan(Time::now());
    // Saved before the return because the next line moves `fresh` away.
    save(fresh);
    return Result{std::move(fresh), true};
}

} // namespace tolvane
