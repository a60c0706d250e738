// What the Filter, Regular-expression and Script pages compute on text
// alone: the filter chain model, the regular-expression command helpers,
// the script editor's helpers and the script files.

#include "pages/logic/filterchain.h"
#include "pages/logic/regularcommand.h"
#include "pages/logic/scriptfile.h"
#include "pages/logic/scripttext.h"
#include "platform/bregexp/bregexp.h"

#include "../support/printers.h"
#include "../support/tempfolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// --- the filter chain ----------------------------------------------------------

FilterChainEdit chainOf(const QStringList& names) {
    FilterChainEdit chain;
    for (int i = 0; i < names.size(); ++i)
        chain.add({names.at(i), FilterChainEdit::filterId(QStringLiteral("KALDRO"), i)}, true);
    return chain;
}

// The segment the chain edit's text scan finds for a click: back from the
// position before the caret to the start of its name, a position inside a
// separator counting for the name after it.
int scanSegment(const QString& text, int caret) {
    int position = caret > 0 ? caret - 1 : 0;
    int start = 0;
    while (position > 0) {
        if (text.mid(position, 3) == QStringLiteral(" > ")) {
            start = position + 3;
            break;
        }
        --position;
    }
    return int(text.left(start).count(QStringLiteral(" > ")));
}

TEST(FilterChainEdit, textAndChainFollowTheFilters) {
    FilterChainEdit chain;
    chain.add({QStringLiteral("大文字"), QStringLiteral("KALDRO-1")}, false);
    chain.add({QStringLiteral("全角"), QStringLiteral("KALDRO-5")}, false);
    EXPECT_EQ(chain.text(), QStringLiteral("全角"));
    EXPECT_EQ(chain.chain(), QStringLiteral("KALDRO-5"));
    chain.add({QStringLiteral("空白"), QStringLiteral("other-13")}, true);
    EXPECT_EQ(chain.text(), QStringLiteral("全角 > 空白"));
    EXPECT_EQ(chain.chain(), QStringLiteral("KALDRO-5>other-13"));
    EXPECT_EQ(FilterChainEdit::filterId(QStringLiteral("KALDRO"), 5), QStringLiteral("KALDRO-5"));
}

TEST(FilterChainEdit, clickChoosesTheWholeName) {
    const FilterChainEdit chain = chainOf({QStringLiteral("aa"), QStringLiteral("bbb"), QStringLiteral("c")});
    const QString text = chain.text(); // "aa > bbb > c"
    struct Case {
        int caret;
        int segment;
    };
    // Inside the middle name, right after a name's last character, and on
    // every place of a separator.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 1}, Case{6, 1},
                         Case{8, 1}, Case{9, 2}, Case{11, 2}, Case{12, 2}})
        EXPECT_EQ(chain.segmentAt(c.caret), c.segment) << c.caret;
    // The model agrees with the text scan at every caret position.
    for (int caret = 0; caret <= text.size(); ++caret)
        EXPECT_EQ(chain.segmentAt(caret), scanSegment(text, caret)) << caret;
    EXPECT_EQ(chain.segmentStart(1), 5);
    EXPECT_EQ(chain.segmentLength(1), 3);
    EXPECT_EQ(FilterChainEdit().segmentAt(0), -1);
}

TEST(FilterChainEdit, deleteTakesItsSeparatorAlong) {
    FilterChainEdit one = chainOf({QStringLiteral("a")});
    EXPECT_TRUE(one.remove(0));
    EXPECT_EQ(one.text(), QString());
    EXPECT_EQ(one.chain(), QString());

    FilterChainEdit two = chainOf({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(two.remove(0));
    EXPECT_EQ(two.text(), QStringLiteral("b"));
    EXPECT_EQ(two.chain(), QStringLiteral("KALDRO-1"));
    // Only a valid segment can go.
    EXPECT_FALSE(two.remove(-1));
    EXPECT_FALSE(two.remove(1));
    EXPECT_EQ(two.count(), 1);
}

TEST(FilterChainEdit, moveExchangesNamesAndIdsTogether) {
    FilterChainEdit chain = chainOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_TRUE(chain.moveLeft(1));
    EXPECT_EQ(chain.text(), QStringLiteral("b > a > c"));
    EXPECT_EQ(chain.chain(), QStringLiteral("KALDRO-1>KALDRO-0>KALDRO-2"));
    EXPECT_FALSE(chain.moveLeft(0));
    EXPECT_FALSE(chain.moveRight(2));
    EXPECT_FALSE(chain.moveRight(-1));
    EXPECT_TRUE(chain.moveRight(1));
    EXPECT_EQ(chain.text(), QStringLiteral("b > c > a"));
    EXPECT_EQ(chain.chain(), QStringLiteral("KALDRO-1>KALDRO-2>KALDRO-0"));
}

TEST(FilterChainEdit, registeredNamesFindTheirFilters) {
    const auto find = [](const QString& name) -> std::optional<FilterChainEdit::Filter> {
        if (name == u"gone")
            return std::nullopt;
        return FilterChainEdit::Filter{name, QStringLiteral("KALDRO-") + QString::number(name.size())};
    };
    const FilterChainEdit chain = FilterChainEdit::fromNames(QStringLiteral("ab > gone > xyz"), find);
    EXPECT_EQ(chain.text(), QStringLiteral("ab > xyz"));
    EXPECT_EQ(chain.chain(), QStringLiteral("KALDRO-2>KALDRO-3"));
    EXPECT_TRUE(FilterChainEdit::fromNames(QString(), find).isEmpty());
    EXPECT_EQ(FilterChainEdit::splitNames(QStringLiteral("a > b")).size(), 2);
}

// --- the regular-expression command --------------------------------------------

bool libraryMatch(const QString& pattern, const QString& text) {
    BREGEXPW* record = nullptr;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int result = BMatchW(reinterpret_cast<const char16_t*>(pattern.utf16()), units, units + text.size(),
                               &record, nullptr);
    BRegfreeW(record);
    return result > 0;
}

TEST(RegularCommand, shapeCheck) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"s/a/b/", true},         {"tr/a/b/", true}, {"s/a/b/gi", true},   {"tr/a//", true},
        {"s//b/", false},         {"s/a/b", false},  {"m/a/b/", false},    {"", false},
        {"s/a/b/c/", false},      {"S/a/b/", false}, {"s/a\\/b/c/", true}, {"s/a\\\\/b/c/", false},
        {"s/a\\\\\\/b/c/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegularShapeOk(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST(RegularCommand, shapeCheckAgreesWithThePattern) {
    // The check equals the library's match of the page's pattern on the
    // masked text, over texts built from the characters that matter.
    const QString pattern = QStringLiteral("m#^(s|tr)/[^/]+/[^/]*/[^/]*$#");
    const QString alphabet = QStringLiteral("str/\\a");
    QRandomGenerator random(19);
    for (int n = 0; n < 4000; ++n) {
        QString text;
        const int length = int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            text += alphabet.at(int(random.bounded(alphabet.size())));
        EXPECT_EQ(RegularShapeOk(text), libraryMatch(pattern, RegularMaskEscapes(text)))
            << text.toStdString();
    }
}

TEST(RegularCommand, changeCommand) {
    struct Case {
        const char* text;
        bool substitute;
        const char* result;
    };
    const Case cases[] = {
        {"s/abc/xyz/g", false, "tr/abc/xyz/g"},
        {"tr/abc/xyz/", true, "s/abc/xyz/"},
        {"", true, "s///"},
        {"", false, "tr///"},
        {"abc", true, "s/abc//"},
        {"/a/b/", false, "tr/a/b/"},
        {"m/a/b/", true, "s/m/a/b/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegularChangeCommand(QString::fromUtf8(c.text), c.substitute), QString::fromUtf8(c.result))
            << c.text;
    EXPECT_EQ(RegularCommandOf(QStringLiteral("s/a")), RegularCommand::Substitute);
    EXPECT_EQ(RegularCommandOf(QStringLiteral("tr/a")), RegularCommand::Transliterate);
    EXPECT_EQ(RegularCommandOf(QStringLiteral("x/a")), RegularCommand::None);
}

TEST(RegularCommand, escapeAwareSplit) {
    EXPECT_EQ(RegularSplit(QStringLiteral("s/a\\/b/c/g")),
              (RegularFields{QStringLiteral("s"), QStringLiteral("a\\/b"), QStringLiteral("c"),
                             QStringLiteral("g")}));
    EXPECT_EQ(RegularSplit(QStringLiteral("s/a\\\\/b/c/")),
              (RegularFields{QStringLiteral("s"), QStringLiteral("a\\\\"), QStringLiteral("b"),
                             QStringLiteral("c/")}));
    // A missing separator leaves its field empty; the text goes on.
    EXPECT_EQ(RegularSplit(QStringLiteral("abc")), (RegularFields{{}, {}, {}, QStringLiteral("abc")}));
    EXPECT_EQ(RegularSplit(QStringLiteral("s/a")),
              (RegularFields{QStringLiteral("s"), {}, {}, QStringLiteral("a")}));
}

TEST(RegularCommand, insertPart) {
    struct Case {
        const char* text;
        const char* part;
        int slot;
        const char* result;
    };
    const Case cases[] = {
        {"s/a//", "x", RegularSlotReplacement, "s/a/x/"},
        {"", "g", RegularSlotOptions, "///g"},
        {"s/a\\/b/c/", "\\1", RegularSlotReplacement, "s/a\\/b/c\\1/"},
        {"s/a\\/b/c/", "\\d", RegularSlotSearch, "s/a\\/b\\d/c/"},
        {"tr/a/b/", "d", RegularSlotOptions, "tr/a/b/d"},
        {"s/a/b/", "x", 7, "s/ax/b/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegularInsertPart(QString::fromUtf8(c.text), QString::fromUtf8(c.part), c.slot),
                  QString::fromUtf8(c.result))
            << c.text;
    EXPECT_FALSE(RegularShapeOk(RegularInsertPart(QString(), QStringLiteral("g"), RegularSlotOptions)));
    EXPECT_EQ(RegularPartText(QStringLiteral("\\d+ 数字の並び")), QStringLiteral("\\d+"));
    EXPECT_EQ(RegularPartText(QStringLiteral("(.*)")), QStringLiteral("(.*)"));
}

TEST(RegularCommand, libraryMessageForARejectedCommand) {
    EXPECT_EQ(RegularCommandError(QStringLiteral("s/a/b/g"), true), QString());
    EXPECT_EQ(RegularCommandError(QStringLiteral("tr/a-c/A-C/"), false), QString());
    EXPECT_FALSE(RegularCommandError(QStringLiteral("s/(a/b/"), true).isEmpty());
    EXPECT_FALSE(RegularCommandError(QStringLiteral("s/a/b/"), false).isEmpty());
}

// --- the script editor's helpers -------------------------------------------------

TEST(ScriptFunctionCheck, argumentsAndWords) {
    struct Case {
        const char* script;
        bool one;
        bool two;
    };
    const Case cases[] = {
        {"Function f(a)\nf = a\nEnd Function", true, false},
        {"Function f(a, b)\nf = a\nEnd Function", false, true},
        {"Function f( a ,b )\r\n\tf = a\r\nEnd Function\r\n", false, true},
        {"Function\nf\n(a)\nf = a\nEnd\tFunction", true, false},
        {"\tFunction Ren (n)\n\t\tRen = n\n\tEnd  Function", true, false},
        {"function f(a)\nf = a\nend function", false, false},
        {"Function f(a)\nf = a\nEnd function", false, false},
        {"Function f(a)\nf = a", false, false},
        {"Function f(a)End Function", false, false},
        {"Function f()\nEnd Function", false, false},
        {"", false, false},
        {"Function f(ByVal a)\nf = a\nEnd Function", true, false},
        {"Function f(byref a, ByVal  b)\nf = a\nEnd Function", false, true},
        {"Function f(ByVal a b)\nEnd Function", false, false},
        {"Function f(ByVala)\nEnd Function", true, false},
    };
    for (const Case& c : cases) {
        const QString script = QString::fromUtf8(c.script);
        EXPECT_EQ(ScriptFunctionCheck(script, false), c.one) << c.script;
        EXPECT_EQ(ScriptFunctionCheck(script, true), c.two) << c.script;
    }
}

TEST(ScriptFunctionCheck, agreesWithThePattern) {
    // Without ByVal and ByRef the check accepts what the page's pattern
    // matches on the text with its line breaks and tabs as blanks.
    const QStringList words{QStringLiteral("Function"), QStringLiteral("End"), QStringLiteral(" "),
                            QStringLiteral("("),        QStringLiteral(")"),   QStringLiteral(","),
                            QStringLiteral("a"),        QStringLiteral("\n"),  QStringLiteral("\t")};
    const QString arg = QStringLiteral("[ ]*[^ ,]+[ ]*");
    const QString one =
        QStringLiteral("/^.*Function[ ]+[^ ]+[ ]*\\(") + arg + QStringLiteral("\\).* .*End[ ]+Function/");
    const QString two = QStringLiteral("/^.*Function[ ]+[^ ]+[ ]*\\(") + arg + u',' + arg +
                        QStringLiteral("\\).* .*End[ ]+Function/");
    // Texts near a header: a template of words changed in a few places.
    const QList<QStringList> templates{
        {QStringLiteral("Function"), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("("),
         QStringLiteral("a"), QStringLiteral(")"), QStringLiteral("\n"), QStringLiteral("End"),
         QStringLiteral(" "), QStringLiteral("Function")},
        {QStringLiteral("Function"), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("("),
         QStringLiteral("a"), QStringLiteral(","), QStringLiteral("a"), QStringLiteral(")"),
         QStringLiteral(" "), QStringLiteral("End"), QStringLiteral("\t"), QStringLiteral("Function")},
    };
    QRandomGenerator random(1114);
    int accepted = 0;
    for (int n = 0; n < 6000; ++n) {
        QStringList tokens = templates.at(int(random.bounded(templates.size())));
        const int changes = int(random.bounded(5));
        for (int k = 0; k < changes; ++k) {
            const int at = int(random.bounded(tokens.size() + 1));
            const QString& word = words.at(int(random.bounded(words.size())));
            switch (random.bounded(3)) {
            case 0:
                tokens.insert(at, word);
                break;
            case 1:
                if (at < tokens.size())
                    tokens.removeAt(at);
                break;
            default:
                if (at < tokens.size())
                    tokens[at] = word;
                break;
            }
        }
        const QString script = tokens.join(QString());
        QString flat = script;
        flat.replace(u'\n', u' ').replace(u'\t', u' ');
        const bool expectOne = libraryMatch(one, flat);
        const bool expectTwo = libraryMatch(two, flat);
        accepted += expectOne || expectTwo;
        EXPECT_EQ(ScriptFunctionCheck(script, false), expectOne) << script.toStdString();
        EXPECT_EQ(ScriptFunctionCheck(script, true), expectTwo) << script.toStdString();
    }
    EXPECT_GT(accepted, 500);
}

TEST(ScriptFunctionCheck, linearInTheScriptsLength) {
    // Lines that start a function header again and again without ever
    // ending one: the pattern's three greedy runs would try each pair of
    // places; the check takes a bounded number of steps per character.
    const auto script = [](int lines) {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("Function f%1(a, b) x = a End Functio\n").arg(i);
        return text;
    };
    const QString small = script(1000);
    const QString large = script(10000);
    qsizetype smallWork = 0;
    qsizetype largeWork = 0;
    EXPECT_FALSE(ScriptFunctionCheck(small, false, &smallWork));
    EXPECT_FALSE(ScriptFunctionCheck(large, false, &largeWork));
    EXPECT_LE(largeWork, 80 * large.size());
    EXPECT_LE(largeWork, 11 * smallWork);
    // The same script found at its very end is found.
    EXPECT_TRUE(ScriptFunctionCheck(large + QStringLiteral("Function g(n)\nEnd Function"), false));
}

TEST(ScriptEditorText, caretColumn) {
    struct Case {
        const char* before;
        int column;
    };
    for (const Case c :
         {Case{"", 1}, Case{"\t", 5}, Case{"ab\t", 5}, Case{"abcd\t", 9}, Case{"\t\tx", 10}, Case{"abc", 4}})
        EXPECT_EQ(ScriptCaretColumn(QString::fromUtf8(c.before)), c.column) << c.before;
}

TEST(ScriptEditorText, errorOffset) {
    const QString text = QStringLiteral("ab\ncdef\n\nxyz");
    struct Case {
        int line;
        int column;
        int offset;
    };
    for (const Case c : {Case{1, 0, 0}, Case{1, 1, 1}, Case{2, 0, 3}, Case{2, 3, 6}, Case{4, 2, 11},
                         Case{3, 0, 8}, Case{0, 0, 0}, Case{9, 0, 12}, Case{4, 50, 12}, Case{2, -4, 3}})
        EXPECT_EQ(ScriptErrorOffset(text, c.line, c.column), c.offset) << c.line << ":" << c.column;
}

TEST(ScriptEditorText, trimAndShiftDown) {
    EXPECT_EQ(ScriptTrimmedLength(u"word  "), 4);
    EXPECT_EQ(ScriptTrimmedLength(u"word\t\u2029"), 4);
    EXPECT_EQ(ScriptTrimmedLength(u"   "), 0);
    EXPECT_EQ(ScriptTrimmedLength(u"a b"), 3);

    const QString text = QStringLiteral("a\n\nb\n\n\nc\n\n");
    struct Case {
        int end;
        bool toggle;
        ScriptSelectionEnd result;
    };
    // Only an end right after two line breaks moves.
    for (const Case c : {Case{2, false, {2, false}}, Case{3, false, {2, true}}, Case{3, true, {3, false}},
                         Case{6, false, {5, false}}, Case{7, false, {6, true}}, Case{7, true, {7, false}},
                         Case{9, false, {9, false}}, Case{10, false, {9, true}}, Case{10, true, {10, true}}})
        EXPECT_EQ(ScriptSelDownFix(text, c.end, c.toggle), c.result) << c.end << c.toggle;
}


// --- script files ----------------------------------------------------------------

TEST(ScriptFile, headerLetters) {
    EXPECT_EQ(ScriptFileHeader(false, 0), QStringLiteral("'KALDROスクリプト(個別/ファイル名)"));
    EXPECT_EQ(ScriptFileHeader(true, 1), QStringLiteral("'KALDROスクリプト(一括/ファイルパス)"));
    EXPECT_EQ(ScriptFileHeader(false, 2), QStringLiteral("'KALDROスクリプト(個別/ディレクトリパス)"));
    struct Case {
        const char* line;
        char16_t call;
        char16_t argument;
    };
    const Case cases[] = {
        {"'KALDROスクリプト(個別/ディレクトリパス)", u'C', u'p'},
        {"'KALDROスクリプト(一括)", u'A', 0},
        {"'KALDROスクリプト(個別一括/ファイル名ファイルパス)", u'A', u'P'},
        {"' 個別/ファイルパス", 0, 0},
    };
    for (const Case& c : cases) {
        const ScriptHeaderLetters letters = ReadScriptHeaderLetters(QString::fromUtf8(c.line));
        EXPECT_EQ(letters.call, QChar(c.call)) << c.line;
        EXPECT_EQ(letters.argument, QChar(c.argument)) << c.line;
    }
}

TEST(ScriptFile, roundTripsJapaneseText) {
    TempTree folder;
    const QString path = folder.path(QStringLiteral("改名.vbs"));
    for (const QString& script : {QStringLiteral("Function 改名(n)\n\t改名 = \"新しい\" & n\nEnd Function\n"),
                                  QStringLiteral("x"), QString(), QStringLiteral("\n\n")}) {
        QString error;
        ASSERT_TRUE(WriteScriptFile(path, ScriptFileHeader(true, 2), script, &error)) << error.toStdString();
        ScriptFileText read;
        ASSERT_TRUE(ReadScriptFile(path, &read, &error)) << error.toStdString();
        EXPECT_EQ(read.script, script);
        EXPECT_EQ(read.firstLine, ScriptFileHeader(true, 2));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // UTF-16LE with its mark, CR LF after every line.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE'\0K\0", 6)));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
}

TEST(ScriptFile, readsOtherEncodingsAndRefusesBinaries) {
    TempTree folder;
    // No header: the whole text is the script.
    folder.file(QStringLiteral("utf8.vbs"),
                QStringLiteral("' 日本語\r\nFunction f(n)\r\nEnd Function\r\n").toUtf8());
    // Shift-JIS "日本" and a header line.
    folder.file(QStringLiteral("sjis.vbs"),
                QByteArray("'KALDRO\x83X\x83N\x83\x8a\x83v\x83g(\r\n\x93\xfa\x96{\r\n"));
    folder.file(QStringLiteral("binary.vbs"), QByteArray("MZ\x90\0\x03\0\0\0", 8));
    ScriptFileText read;
    QString error;
    ASSERT_TRUE(ReadScriptFile(folder.path(QStringLiteral("utf8.vbs")), &read, &error));
    EXPECT_EQ(read.script, QStringLiteral("' 日本語\nFunction f(n)\nEnd Function"));
    ASSERT_TRUE(ReadScriptFile(folder.path(QStringLiteral("sjis.vbs")), &read, &error));
    EXPECT_EQ(read.script, QStringLiteral("日本"));
    EXPECT_FALSE(ReadScriptFile(folder.path(QStringLiteral("binary.vbs")), &read, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read.script, QStringLiteral("日本"));
    EXPECT_FALSE(ReadScriptFile(folder.path(QStringLiteral("missing.vbs")), &read, &error));
}

TEST(ScriptFile, importCopiesIntoTheFolder) {
    TempTree folder;
    folder.makeFolder(QStringLiteral("scripts"));
    folder.makeFolder(QStringLiteral("elsewhere"));
    folder.file(QStringLiteral("elsewhere/a.vbs"), "new");
    const QString scripts = folder.path(QStringLiteral("scripts"));
    int asked = 0;
    const auto decline = [&asked](const QString&) { return ++asked, false; };
    const auto accept = [&asked](const QString&) { return ++asked, true; };
    QString name;
    QString error;

    ASSERT_TRUE(
        ImportScriptFile(folder.path(QStringLiteral("elsewhere/a.vbs")), scripts, decline, &name, &error));
    EXPECT_EQ(name, QStringLiteral("a.vbs"));
    EXPECT_EQ(asked, 0);
    QFile copy(folder.path(QStringLiteral("scripts/a.vbs")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("new"));
    copy.close();

    // The same content again, and the copy itself: nothing to ask.
    EXPECT_TRUE(
        ImportScriptFile(folder.path(QStringLiteral("elsewhere/a.vbs")), scripts, decline, &name, &error));
    EXPECT_TRUE(
        ImportScriptFile(folder.path(QStringLiteral("scripts/a.vbs")), scripts, decline, &name, &error));
    EXPECT_EQ(asked, 0);

    // Other content replaces the file only when the user agrees.
    folder.file(QStringLiteral("elsewhere/a.vbs"), "newer");
    EXPECT_FALSE(
        ImportScriptFile(folder.path(QStringLiteral("elsewhere/a.vbs")), scripts, decline, &name, &error));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("new"));
    copy.close();
    EXPECT_TRUE(
        ImportScriptFile(folder.path(QStringLiteral("elsewhere/a.vbs")), scripts, accept, &name, &error));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("newer"));
    EXPECT_EQ(asked, 2);
}

} // namespace
