#include "pages/multipage.h"

#include "engine/convert/scriptconverter.h"
#include "engine/convert/stepdriver.h"
#include "engine/progress/progress.h"
#include "engine/reglists/registeredlists.h"
#include "engine/session/enginesession.h"
#include "pages/conversionpage.h"
#include "pages/logic/regularcommand.h"
#include "platform/vbscript/scripthost.h"
#include "settings/settingsfile.h"
#include "widgets/focusroutines.h"
#include "widgets/registeredviews.h"
#include "widgets/rowdrag.h"
#include "widgets/windowroutines.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString RunCaption = QStringLiteral("変 換");
const QString ResetCaption = QStringLiteral("リセット");
constexpr int DoneRole = Qt::UserRole + 1;

// While on, a failing per-entry script call stops the step (no failed
// call's name reaches the work list) for as long as the guard lives.
class StopOnFailureScope {
public:
    StopOnFailureScope(ScriptConverter& converter, bool on)
        : converter_(converter) {
        converter_.setStopOnFailure(on);
    }
    ~StopOnFailureScope() { converter_.setStopOnFailure(false); }
    StopOnFailureScope(const StopOnFailureScope&) = delete;
    StopOnFailureScope& operator=(const StopOnFailureScope&) = delete;

private:
    ScriptConverter& converter_;
};

QString errorText(const ScriptError& error) {
    if (error.Number == 0 && error.Description.empty())
        return QStringLiteral("NG : スクリプトの戻り値が不正です");
    return QStringLiteral("NG : ") +
           QString::fromUtf16(error.Description.data(), qsizetype(error.Description.size()));
}

} // namespace

MultiPage::MultiPage(ConversionPageHost& host, EngineSession& session, RegisteredLists& lists,
                     QWidget* parent)
    : QWidget(parent)
    , host_(host)
    , session_(session)
    , lists_(lists)
    , procedures_(lists.tree(RegMulti)) {
    setObjectName(QStringLiteral("TabSheetMulti"));
    ask = [this](const QString& text) {
        const QRect bounds = window()->geometry();
        return MessageDlgCentered(text, MsgDlgType::Confirmation, bounds.left(), bounds.width(), bounds.top(),
                                  bounds.height(), window()) == QMessageBox::Yes;
    };

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterMulti = new QSplitter(Qt::Horizontal, this);
    SplitterMulti->setObjectName(QStringLiteral("SplitterMulti"));
    SplitterMulti->setChildrenCollapsible(false);
    layout->addWidget(SplitterMulti);

    auto* tree = new RegisteredTreeView(&procedures_, SplitterMulti);
    TreeViewMltR = tree;
    TreeViewMltR->setAccessibleName(QStringLiteral("登録複合処理"));
    connect(TreeViewMltR, &QTreeView::doubleClicked, this, [this] { TreeViewMltRDblClick(); });
    // Node indexes changed: the loaded procedure is no longer known.
    connect(tree->drag(), &TreeDrag::moved, this, [this] { setLoadedProcedure(-1); });

    auto* panel = new QWidget(SplitterMulti);
    panel->setObjectName(QStringLiteral("PanelMltR"));
    auto* right = new QVBoxLayout(panel);
    right->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("登録名"), panel);
    LabeledEditMlt = new QLineEdit(panel);
    LabeledEditMlt->setObjectName(QStringLiteral("LabeledEditMlt"));
    label->setBuddy(LabeledEditMlt);
    ButtonMlt = new QPushButton(RunCaption, panel);
    ButtonMlt->setObjectName(QStringLiteral("ButtonMlt"));
    ButtonMlt->setEnabled(false);
    CheckBoxMltStep = new QCheckBox(QStringLiteral("ステップ"), panel);
    CheckBoxMltStep->setObjectName(QStringLiteral("CheckBoxMltStep"));
    ButtonMltUpd = new QPushButton(QStringLiteral("更新"), panel);
    ButtonMltUpd->setObjectName(QStringLiteral("ButtonMltUpd"));
    ButtonMltUpd->setEnabled(false);
    top->addWidget(label);
    top->addWidget(LabeledEditMlt, 1);
    top->addWidget(ButtonMltUpd);
    top->addWidget(CheckBoxMltStep);
    top->addWidget(ButtonMlt);
    right->addLayout(top);

    steps_.setColumnCount(ColumnCount);
    steps_.setHorizontalHeaderLabels({QString(), QStringLiteral("種別"), QStringLiteral("書式 1"),
                                      QStringLiteral("書式 2"), QStringLiteral("オプション"),
                                      QStringLiteral("備考")});
    ListViewMlt = new QTreeView(panel);
    ListViewMlt->setObjectName(QStringLiteral("ListViewMlt"));
    ListViewMlt->setAccessibleName(QStringLiteral("複合処理"));
    ListViewMlt->setModel(&steps_);
    ListViewMlt->setRootIsDecorated(false);
    ListViewMlt->setUniformRowHeights(true);
    ListViewMlt->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewMlt->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewMlt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewMlt->setItemDelegate(new FixedPitchColumnsDelegate(ColFormat1, ColOptions, ListViewMlt));
    ListViewMlt->header()->setSectionsClickable(true);
    const int widths[ColumnCount] = {21, 60, 100, 100, 80, 100};
    for (int column = 0; column < ColumnCount; ++column)
        ListViewMlt->header()->resizeSection(column, widths[column]);
    right->addWidget(ListViewMlt, 1);
    SplitterMulti->setStretchFactor(1, 1);

    connect(ButtonMlt, &QPushButton::clicked, this,
            [this] { ButtonMltClick(QGuiApplication::keyboardModifiers()); });
    connect(ButtonMltUpd, &QPushButton::clicked, this, &MultiPage::ButtonMltUpdClick);
    connect(LabeledEditMlt, &QLineEdit::textChanged, this, &MultiPage::LabeledEditMltChange);
    connect(ListViewMlt, &QTreeView::doubleClicked, this, [this] { ListViewMltDblClick(); });
    connect(ListViewMlt->header(), &QHeaderView::sectionClicked, this, &MultiPage::ListViewMltColumnClick);
    // The state image toggles between to do and done.
    connect(&steps_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item->column() != ColState)
            return;
        const bool done = item->checkState() == Qt::Checked;
        if (item->data(DoneRole).toBool() != done) {
            item->setData(done, DoneRole);
            UpdateMltButtonCaption();
        }
    });
    connect(&procedures_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            setLoadedProcedure(-1);
    });
    connect(&procedures_, &QAbstractItemModel::modelReset, this, [this] { setLoadedProcedure(-1); });
    connect(&lists_, &RegisteredLists::reloaded, this, [this](int kind) {
        if (kind == RegMulti)
            setLoadedProcedure(-1);
    });

    PopupMenuM = new QMenu(this);
    PopupMenuM->setObjectName(QStringLiteral("PopupMenuM"));
    PopupM_Mod = PopupMenuM->addAction(QStringLiteral("修正(&M)"));
    PopupM_Edit = PopupMenuM->addAction(QStringLiteral("直接編集(&E)"));
    PopupMenuM->addSeparator();
    PopupM_Del = PopupMenuM->addAction(QStringLiteral("削除(&D)"));
    connect(PopupM_Mod, &QAction::triggered, this, &MultiPage::ListViewMltDblClick);
    connect(PopupM_Edit, &QAction::triggered, this,
            [this] { PopupM_EditClick(PopupM_Edit->data().toInt()); });
    connect(PopupM_Del, &QAction::triggered, this, &MultiPage::PopupM_DelClick);
    ListViewMlt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListViewMlt, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuMPopup(pos);
        PopupMenuM->exec(ListViewMlt->viewport()->mapToGlobal(pos));
    });
    EditListViewMlt = new QLineEdit(ListViewMlt->viewport());
    EditListViewMlt->setObjectName(QStringLiteral("EditListViewMlt"));
    EditListViewMlt->hide();
    EditListViewMlt->installEventFilter(this);
    connect(EditListViewMlt, &QLineEdit::editingFinished, this, &MultiPage::EditListViewMltExit);
    ListViewMlt->viewport()->installEventFilter(this);
    for (QWidget* control : {static_cast<QWidget*>(ListViewMlt), static_cast<QWidget*>(TreeViewMltR),
                             static_cast<QWidget*>(LabeledEditMlt), static_cast<QWidget*>(CheckBoxMltStep)})
        control->installEventFilter(this);
    ListViewMltDrag = new ListDrag(ListViewMlt);
    connect(ListViewMltDrag, &ListDrag::moved, this, &MultiPage::stepsChanged);
    connect(&steps_, &QAbstractItemModel::rowsInserted, this, &MultiPage::stepsChanged);
    connect(&steps_, &QAbstractItemModel::rowsRemoved, this, &MultiPage::stepsChanged);
}

void MultiPage::applyWindowSettings(const WindowSettings& window) {
    CheckBoxMltStep->setChecked(window.MltStep);
    for (int column = 0; column < ColumnCount; ++column)
        ListViewMlt->header()->resizeSection(column, window.MltClm[size_t(column)]);
    SplitterMulti->setSizes({window.MltSplit, std::max(1, SplitterMulti->width() - window.MltSplit)});
}

void MultiPage::collectWindowSettings(WindowSettings& window) const {
    window.MltStep = CheckBoxMltStep->isChecked();
    for (int column = 0; column < ColumnCount; ++column)
        window.MltClm[size_t(column)] = ListViewMlt->header()->sectionSize(column);
    if (const int split = SplitterMulti->sizes().value(0); split > 0)
        window.MltSplit = split;
}

// --- the steps -------------------------------------------------------------------

int MultiPage::stepCount() const {
    return steps_.rowCount();
}

RegisteredStep MultiPage::step(int row) const {
    RegisteredStep result;
    result.kind = StepKind(StepKindOfWord(steps_.item(row, ColKind)->text()));
    result.format1 = steps_.item(row, ColFormat1)->text();
    result.format2 = steps_.item(row, ColFormat2)->text();
    result.options = steps_.item(row, ColOptions)->text();
    result.remark = steps_.item(row, ColRemark)->text();
    return result;
}

bool MultiPage::isDone(int row) const {
    return steps_.item(row, ColState)->checkState() == Qt::Checked;
}

void MultiPage::setDone(int row, bool done) {
    QStandardItem* state = steps_.item(row, ColState);
    state->setData(done, DoneRole);
    state->setCheckState(done ? Qt::Checked : Qt::Unchecked);
}

int MultiPage::appendStep(const RegisteredStep& step) {
    auto* state = new QStandardItem;
    state->setCheckable(true);
    state->setCheckState(Qt::Unchecked);
    state->setData(false, DoneRole);
    state->setSizeHint(QSize(0, stepRowHeight()));
    QList<QStandardItem*> row{state};
    for (const QString& text : {StepWord(step.kind), step.format1, step.format2, step.options, step.remark}) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        row.append(item);
    }
    steps_.appendRow(row);
    return steps_.rowCount() - 1;
}

int MultiPage::stepRowHeight() const {
    // The box and both fonts' texts with a margin above and below.
    const int text = std::max(ListViewMlt->fontMetrics().height(),
                              QFontMetrics(FixedPitchFont(ListViewMlt->font())).height());
    const int box = ListViewMlt->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, ListViewMlt);
    return std::max(text, box) + 6;
}

void MultiPage::updateStep(int row, const ConvertStep& step) {
    if (row < 0 || row >= steps_.rowCount())
        return;
    setDone(row, false);
    steps_.item(row, ColKind)->setText(StepWord(step.kind));
    steps_.item(row, ColFormat1)->setText(step.format1);
    steps_.item(row, ColFormat2)->setText(step.format2);
    steps_.item(row, ColOptions)->setText(step.options);
    LabeledEditMltChange();
    UpdateMltButtonCaption();
}

void MultiPage::clearSteps() {
    steps_.removeRows(0, steps_.rowCount());
    setResetOffered(false);
    UpdateMltButtonEnabled();
}

int MultiPage::selectedStep() const {
    const QModelIndexList rows = ListViewMlt->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void MultiPage::selectStep(int row) {
    if (row < 0 || row >= steps_.rowCount()) {
        ListViewMlt->clearSelection();
        return;
    }
    const QModelIndex index = steps_.index(row, ColKind);
    ListViewMlt->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    ListViewMlt->scrollTo(index);
}

RegisteredProcedure MultiPage::procedure() const {
    RegisteredProcedure result;
    result.name = LabeledEditMlt->text();
    for (int row = 0; row < steps_.rowCount(); ++row)
        result.steps.append(step(row));
    return result;
}

void MultiPage::stepsChanged() {
    LabeledEditMltChange();
}

// --- the commands ----------------------------------------------------------------

void MultiPage::UpdateMltButtonCaption() {
    bool allDone = true;
    for (int row = 0; row < steps_.rowCount() && allDone; ++row)
        allDone = isDone(row);
    setResetOffered(allDone);
}

void MultiPage::setResetOffered(bool reset) {
    resetOffered_ = reset;
    ButtonMlt->setText(reset ? ResetCaption : RunCaption);
}

void MultiPage::setUnsavedEdits(bool unsaved) {
    unsavedEdits_ = unsaved;
    ButtonMltUpd->setEnabled(unsaved);
}

void MultiPage::UpdateMltButtonEnabled() {
    const QAbstractItemModel* work = host_.workListView() ? host_.workListView()->model() : nullptr;
    ButtonMlt->setEnabled(!running_ && steps_.rowCount() > 0 && work && work->rowCount() > 0);
}

void MultiPage::LabeledEditMltChange() {
    setUnsavedEdits(loaded_ >= 0 && !LabeledEditMlt->text().isEmpty());
}

void MultiPage::ListViewMltColumnClick(int column) {
    // Another column marks nothing: the caption keeps telling what a click
    // on the button does ("リセット" while every step is done).
    if (column != ColState) {
        UpdateMltButtonCaption();
        return;
    }
    setResetOffered(false);
    for (int row = 0; row < steps_.rowCount(); ++row)
        setDone(row, false);
}

void MultiPage::ButtonMltClick(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier) {
        if (modifiers & Qt::AltModifier)
            host_.showRenamePage();
        else
            FocusTree(TreeViewMltR, host_.ctrlMouse());
        return;
    }
    if (running_)
        return;
    if (resetOffered_) {
        ListViewMltColumnClick(ColState);
        ListViewMlt->clearSelection();
        if (steps_.rowCount() > 0)
            ListViewMlt->scrollTo(steps_.index(0, ColKind));
        ListViewMlt->viewport()->update();
        return;
    }
    // With every step done nothing would run: opening a run would still
    // close the work list's history and lose its redo levels.
    bool anyToDo = false;
    for (int row = 0; row < steps_.rowCount() && !anyToDo; ++row)
        anyToDo = !isDone(row);
    if (!anyToDo) {
        UpdateMltButtonCaption();
        return;
    }
    QString error;
    {
        // The button comes back whatever way the run ends.
        running_ = true;
        ButtonMlt->setEnabled(false);
        const auto back = qScopeGuard([this] {
            running_ = false;
            ButtonMlt->setEnabled(true);
        });
        host_.commitWorkEdit();
        const CombinedRunGuard run(session_.driver(), steps_.rowCount());
        if (!run.isOpen())
            return;
        for (int row = 0; row < steps_.rowCount(); ++row) {
            session_.progress().step(row + 1);
            if (isDone(row))
                continue;
            selectStep(row);
            ListViewMlt->viewport()->update();
            // A failed step stays to do and the run stops there, so that no
            // later step works on names the failed one left.
            if (!runStep(row, error))
                break;
            setDone(row, true);
            ListViewMlt->setFocus(Qt::OtherFocusReason);
            if (CheckBoxMltStep->isChecked())
                break;
        }
    }
    UpdateMltButtonEnabled();
    FocusButton(ButtonMlt, host_.ctrlMouse());
    UpdateMltButtonCaption();
    if (!error.isEmpty() && showError)
        showError(error);
}

bool MultiPage::runStep(int row, QString& error) {
    const RegisteredStep s = step(row);
    if (s.kind == StepUnknown)
        return true; // a step of another kind counts as done without running
    ScriptConverter& script = session_.script();
    try {
        if (s.kind == StepRegular) {
            // A command the library cannot compile fails the step.
            error = RegularCommandError(s.format1, s.format1.startsWith(QStringLiteral("s/")));
            if (!error.isEmpty())
                return false;
        }
        const bool perEntry = s.kind == StepScript && !ScriptOptionsFromLetters(s.options).batch;
        StepResult result;
        {
            const StopOnFailureScope stop(script, perEntry);
            result = session_.ApplyStep(static_cast<const ConvertStep&>(s));
        }
        if (QAbstractItemView* work = host_.workListView())
            work->viewport()->update();
        if (result)
            return true;
        // Stopped by the user: the run ends here without a message.
        if (result.cancelled)
            return false;
        if (s.kind == StepScript)
            error = script.functionName().isEmpty() ? QStringLiteral("NG : 関数が見つかりません")
                                                    : errorText(script.lastError());
        return false;
    } catch (const ScriptException& e) {
        error = errorText(e.error());
    } catch (const std::exception& e) {
        error = QStringLiteral("NG : ") + QString::fromUtf8(e.what());
    }
    return false;
}

void MultiPage::TreeViewMltRDblClick() {
    const QModelIndexList selected = TreeViewMltR->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    QModelIndex index = selected.first();
    while (index.parent().isValid())
        index = index.parent();
    const int row = index.row();
    if (unsavedEdits_ && !ask(QStringLiteral("複合処理が保存されていません\n続行しますか？"))) {
        if (loaded_ >= 0 && loaded_ < procedures_.count())
            TreeViewMltR->setCurrentIndex(procedures_.index(loaded_, 0));
        return;
    }
    const RegisteredProcedure& procedure = procedures_.procedure(row);
    LabeledEditMlt->setText(procedure.name);
    clearSteps();
    // A stored step of an unknown kind is left out, and the user told so.
    int skipped = 0;
    for (const RegisteredStep& s : procedure.steps) {
        if (s.kind == StepUnknown)
            ++skipped;
        else
            appendStep(s);
    }
    if (skipped > 0 && showError)
        showError(QStringLiteral("種別の分からない手順を %1 個読み飛ばしました").arg(skipped));
    UpdateMltButtonEnabled();
    setLoadedProcedure(row);
    FocusButton(ButtonMlt, host_.ctrlMouse());
}

void MultiPage::ButtonMltUpdClick() {
    if (loaded_ < 0 || loaded_ >= procedures_.count())
        return;
    procedures_.setProcedure(loaded_, procedure());
    TreeViewMltR->setCurrentIndex(procedures_.index(loaded_, 0));
    setUnsavedEdits(false);
}

void MultiPage::setLoadedProcedure(int row) {
    loaded_ = row;
    setUnsavedEdits(false);
}

void MultiPage::PopupMenuMPopup(const QPoint& pos) {
    const int row = selectedStep();
    PopupM_Mod->setEnabled(row >= 0);
    PopupM_Del->setEnabled(row >= 0);
    // The direct edit offers the cell under the pointer when the selected
    // step lets that cell be edited.
    const QModelIndex cell = ListViewMlt->indexAt(pos);
    const int column =
        row >= 0 && cell.isValid() && cellEditable(step(row).kind, cell.column()) ? cell.column() : 0;
    PopupM_Edit->setData(column);
    PopupM_Edit->setEnabled(column != 0);
}

void MultiPage::PopupM_DelClick() {
    const int row = selectedStep();
    if (row < 0 || !ask(QStringLiteral("削除しますか？")))
        return;
    steps_.removeRow(row);
    if (steps_.rowCount() == 0)
        ButtonMlt->setEnabled(false);
}

bool MultiPage::cellEditable(int kind, int column) {
    switch (kind) {
    case StepMacro:
    case StepReplace:
        return column == ColFormat1 || column == ColFormat2 || column == ColRemark;
    case StepRegular:
        return column == ColFormat1 || column == ColRemark;
    case StepFilter:
    case StepScript:
        return column == ColRemark;
    default:
        return false;
    }
}

void MultiPage::PopupM_EditClick(int column) {
    const int row = selectedStep();
    if (row < 0 || !cellEditable(step(row).kind, column))
        return;
    editRow_ = row;
    editColumn_ = column;
    const QModelIndex cell = steps_.index(row, column);
    ListViewMlt->scrollTo(cell);
    EditListViewMlt->setFont(column == ColRemark ? ListViewMlt->font() : FixedPitchFont(ListViewMlt->font()));
    EditListViewMlt->setText(cell.data().toString());
    EditListViewMlt->setGeometry(ListViewMlt->visualRect(cell));
    EditListViewMlt->show();
    EditListViewMlt->setFocus(Qt::OtherFocusReason);
}

void MultiPage::EditListViewMltExit() {
    if (!EditListViewMlt->isVisible() || editRow_ < 0 || editRow_ >= steps_.rowCount())
        return;
    EditListViewMlt->hide();
    QString text = EditListViewMlt->text();
    if (step(editRow_).kind == StepMacro && editColumn_ == ColFormat2 && !text.isEmpty() &&
        !text.startsWith(u'.'))
        text.prepend(u'.');
    QStandardItem* item = steps_.item(editRow_, editColumn_);
    editRow_ = -1;
    ListViewMlt->setFocus(Qt::OtherFocusReason);
    if (item->text() == text)
        return;
    item->setText(text);
    LabeledEditMltChange();
}

void MultiPage::ListViewMltKeyDown(int& key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (modifiers & Qt::ShiftModifier)
            PopupM_EditClick(ColRemark);
        else
            ListViewMltDblClick();
        key = 0;
        return;
    }
    host_.cmnButtonWorkKeyDown(ListViewMlt, key, modifiers);
}

void MultiPage::TreeViewMltRKeyDown(int& key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        TreeViewMltRDblClick();
        key = 0;
        return;
    }
    host_.cmnButtonWorkKeyDown(TreeViewMltR, key, modifiers);
}

void MultiPage::EtcMltKeyDown(int& key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        FocusButton(ButtonMlt, host_.ctrlMouse());
        key = 0;
    }
}

bool MultiPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != EditListViewMlt) {
        const auto* press = static_cast<QKeyEvent*>(event);
        int key = press->key();
        if (watched == ListViewMlt)
            ListViewMltKeyDown(key, press->modifiers());
        else if (watched == TreeViewMltR)
            TreeViewMltRKeyDown(key, press->modifiers());
        else if (watched == LabeledEditMlt || watched == CheckBoxMltStep)
            EtcMltKeyDown(key);
        if (key == 0)
            return true;
    }
    if (watched == EditListViewMlt && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            editRow_ = -1;
            EditListViewMlt->hide();
            ListViewMlt->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Enter commits here: the line edit would pass it on to the list,
        // where it opens the step.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EditListViewMltExit();
            return true;
        }
    }
    if (watched == ListViewMlt->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->modifiers() & Qt::ShiftModifier) {
            const QModelIndex cell = ListViewMlt->indexAt(mouse->position().toPoint());
            if (cell.isValid()) {
                selectStep(cell.row());
                PopupM_EditClick(cell.column());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MultiPage::ListViewMltDblClick() {
    const int row = selectedStep();
    if (row < 0)
        return;
    const RegisteredStep s = step(row);
    if (s.kind == StepUnknown || !openStep)
        return;
    openStep(s);
}
