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
#include <sys/stat.h>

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
