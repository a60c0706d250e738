// Renames on a file system that does not know RENAME_NOREPLACE: this program
// puts its own renameat2 in front of the C library's, refusing the flag the
// way such file systems do while the switch is on.

#include "tests/support/tempfolder.h"
#include "engine/fs/filesystem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// While this switch is on, the renameat2 below refuses any call carrying RENAME_NOREPLACE; SetUp
// turns it on and TearDown turns it off, so it holds only during a test body.
bool refuseNoReplace = false;
// Counts the refused calls; TearDown expects at least one, so each test proves the rename went
// through the fallback path.
int refusedCalls = 0;
} // namespace

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
                         unsigned int flags) {
    if (refuseNoReplace && (flags & RENAME_NOREPLACE)) {
        ++refusedCalls;
        errno = EINVAL;
        return -1;
    }
    // Other calls go straight to the kernel through syscall rather than through renameat2, which
    // would call this function again.
    return static_cast<int>(::syscall(SYS_renameat2, oldDir, oldPath, newDir, newPath, flags));
}

namespace {

using FileSystem::Error;

class RenameFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        refuseNoReplace = true;
        refusedCalls = 0;
    }
    void TearDown() override {
        refuseNoReplace = false;
        EXPECT_GT(refusedCalls, 0); // the renames really took the fallback
    }

    QString path(const char* name) const { return m_dir.folder() + u'/' + QLatin1String(name); }
    void write(const char* name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const char* name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Uses lstat, so a symbolic link is described itself rather than its target; EXPECT instead of
    // ASSERT because gtest's ASSERT macros only work in functions returning void.
    struct stat info(const char* name) const {
        struct stat result {};
        EXPECT_EQ(::lstat(QFile::encodeName(path(name)).constData(), &result), 0) << name;
        return result;
    }

    TempTree m_dir;
};

TEST_F(RenameFallbackTest, FilesMoveByLinkAndUnlink) {
    write("a.txt", "A");
    write("taken.txt", "T");
    ASSERT_TRUE(FileSystem::rename(path("a.txt"), path("b.txt")));
    EXPECT_FALSE(FileSystem::exists(path("a.txt")));
    EXPECT_EQ(read("b.txt"), "A");
    // One link on b.txt shows the link-then-unlink left no second name behind.
    EXPECT_EQ(info("b.txt").st_nlink, 1u);

    // taken.txt already exists, so the move must fail with Exists while both files keep their
    // contents and b.txt keeps a single link.
    EXPECT_EQ(FileSystem::rename(path("b.txt"), path("taken.txt")).error, Error::Exists);
    EXPECT_EQ(read("b.txt"), "A");
    EXPECT_EQ(read("taken.txt"), "T");
    EXPECT_EQ(info("b.txt").st_nlink, 1u);
}

// A plain rename would replace an empty folder: the fallback must not.
TEST_F(RenameFallbackTest, FoldersAreCheckedBeforeTheirRename) {
    ASSERT_EQ(::mkdir(QFile::encodeName(path("dir")).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(path("empty")).constData(), 0755), 0);
    write("dir/inner", "I");

    // The destination is an empty folder, which the test expects the rename to refuse with Exists.
    EXPECT_EQ(FileSystem::rename(path("dir"), path("empty")).error, Error::Exists);
    EXPECT_EQ(read("dir/inner"), "I");
    EXPECT_TRUE(S_ISDIR(info("empty").st_mode));

    ASSERT_TRUE(FileSystem::rename(path("dir"), path("moved")));
    EXPECT_EQ(read("moved/inner"), "I");
    EXPECT_FALSE(FileSystem::exists(path("dir")));
}

TEST_F(RenameFallbackTest, SecondNameOfTheSameFileSurvives) {
    write("a.txt", "shared");
    ASSERT_EQ(
        ::link(QFile::encodeName(path("a.txt")).constData(), QFile::encodeName(path("A.txt")).constData()),
        0);
    // a.txt and A.txt are two names of one file; the refusal must keep both names, so the link
    // count stays 2.
    EXPECT_EQ(FileSystem::rename(path("a.txt"), path("A.txt")).error, Error::Exists);
    EXPECT_EQ(read("a.txt"), "shared");
    EXPECT_EQ(read("A.txt"), "shared");
    EXPECT_EQ(info("a.txt").st_nlink, 2u);
}

} // namespace
