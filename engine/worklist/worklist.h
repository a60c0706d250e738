#pragma once

// The work list: one TLISTDATAWORK per file or folder taken from the File
// page, each with its own name history, and the operations that step the
// whole list or single entries back and forth through that history.
//
// Everything runs on the user-interface thread. The views only display the
// records; they learn about changes through WorkListState::workListChanged,
// emitted once per operation (or once per WorkListUpdate batch), never per row.

#include "engine/parallel/parallel.h"
#include "engine/worklist/packedtext.h"
#include "engine/worklist/rowselection.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A file or a folder: the kind of a listed row, a work entry, a date and
// attribute row and an execution entry.
enum class EntryKind : int { File = -1, Folder = 1 };

// The check state of a work entry (TLISTDATAWORK::state), also the index of
// its state icon. A folder taken while folders are excluded is raised by
// WorkStateExcludedRaise; states above WorkStateChecked are never converted,
// toggled or edited.
enum WorkEntryState : int {
    WorkStateUnchecked = 0,
    WorkStateChecked = 1,
    WorkStateExcludedUnchecked = 3,
    WorkStateExcludedChecked = 4,
};
inline constexpr int WorkStateExcludedRaise = 3;

// The status of a work entry (TLISTDATAWORK::status), also the index of its
// item icon: unchanged, changed, or a finding copied back from a failed check.
enum WorkEntryStatus : int {
    WorkStatusUnchanged = -1,
    WorkStatusChanged = 0,
};

// The findings of the check: the status of an execution entry after a
// finding, copied back into the status of its work entry.
enum CheckFinding : int {
    FindingError = 4,
    FindingForced = 5,   // a forced change: the rename goes through a temporary name
    FindingConflict = 6, // the target exists on disk, or (ChkSJIS 1) a name Shift-JIS cannot show
    FindingWarning = 7,
};

// Whether a status is a finding of the check.
inline constexpr bool IsCheckFinding(int status) {
    return status >= FindingError;
}

// One level of an entry's name history: the name after some number of steps,
// and whether the step that made it (or an earlier one) changed the name.
class NameCollation;
class WorkNameHistory;
struct WorkHistoryLevel {
    QString name;
    bool changed = false;

    friend bool operator==(const WorkHistoryLevel&, const WorkHistoryLevel&) = default;
};

// One work-list entry.
struct TLISTDATAWORK {
    bool selected = false; // copy of the view row's selection (WorkStoreSelection)
    bool focused = false;  // copy of the view row's focus
    // Non-zero when a new time or new attributes were set; kept beside the
    // other small members so that an entry takes no padding.
    qint8 createdChanged = 0;
    qint8 modifiedChanged = 0;
    qint8 accessedChanged = 0;
    qint8 attributesChanged = 0;

private:
    // Where the name on disk starts in `path` (the length of its folder
    // part), or FarNameStart for a folder part too long to count here.
    static constexpr quint16 FarNameStart = 0xFFFF;
    quint16 nameStart_ = 0;

public:
    // Check state (WorkEntryState): 1 checked, 0 unchecked; a folder taken
    // while folders are excluded has 3 added (3 unchecked, 4 checked).
    WorkEntryState state = WorkStateChecked;
    // WorkEntryStatus: -1 unchanged, 0 changed; 4 to 7 (CheckFinding) are
    // marks copied from a failed check.
    int status = WorkStatusUnchanged;
    EntryKind kind = EntryKind::File;
    int archiveIndex = 0; // number of the entry in the archive listing; 0 outside archives
    int sortIndex = 0;    // position before the last sort (tie-break of sorts)
    int groupMark = -1;   // -1 none, 3 group start
    // Where the work list keeps this entry's name history (WorkListState::history):
    // level i is the name after i steps, level 0 the name on disk.
    quint32 historySlot = 0;
    // Levels by which this entry was undone on its own (0 <= lag <= HistoryStep).
    int lag = 0;
    // Folder (with trailing "/") + name on disk; for an archive entry the
    // folder part is empty, so this is the entry's path inside the archive.
    // It is changed through setPath or setDiskName, which keep the place
    // where its name starts.
    QString path;
    PackedText size;       // "<DIR>" for folders, else FormatSizeText of the byte count
    PackedText created;    // "yyyy/mm/dd hh:nn:ss"; WorkUnreadTime until read
    PackedText modified;   // "yyyy/mm/dd hh:nn:ss" (archive entries: the plug-in's text)
    PackedText accessed;   // as created
    PackedText attributes; // "SHRA", each letter "-" when absent

    // The name on disk, the part of `path` after its folder (for an archive
    // entry its whole inner path): what a revert writes back into level 0.
    // The name is not kept a second time: it is valid while `path` is.
    QStringView diskName() const { return QStringView(path).sliced(diskNameStart()); }
    qsizetype diskNameStart() const {
        return nameStart_ != FarNameStart ? nameStart_ : path.lastIndexOf(u'/') + 1;
    }
    // A new path whose name on disk starts at `nameStart` (0 for an archive
    // entry, else the length of the folder part with its "/").
    void setPath(QString newPath, qsizetype nameStart) {
        path = std::move(newPath);
        nameStart_ = nameStart < FarNameStart ? static_cast<quint16>(nameStart) : FarNameStart;
    }
    // Puts `name` in place of the name on disk; the folder part stays. The
    // path changes in place, and only when the name differs.
    void setDiskName(QStringView name) {
        if (diskName() == name)
            return;
        path.truncate(diskNameStart());
        path.append(name);
    }

    // Any of the four change flags (times, attributes) set.
    bool hasChangeFlag() const {
        return createdChanged != 0 || modifiedChanged != 0 || accessedChanged != 0 || attributesChanged != 0;
    }
};

// 104 bytes: with the allocator's header an entry fills a 112-byte block.
static_assert(sizeof(TLISTDATAWORK) == 104);

// The time text of a time not read yet.
inline constexpr char16_t WorkUnreadTime[] = u"0000/00/00 00:00:00";

// A byte count with "," between groups of three digits and no decimals
// ("1,234,567"), the same whatever the locale, so that sorting by size can
// rely on the separator.
QString FormatSizeText(qint64 bytes);

// WorkMoveSelection's first argument.
inline constexpr int WorkMoveToEnd = -1;  // y != 0: to the last row, y == 0: to the first row
inline constexpr int WorkMoveOneRow = -2; // y == 1: one row up, else one row down
inline constexpr int WorkMoveOntoRow = 0; // y: the row under the drop point (-1 none)

// Keys that the in-place new-name editor hands to WorkNameEditKey.
enum class WorkEditKey { Enter, Escape, Up, Down, Other };

// What the editor must do after WorkNameEditKey.
struct WorkEditKeyResult {
    enum Action {
        Pass,   // not ours: let the key through
        Commit, // run the editor's exit handler (WorkNameEditCommit), key swallowed
        Cancel, // hide the editor without committing, key swallowed
        Move,   // the edit was committed into the old row (see result); move the
                // editor to `row`, load `text`, caret at `caret`; key swallowed
    };
    Action action = Pass;
    // Move: +1 after Up, -1 after Down when the old row got a new name, else 0
    // (the committed row relative to the new one).
    int result = 0;
    int row = -1;
    QString text;
    int caret = 0;
};

// The work-list module state and its operations.
class WorkListState : public QObject {
    Q_OBJECT
public:
    // What an operation changed; several flags per notification.
    enum Change {
        Membership = 0x01,  // entries added or removed: the view's row count changed
        Order = 0x02,       // entries moved or sorted
        Names = 0x04,       // current names or history levels changed
        Checks = 0x08,      // check states (state) changed
        ChangeFlags = 0x10, // time or attribute change flags, times, attributes
        Status = 0x20,      // status icons or group marks only
        Counters = 0x40,    // HistoryStep, RedoSteps or PendingSteps: new WorkColumnCaption
        Reset = 0x80,       // WorkReset: the controls that depend on the list go back to their start
        SortMarkers = 0x100 // the sort markers of the column captions are dropped
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    using List = std::vector<std::unique_ptr<TLISTDATAWORK>>;

    // collationLocale: the ICU locale of the sort ("ja_JP", "en_US"); empty
    // means the system locale.
    explicit WorkListState(const QString& collationLocale = {}, QObject* parent = nullptr);
    ~WorkListState() override;

    // --- reading -------------------------------------------------------------
    const List& WorkList() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    const TLISTDATAWORK& at(int index) const { return *list_[static_cast<size_t>(index)]; }
    // Direct access for code that edits fields of an entry (checks, group
    // marks, times); it must call notifyChanged afterwards.
    TLISTDATAWORK& entry(int index) { return *list_[static_cast<size_t>(index)]; }

    int HistoryStep() const { return historyStep_; }
    int RedoSteps() const { return redoSteps_; }
    int PendingSteps() const { return pendingSteps_; }
    int WorkSortCode() const { return sortCode_; }
    void setWorkSortCode(int code) { sortCode_ = code; }

    // The entry's current name, level HistoryStep - lag of its history, and
    // whether that level is marked changed.
    QString currentName(int index) const;
    bool currentChanged(int index) const;
    // The current name without a copy: valid until the list next changes.
    QStringView currentNameView(int index) const;
    // The current name for a converter. While WorkAppendLevel converts, the
    // text is not copied and stays valid only until that step is made (the
    // step compares and keeps what the converter returns at once); at any
    // other time it is currentName, a text of its own (a preview may keep it).
    QString peekCurrentName(int index) const;
    static int currentLevel(const TLISTDATAWORK& entry, int historyStep) { return historyStep - entry.lag; }

    // The name history of every entry holds HistoryStep + RedoSteps + 1 levels.
    int levelCount() const { return historyStep_ + redoSteps_ + 1; }
    // One level of an entry's history (0 <= level < levelCount()), and
    // whether it is marked changed.
    WorkHistoryLevel historyLevel(int index, int level) const;
    bool levelChanged(int index, int level) const { return levelChanged(at(index), level); }
    // Every level of an entry's history, oldest first.
    QList<WorkHistoryLevel> history(int index) const;
    // Whether the level keeps the name of the level below without a copy of
    // its own (a step or a commit that left the name as it was).
    bool levelSharesName(int index, int level) const;

    // Increases on every change of membership, order, names, checks or change
    // flags (not on status marks or selection): a check is valid for one revision.
    quint64 revision() const { return revision_; }

    // Records a change made through entry() and notifies the views (once per
    // WorkListUpdate batch when one is open).
    void notifyChanged(Changes changes);

    // --- the operations ------------------------------------------------------
    // Appends one entry at level 0. folderExclusion: folders are excluded at
    // the moment ("フォルダ対象外"), so a folder gets state 4. A take of many
    // entries wraps its loop in a WorkListUpdate so that the view hears of it once.
    void WorkAdd(const QString& folder, EntryKind kind, int archiveIndex, const QString& name,
                 const PackedText& size, const PackedText& modified, const PackedText& attributes,
                 bool folderExclusion);
    // WorkAdd in two halves: the entry as WorkAdd makes it, outside any list,
    // and appending such an entry. The name comes in two parts that are
    // joined (a listed row keeps its extension apart), so that no text is
    // made for it beside the entry's path.
    static std::unique_ptr<TLISTDATAWORK> WorkMakeEntry(const QString& folder, EntryKind kind,
                                                        int archiveIndex, QStringView name,
                                                        QStringView extension, const PackedText& size,
                                                        const PackedText& modified,
                                                        const PackedText& attributes, bool folderExclusion);
    void WorkAddEntry(std::unique_ptr<TLISTDATAWORK> entry);
    // Makes room for `count` entries in all, so that a large take appends
    // without growing the list again and again.
    void WorkReserve(int count);
    // Empties the list and the history (Reset notification).
    void WorkReset();
    // Frees every entry; keepList true empties the list for reuse and notifies,
    // false is the silent clear of shut-down.
    void WorkClear(bool keepList);
    // True when no entry has state 0 (also for an empty list).
    bool WorkAllChecked() const;
    // The entries whose state is not 0 (the status bar's first count).
    int WorkCheckedCount() const;

    // The Edit menu's undo, undo all and redo: the global form when every
    // entry is checked, else the per-entry form for the checked entries.
    void WorkUndo();
    void WorkUndoAll();
    void WorkRedo();
    void WorkUndoGlobal();
    void WorkUndoItems();
    void WorkUndoAllGlobal();
    void WorkUndoAllItems();
    void WorkRedoGlobal();
    void WorkRedoItems();

    // Gives one entry its name on disk again at every level up to
    // HistoryStep; on a check mark (status 4 or more) only clears the mark.
    void WorkRevertEntry(int index);

    // Writes `name` into the entry's current level, marked changed, with
    // status 0, when it differs from the current name; true when it did.
    // The caller notifies (Names | Status).
    bool WorkReplaceCurrentName(int index, const QString& name);

    // The entry now has `name` on disk: its path takes that name in its
    // folder, and level 0 becomes that name, unchanged, and with everyLevel
    // every other level too (the other levels otherwise keep their names).
    // Its lag and status and the counters are the caller's (the rebuilds
    // after an execution).
    void WorkSetDiskName(int index, QStringView name, bool everyLevel);

    // The names on disk are now the names: the caller has given every
    // entry's path its name on disk (TLISTDATAWORK::setDiskName or setPath),
    // the history collapses to level 0 holding the disk names, unchanged,
    // with nothing to undo or redo, and each status follows the entry's
    // change flags alone. States are the caller's (the rebuild after an
    // execution).
    void WorkAdoptDiskNames();

    // Collapses per-entry undos and drops the redo levels: afterwards every
    // entry's current level is HistoryStep and nothing can be redone.
    void WorkCommitHistory();

    // One conversion step as one new level: WorkCommitHistory, then for every
    // entry with state 1 the name `convert(index)` returns (flag 1 and status 0
    // when it differs from the current name, else the flag of the level
    // before), for every other entry a copy of its current level; then
    // HistoryStep + 1. An unchanged name keeps sharing the level before.
    // Every name is converted before anything changes: when convert throws,
    // the work list stays as it was.
    void WorkAppendLevel(const std::function<QString(int index)>& convert);

    // Caption of the new-name column: "更新ファイル名", "更新ファイル名 ( 3-1* )", ...
    QString WorkColumnCaption() const;
    // How the lag column's width follows PendingSteps, given its current
    // width: +21 (it grows and the path column narrows by 21), -21 or 0.
    int WorkColumnWidthDelta(int column0Width) const;

    // Copies the view's selection (ranges of rows) and focused row (-1 none)
    // into the records; returns the first selected index or -1, and writes
    // the first focused index to *focusedIndex when asked.
    int WorkStoreSelection(const QList<WorkRowRange>& selection, int focusedRow, int* focusedIndex = nullptr);
    // The selection of the records as ranges of rows, and the focused row
    // (first entry with `focused`, -1 none) when asked.
    QList<WorkRowRange> WorkRestoreSelection(int* focusedRow = nullptr) const;

    // The sort comparison of the column click for WorkSortCode: locale-aware,
    // case-insensitive; outside archives folders first in both directions;
    // equal keys by sortIndex.
    int WorkListCompare(const TLISTDATAWORK& a, const TLISTDATAWORK& b, bool archiveFlag) const;
    // Sorts the list by WorkSortCode: every sortIndex = the position, then the
    // order WorkListCompare gives.
    void WorkSort(bool archiveFlag);
    // The two halves of WorkSort: the order, which only reads the entries
    // (another thread may make it while nothing changes the list), and
    // putting the entries in that order.
    std::vector<int> WorkSortOrder(bool archiveFlag) const;
    void WorkApplyOrder(const std::vector<int>& order);

    // Moves the selected entries (the records' `selected`, stored before) as a
    // block; see WorkMoveToEnd, WorkMoveOneRow, WorkMoveOntoRow. Returns false
    // when nothing moved; *targetRow gets the row to make visible.
    bool WorkMoveSelection(int x, int y, int* targetRow = nullptr);

    // Removes every entry for which `remove` is true and takes its lag out of
    // PendingSteps; returns how many were removed. (An emptied list is not
    // reset here: the caller runs WorkReset.)
    int WorkRemoveIf(const std::function<bool(const TLISTDATAWORK&)>& remove);

    // The text the in-place new-name editor opens with: the current name,
    // without its extension for a file when editLvf ("EditLVF") is on.
    QString WorkNameEditText(int index, bool editLvf) const;
    // Commits the editor's text into the entry's current level: with editLvf
    // and a file the current name's extension is appended; when the result
    // differs from the current name it is written with flag 1, the entry gets
    // state 1 and status 0, and true is returned. Excluded folders (state > 1)
    // are never edited.
    bool WorkNameEditCommit(int index, const QString& editorText, bool editLvf);
    // Key handling of the editor open on `row`: Enter commits, Esc cancels,
    // Up/Down (not past the first or last row) commit into the row and move
    // the editor to the neighbour; caretColumn is kept when shift is held.
    WorkEditKeyResult WorkNameEditKey(int row, WorkEditKey key, bool shift, const QString& editorText,
                                      int caretColumn, bool editLvf);

signals:
    // One notification per operation or batch.
    void workListChanged(WorkListState::Changes changes);

private:
    friend class WorkListUpdate;
    void revertLevelZero(TLISTDATAWORK& entry);
    void clearStatusUnlessChanged(TLISTDATAWORK& entry);
    bool levelChanged(const TLISTDATAWORK& entry, int level) const;
    QString levelName(const TLISTDATAWORK& entry, int level) const;
    // The text a sort by WorkSortCode compares: the entry's own text, or one
    // made in scratch.
    QStringView sortText(const TLISTDATAWORK& entry, QString& scratch) const;
    int sortPrefix(const TLISTDATAWORK& entry, bool archiveFlag) const;

    List list_;
    int historyStep_ = 0;
    int redoSteps_ = 0;
    int pendingSteps_ = 0;
    int sortCode_ = 0;
    quint64 revision_ = 0;
    int batchDepth_ = 0;
    bool converting_ = false; // WorkAppendLevel is converting names
    Changes pending_;
    std::unique_ptr<WorkNameHistory> names_;
    std::unique_ptr<NameCollation> collation_;
    BackgroundRelease droppedLevels_; // the history levels a run left behind, being freed
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WorkListState::Changes)

// Collects the notifications of several operations into one, sent when the
// outermost WorkListUpdate ends (also when an exception passes).
class WorkListUpdate {
public:
    explicit WorkListUpdate(WorkListState& state);
    ~WorkListUpdate();
    WorkListUpdate(const WorkListUpdate&) = delete;
    WorkListUpdate& operator=(const WorkListUpdate&) = delete;

private:
    WorkListState& state_;
};
