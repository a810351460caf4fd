// Socket descriptors of a process and the TCP tables of its network namespace.
#pragma once

#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

namespace tolvane::platform {

// The inodes of the sockets a process holds open ("socket:[N]" links in
// /proc/PID/fd); empty when the process is gone or not ours to inspect.
std::unordered_set<uint64_t> socketInodes(int32_t pid, const Root& root = Root());

// /proc/PID/net/tcp (or tcp6 with `v6`), as seen from that process.
std::optional<std::string> tcpTable(int32_t pid, bool v6, const Root& root = Root());

// The identity of a process's network namespace ("net:[4026531840]"); no
// value when the process is gone or not ours to inspect.
std::optional<std::string> networkNamespace(int32_t pid, const Root& root = Root());

} // namespace tolvane::platform
