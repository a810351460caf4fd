// stat facts and folder entries as a folder-tree walk sees them.
#include "platform/FolderListing.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace tolvane;
using Kind = platform::FileFacts::Kind;

// The bool argument decides whether the folder named in the call may itself be a symlink. Entries
// inside it are reported as they are in either case.
TEST(FolderListing, EntriesAreNeverFollowedAndOnlyTheTopMayBeALink) {
    test::TempDir dir;
    dir.write("top/file", "abc");
    dir.write("top/sub/inner", "x");
    // The target is relative to the link's own folder, so it does resolve to top/file. Reporting
    // it as Kind::other below therefore shows that the link was not followed.
    ASSERT_EQ(::symlink("file", dir.file("top/link").c_str()), 0);
    ASSERT_EQ(::link(dir.file("top/file").c_str(), dir.file("top/hard").c_str()), 0);
    ASSERT_EQ(::symlink("top", dir.file("alias").c_str()), 0);

    std::map<std::string, platform::FileFacts> seen;
    const auto collect = [&](const platform::FolderEntry& e) {
        seen[std::string(e.name)] = e.facts;
        return true;
    };
    EXPECT_EQ(platform::listFolder(dir.file("top"), false, collect), platform::FolderListing::complete);
    ASSERT_EQ(seen.size(), 4u); // no "." or ".."
    EXPECT_EQ(seen["sub"].kind, Kind::folder);
    EXPECT_EQ(seen["link"].kind, Kind::other);
    EXPECT_EQ(seen["file"].kind, Kind::file);
    EXPECT_EQ(seen["file"].links, 2u);
    EXPECT_EQ(seen["file"].inode, seen["hard"].inode); // so a walk can count it once
    EXPECT_EQ(seen["file"], platform::fileFacts(dir.file("top/file")));

    // Without this the size check after the two alias calls would pass on the entries left from
    // the first listing.
    seen.clear();
    EXPECT_EQ(platform::listFolder(dir.file("alias"), false, collect), platform::FolderListing::unopened);
    EXPECT_EQ(platform::listFolder(dir.file("alias"), true, collect), platform::FolderListing::complete);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(platform::listFolder(dir.file("top/file"), true, collect), platform::FolderListing::unopened);
    EXPECT_EQ(platform::listFolder(dir.file("none"), true, collect), platform::FolderListing::unopened);

    // The callback returns true for the first entry (1 < 2) and false for the second (2 < 2), so
    // two of the four entries are delivered and the result is stopped instead of complete.
    int calls = 0;
    EXPECT_EQ(platform::listFolder(dir.file("top"), false, [&](const platform::FolderEntry&) { return ++calls < 2; }),
              platform::FolderListing::stopped);
    EXPECT_EQ(calls, 2);

    EXPECT_EQ(platform::fileFacts(dir.file("alias"))->kind, Kind::folder); // the top is followed
    EXPECT_EQ(platform::fileFacts(dir.file("none")), std::nullopt);
}
