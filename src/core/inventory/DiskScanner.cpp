// The disk catalog and the allocated-size walk behind the disk page.
#include "inventory/DiskScanner.hpp"

#include "platform/DataPaths.hpp"
#include "base/Localization.hpp"
#include "platform/FolderListing.hpp"

#include <set>
#include <utility>

namespace tolvane {

// The path is expanded here, so equality and hashing work on the expanded form.
DiskItem::DiskItem(std::string name_, std::string path_, Kind kind_, std::string note_)
    : name(std::move(name_)), path(DiskScanner::expandTilde(path_)), kind(kind_), note(std::move(note_)) {}

std::string_view DiskItem::rawValue(Kind kind) {
    // There is no default case, so compilers can warn when a new kind lacks its text. The return
    // after the switch is reached only by a value outside the enum.
    switch (kind) {
    case Kind::safe: return "safe";
    case Kind::review: return "review";
    case Kind::inApp: return "inApp";
    }
    return "safe";
}

std::optional<DiskItem::Kind> DiskItem::fromRaw(std::string_view raw) {
    // Comparing against rawValue() keeps the texts in one place. A new kind must be added to this
    // list too, or its text will not be recognised. The match is case-sensitive.
    for (Kind k : {Kind::safe, Kind::review, Kind::inApp})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

namespace DiskScanner {

std::string expandTilde(std::string_view path) {
    if (path == "~") return platform::DataPaths::home();
    // Only "~/" is expanded, so a form such as "~name/x" falls through and comes back unchanged.
    if (path.size() >= 2 && path[0] == '~' && path[1] == '/') {
        // The kept part of `path` starts with its slash, so trailing slashes of the home folder
        // are dropped first: "/home/me/" and "~/x" give "/home/me/x".
        std::string home = platform::DataPaths::home();
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        // With "/" as the home folder, "~/x" becomes "/x" rather than "//x".
        if (home == "/") home.clear();
        return home + std::string(path.substr(1));
    }
    return std::string(path);
}

namespace {

struct Row {
    const char* name;
    bool localizedName;
    const char* folder;
    DiskItem::Kind kind;
    const char* note;
};

// macOS locations map to their Linux places (~/Library/Caches/X → ~/.cache/X,
// ~/Library/Application Support/X → ~/.config/X); the rows for Xcode and the
// iOS simulator, which have no Linux counterpart, hold the Linux caches that
// take the same kind of room: ccache, the Cargo registry, the Go build cache,
// Flatpak's shared runtimes and the Yarn cache.
std::vector<DiskItem> buildCatalog() {
    using K = DiskItem::Kind;
    std::vector<DiskItem> items;
    // This matches the number of add() calls below and only saves reallocations; a further entry
    // would still fit.
    items.reserve(24);
    // The order of the calls is the display order.
    const auto add = [&](std::string name, const char* folder, K kind, std::string note) {
        items.emplace_back(std::move(name), folder, kind, std::move(note));
    };
    add("Cache ccache", "~/.cache/ccache", K::safe, translate("TolvaneCore", "Dọn bằng ccache -C."));
    add("Cache npm", "~/.npm/_cacache", K::safe,
        translate("TolvaneCore", "Cache gói npm; có thể cần tải lại khi cài gói."));
    add("Cache pip", "~/.cache/pip", K::safe, translate("TolvaneCore", "Dọn bằng pip cache purge."));
    add("Cache uv", "~/.cache/uv", K::safe, translate("TolvaneCore", "Dọn bằng uv cache clean."));
    add("Cache Homebrew", "~/.cache/Homebrew", K::safe, translate("TolvaneCore", "Dọn bằng brew cleanup."));
    add("Cache Gradle", "~/.gradle/caches", K::safe, translate("TolvaneCore", "Gradle tải lại khi build."));
    add("Cache Codex", "~/.cache/com.openai.codex", K::safe, translate("TolvaneCore", "Tạo lại khi dùng Codex."));
    add("Cache Codex (2)", "~/.cache/Codex", K::safe, translate("TolvaneCore", "Tạo lại khi dùng Codex."));
    add("Runtime Codex", "~/.cache/codex-runtimes", K::safe, translate("TolvaneCore", "Tải lại khi dùng Codex."));
    add(translate("TolvaneCore", "Trình duyệt Playwright"), "~/.cache/ms-playwright", K::safe,
        translate("TolvaneCore", "Tải lại bằng playwright install."));
    add(translate("TolvaneCore", "Trình duyệt Puppeteer"), "~/.cache/puppeteer", K::safe,
        translate("TolvaneCore", "Tải lại khi chạy Puppeteer."));
    add("Cache Electron", "~/.cache/electron", K::safe, translate("TolvaneCore", "Tải lại khi build app Electron."));
    add(translate("TolvaneCore", "Dữ liệu Docker"), "~/.docker/desktop", K::review,
        translate("TolvaneCore", "Có thể chứa database, volume. Xem bằng docker system df."));
    add("Registry Cargo", "~/.cargo/registry", K::safe, translate("TolvaneCore", "Cargo tải lại khi build."));
    add("Cache Go build", "~/.cache/go-build", K::safe, translate("TolvaneCore", "Dọn bằng go clean -cache."));
    // A shared system location, written as an absolute path, which expandTilde() leaves as it is.
    add(translate("TolvaneCore", "Dữ liệu Flatpak"), "/var/lib/flatpak", K::review,
        translate("TolvaneCore", "Gồm runtime và ứng dụng Flatpak dùng chung. Dọn bằng flatpak uninstall --unused."));
    add("Cache Yarn", "~/.cache/yarn", K::safe, translate("TolvaneCore", "Dọn bằng yarn cache clean."));
    add("HuggingFace", "~/.cache/huggingface", K::review, translate("TolvaneCore", "Model AI. Tải lại lâu."));
    add("Android SDK", "~/Android/Sdk", K::review, translate("TolvaneCore", "Có thể còn dùng để build."));
    add(translate("TolvaneCore", "Android (emulator, cấu hình)"), "~/.android", K::review,
        translate("TolvaneCore", "Chứa máy ảo emulator."));
    add(translate("TolvaneCore", "App Claude: máy ảo"), "~/.config/Claude/vm_bundles", K::review,
        translate("TolvaneCore", "Của app Claude. Không xoá từ ngoài."));
    add(translate("TolvaneCore", "Dữ liệu Zalo"), "~/.config/ZaloData", K::inApp,
        translate("TolvaneCore", "Dọn trong app Zalo."));
    add(translate("TolvaneCore", "Dữ liệu WeChat"), "~/Documents/xwechat_files", K::inApp,
        translate("TolvaneCore", "Dọn trong app WeChat."));
    add(translate("TolvaneCore", "Tải về"), "~/Downloads", K::inApp,
        translate("TolvaneCore", "Xem và xoá bằng trình quản lý tệp."));
    return items;
}

} // namespace

const std::vector<DiskItem>& catalog() {
    // The language initialises a local static once, even when threads race. The translated texts
    // are fixed at that moment, so a later change of language does not reach them.
    static const std::vector<DiskItem> items = buildCatalog();
    return items;
}

// The walk uses an explicit stack instead of recursion, so the depth of the tree cannot exhaust
// the call stack. The last folder found is read first; the order does not affect the sum.
std::optional<std::uint64_t> measureSize(const std::string& path, const StopTest& shouldStop) {
    using Kind = platform::FileFacts::Kind;
    const auto top = platform::fileFacts(path);
    if (!top) return std::nullopt;
    // A single file is answered at once, without asking `shouldStop`.
    if (top->kind != Kind::folder) return top->allocatedBytes;

    // Folders still to read. Each is read completely and closed before the
    // next is opened, so a deep tree never holds more than one descriptor.
    std::vector<std::string> pending{path};
    // (device, inode) of files with more than one link, so each counts once.
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;
    std::uint64_t total = 0;
    std::uint64_t entries = 0;
    bool first = true;

    while (!pending.empty()) {
        // The path is moved out before the pop because the callback below pushes onto `pending`,
        // which may reallocate it; a reference into the vector would dangle.
        std::string folder = std::move(pending.back());
        pending.pop_back();
        // The root folder already ends in a slash, so its children become "/x" and not "//x".
        std::string prefix = folder.back() == '/' ? folder : folder + '/';
        // Only the folder asked about may be a link.
        const auto listing = platform::listFolder(folder, first, [&](const platform::FolderEntry& e) {
            // The count runs across all folders and does not restart, so a tree of many small
            // folders still reaches the stop test. A tree with fewer than 2000 entries never asks.
            ++entries;
            // The test for an empty function comes before the call, since calling an empty
            // std::function throws.
            if (entries % 2000 == 0 && shouldStop && shouldStop()) return false;
            if (e.facts.kind == Kind::folder) {
                // Folders are only queued; the blocks they occupy themselves are not added to the
                // total.
                pending.push_back(prefix + std::string(e.name));
            } else if (e.facts.kind == Kind::file) {
                // The insertion fails for a file already seen, which is then skipped while the
                // listing goes on: three links to one 8192-byte file add 8192 once. The device is
                // part of the key because inode numbers are unique only within one file system.
                // Files with a single link stay out of the set to keep it small.
                if (e.facts.links > 1 && !linked.emplace(e.facts.device, e.facts.inode).second) return true;
                total += e.facts.allocatedBytes;
            }
            return true;
        });
        // A stop in any folder discards the sum collected so far.
        if (listing == platform::FolderListing::stopped) return std::nullopt;
        // Only the top folder's failure to open ends the walk; a deeper folder that cannot be
        // opened adds nothing and the rest is still measured.
        if (listing == platform::FolderListing::unopened && first) return std::nullopt;
        first = false;
    }
    return total;
}

} // namespace DiskScanner
} // namespace tolvane

// The hash covers the same five fields that equality compares, so equal items hash alike. Filling
// in `bytes` changes the hash, so an item must not be altered while it is a key in an unordered
// container.
std::size_t std::hash<tolvane::DiskItem>::operator()(const tolvane::DiskItem& item) const noexcept {
    std::size_t h = std::hash<std::string>{}(item.path);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(item.name));
    mix(std::size_t(item.kind));
    mix(std::hash<std::string>{}(item.note));
    // An unmeasured item mixes in a value of its own. A clash with a measured size would only cost
    // a collision, as equality still tells them apart.
    mix(item.bytes ? std::hash<std::uint64_t>{}(*item.bytes) : std::size_t(-1));
    return h;
}
