// The procedure text: every step kind written and read back, and the texts
// people write by hand or kept from older versions.

#include "pages/logic/proceduretext.h"

#include "engine/convert/convertoptions.h"
#include "engine/convert/replacestep.h"

#include "../support/printers.h"

#include <gtest/gtest.h>

namespace {

// Builds a RegisteredStep from a kind given as a plain int, its two format texts, its option
// letters and an optional remark, so each entry in the tables below stays one call.
RegisteredStep step(int kind, const QString& f1, const QString& f2, const QString& options,
                    const QString& remark = {}) {
    RegisteredStep result;
    result.kind = StepKind(kind);
    result.format1 = f1;
    result.format2 = f2;
    result.options = options;
    result.remark = remark;
    return result;
}

// Writes twelve steps of the five kinds used here (two macros, four replaces, two filters, one
// regular expression, three scripts) and reads the text back. Each step must return field for
// field, including padded formats, remarks, an empty replacement, and scripts that hold empty
// lines or lack a final line end.
TEST(ProcedureText, EveryKindRoundTrips) {
    const QList<RegisteredStep> steps{
        step(StepMacro, QStringLiteral(" /N_/C<1,1,3> "), QStringLiteral(".jpg"), {}, QStringLiteral("備考")),
        step(StepMacro, QStringLiteral("/N"), {}, {}),
        step(StepReplace, QStringLiteral("a|b"), {}, QStringLiteral("BUOr29")),
        step(StepReplace, QStringLiteral("x"), QStringLiteral(" y"), QStringLiteral("F--L00")),
        step(StepReplace, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("E--R10")),
        step(StepReplace, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("F--l01")),
        step(StepFilter, QStringLiteral("大 > 小"), QStringLiteral("KALDRO-1>KALDRO-0"),
             QStringLiteral("EA9ko")),
        step(StepFilter, QStringLiteral("大"), QStringLiteral("KALDRO-1"), QStringLiteral("F--KO")),
        step(StepRegular, QStringLiteral("s/a/b/g"), {}, QStringLiteral("B")),
        step(StepScript, QStringLiteral("Function f(s)\n\n  f = s\nEnd Function\n"), {},
             QStringLiteral("FCP")),
        step(StepScript, QStringLiteral("Function g(s, p)\n  g = p\nEnd Function"), {},
             QStringLiteral("EAp")),
        step(StepScript, QStringLiteral("Function h(s)\nEnd Function\n"), {}, QStringLiteral("BC-"),
             QStringLiteral(" 最後")),
    };
    const QString text = WriteProcedureSteps(steps);
    const ProcedureTextRead read = ReadProcedureSteps(text);
    // Zero means every block in the written text became a step. The ASSERT on the size ends the
    // test before the loop could index past the read list.
    EXPECT_EQ(read.unrecognised, 0);
    ASSERT_EQ(read.steps.size(), steps.size());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        RegisteredStep expected = steps[i];
        // A script always comes back ended by a line end.
        if (expected.kind == StepScript && !expected.format1.endsWith(u'\n'))
            expected.format1 += u'\n';
        EXPECT_EQ(read.steps[i], expected) << i;
    }
    // The same through CR LF line ends.
    QString crlf = text;
    // Every LF becomes CR LF, script bodies included. The result is compared with read.steps, so
    // the reader must turn the CR LF back into the same LF-only scripts.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(ReadProcedureSteps(crlf).steps, read.steps);
}

// Pins the exact text of a replace block: the header, the line marked 前, the line marked 後 with
// its separating blank kept even when the replacement is empty, then a line of option words. For
// "BU-r20" each set letter gives one word and the two digits become the two counts; the "-" adds
// no word.
TEST(ProcedureText, ReplaceBlockAsWritten) {
    const QString text =
        WriteProcedureSteps({step(StepReplace, QStringLiteral("a"), {}, QStringLiteral("BU-r20"))});
    EXPECT_EQ(text, QStringLiteral("[置換]\n前 a\n後 \n両方 大小文字区別 右のみ スキップ数2 置換数0\n"));
    // Short option texts read their missing letters as "-" and digits as 0.
    EXPECT_EQ(WriteProcedureSteps(
                  {step(StepReplace, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("E"))}),
              QStringLiteral("[置換]\n前 a\n後 b\n拡張子 右のみ スキップ数0 置換数0\n"));
}

// The page writer and the procedure writer use different words for the same path letter. For "FCP"
// the page writes ファイルパス where the procedure text writes フルパス, and "EAp" gives ディレクトリパス on the
// page. The last check shows the page's wording reads back as the same step.
TEST(ProcedureText, ScriptPathWordOfPageAndStep) {
    const RegisteredStep path = step(StepScript, QStringLiteral("x\n"), {}, QStringLiteral("FCP"));
    EXPECT_EQ(WritePageStep(path), QStringLiteral("[スクリプト]\nファイル名 個別 ファイルパス\nx\n"));
    EXPECT_EQ(WriteProcedureSteps({path}), QStringLiteral("[スクリプト]\nファイル名 個別 フルパス\nx\n"));
    const RegisteredStep folder = step(StepScript, QStringLiteral("x\n"), {}, QStringLiteral("EAp"));
    EXPECT_EQ(WritePageStep(folder), QStringLiteral("[スクリプト]\n拡張子 一括 ディレクトリパス\nx\n"));
    EXPECT_EQ(ReadProcedureSteps(WritePageStep(path)).steps, QList<RegisteredStep>{path});
}

// Each case gives a text, the steps the reader must return and the number of parts it must count
// as unrecognised.
TEST(ProcedureText, HandWrittenAndOlderTexts) {
    struct Case {
        const char* what;
        QString text;
        QList<RegisteredStep> steps;
        int unrecognised;
    };
    // In order the cases show these rules. A bare 後 with no option line gives an empty replacement
    // and options F--L00. Only one blank after ファイル名 is a separator, while the extension is
    // trimmed and given a dot. Missing option lines give F---- and F. A script option line without
    // a path word gives "-". The empty line before a header ends a script and an inner one stays.
    // A script header with no body is counted. Text outside blocks and unknown kinds are counted
    // and skipped.
    const QList<Case> cases{
        {"replacement line without its blank, no option line",
         QStringLiteral("[置換]\n前 a\n後"),
         {step(StepReplace, QStringLiteral("a"), {}, QStringLiteral("F--L00"))},
         0},
        {"extension line with blanks around the format",
         QStringLiteral("[マクロ]\nファイル名  /N \n拡張子   txt  \n"),
         {step(StepMacro, QStringLiteral(" /N "), QStringLiteral(".txt"), {})},
         0},
        {"filter and regular blocks without option lines",
         QStringLiteral("[フィルタ]\nA\nX-1\n\n[正規表現]\ns/a/b/\n"),
         {step(StepFilter, QStringLiteral("A"), QStringLiteral("X-1"), QStringLiteral("F----")),
          step(StepRegular, QStringLiteral("s/a/b/"), {}, QStringLiteral("F"))},
         0},
        {"a page's script path word reads as the path",
         QStringLiteral("[スクリプト]\nファイル名 個別 ファイルパス\nx\n"),
         {step(StepScript, QStringLiteral("x\n"), {}, QStringLiteral("FCP"))},
         0},
        {"an older step text without a path word",
         QStringLiteral("[スクリプト]\n両方 一括\nx\n"),
         {step(StepScript, QStringLiteral("x\n"), {}, QStringLiteral("BA-"))},
         0},
        {"a script is cut at an empty line before a header",
         QStringLiteral("[スクリプト]\n両方 個別\na\n\nb\n\n[正規表現]\np\n"),
         {step(StepScript, QStringLiteral("a\n\nb\n"), {}, QStringLiteral("BC-")),
          step(StepRegular, QStringLiteral("p"), {}, QStringLiteral("F"))},
         0},
        {"a script header as the last line, or followed by an empty line",
         QStringLiteral("[スクリプト]\n両方 個別\n\n[スクリプト]"),
         {},
         2},
        {"unknown kinds and text outside blocks",
         QStringLiteral("メモ\n[日付]\nx\n[マクロ]\nname\n[正規表現]\na"),
         {step(StepRegular, QStringLiteral("a"), {}, QStringLiteral("F"))},
         2},
        {"an empty text", QString(), {}, 0},
    };
    for (const Case& c : cases) {
        const ProcedureTextRead read = ReadProcedureSteps(c.text);
        EXPECT_EQ(read.steps, c.steps) << c.what;
        EXPECT_EQ(read.unrecognised, c.unrecognised) << c.what;
    }
}

// The Replace page reads its own block line by line: what a line sets is
// taken, what is missing stays as the page showed it, and nothing after the
// block is read.
TEST(ProcedureText, ReplacePageText) {
    // The step the page shows before a text is read. Each case starts from its own copy, so a
    // field the text does not set must keep this value.
    const ConvertStep shown{StepReplace, QStringLiteral("old"), QStringLiteral("keep"),
                            QStringLiteral("BUOr29")};
    struct Case {
        const char* what;
        QString text;
        bool read;
        ConvertStep step;
    };
    // A search line alone sets only format1, and a bare 後 clears the replacement and resets the
    // options to F--L00. Option words are found even when glued to other text: "x拡張子 右からスキップ数7
    // 置換数x" gives E--R70, with the non-numeric count read as 0, and "後  b" keeps its second blank.
    // A second block is not read. A header not followed by a 前 line returns false and leaves the
    // step as it was.
    const QList<Case> cases{
        {"a search line alone sets the search text",
         QStringLiteral("[置換]\n前 abc"),
         true,
         {StepReplace, QStringLiteral("abc"), QStringLiteral("keep"), QStringLiteral("BUOr29")}},
        {"a replacement without its option line resets the options",
         QStringLiteral("[置換]\n前 a\n後"),
         true,
         {StepReplace, QStringLiteral("a"), QString(), QStringLiteral("F--L00")}},
        {"option words anywhere in line 3",
         QStringLiteral("[置換]\n前 a\n後  b\nx拡張子 右からスキップ数7 置換数x"),
         true,
         {StepReplace, QStringLiteral("a"), QStringLiteral(" b"), QStringLiteral("E--R70")}},
        {"two blocks: the first is read",
         QStringLiteral("[置換]\n前 one\n後 1\n両方 OR条件 左のみ\n\n[置換]\n前 two\n後 2\n拡張子\n"),
         true,
         {StepReplace, QStringLiteral("one"), QStringLiteral("1"), QStringLiteral("B-Ol00")}},
        {"a search line followed by another block",
         QStringLiteral("[置換]\n前 one\n[置換]\n前 two\n後 2\n拡張子\n"),
         true,
         {StepReplace, QStringLiteral("one"), QStringLiteral("keep"), QStringLiteral("BUOr29")}},
        {"a header that the next line does not follow", QStringLiteral("[置換]\n後 b\n"), false, shown},
        {"a header alone", QStringLiteral("[置換]\n"), false, shown},
    };
    for (const Case& c : cases) {
        ConvertStep step = shown;
        // ProcedureLines splits the text into lines. ReadReplacePageText then fills step in place,
        // and its result says whether a block was taken.
        EXPECT_EQ(ReadReplacePageText(ProcedureLines(c.text), step), c.read) << c.what;
        EXPECT_EQ(step, c.step) << c.what;
    }
}

// The name lies between a leading "[" and the first "]". Everything after that "]", later brackets
// included, is the remark. A missing "]" or any character before "[" gives an empty name.
TEST(ProcedureText, SplitBracketName) {
    EXPECT_EQ(SplitBracketName(QStringLiteral("[置換]備考]")).name, QStringLiteral("置換"));
    EXPECT_EQ(SplitBracketName(QStringLiteral("[置換]備考]")).remark, QStringLiteral("備考]"));
    EXPECT_TRUE(SplitBracketName(QStringLiteral("[置換")).name.isEmpty());
    EXPECT_TRUE(SplitBracketName(QStringLiteral(" [置換]")).name.isEmpty());
}

TEST(ProcedureText, PastedTextsComeBackUnchanged) {
    // Steps with short, padded and hand-edited option texts: the text they
    // give reads back into steps that give the same text again.
    const QList<RegisteredStep> steps{
        step(StepReplace, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F")),
        step(StepReplace, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("BUOR91junk")),
        step(StepReplace, QStringLiteral("a"), {}, QStringLiteral("b?Ox1\uFF12")),
        step(StepFilter, QStringLiteral("大"), QStringLiteral("KALDRO-1"), QStringLiteral("e9")),
        step(StepFilter, QStringLiteral("大"), QStringLiteral("KALDRO-1"), QStringLiteral("BA9koXY")),
        step(StepRegular, QStringLiteral("tr/a/b/"), {}, {}),
        step(StepScript, QStringLiteral("f\n"), {}, QStringLiteral("Bx")),
        step(StepScript, QStringLiteral("f\n"), {}, QStringLiteral("EAp-")),
        step(StepMacro, QStringLiteral("/N"), QStringLiteral("."), {}),
    };
    const QString text = WriteProcedureSteps(steps);
    const ProcedureTextRead read = ReadProcedureSteps(text);
    EXPECT_EQ(read.unrecognised, 0);
    ASSERT_EQ(read.steps.size(), steps.size());
    // Writing the read steps again must give exactly the same text. So short, padded or
    // junk-trailed option letters settle after one write and read.
    EXPECT_EQ(WriteProcedureSteps(read.steps), text);
    // What a step runs with is what its text says: a script letter other
    // than "A" runs once per entry and is written so.
    EXPECT_EQ(read.steps[6].options, QStringLiteral("BC-"));
}

TEST(ProcedureText, ScriptLineEndsSurviveAnEditorThatWritesCrLf) {
    // A script kept with CR LF line ends (as stored by older versions), one
    // of its lines starting with "[": the text has LF line ends only, and an
    // editor that saves every line with CR LF gives the same lines back.
    const QString script = QStringLiteral("Function f(s)\r\n[x] = s\r\n\r\nf = [x]\rEnd Function\r\n");
    const QList<RegisteredStep> steps{step(StepScript, script, {}, QStringLiteral("BC-")),
                                      step(StepRegular, QStringLiteral("s/a/b/"), {}, QStringLiteral("F"))};
    const QString text = WriteProcedureSteps(steps);
    EXPECT_FALSE(text.contains(u'\r'));
    // Stands in for an editor: the written text is split into lines and saved with CR LF after
    // every line, the last one included.
    const QString editorFile = ProcedureLines(text).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const ProcedureTextRead read = ReadProcedureSteps(editorFile);
    ASSERT_EQ(read.steps.size(), 2);
    // "[x] = s" stayed inside the script instead of opening a block, and every line end, the lone
    // CR included, came back as LF.
    EXPECT_EQ(read.steps[0].format1, QStringLiteral("Function f(s)\n[x] = s\n\nf = [x]\nEnd Function\n"));
    EXPECT_EQ(read.steps[1], steps[1]);
    // Read back and written again, nothing changes.
    EXPECT_EQ(WriteProcedureSteps(read.steps), text);
}

} // namespace
