#pragma once

// Thin views over the registered-list models and the group trees, ready for
// the pages and dialogs to place:
//
//   RegisteredListView   ListViewMacR, ListViewRepR, ListViewFilR, ListViewRegR:
//                        one row per item, the options column hidden, the
//                        name renamed in place (F2 or a click on the selected
//                        row), rows reordered by dragging.
//   RegisteredTreeView   TreeViewScrR, TreeViewMltR: the item names only
//                        (the tree never expands), reordered by dragging.
//   GroupTreeView        TreeViewMac, TreeViewFil, TreeViewReg and the trees
//                        of the registration dialogs: groups and items; the
//                        expansion follows the model's stored states; filter
//                        items of no loaded plug-in are greyed; the
//                        dialogs switch on dragging by the placement rules.
//
// Every change made through a view (rename, move) sets the list's changed
// mark in its model. The page that places a view sets its column widths and
// connects its signals.

#include "engine/reglists/grouptree.h"
#include "engine/reglists/registeredlists.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

class ListDrag;
class TreeDrag;
class GroupTreeDrag;

class RegisteredListView : public QTableView {
    Q_OBJECT
public:
    // The view of one list kind (RegMacro to RegRegular), named after its
    // control ("ListViewMacR", ...).
    RegisteredListView(RegisteredTableModel* model, QWidget* parent = nullptr);

    RegisteredTableModel* listModel() const { return model_; }
    // The drag routine; its moved() follows every reorder.
    ListDrag* drag() const { return drag_; }

private:
    RegisteredTableModel* model_;
    ListDrag* drag_;
};

class RegisteredTreeView : public QTreeView {
    Q_OBJECT
public:
    // The view of RegScript or RegMulti ("TreeViewScrR", "TreeViewMltR").
    // A script whose stored file name is not usable is drawn greyed, with
    // the reason as its tool tip.
    RegisteredTreeView(RegisteredTreeModel* model, QWidget* parent = nullptr);

    RegisteredTreeModel* listModel() const { return model_; }
    TreeDrag* drag() const { return drag_; }

private:
    RegisteredTreeModel* model_;
    TreeDrag* drag_;
};

// The registered-list view of a kind: a RegisteredListView for the four
// list kinds, a RegisteredTreeView for the script and combined kinds.
QAbstractItemView* CreateRegisteredView(RegisteredLists& lists, int kind, QWidget* parent = nullptr);

// The items of a group tree: rows leave room between the texts of
// neighbouring rows (brackets and descenders would touch in rows of the
// font's height); filter items that name no filter of a loaded plug-in are
// drawn greyed.
class GroupTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int RowGap = 4;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class GroupTreeView : public QTreeView {
    Q_OBJECT
public:
    GroupTreeView(GroupTree* model, QWidget* parent = nullptr);

    GroupTree* groupTree() const { return model_; }

    // Lets the user drag the selected node onto another node (the
    // registration dialogs); off by default.
    void setNodeDragEnabled(bool enabled);
    bool nodeDragEnabled() const { return drag_ != nullptr; }

signals:
    // A drag moved a node; `node` is its new index.
    void nodeMoved(const QModelIndex& node);

private:
    void applyExpansion();

    GroupTree* model_;
    GroupTreeDrag* drag_ = nullptr;
};
