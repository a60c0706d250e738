#pragma once

// Reordering by dragging inside one control: the rows of a list, or the
// top-level nodes of a tree. A press on a row and a move beyond the start
// distance begin the drag; the row under the cursor is marked as the drop
// target; holding the cursor at an edge scrolls after three 10 ms pauses;
// releasing drops, Esc cancels. Drags never cross controls.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>

#include <vector>

class QAbstractItemView;
class QRubberBand;
class QTreeView;

// The mouse side shared by list and tree drags.
class RowDragBase : public QObject {
    Q_OBJECT
public:
    // Pauses already spent at an edge before the control scrolls (0 to 3).
    int DragScrollWait = 0;

    bool isDragging() const { return dragging_; }

signals:
    // A drop changed the order: the owner marks its list as changed.
    void moved();

protected:
    explicit RowDragBase(QAbstractItemView* view);

    virtual bool dragStart() = 0;
    virtual void dragOver(const QPoint& pos) = 0;
    virtual void dragDrop(const QPoint& pos) = 0;
    virtual void dragEnd() = 0;

    // The row (column 0 index) at a viewport position, invalid when none.
    QModelIndex rowAt(const QPoint& pos) const;
    // One step of the edge pacing: true when the control may scroll now.
    bool scrollDue();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QAbstractItemView* view_;

private:
    void begin();
    void finish(bool drop, const QPoint& pos);
    void markTarget(const QPoint& pos);

    QTimer repeat_;
    QRubberBand* mark_;
    QPoint pressPos_;
    QPoint lastPos_;
    bool pressed_ = false;
    bool dragging_ = false;
};

// Moves the selected rows of a list as a block onto the row they are
// dropped on (the same rule as the work list's block move).
class ListDrag : public RowDragBase {
    Q_OBJECT
public:
    explicit ListDrag(QAbstractItemView* view);

    // The focused row when the drag started, -1 when no drag runs.
    int ListDragRow = -1;

    // Starts a drag of the selected rows; false without a selected row.
    bool ListDragStart();
    // The cursor is over pos (viewport coordinates): scrolls at the edges.
    void ListDragOver(const QPoint& pos);
    // Drops the selected rows onto the row at pos; true when rows moved.
    bool ListDragDrop(const QPoint& pos);
    void ListDragEnd();

protected:
    bool dragStart() override { return ListDragStart(); }
    void dragOver(const QPoint& pos) override { ListDragOver(pos); }
    void dragDrop(const QPoint& pos) override { ListDragDrop(pos); }
    void dragEnd() override { ListDragEnd(); }
};

// Moves the selected top-level node of a tree before or after the top-level
// node it is dropped on.
class TreeDrag : public RowDragBase {
    Q_OBJECT
public:
    explicit TreeDrag(QTreeView* view);

    bool TreeDragStart();
    void TreeDragOver(const QPoint& pos);
    // Only top-level onto top-level: a node dropped above the target goes
    // before it, otherwise after it. False when refused.
    bool TreeDragDrop(const QPoint& pos);
    void TreeDragEnd();

protected:
    bool dragStart() override { return TreeDragStart(); }
    void dragOver(const QPoint& pos) override { TreeDragOver(pos); }
    void dragDrop(const QPoint& pos) override { TreeDragDrop(pos); }
    void dragEnd() override { TreeDragEnd(); }

private:
    QTreeView* tree_;
    QPersistentModelIndex dragNode_;
};

// Puts the top-level rows of a view's model into a new order, given as the
// old row of each new position: QStandardItemModel and QTreeWidget rows
// with their children, other models through moveRows. False when the model
// cannot move rows.
bool ApplyRowOrder(QAbstractItemView* view, const std::vector<int>& order);
