#include "widgets/focusroutines.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>

namespace {

bool ctrlFree(bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    return ctrlMouse && !(modifiers & Qt::ControlModifier);
}

// The first selected top-level row, -1 when none.
int selectedRow(QAbstractItemView* list) {
    const QItemSelectionModel* selection = list->selectionModel();
    if (!selection)
        return -1;
    int first = -1;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        if (!index.parent().isValid() && (first < 0 || index.row() < first))
            first = index.row();
    }
    return first;
}

void setCursorAt(QWidget* viewport, QPoint point) {
    QCursor::setPos(viewport->mapToGlobal(point));
}

// Sets the cursor, lets the view settle (it may scroll), and sets it again.
void setCursorTwice(QWidget* viewport, QPoint point) {
    setCursorAt(viewport, point);
    QCoreApplication::processEvents();
    setCursorAt(viewport, point);
}

QRect rowCell(QAbstractItemView* list, int row, int column) {
    return list->visualRect(list->model()->index(row, column));
}

// The height of a row in the list (its first shown cell).
int rowHeight(QAbstractItemView* list, int row) {
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        const QRect cell = rowCell(list, row, column);
        if (!cell.isEmpty())
            return cell.height();
    }
    return 0;
}

QModelIndex selectedNode(QTreeView* tree) {
    const QModelIndex current = tree->currentIndex();
    if (current.isValid())
        return current.sibling(current.row(), 0);
    const QModelIndexList selected =
        tree->selectionModel() ? tree->selectionModel()->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() ? QModelIndex() : selected.first().sibling(selected.first().row(), 0);
}

// Where the node's text is drawn, in viewport coordinates.
QRect nodeTextRect(QTreeView* tree, const QModelIndex& node) {
    const QRect cell = tree->visualRect(node);
    int left = cell.left() + 3;
    if (node.data(Qt::DecorationRole).isValid())
        left += tree->iconSize().width() + 4;
    const int width = tree->fontMetrics().horizontalAdvance(node.data(Qt::DisplayRole).toString()) + 6;
    return QRect(left, cell.top(), width, cell.height());
}

} // namespace

bool IsSnapToDefault() {
    // The Linux desktops offer no setting that snaps the mouse to a dialog's
    // default button.
    return false;
}

bool PointingApplies(bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    return ctrlMouse && !((modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier));
}

void ListEnsureSelection(QAbstractItemView* list) {
    const QAbstractItemModel* model = list->model();
    if (!model || model->rowCount() == 0 || selectedRow(list) >= 0)
        return;
    const QModelIndex current = list->currentIndex();
    const int row = current.isValid() && !current.parent().isValid() ? current.row() : 0;
    list->selectionModel()->select(model->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool FocusButton(QWidget* button, bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    if (!button->isEnabled())
        return false;
    button->setFocus(Qt::OtherFocusReason);
    if (PointingApplies(ctrlMouse, modifiers))
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
    return true;
}

void FocusList(QAbstractItemView* list, bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    // A view that gets the focus makes a row current on its own, without
    // selecting it: without a selected row, the current row (row 0 when
    // there is none) is selected.
    const QModelIndex current = list->currentIndex();
    list->setFocus(Qt::OtherFocusReason);
    const QAbstractItemModel* model = list->model();
    if (!model || model->rowCount() == 0)
        return;
    if (selectedRow(list) < 0) {
        const int focused = current.isValid() && !current.parent().isValid() ? current.row() : 0;
        list->selectionModel()->setCurrentIndex(
            model->index(focused, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const int row = selectedRow(list);
    if (row < 0 || !PointingApplies(ctrlMouse, modifiers))
        return;
    const QRect cell = rowCell(list, row, model->columnCount() > 1 ? 1 : 0);
    setCursorAt(list->viewport(), QPoint(cell.left() + cell.width() / 3, cell.top() + 8));
}

void PointListColumn(QAbstractItemView* list, int column, bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    const int row = selectedRow(list);
    if (row < 0 || !ctrlFree(ctrlMouse, modifiers))
        return;
    const QRect cell = rowCell(list, row, column);
    setCursorAt(list->viewport(), QPoint(cell.left() + cell.width() / 5, cell.top() + 8));
}

void FocusTree(QTreeView* tree, bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    tree->setFocus(Qt::OtherFocusReason);
    const QModelIndex node = selectedNode(tree);
    if (!node.isValid() || !PointingApplies(ctrlMouse, modifiers))
        return;
    const QRect text = nodeTextRect(tree, node);
    setCursorTwice(tree->viewport(),
                   QPoint(text.left() + tree->viewport()->width() / 3, text.top() + text.height() - 7));
}

void TreeRevealSelected(QTreeView* tree) {
    const QModelIndex node = selectedNode(tree);
    if (!node.isValid())
        return;
    QScrollBar* bar = tree->horizontalScrollBar();
    int left = nodeTextRect(tree, node).left();
    while (left < 38) {
        bar->setValue(bar->value() - bar->singleStep());
        const int now = nodeTextRect(tree, node).left();
        if (now == left)
            break;
        left = now;
    }
    TreeScrollToSelected(tree);
}

void TreeScrollToSelected(QTreeView* tree) {
    const QModelIndex node = selectedNode(tree);
    if (!node.isValid())
        return;
    const int height = tree->visualRect(node).height();
    if (height <= 0)
        return;
    const int usable = (tree->viewport()->height() - height) / height * height;
    QScrollBar* bar = tree->verticalScrollBar();
    QRect rect = tree->visualRect(node);
    while (rect.top() + rect.height() > usable) {
        bar->setValue(bar->value() + bar->singleStep());
        const QRect now = tree->visualRect(node);
        if (now.top() == rect.top())
            break;
        rect = now;
    }
}

void PointTreeNode(QTreeView* tree, bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    const QModelIndex node = selectedNode(tree);
    if (!node.isValid() || !ctrlFree(ctrlMouse, modifiers))
        return;
    const QRect text = nodeTextRect(tree, node);
    const int right = text.left() + text.width();
    const int width = tree->viewport()->width();
    const int x = right < width ? right + (width - right) / 5 : text.left() - 30;
    setCursorAt(tree->viewport(), QPoint(x, text.top() + text.height() - 7));
}

void PointTreeNodeLeft(QTreeView* tree, bool ctrlMouse, Qt::KeyboardModifiers modifiers) {
    const QModelIndex node = selectedNode(tree);
    if (!node.isValid() || !ctrlFree(ctrlMouse, modifiers))
        return;
    const QRect text = nodeTextRect(tree, node);
    setCursorTwice(tree->viewport(), QPoint(text.left() - 15, text.top() + text.height() - 7));
}

void ListCenterSelected(QAbstractItemView* list) {
    const int selected = selectedRow(list);
    if (selected < 0)
        return;
    const QAbstractItemModel* model = list->model();
    const int count = model->rowCount();
    const int height = rowHeight(list, selected);
    if (height <= 0)
        return;
    const int visible = list->viewport()->height() / height;
    if (count <= visible)
        return;
    const int first = selected - visible / 2;
    if (first < 0) {
        list->scrollTo(model->index(0, 0));
    } else if (first + visible >= count) {
        list->scrollTo(model->index(count - 1, 0));
    } else {
        // The first row lands at the top, then the one past the view at the
        // bottom, which leaves the selected row in the middle.
        list->scrollTo(model->index(first, 0));
        list->scrollTo(model->index(first + visible, 0));
    }
}

void DropDownHistory(QLineEdit* edit, QComboBox* combo) {
    if (combo->count() == 0)
        return;
    const QPoint cursor = QCursor::pos();
    // The open list would lie under the cursor's text beam: move it away.
    if (edit->rect().contains(edit->mapFromGlobal(cursor)))
        QCursor::setPos(cursor + QPoint(0, 20));
    combo->setFocus(Qt::OtherFocusReason);
    combo->showPopup();
}
