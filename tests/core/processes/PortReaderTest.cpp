/*
 * Checks how the listening TCP ports of a process are found, from the kernel's table text up to
 * real servers. The first tests give PortReader rows in the /proc/net/tcp layout, then a made-up
 * proc tree, then live Python servers. The later ones drive PortReader::Watch, which remembers
 * what it learned between reads, so the order of the reads inside a test matters and the expected
 * counts build on the earlier ones. WatchHarness supplies tables that a test edits between reads
 * and counts the descriptor listings. The last test runs a Watch against a real forked child.
 */
#include "processes/PortReader.hpp"

#include "TestSupport.hpp"
#include "platform/ProcessSockets.hpp"

#include <arpa/inet.h>
#include <csignal>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

using Bytes = std::vector<uint8_t>;

const char* header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Builds one IPv4 row with the columns in kernel order, because parseLine finds the fields by
// position. The state is hex, where 0A means listening and 01 established. The uid column is fixed
// at 1000, which is the value the parsing test expects back.
std::string row4(const char* local, const char* state, unsigned inode) {
    return std::string("   0: ") + local + " 00000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  1000        0 " + std::to_string(inode) +
           " 1 0000000000000000 100 0 0 10 0\n";
}

// The same row for the tcp6 table, where the addresses are 32 hex digits instead of 8.
std::string row6(const char* local, const char* state, unsigned inode) {
    return std::string("   0: ") + local + " 00000000000000000000000000000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  1000        0 " + std::to_string(inode) +
           " 1 0000000000000000 100 0 0 10 0\n";
}

// A port nobody listens on right now, for the given bind address.
uint16_t freePort(const std::string& address) {
    // Only IPv6 text contains a colon, so this picks the address family.
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    if (v6) {
        // Zero-initialised, so the port is 0 and bind lets the kernel choose an unused one, which
        // getsockname then reads back.
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, address.c_str(), &a.sin6_addr);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin6_port);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ::close(fd);
    // Still 0 if the socket, the bind or the name lookup failed, for example for ::1 on a machine
    // without IPv6. Callers must check for that before using it.
    return port;
}

} // namespace

TEST(PortReader, DecodesKernelAddresses) {
    struct Case {
        std::string hex;
        bool little;
        std::optional<Bytes> bytes;
        bool loopback;
    } cases[] = {
        {"0100007F", true, Bytes{127, 0, 0, 1}, true},
        {"7F000001", false, Bytes{127, 0, 0, 1}, true},
        {"0200007F", true, Bytes{127, 0, 0, 2}, true},
        {"00000000", true, Bytes{0, 0, 0, 0}, false},
        {"0101A8C0", true, Bytes{192, 168, 1, 1}, false},
        {"00000000000000000000000001000000", true, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
        {"00000000000000000000000000000001", false, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
        {"00000000000000000000000000000000", true, Bytes(16, 0), false},
        // ::ffff:127.0.0.1 and ::ffff:10.0.0.1
        {"0000000000000000FFFF00000100007F", true, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1}, true},
        {"0000000000000000FFFF00000100000A", true, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 1}, false},
        // fe80::1 is not loopback
        {"000080FE000000000000000001000000", true, Bytes{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {"0100007", true, std::nullopt, false},
        {"0100007G", true, std::nullopt, false},
        {"", true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto bytes = PortReader::decodeAddress(c.hex, c.little);
        EXPECT_EQ(bytes, c.bytes) << c.hex;
        // The failing cases have no bytes to pass on, so their loopback column is not used.
        if (bytes) {
            EXPECT_EQ(PortReader::isLoopback(*bytes), c.loopback) << c.hex;
        }
    }
}

TEST(PortReader, ParsesTableLines) {
    // Port 0BB8 is 3000. The row's values are port, listening, loopback, inode and uid.
    EXPECT_EQ(PortReader::parseLine(row4("0100007F:0BB8", "0A", 555), true),
              (PortReader::SocketRow{3000, true, true, 555, 1000}));
    // Port 1F90 is 8080. An established socket still parses; it is only marked as not listening,
    // and dropping it is left to collect.
    EXPECT_EQ(PortReader::parseLine(row4("00000000:1F90", "01", 7), true),
              (PortReader::SocketRow{8080, false, false, 7, 1000}));
    // These lines must be refused rather than half read: the column titles, an empty line, a local
    // address without a port, and a row that stops after nine fields, just before the inode.
    EXPECT_FALSE(PortReader::parseLine(header, true));
    EXPECT_FALSE(PortReader::parseLine("", true));
    EXPECT_FALSE(PortReader::parseLine("   0: 0100007F 00000000:0000 0A", true));
    EXPECT_FALSE(PortReader::parseLine("   0: 0100007F:0BB8 00000000:0000 0A 0:0 0:0 0 0 0", true));
}

// Rows of one port number become one entry, which stays local only if each counted row is
// loopback. 5173 has a loopback row and a wildcard row, so it ends as not local. Rows that are not
// listening, have port 0 or carry an inode outside the set must not count: the established row on
// 3000 and the wildcard row with inode 999 on 9000 would otherwise turn those two ports to not
// local.
TEST(PortReader, MergesListeningSocketsByNumber) {
    const std::string tcp = std::string(header) + row4("00000000:1F90", "0A", 1) // 0.0.0.0:8080 listening
                            + row4("0100007F:0BB8", "0A", 2)                     // 127.0.0.1:3000
                            + row4("0100007F:1435", "0A", 3)                     // 127.0.0.1:5173
                            + row4("00000000:1435", "0A", 4)                     // 0.0.0.0:5173
                            + row4("0A00000A:0BB8", "01", 5)                     // established on 3000
                            + row4("0100007F:0000", "0A", 6)                     // port 0
                            + row4("00000000:2328", "0A", 999)                   // not this process's
                            + row4("0200007F:2328", "0A", 7);                    // 127.0.0.2:9000
    const std::string tcp6 = std::string(header) +
                             row6("00000000000000000000000001000000:0BB8", "0A", 8) + // [::1]:3000
                             row6("00000000000000000000000000000000:1F91", "0A", 9) + // [::]:8081
                             row6("0000000000000000FFFF00000100007F:2329", "0A", 10); // v4-mapped loopback
    const std::unordered_set<uint64_t> inodes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<ListeningPort> ports;
    // Both calls add to the same vector, so the [::1]:3000 row of the second table has to merge
    // with the 3000 entry left by the first.
    PortReader::collect(tcp, inodes, true, ports);
    PortReader::collect(tcp6, inodes, true, ports);
    std::stable_sort(ports.begin(), ports.end());
    const std::vector<ListeningPort> expected{{3000, true},  {5173, false}, {8080, false},
                                              {8081, false}, {9000, true},  {9001, true}};
    EXPECT_EQ(ports, expected);
    // Ordering looks at the number alone, so two entries for one port are equivalent whichever way
    // they are compared, even though they are not equal.
    EXPECT_FALSE((ListeningPort{1, true} < ListeningPort{1, false}));
    EXPECT_FALSE((ListeningPort{1, false} < ListeningPort{1, true}));
}

// A table lists the sockets of a whole network namespace, so a row belongs to the process only if
// one of its fd links names that inode. Here 111 matches and gives 8080. Inode 222 appears only in
// a pipe link, which must not be taken for a socket, so 3000 is left out.
TEST(PortReader, ReadsDescriptorsAndTablesUnderTheRoot) {
    TempDir root;
    root.write("proc/42/net/tcp",
               std::string(header) + row4("00000000:1F90", "0A", 111) + row4("0100007F:0BB8", "0A", 222));
    root.write("proc/42/net/tcp6", header);
    // Made after the table files, whose writing has already created proc/42.
    ASSERT_EQ(::mkdir(root.file("proc/42/fd").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("socket:[111]", root.file("proc/42/fd/3").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", root.file("proc/42/fd/4").c_str()), 0);
    ASSERT_EQ(::symlink("pipe:[222]", root.file("proc/42/fd/5").c_str()), 0);
    const platform::Root fixture(root.path());
    EXPECT_EQ(PortReader::listeningPorts(42, fixture), (std::vector<ListeningPort>{{8080, false}}));
    // There is no proc/43 in the fixture, and a missing process gives an empty list rather than an
    // error.
    EXPECT_TRUE(PortReader::listeningPorts(43, fixture).empty());
}

TEST(PortReader, LivePythonServersOnEachAddress) {
    // The flag is whether a server bound to that address can be reached from this machine only.
    const std::pair<std::string, bool> binds[] = {
        {"127.0.0.1", true}, {"0.0.0.0", false}, {"::1", true}, {"::", false}};
    for (const auto& [address, localOnly] : binds) {
        const uint16_t port = freePort(address);
        // Only an IPv6 address may be skipped. A zero port for an IPv4 address fails the assertion
        // below.
        if (port == 0 && address.find(':') != std::string::npos) {
            GTEST_LOG_(INFO) << "no IPv6 here; skipped " << address;
            continue;
        }
        ASSERT_NE(port, 0) << address;
        ChildProcess server({"python3", "-m", "http.server", std::to_string(port), "--bind", address});
        std::vector<ListeningPort> ports;
        const bool up = waitUntil(
            [&] {
                ports = PortReader::listeningPorts(server.pid());
                // Also stops when the server has exited, so a failed start is reported at once
                // instead of after the full wait.
                return !ports.empty() || !server.running();
            },
            30);
        // The wait succeeds for a dead server too, so running is asked again.
        ASSERT_TRUE(up && server.running()) << "server on " << address << " did not start";
        EXPECT_EQ(ports, (std::vector<ListeningPort>{{port, localOnly}})) << address;
    }
}

TEST(PortReader, ProcessThatIsGoneHasNoPorts) {
    pid_t pid;
    {
        ChildProcess gone({"true"});
        // The process must have ended before its pid is used, or the lookup could still find it
        // alive.
        ASSERT_TRUE(gone.wait(30));
        pid = gone.pid();
    }
    EXPECT_TRUE(PortReader::listeningPorts(pid).empty());
    // Zero, a negative number and a pid far above what Linux hands out must also give an empty
    // list.
    EXPECT_TRUE(PortReader::listeningPorts(0).empty());
    EXPECT_TRUE(PortReader::listeningPorts(-1).empty());
    EXPECT_TRUE(PortReader::listeningPorts(0x7ffffff0).empty());
}

namespace {

// A machine of tables: listening rows per namespace, sockets per process;
// every descriptor listing counted per pid.
struct WatchHarness {
    // Inode tables by namespace name. The tests change these maps directly, and the next read sees
    // the change.
    std::map<std::string, std::vector<PortReader::SocketRow>> rows{{"net:[1]", {}}, {"net:[2]", {}}};
    std::map<int32_t, std::string> spaces;
    std::map<int32_t, std::unordered_set<uint64_t>> sockets;
    std::map<int32_t, int> listed;
    // The sources are, in order, the rows of our own namespace, the rows of a process's namespace,
    // the namespace name of a process and its socket inodes. They capture this, so a harness must
    // not be copied or moved. The second uses at, which throws for a pid without a namespace, so
    // Watch has to ask for the name before the rows.
    PortReader::Watch watch{PortReader::Watch::Sources{
        [this]() -> std::optional<std::vector<PortReader::SocketRow>> { return rows["net:[1]"]; },
        [this](int32_t pid) { return rows[spaces.at(pid)]; },
        [this](int32_t pid) -> std::optional<std::string> {
            // This process is placed in net:[1], which makes that the namespace whose rows come
            // from the first source.
            if (pid == int32_t(::getpid())) return "net:[1]";
            const auto it = spaces.find(pid);
            return it == spaces.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        [this](int32_t pid) {
            // Counted here because listing descriptors is the step Watch is meant to avoid.
            listed[pid] += 1;
            return sockets[pid];
        }}};

    using Ports = std::unordered_map<int32_t, std::vector<ListeningPort>>;
    // Gives each pid the same identity text on every read, so Watch sees it as the same process
    // and not as a reused pid.
    Ports read(std::vector<int32_t> pids) {
        std::vector<PortReader::Watch::Process> processes;
        for (const int32_t pid : pids) processes.push_back({pid, std::to_string(pid) + "@1"});
        return watch.read(processes);
    }
    // Processes with their users and CPU times.
    Ports read(std::vector<PortReader::Watch::Process> processes) { return watch.read(processes); }
};

// The uid stays unset unless a test needs the owner of the socket.
PortReader::SocketRow listening(uint16_t port, uint64_t inode, bool loopback = true,
                                std::optional<uint32_t> uid = std::nullopt) {
    return {port, true, loopback, inode, uid};
}

} // namespace

// Follows one Watch through a series of reads. The listing count moves 2, 4, 5, 7, 9 and must
// stand still wherever the table holds nothing new.
TEST(PortReaderWatch, ListsDescriptorsOnlyWhenASocketIsUnexplained) {
    using Ports = WatchHarness::Ports;
    WatchHarness h;
    h.spaces = {{10, "net:[1]"}, {11, "net:[1]"}, {12, "net:[1]"}};
    h.sockets = {{10, {100, 7}}, {11, {}}, {12, {}}};
    // 900 is a service's (not one of the processes asked about).
    h.rows["net:[1]"] = {listening(3000, 100), listening(22, 900, false)};
    // Inode 7 is held by 10 but is in no table row, so it adds no port. Nobody holds 900, and
    // learning that takes a listing of both processes.
    EXPECT_EQ(h.read({10, 11}), (Ports{{10, {{3000, true}}}}));
    EXPECT_EQ(h.listed, (std::map<int32_t, int>{{10, 1}, {11, 1}}));

    // Nothing new: nothing listed, the service's socket stays explained.
    EXPECT_EQ(h.read({10, 11}), (Ports{{10, {{3000, true}}}}));
    EXPECT_EQ(h.watch.listings(), 2u);

    // 11 starts listening on both families of one port: found by listing again.
    h.sockets[11] = {101, 102};
    h.rows["net:[1]"].push_back(listening(8080, 101, false));
    h.rows["net:[1]"].push_back(listening(8080, 102, true));
    // 11 holds both rows of 8080, one wildcard and one loopback, and they merge into one port that
    // is not local.
    EXPECT_EQ(h.read({10, 11}), (Ports{{10, {{3000, true}}}, {11, {{8080, false}}}}));
    EXPECT_EQ(h.watch.listings(), 4u);

    // A socket closed shows at once, without a listing; a newcomer whose
    // parent listens is listed at first sight and shares what it inherited.
    h.rows["net:[1]"].erase(h.rows["net:[1]"].begin());
    h.sockets[12] = {102};
    // 12 names 11 as its parent in the last field. It holds only the loopback socket 102, so its
    // 8080 is local while that of 11 is not.
    EXPECT_EQ(
        h.read(std::vector<PortReader::Watch::Process>{{10, "10@1"}, {11, "11@1"}, {12, "12@1", 0, std::nullopt, 11}}),
        (Ports{{11, {{8080, false}}}, {12, {{8080, true}}}}));
    EXPECT_EQ(h.watch.listings(), 5u);
    EXPECT_EQ(h.listed[12], 1);

    // The holder of 101 ends while it still listens: the others are listed
    // once to look for it, then it counts as nobody's.
    EXPECT_EQ(h.read({10, 12}), (Ports{{12, {{8080, true}}}}));
    EXPECT_EQ(h.watch.listings(), 7u);
    EXPECT_EQ(h.read({10, 12}), (Ports{{12, {{8080, true}}}}));
    EXPECT_EQ(h.watch.listings(), 7u);
    h.rows["net:[1]"].push_back(listening(9000, 103)); // another of nobody's
    EXPECT_EQ(h.read({10, 12}), (Ports{{12, {{8080, true}}}}));
    EXPECT_EQ(h.read({10, 12}), (Ports{{12, {{8080, true}}}}));
    // Socket 103 cost one listing each of 10 and 12 on the first of the two reads and nothing on
    // the second.
    EXPECT_EQ(h.watch.listings(), 9u);
}

TEST(PortReaderWatch, ANewSocketIsLookedForAmongThoseWhoMayHaveMadeIt) {
    using Ports = WatchHarness::Ports;
    using Process = PortReader::Watch::Process;
    WatchHarness h;
    h.spaces = {{10, "net:[1]"}, {11, "net:[1]"}, {12, "net:[1]"}, {13, "net:[1]"}};
    // The last two values are the user and the CPU time. A time higher than at the previous read
    // marks a process that ran in between, and 13 belongs to another user throughout.
    const auto processes = [](uint64_t cpu10, uint64_t cpu11, uint64_t cpu12) {
        return std::vector<Process>{
            {10, "10@1", 1000, cpu10}, {11, "11@1", 1000, cpu11}, {12, "12@1", 1000, cpu12}, {13, "13@1", 1001, 0}};
    };
    // Newcomers while nothing new listens (a build's compilers): none listed.
    EXPECT_TRUE(h.read(processes(5, 5, 5)).empty());
    EXPECT_EQ(h.watch.listings(), 0u);

    // Another user's new socket: nobody of ours is listed for it.
    h.rows["net:[1]"].push_back(listening(631, 900, true, 0));
    EXPECT_TRUE(h.read(processes(6, 6, 6)).empty());
    EXPECT_EQ(h.watch.listings(), 0u);

    // 11 ran and made one; 10 ran too; 12 stood still; 13 is another user's.
    h.sockets[11] = {101};
    h.rows["net:[1]"].push_back(listening(3000, 101, true, 1000));
    // 10 and 11 went from 6 to 7, so either may have made the socket and both are listed. 12
    // stayed at 6 and is passed over.
    EXPECT_EQ(h.read(processes(7, 7, 6)), (Ports{{11, {{3000, true}}}}));
    EXPECT_EQ(h.listed, (std::map<int32_t, int>{{10, 1}, {11, 1}}));

    // One made in a moment too short to show in its CPU time: the ones that
    // ran don't hold it, so the rest of that user's are listed.
    h.sockets[12] = {102};
    h.rows["net:[1]"].push_back(listening(4000, 102, false, 1000));
    // Only 10 ran this time, from 7 to 8, and it does not hold 102, so the search widens to 11 and
    // 12. 13 is still left alone, because the socket's user is 1000.
    EXPECT_EQ(h.read(processes(8, 7, 6)), (Ports{{11, {{3000, true}}}, {12, {{4000, false}}}}));
    EXPECT_EQ(h.listed, (std::map<int32_t, int>{{10, 2}, {11, 2}, {12, 1}}));

    // A newcomer started by 11, which listens: listed at first sight; one
    // started by 10, which doesn't: not.
    h.spaces[14] = h.spaces[15] = "net:[1]";
    auto more = processes(8, 7, 6);
    // A child inherits its parent's open sockets, so 14 may already share a port of 11 without any
    // new row in the table.
    more.push_back({14, "14@1", 1000, 1, 11});
    more.push_back({15, "15@1", 1000, 1, 10});
    h.read(more);
    EXPECT_EQ(h.listed, (std::map<int32_t, int>{{10, 2}, {11, 2}, {12, 1}, {14, 1}}));
}

TEST(PortReaderWatch, NeverLooksIntoThisProcess) {
    WatchHarness h;
    const int32_t self = int32_t(::getpid());
    h.spaces = {{10, "net:[1]"}};
    h.sockets = {{self, {100}}};
    h.rows["net:[1]"] = {listening(3000, 100)};
    // The harness would report 100 as held by this process, so an empty result shows that it was
    // not asked. The second read shows that the socket then counts as nobody's and 10 is not
    // listed again.
    EXPECT_TRUE(h.read({self, 10}).empty());
    EXPECT_TRUE(h.read({self, 10}).empty());
    EXPECT_EQ(h.listed, (std::map<int32_t, int>{{10, 1}})) << "10 at first sight; never this process";
}

TEST(PortReaderWatch, AnotherNamespaceIsReadThroughItsTables) {
    WatchHarness h;
    h.spaces = {{20, "net:[2]"}};
    h.sockets = {{20, {200}}};
    h.rows["net:[2]"] = {listening(5432, 200, false)};
    h.rows["net:[1]"] = {listening(5432, 999)}; // the same port in our own namespace, someone else's
    // The answer is not local, as in the net:[2] row. Taking the net:[1] row by port number would
    // have given a local one.
    EXPECT_EQ(h.read({20, 21}), (WatchHarness::Ports{{20, {{5432, false}}}}))
        << "21 has no namespace to look into (gone): left out";
}

TEST(PortReaderWatch, LiveSocketOfAChildProcess) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // The port is left at 0 for the kernel to choose and is read back after the bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const uint16_t port = ntohs(a.sin_port);
    struct stat st {};
    // The inode number of the descriptor is what identifies the socket in the kernel's listing.
    ASSERT_EQ(::fstat(fd, &st), 0);

    const auto sockets = platform::listeningSockets();
    ASSERT_TRUE(sockets) << "sock_diag refused";
    EXPECT_NE(std::find(sockets->begin(), sockets->end(),
                        platform::ListeningSocket{uint64_t(st.st_ino), port, {127, 0, 0, 1}, uint32_t(::geteuid())}),
              sockets->end());

    // A child holds the socket (it inherits it); this process lets it go.
    int ready[2];
    // The pipe tells this process when the child is running. The close-on-exec flag of the socket
    // does not matter here, since the child forks without an exec and keeps it.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only signals and sleeps, and leaves through _exit, so that it never runs the rest
    // of the tests or the parent's exit handlers.
    if (child == 0) {
        ::close(ready[0]);
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits for the child's byte. The write end was closed here first, so if the child died the
    // read would return 0 and fail the test instead of blocking.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(fd);

    PortReader::Watch watch;
    const std::vector<PortReader::Watch::Process> processes{{int32_t(::getpid()), "self", uint32_t(::geteuid()), 1},
                                                            {int32_t(child), "child", uint32_t(::geteuid()), 1}};
    const auto ports = watch.read(processes);
    EXPECT_EQ(ports, (std::unordered_map<int32_t, std::vector<ListeningPort>>{{child, {{port, true}}}}));
    // This process is among those asked about, yet it is not listed.
    EXPECT_EQ(watch.listings(), 1u) << "the child's descriptors only";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child was the last holder, so its end closed the socket and the row is gone from the
    // table.
    EXPECT_TRUE(watch.read(processes).empty());
}
