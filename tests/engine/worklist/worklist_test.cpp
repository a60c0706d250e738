// Work list: sort order, block move, selection, the in-place name editor,
// change notifications and size texts.

#include "engine/worklist/blockmove.h"
#include "engine/worklist/worklist.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

// WorkSortCode of a column click: 2 * column - 4, +1 for descending.
constexpr int SortBySize = 2 * 3 - 4;
constexpr int SortByNewName = 2 * 9 - 4;

struct Item {
    const char* name;
    int kind;
    const char* size;
};

void fill(WorkListState& work, const std::vector<Item>& items,
          const QString& folder = QStringLiteral("/d/")) {
    for (const Item& item : items)
        work.WorkAdd(folder, EntryKind(item.kind), 0, QString::fromUtf8(item.name),
                     QString::fromUtf8(item.size), {}, {}, false);
}

std::string order(const WorkListState& work) {
    QStringList names;
    for (int i = 0; i < work.count(); ++i)
        names << work.currentName(i);
    return names.join(u' ').toStdString();
}

std::string sorted(WorkListState& work, int code, bool archiveFlag) {
    work.setWorkSortCode(code);
    work.WorkSort(archiveFlag);
    // The quick path of the sort agrees with the comparison callback.
    for (int i = 0; i + 1 < work.count(); ++i)
        EXPECT_LT(work.WorkListCompare(work.at(i), work.at(i + 1), archiveFlag), 0) << i;
    return order(work);
}

TEST(WorkSort, SizeSortsByByteCountWithFoldersFirst) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"big", -1, "10,240"},
                {"dir", 1, "<DIR>"},
                {"mid", -1, "1,024"},
                {"small", -1, "999"},
                {"huge", -1, "1,234,567,890"}});
    EXPECT_EQ(sorted(work, SortBySize, false), "dir small mid big huge");
    EXPECT_EQ(sorted(work, SortBySize + 1, false), "dir huge big mid small");
    // Inside an archive folders get no place of their own: "<DIR>" counts as 0.
    EXPECT_EQ(sorted(work, SortBySize + 1, true), "huge big mid small dir");
}

TEST(WorkSort, FoldersMixWithFilesInsideArchives) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"c.txt", -1, "1"}, {"b", 1, "<DIR>"}, {"a.txt", -1, "1"}});
    EXPECT_EQ(sorted(work, SortByNewName, false), "b a.txt c.txt");
    EXPECT_EQ(sorted(work, SortByNewName + 1, false), "b c.txt a.txt");
    EXPECT_EQ(sorted(work, SortByNewName, true), "a.txt b c.txt");
}

TEST(WorkSort, CaseInsensitiveAndStable) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"B", -1, "1"}, {"a", -1, "1"}, {"b", -1, "1"}, {"A", -1, "1"}});
    EXPECT_EQ(sorted(work, SortByNewName, false), "a A B b");
    // Equal keys keep the order of the previous sort, in both directions.
    EXPECT_EQ(sorted(work, SortByNewName, false), "a A B b");
    EXPECT_EQ(sorted(work, SortByNewName + 1, false), "B b a A");
}

TEST(WorkSort, LocaleAware) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"f", -1, "1"}, {"é", -1, "1"}, {"E", -1, "1"}, {"z", -1, "1"}});
    EXPECT_EQ(sorted(work, SortByNewName, false), "E é f z");
}

TEST(WorkSort, DatesAndPathsCompareWithHyphensAsSlashes) {
    WorkListState work{QStringLiteral("en_US")};
    // Path key: "-" counts as "/", so "a-b" and "a/b" are equal keys.
    fill(work, {{"a/c", -1, "1"}, {"a-b", -1, "1"}, {"a/b", -1, "1"}});
    EXPECT_EQ(sorted(work, 0, false), "a-b a/b a/c");
}

TEST(WorkSort, SortByCurrentNameFollowsTheHistory) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"x", -1, "1"}, {"y", -1, "1"}});
    work.WorkAppendLevel([](int i) { return i == 0 ? QStringLiteral("z") : QStringLiteral("y"); });
    EXPECT_EQ(sorted(work, SortByNewName, false), "y z");
    work.WorkUndo();
    EXPECT_EQ(sorted(work, SortByNewName, false), "x y");
}

// A list of several chunks: the sort moves every entry with its own state,
// and the count of checked entries adds up over the chunks.
TEST(WorkSort, ALongListKeepsEveryEntryWithItsState) {
    constexpr int Count = 3 * int(RowChunk) + 7;
    const auto name = [](int i) { return QStringLiteral("n%1").arg(i, 6, 10, QChar(u'0')); };
    WorkListState work{QStringLiteral("en_US")};
    {
        WorkListUpdate update(work);
        for (int i = 0; i < Count; ++i)
            work.WorkAdd(QStringLiteral("/d/"), EntryKind::File, 0, name(i), QStringLiteral("1"), {}, {},
                         false);
    }
    for (int i = 0; i < Count; i += 5)
        work.entry(i).state = WorkStateUnchecked;
    const int checked = Count - (Count + 4) / 5;
    EXPECT_EQ(work.WorkCheckedCount(), checked);

    work.setWorkSortCode(SortByNewName + 1);
    work.WorkSort(false);
    QStringList expected;
    QStringList got;
    for (int i = 0; i < Count; ++i) {
        const int source = Count - 1 - i;
        expected << name(source) + (source % 5 == 0 ? u'-' : u'+');
        got << work.currentName(i) + (work.at(i).state == WorkStateUnchecked ? u'-' : u'+');
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(work.WorkCheckedCount(), checked);
}

TEST(BlockMove, TargetRows) {
    struct Case {
        int target, first, last, row, expected;
    };
    const Case cases[] = {
        {2, 5, 7, 5, 2},  {2, 5, 7, 7, 4},  // up
        {9, 2, 4, 2, 7},  {9, 2, 4, 4, 9},  // down
        {5, 5, 7, 5, -1}, {6, 5, 7, 6, -1}, // inside the block
        {7, 5, 7, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockMoveTargetRow(c.target, c.first, c.last, c.row), c.expected)
            << c.target << " " << c.first << " " << c.last << " " << c.row;
}

TEST(BlockMove, Orders) {
    using V = std::vector<int>;
    EXPECT_EQ(BlockMoveOrder(10, {5, 7}, 2), (V{0, 1, 5, 2, 7, 3, 4, 6, 8, 9}));
    EXPECT_EQ(BlockMoveOrder(10, {1, 3}, 8), (V{0, 2, 4, 5, 6, 7, 1, 8, 3, 9}));
    EXPECT_EQ(BlockMoveOrder(5, {0, 1}, 4), (V{2, 3, 4, 0, 1}));
    EXPECT_EQ(BlockMoveOrder(5, {3, 4}, 0), (V{3, 4, 0, 1, 2}));
    EXPECT_TRUE(BlockMoveOrder(10, {5, 7}, 6).empty());
    EXPECT_TRUE(BlockMoveOrder(10, {5, 7}, 5).empty());
    EXPECT_TRUE(BlockMoveOrder(10, {}, 2).empty());
    EXPECT_TRUE(BlockMoveOrder(10, {5}, 10).empty());
    EXPECT_TRUE(BlockMoveOrder(10, {5}, -1).empty());
}

class WorkMove : public ::testing::Test {
protected:
    WorkListState work{QStringLiteral("en_US")};

    void SetUp() override {
        for (int i = 0; i < 10; ++i)
            work.WorkAdd(QStringLiteral("/d/"), EntryKind::File, 0, QString::number(i), QStringLiteral("1"),
                         {}, {}, false);
    }

    void select(const QList<WorkRowRange>& ranges) { work.WorkStoreSelection(ranges, ranges.first().first); }
};

TEST_F(WorkMove, SelectedRowsKeepTheirDistances) {
    select({{5, 5}, {7, 7}});
    int target = -1;
    ASSERT_TRUE(work.WorkMoveSelection(WorkMoveOntoRow, 2, &target));
    EXPECT_EQ(target, 2);
    EXPECT_EQ(order(work), "0 1 5 2 7 3 4 6 8 9");
    // The records carry the selection along.
    int focused = -1;
    EXPECT_EQ(work.WorkRestoreSelection(&focused), (QList<WorkRowRange>{{2, 2}, {4, 4}}));
    EXPECT_EQ(focused, 2);
}

TEST_F(WorkMove, MenuAndKeyForms) {
    struct Case {
        const char* title;
        QList<WorkRowRange> selection;
        int x, y;
        bool moved;
        const char* result;
    };
    const Case cases[] = {
        {"to the top", {{3, 4}}, WorkMoveToEnd, 0, true, "3 4 0 1 2 5 6 7 8 9"},
        {"to the bottom", {{3, 4}}, WorkMoveToEnd, 9, true, "0 1 2 5 6 7 8 9 3 4"},
        {"top when already there", {{0, 1}}, WorkMoveToEnd, 0, false, "0 1 2 3 4 5 6 7 8 9"},
        {"bottom when already there", {{9, 9}}, WorkMoveToEnd, 9, false, "0 1 2 3 4 5 6 7 8 9"},
        {"one up", {{2, 2}, {5, 5}}, WorkMoveOneRow, 1, true, "0 2 1 3 5 4 6 7 8 9"},
        {"one down", {{2, 2}, {5, 5}}, WorkMoveOneRow, -1, true, "0 1 3 2 4 6 5 7 8 9"},
        {"one up from row 0", {{0, 0}, {5, 5}}, WorkMoveOneRow, 1, false, "0 1 2 3 4 5 6 7 8 9"},
        {"one down from the last row", {{9, 9}}, WorkMoveOneRow, -1, false, "0 1 2 3 4 5 6 7 8 9"},
        {"onto a row inside the block", {{3, 3}, {6, 6}}, WorkMoveOntoRow, 4, false, "0 1 2 3 4 5 6 7 8 9"},
        {"onto no row", {{3, 3}}, WorkMoveOntoRow, -1, false, "0 1 2 3 4 5 6 7 8 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        work.WorkReset();
        SetUp();
        select(c.selection);
        EXPECT_EQ(work.WorkMoveSelection(c.x, c.y), c.moved);
        EXPECT_EQ(order(work), c.result);
    }
}

TEST_F(WorkMove, NothingSelected) {
    work.WorkStoreSelection({}, -1);
    EXPECT_FALSE(work.WorkMoveSelection(WorkMoveOneRow, 1));
    EXPECT_FALSE(work.WorkMoveSelection(WorkMoveToEnd, 9));
    EXPECT_FALSE(work.WorkMoveSelection(WorkMoveOntoRow, 3));
}

TEST_F(WorkMove, SelectionRoundTripAsRanges) {
    int focusedIndex = -2;
    EXPECT_EQ(work.WorkStoreSelection({{4, 6}, {1, 2}, {8, 20}}, 5, &focusedIndex), 1);
    EXPECT_EQ(focusedIndex, 5);
    int focused = -1;
    EXPECT_EQ(work.WorkRestoreSelection(&focused), (QList<WorkRowRange>{{1, 2}, {4, 6}, {8, 9}}));
    EXPECT_EQ(focused, 5);
    EXPECT_EQ(work.WorkStoreSelection({}, -1, &focusedIndex), -1);
    EXPECT_EQ(focusedIndex, -1);
    EXPECT_TRUE(work.WorkRestoreSelection().isEmpty());
}

TEST(RowSelection, RangesAndFocusSurviveTheChunksOfALongList) {
    struct Row {
        bool selected = true; // stale marks from an earlier store
        bool focused = true;
    };
    std::vector<std::unique_ptr<Row>> rows;
    for (std::size_t i = 0; i < 3 * RowChunk + 5; ++i)
        rows.push_back(std::make_unique<Row>());
    const int chunk = int(RowChunk);
    // A range across a chunk's end, two ranges that meet exactly at one,
    // single rows, the last row, and one range reaching past the end.
    const QList<WorkRowRange> stored{{chunk - 2, chunk + 1},
                                     {2 * chunk - 3, 2 * chunk - 1},
                                     {2 * chunk, 2 * chunk + 2},
                                     {7, 7},
                                     {3 * chunk + 4, 3 * chunk + 9}};
    EXPECT_EQ(StoreRowSelection(rows, stored), 7);
    EXPECT_TRUE(StoreRowFocus(rows, 2 * chunk + 1));
    int focused = -1;
    EXPECT_EQ(
        RestoreRowSelection(rows, &focused),
        (QList<WorkRowRange>{
            {7, 7}, {chunk - 2, chunk + 1}, {2 * chunk - 3, 2 * chunk + 2}, {3 * chunk + 4, 3 * chunk + 4}}));
    EXPECT_EQ(focused, 2 * chunk + 1);
    EXPECT_FALSE(StoreRowFocus(rows, 3 * chunk + 5));
    EXPECT_EQ(StoreRowSelection(rows, {}), -1);
    EXPECT_TRUE(RestoreRowSelection(rows, &focused).isEmpty());
    EXPECT_EQ(focused, -1);
}

class WorkNameEdit : public ::testing::Test {
protected:
    WorkListState work{QStringLiteral("en_US")};

    void SetUp() override {
        fill(work, {{"report.final.txt", -1, "1"}, {"folder.d", 1, "<DIR>"}, {"noext", -1, "1"}});
    }
};

TEST_F(WorkNameEdit, EditorTextLeavesTheExtensionOutOfFiles) {
    EXPECT_EQ(work.WorkNameEditText(0, true), QStringLiteral("report.final"));
    EXPECT_EQ(work.WorkNameEditText(0, false), QStringLiteral("report.final.txt"));
    EXPECT_EQ(work.WorkNameEditText(1, true), QStringLiteral("folder.d"));
    EXPECT_EQ(work.WorkNameEditText(2, true), QStringLiteral("noext"));
}

TEST_F(WorkNameEdit, CommitAppendsTheExtensionAndMarksTheEntry) {
    work.entry(0).state = WorkStateUnchecked;
    work.entry(0).status = 5;
    EXPECT_FALSE(work.WorkNameEditCommit(0, QStringLiteral("report.final"), true));
    EXPECT_EQ(work.at(0).state, 0);
    EXPECT_TRUE(work.WorkNameEditCommit(0, QStringLiteral("summary"), true));
    EXPECT_EQ(work.currentName(0), QStringLiteral("summary.txt"));
    EXPECT_TRUE(work.historyLevel(0, 0).changed);
    EXPECT_EQ(work.at(0).state, 1);
    EXPECT_EQ(work.at(0).status, 0);
    // Folders are edited whole.
    EXPECT_TRUE(work.WorkNameEditCommit(1, QStringLiteral("renamed"), true));
    EXPECT_EQ(work.currentName(1), QStringLiteral("renamed"));
}

TEST_F(WorkNameEdit, CommitWritesTheLevelShownForALaggingEntry) {
    work.WorkAppendLevel([](int) { return QStringLiteral("step1.txt"); });
    work.entry(2).state = WorkStateUnchecked;
    work.WorkUndo();
    ASSERT_EQ(work.at(0).lag, 1);
    EXPECT_TRUE(work.WorkNameEditCommit(0, QStringLiteral("edited.txt"), false));
    EXPECT_EQ(work.historyLevel(0, 0).name, QStringLiteral("edited.txt"));
    EXPECT_EQ(work.historyLevel(0, 1).name, QStringLiteral("step1.txt"));
}

TEST_F(WorkNameEdit, Keys) {
    using R = WorkEditKeyResult;
    EXPECT_EQ(work.WorkNameEditKey(1, WorkEditKey::Enter, false, {}, 0, true).action, R::Commit);
    EXPECT_EQ(work.WorkNameEditKey(1, WorkEditKey::Escape, false, {}, 0, true).action, R::Cancel);
    EXPECT_EQ(work.WorkNameEditKey(1, WorkEditKey::Other, false, {}, 0, true).action, R::Pass);
    EXPECT_EQ(work.WorkNameEditKey(0, WorkEditKey::Up, false, QStringLiteral("x"), 0, true).action, R::Pass);
    EXPECT_EQ(work.WorkNameEditKey(2, WorkEditKey::Down, false, QStringLiteral("x"), 0, true).action,
              R::Pass);
    EXPECT_EQ(work.currentName(0), QStringLiteral("report.final.txt"));

    // Down with a changed text commits into the row and loads the next one.
    R down = work.WorkNameEditKey(0, WorkEditKey::Down, false, QStringLiteral("new"), 2, true);
    EXPECT_EQ(down.action, R::Move);
    EXPECT_EQ(down.result, -1);
    EXPECT_EQ(down.row, 1);
    EXPECT_EQ(down.text, QStringLiteral("folder.d"));
    EXPECT_EQ(down.caret, 0);
    EXPECT_EQ(work.currentName(0), QStringLiteral("new.txt"));

    // Up without a change writes nothing; Shift keeps the caret column.
    R up = work.WorkNameEditKey(2, WorkEditKey::Up, true, QStringLiteral("noext"), 4, true);
    EXPECT_EQ(up.action, R::Move);
    EXPECT_EQ(up.result, 0);
    EXPECT_EQ(up.row, 1);
    EXPECT_EQ(up.caret, 4);
    R upClamped = work.WorkNameEditKey(1, WorkEditKey::Up, true, QStringLiteral("folder.d"), 40, true);
    EXPECT_EQ(upClamped.text, QStringLiteral("new"));
    EXPECT_EQ(upClamped.caret, 3);
}

TEST(WorkNotifications, OneSignalPerBulkChange) {
    WorkListState work{QStringLiteral("en_US")};
    QSignalSpy spy(&work, &WorkListState::workListChanged);
    {
        WorkListUpdate update(work);
        for (int i = 0; i < 1000; ++i)
            work.WorkAdd(QStringLiteral("/d/"), EntryKind::File, 0, QString::number(i), QStringLiteral("1"),
                         {}, {}, false);
        EXPECT_EQ(spy.count(), 0);
    }
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.takeFirst().at(0).value<WorkListState::Changes>() & WorkListState::Membership);

    work.WorkAppendLevel([](int i) { return QString::number(i) + u'x'; });
    EXPECT_EQ(spy.count(), 1);
    work.WorkUndo();
    EXPECT_EQ(spy.count(), 2);
    work.setWorkSortCode(SortByNewName + 1);
    work.WorkSort(false);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).value<WorkListState::Changes>(), WorkListState::Changes(WorkListState::Order));
    // An undo with nothing to undo says nothing.
    work.WorkUndo();
    work.WorkUndo();
    EXPECT_EQ(spy.count(), 3);
}

TEST(WorkNotifications, GlobalUndoAllDropsSortMarkersEvenWithNothingToUndo) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"a", -1, "1"}, {"b", -1, "1"}});
    QSignalSpy spy(&work, &WorkListState::workListChanged);
    work.WorkUndoAll();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.takeFirst().at(0).value<WorkListState::Changes>() & WorkListState::SortMarkers);
    // The per-entry form leaves the column captions alone.
    work.entry(0).state = WorkStateUnchecked;
    work.WorkUndoAll();
    for (const QList<QVariant>& signal : spy)
        EXPECT_FALSE(signal.at(0).value<WorkListState::Changes>() & WorkListState::SortMarkers);
}

TEST(WorkNotifications, RevisionFollowsWhatTheChecksDependOn) {
    WorkListState work{QStringLiteral("en_US")};
    fill(work, {{"a", -1, "1"}, {"b", -1, "1"}});
    quint64 last = work.revision();
    auto advanced = [&] {
        const bool result = work.revision() > last;
        last = work.revision();
        return result;
    };
    work.WorkAppendLevel([](int i) { return i == 0 ? QStringLiteral("a2") : QStringLiteral("b"); });
    EXPECT_TRUE(advanced());
    work.entry(1).status = 4;
    work.WorkRevertEntry(1); // a check mark cleared: names unchanged
    EXPECT_FALSE(advanced());
    work.WorkRevertEntry(0);
    EXPECT_TRUE(advanced());
    work.WorkStoreSelection({{0, 0}}, 0);
    EXPECT_FALSE(advanced());
    EXPECT_TRUE(work.WorkMoveSelection(WorkMoveToEnd, 9));
    EXPECT_TRUE(advanced());
    EXPECT_TRUE(work.WorkNameEditCommit(0, QStringLiteral("q"), false));
    EXPECT_TRUE(advanced());
    work.entry(0).modifiedChanged = 1;
    work.notifyChanged(WorkListState::ChangeFlags);
    EXPECT_TRUE(advanced());
    work.WorkReset();
    EXPECT_TRUE(advanced());
}

TEST(WorkSize, FormatsWithCommaGroupingInEveryLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSizeText(0), QStringLiteral("0"));
    EXPECT_EQ(FormatSizeText(999), QStringLiteral("999"));
    EXPECT_EQ(FormatSizeText(1000), QStringLiteral("1,000"));
    EXPECT_EQ(FormatSizeText(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatSizeText(9223372036854775807LL), QStringLiteral("9,223,372,036,854,775,807"));
    EXPECT_EQ(FormatSizeText(-1234), QStringLiteral("-1,234"));
    EXPECT_EQ(FormatSizeText(-9223372036854775807LL - 1), QStringLiteral("-9,223,372,036,854,775,808"));
    QLocale::setDefault(saved);
}

TEST(WorkArchive, RevertGivesTheWholeInnerPathBack) {
    WorkListState work{QStringLiteral("en_US")};
    work.WorkAdd({}, EntryKind::File, 7, QStringLiteral("docs/2024/report.txt"), QStringLiteral("10"), {}, {},
                 false);
    ASSERT_EQ(work.at(0).path, QStringLiteral("docs/2024/report.txt"));
    work.WorkAppendLevel([](int) { return QStringLiteral("docs/2024/summary.txt"); });
    work.WorkRevertEntry(0);
    EXPECT_EQ(work.currentName(0), QStringLiteral("docs/2024/report.txt"));
    EXPECT_EQ(work.historyLevel(0, 0).name, QStringLiteral("docs/2024/report.txt"));

    // The same for an edit withdrawn at level 0.
    work.WorkUndoAll();
    ASSERT_TRUE(work.WorkNameEditCommit(0, QStringLiteral("x.txt"), false));
    work.WorkUndo();
    EXPECT_EQ(work.currentName(0), QStringLiteral("docs/2024/report.txt"));
    EXPECT_EQ(work.at(0).status, -1);
}

} // namespace
