#pragma once

// The data of the date and attribute page: one TLISTDATADTAT per ticked work
// entry, every time split into a date text and a time text; the take-in from
// the work list (which reads the creation and access times from disk once per
// work list), and the commit and key logic of the page's in-place editors.
// The editors themselves are widgets of the page; they hand their values in
// and act on the results.
//
// Everything runs on the user-interface thread.

#include "engine/worklist/worklist.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <memory>
#include <vector>

class ProgressSink;

// The status of a row (TLISTDATADTAT::status), also the index of its item icon.
enum DtatRowStatus : int {
    DtatStatusUnchanged = -1, // as taken in
    DtatStatusEdited = 0,     // edited, to be written back
    DtatStatusUnreadable = 4, // the external editor gave a text that is no date or time
};

// What a row shows as its state image (DtatListState::rowState).
enum DtatRowState : int {
    DtatStateUnticked = 0,
    DtatStateTicked = 1,
    DtatStateLockedUnticked = 3, // a folder row in date mode, greyed
    DtatStateLockedTicked = 4,
};

// One row of the date and attribute page.
struct TLISTDATADTAT {
    bool selected = false; // copy of the view row's selection
    // The row's own tick. What the row shows (DtatListState::rowState)
    // follows from it, the page's mode and the row's kind, so switching modes
    // never changes it.
    bool ticked = true;
    // DtatRowStatus: -1 unchanged since the take-in, 0 edited, 4 the
    // external editor gave a text that is not a date or time.
    int status = DtatStatusUnchanged;
    EntryKind kind = EntryKind::File;
    int workIndex = -1; // index of the row's own work entry in the work list
    QString path;
    QString createdDate; // "yyyy/mm/dd"
    QString createdTime; // "hh:nn:ss"
    QString modifiedDate;
    QString modifiedTime;
    QString accessedDate;
    QString accessedTime;
    QString attributes; // "SHRA" letters
    QString message;    // shown in the column "エラーメッセージ"

    // The text of a cell by its sub-item index: 1 path, 2..7 the six date and
    // time texts (even a date, odd a time), 8 attributes, 9 message; null for
    // any other index.
    QString* field(int subItem);
    const QString* field(int subItem) const;
};

// Sub-item indexes of the editable cells.
inline constexpr int DtatCreatedDateItem = 2;
inline constexpr int DtatAccessedTimeItem = 7;
inline constexpr int DtatAttributesItem = 8;

// Whether a sub-item is a date or time cell (2..7) and which of the two.
inline bool DtatIsDateTimeItem(int subItem) {
    return subItem >= DtatCreatedDateItem && subItem <= DtatAccessedTimeItem;
}
inline bool DtatIsTimeItem(int subItem) {
    return DtatIsDateTimeItem(subItem) && subItem % 2 == 1;
}
// The date cell that belongs to a date or time cell.
inline int DtatDateItemOf(int subItem) {
    return DtatIsTimeItem(subItem) ? subItem - 1 : subItem;
}

// A date text that holds no date: a time that was never read
// ("0000/00/00"). Such a time is never loaded into a picker and never written.
bool DtatIsUnreadDate(const QString& dateText);

// A character typed into the attribute editor, which holds `text` with the
// caret before place `caret` (0 to 3 for S, H, R, A; 4 at the end): a
// blank toggles the letter at the caret's place; S, H, R or A (either case)
// puts that letter at its own place; "-" clears the caret's place. The
// caret then stands before the place after the one that changed.
struct DtatAttrTyping {
    bool handled = false; // false: the character changes nothing
    QString text;
    int caret = 0;
};
DtatAttrTyping DtatAttrTyped(const QString& text, int caret, QChar typed);

// Keys that the in-place editors hand to the key logic.
enum class DtatEditKey { Backspace, Delete, Enter, Escape, Up, Down, Other };

// What an in-place editor must do after a key.
struct DtatEditKeyResult {
    enum Action {
        Pass,    // not ours: let the key through to the editor
        Swallow, // key swallowed, nothing else happens
        Commit,  // run the editor's exit handler (the commit), key swallowed
        Cancel,  // hide the editor without committing, clear it, focus the list
        Move,    // select, focus and reveal `row`; move the editor onto its cell
                 // and load `text` (attributes) or `date` and `time` (pickers)
        Close,   // select, focus and reveal `row`; hide the editor (the row is a
                 // folder, which has no editable times) and focus the list
    };
    Action action = Pass;
    // The row left by Up or Down when the editor's value was written into it
    // (mark it as edited), else -1.
    int changedRow = -1;
    int row = -1;  // Move and Close: the neighbour, the list's new edit row
    QString text;  // Move of the attribute editor: the neighbour's attributes
    int caret = 0; // Move of the attribute editor: caret kept, one character selected
    QDate date;    // Move of a picker: the neighbour's date of the same column
    QTime time;    // Move of a time picker: the neighbour's time of that column
};

// The date and attribute page's module state and its operations.
class DtatListState : public QObject {
    Q_OBJECT
public:
    using List = std::vector<std::unique_ptr<TLISTDATADTAT>>;

    // Follows `work`: a new work list (its reset) means the creation and
    // access times must be read again.
    explicit DtatListState(WorkListState& work, QObject* parent = nullptr);
    ~DtatListState() override;

    const List& DtatList() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    const TLISTDATADTAT& at(int index) const { return *list_[static_cast<size_t>(index)]; }
    TLISTDATADTAT& row(int index) { return *list_[static_cast<size_t>(index)]; }

    // The creation and access times of the current work list were read from
    // disk (Tag of ButtonDTATSel). Cleared by a reset of the work list.
    bool timesRead() const { return timesRead_; }
    void setTimesRead(bool read) { timesRead_ = read; }

    // The page's mode: date mode ("ファイル日時") or attribute mode ("ファイル属性").
    bool dateMode() const { return dateMode_; }
    void DtatSetDateMode(bool dateMode) { dateMode_ = dateMode; }

    // What a row shows as its state image: 1 ticked, 0 unticked; a folder
    // row in date mode shows 4 or 3, the greyed forms (folders get no times).
    int rowState(int row) const;
    // The row is locked in the current mode (a folder row in date mode): its
    // tick cannot change and it takes part in no operation.
    bool rowLocked(int row) const;
    // The row takes part in the current mode's operations: ticked and not locked.
    bool rowActive(int row) const;
    // Toggles the tick of a row that is not locked; false when nothing changed.
    bool DtatToggleTick(int row);
    // The select-check cycle over the rows that are not locked (their
    // `selected` stored before); returns the next cycle state.
    int DtatCycleSelectCheck(int cycle);

    // The take-in ("↑ 取込"): reads the creation and access times of every
    // work entry once per work list, then builds one row per ticked entry
    // (state exactly 1) and sets the page's mode. Labels "ファイル日時取得"
    // and "ファイル日時属性取込" go to progress. Returns false when cancelled:
    // reading stops and the times count as not read; no row is built after
    // the request. The caller clears the request.
    bool DtatImport(bool dateMode, ProgressSink& progress);

    // Frees every row: keepList true empties the list and notifies, false is
    // the silent clear of shut-down.
    void DtatClear(bool keepList);

    // Copies the view's selection into the rows; returns the first selected row or -1.
    int DtatStoreSelection(const QList<WorkRowRange>& selection);

    // Commit of the attribute editor on `row`: when `editorText` is a
    // four-letter attribute text that differs from the row's, it becomes the
    // row's attributes and the result is true. (The editor is then hidden,
    // cleared and the list focused by the page, in every case.)
    bool DtatAttrEditCommit(int row, const QString& editorText);
    // Commit of a date or time picker on the cell `subItem` of `row`: the
    // value formatted "hh:nn:ss" for a time cell (odd sub-item) or
    // "yyyy/mm/dd" for a date cell (even); true when it differs from the cell
    // and was written. Invalid values are never written.
    bool DtatDateEditCommit(int row, int subItem, const QDateTime& value);

    // Key logic of the attribute editor open on `row`, holding `editorText`
    // with the caret at `caret`.
    DtatEditKeyResult DtatAttrEditKey(int row, DtatEditKey key, const QString& editorText, int caret);
    // Key logic of a picker open on cell `subItem` of `row`, holding `value`.
    DtatEditKeyResult DtatDateEditKey(int row, int subItem, DtatEditKey key, const QDateTime& value);

    // Marks a row whose value changed: empty message, ticked, status 0.
    void DtatMarkEdited(int row);
    // Some row holds an edit not yet written back (status other than -1).
    bool DtatHasEdits() const;
    // Some row holds status 0: "↓ 設定" is enabled.
    bool DtatHasWritableEdits() const;

    // --- column operations; each returns the number of rows it changed ------
    // Every changed row gets the new text, an empty message and status 0.
    // Date mode, cells 2 to 7 of the active rows ("直接指定"): a time is
    // set only where the row's date was read.
    int DtatSetColumn(int subItem, const QString& text);
    // "選択統一": the text of the first selected row (selections stored
    // before); -1 without a selection or when that row's time was never read.
    int DtatUnifyColumn(int subItem);
    // "外部エディタ": the texts of the active rows, one per row, and the
    // lines that come back, line k for the k-th active row. A date line is
    // read as "yyyy/mm/dd", a time line as "hh:nn:ss" (leading zeros
    // optional); a line that is neither gives the row status 4 and the line
    // as its message, and the rows after it are still set. A count of lines
    // other than the active rows' (empty lines at the very end beyond them
    // not counted, ExternalLinesCount) would give rows their neighbours'
    // lines: nothing changes and the result is -1.
    QStringList DtatColumnTexts(int subItem) const;
    int DtatApplyColumnLines(int subItem, const QStringList& lines);
    // Attribute mode, the ticked rows ("直接指定"): `letters` holds the
    // ticked letter boxes ("-H--" for H alone). Without merge every row gets
    // exactly those letters; with merge they are added to each row's own.
    int DtatSetAttributes(const QString& letters, bool merge);
    // "選択統一": the first selected row's attributes, or with merge its
    // letters added to each row's own; -1 without a selection.
    int DtatUnifyAttributes(bool merge);

    // Gives a row its own work entry's texts again: status -1, the six date
    // and time texts and the attributes from the entry, message emptied.
    // False (nothing changed) when the entry is gone or holds another path.
    bool DtatRevertRow(int row);

    // Writes every edited row (status not -1) into its own work entry: each
    // created, modified and accessed text and the attributes that differ
    // replace the entry's, set their change flag and give the entry status 0.
    // A time whose date was never read is not written. progress steps once
    // per row. Returns the number of entries changed; rows whose entry is
    // gone or holds another path are skipped.
    int DtatWriteBack(ProgressSink& progress);

    // Follows the work list after entries moved or went: each row finds its
    // own entry again by path; rows whose entry is gone are dropped. Runs by
    // itself on every change of order or membership of the work list.
    void DtatFollowWorkList();

    // The date and time texts of a work-entry time text "yyyy/mm/dd hh:nn:ss".
    static QString datePart(const QString& timeText) { return timeText.left(10); }
    static QString timePart(const QString& timeText) { return timeText.mid(11, 8); }

signals:
    // The rows changed as a whole (take-in, clear): reset the view.
    void dtatListChanged();

private:
    // The row's work entry when it still is the one the row was built from.
    TLISTDATAWORK* workEntry(const TLISTDATADTAT& row);
    bool validRow(int row) const { return row >= 0 && row < count(); }

    // Gives a row a new text in a cell; true when it differed.
    bool setCell(int row, int subItem, const QString& text);

    WorkListState& work_;
    List list_;
    bool timesRead_ = false;
    bool dateMode_ = true;
};
