// The temporary text file of the external editor and tools: its bytes, its
// mode, links and other files in its place, and the encodings and line
// ends it reads back.

#include "engine/text/temptextfile.h"
#include "tests/support/printers.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

mode_t modeOf(const QString& path) {
    struct stat info;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

} // namespace

TEST(TempTextFile, WritesUtf16WithMarkAndCrLfForTheUserAlone) {
    TempTree tree;
    const TempTextFile file(tree.path(QStringLiteral("~KALDRO~.txt")));
    ASSERT_TRUE(file.save({QStringLiteral("a"), QStringLiteral("日")}));
    EXPECT_EQ(bytesOf(file.path()), QByteArray::fromHex("fffe61000d000a00e5650d000a00"));
    EXPECT_EQ(modeOf(file.path()), mode_t(0600));
    // No lines: the mark alone. A file left readable by others becomes the user's.
    tree.mode(QStringLiteral("~KALDRO~.txt"), 0644);
    ASSERT_TRUE(file.save({}));
    EXPECT_EQ(bytesOf(file.path()), QByteArray::fromHex("fffe"));
    EXPECT_EQ(modeOf(file.path()), mode_t(0600));
    QStringList back{QStringLiteral("stale")};
    ASSERT_TRUE(file.load(&back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(TempTextFile, LinksAndOtherFilesInItsPlaceAreRefused) {
    TempTree tree;
    tree.file(QStringLiteral("target"), "kept");
    tree.link(tree.path(QStringLiteral("target")), QStringLiteral("link.txt"));
    const TempTextFile linked(tree.path(QStringLiteral("link.txt")));
    QString error;
    EXPECT_FALSE(linked.save({QStringLiteral("x")}, &error));
    EXPECT_TRUE(error.startsWith(linked.path())) << error.toStdString();
    EXPECT_FALSE(linked.load(nullptr));
    EXPECT_EQ(bytesOf(tree.path(QStringLiteral("target"))), QByteArray("kept"));

    // A FIFO would block an ordinary open: it is refused at once.
    const QString fifo = tree.path(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(TempTextFile(fifo).save({QStringLiteral("x")}));
    EXPECT_FALSE(TempTextFile(fifo).load(nullptr));
    tree.makeFolder(QStringLiteral("folder.txt"));
    EXPECT_FALSE(TempTextFile(tree.path(QStringLiteral("folder.txt"))).save({}));
}

TEST(TempTextFile, ReadsWhatEditorsWrite) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    const QString kana = QStringLiteral("かな");
    const Case cases[] = {
        {"UTF-16LE with mark, CR LF", QByteArray::fromHex("fffe4b306a300d000a007800"), {kana, "x"}},
        {"UTF-16BE with mark, LF", QByteArray::fromHex("feff304b306a000a0078"), {kana, "x"}},
        {"UTF-8 with mark, CR", QByteArray::fromHex("efbbbf") + kana.toUtf8() + "\rx\r", {kana, "x"}},
        {"UTF-8 without mark", kana.toUtf8() + "\nx\n", {kana, "x"}},
        {"Shift-JIS (CP932) otherwise", QByteArray::fromHex("82a982c8") + "\r\nx", {kana, "x"}},
        {"final break adds no line, inner empty line kept", "a\n\nb\n", {"a", "", "b"}},
    };
    TempTree tree;
    const TempTextFile file(tree.path(QStringLiteral("~KALDRO~.txt")));
    for (const Case& c : cases) {
        tree.file(QStringLiteral("~KALDRO~.txt"), c.bytes);
        QStringList lines;
        ASSERT_TRUE(file.load(&lines)) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}
