// The root folder under which the platform layer reads /proc and /sys.
#include "platform/Root.hpp"

#include "base/Files.hpp"
#include "base/Text.hpp"

namespace tolvane::platform {

// An empty folder is stored as "/", so isSystem() holds for it just as for the default root.
Root::Root(std::string folder) : folder_(folder.empty() ? std::string("/") : std::move(folder)) {}

// Exactly one slash joins the two parts: folder "/tmp/tree/" gives "/tmp/tree/proc/stat" for both
// "/proc/stat" and "proc/stat". Under the system root the path is returned unchanged.
std::string Root::path(std::string_view absolute) const {
    if (isSystem()) return std::string(absolute);
    std::string out = folder_;
    while (!out.empty() && out.back() == '/') out.pop_back();
    if (absolute.empty() || absolute.front() != '/') out += '/';
    out.append(absolute);
    return out;
}

std::optional<std::string> Root::read(std::string_view absolute) const { return Files::read(path(absolute)); }

std::optional<std::string> Root::readTrimmed(std::string_view absolute) const {
    auto content = read(absolute);
    if (!content) return std::nullopt;
    return std::string(Text::trim(*content));
}

} // namespace tolvane::platform
