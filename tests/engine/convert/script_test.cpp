// The script converter: finding the function, per-entry calls, the preview
// of a batch, and batch runs over the work list.

#include "engine/convert/scriptconverter.h"
#include "platform/vbscript/scripthost.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ScriptFunctionName, findsTheHeader) {
    struct Case {
        const char* script;
        const char* name;
    };
    const Case cases[] = {
        {"Function Ren(n)\r\n  Ren = n\r\nEnd Function\r\n", "Ren"},
        {"' renames\r\nFunction Ren (n)\r\n  Ren = n\r\nEnd Function", "Ren"},
        {"Function\r\n\tRen\t(n)\r\n\tRen = n\r\nEnd Function", "Ren"},
        {"Function\nRen\n(n)\nRen = n\nEnd Function\n", "Ren"},
        {"Private Function Two(n, p)\r\n  Two = p\r\nEnd Function", "Two"},
        {"Function A(n)\r\n  A = B(n)\r\nEnd Function\r\nFunction B(n)\r\n  B = n\r\nEnd Function", "A"},
        {"function ren(n)\r\n  ren = n\r\nend function", ""},
        {"Function Ren\r\nEnd Function", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptConverter::ScriptFunctionName(QString::fromUtf8(c.script)), QString::fromUtf8(c.name))
            << c.script;
}

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest()
        : script(work, host) {}

    // Sets a script for one call per entry (or a batch) and returns the
    // new name of every entry.
    QStringList convertAll() {
        EXPECT_EQ(script.ScriptConvert(ConvertResetRun, QString(), false), QString());
        QStringList names;
        for (int i = 0; i < work.count(); ++i)
            names.append(script.ScriptConvert(i, QString(), false));
        return names;
    }

    WorkListState work;
    ScriptHost host;
    ScriptConverter script;
};

TEST_F(ScriptTest, perEntryCall) {
    struct Case {
        const char* title;
        const char* code;
        NamePart target;
        ScriptPathMode pathMode;
        QStringList expected;
    };
    const Case cases[] = {
        {"whole name",
         "Function F(n)\n F = UCase(n)\nEnd Function",
         NamePart::Whole,
         ScriptNoPath,
         {"A.TXT", "B"}},
        {"name only",
         "Function F(n)\n F = n & \"_1\"\nEnd Function",
         NamePart::Base,
         ScriptNoPath,
         {"a_1.txt", "b_1"}},
        {"extension only, emptied",
         "Function F(n)\n F = \"\"\nEnd Function",
         NamePart::Extension,
         ScriptNoPath,
         {"a", "b"}},
        {"extension only, given",
         "Function F(n)\n F = \"md\"\nEnd Function",
         NamePart::Extension,
         ScriptNoPath,
         {"a.md", "b.md"}},
        {"array result: its first element",
         "Function F(n)\n F = Array(n & \"!\", \"x\")\nEnd Function",
         NamePart::Whole,
         ScriptNoPath,
         {"a.txt!", "b!"}},
        {"a number result",
         "Function F(n)\n F = Len(n)\nEnd Function",
         NamePart::Whole,
         ScriptNoPath,
         {"5", "1"}},
        {"full path",
         "Function F(n, p)\n F = p\nEnd Function",
         NamePart::Whole,
         ScriptFullPath,
         {"/data/a.txt", "/data/b"}},
        {"folder without trailing delimiter",
         "Function F(n, p)\n F = p & \"|\" & n\nEnd Function",
         NamePart::Whole,
         ScriptFolderPath,
         {"/data|a.txt", "/data|b"}},
        {"a failing call",
         "Function F(n)\n F = 1 / 0\nEnd Function",
         NamePart::Whole,
         ScriptNoPath,
         {"/*NG*/", "/*NG*/"}},
        {"an unknown function name",
         "Function F(n)\n F = G(n)\nEnd Function",
         NamePart::Whole,
         ScriptNoPath,
         {"/*NG*/", "/*NG*/"}},
        {"no function keeps the names", "Sub F(n)\nEnd Sub", NamePart::Whole, ScriptNoPath, {"a.txt", "b"}},
    };
    addFiles(work, {"a.txt", "b"});
    for (const Case& c : cases) {
        ASSERT_TRUE(script.ScriptSet(ScriptOptions{.target = c.target, .pathMode = c.pathMode}, c.code))
            << c.title;
        EXPECT_EQ(convertAll(), c.expected) << c.title;
    }
}

TEST_F(ScriptTest, laterScriptReplacesTheFunction) {
    addFiles(work, {"a"});
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{}, "Function F(n)\n F = n & 1\nEnd Function"));
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{}, "Function F(n)\n F = n & 2\nEnd Function"));
    EXPECT_EQ(convertAll(), QStringList({"a2"}));
}

TEST_F(ScriptTest, syntaxErrorIsReportedBySet) {
    addFiles(work, {"a"});
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{}, "Function F(n)\n F = n & 1\nEnd Function"));
    EXPECT_FALSE(script.ScriptSet(ScriptOptions{}, "Function F(n)\n F = (\nEnd Function"));
    EXPECT_NE(host.Error().Number, 0);
    // The earlier F is not run in place of the one that failed.
    EXPECT_EQ(script.functionName(), "");
    EXPECT_EQ(convertAll(), QStringList({"a"}));
}

TEST_F(ScriptTest, runawayScriptEndsByTheBudget) {
    addFiles(work, {"a", "b", "c"});
    host.setStepBudget(10'000);
    // Only "a" runs away: the call throws even without stopOnFailure, so that
    // a step ends there instead of paying the budget for every entry.
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{}, "Function F(n)\n"
                                                  "  If n = \"a\" Then\n"
                                                  "    Do\n"
                                                  "    Loop\n"
                                                  "  End If\n"
                                                  "  F = n & n\n"
                                                  "End Function\n"));
    EXPECT_EQ(script.ScriptConvert(ConvertResetRun, QString(), false), QString());
    try {
        script.ScriptConvert(0, QString(), false);
        ADD_FAILURE() << "a runaway call throws";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.error().Number, ScriptError::StepBudgetExceeded);
    }
    EXPECT_EQ(script.lastError().Number, ScriptError::StepBudgetExceeded);
    // The next call has the whole budget again.
    EXPECT_EQ(script.ScriptConvert(1, QString(), false), "bb");
    // A batch that runs away fails as a script error.
    EXPECT_EQ(script.ScriptConvertArray(ConvertResetRun), QString());
    EXPECT_EQ(script.ScriptConvertArray(0), "1");
    EXPECT_EQ(work.HistoryStep(), 0);
}

TEST_F(ScriptTest, batchLimitsGrowWithTheNames) {
    // Some 300 steps for each name: over the host's own limits for 100 names,
    // within them plus the allowance per name. The clock moves on by a
    // millisecond at each look (about every thousand steps).
    host.setStepBudget(10'000);
    std::chrono::nanoseconds now{0};
    host.setTicks([&now] { return now += std::chrono::milliseconds(1); });
    host.setTimeLimit(std::chrono::milliseconds(5));
    QStringList names;
    for (int i = 0; i < 100; ++i)
        names.append(QString::number(i));
    addFiles(work, names);
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{NamePart::Whole, true}, "Function B(names)\n"
                                                                       "  Dim i, j\n"
                                                                       "  For i = 0 To UBound(names)\n"
                                                                       "    For j = 1 To 300 : Next\n"
                                                                       "    names(i) = names(i) & \"x\"\n"
                                                                       "  Next\n"
                                                                       "  B = names\n"
                                                                       "End Function\n"));
    EXPECT_EQ(script.ScriptConvertArray(ConvertResetRun), QString());
    EXPECT_EQ(script.ScriptConvertArray(0), QString())
        << QString::fromStdU16String(host.Error().Description).toStdString();
    EXPECT_EQ(work.currentName(99), "99x");
    // The host's own limits are back for the next run.
    EXPECT_EQ(host.stepBudget(), 10'000u);
    EXPECT_EQ(host.timeLimit(), std::chrono::milliseconds(5));
    // A runaway batch still ends.
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{NamePart::Whole, true}, "Function B(names)\n"
                                                                       "  Do : Loop\n"
                                                                       "End Function\n"));
    EXPECT_EQ(script.ScriptConvertArray(0), "1");
    EXPECT_EQ(script.lastError().Number, ScriptError::StepBudgetExceeded);
    EXPECT_EQ(work.HistoryStep(), 1);
}

TEST_F(ScriptTest, stopOnFailureThrowsInsteadOfNaming) {
    addFiles(work, {"a", "b", "c"});
    host.setStepBudget(10'000);
    script.setStopOnFailure(true);
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{}, "Function F(n)\n"
                                                  "  If n = \"b\" Then\n"
                                                  "    Do\n"
                                                  "    Loop\n"
                                                  "  End If\n"
                                                  "  If n = \"c\" Then F = Array() Else F = n & n\n"
                                                  "End Function\n"));
    EXPECT_EQ(script.ScriptConvert(ConvertResetRun, QString(), false), QString());
    EXPECT_EQ(script.ScriptConvert(0, QString(), false), "aa");
    try {
        script.ScriptConvert(1, QString(), false);
        ADD_FAILURE() << "a runaway call throws";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.error().Number, ScriptError::StepBudgetExceeded);
    }
    // An empty array: a failure without a script error.
    try {
        script.ScriptConvert(2, QString(), false);
        ADD_FAILURE() << "an empty array throws";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.error().Number, 0);
    }
    script.setStopOnFailure(false);
    EXPECT_EQ(script.ScriptConvert(2, QString(), false), "/*NG*/");
}

TEST_F(ScriptTest, batchPreview) {
    addFiles(work, {"a.txt", "b.txt"});
    // Each argument is a one-element array.
    ASSERT_TRUE(
        script.ScriptSet(ScriptOptions{.target = NamePart::Base, .batch = true, .pathMode = ScriptFullPath},
                         "Function F(n, p)\n F = Array(n(0) & UBound(n) & \"_\" & p(0))\nEnd Function"));
    EXPECT_EQ(script.ScriptConvertArray(ConvertResetPreview), QString());
    EXPECT_EQ(script.ScriptConvertArray(1), "b0_/data/b.txt.txt");

    ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true}, "Function F(n)\n F = \"x\"\nEnd Function"));
    EXPECT_EQ(script.ScriptConvertArray(0), "a.txt") << "a result that is no array keeps the name";
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true}, "Function F(n)\n F = 1 / 0\nEnd Function"));
    EXPECT_EQ(script.ScriptConvertArray(0), "");
    EXPECT_EQ(work.HistoryStep(), 0);
}

const char* const batchScript = "Function B(names, paths)\n"
                                "  Dim r(), i\n"
                                "  ReDim r(UBound(names))\n"
                                "  For i = 0 To UBound(names)\n"
                                "    r(i) = names(i) & \"_\" & (UBound(names) + 1) & \"_\" & paths(i)\n"
                                "  Next\n"
                                "  B = r\n"
                                "End Function\n";

TEST_F(ScriptTest, batchOverCheckedEntries) {
    addFiles(work, {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7"});
    for (int i = 0; i < work.count(); ++i)
        work.entry(i).state = (i == 1 || i == 4 || i == 7) ? WorkStateChecked : WorkStateUnchecked;
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true, .pathMode = ScriptFolderPath}, batchScript));
    EXPECT_EQ(script.ScriptConvertArray(ConvertResetRun), QString());
    EXPECT_EQ(script.ScriptConvertArray(0), QString());

    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(currentNames(work),
              QStringList({"e0", "e1_3_/data", "e2", "e3", "e4_3_/data", "e5", "e6", "e7_3_/data"}));
    for (int i = 0; i < work.count(); ++i) {
        EXPECT_EQ(work.history(i).size(), 2) << i;
        EXPECT_EQ(work.historyLevel(i, 1).changed, work.at(i).state == 1) << i;
        EXPECT_EQ(work.at(i).status, work.at(i).state == 1 ? 0 : -1) << i;
    }
}

TEST_F(ScriptTest, unchangedBatchResultKeepsItsMark) {
    addFiles(work, {"a", "b"});
    // First step: "a" becomes "a1" (marked changed), "b" stays.
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true},
                                 "Function B(n)\n B = Array(n(0) & \"1\", n(1))\nEnd Function"));
    script.ScriptConvertArray(ConvertResetRun);
    ASSERT_EQ(script.ScriptConvertArray(0), QString());
    // Second step gives both their names back unchanged.
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true}, "Function B(n)\n B = n\nEnd Function"));
    ASSERT_EQ(script.ScriptConvertArray(0), QString());
    EXPECT_EQ(currentNames(work), QStringList({"a1", "b"}));
    EXPECT_TRUE(work.historyLevel(0, 2).changed);
    EXPECT_FALSE(work.historyLevel(1, 2).changed);
}

TEST_F(ScriptTest, failingBatchChangesNothing) {
    struct Case {
        const char* title;
        const char* code;
        const char* status;
    };
    const Case cases[] = {
        {"no function", "Sub B(n)\nEnd Sub", "0"},
        {"script error", "Function B(n)\n B = 1 / 0\nEnd Function", "1"},
        {"raised error", "Function B(n)\n Err.Raise 5\nEnd Function", "1"},
        {"not an array", "Function B(n)\n B = \"x\"\nEnd Function", "3"},
        {"too few elements", "Function B(n)\n B = Array(\"x\", \"y\")\nEnd Function", "3"},
        {"empty array", "Function B(n)\n B = Array()\nEnd Function", "3"},
        {"an element that is an array", "Function B(n)\n B = Array(\"x\", Array(1), \"z\")\nEnd Function",
         "1"},
    };
    addFiles(work, {"a", "b", "c"});
    for (const Case& c : cases) {
        ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true}, c.code)) << c.title;
        script.ScriptConvertArray(ConvertResetRun);
        EXPECT_EQ(script.ScriptConvertArray(0), c.status) << c.title;
        EXPECT_EQ(work.HistoryStep(), 0) << c.title;
        EXPECT_EQ(work.history(0).size(), 1) << c.title;
    }
}

TEST_F(ScriptTest, moreElementsThanEntriesAreIgnored) {
    addFiles(work, {"a"});
    ASSERT_TRUE(script.ScriptSet(ScriptOptions{.batch = true},
                                 "Function B(n)\n B = Array(\"x\", \"y\")\nEnd Function"));
    script.ScriptConvertArray(ConvertResetRun);
    EXPECT_EQ(script.ScriptConvertArray(0), QString());
    EXPECT_EQ(currentNames(work), QStringList({"x"}));
}

} // namespace
