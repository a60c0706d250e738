#include "engine/fs/filesystem.h"
#include "tests/support/tempfolder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using FileSystem::Error;

// The units exactly as written, lone surrogates included.
QString text(const char16_t* units) {
    return QStringView(units).toString();
}

class FileSystemTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.folder() + u'/' + name; }
    QByteArray bytes(const QString& name) const { return QFile::encodeName(path(name)); }

    void write(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    mode_t mode(const QString& name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(bytes(name).constData(), &info), 0) << name.toStdString();
        return info.st_mode;
    }

    TempTree m_dir;
};

// Every way of making a new name must leave an existing one alone.
TEST_F(FileSystemTest, NothingReplacesAnExistingName) {
    write("source.txt", "new content");
    write("taken.txt", "old content");
    ASSERT_EQ(::mkdir(bytes("folder").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(bytes("emptyFolder").constData(), 0755), 0);
    ASSERT_EQ(::symlink("nowhere", bytes("dangling").constData()), 0);

    struct Case {
        const char* what;
        QString from;
        QString to;
    };
    const Case renames[] = {
        {"file onto file", "source.txt", "taken.txt"},
        {"file onto folder", "source.txt", "folder"},
        {"folder onto empty folder", "folder", "emptyFolder"},
        {"file onto dangling link", "source.txt", "dangling"},
    };
    for (const Case& c : renames) {
        const FileSystem::Status status = FileSystem::rename(path(c.from), path(c.to));
        EXPECT_EQ(status.error, Error::Exists) << c.what;
    }
    EXPECT_EQ(FileSystem::copyFile(path("source.txt"), path("taken.txt")).error, Error::Exists);
    EXPECT_EQ(FileSystem::copyFile(path("source.txt"), path("dangling")).error, Error::Exists);
    EXPECT_EQ(FileSystem::createEmptyFile(path("taken.txt")).error, Error::Exists);
    EXPECT_EQ(FileSystem::createEmptyFile(path("dangling")).error, Error::Exists);
    EXPECT_EQ(FileSystem::createFolder(path("folder")).error, Error::Exists);

    EXPECT_EQ(read("source.txt"), "new content");
    EXPECT_EQ(read("taken.txt"), "old content");
    EXPECT_TRUE(S_ISDIR(mode("folder")));
    EXPECT_TRUE(S_ISDIR(mode("emptyFolder")));
    EXPECT_TRUE(S_ISLNK(mode("dangling")));
    EXPECT_FALSE(QFile::exists(path("nowhere")));
}

TEST_F(FileSystemTest, RenameMovesFilesAndFolders) {
    write("a.txt", "A");
    ASSERT_EQ(::mkdir(bytes("dir").constData(), 0755), 0);
    write("dir/inner", "I");

    EXPECT_TRUE(FileSystem::rename(path("a.txt"), path("b.txt")));
    EXPECT_TRUE(FileSystem::rename(path("dir"), path("dir2")));
    EXPECT_FALSE(FileSystem::exists(path("a.txt")));
    EXPECT_EQ(read("b.txt"), "A");
    EXPECT_EQ(read("dir2/inner"), "I");
    EXPECT_EQ(FileSystem::rename(path("gone"), path("x")).error, Error::NotFound);
}

TEST_F(FileSystemTest, CaseOnlyRename) {
    write("readme.txt", "text");
    ASSERT_TRUE(FileSystem::rename(path("readme.txt"), path("README.txt")));
    EXPECT_EQ(read("README.txt"), "text");
    EXPECT_FALSE(FileSystem::exists(path("readme.txt")));
    // Renaming a name to itself changes nothing and is no failure.
    EXPECT_TRUE(FileSystem::rename(path("README.txt"), path("README.txt")));
    EXPECT_EQ(read("README.txt"), "text");
}

// Two names of one file (hard links) that differ only in case: the target
// name is a name of its own and must survive, the source keeps its name.
TEST_F(FileSystemTest, SameFileUnderAnotherNameIsNotReplaced) {
    write("a.txt", "shared");
    ASSERT_EQ(::link(bytes("a.txt").constData(), bytes("A.txt").constData()), 0);
    EXPECT_EQ(FileSystem::rename(path("a.txt"), path("A.txt")).error, Error::Exists);
    EXPECT_EQ(read("a.txt"), "shared");
    EXPECT_EQ(read("A.txt"), "shared");
    std::vector<FileSystem::Entry> entries;
    ASSERT_TRUE(FileSystem::listFolder(m_dir.folder(), entries));
    ASSERT_EQ(entries.size(), 2u); // no temporary name left behind
}

// One renamer over a run of renames in one folder and others: every call
// answers as rename() does, and nothing is replaced.
TEST_F(FileSystemTest, FolderRenamerAnswersAsRename) {
    write("a.txt", "A");
    write("b.txt", "B");
    write("taken.txt", "T");
    ASSERT_EQ(::mkdir(bytes("dir").constData(), 0755), 0);
    write("dir/inner", "I");
    write("same", "S");
    ASSERT_EQ(::link(bytes("same").constData(), bytes("SAME").constData()), 0);

    struct Case {
        QString from;
        QString to;
        Error expected;
    };
    const Case cases[] = {
        {"a.txt", "a2.txt", Error::None},
        {"b.txt", "taken.txt", Error::Exists},
        {"dir/inner", "dir/inner2", Error::None}, // another folder
        {"b.txt", "b2.txt", Error::None},         // back in the first
        {"b2.txt", "dir/b2.txt", Error::None},    // into a sub-folder
        {"gone", "x", Error::NotFound},
        {"a2.txt", "a2.txt", Error::None},
        {"a2.txt", "A2.txt", Error::None}, // letter case only
        {"same", "SAME", Error::Exists},   // two names of one file
        {"a", text(u"a\xdc80"), Error::InvalidName},
        {"dir", "dir2", Error::None},
        {"dir2/inner2", "dir2/inner3", Error::None},
    };
    FileSystem::FolderRenamer renamer;
    for (const Case& c : cases) {
        EXPECT_EQ(renamer.rename(path(c.from), path(c.to)).error, c.expected)
            << c.from.toStdString() << " -> " << c.to.toStdString();
    }
    // A folder made anew under the name of one the renamer had open: a
    // rename there that the old folder cannot do is done by the path.
    ASSERT_EQ(::rename(bytes("dir2").constData(), bytes("old").constData()), 0);
    ASSERT_EQ(::mkdir(bytes("dir2").constData(), 0755), 0);
    write("dir2/fresh", "F");
    EXPECT_TRUE(renamer.rename(path("dir2/fresh"), path("dir2/fresh2")));

    EXPECT_EQ(read("A2.txt"), "A");
    EXPECT_EQ(read("taken.txt"), "T");
    EXPECT_EQ(read("old/inner3"), "I");
    EXPECT_EQ(read("old/b2.txt"), "B");
    EXPECT_EQ(read("same"), "S");
    EXPECT_EQ(read("SAME"), "S");
    EXPECT_EQ(read("dir2/fresh2"), "F");
}

TEST_F(FileSystemTest, CopyFileCopiesDataAndPermissions) {
    QByteArray content;
    for (int i = 0; i < 300000; ++i) {
        content.append(char('a' + i % 26));
    }
    write("big.bin", content);
    ASSERT_EQ(::chmod(bytes("big.bin").constData(), 0640), 0);
    ASSERT_TRUE(FileSystem::copyFile(path("big.bin"), path("copy.bin")));
    EXPECT_EQ(read("copy.bin"), content);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode("copy.bin") & 0777, 0640 & ~mask);
    EXPECT_EQ(read("big.bin"), content);

    write("empty", "");
    ASSERT_TRUE(FileSystem::copyFile(path("empty"), path("empty2")));
    EXPECT_EQ(read("empty2"), "");
}

// A FIFO, a folder or a missing source never produce a target, and the copy
// does not wait for a writer on the FIFO.
TEST_F(FileSystemTest, CopyRefusesAnythingButRegularFiles) {
    ASSERT_EQ(::mkfifo(bytes("fifo").constData(), 0644), 0);
    ASSERT_EQ(::mkdir(bytes("dir").constData(), 0755), 0);
    EXPECT_EQ(FileSystem::copyFile(path("fifo"), path("out1")).error, Error::NotRegularFile);
    EXPECT_EQ(FileSystem::copyFile(path("dir"), path("out2")).error, Error::NotRegularFile);
    EXPECT_EQ(FileSystem::copyFile("/dev/null", path("out3")).error, Error::NotRegularFile);
    EXPECT_EQ(FileSystem::copyFile(path("missing"), path("out4")).error, Error::NotFound);
    for (const char* name : {"out1", "out2", "out3", "out4"}) {
        EXPECT_FALSE(FileSystem::exists(path(name))) << name;
    }
}

TEST_F(FileSystemTest, CreateEmptyFileAndFolders) {
    ASSERT_TRUE(FileSystem::createEmptyFile(path("empty.txt")));
    EXPECT_TRUE(S_ISREG(mode("empty.txt")));
    EXPECT_EQ(read("empty.txt"), "");

    ASSERT_TRUE(FileSystem::createFolderPath(path("x/y/z/")));
    EXPECT_TRUE(FileSystem::isFolder(path("x/y/z")));
    EXPECT_TRUE(FileSystem::createFolderPath(path("x/y"))); // already there
    EXPECT_EQ(FileSystem::createFolderPath(path("empty.txt/sub")).error, Error::NotFolder);
    EXPECT_FALSE(FileSystem::isFolder(path("empty.txt")));
    EXPECT_TRUE(FileSystem::createFolder(path("x/new")));
    EXPECT_EQ(FileSystem::createFolder(path("missing/new")).error, Error::NotFound);
}

class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
    }
    void TearDown() override {
        if (m_savedZone) {
            ::setenv("TZ", m_savedZone->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    std::optional<std::string> m_savedZone;
};

TEST_F(LocalTimeTest, FormatAndParse) {
    // 2024-01-01 18:04:05 UTC is 2024-01-02 03:04:05 at UTC+9.
    const FileSystem::Time time{1704132245, 123};
    EXPECT_EQ(FileSystem::formatLocalTime(time), "2024/01/02 03:04:05");
    const auto parsed = FileSystem::parseLocalTime(u"2024/01/02 03:04:05");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->seconds, 1704132245);
    EXPECT_EQ(parsed->nanoseconds, 0);
    EXPECT_EQ(FileSystem::formatLocalTime(FileSystem::Time{0, 0}), "1970/01/01 09:00:00");

    for (const char16_t* bad : {u"2024/02/30 00:00:00", u"2024/13/01 00:00:00", u"2024/01/01 24:00:00",
                                u"2024/01/01 00:60:00", u"2024/01/01", u"abcd/01/01 00:00:00", u""}) {
        EXPECT_FALSE(FileSystem::parseLocalTime(bad)) << QString::fromUtf16(bad).toStdString();
    }
    EXPECT_TRUE(FileSystem::parseLocalTime(u"2024/02/29 23:59:59"));
}

TEST_F(FileSystemTest, TimesWrittenAndReadBack) {
    write("f.txt", "x");
    FileSystem::TimeChange change;
    change.modified = FileSystem::Time{1500000000, 0};
    change.accessed = FileSystem::Time{1400000000, 0};
    ASSERT_TRUE(FileSystem::writeTimes(path("f.txt"), change));
    FileSystem::Times times;
    ASSERT_TRUE(FileSystem::readTimes(path("f.txt"), times));
    EXPECT_EQ(times.modified, (FileSystem::Time{1500000000, 0}));
    EXPECT_EQ(times.accessed, (FileSystem::Time{1400000000, 0}));

    // Only the requested time is written.
    FileSystem::TimeChange modifiedOnly;
    modifiedOnly.modified = FileSystem::Time{1600000000, 0};
    ASSERT_TRUE(FileSystem::writeTimes(path("f.txt"), modifiedOnly));
    ASSERT_TRUE(FileSystem::readTimes(path("f.txt"), times));
    EXPECT_EQ(times.modified.seconds, 1600000000);
    EXPECT_EQ(times.accessed.seconds, 1400000000);
    EXPECT_EQ(FileSystem::readTimes(path("missing"), times).error, Error::NotFound);
}

// The creation time cannot be set: asking for another one fails before any
// other time is touched; asking for the recorded one is no change.
TEST_F(FileSystemTest, CreationTimeCannotBeChanged) {
    write("f.txt", "x");
    FileSystem::Times before;
    ASSERT_TRUE(FileSystem::readTimes(path("f.txt"), before));

    FileSystem::TimeChange change;
    change.created = FileSystem::Time{1000000000, 0};
    change.modified = FileSystem::Time{1500000000, 0};
    EXPECT_EQ(FileSystem::writeTimes(path("f.txt"), change).error, Error::Unsupported);
    FileSystem::Times after;
    ASSERT_TRUE(FileSystem::readTimes(path("f.txt"), after));
    EXPECT_EQ(after.modified, before.modified);

    if (before.created) {
        change.created = FileSystem::Time{before.created->seconds, 0};
        EXPECT_TRUE(FileSystem::writeTimes(path("f.txt"), change));
        ASSERT_TRUE(FileSystem::readTimes(path("f.txt"), after));
        EXPECT_EQ(after.modified.seconds, 1500000000);
    }
}

// A time the file system cannot hold (ext4 keeps 1901-12-13 to 2446-05-10)
// must not pass as written: either it reads back as written, or the write
// reports Mismatch and the file keeps the times it had, to the nanosecond.
TEST_F(FileSystemTest, TimeOutsideTheFileSystemRangeIsNoSilentSuccess) {
    write("f.txt", "x");
    const FileSystem::Time earlierModified{1500000000, 123456789};
    const FileSystem::Time earlierAccessed{1400000000, 987654321};
    const FileSystem::Time inRange{1600000000, 0};
    const FileSystem::Time farOut[] = {
        {253402300799LL, 0}, // 9999-12-31 23:59:59
        {-11644473600LL, 0}, // 1601-01-01
        {400000000000LL, 0}, // year 14645
    };
    const std::optional<FileSystem::TimeRange> range = FileSystem::timeRange(path("f.txt"));
    for (const FileSystem::Time& out : farOut) {
        for (const bool both : {false, true}) {
            SCOPED_TRACE(testing::Message() << out.seconds << (both ? " both" : " modified"));
            FileSystem::TimeChange reset;
            reset.modified = earlierModified;
            reset.accessed = earlierAccessed;
            ASSERT_TRUE(FileSystem::writeTimes(path("f.txt"), reset));
            FileSystem::TimeChange change;
            change.modified = out;
            if (both)
                change.accessed = inRange;
            const FileSystem::Status status = FileSystem::writeTimes(path("f.txt"), change);
            FileSystem::Times times;
            ASSERT_TRUE(FileSystem::readTimes(path("f.txt"), times));
            if (status) {
                EXPECT_EQ(times.modified.seconds, out.seconds);
                EXPECT_TRUE(!range || range->holds(out));
                continue;
            }
            EXPECT_EQ(status.error, Error::Mismatch);
            EXPECT_EQ(times.modified, earlierModified);
            EXPECT_EQ(times.accessed, earlierAccessed);
            // Where the kind of file system tells its range, the time is outside it.
            EXPECT_TRUE(!range || !range->holds(out));
        }
    }
}

TEST_F(FileSystemTest, TimeRangeOfKnownFileSystems) {
    write("f.txt", "x");
    struct statfs info {};
    ASSERT_EQ(::statfs(bytes("f.txt").constData(), &info), 0);
    const std::optional<FileSystem::TimeRange> range = FileSystem::timeRange(path("f.txt"));
    EXPECT_FALSE(FileSystem::timeRange(path("missing/f.txt")));
    if (info.f_type != EXT4_SUPER_MAGIC)
        GTEST_SKIP() << "the test folder is not on ext2/3/4";
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, -2147483648LL); // 1901-12-13 20:45:52
    EXPECT_EQ(range->last, 15032385535LL);  // 2446-05-10 22:38:55
    EXPECT_TRUE(range->holds({0, 0}));
    EXPECT_FALSE(range->holds({253402300799LL, 0}));
}

TEST_F(FileSystemTest, ReadOnlySetAndCleared) {
    write("f.txt", "x");
    ASSERT_EQ(::chmod(bytes("f.txt").constData(), 0664), 0);
    ASSERT_TRUE(FileSystem::writeAttributes(path("f.txt"), FileSystem::ReadOnly));
    EXPECT_EQ(mode("f.txt") & 0777, 0444u);
    quint8 attributes = 0;
    ASSERT_TRUE(FileSystem::readAttributes(path("f.txt"), attributes));
    EXPECT_EQ(attributes, FileSystem::ReadOnly);

    ASSERT_TRUE(FileSystem::writeAttributes(path("f.txt"), 0));
    ASSERT_TRUE(FileSystem::readAttributes(path("f.txt"), attributes));
    EXPECT_EQ(attributes, 0);

    // Clearing R on a writable file leaves its bits alone.
    ASSERT_EQ(::chmod(bytes("f.txt").constData(), 0666), 0);
    ASSERT_TRUE(FileSystem::writeAttributes(path("f.txt"), 0));
    EXPECT_EQ(mode("f.txt") & 0777, 0666u);
}

// Setting R and clearing it again gives write permission back to the classes
// that may read, less the umask, as a new file would get it; the owner's at
// least.
TEST_F(FileSystemTest, ClearingReadOnlyGivesWriteToTheReadersLessTheUmask) {
    const struct {
        mode_t start;
        mode_t umask;
        mode_t cleared;
    } cases[] = {
        {0666, 0000, 0666}, {0666, 0022, 0644}, {0664, 0002, 0664},   {0640, 0000, 0660},
        {0604, 0000, 0606}, {0600, 0000, 0600}, {0755, 0022, 0755},   {0444, 0000, 0666},
        {0044, 0022, 0244}, {0000, 0000, 0200}, {04644, 0000, 04666},
    };
    write("f.txt", "x");
    const mode_t saved = ::umask(0022);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.start << " umask " << c.umask);
        ::umask(c.umask);
        ASSERT_EQ(::chmod(bytes("f.txt").constData(), c.start), 0);
        ASSERT_TRUE(FileSystem::writeAttributes(path("f.txt"), FileSystem::ReadOnly));
        EXPECT_EQ(mode("f.txt") & 07777, c.start & ~mode_t(0222));
        EXPECT_TRUE(FileSystem::writeAttributes(path("f.txt"), 0));
        EXPECT_EQ(mode("f.txt") & 07777, c.cleared);
    }
    ::umask(saved);
}

// Outside FAT only R can change, and H follows the name: every other request
// fails and changes nothing.
TEST_F(FileSystemTest, AttributesTheFileSystemCannotHoldFail) {
    write("plain.txt", "x");
    write(".hidden", "x");
    ASSERT_EQ(::mkdir(bytes("dir").constData(), 0755), 0);
    ASSERT_EQ(::chmod(bytes("plain.txt").constData(), 0644), 0);

    struct Case {
        const char* name;
        const char16_t* letters;
    };
    const Case refused[] = {
        {"plain.txt", u"S---"}, {"plain.txt", u"---A"}, {"plain.txt", u"S-RA"}, {"plain.txt", u"-H--"},
        {"dir", u"S---"},       {"dir", u"---A"},       {".hidden", u"----"},   {".hidden", u"--R-"},
    };
    for (const Case& c : refused) {
        const FileSystem::Status status =
            FileSystem::writeAttributes(path(c.name), FileSystem::attributesFromText(c.letters));
        EXPECT_EQ(status.error, Error::Unsupported)
            << c.name << " " << QString::fromUtf16(c.letters).toStdString();
    }
    EXPECT_EQ(mode("plain.txt") & 0777, 0644u);
    EXPECT_EQ(mode("dir") & 0777, 0755u);

    quint8 attributes = 0;
    ASSERT_TRUE(FileSystem::readAttributes(path(".hidden"), attributes));
    EXPECT_EQ(attributes, FileSystem::Hidden);
    EXPECT_TRUE(FileSystem::writeAttributes(path(".hidden"), FileSystem::Hidden | FileSystem::ReadOnly));
    EXPECT_EQ(FileSystem::attributeText(FileSystem::Hidden | FileSystem::ReadOnly), "-HR-");
}

TEST_F(FileSystemTest, CopyAttributesCarriesReadOnlyOnly) {
    write(".source", "x");
    write("target", "y");
    ASSERT_EQ(::chmod(bytes(".source").constData(), 0444), 0);
    ASSERT_TRUE(FileSystem::copyAttributes(path(".source"), path("target")));
    quint8 attributes = 0;
    ASSERT_TRUE(FileSystem::readAttributes(path("target"), attributes));
    EXPECT_EQ(attributes, FileSystem::ReadOnly); // the dot of the source name is not carried
}

TEST(AttributeText, LettersByPosition) {
    EXPECT_EQ(FileSystem::attributeText(0), "----");
    EXPECT_EQ(FileSystem::attributeText(FileSystem::System | FileSystem::Hidden | FileSystem::ReadOnly |
                                        FileSystem::Archive),
              "SHRA");
    EXPECT_EQ(FileSystem::attributesFromText(u"-H-A"), FileSystem::Hidden | FileSystem::Archive);
    EXPECT_EQ(FileSystem::attributesFromText(u"HSAR"), 0); // letters count only in their own position
    EXPECT_EQ(FileSystem::attributesFromText(u"S"), FileSystem::System);
}

TEST_F(FileSystemTest, ListingOrderAndMarks) {
    write("b.txt", "12345");
    write("B.txt", "");
    write("a.txt", "");
    write("C", "");
    write("_under", "");
    write("\u00e9t\u00e9", ""); // été
    write(".dot", "");
    ASSERT_EQ(::mkdir(bytes("sub").constData(), 0755), 0);
    ASSERT_EQ(::symlink("sub", bytes("linkdir").constData()), 0);
    ASSERT_EQ(::symlink("b.txt", bytes("linkfile").constData()), 0);
    ASSERT_EQ(::symlink("missing", bytes("zdangling").constData()), 0);
    ASSERT_EQ(::chmod(bytes("a.txt").constData(), 0444), 0);
    FileSystem::TimeChange change;
    change.modified = FileSystem::Time{1500000000, 0};
    ASSERT_TRUE(FileSystem::writeTimes(path("b.txt"), change));

    std::vector<FileSystem::Entry> entries;
    ASSERT_TRUE(FileSystem::listFolder(m_dir.folder(), entries));
    QStringList names;
    for (const FileSystem::Entry& entry : entries) {
        names << entry.name;
    }
    // Case-folded first ("B" and "b" fold together), then by units ("B" < "b").
    const QStringList expected{".dot",    "_under",   "a.txt", "B.txt",     "b.txt",        "C",
                               "linkdir", "linkfile", "sub",   "zdangling", "\u00e9t\u00e9"};
    EXPECT_EQ(names, expected);

    auto find = [&](const QString& name) -> const FileSystem::Entry& {
        return entries[static_cast<std::size_t>(names.indexOf(name))];
    };
    EXPECT_EQ(find("b.txt").size, 5);
    EXPECT_EQ(find("b.txt").modified.seconds, 1500000000);
    EXPECT_EQ(find("b.txt").modifiedText, FileSystem::formatLocalTime(FileSystem::Time{1500000000, 0}));
    EXPECT_EQ(find("b.txt").attributes, "----");
    EXPECT_EQ(find("a.txt").attributes, "--R-");
    EXPECT_EQ(find(".dot").attributes, "-H--");
    EXPECT_TRUE(find("sub").isFolder);
    EXPECT_FALSE(find("sub").isLink);
    EXPECT_TRUE(find("linkdir").isFolder);
    EXPECT_TRUE(find("linkdir").isLink);
    EXPECT_FALSE(find("linkfile").isFolder);
    EXPECT_TRUE(find("linkfile").isLink);
    EXPECT_EQ(find("linkfile").size, 5);
    EXPECT_TRUE(find("zdangling").isLink);
    EXPECT_FALSE(find("zdangling").isFolder);
    for (const FileSystem::Entry& entry : entries) {
        EXPECT_FALSE(entry.invalidName) << entry.name.toStdString();
    }
    EXPECT_EQ(FileSystem::listFolder(path("missing"), entries).error, Error::NotFound);
    EXPECT_TRUE(entries.empty());
}

// A folder large enough to be read in several parts lists every entry once,
// with its own size and attributes, in the order of the case-folded names
// and then of the names' units.
TEST_F(FileSystemTest, LargeFolderListsEveryEntryInFoldedOrder) {
    const QStringList stems{
        "file", "File",         "FILE", "\u00e9t\u00e9", "\u00c9T\u00c9", "stra\u00dfe", "STRASSE", "a",
        "A_",   "\u65e5\u672c", "Z",    "\u212a"};
    QStringList expected;
    for (int i = 0; i < 12000; ++i) {
        const QString name = stems[i % stems.size()] + QString::number(i % 1000) +
                             (i / 1000 % 2 ? QStringLiteral(".txt") : QStringLiteral(".TXT")) +
                             QString::number(i / 2000);
        // Sizes and attributes tell whether each entry kept its own.
        write(name, QByteArray(i % 7, 'x'));
        if (i % 5 == 0) {
            ASSERT_EQ(::chmod(bytes(name).constData(), 0444), 0);
        }
        expected << name;
    }
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int folded = QStringView(a.toCaseFolded()).compare(QStringView(b.toCaseFolded()));
        return folded != 0 ? folded < 0 : QStringView(a).compare(QStringView(b)) < 0;
    });
    std::vector<FileSystem::Entry> entries;
    ASSERT_TRUE(FileSystem::listFolder(m_dir.folder(), entries));
    QStringList names;
    for (const FileSystem::Entry& entry : entries) {
        names << entry.name;
        quint8 attributes = 0;
        ASSERT_TRUE(FileSystem::readAttributes(path(entry.name), attributes));
        EXPECT_EQ(entry.attributes, FileSystem::attributeText(attributes)) << entry.name.toStdString();
        EXPECT_EQ(entry.size, QFileInfo(path(entry.name)).size()) << entry.name.toStdString();
    }
    EXPECT_EQ(names, expected);
}

// A name that is not UTF-8 is listed with its bad bytes as escapes; the
// listed name reaches the same file, but it is never renamed and no new
// name may carry escapes.
TEST_F(FileSystemTest, NamesThatAreNotUtf8) {
    const QByteArray rawName = QFile::encodeName(m_dir.folder()) + "/caf\xe9.txt";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "latin1", 6), 6);
    ::close(fd);

    std::vector<FileSystem::Entry> entries;
    ASSERT_TRUE(FileSystem::listFolder(m_dir.folder(), entries));
    ASSERT_EQ(entries.size(), 1u);
    const FileSystem::Entry& entry = entries.front();
    EXPECT_TRUE(entry.invalidName);
    EXPECT_EQ(entry.name, text(u"caf\xdce9.txt"));
    EXPECT_EQ(entry.size, 6);
    EXPECT_FALSE(FileSystem::isEncodableName(entry.name));

    const QString listed = path(entry.name);
    EXPECT_TRUE(FileSystem::exists(listed));
    FileSystem::Times times;
    EXPECT_TRUE(FileSystem::readTimes(listed, times));
    EXPECT_EQ(FileSystem::rename(listed, path("cafe.txt")).error, Error::InvalidName);
    EXPECT_TRUE(FileSystem::copyFile(listed, path("cafe.txt")));
    EXPECT_EQ(read("cafe.txt"), "latin1");
    EXPECT_EQ(FileSystem::rename(path("cafe.txt"), path(text(u"x\xdce9"))).error, Error::InvalidName);
    EXPECT_EQ(FileSystem::createEmptyFile(path(text(u"x\xd800"))).error, Error::InvalidName);
    EXPECT_EQ(::access(rawName.constData(), F_OK), 0);
    ::unlink(rawName.constData()); // Qt cannot name it to remove it with the folder
}

// existing() answers as exists() does, whether it reads a folder once (many
// names asked about) or looks each name up (a few).
TEST_F(FileSystemTest, ExistingAgreesWithExistsWhetherItReadsTheFolderOrNot) {
    ASSERT_EQ(::mkdir(bytes("many").constData(), 0755), 0);
    for (int i = 0; i < 300; i += 2) {
        write(QStringLiteral("many/n%1").arg(i), "");
    }
    write("file", "");
    write("caf\u00e9", "");
    ASSERT_EQ(::mkdir(bytes("sub").constData(), 0755), 0);
    ASSERT_EQ(::symlink("missing", bytes("dangling").constData()), 0);
    ASSERT_EQ(::symlink("sub", bytes("many/linked").constData()), 0);
    const QByteArray rawName = QFile::encodeName(path("many")) + "/caf\xe9";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    std::vector<QString> few{path("file"),        path("FILE"),      path("caf\u00e9"),
                             path("dangling"),    path("sub"),       path("sub/"),
                             path("missing"),     path("missing/x"), path("file/x"),
                             path("."),           path(".."),        path(text(u"x\xd800")),
                             path("many/linked"), path("many/n0"),   path(text(u"many/caf\xdce9"))};
    std::vector<QString> many = few;
    for (int i = 0; i < 300; ++i) {
        many.push_back(path(QStringLiteral("many/n%1").arg(i)));
    }
    for (const std::vector<QString>* paths : {&few, &many}) {
        const std::vector<bool> found = FileSystem::existing(*paths);
        ASSERT_EQ(found.size(), paths->size());
        for (std::size_t i = 0; i < paths->size(); ++i) {
            EXPECT_EQ(found[i], FileSystem::exists((*paths)[i])) << (*paths)[i].toStdString();
        }
    }
    EXPECT_TRUE(FileSystem::existing(std::vector<QString>()).empty());
    ::unlink(rawName.constData());
}

// readOrder puts the names asked about in the order reading the folder
// gives them; names it does not give (missing, no byte form) follow in
// their own order, a name asked twice comes right after its first place.
TEST_F(FileSystemTest, ReadOrderFollowsTheFolderAndKeepsEveryName) {
    QStringList onDisk;
    for (int i = 0; i < 40; ++i)
        onDisk.append(QStringLiteral("n%1").arg(i));
    onDisk.append(QStringLiteral("caf\u00e9"));
    for (const QString& name : onDisk)
        write(name, "");
    QStringList readNames; // the folder's names as reading it gives them
    DIR* dir = ::opendir(QFile::encodeName(m_dir.folder()).constData());
    ASSERT_NE(dir, nullptr);
    for (const struct dirent* record; (record = ::readdir(dir)) != nullptr;) {
        const QString name = QFile::decodeName(record->d_name);
        if (onDisk.contains(name))
            readNames.append(name);
    }
    ::closedir(dir);

    // Asked in reverse name order (not the read order), with names the
    // folder does not give and one name twice.
    QStringList asked = onDisk;
    std::reverse(asked.begin(), asked.end());
    asked.insert(3, QStringLiteral("missing"));
    asked.insert(7, text(u"x\xd800"));
    asked.append(QStringLiteral("n5"));
    asked.append(QStringLiteral("gone"));
    const std::vector<QStringView> names(asked.begin(), asked.end());
    int pauses = 0;
    const std::vector<std::size_t> order = FileSystem::readOrder(m_dir.folder(), names, [&] { ++pauses; });

    QStringList expected;
    for (const QString& name : readNames) {
        expected.append(name);
        if (name == u"n5")
            expected.append(name);
    }
    expected << QStringLiteral("missing") << text(u"x\xd800") << QStringLiteral("gone");
    QStringList got;
    std::vector<std::size_t> places = order;
    for (const std::size_t place : order)
        got.append(asked[static_cast<qsizetype>(place)]);
    EXPECT_EQ(got, expected);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << "a place given twice";
    EXPECT_EQ(places.size(), names.size());
    EXPECT_GT(pauses, 0);

    // A folder that cannot be read leaves the order as asked.
    const std::vector<std::size_t> own = FileSystem::readOrder(path("none"), names, [] {});
    std::vector<std::size_t> identity(names.size());
    std::iota(identity.begin(), identity.end(), std::size_t(0));
    EXPECT_EQ(own, identity);
}

// The bytes a name takes on disk: UTF-8, an escaped byte one byte, and no
// byte form at all for NUL and other lone surrogates.
TEST(NameBytes, Table) {
    struct Case {
        QString name;
        qsizetype bytes;
    };
    const Case cases[] = {
        {"", 0},
        {"plain.txt", 9},
        {text(u"\u00e9"), 2},
        {text(u"\u3042"), 3},
        {text(u"\U0001F600"), 4},
        {text(u"a\xdc80\xdcff"), 3},
        {text(u"a\xdc7f"), -1},
        {text(u"a\xd83d"), -1},
        {text(u"\xde00"
              "b"),
         -1},
        {QString(QChar(0)) + "a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystem::nameBytes(c.name), c.bytes) << c.name.size();
    }
}

TEST(IsEncodableName, Table) {
    struct Case {
        QString name;
        bool expected;
    };
    const Case cases[] = {
        {"plain.txt", true},
        {text(u"\u3042\U0001F600"), true}, // kana and a surrogate pair
        {"", false},
        {text(u"a\xdc80"), false}, // escaped byte
        {text(u"a\xd83d"), false}, // lone high surrogate
        {text(u"\xde00"
              "b"),
         false},
        {QString(QChar(0)) + "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystem::isEncodableName(c.name), c.expected) << c.name.size();
    }
}

} // namespace
