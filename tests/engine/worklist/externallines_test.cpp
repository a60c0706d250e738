// The names handed to the external editor and tools, the read-back of the
// edited lines, and the enable rules of undo, undo all and redo.

#include "engine/worklist/externallines.h"
#include "engine/worklist/worklist.h"
#include "engine/worklist/workundoable.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <random>

namespace {

void add(WorkListState& work, const QString& name, EntryKind kind = EntryKind::File) {
    work.WorkAdd(QStringLiteral("/d/"), kind, 0, name, QStringLiteral("1"), {}, {}, false);
}

void setState(WorkListState& work, int index, int state) {
    work.entry(index).state = WorkEntryState(state);
    work.notifyChanged(WorkListState::Checks);
}

// Every current name with its status, "name:status".
QStringList shown(const WorkListState& work) {
    QStringList out;
    for (int i = 0; i < work.count(); ++i)
        out << work.currentName(i) + u':' + QString::number(work.at(i).status);
    return out;
}

} // namespace

TEST(ExternalLines, CheckedEntriesOnlyAndExtensionsCutLikeTheEditor) {
    WorkListState work;
    add(work, QStringLiteral("a.tar.gz"));
    add(work, QStringLiteral("skip.txt"));
    add(work, QStringLiteral("dir.d"), EntryKind::Folder);
    add(work, QStringLiteral("plain"));
    add(work, QStringLiteral(".bashrc"));
    setState(work, 1, 0);
    EXPECT_EQ(WorkExternalLines(work, false), QStringList({"a.tar.gz", "dir.d", "plain", ".bashrc"}));
    // A folder goes whole; a name that opens with its only dot has no extension.
    EXPECT_EQ(WorkExternalLines(work, true), QStringList({"a.tar", "dir.d", "plain", ".bashrc"}));

    WorkListState none;
    add(none, QStringLiteral("x"));
    setState(none, 0, 0);
    EXPECT_TRUE(WorkExternalLines(none, false).isEmpty());
}

// A name with a line break would come back as two lines and shift every
// later name onto its neighbour: such a hand-over is refused, naming the
// first such name. Only what goes out counts (a break in an extension that
// stays behind does not).
TEST(ExternalLines, LineBreaksInAHandedNameAreRefused) {
    WorkListState work;
    for (const char* name : {"ok.txt", "0\nA.txt", "B.txt", "end\r", "x.t\rxt"})
        add(work, QString::fromUtf8(name));
    const QString refusal = WorkExternalLinesRefusal(WorkExternalLines(work, false));
    EXPECT_TRUE(refusal.contains(QStringLiteral("0<LF>A.txt"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("end")));
    EXPECT_TRUE(WorkExternalLinesRefusal(WorkExternalLines(work, true)).contains(QStringLiteral("0<LF>A")));

    setState(work, 1, 0);
    EXPECT_TRUE(WorkExternalLinesRefusal(WorkExternalLines(work, false)).contains(QStringLiteral("end<CR>")));
    setState(work, 3, 0);
    EXPECT_TRUE(
        WorkExternalLinesRefusal(WorkExternalLines(work, false)).contains(QStringLiteral("x.t<CR>xt")));
    // Without its extension "x.t\rxt" goes out as "x".
    EXPECT_TRUE(WorkExternalLinesRefusal(WorkExternalLines(work, true)).isEmpty());
    EXPECT_TRUE(WorkExternalLinesRefusal({"a", "", "b\u2028c"}).isEmpty());
    EXPECT_FALSE(WorkExternalLinesRefusal({"\r\n"}).isEmpty());
}

TEST(ExternalLines, ReadBackChangesOnlyTheCurrentLevelOfChangedLines) {
    WorkListState work;
    add(work, QStringLiteral("a.tar.gz"));
    add(work, QStringLiteral("b.txt"));
    add(work, QStringLiteral("c.txt"));
    add(work, QStringLiteral("d"), EntryKind::Folder);
    work.WorkAppendLevel([&work](int i) { return work.currentName(i); });
    setState(work, 2, 0);
    const quint64 revision = work.revision();
    QSignalSpy spy(&work, &WorkListState::workListChanged);

    // Line 0 unchanged, line 1 changed; empty lines at the very end do not count.
    const WorkReadBack result = WorkExternalReadBack(work, {"a.tar", "B", "D", "", ""}, /*nameOnly=*/true);
    EXPECT_FALSE(result.refused());
    EXPECT_EQ(result.expected, 3);
    EXPECT_EQ(result.changed, 2);
    // The extension comes back after the edited base; the folder took its line whole.
    EXPECT_EQ(shown(work), QStringList({"a.tar.gz:-1", "B.txt:0", "c.txt:-1", "D:0"}));
    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(work.historyLevel(1, 0).name, QStringLiteral("b.txt"));
    EXPECT_TRUE(work.historyLevel(1, 1).changed);
    EXPECT_FALSE(work.historyLevel(0, 1).changed);
    // One notification, and a passed check no longer stands.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_GT(work.revision(), revision);
}

// A count of lines other than the checked entries' means the lines no
// longer match the entries (a line inserted at the top would give a.txt the
// new line, b.txt "a.txt", ...): nothing is taken.
TEST(ExternalLines, ACountOfLinesOtherThanTheEntriesTakesNothing) {
    WorkListState work;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        add(work, QString::fromLatin1(name));
    const quint64 revision = work.revision();
    const struct {
        QStringList lines;
        int received;
    } cases[] = {
        {{"new.txt", "a.txt", "b.txt", "c.txt"}, 4}, // a line inserted at the top
        {{"a.txt", "b.txt", "c.txt", "d.txt"}, 4},   // one added at the end
        {{"a.txt", "", "b.txt", "c.txt"}, 4},        // an empty line inside counts
        {{"x", "y"}, 2},
        {{}, 0},
    };
    for (const auto& c : cases) {
        const WorkReadBack result = WorkExternalReadBack(work, c.lines, false);
        EXPECT_TRUE(result.refused()) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(result.expected, 3);
        EXPECT_EQ(result.received, c.received);
        EXPECT_EQ(result.changed, 0);
        EXPECT_EQ(shown(work), QStringList({"a.txt:-1", "b.txt:-1", "c.txt:-1"}));
        EXPECT_EQ(work.revision(), revision);
    }
    const QString refusal = ExternalLinesCountRefusal(4, 3, QStringLiteral("名前"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("4 行")) && refusal.contains(QStringLiteral("3 行")) &&
                refusal.contains(QStringLiteral("名前は変更しませんでした")))
        << refusal.toStdString();

    // A last name that a step emptied goes out as an empty last line and
    // comes back as the empty line it was.
    add(work, QStringLiteral("d.txt"));
    work.WorkAppendLevel([&work](int i) { return i == 3 ? QString() : work.currentName(i); });
    ASSERT_EQ(WorkExternalLines(work, false).last(), QString());
    const WorkReadBack kept = WorkExternalReadBack(work, {"A.txt", "b.txt", "c.txt", "", ""}, false);
    EXPECT_FALSE(kept.refused());
    EXPECT_EQ(kept.received, 4);
    EXPECT_EQ(kept.changed, 1);
    EXPECT_EQ(work.currentName(0), QStringLiteral("A.txt"));
    EXPECT_EQ(work.currentName(3), QString());

    // No checked entry: an empty file changes nothing and is no mismatch.
    for (int i = 0; i < 4; ++i)
        setState(work, i, 0);
    EXPECT_FALSE(WorkExternalReadBack(work, {}, false).refused());
    EXPECT_FALSE(WorkExternalReadBack(work, {"", ""}, false).refused());
}

TEST(ExternalLines, ReadBackFollowsEntriesUndoneOnTheirOwn) {
    WorkListState work;
    add(work, QStringLiteral("a"));
    add(work, QStringLiteral("b"));
    work.WorkAppendLevel([](int i) { return i == 0 ? QStringLiteral("A1") : QStringLiteral("B1"); });
    setState(work, 1, 0);
    work.WorkUndo(); // entry 0 alone goes back to level 0
    setState(work, 1, 1);
    ASSERT_EQ(work.at(0).lag, 1);
    EXPECT_EQ(WorkExternalLines(work, false), QStringList({"a", "B1"}));
    WorkExternalReadBack(work, {"a2", "B1"}, false);
    EXPECT_EQ(work.historyLevel(0, 0).name, QStringLiteral("a2"));
    EXPECT_EQ(work.historyLevel(0, 1).name, QStringLiteral("A1"));
    EXPECT_EQ(shown(work), QStringList({"a2:0", "B1:0"}));
}

// The menu offers undo, undo all and redo exactly when running them would
// change the names, their marks or the history counters. Checked against
// the operations themselves over random histories of a small list whose
// folder is also excluded, ticked or not (states 3 and 4).
TEST(WorkUndoable, EnabledExactlyWhenTheCommandDoesSomething) {
    constexpr int folder = 4;
    constexpr int folderStates[] = {WorkStateUnchecked, WorkStateChecked, WorkStateExcludedUnchecked,
                                    WorkStateExcludedChecked};
    std::mt19937 random(20240611);
    for (int round = 0; round < 60; ++round) {
        WorkListState work;
        for (const char* name : {"a.txt", "b.txt", "c", "d.log"})
            add(work, QString::fromLatin1(name));
        add(work, QStringLiteral("e.d"), EntryKind::Folder);
        for (int step = 0; step < 40; ++step) {
            const int action = int(random() % 8);
            const int index = int(random() % 5);
            if (action == 1 && index == folder) {
                setState(work, index, folderStates[random() % 4]);
            } else if (action == 0) {
                const int tag = step;
                work.WorkAppendLevel([&work, tag, index](int i) {
                    return i == index ? work.currentName(i) : work.currentName(i) + QString::number(tag);
                });
            } else if (action == 1) {
                setState(work, index, work.at(index).state == 1 ? 0 : 1);
            } else if (action == 2) {
                work.WorkNameEditCommit(index, QStringLiteral("e%1").arg(step), false);
            } else if (action == 3) {
                work.entry(index).status = 5; // a finding of the check
                work.notifyChanged(WorkListState::Status);
            } else {
                const int command = action % 3;
                const bool offered = command == 0   ? WorkCanUndo(work)
                                     : command == 1 ? WorkCanUndoAll(work)
                                                    : WorkCanRedo(work);
                QSignalSpy spy(&work, &WorkListState::workListChanged);
                if (command == 0)
                    work.WorkUndo();
                else if (command == 1)
                    work.WorkUndoAll();
                else
                    work.WorkRedo();
                bool changed = false;
                for (const QList<QVariant>& signal : spy) {
                    const auto changes = signal.at(0).value<WorkListState::Changes>();
                    changed |= bool(changes &
                                    (WorkListState::Names | WorkListState::Status | WorkListState::Counters));
                }
                ASSERT_EQ(offered, changed)
                    << "round " << round << " step " << step << " command " << command;
            }
        }
    }
}

TEST(WorkUndoable, EmptyListOffersNothing) {
    WorkListState work;
    EXPECT_FALSE(WorkCanUndo(work));
    EXPECT_FALSE(WorkCanUndoAll(work));
    EXPECT_FALSE(WorkCanRedo(work));
}
