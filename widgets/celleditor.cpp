#include "widgets/celleditor.h"

#include "widgets/datetimetyping.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace {

QRect cellRect(QAbstractItemView* view, int row, int column) {
    return view->visualRect(view->model()->index(row, column));
}

// Writes text into the cell when it differs; true when written.
bool writeCell(QAbstractItemView* view, int row, int column, const QString& text, bool mark) {
    QAbstractItemModel* model = view->model();
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    const QModelIndex cell = model->index(row, column);
    if (model->data(cell, Qt::DisplayRole).toString() == text)
        return false;
    if (!model->setData(cell, text, Qt::EditRole))
        return false;
    if (mark)
        model->setData(cell, 1, CellChangedMarkRole);
    return true;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Writes text into the editor's cell of row (see writeCell), hides the
// editor without its exit handler and gives the list the focus.
template <class Editor>
bool commitText(Editor* editor, QAbstractItemView* view, int row, const QString& text, bool mark) {
    const bool written = writeCell(view, row, editor->column(), text, mark);
    editor->hideQuietly();
    view->setFocus(Qt::OtherFocusReason);
    return written;
}

// Enter runs the editor's exit handler; Esc hides the editor unchanged and
// gives the list the focus. Both keys are swallowed. True after Esc.
template <class Editor> bool enterOrEscape(Editor* editor, QAbstractItemView* view, int& key) {
    if (isEnter(key)) {
        key = 0;
        editor->runExitHandler();
    } else if (key == Qt::Key_Escape) {
        key = 0;
        editor->hideQuietly();
        view->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

} // namespace

void CellEditorPlace::placeOver(QWidget* editor, int row, int column, QPoint offset, int widthDelta) {
    row_ = row;
    column_ = column;
    const QRect cell = cellRect(view_, row, column);
    editor->setGeometry(QRect(cell.left() + offset.x(), cell.top() + offset.y(), cell.width() + widthDelta,
                              editor->sizeHint().height()));
}

void CellEditorPlace::hideWithoutExit(QWidget* editor) {
    quiet_ = true;
    // A focused widget that is hidden hands the focus on as Tab would, and a
    // list that walks its cells with Tab would move its selection: the list
    // takes the focus first.
    if (editor->hasFocus())
        view_->setFocus(Qt::OtherFocusReason);
    editor->hide();
    quiet_ = false;
}

bool CellEditorPlace::leftBy(const QWidget* editor, const QFocusEvent* event) const {
    return !quiet_ && editor->isVisible() && event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

CellEditor::CellEditor(QAbstractItemView* view)
    : QLineEdit(view->viewport())
    , CellEditorPlace(view) {
    setFrame(false);
    hide();
}

void CellEditor::open(int row, int column, const QString& text, QPoint offset, int widthDelta) {
    placeOver(this, row, column, offset, widthDelta);
    setText(text);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CellEditor::hideQuietly() {
    hideWithoutExit(this);
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    emit keyDown(key);
    if (key != 0)
        QLineEdit::keyPressEvent(event);
    // Keys the edit box does not use (Up, Down, Page Up ...) must not reach
    // the list underneath, which would move its selection away.
    event->accept();
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (leftBy(this, event))
        emit exited();
}

CellComboEditor::CellComboEditor(QAbstractItemView* view)
    : QComboBox(view->viewport())
    , CellEditorPlace(view) {
    hide();
}

void CellComboEditor::open(int row, int column, QPoint offset, int widthDelta) {
    placeOver(this, row, column, offset, widthDelta);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CellComboEditor::hideQuietly() {
    hideWithoutExit(this);
}

bool CellComboEditor::isDroppedDown() const {
    return QComboBox::view()->isVisible();
}

void CellComboEditor::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    emit keyDown(key);
    if (key != 0)
        QComboBox::keyPressEvent(event);
    event->accept();
}

void CellComboEditor::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (leftBy(this, event))
        emit exited();
}

bool CellEditCommitMark(CellEditor* editor, QAbstractItemView* view, int row) {
    const bool written = commitText(editor, view, row, editor->text(), true);
    editor->clear();
    return written;
}

bool CellEditCommit(CellEditor* editor, QAbstractItemView* view, int row) {
    return commitText(editor, view, row, editor->text(), false);
}

bool CellEditCommit(CellComboEditor* editor, QAbstractItemView* view, int row) {
    return commitText(editor, view, row, editor->currentText(), false);
}

int CellEditKeyMove(CellEditor* editor, QAbstractItemView* view, int row, int& key, int topOffset) {
    if (isEnter(key) || key == Qt::Key_Escape) {
        CellEditKey(editor, view, key);
        return 0;
    }
    const bool up = key == Qt::Key_Up;
    if (!up && key != Qt::Key_Down)
        return 0;
    QAbstractItemModel* model = view->model();
    const int neighbour = up ? row - 1 : row + 1;
    if (neighbour < 0 || neighbour >= model->rowCount())
        return 0;
    key = 0;
    const int column = editor->column();
    const bool written = writeCell(view, row, column, editor->text(), true);

    // The edited row hands its selection and focus to the neighbour; other
    // selected rows keep theirs.
    const QModelIndex next = model->index(neighbour, column);
    QItemSelectionModel* selection = view->selectionModel();
    selection->select(model->index(row, column), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(next, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->scrollTo(next);
    editor->move(editor->x(), topOffset + cellRect(view, neighbour, column).top());
    editor->setText(model->data(next, Qt::DisplayRole).toString());
    editor->setRow(neighbour);
    if (!written)
        return 0;
    return up ? 1 : -1;
}

void CellEditKey(CellEditor* editor, QAbstractItemView* view, int& key) {
    if (enterOrEscape(editor, view, key))
        editor->clear();
}

void CellComboKey(CellComboEditor* editor, QAbstractItemView* view, int& key) {
    if (!editor->isDroppedDown())
        enterOrEscape(editor, view, key);
}

CellDateTimeEditor::CellDateTimeEditor(QAbstractItemView* view, const QString& displayFormat)
    : QDateTimeEdit(view->viewport())
    , CellEditorPlace(view) {
    setDisplayFormat(displayFormat);
    setCalendarPopup(displayedSections() & QDateTimeEdit::DateSections_Mask);
    EnableSectionTyping(this);
    hide();
}

void CellDateTimeEditor::open(int row, int column, const QRect& geometry, const QDateTime& value) {
    setRow(row);
    setColumn(column);
    setDateTime(value);
    setGeometry(geometry);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CellDateTimeEditor::hideQuietly() {
    hideWithoutExit(this);
}

void CellDateTimeEditor::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // A section typed only in part ("3" of a day) is still pending in the
    // text; keys that commit or move on take it into the value first.
    if (isEnter(key) || key == Qt::Key_Up || key == Qt::Key_Down)
        interpretText();
    emit keyDown(key);
    if (key != 0)
        QDateTimeEdit::keyPressEvent(event);
    event->accept();
}

void CellDateTimeEditor::focusOutEvent(QFocusEvent* event) {
    QDateTimeEdit::focusOutEvent(event);
    if (leftBy(this, event))
        emit exited();
}
