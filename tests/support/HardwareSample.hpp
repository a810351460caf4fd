// The hardware record the inventory tests start from: a 16 GB x86 laptop.
#pragma once

#include "inventory/HardwareInfo.hpp"
#include "ByteSizes.hpp"

namespace tolvane::test {

inline HardwareInfo sampleHardware() {
    HardwareInfo h;
    h.scannedAt = 1765843200;
    h.model = "20XWCTO1WW";
    h.modelName = "LENOVO ThinkPad X1 Carbon Gen 9";
    h.chip = "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
    h.performanceCores = h.totalCores = 4;
    h.ramBytes = 16 * GiB;
    h.diskBytes = 512 * GiB;
    h.diskFormat = "ext4";
    h.macOSVersion = "6.5";
    h.tools = {"Docker"};
    h.macOSFull = "6.5.0";
    h.toolDetails = std::vector<ToolInfo>{{"Docker", "24.0.7", "/usr/bin/docker"}};
    return h;
}

} // namespace tolvane::test
