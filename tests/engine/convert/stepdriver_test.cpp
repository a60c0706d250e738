// The step driver: one conversion step over the work list, combined runs,
// progress and the frame around a step.

#include "engine/convert/regularconverter.h"
#include "engine/convert/replaceconverter.h"
#include "engine/convert/scriptconverter.h"
#include "engine/convert/scriptstep.h"
#include "engine/convert/stepdriver.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/worklist/worksource.h"
#include "support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the driver shows, in order.
class Recorder : public ProgressSink, public StepFrame {
public:
    std::vector<std::string> events;
    int questions = 0;
    int cancelAt = 0;

    void start(int count) override { events.push_back("start " + std::to_string(count)); }
    void step(int position) override { events.push_back("step " + std::to_string(position)); }
    void end() override { events.push_back("end"); }
    void setLabel(const QString& text) override { events.push_back("label " + text.toStdString()); }
    // Asked before each converted entry; the user cancels at the cancelAt-th question.
    bool cancelRequested() override { return ++questions == cancelAt; }
    void stepBegin() override { events.push_back("begin"); }
    void showStatusText(const QString& text) override { events.push_back("status " + text.toStdString()); }
    void stepEnd() override { events.push_back("finish"); }
};

struct Call {
    int index;
    QString folderText;
    bool archiveFlag;
    friend bool operator==(const Call&, const Call&) = default;
};

void PrintTo(const Call& call, std::ostream* os) {
    *os << "(" << call.index << ", " << call.folderText.toStdString() << ", " << call.archiveFlag << ")";
}

class StepDriverTest : public ::testing::Test {
protected:
    StepDriverTest()
        : replace(work)
        , driver(
              work, table(), [this](int index) { return batch(index); }, recorder, source, &recorder) {}

    ConvertTable table() {
        ConvertTable converters;
        // Every kind appends "+" + its number to the name, and records its calls.
        for (int kind = 0; kind < ConvertTableSize; ++kind) {
            converters[size_t(kind)] = [this, kind](int index, const QString& folderText, bool archiveFlag) {
                calls.push_back({index, folderText, archiveFlag});
                if (index < 0)
                    return QString();
                if (throwAt == index)
                    throw std::runtime_error("converter failed");
                return work.currentName(index) + u'+' + QString::number(kind);
            };
        }
        converters[ckReplace] = [this](int index, const QString& folderText, bool archiveFlag) {
            calls.push_back({index, folderText, archiveFlag});
            return replace.ReplaceConvert(index, folderText, archiveFlag);
        };
        return converters;
    }

    QString batch(int index) {
        batchCalls.push_back(index);
        if (index < 0)
            return QString();
        if (!batchStatus.isEmpty())
            return batchStatus;
        work.WorkAppendLevel([this](int i) { return work.currentName(i) + QStringLiteral("+5"); });
        return QString();
    }

    std::vector<QList<WorkHistoryLevel>> histories() const {
        std::vector<QList<WorkHistoryLevel>> all;
        for (int i = 0; i < work.count(); ++i)
            all.push_back(work.history(i));
        return all;
    }

    WorkListState work;
    ReplaceConverter replace;
    Recorder recorder;
    std::vector<Call> calls;
    std::vector<int> batchCalls;
    QString batchStatus;
    int throwAt = -1;
    WorkSource source;
    StepDriver driver;
};

TEST_F(StepDriverTest, convertsCheckedEntriesIntoOneLevel) {
    addFiles(work, {"a.txt", "b.txt", "c.txt"});
    work.entry(1).state = WorkStateUnchecked;
    source = WorkSource{"/data", true};
    ASSERT_TRUE(driver.ApplyStep(ckMacro));

    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(currentNames(work), QStringList({"a.txt+0", "b.txt", "c.txt+0"}));
    // Reset first, then each checked entry with the work list's source.
    EXPECT_EQ(calls, (std::vector<Call>{{-1, "", false}, {0, "/data", true}, {2, "/data", true}}));
    EXPECT_EQ(work.at(0).status, 0);
    EXPECT_EQ(work.at(1).status, -1);
    EXPECT_TRUE(work.historyLevel(0, 1).changed);
    EXPECT_FALSE(work.historyLevel(1, 1).changed);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "label マクロ処理", "start 3", "step 1",
                                                         "step 2", "step 3", "end", "finish"}));
}

TEST_F(StepDriverTest, everyKindCallsItsConverter) {
    addFiles(work, {"a"});
    replace.ReplaceSet("a", "r", ReplaceOptions{});
    for (int kind : {ckMacro, ckReplace, ckFilter, ckRegular, ckScript, ckScriptBatch})
        ASSERT_TRUE(driver.ApplyStep(kind)) << kind;
    EXPECT_EQ(work.HistoryStep(), 6);
    EXPECT_EQ(work.currentName(0), "r+0+2+3+4+5");
    EXPECT_EQ(work.historyLevel(0, 1).name, "a+0");
}

TEST_F(StepDriverTest, uncheckedListStillAddsALevel) {
    addFiles(work, {"a", "b"});
    work.entry(0).state = WorkStateUnchecked;
    work.entry(1).state = WorkStateUnchecked;
    ASSERT_TRUE(driver.ApplyStep(ckFilter));
    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(currentNames(work), QStringList({"a", "b"}));
    EXPECT_EQ(calls, (std::vector<Call>{{-1, "", false}}));
    EXPECT_EQ(work.WorkColumnCaption(), "更新ファイル名 ( 1 )");
}

TEST_F(StepDriverTest, caseOnlyChangeMarksTheEntry) {
    addFiles(work, {"abc.txt", "xyz.txt"});
    replace.ReplaceSet("abc", "ABC", ReplaceOptions{});
    ASSERT_TRUE(driver.ApplyStep(ckReplace));
    EXPECT_EQ(work.currentName(0), "ABC.txt");
    EXPECT_EQ(work.at(0).status, 0);
    EXPECT_TRUE(work.historyLevel(0, 1).changed);
    EXPECT_EQ(work.at(1).status, -1);
    EXPECT_FALSE(work.historyLevel(1, 1).changed);
}

TEST_F(StepDriverTest, unchangedNameKeepsTheFlagOfTheLevelBefore) {
    addFiles(work, {"a.txt"});
    replace.ReplaceSet("a", "b", ReplaceOptions{});
    ASSERT_TRUE(driver.ApplyStep(ckReplace));
    ASSERT_TRUE(driver.ApplyStep(ckReplace)); // "b.txt" has no "a" left
    EXPECT_EQ(work.currentName(0), "b.txt");
    EXPECT_TRUE(work.historyLevel(0, 2).changed);
}

TEST_F(StepDriverTest, excludedFoldersNeverReachTheConverter) {
    addFiles(work, {"a"});
    work.WorkAdd("/data/", EntryKind::Folder, 0, "folder", "<DIR>", QString(), "----", true);
    ASSERT_EQ(work.at(1).state, 4);
    ASSERT_TRUE(driver.ApplyStep(ckRegular));
    EXPECT_EQ(calls, (std::vector<Call>{{-1, "", false}, {0, "", false}}));
    EXPECT_EQ(work.history(1).size(), 2);
    EXPECT_EQ(work.currentName(1), "folder");
}

TEST_F(StepDriverTest, redoLevelsAreDroppedFirst) {
    addFiles(work, {"a", "b"});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(driver.ApplyStep(ckMacro));
    work.WorkUndo();
    work.WorkUndo();
    ASSERT_EQ(work.RedoSteps(), 2);
    ASSERT_TRUE(driver.ApplyStep(ckScript));
    EXPECT_EQ(work.HistoryStep(), 2);
    EXPECT_EQ(work.RedoSteps(), 0);
    EXPECT_EQ(work.history(0).size(), 3);
    EXPECT_EQ(work.currentName(0), "a+0+4");
}

TEST_F(StepDriverTest, singleEntryUndoIsCollapsedBeforeTheStep) {
    addFiles(work, {"a", "b"});
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    work.entry(1).state = WorkStateUnchecked;
    work.WorkUndo(); // per entry: only "a" goes back
    ASSERT_EQ(work.PendingSteps(), 1);
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    EXPECT_EQ(currentNames(work), QStringList({"a+0", "b+0"}));
    EXPECT_EQ(work.PendingSteps(), 0);
    EXPECT_EQ(work.HistoryStep(), 2);
}

TEST_F(StepDriverTest, combinedRunSharesProgressAndCommit) {
    addFiles(work, {"a", "b"});
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    work.WorkUndo();
    recorder.events.clear();
    {
        CombinedRunGuard run(driver, 3);
        ASSERT_TRUE(run.isOpen());
        EXPECT_TRUE(driver.InCombinedRun());
        // The history is collapsed once, when the run opens.
        EXPECT_EQ(work.RedoSteps(), 0);
        EXPECT_EQ(work.history(0).size(), 1);
        EXPECT_TRUE(driver.ApplyStep(ckMacro));
        EXPECT_TRUE(driver.ApplyStep(ckFilter));
        EXPECT_TRUE(driver.ApplyStep(ckScriptBatch));
        EXPECT_FALSE(driver.OpenCombinedRun(3)) << "a run inside a run";
    }
    EXPECT_FALSE(driver.InCombinedRun());
    EXPECT_EQ(work.HistoryStep(), 3);
    EXPECT_EQ(work.currentName(1), "b+0+2+5");
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin", "start 3", "label マクロ処理", "label フィルタ処理",
                                        "label スクリプト一括処理", "end", "finish"}));
}

TEST_F(StepDriverTest, batchStepShowsAFullBar) {
    addFiles(work, {"a", "b", "c"});
    ASSERT_TRUE(driver.ApplyStep(ckScriptBatch));
    EXPECT_EQ(batchCalls, (std::vector<int>{-1, 0}));
    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "label スクリプト一括処理", "start 0",
                                                         "status 1 ～ 3", "end", "finish"}));
}

TEST_F(StepDriverTest, failedBatchChangesNothing) {
    addFiles(work, {"a", "b"});
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    work.WorkUndo();
    const auto before = histories();
    batchStatus = "1";
    const StepResult failed = driver.ApplyStep(ckScriptBatch);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.status, "1") << "the converter's status comes back to the caller";
    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(work.RedoSteps(), 1) << "a failed batch keeps what can be redone";
    EXPECT_EQ(histories(), before);
    EXPECT_EQ(recorder.events.back(), "finish");
    EXPECT_FALSE(failed.cancelled);
    // Stopped by the user while the script ran: told apart from a failure.
    batchStatus = "4";
    const StepResult stopped = driver.ApplyStep(ckScriptBatch);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(histories(), before);

    // Inside a combined run the run stays open until it is closed.
    CombinedRunGuard run(driver, 2);
    EXPECT_FALSE(driver.ApplyStep(ckScriptBatch));
    EXPECT_TRUE(driver.InCombinedRun());
    EXPECT_EQ(work.HistoryStep(), 1);
}

TEST_F(StepDriverTest, kindsOutsideTheRangeAreRefused) {
    addFiles(work, {"a"});
    for (int kind : {-3, 6, 100}) {
        EXPECT_FALSE(driver.ApplyStep(kind)) << kind;
    }
    EXPECT_EQ(work.HistoryStep(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(driver.InCombinedRun());
    // Closing without an open run does nothing.
    driver.CloseCombinedRun();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(StepDriverTest, cancelBetweenEntriesAddsNoLevel) {
    addFiles(work, {"a", "b", "c", "d"});
    work.entry(1).state = WorkStateUnchecked;
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    const auto before = histories();
    // Cancelled before the third converted entry ("d"): the step stops there.
    recorder.events.clear();
    recorder.questions = 0;
    recorder.cancelAt = 3;
    calls.clear();
    const StepResult result = driver.ApplyStep(ckReplace);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(histories(), before);
    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(calls, (std::vector<Call>{{-1, "", false}, {0, "", false}, {2, "", false}}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "label 置換処理", "start 4", "step 1",
                                                         "step 2", "step 3", "step 4", "end", "finish"}));

    // Inside a combined run too; the steps before stay done.
    recorder.questions = 0;
    recorder.cancelAt = 4;
    {
        CombinedRunGuard run(driver, 2);
        EXPECT_TRUE(driver.ApplyStep(ckFilter));
        EXPECT_TRUE(driver.ApplyStep(ckFilter).cancelled);
    }
    EXPECT_EQ(work.HistoryStep(), 2);
    EXPECT_EQ(currentNames(work), QStringList({"a+0+2", "b", "c+0+2", "d+0+2"}));
}

TEST_F(StepDriverTest, throwingConverterLeavesTheListAndClosesEverything) {
    addFiles(work, {"a", "b", "c"});
    ASSERT_TRUE(driver.ApplyStep(ckMacro));
    work.WorkUndo();
    const auto before = histories();
    throwAt = 1;
    recorder.events.clear();
    EXPECT_THROW(driver.ApplyStep(ckMacro), std::runtime_error);
    EXPECT_EQ(histories(), before);
    EXPECT_EQ(work.RedoSteps(), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "label マクロ処理", "start 3", "step 1",
                                                         "step 2", "end", "finish"}));

    recorder.events.clear();
    EXPECT_THROW(
        {
            CombinedRunGuard run(driver, 2);
            driver.ApplyStep(ckFilter);
        },
        std::runtime_error);
    EXPECT_FALSE(driver.InCombinedRun());
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin", "start 2", "label フィルタ処理", "end", "finish"}));
}

} // namespace

namespace {

TEST(StepDriverWithConverters, combinedRunOfRealSteps) {
    EngineSession session;
    WorkListState& work = session.work();
    ReplaceConverter& replace = session.replace();
    RegularConverter& regular = session.regular();
    ScriptConverter& script = session.script();
    StepDriver& driver = session.driver();
    addFiles(work, {"photo 1.JPG", "photo 2.JPG", "notes.txt"});
    work.entry(2).state = WorkStateUnchecked;
    {
        CombinedRunGuard run(driver, 3);
        replace.ReplaceFree(true);
        replace.ReplaceSet(" ", "_", ReplaceOptions{.target = NamePart::Base});
        ASSERT_TRUE(driver.ApplyStep(ckReplace));
        regular.RegularSet("tr/A-Z/a-z/", RegularOptions{.target = NamePart::Extension, .substitute = false});
        ASSERT_TRUE(driver.ApplyStep(ckRegular));
        ASSERT_TRUE(
            script.ScriptSet(ScriptOptions{.target = NamePart::Base, .batch = true},
                             "Function B(n)\n  B = Split(UCase(Join(n, \"/\")), \"/\")\nEnd Function"));
        ASSERT_TRUE(driver.ApplyStep(ckScriptBatch));
        // The failing batch adds nothing.
        ASSERT_TRUE(script.ScriptSet(ScriptOptions{.target = NamePart::Base, .batch = true},
                                     "Function B(n)\n  B = 1\nEnd Function"));
        EXPECT_FALSE(driver.ApplyStep(ckScriptBatch));
    }
    EXPECT_EQ(work.HistoryStep(), 3);
    EXPECT_EQ(currentNames(work), QStringList({"PHOTO_1.jpg", "PHOTO_2.jpg", "notes.txt"}));
    EXPECT_EQ(work.historyLevel(0, 1).name, "photo_1.JPG");
    work.WorkUndoGlobal();
    EXPECT_EQ(work.currentName(0), "photo_1.jpg");
}

} // namespace

namespace {

// The scripts of the manual's script page, in the order it shows them.
QStringList manualScripts() {
    QFile file(QStringLiteral(KALDRO_HELP_PAGES_DIR "/script.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList scripts;
    const QStringList blocks = QString::fromUtf8(file.readAll()).split(QStringLiteral("```\n"));
    for (qsizetype i = 1; i < blocks.size(); i += 2)
        scripts.append(blocks[i]);
    return scripts;
}

// The user asks to stop at the cancelAt-th question (never when 0).
class CancelAt : public NullProgress {
public:
    int questions = 0;
    int cancelAt = 0;
    bool cancelRequested() override { return ++questions == cancelAt; }
};

// The manual's examples on 20,000 photos, the batch that ranks every name
// against every other one among them: within the limits a batch gets for so
// many names. The clock stands still, so that only the steps count.
TEST(ScriptSteps, manualExamplesRunOverTwentyThousandNames) {
    const QStringList scripts = manualScripts();
    ASSERT_EQ(scripts.size(), 3);
    EngineSession session;
    session.scriptHost().setTicks([] { return std::chrono::nanoseconds(0); });
    QStringList names;
    for (int i = 1; i <= 20'000; ++i)
        names.append(QStringLiteral("P%1.JPG").arg(i));
    addFiles(session.work(), names);

    ASSERT_TRUE(session.ApplyStep(StepOfScript(scripts[0], ScriptOptions{.target = NamePart::Base})));
    ASSERT_TRUE(session.ApplyStep(
        StepOfScript(scripts[1], ScriptOptions{.target = NamePart::Base, .pathMode = ScriptFolderPath})));
    const StepResult ranked =
        session.ApplyStep(StepOfScript(scripts[2], ScriptOptions{.target = NamePart::Base, .batch = true}));
    ASSERT_TRUE(ranked) << QString::fromStdU16String(session.script().lastError().Description).toStdString();
    EXPECT_EQ(session.work().HistoryStep(), 3);
    // "data_p1" is longer than none of the others: 90 + 900 + 9,000 + 10,001 are longer.
    EXPECT_EQ(session.work().currentName(0), "19992_data_p1.JPG");
    EXPECT_EQ(session.work().currentName(19'999), "1_data_p20000.JPG");
    EXPECT_EQ(session.scriptHost().stepBudget(), ScriptHost::DefaultStepBudget);
}

// An endless batch still ends, with the message of the step budget, and
// changes nothing; so does one that the user stops while it runs, without
// any message.
TEST(ScriptSteps, endlessBatchEndsByTheBudgetOrByTheUser) {
    EngineSession session;
    session.scriptHost().setTicks([] { return std::chrono::nanoseconds(0); });
    CancelAt user;
    session.setProgress(&user);
    addFiles(session.work(), {"a", "b", "c"});
    const ScriptOptions batch{.batch = true};
    ASSERT_TRUE(session.ApplyStep(
        StepOfScript("Function B(n)\n  B = Array(\"x\", \"y\", \"z\")\nEnd Function", batch)));
    ASSERT_TRUE(session.ApplyStep(
        StepOfScript("Function B(n)\n  B = Array(\"1\", \"2\", \"3\")\nEnd Function", batch)));
    session.work().WorkUndo();
    const QStringList before = currentNames(session.work());
    const ConvertStep endless = StepOfScript("Function B(names)\n  Do\n  Loop\nEnd Function\n", batch);

    const StepResult ended = session.ApplyStep(endless);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(ended.cancelled);
    EXPECT_EQ(ended.status, "1");
    EXPECT_EQ(session.script().lastError().Number, ScriptError::StepBudgetExceeded);
    EXPECT_EQ(QString::fromStdU16String(session.script().lastError().Description),
              QStringLiteral("スクリプトの処理が長すぎるため中止しました。"));
    EXPECT_GT(user.questions, 1) << "the run asks whether to stop while it goes on";

    user.questions = 0;
    user.cancelAt = 3;
    const StepResult stopped = session.ApplyStep(endless);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(user.questions, 3);
    EXPECT_EQ(session.script().lastError().Number, 0) << "a stop is no script error";
    EXPECT_EQ(session.work().HistoryStep(), 1);
    EXPECT_EQ(session.work().RedoSteps(), 1);
    EXPECT_EQ(currentNames(session.work()), before);

    // Calls outside a batch run are not asked about: a preview of the same
    // script runs to its budget.
    user.questions = 0;
    session.scriptHost().setStepBudget(100'000);
    session.script().ScriptConvertArray(ConvertResetPreview);
    EXPECT_EQ(session.script().ScriptConvertArray(0), QString());
    EXPECT_EQ(user.questions, 0);
    EXPECT_EQ(session.script().lastError().Number, ScriptError::StepBudgetExceeded);
}

} // namespace
