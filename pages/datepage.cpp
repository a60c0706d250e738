#include "pages/datepage.h"

#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/worklist/dtatlist.h"
#include "engine/worklist/externallines.h"
#include "engine/worklist/worklist.h"
#include "pages/checklistview.h"
#include "settings/appoptions.h"
#include "settings/settingsfile.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"
#include "views/worklistviewicons.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/celleditor.h"
#include "widgets/datetimetyping.h"
#include "widgets/focusroutines.h"
#include "widgets/waitcursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QString TakeCaption = QStringLiteral("↑ 取込");
const QString ClearCaption = QStringLiteral("クリア");
const QString DateFormat = QStringLiteral("yyyy/MM/dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

DtatEditKey editKey(int key) {
    switch (key) {
    case Qt::Key_Backspace:
        return DtatEditKey::Backspace;
    case Qt::Key_Delete:
        return DtatEditKey::Delete;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return DtatEditKey::Enter;
    case Qt::Key_Escape:
        return DtatEditKey::Escape;
    case Qt::Key_Up:
        return DtatEditKey::Up;
    case Qt::Key_Down:
        return DtatEditKey::Down;
    default:
        return DtatEditKey::Other;
    }
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The sub-item (the field of TLISTDATADTAT) a column shows.
int subItemOf(int column) {
    return column - 1;
}

// The character a key types into the attribute box: the blank, the four
// letters and "-"; a null character for any other key.
QChar attributeKeyChar(int key) {
    switch (key) {
    case Qt::Key_Space:
        return u' ';
    case Qt::Key_S:
        return u'S';
    case Qt::Key_H:
        return u'H';
    case Qt::Key_R:
        return u'R';
    case Qt::Key_A:
        return u'A';
    case Qt::Key_Minus:
        return u'-';
    default:
        return QChar();
    }
}

// Keys that move the caret inside the attribute box.
bool isCaretKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

// --- the model ---------------------------------------------------------------------

DtatListModel::DtatListModel(DtatListState& dtat, QObject* parent)
    : CaptionTableModel({QString(), QString(), QStringLiteral("ファイルパス"), QStringLiteral("作成日付"),
                         QStringLiteral("時刻"), QStringLiteral("更新日付"), QStringLiteral("時刻"),
                         QStringLiteral("アクセス日付"), QStringLiteral("時刻"), QStringLiteral("属性"),
                         QStringLiteral("エラーメッセージ")},
                        &DtatListModel::columnAlignment, dtat.count(), parent)
    , dtat_(dtat) {
    connect(&dtat_, &DtatListState::dtatListChanged, this, &DtatListModel::refresh);
}

Qt::Alignment DtatListModel::columnAlignment(int column) {
    switch (column) {
    case ColumnKind:
    case ColumnAttributes:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnCreatedDate:
    case ColumnModifiedDate:
    case ColumnAccessedDate:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant DtatListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= dtat_.count())
        return {};
    const TLISTDATADTAT& r = dtat_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (const QString* text = index.column() >= ColumnPath ? r.field(subItemOf(index.column())) : nullptr)
            return *text;
        return {};
    case Qt::DecorationRole:
        return index.column() == ColumnKind && r.kind == EntryKind::Folder ? EditImage(1) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    case WorkListModel::StateRole:
        return dtat_.rowState(index.row());
    case WorkListModel::StatusRole:
        // The row's mark: edited (0), or a line the editor gave that is no time (4).
        return r.status;
    default:
        return {};
    }
}

void DtatListModel::refresh() {
    beginResetModel();
    shownRows_ = dtat_.count();
    endResetModel();
}

void DtatListModel::repaintRows() {
    if (shownRows_ > 0)
        emit dataChanged(index(0, 0), index(shownRows_ - 1, ColumnCount - 1));
}

// --- the page ----------------------------------------------------------------------

DatePage::DatePage(const DiskPageHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host)
    , dtat_(host.session->dtat()) {
    model_ = new DtatListModel(dtat_, this);
    buildControls();
    connect(&dtat_, &DtatListState::dtatListChanged, this, [this] {
        // Rows went or moved under an open editor: it closes unchanged.
        editRow_ = -1;
        DateTimePickerEditD->hideQuietly();
        DateTimePickerEditT->hideQuietly();
        MaskEditAT->hideQuietly();
        ButtonDTATSet->setEnabled(dtat_.DtatHasWritableEdits());
    });
    RadioButtonDTATClick();
    RadioButtonDTClick();
    RadioButtonATClick();
    ButtonnDTNowClick();
}

DatePage::~DatePage() = default;

void DatePage::buildControls() {
    ListViewDTAT = new CheckListView(model_, this);
    ListViewDTAT->setAccessibleName(QStringLiteral("日時/属性"));
    // Paths keep their start and their file name; the middle gives way.
    ListViewDTAT->setTextElideMode(Qt::ElideMiddle);
    for (int column = 0; column < DtatListModel::ColumnCount; ++column)
        ListViewDTAT->setColumnWidth(column, DefaultWidths[column]);
    const PanelRows rows = LayOutListOverPanel(this, ListViewDTAT);
    PanelDTAT = rows.panel;
    QHBoxLayout* top = rows.top;
    QHBoxLayout* bottom = rows.bottom;

    ButtonDTATSel = new QPushButton(TakeCaption, PanelDTAT);
    ButtonDTATSel->setMinimumWidth(80);
    RadioButtonDT = new QRadioButton(QStringLiteral("ファイル日時"), PanelDTAT);
    RadioButtonAT = new QRadioButton(QStringLiteral("ファイル属性"), PanelDTAT);
    RadioButtonDT->setChecked(true);
    auto* modes = new QButtonGroup(this);
    modes->addButton(RadioButtonDT);
    modes->addButton(RadioButtonAT);
    ButtonDTATSet = new QPushButton(QStringLiteral("↓ 設定"), PanelDTAT);
    ButtonDTATSet->setMinimumWidth(80);
    ButtonDTATSet->setEnabled(false);
    top->addWidget(ButtonDTATSel);
    top->addSpacing(8);
    top->addWidget(RadioButtonDT);
    top->addWidget(RadioButtonAT);
    top->addStretch(1);
    top->addWidget(ButtonDTATSet);

    PanelDT = new QWidget(PanelDTAT);
    auto* dateRow = new QHBoxLayout(PanelDT);
    dateRow->setContentsMargins(0, 0, 0, 0);
    RadioButtonDT1 = new QRadioButton(QStringLiteral("直接指定"), PanelDT);
    RadioButtonDT2 = new QRadioButton(QStringLiteral("選択統一"), PanelDT);
    RadioButtonDT3 = new QRadioButton(QStringLiteral("外部エディタ"), PanelDT);
    RadioButtonDT1->setChecked(true);
    auto* dateWays = new QButtonGroup(this);
    for (QRadioButton* button : {RadioButtonDT1, RadioButtonDT2, RadioButtonDT3})
        dateWays->addButton(button);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    DateTimePickerD = new QDateEdit(PanelDT);
    DateTimePickerD->setLocale(japanese);
    DateTimePickerD->setDisplayFormat(QStringLiteral(" yyyy/MM/dd(ddd)"));
    DateTimePickerD->setCalendarPopup(true);
    DateTimePickerD->setAccessibleName(QStringLiteral("直接指定の日付"));
    EnableSectionTyping(DateTimePickerD);
    DateTimePickerT = new QTimeEdit(PanelDT);
    DateTimePickerT->setLocale(japanese);
    DateTimePickerT->setDisplayFormat(QStringLiteral(" HH:mm:ss"));
    DateTimePickerT->setAccessibleName(QStringLiteral("直接指定の時刻"));
    EnableSectionTyping(DateTimePickerT);
    ButtonnDTNow = new QPushButton(QStringLiteral("現在"), PanelDT);
    for (QWidget* control : {static_cast<QWidget*>(RadioButtonDT1), static_cast<QWidget*>(RadioButtonDT2),
                             static_cast<QWidget*>(RadioButtonDT3), static_cast<QWidget*>(DateTimePickerD),
                             static_cast<QWidget*>(DateTimePickerT), static_cast<QWidget*>(ButtonnDTNow)})
        dateRow->addWidget(control);
    dateRow->addStretch(1);

    PanelAT = new QWidget(PanelDTAT);
    auto* attributeRow = new QHBoxLayout(PanelAT);
    attributeRow->setContentsMargins(0, 0, 0, 0);
    RadioButtonAT1 = new QRadioButton(QStringLiteral("直接指定"), PanelAT);
    RadioButtonAT2 = new QRadioButton(QStringLiteral("選択統一"), PanelAT);
    RadioButtonAT1->setChecked(true);
    auto* attributeWays = new QButtonGroup(this);
    attributeWays->addButton(RadioButtonAT1);
    attributeWays->addButton(RadioButtonAT2);
    CheckBoxATMerge = new QCheckBox(QStringLiteral("マージ"), PanelAT);
    struct Letter {
        QCheckBox** box;
        const char16_t* caption;
        const char16_t* hint;
    };
    const Letter letters[] = {{&CheckBoxAT_S, u"S", u"システムファイル"},
                              {&CheckBoxAT_H, u"H", u"隠しファイル"},
                              {&CheckBoxAT_R, u"R", u"リードオンリー"},
                              {&CheckBoxAT_A, u"A", u"アーカイブ"}};
    attributeRow->addWidget(RadioButtonAT1);
    attributeRow->addWidget(RadioButtonAT2);
    attributeRow->addSpacing(8);
    attributeRow->addWidget(CheckBoxATMerge);
    attributeRow->addSpacing(8);
    for (const Letter& letter : letters) {
        *letter.box = new QCheckBox(QString::fromUtf16(letter.caption), PanelAT);
        (*letter.box)->setToolTip(QString::fromUtf16(letter.hint));
        (*letter.box)->setAccessibleName(QString::fromUtf16(letter.hint));
        attributeRow->addWidget(*letter.box);
    }
    CheckBoxAT_A->setChecked(true);
    attributeRow->addStretch(1);
    bottom->addWidget(PanelDT);
    bottom->addWidget(PanelAT);

    // The in-place editors over the list's cells.
    DateTimePickerEditD = new CellDateTimeEditor(ListViewDTAT, QStringLiteral(" yyyy/MM/dd"));
    DateTimePickerEditT = new CellDateTimeEditor(ListViewDTAT, QStringLiteral(" HH:mm:ss"));
    for (CellDateTimeEditor* picker : {DateTimePickerEditD, DateTimePickerEditT}) {
        picker->setLocale(japanese);
        connect(picker, &CellDateTimeEditor::exited, this,
                [this, picker] { DateTimePickerEditExit(picker); });
        connect(picker, &CellDateTimeEditor::keyDown, this,
                [this, picker](int& key) { DateTimePickerEditKeyDown(picker, key); });
    }
    MaskEditAT = new CellEditor(ListViewDTAT);
    MaskEditAT->setMaxLength(4);
    MaskEditAT->setAlignment(Qt::AlignHCenter);
    MaskEditAT->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(MaskEditAT, &CellEditor::exited, this, &DatePage::MaskEditDTExit);
    connect(MaskEditAT, &CellEditor::keyDown, this, &DatePage::MaskEditDTKeyDown);

    connect(ButtonDTATSel, &QPushButton::clicked, this, [this] { ButtonDTATSelClick(ButtonDTATSel); });
    connect(RadioButtonDT, &QRadioButton::clicked, this, &DatePage::RadioButtonDTATClick);
    connect(RadioButtonAT, &QRadioButton::clicked, this, &DatePage::RadioButtonDTATClick);
    for (QRadioButton* button : {RadioButtonDT1, RadioButtonDT2, RadioButtonDT3})
        connect(button, &QRadioButton::clicked, this, &DatePage::RadioButtonDTClick);
    for (QRadioButton* button : {RadioButtonAT1, RadioButtonAT2})
        connect(button, &QRadioButton::clicked, this, &DatePage::RadioButtonATClick);
    connect(ButtonnDTNow, &QPushButton::clicked, this, &DatePage::ButtonnDTNowClick);
    connect(ButtonDTATSet, &QPushButton::clicked, this, &DatePage::ButtonDTATSetClick);
    connect(ListViewDTAT, &CheckListView::stateImagePressed, this, &DatePage::ListViewDTATMouseDown);
    connect(ListViewDTAT, &CheckListView::cellDoubleClicked, this, &DatePage::ListViewDTATDblClick);
    connect(ListViewDTAT, &CheckListView::statusImageDoubleClicked, this, &DatePage::ListViewDTATRevert);
    connect(ListViewDTAT->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListViewDTATColumnClick(ListViewDTAT, column); });
    connect(ListViewDTAT, &CheckListView::keyDown, this, [this](int& key, Qt::KeyboardModifiers modifiers) {
        if (isEnter(key)) {
            FocusButton(ButtonDTATSet, ctrlMouse());
            key = 0;
        } else if (host_.workKeyDown && host_.workKeyDown(ListViewDTAT, key, modifiers)) {
            key = 0;
            if (host_.workView)
                host_.workView->setFocus(Qt::OtherFocusReason);
        }
    });
    ButtonDTATSel->installEventFilter(this);
    for (QWidget* control : PanelDT->findChildren<QWidget*>())
        control->installEventFilter(this);
    for (QWidget* control : PanelAT->findChildren<QWidget*>())
        control->installEventFilter(this);
    RadioButtonDT->installEventFilter(this);
    RadioButtonAT->installEventFilter(this);
}

bool DatePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (watched == ButtonDTATSel)
        return host_.workKeyDown && host_.workKeyDown(ButtonDTATSel, keyEvent->key(), keyEvent->modifiers());
    // Enter in the mode and value controls goes to the page's main control.
    if (isEnter(keyEvent->key())) {
        if (host_.focusPageControl)
            host_.focusPageControl();
        return true;
    }
    return false;
}

bool DatePage::ctrlMouse() const {
    return host_.options && host_.options->CtrlMouse;
}

void DatePage::loadSettings(const WindowSettings& window) {
    for (int column = 0; column < DtatListModel::ColumnCount; ++column)
        ListViewDTAT->setColumnWidth(column, window.DTATClm[size_t(column)]);
    // Shown date and time columns fit a whole date or time.
    for (int column = DtatListModel::ColumnCreatedDate; column <= DtatListModel::ColumnAccessedTime; ++column)
        ListViewDTAT->fitColumnTo(column, DtatIsTimeItem(subItemOf(column)) ? QStringLiteral("00:00:00")
                                                                            : QStringLiteral("0000/00/00"));
}

void DatePage::saveSettings(WindowSettings& window) const {
    for (int column = 0; column < DtatListModel::ColumnCount; ++column)
        window.DTATClm[size_t(column)] = ListViewDTAT->columnWidth(column);
}

// --- taking in and clearing ---------------------------------------------------------

void DatePage::workTaken(bool archive) {
    // Entries inside an archive have no times or attributes of their own on disk.
    ButtonDTATSel->setEnabled(!archive);
}

bool DatePage::confirmDiscard() {
    if (!dtat_.DtatHasEdits())
        return true;
    if (host_.askQuestion &&
        !host_.askQuestion(QStringLiteral("日時/属性の設定されていない変更を破棄しますか？")))
        return false;
    clearRows();
    return true;
}

void DatePage::clearRows() {
    dtat_.DtatClear(true);
    taken_ = false;
    ButtonDTATSel->setText(TakeCaption);
    ButtonDTATSet->setEnabled(false);
}

void DatePage::ButtonDTATSelClick(QObject* sender) {
    if (sender && !taken_) {
        if (host_.session->work().count() == 0)
            return;
        QLabel* panel0 = host_.statusBar ? host_.statusBar->panel(0) : nullptr;
        const QString savedStatusText = panel0 ? panel0->text() : QString();
        {
            const WaitCursor wait;
            ButtonDTATSel->setEnabled(false);
            const BusyGuard busy(*host_.busy, BusyLevel::Check);
            dtat_.DtatImport(RadioButtonDT->isChecked(), host_.session->progress());
            host_.busy->clearCancel();
            ButtonDTATSel->setEnabled(true);
        }
        if (panel0)
            panel0->setText(savedStatusText);
        taken_ = true;
        ButtonDTATSel->setText(ClearCaption);
        ListViewDTATColumnClick(nullptr, 0);
        ListViewDTAT->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!sender) {
        // The work list's counts changed: edits still waiting stay with
        // their rows; rows without edits go.
        if (!dtat_.DtatHasEdits())
            clearRows();
        return;
    }
    if (confirmDiscard())
        clearRows();
}

// --- modes ---------------------------------------------------------------------------

void DatePage::RadioButtonDTATClick() {
    const bool dateMode = RadioButtonDT->isChecked();
    PanelDT->setVisible(dateMode);
    PanelAT->setVisible(!dateMode);
    dtat_.DtatSetDateMode(dateMode);
    model_->repaintRows();
}

void DatePage::RadioButtonDTClick() {
    const bool direct = RadioButtonDT1->isChecked();
    DateTimePickerD->setEnabled(direct);
    DateTimePickerT->setEnabled(direct);
    ButtonnDTNow->setEnabled(direct);
}

void DatePage::RadioButtonATClick() {
    const bool direct = RadioButtonAT1->isChecked();
    for (QCheckBox* box : {CheckBoxAT_S, CheckBoxAT_H, CheckBoxAT_R, CheckBoxAT_A})
        box->setEnabled(direct);
}

void DatePage::ButtonnDTNowClick() {
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePickerD->setDate(now.date());
    DateTimePickerT->setTime(now.time());
}

// --- the list -------------------------------------------------------------------------

void DatePage::ListViewDTATMouseDown(int row) {
    if (dtat_.DtatToggleTick(row))
        model_->repaintRows();
}

void DatePage::selectRow(int row) {
    ListViewDTAT->selectOnly(row);
}

void DatePage::openPicker(CellDateTimeEditor* picker, int row, int subItem) {
    const TLISTDATADTAT& r = dtat_.at(row);
    const int dateItem = DtatDateItemOf(subItem);
    const QDate date = QDate::fromString(*r.field(dateItem), DateFormat);
    const QTime time =
        DtatIsTimeItem(subItem) ? QTime::fromString(*r.field(subItem), TimeFormat) : QTime(0, 0);
    const QRect cell = ListViewDTAT->visualRect(model_->index(row, subItem + 1));
    const int width = picker->sizeHint().width();
    QRect geometry(cell.left(), cell.top(), std::max(width, cell.width()), cell.height());
    if (!DtatIsTimeItem(subItem)) {
        // The date picker's drop-down button lies just beyond the cell.
        geometry.setWidth(width);
        geometry.moveLeft(cell.right() + 19 - width);
    }
    picker->open(row, subItem, geometry, QDateTime(date, time.isValid() ? time : QTime(0, 0)));
}

void DatePage::ListViewDTATDblClick(int row, int column) {
    if (row < 0 || row >= dtat_.count())
        return;
    const TLISTDATADTAT& r = dtat_.at(row);
    const int subItem = subItemOf(column);
    if (DtatIsDateTimeItem(subItem)) {
        // Folders get no times, and a time never read is never loaded
        // into a picker.
        if (r.kind == EntryKind::Folder || DtatIsUnreadDate(*r.field(DtatDateItemOf(subItem))))
            return;
        editRow_ = row;
        openPicker(DtatIsTimeItem(subItem) ? DateTimePickerEditT : DateTimePickerEditD, row, subItem);
        return;
    }
    if (subItem == DtatAttributesItem) {
        editRow_ = row;
        const int width = ListViewDTAT->columnWidth(column);
        const int editorWidth = (width - 5 + 1) / 2 * 2;
        MaskEditAT->open(row, column, r.attributes, QPoint(3, 2), editorWidth - width);
    }
}

void DatePage::ListViewDTATRevert(int row) {
    if (row < 0 || row >= dtat_.count() || dtat_.at(row).status == DtatStatusUnchanged)
        return;
    dtat_.DtatRevertRow(row);
    ButtonDTATSet->setEnabled(dtat_.DtatHasWritableEdits());
    model_->repaintRows();
}

void DatePage::afterEdit(int row) {
    dtat_.DtatMarkEdited(row);
    model_->repaintRows();
    ButtonDTATSet->setEnabled(true);
}

void DatePage::ListViewDTATColumnClick(QObject* sender, int column) {
    if (!sender) {
        DtatCheckCycle = CycleFollowSelection;
        return;
    }
    if (dtat_.count() == 0)
        return;
    if (column == DtatListModel::ColumnState) {
        dtat_.DtatStoreSelection(ListViewDTAT->selectedRanges());
        DtatCheckCycle = dtat_.DtatCycleSelectCheck(DtatCheckCycle);
        model_->repaintRows();
        return;
    }
    const int subItem = subItemOf(column);
    if (dtat_.dateMode() && DtatIsDateTimeItem(subItem)) {
        if (RadioButtonDT1->isChecked()) {
            const QString text = DtatIsTimeItem(subItem) ? DateTimePickerT->time().toString(TimeFormat)
                                                         : DateTimePickerD->date().toString(DateFormat);
            afterColumnChange(dtat_.DtatSetColumn(subItem, text));
        } else if (RadioButtonDT2->isChecked()) {
            dtat_.DtatStoreSelection(ListViewDTAT->selectedRanges());
            afterColumnChange(dtat_.DtatUnifyColumn(subItem));
        } else {
            editColumnExternally(subItem);
        }
        return;
    }
    if (!dtat_.dateMode() && subItem == DtatAttributesItem) {
        const bool merge = CheckBoxATMerge->isChecked();
        if (RadioButtonAT1->isChecked()) {
            QString letters = QStringLiteral("----");
            const QCheckBox* boxes[] = {CheckBoxAT_S, CheckBoxAT_H, CheckBoxAT_R, CheckBoxAT_A};
            for (int i = 0; i < 4; ++i) {
                if (boxes[i]->isChecked())
                    letters[i] = QStringLiteral("SHRA").at(i);
            }
            afterColumnChange(dtat_.DtatSetAttributes(letters, merge));
        } else {
            dtat_.DtatStoreSelection(ListViewDTAT->selectedRanges());
            afterColumnChange(dtat_.DtatUnifyAttributes(merge));
        }
    }
}

void DatePage::afterColumnChange(int changed) {
    if (changed <= 0)
        return;
    ButtonDTATSet->setEnabled(dtat_.DtatHasWritableEdits());
    model_->repaintRows();
}

void DatePage::editColumnExternally(int subItem) {
    QStringList lines = dtat_.DtatColumnTexts(subItem);
    const int sent = int(lines.size());
    if (!host_.editInExternalEditor || !host_.editInExternalEditor(lines))
        return;
    if (dtat_.DtatApplyColumnLines(subItem, lines) < 0) {
        if (host_.showMessage)
            host_.showMessage(
                ExternalLinesCountRefusal(ExternalLinesCount(lines, sent), sent, QStringLiteral("日時")));
        return;
    }
    ButtonDTATSet->setEnabled(dtat_.DtatHasWritableEdits());
    model_->repaintRows();
}

// --- writing back --------------------------------------------------------------------

void DatePage::ButtonDTATSetClick() {
    QLabel* panel0 = host_.statusBar ? host_.statusBar->panel(0) : nullptr;
    const QString savedStatusText = panel0 ? panel0->text() : QString();
    {
        const WaitCursor wait;
        dtat_.DtatWriteBack(host_.session->progress());
    }
    if (panel0)
        panel0->setText(savedStatusText);
    if (host_.workView)
        host_.workView->viewport()->update();
    clearRows();
    FocusButton(ButtonDTATSel, ctrlMouse());
}

// --- the in-place editors --------------------------------------------------------------

void DatePage::DateTimePickerEditExit(CellDateTimeEditor* picker) {
    const int row = editRow_;
    const bool changed = dtat_.DtatDateEditCommit(row, picker->column(), picker->dateTime());
    picker->hideQuietly();
    ListViewDTAT->setFocus(Qt::OtherFocusReason);
    if (changed)
        afterEdit(row);
}

void DatePage::DateTimePickerEditKeyDown(CellDateTimeEditor* picker, int& key) {
    const int subItem = picker->column();
    const DtatEditKeyResult result =
        dtat_.DtatDateEditKey(editRow_, subItem, editKey(key), picker->dateTime());
    switch (result.action) {
    case DtatEditKeyResult::Pass:
        return;
    case DtatEditKeyResult::Swallow:
        break;
    case DtatEditKeyResult::Commit:
        key = 0;
        picker->runExitHandler();
        return;
    case DtatEditKeyResult::Cancel:
        picker->hideQuietly();
        ListViewDTAT->setFocus(Qt::OtherFocusReason);
        break;
    case DtatEditKeyResult::Move:
        selectRow(result.row);
        editRow_ = result.row;
        openPicker(picker, result.row, subItem);
        break;
    case DtatEditKeyResult::Close:
        selectRow(result.row);
        editRow_ = result.row;
        picker->hideQuietly();
        ListViewDTAT->setFocus(Qt::OtherFocusReason);
        break;
    }
    key = 0;
    if (result.changedRow >= 0)
        afterEdit(result.changedRow);
}

void DatePage::MaskEditDTExit() {
    const int row = editRow_;
    const bool changed = dtat_.DtatAttrEditCommit(row, MaskEditAT->text());
    MaskEditAT->hideQuietly();
    MaskEditAT->clear();
    ListViewDTAT->setFocus(Qt::OtherFocusReason);
    if (changed)
        afterEdit(row);
}

void DatePage::MaskEditDTKeyDown(int& key) {
    const int caret =
        MaskEditAT->hasSelectedText() ? MaskEditAT->selectionStart() : MaskEditAT->cursorPosition();
    const DtatEditKeyResult result = dtat_.DtatAttrEditKey(editRow_, editKey(key), MaskEditAT->text(), caret);
    switch (result.action) {
    case DtatEditKeyResult::Pass:
        // Space toggles the letter at the caret, S, H, R and A put theirs at
        // their places, "-" clears the caret's place; the caret moves on.
        if (const DtatAttrTyping typed = DtatAttrTyped(MaskEditAT->text(), caret, attributeKeyChar(key));
            typed.handled) {
            MaskEditAT->setText(typed.text);
            if (typed.caret < 4)
                MaskEditAT->setSelection(typed.caret, 1);
            else
                MaskEditAT->setCursorPosition(4);
        }
        // Only the caret moves; every other key is swallowed.
        if (!isCaretKey(key))
            key = 0;
        return;
    case DtatEditKeyResult::Swallow:
        break;
    case DtatEditKeyResult::Commit:
        key = 0;
        MaskEditAT->runExitHandler();
        return;
    case DtatEditKeyResult::Cancel:
        MaskEditAT->hideQuietly();
        MaskEditAT->clear();
        ListViewDTAT->setFocus(Qt::OtherFocusReason);
        break;
    case DtatEditKeyResult::Move:
    case DtatEditKeyResult::Close: {
        selectRow(result.row);
        editRow_ = result.row;
        const int column = DtatListModel::ColumnAttributes;
        const int width = ListViewDTAT->columnWidth(column);
        MaskEditAT->open(result.row, column, result.text, QPoint(3, 2), (width - 5 + 1) / 2 * 2 - width);
        MaskEditAT->setSelection(result.caret, 1);
        break;
    }
    }
    key = 0;
    if (result.changedRow >= 0)
        afterEdit(result.changedRow);
}
