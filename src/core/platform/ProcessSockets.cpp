// Socket descriptors of a process and the TCP tables of its network namespace.
#include "platform/ProcessSockets.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform {

// The result is built link by link, and a failure to open the folder or to read one link only
// leaves entries out, so an empty set can mean "no sockets" as well as "could not look".
std::unordered_set<uint64_t> socketInodes(int32_t pid, const Root& root) {
    std::unordered_set<uint64_t> inodes;
    if (pid <= 0) return inodes;
    const std::string dirPath = root.path("/proc/" + std::to_string(pid) + "/fd");
    const int dirFD = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFD < 0) return inodes;
    DIR* dir = ::fdopendir(dirFD);
    // Once fdopendir succeeds the stream owns dirFD and closedir closes it; only when it fails
    // must the descriptor be closed by hand.
    if (!dir) {
        ::close(dirFD);
        return inodes;
    }
    char target[64];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        // Names are resolved relative to the still open folder. readlinkat writes no terminating
        // NUL, so n alone gives the length, and a descriptor closed since the listing just fails
        // here and is skipped.
        const ssize_t n = ::readlinkat(dirFD, entry->d_name, target, sizeof target);
        if (n <= 0) continue;
        const std::string_view link(target, size_t(n));
        constexpr std::string_view prefix = "socket:[";
        // At least one character must stand between the prefix and "]". For "socket:[12345]" the
        // link has 14 bytes and the prefix 8, so the digits are the 14 - 8 - 1 = 5 bytes "12345".
        if (link.size() <= prefix.size() + 1 || link.substr(0, prefix.size()) != prefix || link.back() != ']') continue;
        const std::string_view digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
        uint64_t inode = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
        // Comparing end with the end of the digits refuses trailing characters, and ec refuses a
        // number too large for 64 bits.
        if (ec == std::errc() && end == digits.data() + digits.size()) inodes.insert(inode);
    }
    ::closedir(dir);
    return inodes;
}

namespace {

// One sock_diag dump of the listening TCP sockets of a family; false when
// the kernel would not answer.
bool dumpListening(int family, std::vector<ListeningSocket>& out) {
    // Rows are appended to `out` as they arrive, so after a false return it may hold part of a
    // dump; listeningSockets() then discards the whole vector.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return false;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = uint8_t(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // The field is a mask with one bit per TCP state, so state 10 becomes 0x400 and the kernel
    // leaves out sockets in other states.
    message.request.idiag_states = 1u << 10; // TCP_LISTEN
    bool ok = ::send(fd, &message, sizeof message, 0) == ssize_t(sizeof message);
    alignas(nlmsghdr) char buffer[16384];
    bool done = false;
    // A dump may span several datagrams, each with several messages. It is complete only at
    // NLMSG_DONE; a receive that fails or gives nothing before that makes the whole dump fail.
    while (ok && !done) {
        ssize_t n;
        do n = ::recv(fd, buffer, sizeof buffer, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ok = false;
            break;
        }
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            // The length is checked before the payload is read as an inet_diag_msg; NLMSG_LENGTH
            // counts the netlink header along with it.
            if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                ok = false;
                break;
            }
            const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            ListeningSocket socket;
            socket.inode = diag->idiag_inode;
            // The port arrives in network order and is turned into a host number, while the
            // address bytes below stay in network order.
            socket.port = ntohs(diag->id.idiag_sport);
            socket.uid = diag->idiag_uid;
            const auto* bytes = reinterpret_cast<const uint8_t*>(diag->id.idiag_src);
            // The source field has room for 16 bytes in both families; an IPv4 address fills only
            // the first 4.
            socket.address.assign(bytes, bytes + (family == AF_INET ? 4 : 16));
            out.push_back(std::move(socket));
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

std::optional<std::vector<ListeningSocket>> listeningSockets() {
    std::vector<ListeningSocket> out;
    // Both families must answer: a list with IPv4 alone would look complete to the caller, so one
    // refusal drops the rows already gathered.
    if (!dumpListening(AF_INET, out) || !dumpListening(AF_INET6, out)) return std::nullopt;
    return out;
}

std::optional<std::string> tcpTable(int32_t pid, bool v6, const Root& root) {
    return root.read("/proc/" + std::to_string(pid) + (v6 ? "/net/tcp6" : "/net/tcp"));
}

std::optional<std::string> networkNamespace(int32_t pid, const Root& root) {
    if (pid <= 0) return std::nullopt;
    char target[64];
    const std::string link = root.path("/proc/" + std::to_string(pid) + "/ns/net");
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    // A link that fills the whole buffer may have been cut short, and a cut name could match
    // another namespace's, so at most 63 bytes are accepted.
    if (n <= 0 || size_t(n) >= sizeof target) return std::nullopt;
    return std::string(target, size_t(n));
}

} // namespace tolvane::platform
