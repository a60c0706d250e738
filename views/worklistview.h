#pragma once

// ListViewWork: the work list below the main window's pages, its popup
// menu PopupMenuW, the in-place new-name editor and the path box over it,
// ticking with the mouse and the keyboard, header clicks, double clicks and
// drag reordering. The records and their operations are WorkListState's;
// this view shows them through WorkListModel and hands the user's actions
// to them.
//
// What the view cannot do on its own it asks the main window for through
// signals (page switches, counts, the pages' state).

#include "engine/worklist/worklist.h"
#include "widgets/celleditor.h"
#include "widgets/rowdrag.h"
#include "widgets/rowtableview.h"

#include <QList>
#include <QPoint>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

class BusyState;
class ProgressSink;
class QAction;
class QMenu;
class WorkListModel;
class WorkListView;
struct WorkSource;

// EditListViewFileName: the in-place editor of a new name. While it is open
// every key goes to it: window shortcuts do not fire, Alt combinations and
// the function keys are swallowed, Ctrl+Z undoes typing.
class WorkNameEditor : public CellEditor {
    Q_OBJECT
public:
    explicit WorkNameEditor(QAbstractItemView* view);
    // The modifiers of the key being handled (read by the key handler).
    Qt::KeyboardModifiers keyModifiers() const { return modifiers_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Qt::KeyboardModifiers modifiers_;
};

// EditListViewCopy: a read-only box over the path column, so that a path
// can be selected and copied. Enter or Esc go back to the list; leaving it
// hides it.
class WorkPathBox : public QLineEdit {
    Q_OBJECT
public:
    explicit WorkPathBox(QAbstractItemView* view);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QAbstractItemView* view_;
};

// The drag reordering of the work list: the rows move through
// WorkMoveSelection, so the records, not the model, change order.
class WorkListDrag : public ListDrag {
    Q_OBJECT
public:
    explicit WorkListDrag(WorkListView* view);

protected:
    bool dragStart() override;
    void dragDrop(const QPoint& pos) override;

private:
    WorkListView* workView_;
};

// The page that Shift with a header click or with "選 択" switches to:
// Shift+Alt the Rename page (8), Shift+Ctrl the last conversion page used,
// Shift alone the Multi page (6).
int ShiftTargetPage(Qt::KeyboardModifiers modifiers, int lastPage);

// Paints column 0: the state image (check box), the status image and the
// lag text; the other columns as usual.
class WorkListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the state and status images lie in a cell of column 0.
    static QRect stateImageRect(const QRect& cell);
    static QRect statusImageRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class WorkListView : public RowTableView {
    Q_OBJECT
public:
    // Widths of the columns when the view is made (the size and time columns
    // at least as wide as sampleWidth); the settings may change them.
    static constexpr int DefaultWidths[10] = {35, 16, 130, 80, 80, 80, 80, 40, 15, 120};
    // The width the size and time columns need in the view's fonts to show
    // an eight-digit size and a whole time; 0 for the other columns.
    int sampleWidth(int column) const;

    explicit WorkListView(WorkListState& work, QWidget* parent = nullptr);
    ~WorkListView() override;

    WorkListState& work() const { return work_; }
    WorkListModel* workModel() const { return model_; }

    // Where ArchiveFlag is read (the sort inside an archive mixes folders
    // and files): the engine session's work source. May stay null: then
    // ArchiveFlag is off.
    void setWorkSource(const WorkSource* source) { source_ = source; }
    bool archiveFlag() const;
    // The busy state and the progress display a long sort runs in. Unset:
    // a sort lets no events through.
    void setBusy(BusyState* busy, ProgressSink* progress) {
        busy_ = busy;
        progress_ = progress;
    }

    // The options `EditLVF` (edit names without extension) and `CtrlMouse`.
    void setEditLvf(bool on) { editLvf_ = on; }
    bool editLvf() const { return editLvf_; }
    void setCtrlMouse(bool on) { ctrlMouse_ = on; }

    // --- the popup menu PopupMenuW and its items -----------------------------
    QMenu* PopupMenuW = nullptr;
    QAction* PopupW_SelChk = nullptr;
    QAction* PopupW_FldExc = nullptr;
    QAction* PopupW_Delete = nullptr;
    QAction* PopupW_DragT = nullptr;
    QAction* PopupW_DragU = nullptr;
    QAction* PopupW_DragD = nullptr;
    QAction* PopupW_DragB = nullptr;
    QAction* PopupW_Edit = nullptr;

    // Folder exclusion ("フォルダ対象外"): the state of PopupW_FldExc. The
    // setter only sets the mark (settings at start-up); the entries change
    // through PopupW_FldExcClick.
    bool folderExclusion() const;
    void setFolderExclusion(bool on);

    // The select-check cycle's state (WorkCheckCycle).
    int WorkCheckCycle = 0;

    // --- handlers the main window calls too ----------------------------------
    // A header click (withSender) or a call without sender (Ctrl+S: column 9).
    void ListViewWorkColumnClick(int column, bool withSender,
                                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // With a sender: the select-check cycle; without: the next cycle starts again.
    void PopupW_SelChkClick(bool withSender);
    void PopupW_FldExcClick();
    void PopupW_DeleteClick();
    // "先頭へ移動(&T)" (tag 0), "末尾へ移動(&B)" (tag 9).
    void PopupW_DragTBClick(int tag);
    // "１つ上へ移動(&U)" (tag 1), "１つ下へ移動(&D)" (tag -1).
    void PopupW_DragUDClick(int tag);
    void PopupW_EditClick();
    void ToggleWorkCheck(int index);
    void EditWorkNewName(int index);

    // Commits an open name editor and closes the path box: every command,
    // menu and shortcut of the window runs this first.
    void CommitOpenEditor();
    bool isNameEditorOpen() const;
    bool isPathBoxOpen() const;
    WorkNameEditor* EditListViewFileName() const { return nameEditor_; }
    WorkPathBox* EditListViewCopy() const { return pathBox_; }
    // The row of the open name editor (the list's Tag), -1 when closed.
    int editedRow() const;

    // The view's selection as ranges of rows, and the focused row.
    QList<WorkRowRange> selectedRanges() const;
    int focusedRow() const;
    // WorkStoreSelection from the view; returns the first selected row.
    int storeSelection();
    // WorkRestoreSelection into the view, without running the selection handler.
    void restoreSelection();
    // Selects exactly `row` and makes it the focused row.
    void selectOnly(int row);

signals:
    // Shift with a header click: switch pages (ShiftTargetPage), run the
    // page-change handler and focus the page when idle.
    void shiftPageRequested(Qt::KeyboardModifiers modifiers);
    // The selection changed, or an edit or a sort changed what the selected
    // row shows: the page-change handler without sender.
    void pageRefreshRequested();
    // Checks or membership changed: ShowWorkCount with an empty text.
    void countsChanged();
    // The order changed by a sort, a move or a drag: the date and attribute
    // take-in is cleared (ButtonDTATSelClick without sender).
    void dateTakeInInvalidated();
    // A sort changed the order: the Rename page's execute button is reset
    // (ButtonExeExit without sender).
    void executeCheckInvalidated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class WorkListDrag;
    void buildPopup();
    void PopupMenuWPopup();
    void ListViewWorkDblClick(const QPoint& pos);
    void ListViewWorkSelectItem();
    void EditListViewFileNameKeyDown(int& key);
    void EditListViewFileNameExit();
    void closeNameEditor(bool focusList);
    void moveNameEditor(int row, const QString& text, int caret);
    void afterNameCommit();
    void adjustLagColumn();
    void clampColumnWidth(int column, int width);
    bool onStateImage(const QPoint& pos, int* row) const;
    bool onStatusImage(const QPoint& pos, int* row) const;
    void afterMove(int targetRow);
    // The order of a column sort, made on a thread of its own: when that
    // takes more than a moment, the window answers meanwhile in the busy
    // state (the work list held); none when the user cancelled.
    std::optional<std::vector<int>> sortOrder();

    WorkListState& work_;
    WorkListModel* model_;
    WorkListDelegate* delegate_;
    WorkNameEditor* nameEditor_;
    WorkPathBox* pathBox_;
    WorkListDrag* drag_;
    const WorkSource* source_ = nullptr;
    BusyState* busy_ = nullptr;
    ProgressSink* progress_ = nullptr;
    bool editLvf_ = false;
    bool ctrlMouse_ = false;
    // The mouse flags that pair presses, releases and double clicks.
    bool pressedOnStateImage_ = false;
    bool toggledByRelease_ = false;
    bool doubleClickSeen_ = false;
    int pressRow_ = -1;
    bool selectionHandlerOff_ = false;
    bool clamping_ = false;
    // The modifiers of the last mouse event on the header.
    Qt::KeyboardModifiers headerModifiers_;
};
