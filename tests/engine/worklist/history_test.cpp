// Name history of the work list: steps, undo and redo in their global and
// per-entry forms, revert, commit and the new-name column caption.

#include "engine/worklist/worklist.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Three files "a.txt", "b.txt", "c.txt" in "/d/". A step appends "+" to every
// name that does not start with "c", so c.txt is never changed by a step.
class WorkHistory : public ::testing::Test {
protected:
    // Each test gets this list empty; the Scenarios test rebuilds its content for every scenario
    // through WorkReset and SetUp.
    WorkListState work{QStringLiteral("en_US")};

    // Adds the three files as unexcluded entries; the WorkRecord test shows such an entry starts
    // checked (state 1) with status -1 and one history level holding its name.
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            work.WorkAdd(QStringLiteral("/d/"), EntryKind::File, 0, QString::fromUtf8(name),
                         QStringLiteral("1"), QStringLiteral("2024/01/02 03:04:05"), QStringLiteral("---A"),
                         false);
    }

    void step() {
        // The converter is called with each entry index it is asked about and returns that entry's
        // name for the new level.
        work.WorkAppendLevel([this](int i) {
            // currentName is the name at the entry's own level, which trails the global step after
            // a per-entry undo; the scenario "a step after a per-entry undo writes the kept name
            // into the skipped level" relies on this.
            const QString name = work.currentName(i);
            // Because c.txt comes back equal, its new level is not marked changed, so its status
            // stays -1 in every scenario.
            return name.startsWith(u'c') ? name : name + u'+';
        });
    }

    // One operation of a scenario: "step", "undo", "undoall", "redo",
    // "undoitems" (the ticked entries one level back),
    // "commit", "uncheck N", "check N", "edit N TEXT", "revert N",
    // "mark N" (a check mark, status 4), "dated N" (a new modification time),
    // "adopt" (the current names are on disk now, as after a run).
    void run(const std::string& op) {
        // Verbs without an index or text only use the first word; the index and text fields matter
        // only to the verbs that take them.
        std::istringstream in(op);
        std::string verb;
        int index = -1;
        std::string text;
        in >> verb >> index >> text;
        // A scenario line that matches none of the verbs fails the test rather than being skipped,
        // so a typo in the table cannot pass silently.
        if (verb == "step")
            step();
        else if (verb == "undo")
            work.WorkUndo();
        else if (verb == "undoall")
            work.WorkUndoAll();
        else if (verb == "redo")
            work.WorkRedo();
        else if (verb == "undoitems")
            work.WorkUndoItems();
        else if (verb == "commit")
            work.WorkCommitHistory();
        else if (verb == "adopt") {
            // The current names are collected in a pass of their own, so each disk name set below
            // is the name the entry showed before any entry was touched.
            std::vector<QString> current;
            for (int i = 0; i < work.count(); ++i)
                current.push_back(work.currentName(i));
            for (int i = 0; i < work.count(); ++i)
                work.entry(i).setDiskName(current[static_cast<size_t>(i)]);
            // The scenarios show what adoption does: the history shrinks to level 0 alone with no
            // step, redo or pending count, while status flags such as a pending time change stay.
            work.WorkAdoptDiskNames();
            for (int i = 0; i < work.count(); ++i) {
                // After adoption the disk name and the shown name agree, and the path ends in "/"
                // plus that name, keeping the folder part.
                EXPECT_EQ(work.at(i).diskName(), work.currentName(i)) << i;
                EXPECT_TRUE(work.at(i).path.endsWith(u'/' + current[static_cast<size_t>(i)])) << i;
            }
        } else if (verb == "uncheck")
            work.entry(index).state = WorkStateUnchecked;
        else if (verb == "check")
            work.entry(index).state = WorkStateChecked;
        else if (verb == "edit")
            ASSERT_TRUE(work.WorkNameEditCommit(index, QString::fromStdString(text), false));
        else if (verb == "revert")
            work.WorkRevertEntry(index);
        else if (verb == "mark")
            work.entry(index).status = 4;
        else if (verb == "dated") {
            // A pending time change makes the entry count as changed; the scenario "an edit undone
            // with a time change pending stays changed" expects status 0 after its name returns.
            work.entry(index).modifiedChanged = 1;
            work.entry(index).status = 0;
        } else
            FAIL() << "unknown operation " << op;
    }

    // Current names joined by single spaces, for example "a.txt+ b.txt+ c.txt" after one step.
    std::string names() const {
        QStringList out;
        for (int i = 0; i < work.count(); ++i)
            out << work.currentName(i);
        return out.join(u' ').toStdString();
    }

    // Statuses joined by single spaces, for example "0 0 -1" after one step, since only a.txt and
    // b.txt change.
    std::string statuses() const {
        std::string out;
        for (int i = 0; i < work.count(); ++i)
            out += (i ? " " : "") + std::to_string(work.at(i).status);
        return out;
    }

    // Entry levels from level 0 upward, joined by "|" with "*" after each changed level, for
    // example "a.txt|a.txt+*" after one step.
    std::string levels(int index) const {
        QStringList out;
        for (const WorkHistoryLevel& level : work.history(index))
            out << (level.changed ? level.name + u'*' : level.name);
        return out.join(u'|').toStdString();
    }
};

// One scenario: operations in the verb syntax of run, then the expected counters, names, statuses,
// caption and levels of entry 0.
struct Scenario {
    const char* title;
    std::vector<std::string> ops;
    // Expected HistoryStep, RedoSteps and PendingSteps; the invariant check later requires
    // PendingSteps to equal the sum of every entry's lag.
    int historyStep;
    int redoSteps;
    int pendingSteps;
    // A null expectation leaves that value unchecked; the caption is always compared.
    const char* names;
    const char* statuses;
    const char* caption;
    const char* levelsOfA; // levels of entry 0 with "*" on changed ones; nullptr: not checked
};

// The captions here follow the counters: step 3 gives "( 3 )", step 1 with redo 2 gives "( 1-2 )",
// step 0 with redo 2 gives "( -2 )", pending steps with no redo give "( 2-* )", and step 3, redo 1
// and pending 1 give "( 3-1* )"; with no step and no redo the caption has no brackets.
const std::vector<Scenario> scenarios = {
    {"fresh list", {}, 0, 0, 0, "a.txt b.txt c.txt", "-1 -1 -1", "更新ファイル名", "a.txt"},
    {"names adopted after steps, an undo and an edit: level 0 alone, flags kept",
     {"step", "step", "step", "undo", "edit 1 x.txt", "dated 2", "adopt"},
     0,
     0,
     0,
     "a.txt++ x.txt c.txt",
     "-1 -1 0",
     "更新ファイル名",
     "a.txt++"},
    {"names adopted with an entry behind by a per-entry undo, then a step",
     {"step", "step", "uncheck 1", "undoitems", "check 1", "adopt", "step"},
     1,
     0,
     0,
     "a.txt++ b.txt+++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1 )",
     "a.txt+|a.txt++*"},
    {"names adopted after an edit at level 0: a later edit at level 0 is what undo returns to",
     {"edit 0 z.txt", "step", "adopt", "edit 1 y.txt", "step", "undo"},
     0,
     1,
     0,
     "z.txt+ y.txt c.txt",
     "-1 0 -1",
     "更新ファイル名 ( -1 )",
     "z.txt+|z.txt++*"},
    {"three steps",
     {"step", "step", "step"},
     3,
     0,
     0,
     "a.txt+++ b.txt+++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 3 )",
     "a.txt|a.txt+*|a.txt++*|a.txt+++*"},
    {"three steps, undo twice",
     {"step", "step", "step", "undo", "undo"},
     1,
     2,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1-2 )",
     nullptr},
    {"a new step drops both redo levels",
     {"step", "step", "step", "undo", "undo", "step"},
     2,
     0,
     0,
     "a.txt++ b.txt++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 2 )",
     "a.txt|a.txt+*|a.txt++*"},
    {"undo to level 0 clears the changed marks",
     {"step", "step", "undo", "undo"},
     0,
     2,
     0,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名 ( -2 )",
     nullptr},
    {"undo and redo with nothing to do",
     {"undo", "redo", "undoall"},
     0,
     0,
     0,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名",
     "a.txt"},
    {"redo gives the changed mark back",
     {"step", "undo", "redo"},
     1,
     0,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1 )",
     nullptr},
    {"one entry unchecked: only checked, changed entries step back",
     {"step", "step", "uncheck 1", "undo"},
     2,
     0,
     1,
     "a.txt+ b.txt++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 2-* )",
     nullptr},
    {"per-entry undo stops at the first changed level",
     {"step", "step", "uncheck 1", "undo", "undo", "undo"},
     2,
     0,
     2,
     "a.txt b.txt++ c.txt",
     "-1 0 -1",
     "更新ファイル名 ( 2-* )",
     nullptr},
    {"a step after a per-entry undo writes the kept name into the skipped level",
     {"step", "step", "uncheck 1", "undo", "step"},
     3,
     0,
     0,
     "a.txt++ b.txt++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 3 )",
     "a.txt|a.txt+*|a.txt+*|a.txt++*"},
    {"per-entry redo",
     {"step", "step", "uncheck 1", "undo", "undo", "redo"},
     2,
     0,
     1,
     "a.txt+ b.txt++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 2-* )",
     nullptr},
    {"global undo keeps a per-entry lag's name",
     {"step", "step", "uncheck 1", "undo", "check 1", "undo"},
     1,
     1,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1-1 )",
     nullptr},
    {"global redo keeps a per-entry lag's name",
     {"step", "step", "undo", "uncheck 1", "undo", "check 1", "redo"},
     2,
     0,
     2,
     "a.txt b.txt++ c.txt",
     "-1 0 -1",
     "更新ファイル名 ( 2-* )",
     nullptr},
    {"all entries unchecked: a step adds an unchanged level",
     {"uncheck 0", "uncheck 1", "uncheck 2", "step"},
     1,
     0,
     0,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名 ( 1 )",
     "a.txt|a.txt"},
    {"undo all, global",
     {"step", "step", "step", "undoall"},
     0,
     3,
     0,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名 ( -3 )",
     nullptr},
    {"undo all, then redo",
     {"step", "step", "step", "undoall", "redo"},
     1,
     2,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1-2 )",
     nullptr},
    {"undo all, per entry",
     {"step", "step", "uncheck 2", "undoall"},
     2,
     0,
     4,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名 ( 2-* )",
     nullptr},
    {"undo all per entry, then redo",
     {"step", "step", "uncheck 2", "undoall", "redo"},
     2,
     0,
     2,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 2-* )",
     nullptr},
    {"a name edited at level 0 and undone",
     {"edit 0 x.txt", "undo"},
     0,
     0,
     0,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名",
     "a.txt"},
    {"a name edited at level 0 and undone per entry",
     {"uncheck 2", "edit 0 x.txt", "undo"},
     0,
     0,
     0,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名",
     "a.txt"},
    {"an edit undone with a time change pending stays changed",
     {"dated 0", "edit 0 x.txt", "undo"},
     0,
     0,
     0,
     "a.txt b.txt c.txt",
     "0 -1 -1",
     "更新ファイル名",
     "a.txt"},
    {"an edit writes the current level and marks it changed",
     {"step", "edit 2 z.txt"},
     1,
     0,
     0,
     "a.txt+ b.txt+ z.txt",
     "0 0 0",
     "更新ファイル名 ( 1 )",
     nullptr},
    {"revert gives the disk name at every level",
     {"step", "step", "revert 0"},
     2,
     0,
     0,
     "a.txt b.txt++ c.txt",
     "-1 0 -1",
     "更新ファイル名 ( 2 )",
     "a.txt|a.txt|a.txt"},
    {"revert keeps the levels kept for redo",
     {"step", "step", "undo", "revert 0", "redo"},
     2,
     0,
     0,
     "a.txt++ b.txt++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 2 )",
     "a.txt|a.txt|a.txt++*"},
    {"revert takes the entry's lag out of the pending steps",
     {"step", "step", "uncheck 1", "undo", "revert 0"},
     2,
     0,
     0,
     "a.txt b.txt++ c.txt",
     "-1 0 -1",
     "更新ファイル名 ( 2 )",
     nullptr},
    {"revert of an unchanged entry does nothing",
     {"step", "revert 2"},
     1,
     0,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1 )",
     nullptr},
    {"revert on a check mark of a changed entry gives the changed mark",
     {"step", "mark 0", "revert 0"},
     1,
     0,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1 )",
     nullptr},
    {"revert on a check mark of an unchanged entry gives the unchanged mark",
     {"step", "mark 2", "revert 2"},
     1,
     0,
     0,
     "a.txt+ b.txt+ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 1 )",
     nullptr},
    {"commit collapses redo levels and lags",
     {"step", "step", "step", "undo", "uncheck 1", "undo", "commit"},
     2,
     0,
     0,
     "a.txt+ b.txt++ c.txt",
     "0 0 -1",
     "更新ファイル名 ( 2 )",
     "a.txt|a.txt+*|a.txt+*"},
    {"caption 3-2",
     {"step", "step", "step", "step", "step", "undo", "undo"},
     3,
     2,
     0,
     nullptr,
     nullptr,
     "更新ファイル名 ( 3-2 )",
     nullptr},
    {"caption 3-*",
     {"step", "step", "step", "uncheck 2", "undo"},
     3,
     0,
     2,
     nullptr,
     nullptr,
     "更新ファイル名 ( 3-* )",
     nullptr},
    {"caption 3-1*",
     {"step", "step", "step", "step", "undo", "uncheck 1", "undo"},
     3,
     1,
     1,
     nullptr,
     nullptr,
     "更新ファイル名 ( 3-1* )",
     nullptr},
    {"per-entry undo of a level-0 edit after a step",
     {"step", "undo", "uncheck 1", "edit 0 x.txt", "step", "undo", "undo"},
     1,
     0,
     1,
     "a.txt b.txt c.txt",
     "-1 -1 -1",
     "更新ファイル名 ( 1-* )",
     "a.txt|x.txt+*"},
};

// All scenarios run in one test, each under its own trace so a failure names its scenario title.
TEST_F(WorkHistory, Scenarios) {
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.title);
        work.WorkReset();
        // SetUp is run again after WorkReset so each scenario begins with the three fresh entries
        // rather than appending to the last scenario's list.
        SetUp();
        for (const std::string& op : scenario.ops)
            run(op);
        EXPECT_EQ(work.HistoryStep(), scenario.historyStep);
        EXPECT_EQ(work.RedoSteps(), scenario.redoSteps);
        EXPECT_EQ(work.PendingSteps(), scenario.pendingSteps);
        if (scenario.names) {
            EXPECT_EQ(names(), scenario.names);
        }
        if (scenario.statuses) {
            EXPECT_EQ(statuses(), scenario.statuses);
        }
        EXPECT_EQ(work.WorkColumnCaption().toStdString(), scenario.caption);
        if (scenario.levelsOfA) {
            EXPECT_EQ(levels(0), scenario.levelsOfA);
        }

        // Invariants after every scenario.
        int lags = 0;
        for (int i = 0; i < work.count(); ++i) {
            const TLISTDATAWORK& e = work.at(i);
            const QList<WorkHistoryLevel> history = work.history(i);
            // Every entry keeps level 0, one level for each step taken and one for each step kept
            // for redo; for example, three steps and two undos give six levels.
            EXPECT_EQ(history.size(), work.HistoryStep() + work.RedoSteps() + 1) << i;
            EXPECT_GE(e.lag, 0);
            // A per-entry lag can never take an entry below level 0, so it is at most the global
            // step.
            EXPECT_LE(e.lag, work.HistoryStep());
            lags += e.lag;
            // The entry's own current level is found by counting back from the last level past the
            // redo levels and then the lag; with step 2, no redo and lag 1 the history has three
            // levels and the index is 1.
            const bool changed = history[history.size() - 1 - work.RedoSteps() - e.lag].changed;
            // Statuses of 4 and above are check marks and are left out; below that the status must
            // be 0 when the current level is changed or the entry carries a change flag, and -1
            // otherwise.
            if (e.status < 4) {
                EXPECT_EQ(e.status, changed || e.hasChangeFlag() ? 0 : -1) << i;
            }
        }
        // Removal, revert, commit and adoption must all keep this sum in step with the pending
        // count.
        EXPECT_EQ(lags, work.PendingSteps());
    }
}

TEST(WorkHistoryEmpty, EmptyListIsAllCheckedAndCannotUndo) {
    WorkListState work{QStringLiteral("en_US")};
    // With no entries there is no unchecked one, so the list counts as all checked.
    EXPECT_TRUE(work.WorkAllChecked());
    work.WorkUndo();
    work.WorkUndoAll();
    work.WorkRedo();
    EXPECT_EQ(work.HistoryStep(), 0);
    EXPECT_EQ(work.RedoSteps(), 0);
    EXPECT_EQ(work.WorkColumnCaption(), QStringLiteral("更新ファイル名"));
}

// The last argument true adds the folder as excluded; the external-lines test's own comment places
// the excluded states at 3 and 4.
TEST_F(WorkHistory, ExcludedFolderKeepsItsNameAndCannotBeEdited) {
    work.WorkAdd(QStringLiteral("/d/"), EntryKind::Folder, 0, QStringLiteral("sub"), QStringLiteral("<DIR>"),
                 {}, QStringLiteral("----"), true);
    ASSERT_EQ(work.at(3).state, 4);
    // An excluded entry does not stop the list from counting as all checked.
    EXPECT_TRUE(work.WorkAllChecked());

    bool converterSawFolder = false;
    // The converter records whether it was ever asked for the excluded folder's index.
    work.WorkAppendLevel([&](int i) {
        converterSawFolder |= i == 3;
        return work.currentName(i) + u'+';
    });
    EXPECT_FALSE(converterSawFolder);
    EXPECT_EQ(work.currentName(3), QStringLiteral("sub"));
    // Editing an excluded entry is refused with false, leaving both its name and its state.
    EXPECT_FALSE(work.WorkNameEditCommit(3, QStringLiteral("other"), false));
    EXPECT_EQ(work.currentName(3), QStringLiteral("sub"));
    EXPECT_EQ(work.at(3).state, 4);

    // A folder taken while folders are not excluded is an ordinary entry.
    work.WorkAdd(QStringLiteral("/d/"), EntryKind::Folder, 0, QStringLiteral("sub2"), QStringLiteral("<DIR>"),
                 {}, {}, false);
    // With false as the last argument the folder gets state 1, the same as a newly added file in
    // the WorkRecord test.
    EXPECT_EQ(work.at(4).state, 1);
}

// One step changes a.txt and b.txt; the second step hands back equal names, so the change mark of
// each level follows the level before it.
TEST_F(WorkHistory, StepKeepsTheFlagOfAnUnchangedNameAndSharesIt) {
    step();
    // Second step gives every entry the name it already has.
    work.WorkAppendLevel(
        [this](int i) { return QString::fromStdU16String(work.currentName(i).toStdU16String()); });
    EXPECT_TRUE(work.historyLevel(0, 2).changed);
    EXPECT_FALSE(work.historyLevel(2, 2).changed);
    // Level 2 of a.txt holds the same text as level 1, so the two share; level 1 differs from
    // "a.txt" and does not.
    EXPECT_TRUE(work.levelSharesName(0, 2));
    EXPECT_FALSE(work.levelSharesName(0, 1));
    // c.txt never changed at any level, so its status stays -1 even after two steps.
    EXPECT_EQ(work.at(2).status, -1);
}

// Names of every length come back from every level as they were given,
// also when a step's names fill blocks of every size and when a
// name is longer than such a block.
TEST(WorkHistoryStorage, NamesOfEveryLengthComeBackFromEveryLevel) {
    WorkListState work{QStringLiteral("en_US")};
    constexpr int count = 60000;
    {
        // The 60000 entries are added inside one update scope, which ends when the update object
        // goes out of scope at the closing brace.
        WorkListUpdate update(work);
        for (int i = 0; i < count; ++i)
            work.WorkAdd(QStringLiteral("/d/"), EntryKind::File, 0, QStringLiteral("file%1.txt").arg(i),
                         QStringLiteral("1"), {}, QStringLiteral("----"), false);
    }
    // The first six entries get names of these lengths (plus step - 1), covering names from empty
    // up to several times 65535 characters.
    const int lengths[] = {0, 1, 0x7FFF, 0x8000, 70000, 200000};
    // For i below six, named gives lengths[i] + step - 1 copies of the letter step places after
    // 'a': entry 0 at step 1 gets an empty name and at step 2 a single 'c'. Other entries get
    // "step2-entry10-" plus ten 'x' for step 2, entry 10.
    auto named = [&](int step, int i) {
        if (i < int(std::size(lengths)))
            return QString(lengths[i] + step - 1, QChar(u'a' + step));
        return QStringLiteral("step%1-entry%2-%3").arg(step).arg(i).arg(QString(i % 40, QChar(u'x')));
    };
    for (int step = 1; step <= 3; ++step)
        work.WorkAppendLevel([&](int i) { return i % 7 == 3 ? work.currentName(i) : named(step, i); });
    // Entry 5 is edited at level 3; the global undo and redo that follow must bring the edited
    // name back, not the step's name.
    work.WorkNameEditCommit(5, QStringLiteral("edited"), false);
    work.WorkUndoGlobal();
    work.WorkRedoGlobal();
    for (int i = 0; i < count; ++i) {
        const QList<WorkHistoryLevel> history = work.history(i);
        ASSERT_EQ(history.size(), 4);
        EXPECT_EQ(history[0].name, QStringLiteral("file%1.txt").arg(i));
        for (int step = 1; step <= 3; ++step) {
            const bool kept = i % 7 == 3;
            // Entry 5 at level 3 expects the edit, a kept entry expects the level below, and every
            // other entry expects what named produced.
            const QString expected = i == 5 && step == 3 ? QStringLiteral("edited")
                                     : kept              ? history[step - 1].name
                                                         : named(step, i);
            ASSERT_EQ(history[step].name, expected) << i << " " << step;
            EXPECT_EQ(history[step].changed, !kept) << i << " " << step;
            // Sharing is expected exactly where the name was kept, so no changed level shares its
            // text.
            EXPECT_EQ(work.levelSharesName(i, step), kept) << i << " " << step;
        }
    }
}

// A converter reads names while a step is made; outside a step what it
// reads is a text of its own, which outlives the list (a preview keeps it).
TEST_F(WorkHistory, NamesReadOutsideAStepOutliveTheList) {
    step();
    QStringList seen;
    // During the step peekCurrentName gives the name at level 1, the level the new one is built
    // from.
    work.WorkAppendLevel([&](int i) {
        seen << work.peekCurrentName(i);
        return work.peekCurrentName(i) + u'!';
    });
    const QString before = work.historyLevel(0, 1).name;
    EXPECT_EQ(seen.front(), before);
    // After the step the same call gives the new level's name, "!" added.
    const QString kept = work.peekCurrentName(0);
    EXPECT_EQ(kept, before + u'!');
    work.WorkReset();
    // The text read outside the step still equals the new name after WorkReset has dropped the
    // list.
    EXPECT_EQ(kept, before + u'!');
}

TEST_F(WorkHistory, CaseOnlyChangeMarksTheEntryChanged) {
    // Only the letter case of a.txt differs, and that still counts as a change, so the comparison
    // of names is case-sensitive.
    work.WorkAppendLevel([this](int i) { return i == 0 ? QStringLiteral("A.txt") : work.currentName(i); });
    EXPECT_EQ(work.at(0).status, 0);
    EXPECT_EQ(work.at(1).status, -1);
}

TEST_F(WorkHistory, StepOverwritesCheckMarkOfChangedEntry) {
    // Status 6 is a check mark, which the invariant check above leaves alone.
    work.entry(0).status = 6;
    step();
    // A step that changes the entry replaces the check mark with the changed status 0.
    EXPECT_EQ(work.at(0).status, 0);
}

TEST_F(WorkHistory, LagColumnWidthFollowsPendingSteps) {
    // With no pending steps a width of 35 needs no delta and 56 is pulled back by 21.
    EXPECT_EQ(work.WorkColumnWidthDelta(35), 0);
    EXPECT_EQ(work.WorkColumnWidthDelta(56), -21);
    step();
    work.entry(1).state = WorkStateUnchecked;
    // With b.txt unchecked, undo moves only a.txt back one level, so one step is pending.
    work.WorkUndo();
    ASSERT_EQ(work.PendingSteps(), 1);
    // With one pending step 35 and 55 both grow by 21, while 56 needs nothing.
    EXPECT_EQ(work.WorkColumnWidthDelta(35), 21);
    EXPECT_EQ(work.WorkColumnWidthDelta(55), 21);
    EXPECT_EQ(work.WorkColumnWidthDelta(56), 0);
}

TEST_F(WorkHistory, RemovingEntriesTakesTheirLagOut) {
    step();
    step();
    work.entry(2).state = WorkStateUnchecked;
    // c.txt is unchanged and b.txt and a.txt are checked and changed, so each of them is moved
    // back and lags two behind... rather each lags one, giving the two pending steps asserted
    // next.
    work.WorkUndo();
    ASSERT_EQ(work.PendingSteps(), 2);
    // The path matched is the folder "/d/" joined to the name; exactly one entry matches and the
    // count of removed entries is returned.
    EXPECT_EQ(work.WorkRemoveIf([](const TLISTDATAWORK& e) { return e.path == QStringLiteral("/d/a.txt"); }),
              1);
    EXPECT_EQ(work.count(), 2);
    // Removing a.txt takes its lag of 1 out of the pending total.
    EXPECT_EQ(work.PendingSteps(), 1);
    // A predicate that matches nothing removes nothing and returns 0.
    EXPECT_EQ(work.WorkRemoveIf([](const TLISTDATAWORK&) { return false; }), 0);
}

TEST_F(WorkHistory, EntryAddedAfterStepsGetsEveryLevel) {
    step();
    step();
    work.WorkUndo();
    // Added after two steps and one undo, the entry gets level 0, one step level and one redo
    // level, so it lines up with the others.
    work.WorkAdd(QStringLiteral("/d/"), EntryKind::File, 0, QStringLiteral("late.txt"), QStringLiteral("1"),
                 {}, {}, false);
    EXPECT_EQ(work.history(3).size(), 3);
    work.WorkRedo();
    // Redo moves the new entry onto the level kept for redo, where its name is the one it was
    // added with.
    EXPECT_EQ(work.currentName(3), QStringLiteral("late.txt"));
}

TEST(WorkRecord, WorkAddFillsTheRecord) {
    WorkListState work{QStringLiteral("en_US")};
    // Only the modification time is passed; the creation and access times come back as the
    // all-zero time text.
    work.WorkAdd(QStringLiteral("/home/u/"), EntryKind::File, 0, QStringLiteral("x.txt"),
                 QStringLiteral("1,024"), QStringLiteral("2024/01/02 03:04:05"), QStringLiteral("--R-"),
                 false);
    const TLISTDATAWORK& e = work.at(0);
    EXPECT_FALSE(e.selected);
    EXPECT_FALSE(e.focused);
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.status, -1);
    EXPECT_EQ(e.path, QStringLiteral("/home/u/x.txt"));
    EXPECT_EQ(e.size, QStringLiteral("1,024"));
    EXPECT_EQ(e.created, QStringLiteral("0000/00/00 00:00:00"));
    EXPECT_EQ(e.accessed, QStringLiteral("0000/00/00 00:00:00"));
    EXPECT_EQ(e.modified, QStringLiteral("2024/01/02 03:04:05"));
    EXPECT_EQ(e.attributes, QStringLiteral("--R-"));
    // A new entry has no group mark (-1), no change flag, and no lag.
    EXPECT_EQ(e.groupMark, -1);
    EXPECT_FALSE(e.hasChangeFlag());
    ASSERT_EQ(work.history(0).size(), 1);
    EXPECT_EQ(work.historyLevel(0, 0).name, QStringLiteral("x.txt"));
    EXPECT_FALSE(work.historyLevel(0, 0).changed);
    EXPECT_EQ(e.lag, 0);
}

} // namespace

// The name on disk is read from the path: after the folder part, whatever
// its length, or the whole path of an archive entry. A new name on disk
// keeps the folder, and the levels above 0 keep the old name when asked.
TEST(WorkHistoryStorage, DiskNameIsThePathAfterItsFolder) {
    // Each case pairs a folder with a name; the archive entry has no folder and a name that itself
    // contains slashes.
    struct Case {
        const char* what;
        QString folder;
        QString name;
    };
    // A folder of more than 70000 characters, longer than 65535, checks that the folder part is
    // found at any length.
    const QString longFolder = u'/' + QString(70000, u'a') + u'/';
    const Case cases[] = {
        {"a folder", QStringLiteral("/d/"), QStringLiteral("f.txt")},
        {"a folder longer than 65535 characters", longFolder, QStringLiteral("f.txt")},
        {"an archive entry", QString(), QStringLiteral("inner/dir/f.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkListState work{QStringLiteral("en_US")};
        work.WorkAdd(c.folder, EntryKind::File, 0, c.name, QStringLiteral("1"), {}, QStringLiteral("----"),
                     false);
        EXPECT_EQ(work.at(0).path, c.folder + c.name);
        // The disk name is whatever follows the folder part of the path, so an archive entry's
        // whole path is its disk name.
        EXPECT_EQ(work.at(0).diskName(), c.name);
        EXPECT_EQ(work.currentName(0), c.name);
        work.WorkAppendLevel([](int) { return QStringLiteral("g.txt"); });

        // Left under another name: level 1 keeps the name it had.
        work.WorkSetDiskName(0, QStringLiteral("@f.txt"), false);
        EXPECT_EQ(work.at(0).path, c.folder + QStringLiteral("@f.txt"));
        EXPECT_EQ(work.historyLevel(0, 0).name, QStringLiteral("@f.txt"));
        EXPECT_EQ(work.historyLevel(0, 1).name, QStringLiteral("g.txt"));

        // Renamed: every level holds the new name.
        work.WorkSetDiskName(0, work.currentName(0), true);
        EXPECT_EQ(work.at(0).path, c.folder + QStringLiteral("g.txt"));
        EXPECT_EQ(work.at(0).diskName(), QStringLiteral("g.txt"));
        EXPECT_EQ(work.historyLevel(0, 1), (WorkHistoryLevel{QStringLiteral("g.txt"), false}));
    }
}
