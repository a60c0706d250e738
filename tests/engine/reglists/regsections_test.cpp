// The data-file sections of the registered lists: the key layout of every
// kind (quoted and plain values), the conversions of older values, hostile
// counts, and script file names that must never reach a path.

#include "engine/reglists/regkinds.h"
#include "engine/reglists/regsections.h"
#include "engine/text/inidocument.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {

// The lines of one section as written: "[section]" and "key=value" lines.
QStringList sectionLines(const IniDocument& doc, const QString& section) {
    QStringList lines{u'[' + section + u']'};
    for (const QString& key : doc.keys(section))
        lines.append(key + u'=' + doc.readString(section, key));
    return lines;
}

IniDocument documentOf(const QStringList& lines) {
    IniDocument doc;
    doc.setLines(lines);
    return doc;
}

struct ItemsCase {
    int kind;
    QList<RegisteredItem> items;
    QStringList lines;
};

TEST(RegSections, SectionNamesByKindAndPage) {
    EXPECT_EQ(RegSection(RegMacro, 0), "MacroR");
    EXPECT_EQ(RegSection(RegReplace, 3), "ReplaceR3");
    EXPECT_EQ(RegSection(RegMulti, 9), "MultiR9");
    EXPECT_EQ(RegKindWord(RegMulti), "複合処理");
}

// Every item kind written in its layout and read back unchanged: quoted
// values escape "\", TAB and LF; plain values (options, every script key)
// are stored as they stand.
TEST(RegSections, ItemKindsRoundTrip) {
    const QList<ItemsCase> cases = {
        {RegMacro,
         {{"名前\\x", {"/N_/C<1,1,3>", ""}}, {"拡張", {"/N", ".txt"}}, {"空", {"", "."}}},
         {"[MacroR]", "Count=3", "R1C=/名前\\\\x/", "R1F=//N_/C<1,1,3>/", "R1E=//", "R2C=/拡張/", "R2F=//N/",
          "R2E=/.txt/", "R3C=/空/", "R3F=//", "R3E=/./"}},
        {RegReplace,
         {{"置換", {"a\tb", "c\\d\ne", "FU-L00"}}},
         {"[ReplaceR]", "Count=1", "R1C=/置換/", "R1B=/a\\tb/", "R1A=/c\\\\d\\ne/", "R1O=FU-L00"}},
        {RegFilter,
         {{"フィルタ", {"大文字 ⇒ 小文字 > 左空白除去", "BA9Ko"}}},
         {"[FilterR]", "Count=1", "R1C=/フィルタ/", "R1F=/大文字 ⇒ 小文字 > 左空白除去/", "R1P=BA9Ko"}},
        {RegRegular,
         {{"正規", {"s/(\\d+)/<$1>/g", "F"}}},
         {"[RegularR]", "Count=1", "R1C=/正規/", "R1P=/s/(\\\\d+)/<$1>/g/", "R1O=F"}},
        {RegScript,
         {{"a\\b", {"a\\b.vbs", "FCP"}}, {"二", {"二.vbs", "BA-"}}},
         {"[ScriptR]", "N1=a\\b", "F1=a\\b.vbs", "P1=FCP", "N2=二", "F2=二.vbs", "P2=BA-", "Count=2"}},
    };
    for (const ItemsCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString section = RegSection(c.kind, 0);
        IniDocument doc;
        doc.writeString(section, "Stale", "erased first");
        WriteRegisteredItems(c.kind, doc, section, c.items);
        EXPECT_EQ(sectionLines(doc, section), c.lines);
        // Read back; CR LF comes back for LF, the form the edit boxes hold.
        QList<RegisteredItem> expected = c.items;
        for (RegisteredItem& item : expected)
            for (QString& value : item.values)
                value.replace("\n", "\r\n");
        EXPECT_EQ(ReadRegisteredItems(c.kind, documentOf(c.lines), section), expected);
    }
}

TEST(RegSections, ProceduresRoundTripWithEveryStepKind) {
    const QList<RegisteredProcedure> procedures = {
        {"手順\\1",
         {{StepMacro, "/N", ".txt", "", "備考"},
          {StepReplace, "a", "b", "FU-L00", ""},
          {StepFilter, "大文字 ⇒ 小文字", "KALDRO-00", "BA9Ko", ""},
          {StepRegular, "s/a/b/", "", "F", ""},
          {StepScript, "スクリプト", "", "FCP", ""},
          {StepUnknown, "x", "y", "z", "w"}}},
        {"空", {}},
    };
    const QStringList lines = {
        "[MultiR2]", "R1=/手順\\\\1/", "R1-1=1", "R1-1a=//N/", "R1-1b=/.txt/", "R1-1c=", "R1-1d=/備考/",
        "R1-2=2", "R1-2a=/a/", "R1-2b=/b/", "R1-2c=FU-L00", "R1-2d=//", "R1-3=3", "R1-3a=/大文字 ⇒ 小文字/",
        "R1-3b=/KALDRO-00/", "R1-3c=BA9Ko", "R1-3d=//", "R1-4=4", "R1-4a=/s/a/b//", "R1-4b=//", "R1-4c=F",
        "R1-4d=//", "R1-5=5", "R1-5a=/スクリプト/", "R1-5b=//", "R1-5c=FCP", "R1-5d=//",
        // A step of an unknown kind keeps its values but gets no kind key.
        "R1-6a=/x/", "R1-6b=/y/", "R1-6c=z", "R1-6d=/w/", "Count1=6", "R2=/空/", "Count2=0", "Count=2"};
    IniDocument doc;
    WriteMultiR(doc, "MultiR2", procedures);
    EXPECT_EQ(sectionLines(doc, "MultiR2"), lines);
    EXPECT_EQ(ReadMultiR(documentOf(lines), "MultiR2"), procedures);
}

TEST(RegSections, StepKindWords) {
    EXPECT_EQ(StepKindWord(StepRegular), "[正規表現]");
    EXPECT_EQ(StepKindWord(StepUnknown), "");
    EXPECT_EQ(StepKindWord(9), "");
    EXPECT_EQ(StepKindOf("[スクリプト]"), StepScript);
    EXPECT_EQ(StepKindOf("[その他]"), StepUnknown);
    // A stored step number outside 1-5 reads as an unknown step.
    const auto read = ReadMultiR(
        documentOf({"[MultiR]", "R1=/p/", "R1-1=7", "R1-1a=/a/", "Count1=1", "Count=1"}), "MultiR");
    ASSERT_EQ(read.size(), 1);
    ASSERT_EQ(read[0].steps.size(), 1);
    EXPECT_EQ(read[0].steps[0].kind, StepUnknown);
    EXPECT_EQ(read[0].steps[0].format1, "a");
}

// Values of older versions are converted while they are read.
TEST(RegSections, OlderValuesAreConverted) {
    const auto replace =
        ReadReplaceR(documentOf({"[ReplaceR]", "Count=3", "R1O=FUL00", "R2O=FU-L00", "R3O=FU"}), "ReplaceR");
    ASSERT_EQ(replace.size(), 3);
    EXPECT_EQ(replace[0].values[2], "FU-L00");
    EXPECT_EQ(replace[1].values[2], "FU-L00");
    EXPECT_EQ(replace[2].values[2], "FU");

    // TAB-joined filter names (escaped or raw) become the " > " form that
    // the Filter page splits.
    const auto filters = ReadFilterR(documentOf({"[FilterR]", "Count=2", "R1F=/大文字 ⇒ 小文字\\t左空白除去/",
                                                 QStringLiteral("R2F=/A\tB\tC/")}),
                                     "FilterR");
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0].values[0], "大文字 ⇒ 小文字 > 左空白除去");
    EXPECT_EQ(filters[1].values[0], "A > B > C");

    const auto multi = ReadMultiR(documentOf({"[MultiR]", "R1=/p/", "R1-1=2", "R1-1b=/x・y/", "R1-1c=FUL00",
                                              "R1-2=3", "R1-2b=/KALDRO-00・KALDRO-11/", "R1-2c=BA9Ko",
                                              "R1-3=4", "R1-3c=FUL00", "Count1=3", "Count=1"}),
                                  "MultiR");
    ASSERT_EQ(multi.size(), 1);
    const QList<RegisteredStep>& steps = multi[0].steps;
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].format2, "x・y");
    EXPECT_EQ(steps[0].options, "FU-L00");
    EXPECT_EQ(steps[1].format2, "KALDRO-00>KALDRO-11");
    EXPECT_EQ(steps[1].options, "BA9Ko");
    EXPECT_EQ(steps[2].options, "FUL00");
}

// Missing and non-numeric counts read as nothing; a count larger than the
// keys show reads exactly the items that are there.
TEST(RegSections, CountsAreBoundedByTheKeys) {
    struct Case {
        QStringList lines;
        qsizetype items;
    };
    const QList<Case> cases = {
        {{"[MacroR]", "R1C=/a/"}, 0},
        {{"[MacroR]", "Count=x", "R1C=/a/"}, 0},
        {{"[MacroR]", "Count=-5", "R1C=/a/"}, 0},
        {{"[MacroR]", "Count=2147483647", "R1C=/a/", "R1F=/b/"}, 1},
        {{"[MacroR]", "Count=2147483647", "R1C=/a/", "R01F=/b/", "R2X=/c/", "Rx3C=//"}, 1},
        {{"[MacroR]", "Count=9", "r1c=/a/", "R3E=//", "Count3=1"}, 3},
        {{"[MacroR]", "Count=2", "R1C=/a/", "R1F=/b/", "R1E=//", "R2C=/c/", "R3C=/d/"}, 2},
        {{}, 0},
    };
    for (const Case& c : cases) {
        const auto items = ReadMacroR(documentOf(c.lines), "MacroR");
        EXPECT_EQ(items.size(), c.items) << c.lines.join('|').toStdString();
    }
    EXPECT_EQ(
        ReadScriptR(documentOf({"[ScriptR]", "N1=a", "F1=a.vbs", "P1=xyz", "Count=2147483647"}), "ScriptR"),
        (QList<RegisteredItem>{{"a", {"a.vbs", "xyz"}}}));

    // A damaged count of procedures and of steps: the real procedure keeps
    // its step, and counts without keys make nothing.
    const auto procedures =
        ReadMultiR(documentOf({"[MultiR]", "R1=/p/", "R1-1=1", "R1-1a=/x/", "R1-1b=//", "R1-1c=", "R1-1d=//",
                               "Count1=2147483647", "Count2=5", "Count=2147483647"}),
                   "MultiR");
    ASSERT_EQ(procedures.size(), 1);
    EXPECT_EQ(procedures[0].name, "p");
    ASSERT_EQ(procedures[0].steps.size(), 1);
    EXPECT_EQ(procedures[0].steps[0].kind, StepMacro);
    EXPECT_EQ(procedures[0].steps[0].format1, "x");
    EXPECT_TRUE(
        ReadMultiR(documentOf({"[MultiR]", "Count=2000000000", "Count1=2000000000"}), "MultiR").isEmpty());

    // A few keys of huge numbers make no more nodes than the section has keys.
    EXPECT_LE(ReadMacroR(documentOf({"[MacroR]", "Count=2000000000", "R2000000000C=/a/"}), "MacroR").size(),
              2);
    QStringList sparse = {"[MultiR]", "Count=2000000000"};
    for (int i = 1; i <= 50; ++i)
        sparse << QStringLiteral("R%1-2000000000=1").arg(i) << QStringLiteral("Count%1=2000000000").arg(i);
    qsizetype nodes = 0;
    for (const RegisteredProcedure& procedure : ReadMultiR(documentOf(sparse), "MultiR"))
        nodes += 1 + procedure.steps.size();
    EXPECT_LE(nodes, sparse.size() - 1);
}

// The readers take every key where it stands in the section, in any order
// and case; of a key the file holds twice the first one counts.
TEST(RegSections, KeysInAnyOrderReadAsLookedUp) {
    EXPECT_EQ(ReadReplaceR(documentOf({"[ReplaceR]", "r2o=BUL00", "R2C=/二/", "R1C=/一/", "r1c=/後/",
                                       "R1B=/a/", "R1A=/b/", "R1O=FU-L00", "R1O=x", "Count=2", "count=1"}),
                           "ReplaceR"),
              (QList<RegisteredItem>{{"一", {"a", "b", "FU-L00"}}, {"二", {"", "", "BU-L00"}}}));
    EXPECT_EQ(
        ReadScriptR(documentOf({"[ScriptR]", "Count=1", "p1=FCP", "N1=s", "n1=t", "F1=s.vbs"}), "ScriptR"),
        (QList<RegisteredItem>{{"s", {"s.vbs", "FCP"}}}));

    const QList<RegisteredProcedure> procedures = ReadMultiR(
        documentOf({"[MultiR]", "Count=2", "count2=1", "R2-1c=FUL00", "r2-1=2", "R2-1=3", "R2=/二/",
                    "Count1=0", "R1=/一/", "R1=/後/", "Count2=5", "R2-1C=x", "r2-1A=/a/"}),
        "MultiR");
    ASSERT_EQ(procedures.size(), 2);
    EXPECT_EQ(procedures[0], (RegisteredProcedure{"一", {}}));
    EXPECT_EQ(procedures[1].name, "二");
    ASSERT_EQ(procedures[1].steps.size(), 1);
    EXPECT_EQ(procedures[1].steps[0].kind, StepReplace);
    EXPECT_EQ(procedures[1].steps[0].format1, "a");
    EXPECT_EQ(procedures[1].steps[0].options, "FU-L00");
}

TEST(RegSections, ScriptFileNamesStayInTheDataFolder) {
    struct Case {
        QString name;
        bool valid;
    };
    const QList<Case> cases = {
        {"名前.vbs", true},     {"a\\b.vbs", true},
        {"..vbs", true},        {"", false},
        {".", false},           {"..", false},
        {"../x.vbs", false},    {"sub/x.vbs", false},
        {"/etc/passwd", false}, {QString("a") + QChar(0) + "b.vbs", false},
        {"a\nb.vbs", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptFileNameValid(c.name), c.valid) << c.name.toStdString();
        EXPECT_EQ(ScriptFilePath("/data", c.name), c.valid ? "/data/" + c.name : QString());
    }
}

TEST(RegSections, StoredOptionTextsComeBackAsTheyStand) {
    // Short, padded and hand-edited option texts are kept as stored: the
    // letter codecs read them, nothing rewrites them.
    const QStringList multi = {
        "[MultiR]",   "R1=/手/",          "R1-1=2",    "R1-1a=/a/",    "R1-1b=/b/",       "R1-1c=F",
        "R1-1d=//",   "R1-2=2",           "R1-2a=/a/", "R1-2b=/b/",    "R1-2c=FUOL12xyz", "R1-2d=//",
        "R1-3=2",     "R1-3a=/a/",        "R1-3b=//",  "R1-3c=b?Ox12", "R1-3d=//",        "R1-4=3",
        "R1-4a=/大/", "R1-4b=/KALDRO-1/", "R1-4c=e9",  "R1-4d=//",     "R1-5=4",          "R1-5a=/tr/a/b//",
        "R1-5b=//",   "R1-5c=",           "R1-5d=//",  "R1-6=5",       "R1-6a=/f/",       "R1-6b=//",
        "R1-6c=Bx",   "R1-6d=//",         "Count1=6",  "Count=1"};
    IniDocument doc;
    WriteMultiR(doc, "MultiR", ReadMultiR(documentOf(multi), "MultiR"));
    EXPECT_EQ(sectionLines(doc, "MultiR"), multi);

    const QStringList replace = {"[ReplaceR]", "Count=2",  "R1C=/短/", "R1B=/a/", "R1A=//",
                                 "R1O=F",      "R2C=/長/", "R2B=/a/",  "R2A=//",  "R2O=BU-r00!"};
    IniDocument items;
    WriteRegisteredItems(RegReplace, items, "ReplaceR", ReadReplaceR(documentOf(replace), "ReplaceR"));
    EXPECT_EQ(sectionLines(items, "ReplaceR"), replace);
}

} // namespace
