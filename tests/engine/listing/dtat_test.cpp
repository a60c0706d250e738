// The date and attribute list: the take-in (times read once per work list,
// rows tied to their own work entries), cancelling it, the commit and key
// logic of the in-place editors, write-back and revert.

#include "engine/fs/filesystem.h"
#include "engine/worklist/dtatlist.h"
#include "engine/worklist/worklist.h"
#include "support.h"

#include <QSignalSpy>

namespace {

// 2021-03-04 05:06:07 UTC
constexpr qint64 KnownAccess = 1614834367;

class DtatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Work list: f1, folder d, f2 (unticked), f3, f4.
        for (const char* name : {"f1", "f2", "f3", "f4"})
            tree.file(name);
        tree.makeFolder("d");
        for (const char* name : {"f1", "f2", "f3", "f4"})
            setAccess(name, KnownAccess);
        fill();
    }

    void fill() {
        work.WorkReset();
        work.WorkAdd(tree.root(), EntryKind::File, 0, "f1", "0", "2020/01/01 10:00:00", "----", false);
        work.WorkAdd(tree.root(), EntryKind::Folder, 0, "d", "<DIR>", "2020/01/02 10:00:00", "----", false);
        work.WorkAdd(tree.root(), EntryKind::File, 0, "f2", "0", "2020/01/03 10:00:00", "----", false);
        work.WorkAdd(tree.root(), EntryKind::File, 0, "f3", "0", "2020/01/04 10:00:00", "-H--", false);
        work.WorkAdd(tree.root(), EntryKind::File, 0, "f4", "0", "2020/01/05 11:12:13", "---A", false);
        work.entry(2).state = WorkStateUnchecked;
    }

    void setAccess(const char* name, qint64 seconds) {
        FileSystem::TimeChange change;
        change.accessed = FileSystem::Time{seconds, 0};
        ASSERT_TRUE(FileSystem::writeTimes(tree.path(name), change)) << name;
    }

    QString createdText(const char* name) {
        FileSystem::Times times;
        EXPECT_TRUE(FileSystem::readTimes(tree.path(name), times));
        return times.created ? FileSystem::formatLocalTime(*times.created)
                             : QString::fromUtf16(WorkUnreadTime);
    }

    QStringList rowPaths() const {
        QStringList paths;
        for (const auto& row : dtat.DtatList())
            paths.append(row->path.mid(tree.root().size()));
        return paths;
    }

    TempTree tree;
    WorkListState work;
    DtatListState dtat{work};
    RecordingProgress progress;
};

TEST_F(DtatTest, ImportBuildsOneRowPerTickedEntryTiedToItsWorkEntry) {
    EXPECT_TRUE(dtat.DtatImport(true, progress));
    EXPECT_EQ(rowPaths(), QStringList({"f1", "d", "f3", "f4"}));
    const int workIndexes[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dtat.at(i).workIndex, workIndexes[i]);
        EXPECT_EQ(dtat.at(i).status, -1);
        EXPECT_TRUE(dtat.at(i).message.isEmpty());
    }
    EXPECT_EQ(dtat.rowState(0), 1);
    EXPECT_EQ(dtat.rowState(1), 4); // a folder in date mode is out of every date edit
    EXPECT_EQ(dtat.at(1).kind, EntryKind::Folder);

    const QString accessed = FileSystem::formatLocalTime(FileSystem::Time{KnownAccess, 0});
    const TLISTDATADTAT& f3 = dtat.at(2);
    EXPECT_EQ(f3.accessedDate + u' ' + f3.accessedTime, accessed);
    EXPECT_EQ(f3.createdDate + u' ' + f3.createdTime, createdText("f3"));
    EXPECT_EQ(f3.modifiedDate, "2020/01/04");
    EXPECT_EQ(f3.modifiedTime, "10:00:00");
    EXPECT_EQ(f3.attributes, "-H--");
    EXPECT_EQ(work.at(3).accessed, accessed); // the times went into the work entries
    EXPECT_EQ(work.at(2).accessed, accessed); // unticked entries are read too
    EXPECT_TRUE(dtat.timesRead());
    EXPECT_EQ(progress.labels, QStringList({"ファイル日時取得", "ファイル日時属性取込"}));

    // In attribute mode a folder is an ordinary row.
    EXPECT_TRUE(dtat.DtatImport(false, progress));
    EXPECT_EQ(dtat.rowState(1), 1);
}

TEST_F(DtatTest, TimesAreReadOncePerWorkList) {
    EXPECT_TRUE(dtat.DtatImport(true, progress));
    const QString first = work.at(0).accessed;
    setAccess("f1", KnownAccess + 3600);

    progress = RecordingProgress();
    EXPECT_TRUE(dtat.DtatImport(true, progress));
    EXPECT_EQ(work.at(0).accessed, first); // not read again
    EXPECT_EQ(progress.labels, QStringList({"ファイル日時属性取込"}));

    fill(); // a new work list
    EXPECT_FALSE(dtat.timesRead());
    EXPECT_TRUE(dtat.DtatImport(true, progress));
    EXPECT_EQ(work.at(0).accessed, FileSystem::formatLocalTime(FileSystem::Time{KnownAccess + 3600, 0}));
}

TEST_F(DtatTest, ATimeTheUserChangedIsNotReadOver) {
    work.entry(0).accessed = QStringLiteral("1999/09/09 09:09:09");
    work.entry(0).accessedChanged = 1;
    work.entry(2).setPath(QStringLiteral("inner/f2"), 0); // an archive entry: nothing on disk
    EXPECT_TRUE(dtat.DtatImport(true, progress));
    EXPECT_EQ(work.at(0).accessed, "1999/09/09 09:09:09");
    EXPECT_EQ(work.at(2).accessed, QString::fromUtf16(WorkUnreadTime));
}

TEST_F(DtatTest, CancelWhileReadingBuildsNoRowAndReadsAgainNextTime) {
    progress.cancelFrom = 2; // after the first entry was read
    EXPECT_FALSE(dtat.DtatImport(true, progress));
    EXPECT_EQ(dtat.count(), 0);
    EXPECT_FALSE(dtat.timesRead());
    EXPECT_NE(work.at(0).accessed, QString::fromUtf16(WorkUnreadTime));
    EXPECT_EQ(work.at(1).accessed, QString::fromUtf16(WorkUnreadTime));
}

TEST_F(DtatTest, CancelWhileBuildingKeepsTheRowsBuilt) {
    dtat.setTimesRead(true);
    progress.cancelFrom = 3; // asked before each entry: the third question stops
    EXPECT_FALSE(dtat.DtatImport(true, progress));
    EXPECT_EQ(rowPaths(), QStringList({"f1", "d"}));
}

TEST_F(DtatTest, AttributeCommit) {
    dtat.setTimesRead(true);
    dtat.DtatImport(false, progress);
    struct Case {
        QString text;
        bool changed;
    };
    const Case cases[] = {
        {"----", false}, // row 0 holds "----"
        {"-H-A", true},   {"SHRA", true},  {"x---", false},
        {"---", false},   {"A---", false}, // a letter at another letter's position
        {"-----", false},
    };
    for (const Case& c : cases) {
        const QString before = dtat.at(0).attributes;
        EXPECT_EQ(dtat.DtatAttrEditCommit(0, c.text), c.changed) << c.text.toStdString();
        EXPECT_EQ(dtat.at(0).attributes, c.changed ? c.text : before) << c.text.toStdString();
    }
    EXPECT_FALSE(dtat.DtatAttrEditCommit(9, "SHRA"));
}

TEST_F(DtatTest, DateAndTimeCommit) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress);
    const QDateTime value(QDate(2024, 5, 6), QTime(7, 8, 9));
    struct Case {
        int row;
        int subItem;
        QDateTime value;
        bool changed;
        QString cell;
    };
    const Case cases[] = {
        {0, 5, value, true, "07:08:09"},   // modified time
        {0, 5, value, false, "07:08:09"},  // the same again
        {0, 4, value, true, "2024/05/06"}, // modified date
        {0, 2, value, true, "2024/05/06"}, // created date
        {0, 7, value, true, "07:08:09"},   // accessed time
        {0, 3, QDateTime(), false, {}},    // no valid value: nothing written
        {0, 8, value, false, "----"},      // not a date or time cell
        {7, 5, value, false, {}},          // no such row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dtat.DtatDateEditCommit(c.row, c.subItem, c.value), c.changed) << c.row << '/' << c.subItem;
        if (!c.cell.isNull()) {
            EXPECT_EQ(*dtat.at(c.row).field(c.subItem), c.cell) << c.row << '/' << c.subItem;
        }
    }
}

TEST_F(DtatTest, AttributeEditorKeys) {
    dtat.setTimesRead(true);
    dtat.DtatImport(false, progress); // rows f1 "----", d "----", f3 "-H--", f4 "---A"
    using A = DtatEditKeyResult;
    struct Case {
        int row;
        DtatEditKey key;
        QString text;
        int caret;
        A::Action action;
        int changedRow;
        int toRow;
        QString toText;
    };
    const Case cases[] = {
        {0, DtatEditKey::Backspace, "S---", 0, A::Swallow, -1, -1, {}},
        {0, DtatEditKey::Delete, "S---", 0, A::Swallow, -1, -1, {}},
        {0, DtatEditKey::Enter, "S---", 0, A::Commit, -1, -1, {}},
        {0, DtatEditKey::Escape, "S---", 0, A::Cancel, -1, -1, {}},
        {0, DtatEditKey::Other, "S---", 0, A::Pass, -1, -1, {}},
        {0, DtatEditKey::Up, "S---", 0, A::Swallow, -1, -1, {}},   // first row: stays
        {3, DtatEditKey::Down, "S---", 0, A::Swallow, -1, -1, {}}, // last row: stays
        {1, DtatEditKey::Down, "----", 2, A::Move, -1, 2, "-H--"}, // unchanged
        {2, DtatEditKey::Down, "-HR-", 2, A::Move, 2, 3, "---A"},  // written into the row left
        {3, DtatEditKey::Up, "S--A", 3, A::Move, 3, 2, "-HR-"},
    };
    for (const Case& c : cases) {
        const QString before = dtat.at(c.row).attributes;
        const A result = dtat.DtatAttrEditKey(c.row, c.key, c.text, c.caret);
        const std::string what = std::to_string(c.row) + "/" + std::to_string(int(c.key));
        EXPECT_EQ(result.action, c.action) << what;
        EXPECT_EQ(result.changedRow, c.changedRow) << what;
        if (c.action == A::Move) {
            EXPECT_EQ(result.row, c.toRow) << what;
            EXPECT_EQ(result.text, c.toText) << what;
            EXPECT_EQ(result.caret, c.caret) << what;
        }
        EXPECT_EQ(dtat.at(c.row).attributes, c.changedRow >= 0 ? c.text : before) << what;
    }
}

// What a typed character does in the attribute editor.
TEST(DtatAttrTyped, LettersSetTheirPlacesAndTheBlankAndMinusActAtTheCaret) {
    const struct {
        const char* text;
        int caret;
        char16_t typed;
        bool handled;
        const char* after;
        int caretAfter;
    } cases[] = {
        {"----", 0, u'R', true, "--R-", 3}, // a letter goes to its own place
        {"----", 3, u'r', true, "--R-", 3}, // either case
        {"--R-", 2, u'R', true, "--R-", 3}, // set, not toggled
        {"----", 0, u'S', true, "S---", 1}, {"S---", 1, u'A', true, "S--A", 4},
        {"SHRA", 1, u'-', true, "S-RA", 2},                                  // "-" clears the caret's place
        {"----", 0, u'-', true, "----", 1}, {"SHRA", 4, u'-', false, "", 0}, // no place after the last
        {"--R-", 2, u' ', true, "----", 3},                                  // the blank toggles
        {"----", 2, u' ', true, "--R-", 3}, {"SHRA", 4, u' ', false, "", 0},
        {"----", 0, u'X', false, "", 0},    {"----", 0, u'1', false, "", 0},
        {"-", 0, u'A', true, "---A", 4}, // a short text is filled with "-"
    };
    for (const auto& c : cases) {
        const DtatAttrTyping typed = DtatAttrTyped(QString::fromLatin1(c.text), c.caret, QChar(c.typed));
        const std::string what = std::string(c.text) + " " + char(c.typed) + " at " + std::to_string(c.caret);
        EXPECT_EQ(typed.handled, c.handled) << what;
        if (!c.handled)
            continue;
        EXPECT_EQ(typed.text, QString::fromLatin1(c.after)) << what;
        EXPECT_EQ(typed.caret, c.caretAfter) << what;
    }
}

TEST_F(DtatTest, DateEditorKeys) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress); // rows f1, d (folder), f3, f4
    using A = DtatEditKeyResult;
    const QDateTime value(QDate(2022, 2, 2), QTime(22, 22, 22));

    EXPECT_EQ(dtat.DtatDateEditKey(0, 5, DtatEditKey::Enter, value).action, A::Commit);
    EXPECT_EQ(dtat.DtatDateEditKey(0, 5, DtatEditKey::Escape, value).action, A::Cancel);
    EXPECT_EQ(dtat.DtatDateEditKey(0, 5, DtatEditKey::Delete, value).action, A::Pass);
    EXPECT_EQ(dtat.DtatDateEditKey(0, 5, DtatEditKey::Other, value).action, A::Pass);
    EXPECT_EQ(dtat.at(0).modifiedTime, "10:00:00"); // none of these wrote anything

    // Up on the first row and Down on the last leave the editor where it is.
    A result = dtat.DtatDateEditKey(0, 4, DtatEditKey::Up, value);
    EXPECT_EQ(result.action, A::Swallow);
    EXPECT_EQ(result.changedRow, -1);
    EXPECT_EQ(dtat.at(0).modifiedDate, "2020/01/01");
    EXPECT_EQ(dtat.DtatDateEditKey(3, 4, DtatEditKey::Down, value).action, A::Swallow);

    // Down onto the folder row: the value lands in the row left, the editor closes.
    result = dtat.DtatDateEditKey(0, 5, DtatEditKey::Down, value);
    EXPECT_EQ(result.action, A::Close);
    EXPECT_EQ(result.changedRow, 0);
    EXPECT_EQ(result.row, 1);
    EXPECT_EQ(dtat.at(0).modifiedTime, "22:22:22");

    // Between two files the picker moves and takes the neighbour's value.
    result = dtat.DtatDateEditKey(2, 5, DtatEditKey::Down, QDateTime(QDate(2020, 1, 4), QTime(10, 0, 0)));
    EXPECT_EQ(result.action, A::Move);
    EXPECT_EQ(result.changedRow, -1); // unchanged
    EXPECT_EQ(result.row, 3);
    EXPECT_EQ(result.date, QDate(2020, 1, 5));
    EXPECT_EQ(result.time, QTime(11, 12, 13));

    result = dtat.DtatDateEditKey(3, 4, DtatEditKey::Up, value);
    EXPECT_EQ(result.action, A::Move);
    EXPECT_EQ(result.changedRow, 3);
    EXPECT_EQ(dtat.at(3).modifiedDate, "2022/02/02");
    EXPECT_EQ(result.date, QDate(2020, 1, 4));
    EXPECT_FALSE(result.time.isValid()); // a date cell
}

// A row's tick is its own; what it shows follows the mode and its kind.
// Switching modes back and forth, and editing a folder's attributes in date
// mode, never leave a folder row in a state no mode can show.
TEST_F(DtatTest, TicksSurviveModeSwitchesAndEdits) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress);      // rows f1, d, f3, f4
    EXPECT_FALSE(dtat.DtatToggleTick(1)); // locked in date mode
    EXPECT_TRUE(dtat.DtatToggleTick(0));
    EXPECT_EQ(dtat.rowState(0), 0);
    dtat.row(0).message = QStringLiteral("bad text");
    dtat.DtatMarkEdited(0); // editing ticks the row
    EXPECT_EQ(dtat.rowState(0), 1);
    EXPECT_EQ(dtat.at(0).status, 0);
    EXPECT_TRUE(dtat.at(0).message.isEmpty());

    dtat.DtatSetDateMode(false);
    EXPECT_TRUE(dtat.DtatToggleTick(1));
    EXPECT_EQ(dtat.rowState(1), 0);
    dtat.DtatSetDateMode(true);
    EXPECT_EQ(dtat.rowState(1), 3);
    dtat.DtatMarkEdited(1); // the attribute cell of a folder row in date mode
    EXPECT_EQ(dtat.rowState(1), 4);
    EXPECT_FALSE(dtat.rowActive(1));
    for (const bool dateMode : {false, true, false}) {
        dtat.DtatSetDateMode(dateMode);
        EXPECT_EQ(dtat.rowState(1), dateMode ? 4 : 1);
    }

    // The select-check cycle leaves locked rows alone.
    dtat.DtatSetDateMode(true);
    dtat.DtatStoreSelection({{0, 0}});
    dtat.DtatCycleSelectCheck(CycleFollowSelection);
    EXPECT_EQ(dtat.rowState(0), 1);
    EXPECT_EQ(dtat.rowState(1), 4);
    EXPECT_EQ(dtat.rowState(2), 0);
}

TEST_F(DtatTest, ColumnOperations) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress);                        // rows f1, d, f3, f4
    dtat.DtatToggleTick(3);                                 // f4 takes no part
    dtat.row(0).createdDate = QStringLiteral("0000/00/00"); // never read
    dtat.row(2).createdDate = QStringLiteral("2019/05/06"); // read

    // "直接指定": active rows only; a time never goes under an unread date.
    EXPECT_EQ(dtat.DtatSetColumn(5, QStringLiteral("08:09:10")), 2);
    EXPECT_EQ(dtat.at(0).modifiedTime, "08:09:10");
    EXPECT_EQ(dtat.at(1).modifiedTime, "10:00:00"); // folder
    EXPECT_EQ(dtat.at(3).modifiedTime, "11:12:13"); // unticked
    EXPECT_EQ(dtat.DtatSetColumn(3, QStringLiteral("01:02:03")), 1);
    EXPECT_NE(dtat.at(0).createdTime, "01:02:03");
    EXPECT_EQ(dtat.at(2).status, 0);

    // "選択統一": nothing without a selection or from an unread date.
    EXPECT_EQ(dtat.DtatUnifyColumn(4), -1);
    dtat.DtatStoreSelection({{0, 0}});
    EXPECT_EQ(dtat.DtatUnifyColumn(2), -1);
    EXPECT_EQ(dtat.DtatUnifyColumn(4), 1);
    EXPECT_EQ(dtat.at(2).modifiedDate, "2020/01/01");

    // "外部エディタ": line k to the k-th active row; a bad line marks only its row.
    EXPECT_EQ(dtat.DtatColumnTexts(4), QStringList({"2020/01/01", "2020/01/01"}));
    dtat.row(2).message = QStringLiteral("x");
    EXPECT_EQ(dtat.DtatApplyColumnLines(4, {"2021/13/01", "2021/2/3"}), 2);
    EXPECT_EQ(dtat.at(0).status, 4);
    EXPECT_EQ(dtat.at(0).message, "2021/13/01");
    EXPECT_EQ(dtat.at(0).modifiedDate, "2020/01/01");
    EXPECT_EQ(dtat.at(2).modifiedDate, "2021/02/03");
    EXPECT_TRUE(dtat.at(2).message.isEmpty());
    // A line added or taken away would shift every later row: nothing changes.
    for (const QStringList& lines : {QStringList{"7:8:9"}, QStringList{"1:1:1", "7:8:9", "8:9:10"},
                                     QStringList{"", "7:8:9", "8:9:10"}}) {
        EXPECT_EQ(dtat.DtatApplyColumnLines(5, lines), -1) << lines.join(u'|').toStdString();
        EXPECT_EQ(dtat.at(0).modifiedTime, "08:09:10");
        EXPECT_EQ(dtat.at(2).modifiedTime, "08:09:10");
    }
    // Empty lines at the very end do not count.
    EXPECT_EQ(dtat.DtatApplyColumnLines(5, {"7:8:9", "08:09:10", "", ""}), 1);
    EXPECT_EQ(dtat.at(0).modifiedTime, "07:08:09");
    EXPECT_EQ(dtat.at(2).modifiedTime, "08:09:10");

    // Attributes: every ticked row, folders included.
    dtat.DtatSetDateMode(false);
    EXPECT_EQ(dtat.DtatSetAttributes(QStringLiteral("-H--"), false), 2);
    EXPECT_EQ(dtat.at(0).attributes, "-H--");
    EXPECT_EQ(dtat.at(1).attributes, "-H--");
    EXPECT_EQ(dtat.at(2).attributes, "-H--");
    EXPECT_EQ(dtat.DtatSetAttributes(QStringLiteral("S---"), true), 3);
    EXPECT_EQ(dtat.at(2).attributes, "SH--"); // merge never removes
    dtat.row(3).attributes = QStringLiteral("---A");
    dtat.DtatStoreSelection({{3, 3}});
    EXPECT_EQ(dtat.DtatUnifyAttributes(true), 3);
    EXPECT_EQ(dtat.at(0).attributes, "SH-A");
    EXPECT_EQ(dtat.DtatUnifyAttributes(false), 3);
    EXPECT_EQ(dtat.at(0).attributes, "---A");
}

// A picker never moves onto a time that was never read, and such a time is
// never written back.
TEST_F(DtatTest, UnreadTimesAreNeitherEditedNorWritten) {
    dtat.setTimesRead(true);
    dtat.DtatImport(false, progress); // rows f1, d, f3, f4
    dtat.row(2).createdDate = QStringLiteral("0000/00/00");
    dtat.row(2).createdTime = QStringLiteral("00:00:00");
    const QDateTime value(QDate(2020, 1, 1), QTime(1, 2, 3));
    EXPECT_EQ(dtat.DtatDateEditKey(3, 3, DtatEditKey::Up, value).action, DtatEditKeyResult::Close);
    dtat.row(2).createdTime = QStringLiteral("12:00:00");
    dtat.DtatMarkEdited(2);
    work.entry(3).created = QString::fromUtf16(WorkUnreadTime);
    EXPECT_EQ(dtat.DtatWriteBack(progress), 0);
    EXPECT_EQ(work.at(3).createdChanged, 0);
}

// Rows follow their own entries when the work list is sorted, and rows of
// entries that went are dropped.
TEST_F(DtatTest, RowsFollowTheirEntries) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress); // rows f1, d, f3, f4 over entries 0, 1, 3, 4
    work.setWorkSortCode(1);         // path, descending
    work.WorkSort(false);            // d first (folders first), then f4, f3, f2, f1
    EXPECT_EQ(dtat.at(0).workIndex, 4);
    EXPECT_EQ(dtat.at(2).workIndex, 2);
    QSignalSpy changed(&dtat, &DtatListState::dtatListChanged);
    work.WorkRemoveIf([](const TLISTDATAWORK& e) { return e.path.endsWith(u"f3"); });
    work.notifyChanged(WorkListState::Membership);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rowPaths(), QStringList({"f1", "d", "f4"}));
    work.WorkReset();
    EXPECT_EQ(dtat.count(), 0);
}

TEST_F(DtatTest, WriteBackAndRevertUseEachRowsOwnWorkEntry) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress); // rows f1, d, f3, f4 over entries 0, 1, 3, 4
    const quint64 revision = work.revision();

    ASSERT_TRUE(dtat.DtatDateEditCommit(2, 5, QDateTime(QDate(2020, 1, 4), QTime(12, 0, 0))));
    dtat.DtatMarkEdited(2);
    ASSERT_TRUE(dtat.DtatAttrEditCommit(3, "S--A"));
    dtat.DtatMarkEdited(3);
    dtat.DtatMarkEdited(0); // marked, but nothing differs

    progress = RecordingProgress();
    EXPECT_EQ(dtat.DtatWriteBack(progress), 2);
    EXPECT_EQ(progress.labels, QStringList({"ファイル日時/属性設定"}));
    EXPECT_EQ(progress.steps, std::vector<int>({1, 2, 3, 4}));
    EXPECT_GT(work.revision(), revision);

    const TLISTDATAWORK& f2 = work.at(2); // unticked, between the rows: untouched
    EXPECT_EQ(f2.modified, "2020/01/03 10:00:00");
    EXPECT_EQ(f2.status, -1);
    const TLISTDATAWORK& f3 = work.at(3);
    EXPECT_EQ(f3.modified, "2020/01/04 12:00:00");
    EXPECT_EQ(f3.modifiedChanged, 1);
    EXPECT_EQ(f3.createdChanged, 0);
    EXPECT_EQ(f3.attributesChanged, 0);
    EXPECT_EQ(f3.status, 0);
    const TLISTDATAWORK& f4 = work.at(4);
    EXPECT_EQ(f4.attributes, "S--A");
    EXPECT_EQ(f4.attributesChanged, 1);
    EXPECT_EQ(f4.modifiedChanged, 0);
    EXPECT_EQ(work.at(0).status, -1);
    EXPECT_FALSE(work.at(0).hasChangeFlag());

    // Revert takes the texts from the row's own entry again.
    dtat.DtatAttrEditCommit(2, "SHRA");
    dtat.row(2).message = QStringLiteral("x");
    EXPECT_TRUE(dtat.DtatRevertRow(2));
    EXPECT_EQ(dtat.at(2).attributes, "-H--");
    EXPECT_EQ(dtat.at(2).modifiedTime, "12:00:00");
    EXPECT_EQ(dtat.at(2).status, -1);
    EXPECT_TRUE(dtat.at(2).message.isEmpty());

    // A row whose entry is no longer the one it was built from is left alone.
    work.entry(4).setPath(tree.path("moved"), tree.path("moved").lastIndexOf(u'/') + 1);
    EXPECT_FALSE(dtat.DtatRevertRow(3));
    EXPECT_EQ(dtat.DtatWriteBack(progress), 0);
    EXPECT_EQ(work.at(4).attributes, "S--A");
}

TEST_F(DtatTest, ClearEmptiesTheListAndTellsTheView) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress);
    QSignalSpy changed(&dtat, &DtatListState::dtatListChanged);
    dtat.DtatClear(true);
    EXPECT_EQ(dtat.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dtat.DtatStoreSelection({{0, 3}}), -1);
}

TEST_F(DtatTest, StoreSelection) {
    dtat.setTimesRead(true);
    dtat.DtatImport(true, progress);
    EXPECT_EQ(dtat.DtatStoreSelection({{2, 3}}), 2);
    EXPECT_FALSE(dtat.at(0).selected);
    EXPECT_TRUE(dtat.at(2).selected);
    EXPECT_TRUE(dtat.at(3).selected);
    EXPECT_EQ(dtat.DtatStoreSelection({}), -1);
    EXPECT_FALSE(dtat.at(2).selected);
}

} // namespace
