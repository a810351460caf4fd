// The root folder under which the platform layer reads /proc and /sys.
#include "platform/Root.hpp"

#include "base/Files.hpp"
#include "base/Text.hpp"

namespace tolvane::platform {

namespace {
std::string& currentRoot() {
    static std::string r = "/";
    return r;
}
} // namespace

const std::string& root() { return currentRoot(); }

void setRoot(std::string r) { currentRoot() = r.empty() ? std::string("/") : std::move(r); }

std::string hostPath(std::string_view absolute) {
    const std::string& r = currentRoot();
    if (r == "/") return std::string(absolute);
    std::string out = r;
    while (!out.empty() && out.back() == '/') out.pop_back();
    if (absolute.empty() || absolute.front() != '/') out += '/';
    out.append(absolute);
    return out;
}

std::optional<std::string> readFile(std::string_view absolute) { return Files::read(hostPath(absolute)); }

std::optional<std::string> readTrimmed(std::string_view absolute) {
    auto content = readFile(absolute);
    if (!content) return std::nullopt;
    return std::string(Text::trim(*content));
}

} // namespace tolvane::platform
