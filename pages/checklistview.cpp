#include "pages/checklistview.h"

#include "views/worklistview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

CheckListView::CheckListView(QAbstractItemModel* model, QWidget* parent)
    : QTableView(parent) {
    setModel(model);
    setItemDelegate(new WorkListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

QList<WorkRowRange> CheckListView::selectedRanges() const {
    return RowRangesOf(selectionModel()->selection());
}

void CheckListView::selectOnly(int row) {
    if (row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void CheckListView::fitColumnTo(int column, const QString& sample) {
    const int width = columnWidth(column);
    // The cell's margins on both sides and the grid line; the header's
    // section with its margins (a right-aligned caption that does not fit
    // loses its first characters).
    const int needed = std::max(fontMetrics().horizontalAdvance(sample) +
                                    2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8,
                                horizontalHeader()->sectionSizeHint(column));
    if (width > 0 && width < needed)
        setColumnWidth(column, needed);
}

void CheckListView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == 0 &&
        WorkListDelegate::stateImageRect(visualRect(index)).contains(event->position().toPoint()))
        emit stateImagePressed(index.row());
}

void CheckListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    if (index.column() == 0 && WorkListDelegate::statusImageRect(visualRect(index)).contains(pos))
        emit statusImageDoubleClicked(index.row());
    else
        emit cellDoubleClicked(index.row(), index.column());
}

void CheckListView::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    emit keyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

PanelRows LayOutListOverPanel(QWidget* page, CheckListView* list) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list, 1);

    PanelRows made;
    made.panel = new QWidget(page);
    made.panel->setFixedHeight(61);
    layout->addWidget(made.panel);
    auto* rows = new QVBoxLayout(made.panel);
    rows->setContentsMargins(4, 3, 4, 3);
    rows->setSpacing(3);
    made.top = new QHBoxLayout;
    made.bottom = new QHBoxLayout;
    rows->addLayout(made.top);
    rows->addLayout(made.bottom);
    return made;
}
