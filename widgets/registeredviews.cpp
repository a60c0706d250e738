/*
 * Builds the views over registered-list models and group trees; each view configures itself in its
 * constructor and gets a drag helper. List views get a ListDrag, the script and multi trees a
 * TreeDrag, and group trees a GroupTreeDrag only while dragging is enabled. Delegates grey rows
 * that the model flags through a custom role. GroupTreeView keeps the tree's expansion in step
 * with the model's stored per-group states in both directions.
 */
#include "widgets/registeredviews.h"

#include "widgets/rowdrag.h"

#include <QHeaderView>
#include <QPalette>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

namespace {

// Object names indexed by list kind, so the order must match the kind values; at() throws
// std::out_of_range for a kind outside the six entries.
constexpr std::array<const char*, RegKindCount> ViewNames{"ListViewMacR", "ListViewRepR", "ListViewFilR",
                                                          "ListViewRegR", "TreeViewScrR", "TreeViewMltR"};

// Scripts whose file name cannot be used are drawn greyed.
class ScriptErrorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the text colour changes: the disabled text colour is copied into the normal text
    // colour, so the row draws greyed but stays selectable.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(ScriptFileErrorRole).toBool())
            option->palette.setColor(QPalette::Text,
                                     option->palette.color(QPalette::Disabled, QPalette::Text));
    }
};

} // namespace

QSize GroupTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least the font's height plus RowGap; a 12-pixel font height gives at least 16
    // pixels even when the base hint is smaller.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + RowGap));
    return size;
}

void GroupTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(GroupTreeUnboundRole).toBool())
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
}

// The group trees' drag: the tree drag's mouse handling and scrolling, with
// the group trees' placement rules on the drop.
class GroupTreeDrag : public TreeDrag {
public:
    explicit GroupTreeDrag(GroupTreeView* view)
        : TreeDrag(view)
        , view_(view) {}

protected:
    // The dragged node is kept as a persistent index before TreeDragStart clears the current
    // index, so it is still known at drop time and follows row changes meanwhile.
    bool dragStart() override {
        dragged_ = view_->currentIndex();
        return TreeDragStart();
    }
    void dragDrop(const QPoint& pos) override {
        // GroupTree::dropNode decides the placement; an invalid result means the drop was refused,
        // and nothing is selected or signalled. This override replaces TreeDragDrop, so nodeMoved
        // is emitted instead of moved().
        const QModelIndex moved = view_->groupTree()->dropNode(dragged_, rowAt(pos));
        if (!moved.isValid())
            return;
        view_->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::ClearAndSelect);
        emit view_->nodeMoved(moved);
    }
    void dragEnd() override {
        TreeDragEnd();
        dragged_ = QPersistentModelIndex();
    }

private:
    GroupTreeView* view_;
    QPersistentModelIndex dragged_;
};

RegisteredListView::RegisteredListView(RegisteredTableModel* model, QWidget* parent)
    : QTableView(parent)
    , model_(model) {
    setObjectName(QString::fromLatin1(ViewNames.at(size_t(model->kind()))));
    setModel(model);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Renaming starts with the edit key or a click on an already selected cell, never by double
    // click.
    setEditTriggers(EditKeyPressed | SelectedClicked);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A negative optionsColumn means the model has no options column to hide.
    if (model->optionsColumn() >= 0)
        setColumnHidden(model->optionsColumn(), true);
    // The helper's QObject parent is the view (RowDragBase passes it), so the view frees it.
    drag_ = new ListDrag(this);
}

RegisteredTreeView::RegisteredTreeView(RegisteredTreeModel* model, QWidget* parent)
    : QTreeView(parent)
    , model_(model) {
    setObjectName(QString::fromLatin1(ViewNames.at(size_t(model->kind()))));
    setModel(model);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setItemDelegate(new ScriptErrorDelegate(this));
    drag_ = new TreeDrag(this);
}

QAbstractItemView* CreateRegisteredView(RegisteredLists& lists, int kind, QWidget* parent) {
    // Models for RegScript and RegMulti come from lists.tree; every other kind comes from
    // lists.table.
    if (kind == RegScript || kind == RegMulti)
        return new RegisteredTreeView(&lists.tree(kind), parent);
    return new RegisteredListView(&lists.table(kind), parent);
}

GroupTreeView::GroupTreeView(GroupTree* model, QWidget* parent)
    : QTreeView(parent)
    , model_(model) {
    // A fixed font at 12 pixels, from which GroupTreeDelegate::sizeHint derives the row heights.
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setPixelSize(12);
    setFont(fixed);
    setModel(model);
    setHeaderHidden(true);
    setIndentation(24);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setExpandsOnDoubleClick(true);
    setItemDelegate(new GroupTreeDelegate(this));
    // Applied here for the model as it stands, then again whenever the model resets or reports
    // changed states.
    applyExpansion();
    connect(model, &QAbstractItemModel::modelReset, this, &GroupTreeView::applyExpansion);
    connect(model, &GroupTree::expansionChanged, this, &GroupTreeView::applyExpansion);
    // Expansion and collapse in the view are written back to the model only for group nodes.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& node) {
        if (GroupTree::isGroup(node))
            model_->setExpanded(node.row(), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& node) {
        if (GroupTree::isGroup(node))
            model_->setExpanded(node.row(), false);
    });
}

// Creating or deleting the GroupTreeDrag is the switch; Qt removes a destroyed object from the
// event filters it was installed on.
void GroupTreeView::setNodeDragEnabled(bool enabled) {
    if (enabled == nodeDragEnabled())
        return;
    if (enabled) {
        drag_ = new GroupTreeDrag(this);
    } else {
        delete drag_;
        drag_ = nullptr;
    }
}

// Each group's stored state is pushed to the view, then the view jumps to the top.
void GroupTreeView::applyExpansion() {
    for (int group = 0; group < model_->groupCount(); ++group)
        setExpanded(model_->groupIndex(group), model_->isExpanded(group));
    scrollToTop();
}
