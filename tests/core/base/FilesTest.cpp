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
#include <sys/stat.h>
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
