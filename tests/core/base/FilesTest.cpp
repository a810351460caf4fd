// Atomic writes, appends and setting damaged files aside.
#include "base/Files.hpp"
#include "base/Localization.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "base/Time.hpp"
#include "TestSupport.hpp"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;

TEST(FilesTest, AtomicWriteAppendAndSetAside) {
    test::TempDir dir;
    const std::string path = dir.file("sub/state.json");
    ASSERT_TRUE(Files::ensureDirectory(Files::parent(path)));
    ASSERT_TRUE(Files::writeAtomically(path, "{}"));
    EXPECT_EQ(Files::read(path), "{}");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Files::list(Files::parent(path)).size(), 1u); // no temporary left behind

    // A line cut short gets a newline before the next append.
    dir.write("log", "first\nbro");
    ASSERT_TRUE(Files::appendLine(dir.file("log"), "next\n"));
    EXPECT_EQ(Files::read(dir.file("log")), "first\nbro\nnext\n");

    // Two set-asides in the same second never replace one another.
    const auto first = Files::setAside(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(Files::writeAtomically(path, "second"));
    const auto second = Files::setAside(path);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(Files::read(*first), "{}");
    EXPECT_EQ(Files::read(*second), "second");
    EXPECT_FALSE(Files::exists(path));
}

// A writer killed between writing and renaming leaves its temporary file for
// good; the next write of the same file sweeps it, and only it.
TEST(FilesTest, AWriteSweepsItsFilesStaleTemporariesAndNothingElse) {
    test::TempDir dir;
    const std::string path = dir.file("hardware.json");
    const struct Planted {
        std::string name;
        bool old;
        bool swept;
    } planted[] = {
        {"hardware.json.tmp-4242-17-0", true, true},
        {"hardware.json.tmp-4242-17-1", false, false}, // may belong to a writer at work
        {"hardware.json.tmp-notes", true, false},      // not a name our writers make
        {"hardware.json.tmp-1-2-3.keep", true, false},
        {"other.json.tmp-4242-17-2", true, false},     // another file's; swept when that one is written
        {"hardware.json.tmp-4242-17-3/", true, false}, // a folder
    };
    const time_t twoHoursAgo = ::time(nullptr) - 7200;
    for (const Planted& p : planted) {
        const std::string at = dir.file(p.name);
        if (p.name.ends_with("/")) ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
        else dir.write(p.name, "{");
        if (!p.old) continue;
        const timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
    }
    const std::string link = dir.file("hardware.json.tmp-4242-17-4");
    ASSERT_EQ(::symlink(dir.file("hardware.json.tmp-notes").c_str(), link.c_str()), 0);
    // Another user's file is never ours to remove (only root can plant one).
    const std::string foreign = dir.file("hardware.json.tmp-4242-17-5");
    if (::geteuid() == 0) {
        dir.write("hardware.json.tmp-4242-17-5", "{");
        const timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, foreign.c_str(), times, 0), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    ASSERT_TRUE(Files::writeAtomically(path, "{}"));
    for (const Planted& p : planted) EXPECT_EQ(Files::exists(dir.file(p.name)), !p.swept) << p.name;
    EXPECT_TRUE(Files::exists(link)); // only regular files are taken
    EXPECT_EQ(Files::exists(foreign), ::geteuid() == 0);
    EXPECT_EQ(Files::read(path), "{}");
}

// The data folder an older build or a loose umask left 0755 is made private;
// a symlink in its place is not followed and not reported private.
TEST(FilesTest, APrivateFolderIsTightenedButNotThroughALink) {
    test::TempDir dir;
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const std::string fresh = dir.file("a/Tolvane");
    EXPECT_TRUE(Files::ensurePrivateDirectory(fresh));
    EXPECT_EQ(mode(fresh), 0700u);

    const std::string loose = dir.file("loose");
    ASSERT_EQ(mkdir(loose.c_str(), 0700), 0);
    ASSERT_EQ(chmod(loose.c_str(), 0755), 0);
    EXPECT_TRUE(Files::ensurePrivateDirectory(loose));
    EXPECT_EQ(mode(loose), 0700u);

    const std::string other = dir.file("other");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(chmod(other.c_str(), 0755), 0);
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink(other.c_str(), link.c_str()), 0);
    EXPECT_FALSE(Files::ensurePrivateDirectory(link));
    EXPECT_EQ(mode(other), 0755u);
}

// Processes appending to one file at once: a line longer than a page is copied
// in page by page, so the file's size can end inside it while another
// process looks at the last byte. No append may take that for a line cut
// short and add a line end of its own (an empty line in the file).
TEST(FilesTest, ProcessesAppendingLongLinesAtOnceLeaveNoEmptyOrTornLine) {
    test::TempDir dir;
    const std::string path = dir.file("shared.log");
    constexpr int writers = 8, linesEach = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            bool ok = fd >= 0;
            for (int i = 0; ok && i < linesEach; ++i) {
                // 5 to 25 KiB, so that most lines cross several page boundaries.
                const std::string line = "w" + std::to_string(w) + " " + std::to_string(i) + " " +
                                         std::string(5000 + (w * 7919 + i * 104729) % 20000, 'a' + char(w)) + "\n";
                ok = Files::appendLine(fd, line);
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = Files::read(path).value_or("");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::map<int, int> next;
    size_t lines = 0;
    for (std::string_view line : Text::split(std::string_view(text).substr(0, text.size() - 1), '\n')) {
        ASSERT_FALSE(line.empty()) << "an empty line after " << lines << " lines";
        const auto parts = Text::split(line, ' ');
        ASSERT_EQ(parts.size(), 3u) << "a torn line: " << line.substr(0, 40);
        const int w = int(*Numbers::parseInteger(parts[0].substr(1)));
        EXPECT_EQ(*Numbers::parseInteger(parts[1]), next[w]++);
        EXPECT_EQ(parts[2].find_first_not_of(char('a' + w)), std::string_view::npos);
        ++lines;
    }
    EXPECT_EQ(lines, size_t(writers * linesEach));
}

// A loose file of ours becomes 0600, through its name or a descriptor; one
// that is owner-only already, or another user's, is left as it is.
TEST(FilesTest, TightenOwnedTakesOffGroupAndOtherBitsOfOurFilesOnly) {
    test::TempDir dir;
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    const std::string loose = dir.write("loose", "x", 0644);
    Files::tightenOwned(loose, 0644, ::geteuid());
    EXPECT_EQ(mode(loose), 0600u);

    const std::string byDescriptor = dir.write("fd", "x", 0660);
    const int fd = ::open(byDescriptor.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Files::tightenOwned(fd, 0660, ::geteuid());
    ::close(fd);
    EXPECT_EQ(mode(byDescriptor), 0600u);

    const std::string executable = dir.write("own", "x", 0700);
    Files::tightenOwned(executable, 0700, ::geteuid());
    EXPECT_EQ(mode(executable), 0700u);

    const std::string foreign = dir.write("foreign", "x", 0644);
    Files::tightenOwned(foreign, 0644, ::geteuid() + 1);
    EXPECT_EQ(mode(foreign), 0644u);
}

// At a program's start, the whole folder: our temporaries of any file and a
// library's "<name>.XXXXXX" ones of the names given, when they are old
// regular files of ours; nothing else, and nothing in subfolders.
TEST(FilesTest, AFolderSweepRemovesOnlyOldTemporariesOfOurs) {
    test::TempDir dir;
    const struct Planted {
        std::string name;
        bool old;
        bool swept;
    } planted[] = {
        {"hardware.json.tmp-4242-17-0", true, true},
        {"state.json.tmp-1-2-3", true, true},
        {"Tolvane.conf.Ab3xY9", true, true},
        {"hardware.json.tmp-4242-17-1", false, false}, // may belong to a writer at work
        {"Tolvane.conf.q1W2e3", false, false},
        {"Tolvane.conf.lck", true, false},
        {"Tolvane.conf.Ab3xY9z", true, false},
        {"Tolvane.conf.Ab-xY9", true, false},
        {"Tolvane.conf.bad-20260301-093000", true, false},
        {"Other.conf.Ab3xY9", true, false}, // not a name given
        {"Tolvane.conf", true, false},
        {"notes.tmp-abc", true, false},
        {".tmp-1-2-3", true, false},
        {"log.jsonl", true, false},
        {"x.tmp-1-2-4/", true, false}, // a folder
        {"sub/", true, false},
        {"sub/y.tmp-1-2-5", true, false}, // subfolders are another folder's sweep
    };
    const time_t twoHoursAgo = ::time(nullptr) - 7200;
    const timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
    for (const Planted& p : planted) {
        const std::string at = dir.file(p.name);
        if (p.name.ends_with("/")) ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
        else dir.write(p.name, "{");
        if (p.old) {
            ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
        }
    }
    ASSERT_EQ(::symlink(dir.file("log.jsonl").c_str(), dir.file("z.tmp-1-2-6").c_str()), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("z.tmp-1-2-6").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const size_t expected = 3;
    if (::geteuid() == 0) { // another user's file is never ours to remove (only root can plant one)
        dir.write("foreign.json.tmp-1-2-7", "{");
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("foreign.json.tmp-1-2-7").c_str(), times, 0), 0);
        ASSERT_EQ(::chown(dir.file("foreign.json.tmp-1-2-7").c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(Files::sweepStaleTemporariesIn(dir.path(), {"Tolvane.conf"}), expected);
    for (const Planted& p : planted) EXPECT_EQ(Files::exists(dir.file(p.name)), !p.swept) << p.name;
    EXPECT_TRUE(Files::exists(dir.file("z.tmp-1-2-6")));
    if (::geteuid() == 0) {
        EXPECT_TRUE(Files::exists(dir.file("foreign.json.tmp-1-2-7")));
    }
    // Without the name, a library's temporaries are not ours to judge.
    dir.write("Tolvane.conf.Zz9Yy8", "{");
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("Tolvane.conf.Zz9Yy8").c_str(), times, 0), 0);
    EXPECT_EQ(Files::sweepStaleTemporariesIn(dir.path()), 0u);
    EXPECT_TRUE(Files::exists(dir.file("Tolvane.conf.Zz9Yy8")));
}
