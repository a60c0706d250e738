#include "engine/listing/recentfolders.h"

#include <gtest/gtest.h>

namespace {

QStringList numbered(int from, int to) {
    QStringList list;
    for (int i = from; i >= to; --i)
        list << QStringLiteral("/d%1").arg(i);
    return list;
}

TEST(RecentFoldersTest, NewFolderGoesOnTop) {
    RecentFolders recent;
    recent.add("/a");
    recent.add("/b");
    EXPECT_EQ(recent.folders(), (QStringList{"/b", "/a"}));
}

TEST(RecentFoldersTest, OpeningAgainMovesToTopWithoutDuplicate) {
    RecentFolders recent;
    recent.setFolders({"/c", "/b", "/a"});
    recent.add("/a");
    EXPECT_EQ(recent.folders(), (QStringList{"/a", "/c", "/b"}));
    // Case matters: another spelling is another folder.
    recent.add("/B");
    EXPECT_EQ(recent.folders(), (QStringList{"/B", "/a", "/c", "/b"}));
}

TEST(RecentFoldersTest, EleventhFolderRemovesTheOldest) {
    RecentFolders recent;
    recent.setFolders(numbered(10, 1));
    recent.add("/d11");
    EXPECT_EQ(recent.folders(), numbered(11, 2));
    // Moving an existing one up at the maximum removes nothing.
    recent.add("/d2");
    EXPECT_EQ(recent.folders().size(), RecentFolders::MaxCount);
    EXPECT_EQ(recent.folders().first(), "/d2");
    EXPECT_EQ(recent.folders().last(), "/d3");
}

TEST(RecentFoldersTest, OverlongStoredListIsCutToTheMaximumOnAdd) {
    RecentFolders recent;
    recent.setFolders(numbered(13, 1)); // a hand-edited settings file
    EXPECT_EQ(recent.folders().size(), 13);
    recent.add("/new");
    EXPECT_EQ(recent.folders(), QStringList{"/new"} + numbered(13, 5));
}

} // namespace
