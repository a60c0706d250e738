#include "views/worklistview.h"

#include "engine/parallel/parallel.h"
#include "engine/progress/progress.h"
#include "engine/worklist/worksource.h"
#include "views/worklistmodel.h"
#include "views/worklistviewicons.h"
#include "widgets/cycleselectcheck.h"
#include "widgets/focusroutines.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Where the editors sit inside a cell: a little right of its left edge, so
// that their text stands where the cell's text stood.
constexpr QPoint EditorOffset{2, 0};
constexpr int EditorWidthDelta = -2;

// Limits of the narrow columns while dragging their edges.
constexpr int LagColumnStep = 21;
constexpr int StateColumnMin = 35;
constexpr int StateColumnMax = 55;
constexpr int KindColumnMin = 16;
constexpr int KindColumnMax = 21;
constexpr int MarkColumnMax = 21;

bool isFunctionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F24;
}

} // namespace

int ShiftTargetPage(Qt::KeyboardModifiers modifiers, int lastPage) {
    if (modifiers & Qt::AltModifier)
        return 8;
    if (modifiers & Qt::ControlModifier)
        return lastPage;
    return 6;
}

// --- WorkListDelegate --------------------------------------------------------

QRect WorkListDelegate::stateImageRect(const QRect& cell) {
    return QRect(cell.left() + 1, cell.top() + (cell.height() - ImageSize) / 2, ImageSize, ImageSize);
}

QRect WorkListDelegate::statusImageRect(const QRect& cell) {
    return stateImageRect(cell).translated(ImageSize + 1, 0);
}

void WorkListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (index.column() != WorkListModel::ColumnState) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection first, then the two images and
    // the lag text to their right.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    QStyledItemDelegate::paint(painter, background, QModelIndex());

    const QPixmap state = CheckBoxImage(index.data(WorkListModel::StateRole).toInt());
    if (!state.isNull())
        painter->drawPixmap(stateImageRect(option.rect), state);
    const QIcon status = EditImage(index.data(WorkListModel::StatusRole).toInt());
    if (!status.isNull())
        status.paint(painter, statusImageRect(option.rect));
    const QString lag = index.data(Qt::DisplayRole).toString();
    if (!lag.isEmpty()) {
        QRect text = option.rect;
        text.setLeft(statusImageRect(option.rect).right() + 3);
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, lag);
        painter->restore();
    }
}

// --- WorkNameEditor ----------------------------------------------------------

WorkNameEditor::WorkNameEditor(QAbstractItemView* view)
    : CellEditor(view) {
    setObjectName(QStringLiteral("EditListViewFileName"));
    // A pale cyan instead of pure white, so that the box stands out of the list.
    QPalette colours = palette();
    if (colours.color(QPalette::Base) == QColor(Qt::white)) {
        colours.setColor(QPalette::Base, QColor(243, 255, 255));
        setPalette(colours);
    }
}

bool WorkNameEditor::event(QEvent* event) {
    // Every key reaches the editor: no shortcut of the window fires while a
    // name is being edited (F5, Alt+..., Delete, Ctrl+Z of the Edit menu).
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return CellEditor::event(event);
}

void WorkNameEditor::keyPressEvent(QKeyEvent* event) {
    modifiers_ = event->modifiers();
    CellEditor::keyPressEvent(event);
}

// --- WorkPathBox -------------------------------------------------------------

WorkPathBox::WorkPathBox(QAbstractItemView* view)
    : QLineEdit(view->viewport())
    , view_(view) {
    setObjectName(QStringLiteral("EditListViewCopy"));
    setReadOnly(true);
    setFrame(false);
    setBackgroundRole(QPalette::Button);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);
    hide();
}

bool WorkPathBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void WorkPathBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        view_->setFocus(Qt::OtherFocusReason);
        hide();
        return;
    default:
        QLineEdit::keyPressEvent(event);
        event->accept();
    }
}

void WorkPathBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        hide();
}

// --- WorkListDrag ------------------------------------------------------------

WorkListDrag::WorkListDrag(WorkListView* view)
    : ListDrag(view)
    , workView_(view) {}

bool WorkListDrag::dragStart() {
    workView_->CommitOpenEditor();
    // The records keep the selection while the rows are dragged.
    if (workView_->storeSelection() < 0)
        return false;
    return ListDragStart();
}

void WorkListDrag::dragDrop(const QPoint& pos) {
    const QModelIndex target = rowAt(pos);
    if (!target.isValid())
        return;
    int targetRow = -1;
    if (workView_->work().WorkMoveSelection(WorkMoveOntoRow, target.row(), &targetRow))
        workView_->afterMove(targetRow);
    else
        workView_->restoreSelection();
}

// --- WorkListView ------------------------------------------------------------

WorkListView::WorkListView(WorkListState& work, QWidget* parent)
    : RowTableView(parent)
    , work_(work)
    , model_(new WorkListModel(work, this))
    , delegate_(new WorkListDelegate(this)) {
    setObjectName(QStringLiteral("ListViewWork"));
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(ImageSize, ImageSize));
    setContextMenuPolicy(Qt::DefaultContextMenu);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    // One fixed height for every row: the view never measures rows, which
    // keeps a reset of a long list cheap.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(std::max(fontMetrics().height() + 4, ImageSize + 2));

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < WorkListModel::ColumnCount; ++column)
        setColumnWidth(column, std::max(DefaultWidths[column], sampleWidth(column)));
    header->viewport()->installEventFilter(this);
    // A menu opened anywhere in the program first commits an open name
    // editor (opening a menu does not take the focus from it).
    qApp->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ListViewWorkColumnClick(column, true, headerModifiers_); });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { clampColumnWidth(column, width); });

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WorkListView::ListViewWorkSelectItem);
    connect(model_, &WorkListModel::countersChanged, this, &WorkListView::adjustLagColumn);

    nameEditor_ = new WorkNameEditor(this);
    connect(nameEditor_, &CellEditor::exited, this, &WorkListView::EditListViewFileNameExit);
    connect(nameEditor_, &CellEditor::keyDown, this, &WorkListView::EditListViewFileNameKeyDown);
    pathBox_ = new WorkPathBox(this);
    drag_ = new WorkListDrag(this);

    buildPopup();
}

WorkListView::~WorkListView() = default;

int WorkListView::sampleWidth(int column) const {
    switch (column) {
    case WorkListModel::ColumnSize:
        return fittingWidth(column, SizeColumnSample());
    case WorkListModel::ColumnCreated:
    case WorkListModel::ColumnModified:
    case WorkListModel::ColumnAccessed:
        return fittingWidth(column, TimeColumnSample());
    default:
        break;
    }
    return 0;
}

bool WorkListView::archiveFlag() const {
    return source_ && source_->archiveFlag;
}

void WorkListView::buildPopup() {
    PopupMenuW = new QMenu(this);
    PopupMenuW->setObjectName(QStringLiteral("PopupMenuW"));
    const auto item = [this](const char* name, const QString& caption, const QList<QKeySequence>& keys) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // The shortcuts act while the list itself has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        addAction(action);
        PopupMenuW->addAction(action);
        return action;
    };
    PopupW_SelChk =
        item("PopupW_SelChk", QStringLiteral("選択チェック(&A)"), {QKeySequence(Qt::CTRL | Qt::Key_A)});
    PopupW_FldExc = item("PopupW_FldExc", QStringLiteral("フォルダ対象外(&F)"), {});
    PopupW_FldExc->setCheckable(true);
    PopupW_Delete = item("PopupW_Delete", QStringLiteral("ファイル除外(&R)"), {QKeySequence(Qt::Key_Delete)});
    PopupMenuW->addSeparator();
    PopupW_DragT = item("PopupW_DragT", QStringLiteral("先頭へ移動(&T)"), {});
    PopupW_DragU =
        item("PopupW_DragU", QStringLiteral("１つ上へ移動(&U)"), {QKeySequence(Qt::ALT | Qt::Key_Up)});
    PopupW_DragD =
        item("PopupW_DragD", QStringLiteral("１つ下へ移動(&D)"), {QKeySequence(Qt::ALT | Qt::Key_Down)});
    PopupW_DragB = item("PopupW_DragB", QStringLiteral("末尾へ移動(&B)"), {});
    PopupMenuW->addSeparator();
    PopupW_Edit = item("PopupW_Edit", QStringLiteral("直接編集(&E)"),
                       {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});

    connect(PopupW_SelChk, &QAction::triggered, this, [this] { PopupW_SelChkClick(true); });
    // The mark is toggled by the handler itself, as for a call from the header.
    connect(PopupW_FldExc, &QAction::triggered, this, [this](bool checked) {
        PopupW_FldExc->setChecked(!checked);
        PopupW_FldExcClick();
    });
    connect(PopupW_Delete, &QAction::triggered, this, &WorkListView::PopupW_DeleteClick);
    connect(PopupW_DragT, &QAction::triggered, this, [this] { PopupW_DragTBClick(0); });
    connect(PopupW_DragB, &QAction::triggered, this, [this] { PopupW_DragTBClick(9); });
    connect(PopupW_DragU, &QAction::triggered, this, [this] { PopupW_DragUDClick(1); });
    connect(PopupW_DragD, &QAction::triggered, this, [this] { PopupW_DragUDClick(-1); });
    connect(PopupW_Edit, &QAction::triggered, this, &WorkListView::PopupW_EditClick);
}

bool WorkListView::folderExclusion() const {
    return PopupW_FldExc->isChecked();
}

void WorkListView::setFolderExclusion(bool on) {
    PopupW_FldExc->setChecked(on);
}

// --- selection -----------------------------------------------------------------

QList<WorkRowRange> WorkListView::selectedRanges() const {
    return RowRangesOf(selectionModel()->selection());
}

int WorkListView::focusedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int WorkListView::storeSelection() {
    return work_.WorkStoreSelection(selectedRanges(), focusedRow());
}

void WorkListView::restoreSelection() {
    int focused = -1;
    const QList<WorkRowRange> ranges = work_.WorkRestoreSelection(&focused);
    QItemSelection selection;
    for (const WorkRowRange& range : ranges)
        selection.select(model_->index(range.first, 0),
                         model_->index(range.last, WorkListModel::ColumnCount - 1));
    selectionHandlerOff_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (focused >= 0)
        selectionModel()->setCurrentIndex(model_->index(focused, 0), QItemSelectionModel::NoUpdate);
    selectionHandlerOff_ = false;
}

void WorkListView::selectOnly(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void WorkListView::ListViewWorkSelectItem() {
    if (!selectionHandlerOff_)
        emit pageRefreshRequested();
}

// --- checks --------------------------------------------------------------------

void WorkListView::ToggleWorkCheck(int index) {
    if (index < 0 || index >= work_.count())
        return;
    TLISTDATAWORK& e = work_.entry(index);
    if (e.state != WorkStateUnchecked && e.state != WorkStateChecked)
        return;
    e.state = e.state == WorkStateChecked ? WorkStateUnchecked : WorkStateChecked;
    work_.notifyChanged(WorkListState::Checks);
    emit countsChanged();
}

void WorkListView::PopupW_SelChkClick(bool withSender) {
    if (!withSender) {
        WorkCheckCycle = CycleFollowSelection;
        return;
    }
    CommitOpenEditor();
    storeSelection();
    bool changed = false;
    WorkCheckCycle = CycleSelectCheckRecords(WorkCheckCycle, work_.WorkList(), &changed);
    if (changed)
        work_.notifyChanged(WorkListState::Checks);
    emit countsChanged();
}

void WorkListView::PopupW_FldExcClick() {
    CommitOpenEditor();
    const bool on = !PopupW_FldExc->isChecked();
    PopupW_FldExc->setChecked(on);
    bool changed = false;
    for (int i = 0; i < work_.count(); ++i) {
        TLISTDATAWORK& e = work_.entry(i);
        if (e.kind == EntryKind::File)
            continue;
        // Only states that the mark can explain move: 0/1 up, 3/4 down.
        if (on && e.state >= WorkStateUnchecked && e.state <= WorkStateChecked) {
            e.state = WorkEntryState(e.state + WorkStateExcludedRaise);
            changed = true;
        } else if (!on && e.state >= WorkStateExcludedUnchecked && e.state <= WorkStateExcludedChecked) {
            e.state = WorkEntryState(e.state - WorkStateExcludedRaise);
            changed = true;
        }
    }
    if (changed) {
        work_.notifyChanged(WorkListState::Checks);
        emit countsChanged();
    }
}

// --- removal and moves ---------------------------------------------------------

void WorkListView::PopupW_DeleteClick() {
    CommitOpenEditor();
    const int first = storeSelection();
    if (first < 0)
        return;
    const int removed = work_.WorkRemoveIf([](const TLISTDATAWORK& e) { return e.selected; });
    if (removed == 0)
        return;
    if (work_.count() == 0)
        work_.WorkReset();
    else
        selectionModel()->setCurrentIndex(model_->index(std::min(first, work_.count() - 1), 0),
                                          QItemSelectionModel::NoUpdate);
    emit countsChanged();
    emit pageRefreshRequested();
}

void WorkListView::afterMove(int targetRow) {
    restoreSelection();
    if (targetRow >= 0 && targetRow < model_->rowCount())
        scrollTo(model_->index(targetRow, 0));
    viewport()->update();
    emit dateTakeInInvalidated();
}

void WorkListView::PopupW_DragTBClick(int tag) {
    CommitOpenEditor();
    if (storeSelection() < 0)
        return;
    int target = -1;
    if (work_.WorkMoveSelection(WorkMoveToEnd, tag, &target))
        afterMove(target);
}

void WorkListView::PopupW_DragUDClick(int tag) {
    CommitOpenEditor();
    if (storeSelection() < 0)
        return;
    int target = -1;
    if (work_.WorkMoveSelection(WorkMoveOneRow, tag, &target))
        afterMove(target);
}

// --- header --------------------------------------------------------------------

std::optional<std::vector<int>> WorkListView::sortOrder() {
    const bool flag = archiveFlag();
    std::future<std::vector<int>> made = RunAhead([this, flag] { return work_.WorkSortOrder(flag); });
    // Most sorts end in a moment: then, or without a window to answer for,
    // nothing else happens.
    constexpr std::chrono::milliseconds Moment(30);
    if (!busy_ || !progress_ || !window()->isVisible() ||
        made.wait_for(Moment) != std::future_status::timeout)
        return made.get();
    // The order is made from the entries as they are: nothing may change
    // them meanwhile, and the work area takes no input at this level.
    const BusyGuard busy(*busy_, BusyLevel::Check);
    const ProgressScope progress(*progress_, 0);
    bool cancelled = false;
    while (made.wait_for(EventPacer::WaitSlice) == std::future_status::timeout) {
        if (progress_->cancelRequested()) {
            // The order is thrown away once the thread that reads the
            // entries has ended.
            busy_->clearCancel();
            cancelled = true;
        }
    }
    // Events pass once more with the order in hand: the list is reordered
    // and painted in one block after it, and the last paced pass may have
    // been most of a pacing interval ago. A cancel chosen now still counts.
    QCoreApplication::processEvents();
    if (busy_->cancelRequested()) {
        busy_->clearCancel();
        cancelled = true;
    }
    if (cancelled)
        return std::nullopt;
    return made.get();
}

void WorkListView::ListViewWorkColumnClick(int column, bool withSender, Qt::KeyboardModifiers modifiers) {
    CommitOpenEditor();
    if (work_.count() == 0)
        return;
    if (withSender && (modifiers & Qt::ShiftModifier)) {
        emit shiftPageRequested(modifiers);
        return;
    }
    switch (column) {
    case WorkListModel::ColumnState:
        PopupW_SelChkClick(withSender);
        return;
    case WorkListModel::ColumnKind:
        PopupW_FldExcClick();
        return;
    case WorkListModel::ColumnAttributes:
        return;
    case WorkListModel::ColumnMark: {
        for (int i = 0; i < work_.count(); ++i)
            work_.entry(i).groupMark = -1;
        work_.notifyChanged(WorkListState::Status);
        return;
    }
    default:
        break;
    }
    if (column < WorkListModel::ColumnPath || column > WorkListModel::ColumnName)
        return;

    int code = 2 * column - 4;
    if (model_->markSortColumn(column))
        ++code;
    work_.setWorkSortCode(code);

    storeSelection();
    if (const std::optional<std::vector<int>> order = sortOrder())
        work_.WorkApplyOrder(*order);
    restoreSelection();
    if (model_->rowCount() > 0)
        ListCenterSelected(this);
    viewport()->update();
    emit pageRefreshRequested();
    emit dateTakeInInvalidated();
    emit executeCheckInvalidated();
}

void WorkListView::adjustLagColumn() {
    const int delta = work_.WorkColumnWidthDelta(columnWidth(WorkListModel::ColumnState));
    if (delta == 0)
        return;
    clamping_ = true;
    setColumnWidth(WorkListModel::ColumnState, columnWidth(WorkListModel::ColumnState) + delta);
    setColumnWidth(WorkListModel::ColumnPath, std::max(1, columnWidth(WorkListModel::ColumnPath) - delta));
    clamping_ = false;
}

void WorkListView::clampColumnWidth(int column, int width) {
    if (clamping_)
        return;
    int low = 0;
    int high = 0;
    switch (column) {
    case WorkListModel::ColumnState: {
        const int widen = work_.PendingSteps() > 0 ? LagColumnStep : 0;
        low = StateColumnMin + widen;
        high = StateColumnMax + widen;
        break;
    }
    case WorkListModel::ColumnKind:
        low = KindColumnMin;
        high = KindColumnMax;
        break;
    case WorkListModel::ColumnMark:
        low = 1;
        high = MarkColumnMax;
        break;
    default:
        return;
    }
    const int clamped = std::clamp(width, low, high);
    if (clamped != width) {
        clamping_ = true;
        setColumnWidth(column, clamped);
        clamping_ = false;
    }
}

bool WorkListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && nameEditor_->isVisible()) {
        auto* menu = qobject_cast<QMenu*>(watched);
        // The editor's own context menu (cut, copy, paste) keeps it open.
        if (menu && !nameEditor_->isAncestorOf(menu) && menu->parentWidget() != nameEditor_)
            CommitOpenEditor();
    }
    if (watched == horizontalHeader()->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        headerModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
        // A click on the header first commits the name editor.
        if (event->type() == QEvent::MouseButtonPress)
            CommitOpenEditor();
    }
    return RowTableView::eventFilter(watched, event);
}

// --- keys ----------------------------------------------------------------------

void WorkListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_S && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        ListViewWorkColumnClick(WorkListModel::ColumnName, false);
        return;
    }
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        const QList<WorkRowRange> ranges = selectedRanges();
        if (ranges.isEmpty())
            return;
        if (ranges.size() == 1 && ranges.first().first == ranges.first().last) {
            ToggleWorkCheck(ranges.first().first);
            return;
        }
        for (const WorkRowRange& range : ranges) {
            for (int row = range.first; row <= range.last; ++row) {
                TLISTDATAWORK& e = work_.entry(row);
                if (e.state == WorkStateUnchecked || e.state == WorkStateChecked)
                    e.state = e.state == WorkStateChecked ? WorkStateUnchecked : WorkStateChecked;
            }
        }
        work_.notifyChanged(WorkListState::Checks);
        emit countsChanged();
        return;
    }
    RowTableView::keyPressEvent(event);
}

// --- mouse ---------------------------------------------------------------------

bool WorkListView::onStateImage(const QPoint& pos, int* row) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.column() != WorkListModel::ColumnState)
        return false;
    if (!WorkListDelegate::stateImageRect(visualRect(index)).contains(pos))
        return false;
    *row = index.row();
    return true;
}

bool WorkListView::onStatusImage(const QPoint& pos, int* row) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.column() != WorkListModel::ColumnState)
        return false;
    if (!WorkListDelegate::statusImageRect(visualRect(index)).contains(pos))
        return false;
    *row = index.row();
    return true;
}

void WorkListView::mousePressEvent(QMouseEvent* event) {
    CommitOpenEditor();
    toggledByRelease_ = false;
    doubleClickSeen_ = false;
    pressedOnStateImage_ = false;
    pressRow_ = -1;
    int row = -1;
    if (event->button() == Qt::LeftButton && onStateImage(event->position().toPoint(), &row)) {
        pressedOnStateImage_ = true;
        pressRow_ = row;
    }
    RowTableView::mousePressEvent(event);
}

void WorkListView::mouseReleaseEvent(QMouseEvent* event) {
    // A click on a row's state image toggles that row once; the release
    // that ends a double click toggles nothing.
    const bool pressed = pressedOnStateImage_;
    pressedOnStateImage_ = false;
    int row = -1;
    if (!doubleClickSeen_ && pressed && event->button() == Qt::LeftButton &&
        onStateImage(event->position().toPoint(), &row) && row == pressRow_) {
        ToggleWorkCheck(row);
        toggledByRelease_ = true;
    }
    RowTableView::mouseReleaseEvent(event);
}

void WorkListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        RowTableView::mouseDoubleClickEvent(event);
        return;
    }
    const bool toggled = toggledByRelease_;
    // The release that follows belongs to the double click.
    doubleClickSeen_ = true;
    pressedOnStateImage_ = false;
    if (!toggled)
        ListViewWorkDblClick(event->position().toPoint());
    event->accept();
}

void WorkListView::ListViewWorkDblClick(const QPoint& pos) {
    if (selectedRanges().isEmpty())
        return;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const int row = index.row();
    switch (index.column()) {
    case WorkListModel::ColumnPath: {
        const QRect cell = visualRect(index);
        pathBox_->setGeometry(cell.left() + EditorOffset.x(), cell.top(), cell.width() + EditorWidthDelta,
                              pathBox_->sizeHint().height());
        pathBox_->setText(work_.at(row).path);
        pathBox_->setCursorPosition(0);
        pathBox_->show();
        pathBox_->setFocus(Qt::OtherFocusReason);
        break;
    }
    case WorkListModel::ColumnMark: {
        TLISTDATAWORK& e = work_.entry(row);
        if (e.state != WorkStateUnchecked && e.state != WorkStateChecked)
            break;
        e.groupMark = e.groupMark < 0 ? 3 : -1;
        work_.notifyChanged(WorkListState::Status);
        break;
    }
    case WorkListModel::ColumnName:
        EditWorkNewName(row);
        break;
    case WorkListModel::ColumnState: {
        int statusRow = -1;
        if (onStatusImage(pos, &statusRow)) {
            work_.WorkRevertEntry(statusRow);
            emit pageRefreshRequested();
        }
        break;
    }
    default:
        break;
    }
}

// --- popup ---------------------------------------------------------------------

void WorkListView::PopupMenuWPopup() {
    CommitOpenEditor();
    const bool rows = work_.count() > 0;
    const bool chosen = focusedRow() >= 0 && !selectedRanges().isEmpty();
    PopupW_SelChk->setEnabled(rows);
    for (QAction* action :
         {PopupW_Delete, PopupW_DragT, PopupW_DragU, PopupW_DragD, PopupW_DragB, PopupW_Edit})
        action->setEnabled(chosen);
}

void WorkListView::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenuWPopup();
    PopupMenuW->exec(event->globalPos());
    // The items' shortcuts work whatever the popup showed; each handler
    // checks what it needs.
    for (QAction* action : PopupMenuW->actions())
        action->setEnabled(true);
}

// --- in-place editors ----------------------------------------------------------

void WorkListView::PopupW_EditClick() {
    CommitOpenEditor();
    const int row = focusedRow();
    if (row < 0)
        return;
    selectOnly(row);
    EditWorkNewName(row);
}

void WorkListView::EditWorkNewName(int index) {
    if (index < 0 || index >= work_.count() || work_.at(index).state > WorkStateChecked)
        return;
    CommitOpenEditor();
    scrollTo(model_->index(index, WorkListModel::ColumnName));
    nameEditor_->open(index, WorkListModel::ColumnName, work_.WorkNameEditText(index, editLvf_), EditorOffset,
                      EditorWidthDelta);
    nameEditor_->setCursorPosition(0);
}

bool WorkListView::isNameEditorOpen() const {
    return nameEditor_->isVisible();
}

bool WorkListView::isPathBoxOpen() const {
    return pathBox_->isVisible();
}

int WorkListView::editedRow() const {
    return nameEditor_->isVisible() ? nameEditor_->row() : -1;
}

void WorkListView::CommitOpenEditor() {
    if (nameEditor_->isVisible())
        EditListViewFileNameExit();
    if (pathBox_->isVisible())
        pathBox_->hide();
}

void WorkListView::closeNameEditor(bool focusList) {
    nameEditor_->hideQuietly();
    nameEditor_->clear();
    nameEditor_->setRow(-1);
    if (focusList)
        setFocus(Qt::OtherFocusReason);
}

void WorkListView::afterNameCommit() {
    emit pageRefreshRequested();
    emit countsChanged();
}

void WorkListView::EditListViewFileNameExit() {
    if (!nameEditor_->isVisible())
        return;
    const int row = nameEditor_->row();
    // Enter and commands keep working in the list; a click elsewhere keeps
    // the focus where it went.
    const bool focusList = nameEditor_->hasFocus();
    const bool written = work_.WorkNameEditCommit(row, nameEditor_->text(), editLvf_);
    closeNameEditor(focusList);
    if (written)
        afterNameCommit();
}

void WorkListView::moveNameEditor(int row, const QString& text, int caret) {
    selectOnly(row);
    scrollTo(model_->index(row, WorkListModel::ColumnName));
    nameEditor_->open(row, WorkListModel::ColumnName, text, EditorOffset, EditorWidthDelta);
    nameEditor_->setCursorPosition(caret);
}

void WorkListView::EditListViewFileNameKeyDown(int& key) {
    WorkEditKey editKey = WorkEditKey::Other;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        editKey = WorkEditKey::Enter;
        break;
    case Qt::Key_Escape:
        editKey = WorkEditKey::Escape;
        break;
    case Qt::Key_Up:
        editKey = WorkEditKey::Up;
        break;
    case Qt::Key_Down:
        editKey = WorkEditKey::Down;
        break;
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers = nameEditor_->keyModifiers();
    const int row = nameEditor_->row();
    const bool shift = modifiers & Qt::ShiftModifier;

    if (editKey == WorkEditKey::Up || editKey == WorkEditKey::Down) {
        // Excluded folders cannot be edited: Up and Down pass over them to
        // the next row that can, and stay when there is none.
        const int step = editKey == WorkEditKey::Up ? -1 : 1;
        int target = row + step;
        while (target >= 0 && target < work_.count() && work_.at(target).state > WorkStateChecked)
            target += step;
        if (target < 0 || target >= work_.count()) {
            key = 0;
            return;
        }
        if (target != row + step) {
            key = 0;
            const bool written = work_.WorkNameEditCommit(row, nameEditor_->text(), editLvf_);
            const QString text = work_.WorkNameEditText(target, editLvf_);
            const int caret = shift ? std::clamp(nameEditor_->cursorPosition(), 0, int(text.size())) : 0;
            moveNameEditor(target, text, caret);
            if (written)
                afterNameCommit();
            return;
        }
    }

    const WorkEditKeyResult result = work_.WorkNameEditKey(row, editKey, shift, nameEditor_->text(),
                                                           nameEditor_->cursorPosition(), editLvf_);
    switch (result.action) {
    case WorkEditKeyResult::Pass:
        // No shortcut of the window fires while a name is being edited.
        if ((modifiers & Qt::AltModifier) || isFunctionKey(key))
            key = 0;
        return;
    case WorkEditKeyResult::Commit:
        key = 0;
        EditListViewFileNameExit();
        return;
    case WorkEditKeyResult::Cancel:
        key = 0;
        closeNameEditor(true);
        return;
    case WorkEditKeyResult::Move:
        key = 0;
        moveNameEditor(result.row, result.text, result.caret);
        if (result.result != 0)
            afterNameCommit();
        return;
    }
}
