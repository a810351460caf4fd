// The root folder under which the platform layer reads /proc and /sys: "/" in
// the product, a fixture tree in tests. It is a value handed to every reader,
// so readings under different roots never see each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

class Root {
  public:
    // The machine's own "/".
    Root() = default;
    // A folder standing in for "/"; empty means "/".
    explicit Root(std::string folder);

    const std::string& folder() const { return folder_; }
    // Whether this is the machine's own "/" (live fallbacks such as uname
    // only apply there: a fixture tree without a file has no value).
    bool isSystem() const { return folder_ == "/"; }

    // An absolute system path ("/proc/meminfo") under this root.
    std::string path(std::string_view absolute) const;

    // Reads a small kernel file under this root with one open/read loop; no
    // value when it is missing or unreadable.
    std::optional<std::string> read(std::string_view absolute) const;

    // The contents of a file with its trailing whitespace removed.
    std::optional<std::string> readTrimmed(std::string_view absolute) const;

    bool operator==(const Root&) const = default;

  private:
    std::string folder_ = "/";
};

} // namespace tolvane::platform
