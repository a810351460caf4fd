// Installed programs' files under a search root, and the dpkg database.
#include "platform/InstalledFiles.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;

// Slashes at the end of the root are dropped before joining, so "/tmp/r//" and "/opt/x" meet at
// one slash. By the same rule "/" shrinks to nothing and gives the path unchanged, just as an
// empty root does.
TEST(InstalledFiles, PathUnderARoot) {
    struct Case {
        const char* root;
        const char* path;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"", "/usr/bin/cc", "/usr/bin/cc"},
                                           {"/tmp/r", "/usr/bin/cc", "/tmp/r/usr/bin/cc"},
                                           {"/tmp/r//", "/opt/x", "/tmp/r/opt/x"},
                                           {"/", "/opt/x", "/opt/x"}})
        EXPECT_EQ(platform::pathUnder(c.root, c.path), c.expected) << c.root << " " << c.path;
}

TEST(InstalledFiles, ExistenceExecutablesAndTheDpkgDatabase) {
    test::TempDir root;
    root.write("usr/bin/tool", "#!/bin/sh\n", 0755);
    root.write("usr/bin/data", "x", 0644);
    root.write("var/lib/dpkg/status", "Package: podman\nStatus: install ok installed\n");
    EXPECT_TRUE(platform::existsUnder(root.path(), "/usr/bin/tool"));
    // A root that ends in a slash works too, and a folder counts as existing just like a file.
    EXPECT_TRUE(platform::existsUnder(root.path() + "/", "/usr/bin"));
    EXPECT_FALSE(platform::existsUnder(root.path(), "/usr/bin/missing"));

    EXPECT_TRUE(platform::isExecutableFile(root.file("usr/bin/tool")));
    EXPECT_FALSE(platform::isExecutableFile(root.file("usr/bin/data"))); // no x bit: not even for root
    EXPECT_FALSE(platform::isExecutableFile(root.file("usr/bin")));      // a folder is searchable, not runnable
    EXPECT_FALSE(platform::isExecutableFile(root.file("usr/bin/missing")));

    EXPECT_EQ(platform::readDpkgStatus(root.path()), "Package: podman\nStatus: install ok installed\n");
    // A root without a dpkg database gives no value, not an empty text, so a caller can tell "no
    // dpkg here" from "nothing installed".
    test::TempDir empty;
    EXPECT_EQ(platform::readDpkgStatus(empty.path()), std::nullopt);
}
