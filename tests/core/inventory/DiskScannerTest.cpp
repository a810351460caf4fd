// The disk catalog and the allocated-size walk.
#include "inventory/DiskScanner.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
namespace fs = std::filesystem;

namespace {

// Writes `bytes` of incompressible data at `offset` (the file is created when missing).
void writeData(const std::string& path, std::uint64_t offset, std::uint64_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    std::mt19937_64 random(offset + bytes);
    std::string data(bytes, '\0');
    for (auto& c : data) c = char(random());
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), off_t(offset)), ssize_t(data.size()));
    ::close(fd);
}

// The file system's allocation unit, measured with a one-byte file; 0 when
// small files take no blocks of their own there (inline data).
std::uint64_t allocationUnit(const test::TempDir& dir) {
    writeData(dir.file("probe"), 0, 1);
    struct stat st {};
    ::stat(dir.file("probe").c_str(), &st);
    fs::remove(dir.file("probe"));
    return std::uint64_t(st.st_blocks) * 512;
}

// Runs `body` as an unprivileged user when the tests run as root, since root
// reads folders whatever their permissions say; returns its exit code.
int runUnprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

struct CountingStop {
    int calls = 0;
    int answerYesFrom = 1; // the call number from which it answers yes; 0 = never
    bool operator()() { return ++calls >= answerYesFrom && answerYesFrom > 0; }
};

} // namespace

TEST(DiskItem, KindsRoundTripAndEqualityCoversTheSize) {
    for (auto kind : {DiskItem::Kind::safe, DiskItem::Kind::review, DiskItem::Kind::inApp})
        EXPECT_EQ(DiskItem::fromRaw(DiskItem::rawValue(kind)), kind);
    for (const char* raw : {"", "Safe", "in_app", "inapp"}) EXPECT_FALSE(DiskItem::fromRaw(raw)) << raw;

    test::ScopedEnv home("HOME", "/home/ana/");
    DiskItem a("x", "~/.cache/x", DiskItem::Kind::safe, "n");
    EXPECT_EQ(a.path, "/home/ana/.cache/x");
    EXPECT_EQ(a.bytes, std::nullopt);
    EXPECT_EQ(DiskItem("x", "/var/x", DiskItem::Kind::safe, "n").path, "/var/x");
    EXPECT_EQ(DiskItem("x", "~other/x", DiskItem::Kind::safe, "n").path, "~other/x");
    DiskItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<DiskItem>{}(a), std::hash<DiskItem>{}(b));
    b.bytes = 0;
    EXPECT_NE(a, b);
}

TEST(DiskScanner, CatalogHasTheRowsInOrderWithTheirFoldersExpanded) {
    test::ScopedEnv home("HOME", "/home/ana");
    const auto& items = DiskScanner::catalog();
    const std::vector<std::string> names = {
        "Cache ccache",          "Cache npm",      "Cache pip",       "Cache uv",       "Cache Homebrew",
        "Cache Gradle",          "Cache Codex",    "Cache Codex (2)", "Runtime Codex",  "Trình duyệt Playwright",
        "Trình duyệt Puppeteer", "Cache Electron", "Dữ liệu Docker",  "Registry Cargo", "Cache Go build",
        "Dữ liệu Flatpak",       "Cache Yarn",     "HuggingFace",     "Android SDK",    "Android (emulator, cấu hình)",
        "App Claude: máy ảo",    "Dữ liệu Zalo",   "Dữ liệu WeChat",  "Tải về"};
    ASSERT_EQ(items.size(), names.size());
    std::set<std::string> paths;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, names[i]);
        EXPECT_FALSE(items[i].note.empty()) << names[i];
        EXPECT_FALSE(items[i].bytes) << names[i];
        EXPECT_TRUE(paths.insert(items[i].path).second) << "duplicate folder " << items[i].path;
        if (items[i].path != "/var/lib/flatpak") {
            EXPECT_TRUE(items[i].path.starts_with("/home/ana/")) << items[i].path;
        }
    }
    EXPECT_EQ(items[2].path, "/home/ana/.cache/pip");
    EXPECT_EQ(items[23].path, "/home/ana/Downloads");
    EXPECT_EQ(items[12].kind, DiskItem::Kind::review);
    EXPECT_EQ(items[21].kind, DiskItem::Kind::inApp);
    EXPECT_EQ(&DiskScanner::catalog(), &items);
}

// A cache with hidden files, a hard link, a sparse file, link loops and a
// link to a large folder outside it: only the regular files' blocks count,
// each linked file once.
TEST(DiskScanner, MeasuresAllocatedBlocksOfRegularFilesOnly) {
    test::TempDir dir;
    const std::uint64_t u = allocationUnit(dir);
    if (u == 0) GTEST_SKIP() << "this file system stores small files inline";
    const std::string cache = dir.file("home/.cache/tool");
    writeData(cache + "/a.bin", 0, 3 * u);
    writeData(cache + "/.hidden", 0, u);
    writeData(cache + "/sub/deep/.b.bin", 0, 2 * u);
    writeData(cache + "/hard1", 0, 5 * u);
    fs::create_hard_link(cache + "/hard1", cache + "/sub/hard2");
    writeData(cache + "/sparse", 0, u);
    writeData(cache + "/sparse", 63 * u, u); // 64 units long, two allocated
    fs::create_directory_symlink(".", cache + "/self");
    fs::create_symlink("l2", cache + "/l1");
    fs::create_symlink("l1", cache + "/l2");
    writeData(dir.file("big/huge.bin"), 0, 40 * u);
    fs::create_directory_symlink(dir.file("big"), cache + "/big");
    fs::create_symlink(dir.file("big/huge.bin"), cache + "/huge.bin");
    ASSERT_EQ(::mkfifo((cache + "/pipe").c_str(), 0600), 0);
    fs::create_directory(cache + "/empty");

    EXPECT_EQ(DiskScanner::measureSize(cache), 13 * u);
    EXPECT_EQ(DiskScanner::measureSize(cache + "/"), 13 * u);
    // The path itself may be a link (a Downloads folder kept on another disk).
    fs::create_directory_symlink(cache, dir.file("cache-link"));
    EXPECT_EQ(DiskScanner::measureSize(dir.file("cache-link")), 13 * u);

    EXPECT_EQ(DiskScanner::measureSize(cache + "/empty"), 0u);
    EXPECT_EQ(DiskScanner::measureSize(dir.file("missing")), std::nullopt);
    EXPECT_EQ(DiskScanner::measureSize(cache + "/l1"), std::nullopt); // a loop names nothing
    // A single file gives its allocated size, below its length when sparse and above it when tiny.
    EXPECT_EQ(DiskScanner::measureSize(cache + "/sparse"), 2 * u);
    writeData(dir.file("tiny"), 0, 10);
    EXPECT_EQ(DiskScanner::measureSize(dir.file("tiny")), u);
}

TEST(DiskScanner, SkipsWhatCannotBeReadAndGivesNothingForAnUnreadableFolder) {
    test::TempDir dir;
    const std::uint64_t u = allocationUnit(dir);
    if (u == 0) GTEST_SKIP() << "this file system stores small files inline";
    const std::string cache = dir.file("cache");
    writeData(cache + "/open.bin", 0, u);
    writeData(cache + "/closed.bin", 0, 2 * u); // unreadable data still takes its space
    writeData(cache + "/locked/secret.bin", 0, 4 * u);
    writeData(dir.file("shut/inner.bin"), 0, u);
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(cache, fs::perms(0755));
    fs::permissions(cache + "/closed.bin", fs::perms::none);
    fs::permissions(cache + "/locked", fs::perms::none);
    fs::permissions(dir.file("shut"), fs::perms::none);

    EXPECT_EQ(runUnprivileged([&] {
                  if (DiskScanner::measureSize(cache) != 3 * u) return 1;
                  if (DiskScanner::measureSize(dir.file("shut")) != std::nullopt) return 2;
                  return 0;
              }),
              0);
}

// The stop test is asked before every 2000th entry, folders and files alike.
TEST(DiskScanner, StopTestIsAskedEvery2000EntriesAndDropsThePartialSum) {
    test::TempDir dir;
    const auto fill = [&](const std::string& folder, int files) {
        fs::create_directories(folder);
        for (int i = 0; i < files; ++i)
            ::close(::open((folder + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    };
    fill(dir.file("n1999"), 1999);
    fill(dir.file("n2000"), 2000);
    for (int d = 0; d < 10; ++d) fill(dir.file("large/d" + std::to_string(d)), 999); // 10,000 entries

    struct Case {
        std::string folder;
        int answerYesFrom;
        std::optional<std::uint64_t> result;
        int calls;
    };
    for (const Case& c : std::vector<Case>{
             {"n1999", 1, 0u, 0},
             {"n2000", 1, std::nullopt, 1},
             {"n2000", 0, 0u, 1},
             {"large", 0, 0u, 5},
             {"large", 2, std::nullopt, 2}, // stops at entry 4000 of 10,000 and asks no more
         }) {
        CountingStop stop{0, c.answerYesFrom};
        EXPECT_EQ(DiskScanner::measureSize(dir.file(c.folder), std::ref(stop)), c.result) << c.folder;
        EXPECT_EQ(stop.calls, c.calls) << c.folder << " yes from " << c.answerYesFrom;
    }
}
