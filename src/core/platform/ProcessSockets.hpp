// Socket descriptors of a process and the TCP tables of its network namespace.
#pragma once

#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tolvane::platform {

// The inodes of the sockets a process holds open ("socket:[N]" links in
// /proc/PID/fd); empty when the process is gone or not ours to inspect.
std::unordered_set<uint64_t> socketInodes(int32_t pid, const Root& root = Root());

// One listening TCP socket of this process's network namespace.
struct ListeningSocket {
    uint64_t inode = 0;
    uint16_t port = 0;
    std::vector<uint8_t> address; // 4 or 16 bytes, in network order
    uint32_t uid = 0;             // the user it was made under
    bool operator==(const ListeningSocket&) const = default;
};

// The listening TCP sockets (IPv4 and IPv6) of this process's network
// namespace, asked of the kernel through sock_diag, which looks at the
// listening sockets alone; the /proc/net tables walk every connection of the
// namespace to print a few rows. No value when the kernel (or a sandbox)
// refuses the question.
std::optional<std::vector<ListeningSocket>> listeningSockets();

// /proc/PID/net/tcp (or tcp6 with `v6`), as seen from that process.
std::optional<std::string> tcpTable(int32_t pid, bool v6, const Root& root = Root());

// The identity of a process's network namespace ("net:[4026531840]"); no
// value when the process is gone or not ours to inspect.
std::optional<std::string> networkNamespace(int32_t pid, const Root& root = Root());

} // namespace tolvane::platform
