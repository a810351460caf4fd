// The TCP ports on which one process listens, and whether each is reachable
// only from this machine.
#pragma once

#include "platform/Root.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // The user the socket was made under, when known: only that user's
    // processes (or what they hand it to) hold it as a rule.
    std::optional<uint32_t> uid = std::nullopt;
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

// The ports of the processes of many readings. The listening sockets are
// asked of the kernel at every reading, cheaply (sock_diag, for this
// process's network namespace; the /proc/PID/net tables for another), and
// each socket is matched with the processes that hold it, which only a
// listing of a process's descriptors tells. Those listings are kept, and a
// process's descriptors are listed only when it may hold a listening socket
// not known to be held: when first seen if its parent holds one (a child
// inherits its parent's sockets), and when a listening socket appears that no
// known process holds, then only the processes that may have made it: those
// of the socket's user, the ones new or that ran since the last reading
// first, the others only when none of those holds it. Sockets no asked
// process holds (a service's, another user's) are remembered as such while
// they listen. So the processes of a build, which come and go by the hundred
// and listen on nothing, are never looked into. So a steady tick lists no descriptor
// folders and reads no TCP table. This process is never looked into: its
// folder holds the files it keeps open, and it listens on no TCP port.
// Confined to one caller thread.
class Watch final {
  public:
    // What the watch asks the machine; the machine's own by default.
    struct Sources {
        // The listening sockets of this process's network namespace; no
        // value when they can't be asked for that way.
        std::function<std::optional<std::vector<SocketRow>>()> ownListening;
        // The listening rows of the namespace a process is in, through its
        // /proc/PID/net tables.
        std::function<std::vector<SocketRow>(int32_t pid)> listeningOf;
        // The network namespace of a process ("net:[4026531840]").
        std::function<std::optional<std::string>(int32_t pid)> namespaceOf;
        // The socket inodes a process holds.
        std::function<std::unordered_set<uint64_t>(int32_t pid)> socketsOf;

        static Sources live(const platform::Root& root = platform::Root());
    };

    // One process to report: its pid and process key (pid and start time),
    // its user, the CPU time it has used, which tells whether it ran since
    // the last reading, and its parent.
    struct Process {
        int32_t pid = 0;
        std::string key;
        uint32_t uid = 0;
        std::optional<uint64_t> cpuNanos = std::nullopt; // none when refused
        int32_t ppid = 0;
    };

    explicit Watch(Sources sources = Sources::live());

    // The ports of each of `processes` that listens on any, ascending; the
    // processes of earlier readings that are not among these are forgotten.
    std::unordered_map<int32_t, std::vector<ListeningPort>> read(const std::vector<Process>& processes);

    // Descriptor folders listed so far, for tests and the curious.
    uint64_t listings() const { return listings_; }

  private:
    struct Known {
        std::optional<std::string> space;  // network namespace
        std::unordered_set<uint64_t> held; // listening sockets it holds
        std::optional<uint64_t> cpuNanos;  // as the last reading gave it
    };
    class Space;
    Sources sources_;
    int32_t ownPid_ = 0;
    std::optional<std::string> ownSpace_;
    std::unordered_map<std::string, Known> known_;                          // process key → what it holds
    std::unordered_map<std::string, std::unordered_set<uint64_t>> foreign_; // namespace → sockets no process here holds
    uint64_t listings_ = 0;
};

} // namespace PortReader
} // namespace tolvane
