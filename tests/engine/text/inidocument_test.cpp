#include "engine/text/inidocument.h"

#include "tests/support/printers.h"

#include "engine/text/textcodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

IniDocument parsed(const char* text) {
    IniDocument doc;
    doc.setLines(splitLines(QString::fromUtf8(text)));
    return doc;
}

TEST(IniDocument, ParseKeepsOrderAndValuesAsWritten) {
    const IniDocument doc = parsed("stray=before any section\n"
                                   "[Option]\n"
                                   "Zeta=1\n"
                                   "Alpha= spaced \n"
                                   "Expr=a=b=c\n"
                                   "Empty=\n"
                                   "no equals sign\n"
                                   " Padded =x\n"
                                   "alpha=second, ignored\n"
                                   "[ Window ]\n"
                                   "Left=10\n"
                                   "[option]\n"
                                   "Later=merged into the first\n");
    EXPECT_EQ(doc.sections(), QStringList({"Option", "Window"}));
    EXPECT_EQ(doc.keys(QStringLiteral("Option")),
              QStringList({"Zeta", "Alpha", "Expr", "Empty", "Padded", "Later"}));
    EXPECT_EQ(doc.readString(QStringLiteral("Option"), QStringLiteral("Alpha")), " spaced ");
    EXPECT_EQ(doc.readString(QStringLiteral("Option"), QStringLiteral("Expr")), "a=b=c");
    EXPECT_EQ(doc.readString(QStringLiteral("Option"), QStringLiteral("Padded")), "x");
    EXPECT_TRUE(doc.valueExists(QStringLiteral("Option"), QStringLiteral("Empty")));
    EXPECT_EQ(doc.readString(QStringLiteral("Option"), QStringLiteral("Empty"), QStringLiteral("d")), "");
    EXPECT_EQ(doc.readString(QStringLiteral("Option"), QStringLiteral("Missing"), QStringLiteral("d")), "d");
    EXPECT_EQ(doc.readString(QStringLiteral("Nowhere"), QStringLiteral("stray"), QStringLiteral("d")), "d");
}

TEST(IniDocument, NamesCompareWithoutCase) {
    IniDocument doc = parsed("[MacroR]\nCount=2\n");
    EXPECT_TRUE(doc.sectionExists(QStringLiteral("macror")));
    EXPECT_EQ(doc.readString(QStringLiteral("MACROR"), QStringLiteral("count")), "2");
    // An existing key keeps its spelling and its place; a new one is appended.
    doc.writeString(QStringLiteral("macroR"), QStringLiteral("COUNT"), QStringLiteral("3"));
    doc.writeString(QStringLiteral("MacroR"), QStringLiteral("1"), QStringLiteral("/x/"));
    doc.writeString(QStringLiteral("Tool"), QStringLiteral("Count"), QStringLiteral("0"));
    EXPECT_EQ(doc.lines(), QStringList({"[MacroR]", "Count=3", "1=/x/", "[Tool]", "Count=0"}));
    // Case-insensitive beyond ASCII too.
    doc.writeString(QStringLiteral("Ä"), QStringLiteral("ß"), QStringLiteral("1"));
    EXPECT_EQ(doc.readString(QStringLiteral("ä"), QStringLiteral("ß")), "1");
}

TEST(IniDocument, EraseAndDeleteKeepLookupsRight) {
    IniDocument doc = parsed("[A]\nk1=1\nk2=2\nk3=3\n[B]\nx=bx\n[C]\nx=cx\n");
    doc.eraseSection(QStringLiteral("a"));
    EXPECT_EQ(doc.sections(), QStringList({"B", "C"}));
    EXPECT_FALSE(doc.valueExists(QStringLiteral("A"), QStringLiteral("k1")));
    EXPECT_EQ(doc.readString(QStringLiteral("B"), QStringLiteral("x")), "bx");
    EXPECT_EQ(doc.readString(QStringLiteral("C"), QStringLiteral("x")), "cx");
    doc.writeString(QStringLiteral("C"), QStringLiteral("y"), QStringLiteral("cy"));
    EXPECT_EQ(doc.keys(QStringLiteral("C")), QStringList({"x", "y"}));
    EXPECT_TRUE(doc.keys(QStringLiteral("B")) == QStringList({"x"}));

    // Erase, then write again: the section comes back at the end, empty.
    doc.writeString(QStringLiteral("A"), QStringLiteral("k9"), QStringLiteral("9"));
    EXPECT_EQ(doc.sections(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(doc.keys(QStringLiteral("A")), QStringList({"k9"}));

    doc = parsed("[A]\nk1=1\nk2=2\nk3=3\n");
    doc.deleteKey(QStringLiteral("A"), QStringLiteral("K1"));
    doc.deleteKey(QStringLiteral("A"), QStringLiteral("none"));
    doc.deleteKey(QStringLiteral("none"), QStringLiteral("k2"));
    EXPECT_EQ(doc.keys(QStringLiteral("A")), QStringList({"k2", "k3"}));
    EXPECT_EQ(doc.readString(QStringLiteral("A"), QStringLiteral("k3")), "3");
    doc.writeString(QStringLiteral("A"), QStringLiteral("k3"), QStringLiteral("33"));
    EXPECT_EQ(doc.lines(), QStringList({"[A]", "k2=2", "k3=33"}));
    doc.eraseSection(QStringLiteral("none"));
    EXPECT_EQ(doc.sections(), QStringList({"A"}));
}

// Many sections and large sections: doubles read from the file, erasures,
// deletions and additions keep every lookup and the order right.
TEST(IniDocument, LargeDocumentsKeepLookupsRight) {
    QString text = QStringLiteral("[Big]\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("k%1=%1\n").arg(i);
    text += QStringLiteral("K7=later\nk39=later\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("[S%1]\nv=%1\n").arg(i);
    IniDocument doc = parsed(text.toUtf8().constData());
    EXPECT_EQ(doc.readString(QStringLiteral("big"), QStringLiteral("k7")), "7");
    EXPECT_EQ(doc.keys(QStringLiteral("Big")).size(), 40);
    doc.deleteKey(QStringLiteral("Big"), QStringLiteral("k0"));
    doc.writeString(QStringLiteral("Big"), QStringLiteral("new"), QStringLiteral("n"));
    EXPECT_EQ(doc.keys(QStringLiteral("Big")).front(), "k1");
    EXPECT_EQ(doc.keys(QStringLiteral("Big")).back(), "new");
    EXPECT_EQ(doc.readString(QStringLiteral("Big"), QStringLiteral("K39")), "39");
    EXPECT_FALSE(doc.valueExists(QStringLiteral("Big"), QStringLiteral("k0")));

    // Erase most sections (their places are given up on the way), write one
    // of them again: it comes back at the end.
    for (int i = 0; i < 250; ++i)
        doc.eraseSection(QStringLiteral("s%1").arg(i));
    doc.writeString(QStringLiteral("S3"), QStringLiteral("v"), QStringLiteral("again"));
    const QStringList sections = doc.sections();
    ASSERT_EQ(sections.size(), 1 + 50 + 1);
    EXPECT_EQ(sections.at(1), "S250");
    EXPECT_EQ(sections.back(), "S3");
    for (int i = 0; i < 300; ++i) {
        const QString expected = i == 3 ? QStringLiteral("again") : i < 250 ? QString() : QString::number(i);
        EXPECT_EQ(doc.readString(QStringLiteral("S%1").arg(i), QStringLiteral("V")), expected) << i;
    }
}

TEST(IniDocument, NumbersAndSwitches) {
    IniDocument doc = parsed("[O]\nN=42\nNeg=-7\nBad=4x\nOn=1\nOff=0\n");
    EXPECT_EQ(doc.readInteger(QStringLiteral("O"), QStringLiteral("N"), 0), 42);
    EXPECT_EQ(doc.readInteger(QStringLiteral("O"), QStringLiteral("Neg"), 0), -7);
    EXPECT_EQ(doc.readInteger(QStringLiteral("O"), QStringLiteral("Bad"), 5), 5);
    EXPECT_EQ(doc.readInteger(QStringLiteral("O"), QStringLiteral("None"), 5), 5);
    EXPECT_TRUE(doc.readBool(QStringLiteral("O"), QStringLiteral("On"), false));
    EXPECT_FALSE(doc.readBool(QStringLiteral("O"), QStringLiteral("Off"), true));
    EXPECT_TRUE(doc.readBool(QStringLiteral("O"), QStringLiteral("None"), true));
    doc.writeInteger(QStringLiteral("O"), QStringLiteral("N"), -3);
    doc.writeBool(QStringLiteral("O"), QStringLiteral("On"), false);
    EXPECT_EQ(doc.readString(QStringLiteral("O"), QStringLiteral("N")), "-3");
    EXPECT_EQ(doc.readString(QStringLiteral("O"), QStringLiteral("On")), "0");
}

TEST(IniDocument, ValueLineBreaksCannotSplitTheFile) {
    IniDocument doc;
    doc.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[Evil]\nx=1"));
    EXPECT_EQ(doc.readString(QStringLiteral("S"), QStringLiteral("k")), "a[Evil]x=1");
    EXPECT_EQ(doc.lines(), QStringList({"[S]", "k=a[Evil]x=1"}));
}

TEST(IniDocument, SaveAndLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("KALDRO.dat"));
    IniDocument doc;
    doc.writeString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
    doc.writeString(QStringLiteral("ReplaceR"), QStringLiteral("1"), QStringLiteral("/検索\\t置換 /"));
    doc.writeString(QStringLiteral("ReplaceR"), QStringLiteral("Count"), QStringLiteral(" 1"));
    QString error;
    ASSERT_TRUE(doc.save(path, &error, QStringLiteral("KALDRO.dat.___"))) << error.toStdString();

    EXPECT_EQ(readAll(path),
              encodeLines({"[Window]", "Left=10", "[ReplaceR]", "1=/検索\\t置換 /", "Count= 1"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"KALDRO.dat"}));

    IniDocument back;
    back.writeString(QStringLiteral("Stale"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(back.load(path, &error)) << error.toStdString();
    EXPECT_EQ(back.lines(), doc.lines());
    EXPECT_EQ(back.readString(QStringLiteral("replacer"), QStringLiteral("count")), " 1");
}

TEST(IniDocument, LoadsOtherEncodings) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Shift-JIS without a byte-order mark, LF line ends.
        f.write("[Page]\nName0=\x83\x65\x83\x58\x83\x67\n");
    }
    IniDocument doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_EQ(doc.readString(QStringLiteral("Page"), QStringLiteral("Name0")), QStringLiteral("テスト"));
}

TEST(IniDocument, MissingFileIsEmpty) {
    QTemporaryDir dir;
    IniDocument doc;
    doc.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    QString error;
    EXPECT_TRUE(doc.load(dir.filePath(QStringLiteral("KALDRO.ini")), &error));
    EXPECT_TRUE(doc.sections().isEmpty());
}

TEST(IniDocument, LoadTellsHowMuchOfTheFileWasRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.dat"));
    const QByteArray intact =
        encodeLines({"[MacroR]", "Count=2", "R1C=/a/", "R2C=/b/", "[FilterR]", "Count=0"});
    struct Case {
        const char* what;
        QByteArray bytes;
        IniContent content;
        QStringList sections;
    };
    QByteArray shifted = intact;
    shifted.remove(shifted.indexOf(QByteArray("R\0"
                                              "1",
                                              3)) +
                       1,
                   1);
    QByteArray noise;
    for (int i = 0; i < 2000; ++i)
        noise.append(char((i * 131 + 7) % 256));
    const Case cases[] = {
        {"intact", intact, IniContent::Intact, {"MacroR", "FilterR"}},
        {"a comment", QByteArray("[A]\n; note\nk=v\n"), IniContent::Intact, {"A"}},
        {"blank", QByteArray("\r\n  \r\n"), IniContent::Intact, {}},
        {"a line out of step", shifted, IniContent::Damaged, {"MacroR", "FilterR"}},
        {"keys without a section", QByteArray("k=v\n[A]\n"), IniContent::Damaged, {"A"}},
        {"half of a character",
         encodeLines(
             {"[MacroR]", QString::fromUtf16(u"R1C=/") + QChar(0xD83D) + QLatin1String("/"), "[FilterR]"}),
         IniContent::Damaged,
         {"MacroR", "FilterR"}},
        {"random bytes", noise, IniContent::Unreadable, {}},
        {"text without sections", QByteArray("just some text\nmore\n"), IniContent::Unreadable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        IniDocument doc;
        IniContent content = IniContent::Intact;
        ASSERT_TRUE(doc.load(path, nullptr, &content));
        EXPECT_EQ(content, c.content);
        EXPECT_EQ(doc.sections(), c.sections);
    }
    // The keys after the damaged line are all there.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(shifted);
    f.close();
    IniDocument doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_EQ(doc.readString(QStringLiteral("MacroR"), QStringLiteral("R2C")), "/b/");
    EXPECT_EQ(doc.readString(QStringLiteral("FilterR"), QStringLiteral("Count")), "0");
}

TEST(IniDocument, FailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.dat"));
    IniDocument old;
    old.writeString(QStringLiteral("MacroR"), QStringLiteral("Count"), QStringLiteral("1"));
    ASSERT_TRUE(old.save(path));
    const QByteArray before = readAll(path);

    // Leftover in the way of the temporary file: a folder of that name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("KALDRO.dat.___")));
    IniDocument doc;
    doc.writeString(QStringLiteral("MacroR"), QStringLiteral("Count"), QStringLiteral("2"));
    QString error;
    EXPECT_FALSE(doc.save(path, &error, QStringLiteral("KALDRO.dat.___")));
    // The message names the file the user knows and gives the reason in Japanese.
    EXPECT_EQ(error, path + QStringLiteral(
                                ": 保存用の一時ファイルを作成できません。同じ名前のフォルダがあります。"));
    EXPECT_EQ(readAll(path), before);

    IniDocument back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.readString(QStringLiteral("MacroR"), QStringLiteral("Count")), "1");
}

} // namespace
