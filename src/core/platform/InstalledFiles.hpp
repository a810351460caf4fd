// Traces that installed programs leave in the file system: their files under
// a search root and the dpkg package database. The root is a folder that
// stands for "/" (a test's fixture tree); empty means the live system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

// An absolute `path` under `root` ("/opt/x" under "/tmp/r/" → "/tmp/r/opt/x").
std::string pathUnder(std::string_view root, std::string_view path);

// Whether anything is at `path` under `root`, links followed.
bool existsUnder(std::string_view root, std::string_view path);

// Whether `path` is a regular file this process may run, links followed.
bool isExecutableFile(const std::string& path);

// The dpkg status database (/var/lib/dpkg/status) under `root`; no value
// when it is missing or unreadable.
std::optional<std::string> readDpkgStatus(std::string_view root);

} // namespace tolvane::platform
