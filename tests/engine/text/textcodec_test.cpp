#include "engine/text/textcodec.h"

#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(std::initializer_list<unsigned char> list) {
    QByteArray out;
    for (unsigned char c : list)
        out.append(char(c));
    return out;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

bool writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct DecodeCase {
    const char* what;
    QByteArray bytes;
    TextEncoding encoding;
    std::optional<QString> text;
};

TEST(TextCodec, DecodeSelectsTheEncoding) {
    const QString text = QStringLiteral("日本語\r\nabc");
    const QByteArray le = bytesOf({0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67, 0x9E, 0x8A, 0x0D, 0x00, 0x0A, 0x00,
                                   0x61, 0x00, 0x62, 0x00, 0x63, 0x00});
    const QByteArray be = bytesOf({0xFE, 0xFF, 0x65, 0xE5, 0x67, 0x2C, 0x8A, 0x9E, 0x00, 0x0D, 0x00, 0x0A,
                                   0x00, 0x61, 0x00, 0x62, 0x00, 0x63});
    const QByteArray sjis = bytesOf({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}) + "\r\nabc";
    const DecodeCase cases[] = {
        {"UTF-16LE", le, TextEncoding::Utf16LE, text},
        {"UTF-16BE", be, TextEncoding::Utf16BE, text},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Utf8Bom, text},
        {"UTF-8", text.toUtf8(), TextEncoding::Utf8, text},
        {"ASCII", "abc", TextEncoding::Utf8, QStringLiteral("abc")},
        {"empty", QByteArray(), TextEncoding::Utf8, QString()},
        {"only a mark", bytesOf({0xFF, 0xFE}), TextEncoding::Utf16LE, QString()},
        {"mark twice", bytesOf({0xFF, 0xFE, 0xFF, 0xFE, 0x61, 0x00}), TextEncoding::Utf16LE,
         QStringLiteral("\uFEFFa")},
        {"UTF-8 mark and a bare CR",
         "\xEF\xBB\xBF"
         "a\rb",
         TextEncoding::Utf8Bom, QStringLiteral("a\rb")},
        {"Shift-JIS", sjis, TextEncoding::ShiftJis, text},
        // Not UTF-8 for a strict reader: overlong form, surrogate, cut sequence.
        {"overlong", bytesOf({0xC0, 0xAF}), TextEncoding::ShiftJis, std::nullopt},
        {"surrogate", bytesOf({0xED, 0xA0, 0x80}), TextEncoding::ShiftJis, std::nullopt},
        {"above U+10FFFF", bytesOf({0xF4, 0x90, 0x80, 0x80}), TextEncoding::ShiftJis, std::nullopt},
        {"cut sequence", QByteArray("abc\xE6\x97"), TextEncoding::ShiftJis, std::nullopt},
        {"trail bytes without lead", bytesOf({0x83, 0x65, 0x83, 0x58, 0x83, 0x67}), TextEncoding::ShiftJis,
         QStringLiteral("テスト")},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TextEncoding detected = TextEncoding::Utf16BE;
        const QString decoded = decodeText(c.bytes, &detected);
        EXPECT_EQ(detected, c.encoding);
        if (c.text) {
            EXPECT_EQ(decoded, *c.text);
        }
    }
}

// The bytes of lines in UTF-16 without a byte-order mark.
QByteArray utf16Bytes(const QStringList& lines, bool bigEndian) {
    QByteArray bytes = encodeLines(lines).mid(2);
    if (bigEndian) {
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

TEST(TextCodec, Utf16WithoutMarkIsFoundByItsNulBytes) {
    const QStringList lines = {"[Version]", "No=52", "[Window]", QStringLiteral("Dir=/写真/")};
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        TextEncoding detected = TextEncoding::Utf8;
        bool damaged = true;
        EXPECT_EQ(splitLines(decodeText(utf16Bytes(lines, bigEndian), &detected, &damaged)), lines);
        EXPECT_EQ(detected, bigEndian ? TextEncoding::Utf16BENoMark : TextEncoding::Utf16LENoMark);
        EXPECT_FALSE(damaged);
    }
}

TEST(TextCodec, Utf16UnitsHoldingLineEndBytesReadAsWritten) {
    // Units holding the bytes of a CR LF across their borders: U+0D05 U+0A00
    // U+4E00 in little endian, U+4E00 U+0D00 U+0A41 in big endian.
    const QStringList lines = {QStringLiteral("അ\u0A00一"), QStringLiteral("一\u0D00\u0A41")};
    QByteArray bigEndian = encodeLines(lines);
    for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    const DecodeCase cases[] = {
        {"UTF-16LE", encodeLines(lines), TextEncoding::Utf16LE, {}},
        {"UTF-16BE", bigEndian, TextEncoding::Utf16BE, {}},
        {"UTF-16LE without a mark", utf16Bytes(lines, false), TextEncoding::Utf16LENoMark, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TextEncoding detected = TextEncoding::Utf8;
        bool damaged = true;
        EXPECT_EQ(splitLines(decodeText(c.bytes, &detected, &damaged)), lines);
        EXPECT_EQ(detected, c.encoding);
        EXPECT_FALSE(damaged);
    }
}

TEST(TextCodec, DamageCostsOnlyWhatCannotBeRead) {
    const QStringList lines = {"[MacroR]", "R1C=/one/", QStringLiteral("R2C=/二番/"), "R3C=/three/",
                               "Count=3"};
    const QByteArray intact = encodeLines(lines);
    const qsizetype second = intact.indexOf(QByteArray("R\0"
                                                       "2",
                                                       3));
    ASSERT_GT(second, 0);
    struct Case {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QStringList kept; // lines that must come back as they were
    };
    const QStringList around = {"[MacroR]", "R1C=/one/", "R3C=/three/", "Count=3"};
    const Case cases[] = {
        {"a byte lost in a line", QByteArray(intact).remove(second + 3, 1), TextEncoding::Utf16LE, around},
        {"a byte added in a line", QByteArray(intact).insert(second + 3, 'x'), TextEncoding::Utf16LE, around},
        {"a byte lost without a mark", utf16Bytes(lines, false).remove(second + 1, 1),
         TextEncoding::Utf16LENoMark, around},
        {"zeroed bytes",
         QByteArray(intact).replace(second, 6, QByteArray(6, '\0')),
         TextEncoding::Utf16LE,
         {"[MacroR]", "R1C=/one/", QStringLiteral("=/二番/"), "R3C=/three/", "Count=3"}},
        {"a cut last unit", intact + 'x', TextEncoding::Utf16LE, lines},
        {"a bad byte in UTF-8",
         QByteArray("[A]\nk1=\xE6\x97\xA5\nk2=\xFF\nk3=\xE6\x9C\xAC\n"),
         TextEncoding::Utf8,
         {"[A]", QStringLiteral("k1=日"), QStringLiteral("k3=本")}},
        // Halves of characters: the half becomes U+FFFD, the pairs stay.
        {"a lone surrogate",
         encodeLines({"[A]", QString::fromUtf16(u"k1=\U0001F600"),
                      QString::fromUtf16(u"k2=a") + QChar(0xD83D) + QLatin1String("b"),
                      QString::fromUtf16(u"k3=") + QChar(0xDE00)}),
         TextEncoding::Utf16LE,
         {"[A]", QString::fromUtf16(u"k1=\U0001F600"), QString::fromUtf16(u"k2=a\uFFFDb"),
          QString::fromUtf16(u"k3=\uFFFD")}},
        {"a file cut inside a pair",
         encodeLines({"[A]", QString::fromUtf16(u"k1=\U0001F600x")}).chopped(8),
         TextEncoding::Utf16LE,
         {"[A]", QString::fromUtf16(u"k1=\uFFFD")}},
        {"a file cut inside a pair's unit",
         encodeLines({"[A]", QString::fromUtf16(u"k1=\U0001F600x")}).chopped(7),
         TextEncoding::Utf16LE,
         {"[A]", QString::fromUtf16(u"k1=\uFFFD")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextEncoding detected = TextEncoding::ShiftJis;
        bool damaged = false;
        const QStringList read = splitLines(decodeText(c.bytes, &detected, &damaged));
        EXPECT_TRUE(damaged);
        EXPECT_EQ(detected, c.encoding);
        for (const QString& line : c.kept)
            EXPECT_TRUE(read.contains(line)) << line.toStdString();
    }

    // Intact text of every encoding reads as intact; random bytes do not.
    bool damaged = true;
    decodeText(intact, nullptr, &damaged);
    EXPECT_FALSE(damaged);
    decodeText(QByteArray("[A]\r\nk=\x93\xFA\x96\x7B\r\n"), nullptr, &damaged);
    EXPECT_FALSE(damaged);
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    decodeText(noise, nullptr, &damaged);
    EXPECT_TRUE(damaged);
}

TEST(TextCodec, ShiftJisIsTheWindowsCodePage) {
    // Mappings where CP932 differs from JIS-based Shift_JIS tables.
    EXPECT_EQ(decodeShiftJis("a\\b"), QStringLiteral("a\\b"));
    EXPECT_EQ(decodeShiftJis(bytesOf({0x81, 0x60})), QString(QChar(0xFF5E)));
    EXPECT_EQ(decodeShiftJis(bytesOf({0x81, 0x7C})), QString(QChar(0xFF0D)));
    EXPECT_EQ(decodeShiftJis(bytesOf({0x87, 0x40})), QString(QChar(0x2460)));
    // Half-width katakana.
    EXPECT_EQ(decodeShiftJis(bytesOf({0xB1})), QString(QChar(0xFF71)));
    // A lead byte without its trail byte does not swallow the text.
    const QString cut = decodeShiftJis(QByteArray("ab") + char(0x83));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("ab")));
}

struct SplitCase {
    const char* text;
    QStringList lines;
};

TEST(TextCodec, SplitLinesAcceptsEveryLineEnd) {
    const SplitCase cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"", {}},
        {"no end", {"no end"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(TextCodec, EncodeWritesUtf16LeWithMarkAndCrLf) {
    EXPECT_EQ(encodeLines({}), bytesOf({0xFF, 0xFE}));
    EXPECT_EQ(encodeLines({QStringLiteral("a"), QStringLiteral("日"), QString()}),
              bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0xE5, 0x65, 0x0D, 0x00, 0x0A, 0x00,
                       0x0D, 0x00, 0x0A, 0x00}));
}

TEST(TextCodec, FileRoundTrip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    const QStringList lines = {QStringLiteral("'KALDROスクリプト(個別/ファイル名)"), QString(),
                               QStringLiteral("😀 a\tb"), QStringLiteral("  spaced  ")};
    QString error;
    ASSERT_TRUE(writeTextFile(path, lines, &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), encodeLines(lines));
    QStringList back;
    TextEncoding detected = TextEncoding::Utf8;
    ASSERT_TRUE(readTextFile(path, &back, &error, &detected));
    EXPECT_EQ(detected, TextEncoding::Utf16LE);
    EXPECT_EQ(back, lines);
    // Only the file itself is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.txt"}));
}

TEST(TextCodec, ReadMissingFileFails) {
    QTemporaryDir dir;
    QStringList lines{"keep"};
    QString error;
    EXPECT_FALSE(readTextFile(dir.filePath(QStringLiteral("none.txt")), &lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextCodec, AtomicWriteReplacesAndKeepsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.dat"));
    ASSERT_TRUE(writeRaw(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // A leftover temporary file from an earlier crash is simply overwritten.
    ASSERT_TRUE(writeRaw(dir.filePath(QStringLiteral("KALDRO.dat.___")), "leftover from before"));
    QString error;
    ASSERT_TRUE(writeFileAtomic(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), "new");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("KALDRO.dat.___"))));
}

TEST(TextCodec, AtomicWriteThroughALinkReplacesItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/KALDRO.ini"));
    const QString link = dir.filePath(QStringLiteral("KALDRO.ini"));
    const QByteArray linkName = QFile::encodeName(link);
    struct Case {
        const char* what;
        QStringList links; // each entry: "name>target" made in `dir`, in order
        bool targetExists;
    };
    const Case cases[] = {
        {"a relative link", {"KALDRO.ini>real/KALDRO.ini"}, true},
        {"an absolute link", {"KALDRO.ini>" + target}, true},
        {"a chain of links", {"middle>real/KALDRO.ini", "KALDRO.ini>middle"}, true},
        {"a link to a file not yet made", {"KALDRO.ini>real/KALDRO.ini"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
            QFile::remove(dir.filePath(name));
        QFile::remove(target);
        if (c.targetExists) {
            ASSERT_TRUE(writeRaw(target, "old"));
        }
        for (const QString& made : c.links) {
            const QStringList parts = made.split(u'>');
            ASSERT_EQ(::symlink(QFile::encodeName(parts[1]).constData(),
                                QFile::encodeName(dir.filePath(parts[0])).constData()),
                      0);
        }
        QString error;
        ASSERT_TRUE(writeFileAtomic(link, "new", &error)) << error.toStdString();
        struct stat st;
        ASSERT_EQ(::lstat(linkName.constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(readAll(target), "new");
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"KALDRO.ini"}));
    }

    // Links in a loop: nothing is written and the links stay.
    QFile::remove(link);
    QFile::remove(dir.filePath(QStringLiteral("middle")));
    ASSERT_EQ(::symlink("middle", linkName.constData()), 0);
    ASSERT_EQ(::symlink("KALDRO.ini", QFile::encodeName(dir.filePath(QStringLiteral("middle"))).constData()),
              0);
    QString error;
    EXPECT_FALSE(writeFileAtomic(link, "new", &error));
    EXPECT_TRUE(error.startsWith(link)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(TextCodec, FailedAtomicWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.ini"));
    ASSERT_TRUE(writeRaw(path, "old contents"));

    // The temporary name is taken by a folder: the temporary file cannot be made.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("busy")));
    QString error;
    EXPECT_FALSE(writeFileAtomic(path, "new", &error, QStringLiteral("busy")));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), "old contents");

    // The target is a folder: it stays as it is, and no temporary file is left.
    const QString folderTarget = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("target")));
    ASSERT_TRUE(writeRaw(folderTarget + QStringLiteral("/inside"), "x"));
    error.clear();
    EXPECT_FALSE(writeFileAtomic(folderTarget, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(folderTarget + QStringLiteral("/inside")), "x");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("target.___"))));

    // A temporary name that is the file itself is refused.
    EXPECT_FALSE(writeFileAtomic(path, "new", &error, QStringLiteral("KALDRO.ini")));
    EXPECT_EQ(readAll(path), "old contents");

    // A missing folder.
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("no/such.ini")), "new", &error));

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"KALDRO.ini"}));
}

TEST(TextCodec, OnlyRegularFilesAreReadOrReplaced) {
    QTemporaryDir dir;
    const QDir at(dir.path());
    const QString fifo = at.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(at.mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at.filePath(QStringLiteral("zero"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("fifo"), at.filePath(QStringLiteral("to-fifo"))));
    // Far beyond the size of any file of the program (a sparse file).
    const QString huge = at.filePath(QStringLiteral("huge"));
    ASSERT_TRUE(writeRaw(huge, "\xFF\xFE"));
    ASSERT_TRUE(QFile::resize(huge, TextFileSizeLimit + 1));

    struct Case {
        const char* name;
        bool special;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", true, "通常のファイルではありません"},
        {"to-fifo", true, "通常のファイルではありません"},
        {"folder", true, "通常のファイルではありません"},
        {"zero", true, "通常のファイルではありません"},
        {"huge", false, "大きすぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = at.filePath(QLatin1String(c.name));
        EXPECT_EQ(isSpecialFile(path), c.special);
        // Refused at once: neither waits for a writer nor reads on.
        QString text;
        QString error;
        EXPECT_FALSE(readTextFile(path, &text, &error));
        EXPECT_TRUE(error.startsWith(path) && error.contains(QString::fromUtf8(c.reason)))
            << error.toStdString();
        if (!c.special)
            continue;
        // Nothing is written in its place, and no temporary file stays.
        error.clear();
        EXPECT_FALSE(writeFileAtomic(path, "new", &error));
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(at.filePath(QStringLiteral("zero"))).symLinkTarget(), QStringLiteral("/dev/zero"));
    EXPECT_TRUE(QFileInfo(at.filePath(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(at.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"fifo", "folder", "huge", "to-fifo", "zero"}));
    EXPECT_FALSE(isSpecialFile(at.filePath(QStringLiteral("missing"))));
}

} // namespace
