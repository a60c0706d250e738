#pragma once

// Editors laid over one cell of a report list (QTableView, QTreeView, ...)
// and the shared routines that commit them into the cell and handle their
// keys. The owner connects an editor's exited() to its commit handler, which
// calls CellEditCommitMark or CellEditCommit, and its keyDown() to
// CellEditKeyMove, CellEditKey or CellComboKey.

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

class QAbstractItemView;

// Model role of a cell's changed mark: 1 once its text was changed by an
// in-place editor. The owning window reads the marks when it saves.
inline constexpr int CellChangedMarkRole = Qt::UserRole + 0x100;

// What both editors keep: the list they lie over, the cell they edit, and
// whether they are being hidden without running the exit handler.
class CellEditorPlace {
public:
    QAbstractItemView* listView() const { return view_; }
    // The row being edited and the model column the editor writes into.
    int row() const { return row_; }
    void setRow(int row) { row_ = row; }
    int column() const { return column_; }
    void setColumn(int column) { column_ = column; }

protected:
    explicit CellEditorPlace(QAbstractItemView* view)
        : view_(view) {}

    // Takes the cell (row, column) and lays `editor` over it, moved by
    // offset and widened by widthDelta.
    void placeOver(QWidget* editor, int row, int column, QPoint offset, int widthDelta);
    // Hides `editor` without running the exit handler; a focused editor
    // gives the focus to the list first.
    void hideWithoutExit(QWidget* editor);
    // Whether `editor` losing the focus by `event` leaves it: leaving the
    // window or opening a popup does not, nor does hiding it quietly.
    bool leftBy(const QWidget* editor, const QFocusEvent* event) const;

private:
    QAbstractItemView* view_;
    int row_ = -1;
    int column_ = 0;
    bool quiet_ = false;
};

// A line edit over one cell. It is a child of the view's viewport.
class CellEditor : public QLineEdit, public CellEditorPlace {
    Q_OBJECT
public:
    explicit CellEditor(QAbstractItemView* view);

    // Lays the editor over the cell (row, column), moved by offset and
    // widened by widthDelta, loads the text, shows and focuses it.
    void open(int row, int column, const QString& text, QPoint offset = {}, int widthDelta = 0);
    // Hides the editor without running the exit handler.
    void hideQuietly();
    // Runs the owner's exit handler (the commit).
    void runExitHandler() { emit exited(); }

signals:
    // Leaving the editor (focus moves elsewhere in the window) or Enter
    // through the key routines: the owner commits here.
    void exited();
    // Every key press before the editor handles it; setting key to 0
    // swallows it.
    void keyDown(int& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A combo box over one cell (choices such as commands or names).
class CellComboEditor : public QComboBox, public CellEditorPlace {
    Q_OBJECT
public:
    explicit CellComboEditor(QAbstractItemView* view);

    // Lays the box over the cell (row, column), moved by offset and widened
    // by widthDelta, shows and focuses it. The caller sets its choice.
    void open(int row, int column, QPoint offset = {}, int widthDelta = 0);
    void hideQuietly();
    void runExitHandler() { emit exited(); }
    bool isDroppedDown() const;

signals:
    void exited();
    void keyDown(int& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A date or time picker over one cell. Its display format decides whether
// it edits a date (with a calendar drop-down) or a time (with up-down
// arrows). Up and Down reach the owner through keyDown before they could
// step the value.
class CellDateTimeEditor : public QDateTimeEdit, public CellEditorPlace {
    Q_OBJECT
public:
    CellDateTimeEditor(QAbstractItemView* view, const QString& displayFormat);

    // Lays the picker at `geometry` (in the view's viewport) for the cell
    // (row, column), loads the value, shows and focuses it.
    void open(int row, int column, const QRect& geometry, const QDateTime& value);
    void hideQuietly();
    void runExitHandler() { emit exited(); }

signals:
    void exited();
    void keyDown(int& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Writes the editor's text into its cell of the row when it differs (exact
// comparison) and sets the cell's changed mark; then hides and empties the
// editor and focuses the list. True when the cell was written.
bool CellEditCommitMark(CellEditor* editor, QAbstractItemView* view, int row);
// The same without the mark and without emptying the editor.
bool CellEditCommit(CellEditor* editor, QAbstractItemView* view, int row);
// A combo-box editor's current text into its cell, without the mark.
bool CellEditCommit(CellComboEditor* editor, QAbstractItemView* view, int row);

// Keys of an edit box that moves along its column: Enter commits through the
// exit handler, Esc hides the editor unchanged, Up and Down (except on the
// first and the last row) commit with the mark and move the editor to the
// neighbour row, whose top gets topOffset added. The result is +1 after Up
// and -1 after Down when the cell was written, else 0.
int CellEditKeyMove(CellEditor* editor, QAbstractItemView* view, int row, int& key, int topOffset);
// Enter and Esc of an edit box.
void CellEditKey(CellEditor* editor, QAbstractItemView* view, int& key);
// Enter and Esc of a combo-box editor; nothing while its list is open.
void CellComboKey(CellComboEditor* editor, QAbstractItemView* view, int& key);
