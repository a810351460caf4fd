// The Linux sources of the system readings.
#include "platform/SystemFeeds.hpp"

#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Root.hpp"

#include <charconv>
#include <limits>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tolvane::platform {

namespace {

// Turns kernel text from /proc and /sys into typed figures for memory, memory pressure and load,
// and asks the system directly for volume space, processor count and page size. Each read function
// fetches text through a Root and hands it to a matching parser, which touches no files. A file
// that can't be read gives no value, or 0 where the result is a plain byte count. Sums that could
// overflow stick at the largest value. The only state kept between calls is the cache in
// installedMemoryFor.
uint64_t value(const Meminfo& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() ? 0 : it->second;
}

// The test subtracts from the maximum instead of adding first, because an unsigned sum would
// already have wrapped round.
uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Splits a line into whitespace-separated words.
template <typename F> void forEachWord(std::string_view line, F f) {
    // Only spaces and tabs separate words, so a newline would stay inside a word; callers split
    // into lines or trim first. The words are views into the line and live no longer than it does.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks leave start at the end of the line, and this test keeps them from
        // producing an empty word.
        if (i > start) f(line.substr(start, i - start));
    }
}

// Reads the digits at the front and ignores what follows, so "  16384 kB" gives 16384. Text
// without a leading digit, or a number too large for 64 bits, gives no value.
std::optional<uint64_t> leadingUnsigned(std::string_view text) {
    text = Text::trim(text);
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr == text.data()) return std::nullopt;
    return v;
}

} // namespace

Meminfo parseMeminfo(std::string_view text) {
    Meminfo out;
    for (std::string_view line : Text::split(text, '\n')) {
        const size_t colon = line.find(':');
        // Lines without a colon or without a name before it are skipped, the empty piece after a
        // final newline included. If a key comes twice, the later line wins.
        if (colon == std::string_view::npos || colon == 0) continue;
        if (auto v = leadingUnsigned(line.substr(colon + 1))) out[std::string(line.substr(0, colon))] = *v;
    }
    return out;
}

std::optional<MemoryPages> memoryPagesFromMeminfo(const Meminfo& info, uint64_t installedBytes, uint64_t zramBytes) {
    auto totalIt = info.find("MemTotal");
    if (totalIt == info.end()) return std::nullopt;
    const uint64_t memTotalKB = totalIt->second;
    const uint64_t memTotalBytes = saturatingMultiply(memTotalKB, 1024);

    MemoryPages p;
    // Meminfo sizes are in kB, so a page of 1024 bytes lets them serve as page counts unchanged.
    p.pageSize = 1024;
    p.internalPages = value(info, "Active(anon)") + value(info, "Inactive(anon)");
    p.purgeable = 0;
    // With 16 GiB installed (16777216 kB) and MemTotal at 16000000 kB, 777216 kB count as
    // reserved. The comparison keeps the unsigned subtraction from wrapping when the installed
    // size is 0 or below MemTotal.
    uint64_t reservedKB = installedBytes > memTotalBytes ? (installedBytes - memTotalBytes) / 1024 : 0;
    // Keys a kernel doesn't print, such as SecPageTables on older ones, add 0 through value().
    p.wired = reservedKB + value(info, "Unevictable") + value(info, "SUnreclaim") + value(info, "KernelStack") +
              value(info, "PageTables") + value(info, "SecPageTables") + value(info, "Percpu");
    // Zswap is already in kB, while the zram figure arrives in bytes and has to be divided.
    p.compressor = value(info, "Zswap") + zramBytes / 1024;
    p.external = value(info, "Active(file)") + value(info, "Inactive(file)");
    p.free = value(info, "MemFree");
    p.total = installedBytes > 0 ? installedBytes : memTotalBytes;
    return p;
}

std::optional<PressureStall> parsePressureStall(std::string_view text) {
    std::optional<double> some, full;
    for (std::string_view line : Text::split(text, '\n')) {
        // Reset for every line: the first word picks the figure to fill, and a line starting with
        // anything else leaves this null, so its avg10 is ignored.
        std::optional<double>* target = nullptr;
        bool first = true;
        forEachWord(line, [&](std::string_view word) {
            if (first) {
                first = false;
                if (word == "some") target = &some;
                else if (word == "full") target = &full;
                return;
            }
            if (target && word.starts_with("avg10=")) {
                if (auto v = Numbers::parseDouble(word.substr(6))) *target = *v;
            }
        });
    }
    // The "some" line is required, but a missing "full" line counts as 0.
    if (!some) return std::nullopt;
    return PressureStall{*some, full.value_or(0)};
}

int rawPressureLevel(std::optional<PressureStall> stall, std::optional<uint64_t> memAvailable, uint64_t memTotal) {
    // Compared as available*100 < total*N to stay in integers; kB values can't overflow this.
    const bool haveAvailable = memAvailable && memTotal > 0;
    // With 16000000 kB in total and 1000000 available, 100000000 is not below 80000000 (5 %) but
    // is below 160000000 (10 %), so the level is 2. Without usable figures this is false and the
    // stall decides alone.
    const auto below = [&](uint64_t percent) {
        return haveAvailable && saturatingMultiply(*memAvailable, 100) < saturatingMultiply(memTotal, percent);
    };
    // The severe case must be tested first, since less than 5 % available is also less than 10 %.
    if ((stall && stall->fullAvg10 >= 10) || below(5)) return 4;
    if ((stall && stall->someAvg10 >= 10) || below(10)) return 2;
    return 1;
}

uint64_t installedMemory(std::string_view blockSizeHex, uint64_t onlineBlocks) {
    blockSizeHex = Text::trim(blockSizeHex);
    // std::from_chars doesn't accept a 0x prefix even in base 16, so it has to go first.
    if (blockSizeHex.starts_with("0x") || blockSizeHex.starts_with("0X")) blockSizeHex.remove_prefix(2);
    uint64_t size = 0;
    auto [ptr, ec] = std::from_chars(blockSizeHex.data(), blockSizeHex.data() + blockSizeHex.size(), size, 16);
    // The whole text must be hex digits, otherwise the size is 0. "8000000" is 134217728 bytes,
    // and 128 such blocks make 16 GiB.
    if (ec != std::errc() || ptr != blockSizeHex.data() + blockSizeHex.size()) return 0;
    return saturatingMultiply(size, onlineBlocks);
}

std::optional<uint64_t> parseZramMemUsed(std::string_view mmStat) {
    int index = 0;
    std::optional<uint64_t> out;
    forEachWord(Text::trim(mmStat), [&](std::string_view word) {
        // Counting starts at 0, so index 2 is the third word; a shorter line leaves the result
        // empty.
        if (index++ == 2) out = Numbers::parseUnsigned(word);
    });
    return out;
}

std::optional<std::array<double, 3>> parseLoadavg(std::string_view text) {
    std::array<double, 3> out{};
    int count = 0;
    bool bad = false;
    forEachWord(Text::trim(text), [&](std::string_view word) {
        // Words after the third, such as the "1/467" of running tasks, are passed over before
        // parsing, so they can't mark the line as bad.
        if (count >= 3 || bad) return;
        auto v = Numbers::parseDouble(word);
        if (!v) {
            bad = true;
            return;
        }
        out[size_t(count++)] = *v;
    });
    if (bad || count != 3) return std::nullopt;
    return out;
}

uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
    // Dividing the maximum by a finds the overflow before it happens; the zero test guards that
    // division.
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
    return a * b;
}

std::unordered_map<std::string, uint64_t> parseVmstat(std::string_view text) {
    std::unordered_map<std::string, uint64_t> out;
    for (std::string_view line : Text::split(text, '\n')) {
        line = Text::trim(line);
        const size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) continue;
        if (auto v = Numbers::parseUnsigned(Text::trim(line.substr(space + 1))))
            out[std::string(line.substr(0, space))] = *v;
    }
    return out;
}

std::optional<Meminfo> readMeminfo(const Root& root) {
    auto text = root.read("/proc/meminfo");
    if (!text) return std::nullopt;
    return parseMeminfo(*text);
}

uint64_t readInstalledMemory(const Root& root) {
    const std::string folder = "/sys/devices/system/memory";
    auto blockSize = root.read(folder + "/block_size_bytes");
    if (!blockSize) return 0;
    uint64_t online = 0;
    for (const std::string& name : Files::list(root.path(folder))) {
        // The bare name "memory" has 6 characters and no block number; the next check wants only
        // digits from position 6 on, so "memory12" counts.
        if (!name.starts_with("memory") || name.size() == 6) continue;
        if (name.find_first_not_of("0123456789", 6) != std::string::npos) continue;
        // A block without an "online" file can't be taken offline: it is online.
        auto state = root.readTrimmed(folder + "/" + name + "/online");
        if (!state || *state == "1") ++online;
    }
    return installedMemory(*blockSize, online);
}

uint64_t installedMemoryFor(uint64_t memTotalKB, const Root& root) {
    static std::mutex mutex;
    static std::string cachedRoot;
    static uint64_t cachedTotal = 0;
    static uint64_t cachedInstalled = 0;
    static bool valid = false;
    // The lock is held during the walk too, so callers arriving together wait for one walk and
    // share its result.
    std::lock_guard lock(mutex);
    // One entry is kept, so alternating between two roots repeats the walk each time. The valid
    // flag stops a first call from matching the initial empty values.
    if (!valid || cachedRoot != root.folder() || cachedTotal != memTotalKB) {
        cachedInstalled = readInstalledMemory(root);
        cachedRoot = root.folder();
        cachedTotal = memTotalKB;
        valid = true;
    }
    return cachedInstalled;
}

uint64_t readZramMemUsed(const Root& root) {
    uint64_t total = 0;
    for (const std::string& name : Files::list(root.path("/sys/block"))) {
        if (!name.starts_with("zram")) continue;
        if (auto stat = root.read("/sys/block/" + name + "/mm_stat"))
            if (auto used = parseZramMemUsed(*stat)) total = saturatingAdd(total, *used);
    }
    return total;
}

std::optional<PressureStall> readPressureStall(const Root& root) {
    auto text = root.read("/proc/pressure/memory");
    if (!text) return std::nullopt;
    return parsePressureStall(*text);
}

std::optional<int> readRawPressureLevel(const Root& root) {
    auto stall = readPressureStall(root);
    auto info = readMeminfo(root);
    std::optional<uint64_t> available;
    uint64_t total = 0;
    if (info) {
        if (auto it = info->find("MemAvailable"); it != info->end()) available = it->second;
        if (auto it = info->find("MemTotal"); it != info->end()) total = it->second;
    }
    // Either source is enough, but meminfo only helps when it has both MemAvailable and a MemTotal
    // above 0.
    if (!stall && (!available || total == 0)) return std::nullopt;
    return rawPressureLevel(stall, available, total);
}

std::optional<std::array<double, 3>> readLoadavg(const Root& root) {
    auto text = root.read("/proc/loadavg");
    if (!text) return std::nullopt;
    return parseLoadavg(*text);
}

std::optional<std::unordered_map<std::string, uint64_t>> readVmstat(const Root& root) {
    auto text = root.read("/proc/vmstat");
    if (!text) return std::nullopt;
    return parseVmstat(*text);
}

std::optional<VolumeSpace> volumeSpace(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0.
    const uint64_t unit = s.f_frsize ? uint64_t(s.f_frsize) : uint64_t(s.f_bsize);
    return VolumeSpace{saturatingMultiply(unit, uint64_t(s.f_blocks)), saturatingMultiply(unit, uint64_t(s.f_bavail)),
                       saturatingMultiply(unit, uint64_t(s.f_bfree))};
}

int onlineProcessors() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(n);
}

uint64_t pageSize() {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? uint64_t(n) : 4096;
}

} // namespace tolvane::platform
