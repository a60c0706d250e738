/*
 * Drags rows within one view without Qt's drag-and-drop machinery. RowDragBase filters the
 * viewport's mouse events and the view's keys. A left press on a row arms a drag, and a move past
 * the start distance calls dragStart. While the drag runs, a 10 ms timer keeps calling dragOver
 * and marking the row under the last position; release calls dragDrop and Esc cancels, with
 * dragEnd following both. ListDrag and TreeDrag compute a new top-level order with BlockMoveOrder
 * and apply it through ApplyRowOrder, one upward move per position, keeping tree expansion states.
 */
#include "widgets/rowdrag.h"

#include "engine/worklist/blockmove.h"
#include "widgets/celleditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <set>

namespace {

// Timer interval. scrollDue lets every fourth call through, so at an edge the view scrolls about
// every 40 ms.
constexpr int PauseMs = 10;

// A std::set gives each selected top-level row once, ascending, though each of its cells is
// selected; the result is empty without a selection model.
std::vector<int> selectedTopRows(QAbstractItemView* view) {
    std::set<int> rows;
    if (QItemSelectionModel* selection = view->selectionModel()) {
        for (const QModelIndex& index : selection->selectedIndexes()) {
            if (!index.parent().isValid())
                rows.insert(index.row());
        }
    }
    return {rows.begin(), rows.end()};
}

// Depth-first pre-order (the node, then each child in row order); restoreExpanded must walk the
// same shape for the states to line up.
void collectExpanded(QTreeView* tree, const QModelIndex& index, std::vector<bool>& states) {
    states.push_back(tree->isExpanded(index));
    const QAbstractItemModel* model = index.model();
    for (int row = 0; row < model->rowCount(index); ++row)
        collectExpanded(tree, model->index(row, 0, index), states);
}

// next walks the states in the same pre-order; nodes beyond the recorded count are left as they
// are.
void restoreExpanded(QTreeView* tree, const QModelIndex& index, const std::vector<bool>& states,
                     size_t& next) {
    if (next < states.size())
        tree->setExpanded(index, states[next]);
    ++next;
    const QAbstractItemModel* model = index.model();
    for (int row = 0; row < model->rowCount(index); ++row)
        restoreExpanded(tree, model->index(row, 0, index), states, next);
}

// Moves one top-level row upwards, from `from` to `to` (to < from).
bool moveRowUp(QAbstractItemView* view, int from, int to) {
    QAbstractItemModel* model = view->model();
    auto* tree = qobject_cast<QTreeView*>(view);
    std::vector<bool> expanded;
    if (tree)
        collectExpanded(tree, model->index(from, 0), expanded);

    // QTreeWidget items and QStandardItemModel rows are taken and reinserted with their children.
    // Since to < from, taking row from leaves position to unchanged. Other models use moveRow, and
    // a refusal returns false.
    if (auto* widget = qobject_cast<QTreeWidget*>(view)) {
        widget->insertTopLevelItem(to, widget->takeTopLevelItem(from));
    } else if (auto* items = qobject_cast<QStandardItemModel*>(model)) {
        items->insertRow(to, items->takeRow(from));
    } else if (!model->moveRow(QModelIndex(), from, QModelIndex(), to)) {
        return false;
    }

    if (tree) {
        size_t next = 0;
        restoreExpanded(tree, model->index(to, 0), expanded, next);
    }
    return true;
}

} // namespace

// Works like a selection sort: for each position p, the wanted old row is found at p or later in
// `at`, moved up to p in the model, and rotated the same way in `at`. For order {2,0,1}, position
// 0 finds row 2 at index 2, moves it to 0, and `at` becomes {2,0,1`}; positions 1 and 2 already
// match.
bool ApplyRowOrder(QAbstractItemView* view, const std::vector<int>& order) {
    QAbstractItemModel* model = view->model();
    // order must name a row for every top-level position; a missing model or a wrong length
    // refuses before anything moves.
    if (!model || int(order.size()) != model->rowCount())
        return false;
    // at[p]: the old row now standing at position p.
    std::vector<int> at(order.size());
    std::iota(at.begin(), at.end(), 0);
    for (size_t position = 0; position < order.size(); ++position) {
        // Searching only from the current position means a repeated or out-of-range entry is not
        // found and gives false. Rows already moved for earlier positions stay moved.
        const auto found = std::find(at.begin() + qsizetype(position), at.end(), order[position]);
        if (found == at.end())
            return false;
        const size_t from = size_t(found - at.begin());
        if (from == position)
            continue;
        if (!moveRowUp(view, int(from), int(position)))
            return false;
        std::rotate(at.begin() + qsizetype(position), found, found + 1);
    }
    return true;
}

RowDragBase::RowDragBase(QAbstractItemView* view)
    : QObject(view)
    , view_(view)
    , mark_(new QRubberBand(QRubberBand::Rectangle, view->viewport())) {
    mark_->hide();
    repeat_.setInterval(PauseMs);
    // While the button is held the cursor is "over" the control once every
    // pause, whether the mouse moves or not: this is what scrolls at the
    // edges, at the same pace however the mouse moves.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        dragOver(lastPos_);
        markTarget(lastPos_);
    });
    // Mouse events arrive from the viewport, key events (Esc) from the view itself.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
}

// Falls back to x = 1, so a position right of the last column still finds its row; the result is
// always column 0.
QModelIndex RowDragBase::rowAt(const QPoint& pos) const {
    QModelIndex index = view_->indexAt(pos);
    if (!index.isValid())
        index = view_->indexAt(QPoint(1, pos.y()));
    return index.isValid() ? index.sibling(index.row(), 0) : QModelIndex();
}

bool RowDragBase::scrollDue() {
    if (DragScrollWait < 3) {
        ++DragScrollWait;
        return false;
    }
    DragScrollWait = 0;
    return true;
}

// Esc is swallowed only while a drag runs; other view events pass through.
bool RowDragBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (dragging_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finish(false, lastPos_);
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // Any press re-arms or disarms; only a left press on a row arms. The press itself passes
        // on, so selection works as usual.
        pressed_ = mouse->button() == Qt::LeftButton && rowAt(pos).isValid();
        pressPos_ = pos;
        return false;
    }
    case QEvent::MouseMove: {
        if (!pressed_)
            return false;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Manhattan distance from the press point against the platform start distance. If
        // dragStart refuses, begin clears pressed_, so the return below is false and the move
        // passes through.
        if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
            begin();
        // The drag-over steps come from the pause timer only, so that moving
        // the mouse at an edge does not count the pauses faster.
        if (dragging_) {
            lastPos_ = pos;
            markTarget(pos);
        }
        // Moving with the button held on a row drags; it never extends the
        // selection.
        return pressed_;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // A release always disarms; without a running drag it passes on like a plain click.
        pressed_ = false;
        if (!dragging_)
            return false;
        finish(true, static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

void RowDragBase::begin() {
    if (!dragStart()) {
        pressed_ = false;
        return;
    }
    dragging_ = true;
    // The edge pacing starts fresh for every drag.
    DragScrollWait = 0;
    view_->viewport()->setCursor(Qt::DragMoveCursor);
    repeat_.start();
}

// The drag state is reset before dragDrop runs. dragEnd runs after a drop as well as after Esc.
void RowDragBase::finish(bool drop, const QPoint& pos) {
    repeat_.stop();
    mark_->hide();
    view_->viewport()->unsetCursor();
    dragging_ = false;
    pressed_ = false;
    if (drop)
        dragDrop(pos);
    dragEnd();
}

// The mark spans the full viewport width at the target row's height and hides when the position is
// on no row.
void RowDragBase::markTarget(const QPoint& pos) {
    const QModelIndex row = rowAt(pos);
    if (!row.isValid()) {
        mark_->hide();
        return;
    }
    const QRect cell = view_->visualRect(row);
    mark_->setGeometry(0, cell.top(), view_->viewport()->width(), cell.height());
    mark_->show();
}

ListDrag::ListDrag(QAbstractItemView* view)
    : RowDragBase(view) {}

// The focused top-level row, else the first selected row, is remembered. Clearing the current
// index with NoUpdate keeps the selection as it is.
bool ListDrag::ListDragStart() {
    QItemSelectionModel* selection = view_->selectionModel();
    const std::vector<int> rows = selectedTopRows(view_);
    if (!selection || rows.empty())
        return false;
    const QModelIndex current = view_->currentIndex();
    ListDragRow = current.isValid() && !current.parent().isValid() ? current.row() : rows.front();
    // The focus is given back on drop or end; meanwhile the view does not
    // scroll back to it on its own.
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return true;
}

// lastFull is the last fully visible row: the row at the viewport's bottom pixel, less one when it
// is cut off, or the last row when nothing lies there. For example, with top 5 and lastFull 14, a
// cursor on row 14 scrolls to row 15 once scrollDue allows. A cursor on any row other than row 0,
// at or above the top row, scrolls to the row above the top.
void ListDrag::ListDragOver(const QPoint& pos) {
    const QModelIndex under = rowAt(pos);
    if (!under.isValid())
        return;
    const QAbstractItemModel* model = view_->model();
    const int count = model->rowCount();
    const int row = under.row();
    const int top = rowAt(QPoint(pos.x(), 0)).row();
    const int viewportBottom = view_->viewport()->height() - 1;
    int lastFull = count - 1;
    const QModelIndex bottom = rowAt(QPoint(pos.x(), viewportBottom));
    if (bottom.isValid())
        lastFull = view_->visualRect(bottom).bottom() > viewportBottom ? bottom.row() - 1 : bottom.row();

    const bool down = row > top;
    const bool atEdge = down ? row >= lastFull && row != count - 1 : row != 0;
    if (!atEdge || !scrollDue())
        return;
    const int next = down ? lastFull + 1 : top - 1;
    if (next >= 0 && next < count)
        view_->scrollTo(model->index(next, 0));
}

bool ListDrag::ListDragDrop(const QPoint& pos) {
    const QModelIndex target = rowAt(pos);
    if (!target.isValid() || target.parent().isValid())
        return false;
    QAbstractItemModel* model = view_->model();
    const int count = model->rowCount();
    const std::vector<int> selected = selectedTopRows(view_);
    // BlockMoveOrder gives the old row for each new position, or an empty vector when nothing
    // moves.
    const std::vector<int> order = BlockMoveOrder(count, selected, target.row());
    if (order.empty() || !ApplyRowOrder(view_, order))
        return false;

    // newRow inverts order, mapping each old row to its new position; order {2,0,1} gives newRow
    // {1,2,0}.
    std::vector<int> newRow(order.size());
    for (size_t position = 0; position < order.size(); ++position)
        newRow[size_t(order[position])] = int(position);

    // The moved rows are selected again; their cells lose the changed marks.
    const int lastColumn = model->columnCount() - 1;
    QItemSelection movedRows;
    for (int old : selected) {
        const int row = newRow[size_t(old)];
        for (int column = 0; column <= lastColumn; ++column)
            model->setData(model->index(row, column), QVariant(), CellChangedMarkRole);
        movedRows.select(model->index(row, 0), model->index(row, lastColumn));
    }
    QItemSelectionModel* selection = view_->selectionModel();
    selection->select(movedRows, QItemSelectionModel::ClearAndSelect);
    // The remembered focus row is mapped through newRow, so the focus stays on the same item.
    if (ListDragRow >= 0 && ListDragRow < count)
        selection->setCurrentIndex(model->index(newRow[size_t(ListDragRow)], 0),
                                   QItemSelectionModel::NoUpdate);
    view_->viewport()->update();
    emit moved();
    return true;
}

// Reached after a drop and after Esc. The focus goes back to the remembered row only if nothing
// else set a current index. After Esc the rows have not moved, so the old row number still names
// the same item.
void ListDrag::ListDragEnd() {
    const QAbstractItemModel* model = view_->model();
    if (ListDragRow >= 0 && ListDragRow < model->rowCount() && !view_->currentIndex().isValid())
        view_->selectionModel()->setCurrentIndex(model->index(ListDragRow, 0), QItemSelectionModel::NoUpdate);
    ListDragRow = -1;
}

TreeDrag::TreeDrag(QTreeView* view)
    : RowDragBase(view)
    , tree_(view) {}

// Without a current node the drag does not start; column 0 of the current node is remembered.
bool TreeDrag::TreeDragStart() {
    const QModelIndex current = tree_->currentIndex();
    if (!current.isValid())
        return false;
    dragNode_ = current.sibling(current.row(), 0);
    tree_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return true;
}

// Below the top visible node, the node under the cursor's next neighbour is scrolled to, which
// takes effect only at the bottom edge. On the top node, the node above it is scrolled to.
// scrollDue is consumed only when such a node exists.
void TreeDrag::TreeDragOver(const QPoint& pos) {
    const QModelIndex node = rowAt(pos);
    if (!node.isValid())
        return;
    const QModelIndex top = rowAt(QPoint(pos.x(), 0));
    QModelIndex candidate;
    if (node != top && tree_->visualRect(node).top() > tree_->visualRect(top).top())
        candidate = tree_->indexBelow(node);
    else
        candidate = tree_->indexAbove(top); // none when the top node is the first
    if (candidate.isValid() && scrollDue())
        tree_->scrollTo(candidate);
}

bool TreeDrag::TreeDragDrop(const QPoint& pos) {
    const QModelIndex target = rowAt(pos);
    // If the persistent index has become invalid, the current node is used instead.
    QModelIndex node = dragNode_;
    if (!node.isValid()) {
        const QModelIndex current = tree_->currentIndex();
        node = current.isValid() ? current.sibling(current.row(), 0) : QModelIndex();
    }
    if (!target.isValid() || !node.isValid() || target.parent().isValid() || node.parent().isValid())
        return false;

    QAbstractItemModel* model = tree_->model();
    int row = node.row();
    // With a single row the block is just the dragged node. An empty order means no move: the node
    // is reselected at its own row, and moved() is not emitted.
    const std::vector<int> order = BlockMoveOrder(model->rowCount(), {row}, target.row());
    if (!order.empty()) {
        if (!ApplyRowOrder(tree_, order))
            return false;
        row = target.row();
    }
    tree_->selectionModel()->setCurrentIndex(model->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dragNode_ = QPersistentModelIndex();
    if (!order.empty())
        emit moved();
    return true;
}

// Gives the focus back to the dragged node when the drag ended without a drop setting one.
void TreeDrag::TreeDragEnd() {
    if (dragNode_.isValid() && !tree_->currentIndex().isValid())
        tree_->selectionModel()->setCurrentIndex(dragNode_, QItemSelectionModel::NoUpdate);
    dragNode_ = QPersistentModelIndex();
}
