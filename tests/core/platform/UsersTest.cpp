// The current user's folders: kept to ourselves, or refused when another user owns them.
#include "platform/Users.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;
using platform::FolderOwnership;

TEST(UsersTest, ClaimFolderTightensOursAndRefusesOthers) {
    test::TempDir dir;
    const std::string loose = dir.path() + "/loose";
    ASSERT_EQ(::mkdir(loose.c_str(), 0700), 0);
    // chmod sets the mode exactly, whereas mkdir's mode is cut by the umask, so the folder is
    // loose whatever umask the tests run under.
    ASSERT_EQ(::chmod(loose.c_str(), 0777), 0);
    EXPECT_EQ(platform::claimFolder(loose), FolderOwnership::ours);
    struct stat st {};
    ASSERT_EQ(::stat(loose.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(platform::claimFolder(dir.path() + "/none"), FolderOwnership::missing);
    dir.write("file", "x");
    // The file has our own owner, so it is its not being a folder that makes it foreign.
    EXPECT_EQ(platform::claimFolder(dir.path() + "/file"), FolderOwnership::foreign);

    // The skip returns from the test body, so it stands after the checks that need no root.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::chown(loose.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::claimFolder(loose), FolderOwnership::foreign);
}
