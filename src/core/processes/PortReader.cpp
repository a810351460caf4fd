// The TCP ports on which one process listens: its socket inodes matched with
// the listening rows of the TCP tables of its network namespace.
#include "processes/PortReader.hpp"

#include "base/Text.hpp"
#include "platform/ProcessSockets.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace tolvane::PortReader {

namespace {

template <typename T> std::optional<T> parseHex(std::string_view text) {
    T value = 0;
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The next space-separated field of a table line.
std::string_view nextField(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

} // namespace

std::optional<std::vector<uint8_t>> decodeAddress(std::string_view hex, bool littleEndian) {
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t at = 0; at < hex.size(); at += 8) {
        const auto word = parseHex<uint32_t>(hex.substr(at, 8));
        if (!word) return std::nullopt;
        for (int i = 0; i < 4; ++i) {
            const int shift = littleEndian ? 8 * i : 8 * (3 - i);
            bytes.push_back(uint8_t(*word >> shift));
        }
    }
    return bytes;
}

bool isLoopback(const std::vector<uint8_t>& a) {
    if (a.size() == 4) return a[0] == 127;
    if (a.size() != 16) return false;
    const bool zeroPrefix = std::all_of(a.begin(), a.begin() + 10, [](uint8_t b) { return b == 0; });
    if (zeroPrefix && a[10] == 0xFF && a[11] == 0xFF) return a[12] == 127; // ::ffff:a.b.c.d
    return zeroPrefix && a[10] == 0 && a[11] == 0 && a[12] == 0 && a[13] == 0 && a[14] == 0 && a[15] == 1;
}

std::optional<SocketRow> parseLine(std::string_view line, bool littleEndian) {
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ..."
    std::string_view rest = line;
    const std::string_view slot = nextField(rest);
    if (slot.empty() || slot.back() != ':') return std::nullopt;
    const std::string_view local = nextField(rest);
    nextField(rest); // remote address
    const std::string_view state = nextField(rest);
    for (int i = 0; i < 3; ++i) nextField(rest); // queues, timer, retransmits
    const std::string_view uidText = nextField(rest);
    nextField(rest); // timeout
    const std::string_view inodeText = nextField(rest);

    const size_t colon = local.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto address = decodeAddress(local.substr(0, colon), littleEndian);
    const auto port = parseHex<uint16_t>(local.substr(colon + 1));
    const auto st = parseHex<unsigned>(state);
    uint64_t inode = 0;
    const auto [end, ec] = std::from_chars(inodeText.data(), inodeText.data() + inodeText.size(), inode);
    if (!address || !port || !st || inodeText.empty() || ec != std::errc() ||
        end != inodeText.data() + inodeText.size())
        return std::nullopt;
    std::optional<uint32_t> uid;
    uint32_t uidValue = 0;
    if (const auto [uidEnd, uidError] = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uidValue);
        !uidText.empty() && uidError == std::errc() && uidEnd == uidText.data() + uidText.size())
        uid = uidValue;
    return SocketRow{*port, *st == 0x0A, isLoopback(*address), inode, uid};
}

void collect(std::string_view table, const std::unordered_set<uint64_t>& inodes, bool littleEndian,
             std::vector<ListeningPort>& ports) {
    for (std::string_view line : Text::split(table, '\n')) {
        const auto row = parseLine(line, littleEndian);
        if (!row || !row->listening || row->port == 0 || !inodes.contains(row->inode)) continue;
        auto it =
            std::find_if(ports.begin(), ports.end(), [&](const ListeningPort& p) { return p.number == row->port; });
        if (it == ports.end()) ports.push_back({row->port, row->loopback});
        else it->localOnly = it->localOnly && row->loopback;
    }
}

namespace {

// The listening rows of a process's network namespace. Reading a TCP table
// makes the kernel walk every socket of the namespace, which costs far more
// than the few rows it returns, while one analysis asks about many processes
// of the same namespace within milliseconds: the rows are kept per namespace
// for one second, shorter than any interval between analyses.
std::string listeningRows(int32_t pid, const platform::Root& root) {
    constexpr bool little = std::endian::native == std::endian::little;
    const auto readRows = [&] {
        std::string rows;
        for (bool v6 : {false, true}) {
            const auto table = platform::tcpTable(pid, v6, root);
            if (!table) continue;
            for (std::string_view line : Text::split(*table, '\n')) {
                const auto row = parseLine(line, little);
                if (row && row->listening && row->port != 0) rows.append(line).push_back('\n');
            }
        }
        return rows;
    };
    const auto ns = platform::networkNamespace(pid, root);
    if (!ns) return readRows();

    struct Entry {
        std::chrono::steady_clock::time_point readAt;
        std::string rows;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Entry> cache;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        std::erase_if(cache, [&](const auto& e) { return now - e.second.readAt > std::chrono::seconds(1); });
        if (auto it = cache.find(*ns); it != cache.end()) return it->second.rows;
    }
    std::string rows = readRows();
    std::lock_guard lock(mutex);
    cache[*ns] = Entry{now, rows};
    return rows;
}

} // namespace

std::vector<ListeningPort> listeningPorts(int32_t pid, const platform::Root& root) {
    std::vector<ListeningPort> ports;
    if (pid <= 0) return ports;
    const auto inodes = platform::socketInodes(pid, root);
    if (inodes.empty()) return ports;
    collect(listeningRows(pid, root), inodes, std::endian::native == std::endian::little, ports);
    std::stable_sort(ports.begin(), ports.end());
    return ports;
}

Watch::Sources Watch::Sources::live(const platform::Root& root) {
    constexpr bool little = std::endian::native == std::endian::little;
    Sources s;
    s.ownListening = [root]() -> std::optional<std::vector<SocketRow>> {
        if (!root.isSystem()) return std::nullopt; // a fixture tree has no kernel to ask
        auto sockets = platform::listeningSockets();
        if (!sockets) return std::nullopt;
        std::vector<SocketRow> rows;
        rows.reserve(sockets->size());
        for (const auto& socket : *sockets)
            rows.push_back({socket.port, true, isLoopback(socket.address), socket.inode, socket.uid});
        return rows;
    };
    s.listeningOf = [root](int32_t pid) {
        std::vector<SocketRow> rows;
        for (std::string_view line : Text::split(listeningRows(pid, root), '\n'))
            if (auto row = parseLine(line, little)) rows.push_back(*row);
        return rows;
    };
    s.namespaceOf = [root](int32_t pid) { return platform::networkNamespace(pid, root); };
    s.socketsOf = [root](int32_t pid) { return platform::socketInodes(pid, root); };
    return s;
}

Watch::Watch(Sources sources) : sources_(std::move(sources)), ownPid_(int32_t(::getpid())) {
    ownSpace_ = sources_.namespaceOf ? sources_.namespaceOf(ownPid_) : std::nullopt;
}

// The processes of one network namespace in a reading, matched with the
// listening sockets of that namespace.
class Watch::Space final {
  public:
    struct Member {
        const Process* process;
        Known* known;
        bool fresh;  // first seen in this reading
        bool ran;    // it used CPU since the last reading (or is new)
        bool listed; // its descriptors were listed in this reading
    };
    std::vector<Member> members;

    explicit Space(Watch& watch) : watch_(watch) {}

    // Asks for the namespace's listening sockets: cheaply for our own
    // namespace, else through the tables of one of its processes.
    void readListening(const std::string& name) {
        if (name == watch_.ownSpace_) rows_ = watch_.sources_.ownListening();
        if (!rows_) rows_ = watch_.sources_.listeningOf(members.front().process->pid);
        for (const auto& row : *rows_)
            if (row.listening && row.port != 0) listening_.emplace(row.inode, row.uid);
    }

    // A newcomer whose parent holds a listening socket shares it.
    void listChildrenOfHolders() {
        std::unordered_set<int32_t> holders;
        for (const auto& member : members)
            for (const uint64_t inode : member.known->held)
                if (listening_.contains(inode)) holders.insert(member.process->pid);
        for (auto& member : members)
            if (member.fresh && holders.contains(member.process->ppid)) list(member);
        collectOwned();
    }

    // The listening sockets that no process of ours is known to hold and
    // that were not nobody's before (`wasForeign`): new ones, by their users.
    // A process makes its sockets under its own user and has to run to make
    // one; CPU time counts in clock ticks, so a process that made one in a
    // moment may show none, and the others of that user are listed when the
    // ones that ran don't hold it.
    void listMakers(const std::unordered_set<uint64_t>& wasForeign) {
        findUnexplained(wasForeign);
        for (bool ranOnly : {true, false}) {
            if (users_.empty()) break;
            for (auto& member : members)
                if (mayHold(member) && (member.fresh || member.ran || !ranOnly)) list(member);
            collectOwned();
            findUnexplained(wasForeign);
        }
    }

    // The listening sockets no process here holds.
    std::unordered_set<uint64_t> unheld() const {
        std::unordered_set<uint64_t> out;
        for (const auto& [inode, uid] : listening_)
            if (!owned_.contains(inode)) out.insert(inode);
        return out;
    }

    // The ports of each member that listens on any, ascending.
    void report(std::unordered_map<int32_t, std::vector<ListeningPort>>& out) const {
        for (const auto& member : members) {
            // A socket closed since the listing no longer listens.
            std::erase_if(member.known->held, [&](uint64_t inode) { return !listening_.contains(inode); });
            if (member.known->held.empty()) continue;
            std::vector<ListeningPort> ports;
            for (const auto& row : *rows_) {
                if (!row.listening || row.port == 0 || !member.known->held.contains(row.inode)) continue;
                auto it = std::find_if(ports.begin(), ports.end(),
                                       [&](const ListeningPort& p) { return p.number == row.port; });
                if (it == ports.end()) ports.push_back({row.port, row.loopback});
                else it->localOnly = it->localOnly && row.loopback;
            }
            std::stable_sort(ports.begin(), ports.end());
            if (!ports.empty()) out[member.process->pid] = std::move(ports);
        }
    }

  private:
    void list(Member& member) {
        ++watch_.listings_;
        member.listed = true;
        member.known->held.clear();
        for (const uint64_t inode : watch_.sources_.socketsOf(member.process->pid))
            if (listening_.contains(inode)) member.known->held.insert(inode);
    }
    void collectOwned() {
        owned_.clear();
        for (const auto& member : members) owned_.insert(member.known->held.begin(), member.known->held.end());
    }
    void findUnexplained(const std::unordered_set<uint64_t>& wasForeign) {
        users_.clear();
        for (const auto& [inode, uid] : listening_)
            if (!owned_.contains(inode) && !wasForeign.contains(inode)) users_.insert(uid);
    }
    bool mayHold(const Member& member) const {
        return !member.listed &&
               (users_.contains(std::nullopt) || users_.contains(std::optional<uint32_t>(member.process->uid)));
    }

    Watch& watch_;
    std::optional<std::vector<SocketRow>> rows_;
    std::unordered_map<uint64_t, std::optional<uint32_t>> listening_; // inode → its user
    std::unordered_set<uint64_t> owned_;                              // held by a member
    std::unordered_set<std::optional<uint32_t>> users_;               // of sockets none is known to hold
};

std::unordered_map<int32_t, std::vector<ListeningPort>> Watch::read(const std::vector<Process>& processes) {
    // The processes by network namespace, each with what it is known to hold.
    std::map<std::string, Space> spaces;
    std::unordered_map<std::string, Known> known;
    known.reserve(processes.size() * 2);
    for (const Process& process : processes) {
        if (process.pid == ownPid_) continue;
        auto [it, added] = known.try_emplace(process.key);
        if (added)
            if (auto before = known_.find(process.key); before != known_.end()) it->second = std::move(before->second);
        // Seen for the first time (or its namespace not known yet).
        const bool firstSight = !it->second.space;
        if (firstSight) it->second.space = sources_.namespaceOf(process.pid);
        const bool ran = !process.cpuNanos || it->second.cpuNanos != process.cpuNanos;
        it->second.cpuNanos = process.cpuNanos;
        if (!it->second.space) continue; // gone, or not ours to look into
        spaces.try_emplace(*it->second.space, *this)
            .first->second.members.push_back({&process, &it->second, firstSight, ran, false});
    }
    known_ = std::move(known);

    std::unordered_map<int32_t, std::vector<ListeningPort>> out;
    std::unordered_map<std::string, std::unordered_set<uint64_t>> foreign;
    for (auto& [name, space] : spaces) {
        space.readListening(name);
        space.listChildrenOfHolders();
        space.listMakers(foreign_[name]);
        foreign[name] = space.unheld();
        space.report(out);
    }
    foreign_ = std::move(foreign);
    return out;
}

} // namespace tolvane::PortReader
