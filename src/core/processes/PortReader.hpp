// The TCP ports on which one process listens, and whether each is reachable
// only from this machine.
#pragma once

#include "platform/Root.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tolvane {

struct ListeningPort {
    uint16_t number = 0;
    // True when every listening socket of the process on this port is bound
    // to a loopback address (127.x.x.x or ::1).
    bool localOnly = false;

    bool operator==(const ListeningPort&) const = default;
    // Ports order by number alone.
    bool operator<(const ListeningPort& other) const { return number < other.number; }
    bool operator>(const ListeningPort& other) const { return other < *this; }
    bool operator<=(const ListeningPort& other) const { return !(other < *this); }
    bool operator>=(const ListeningPort& other) const { return !(*this < other); }
};

namespace PortReader {

// One distinct port per number, ascending. Never fails: a process that is
// gone or hidden from this user has no ports. /proc is read under `root`.
std::vector<ListeningPort> listeningPorts(int32_t pid, const platform::Root& root = platform::Root());

// One row of /proc/PID/net/tcp or tcp6.
struct SocketRow {
    uint16_t port = 0;
    bool listening = false; // state 0A
    bool loopback = false;
    uint64_t inode = 0;
    bool operator==(const SocketRow&) const = default;
};

// The bytes of an address as the kernel prints it: each group of eight hex
// digits is a 32-bit word in the machine's own byte order. No value for
// text that is not 8 or 32 hex digits.
std::optional<std::vector<uint8_t>> decodeAddress(std::string_view hex, bool littleEndian);

// 127.x.x.x, ::1, or an IPv4-mapped IPv6 address whose IPv4 part is 127.x.x.x.
bool isLoopback(const std::vector<uint8_t>& address);

// Parses one table line; no value for the header or a malformed line.
std::optional<SocketRow> parseLine(std::string_view line, bool littleEndian);

// The listening rows of a table text whose inodes are among `inodes`, merged
// into `ports` (number → local only, true only when every socket is).
void collect(std::string_view table, const std::unordered_set<uint64_t>& inodes, bool littleEndian,
             std::vector<ListeningPort>& ports);

} // namespace PortReader
} // namespace tolvane
