// Reading logs from their end and cutting them down to their newest lines,
// over real files: block boundaries, empty and unfinished lines, a line too
// long to be one, a huge sparse head that must not be read, lines appended
// during a cut, a second cutter, and owner-only permissions.
#include "base/FileTail.hpp"
#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {

using Strings = std::vector<std::string>;

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return unsigned(st.st_mode & 0777);
}

} // namespace

TEST(FileTailTest, NewestLinesOfSmallFiles) {
    test::TempDir dir;
    const struct {
        const char* contents;
        size_t maxLines;
        Strings lines;
    } cases[] = {
        {"", 5, {}},
        {"a\nb\n", 5, {"b", "a"}},
        {"a\nb\n", 1, {"b"}},
        {"a\nb\n", 0, {}},
        {"\n\na\n\n\nb\n\n", 5, {"b", "a"}}, // empty lines are not lines
        {"a\nunfinished", 5, {"unfinished", "a"}},
        {"only", 5, {"only"}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("log", c.contents);
        const auto read = FileTail::newest(path, c.maxLines);
        EXPECT_TRUE(read.opened);
        EXPECT_EQ(read.newestFirst, c.lines) << c.contents;
    }
    EXPECT_FALSE(FileTail::newest(dir.file("missing"), 5).opened);
    ASSERT_EQ(::symlink(dir.file("log").c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(FileTail::newest(dir.file("link"), 5).opened);
    EXPECT_FALSE(FileTail::newest(dir.path(), 5).opened);
}

TEST(FileTailTest, LinesAcrossBlocksComeBackWholeAndOnlyTheTailIsRead) {
    test::TempDir dir;
    std::string contents;
    Strings lines;
    for (int i = 0; i < 40000; ++i) {
        // Lengths that drift against the block size, so lines straddle every boundary.
        lines.push_back("line " + std::to_string(i) + " " + std::string(size_t(i % 97), char('a' + i % 26)));
        contents += lines.back() + "\n";
    }
    const std::string path = dir.write("log", contents);
    const Strings all(lines.rbegin(), lines.rend());
    EXPECT_EQ(FileTail::newest(path, lines.size() + 10).newestFirst, all);

    const auto tail = FileTail::newest(path, 300);
    EXPECT_EQ(tail.newestFirst, Strings(all.begin(), all.begin() + 300));
    EXPECT_LT(tail.bytesRead, 2u * 64 * 1024);
    EXPECT_GT(contents.size(), 20 * tail.bytesRead);
}

TEST(FileTailTest, AHugeHeadIsNeverReadAndAnOverlongLineIsSkipped) {
    test::TempDir dir;
    // Four GiB of hole, then five lines: only the end is touched.
    const std::string sparse = dir.write("sparse", "");
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(4) << 30), 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Files::appendLine(sparse, "entry " + std::to_string(i) + "\n"));
    const auto read = FileTail::newest(sparse, 3);
    EXPECT_EQ(read.newestFirst, (Strings{"entry 4", "entry 3", "entry 2"}));
    EXPECT_LE(read.bytesRead, 64u * 1024); // one block

    const std::string log = dir.write("log", "first\n" + std::string(FileTail::maxLineBytes + 70000, 'x') + "\nlast\n");
    EXPECT_EQ(FileTail::newest(log, 10).newestFirst, (Strings{"last", "first"}));
}

TEST(FileTailTest, KeepNewestCutsOlderLinesThroughARename) {
    test::TempDir dir;
    std::string contents;
    for (int i = 0; i < 1000; ++i) contents += "entry " + std::to_string(1000 + i) + "\n"; // 11 bytes a line
    const std::string path = dir.write("log", contents, 0644);

    // Everything kept: the file is left as it was, not rewritten.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_TRUE(FileTail::keepNewest(path, [](std::string_view, uint64_t) { return true; }));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Newer lines worth under 100 bytes keep the next one too: ten lines stay.
    Strings seen;
    EXPECT_TRUE(FileTail::keepNewest(path, [&](std::string_view line, uint64_t kept) {
        seen.emplace_back(line);
        EXPECT_EQ(kept, 11 * (seen.size() - 1));
        return kept < 100;
    }));
    EXPECT_EQ(Files::read(path), contents.substr(contents.size() - 110));
    EXPECT_EQ(seen.size(), 11u); // stopped at the first refused line
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Files::list(dir.path()).size(), 1u); // no temporary left behind
}

TEST(FileTailTest, ACutCarriesLinesAppendedMeanwhileAndYieldsToAnotherCutter) {
    test::TempDir dir;
    const std::string path = dir.write("log", "old 1\nold 2\nnew 1\n");
    bool appended = false;
    EXPECT_TRUE(FileTail::keepNewest(path, [&](std::string_view line, uint64_t) {
        if (!appended) appended = Files::appendLine(path, "late\n"); // another writer, mid-cut
        return line.starts_with("new");
    }));
    EXPECT_EQ(Files::read(path), "new 1\nlate\n");

    // Somebody else is cutting it: hands off, nothing changes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(FileTail::keepNewest(path, [](std::string_view, uint64_t) { return false; }));
    ::close(fd);
    EXPECT_EQ(Files::read(path), "new 1\nlate\n");
    EXPECT_FALSE(FileTail::keepNewest(dir.file("missing"), [](std::string_view, uint64_t) { return false; }));
}

TEST(FileTailTest, OwnerOnlyTakesGroupAndOtherBitsOff) {
    test::TempDir dir;
    const std::string path = dir.write("log", "x\n", 0664);
    EXPECT_TRUE(FileTail::ownerOnly(path));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(FileTail::ownerOnly(path));
    EXPECT_FALSE(FileTail::ownerOnly(dir.file("missing")));
    const std::string target = dir.write("target", "", 0644);
    ASSERT_EQ(::symlink(target.c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(FileTail::ownerOnly(dir.file("link")));
    EXPECT_EQ(modeOf(target), 0644u);
}
