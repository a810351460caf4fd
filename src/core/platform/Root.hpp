// The root folder under which the platform layer reads /proc and /sys.
// It is "/" in the product; tests point it at a fixture tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

// The current root ("/" unless a test changed it).
const std::string& root();
void setRoot(std::string root);

// An absolute system path ("/proc/meminfo") under the current root.
std::string hostPath(std::string_view absolute);

// Reads a small kernel file under the root with one open/read loop; no value
// when it is missing or unreadable.
std::optional<std::string> readFile(std::string_view absolute);

// The contents of a file with its trailing whitespace removed.
std::optional<std::string> readTrimmed(std::string_view absolute);

} // namespace tolvane::platform
