#include "dialogs/formsetupmacro.h"

#include "dialogs/grouptreeedit.h"
#include "dialogs/registrationframe.h"
#include "dialogs/reportlist.h"
#include "widgets/celleditor.h"
#include "widgets/focusroutines.h"
#include "widgets/registeredviews.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace {

// The keys a cell combo box leaves to itself: Up and Down, and every key
// held with Shift or Alt. Delete clears the choice and commits.
void cellComboKeyDown(CellComboEditor* combo, QAbstractItemView* list, int& key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down ||
        (QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier)))
        return;
    if (key == Qt::Key_Delete) {
        combo->setCurrentIndex(-1);
        key = Qt::Key_Return;
    }
    CellComboKey(combo, list, key);
}

} // namespace

TFormSetupMacro::TFormSetupMacro(MacroHost& host, const QList<GroupTreeGroup>& pageTree,
                                 const QString& settingsPath, const QString& dataPath, QWidget* owner)
    : QDialog(owner)
    , registration_(host)
    , settingsPath_(settingsPath)
    , dataPath_(dataPath) {
    registration_.copyIn(pageTree);
    const RegistrationFrame frame = CreateRegistrationFrame(this, QStringLiteral("マクロ登録"), 221,
                                                            &registration_.tree(), QStringLiteral("Macro"));
    MainMenuMacro = frame.menu;
    MenuMacroSave = frame.save;
    connect(MenuMacroSave, &QAction::triggered, this, &TFormSetupMacro::MenuMacroSaveClick);
    PanelL = frame.panel;
    TreeViewMacro = PanelL->treeView();
    EditTreeViewMacro = PanelL->edit();
    ButtonTreeViewMacro = PanelL->button();
    PanelL->deleteNode = [this](const QModelIndex& node) {
        const bool deleted = registration_.deleteNode(node);
        if (deleted) {
            functions_->refresh();
            letters_->refresh();
        }
        return deleted;
    };
    connect(PanelL, &GroupTreeEdit::changed, this, &TFormSetupMacro::changed);

    // The function rows.
    functions_ = new ReportListModel({QString(), QStringLiteral("ファイル名"), QStringLiteral("プラグイン名"),
                                      QStringLiteral("プラグイン情報"), QStringLiteral("マクロ名"),
                                      QStringLiteral("コマンド"), QStringLiteral("マクロ説明")},
                                     this);
    functions_->centred = {FunctionLetter};
    functions_->rows = [this] { return registration_.rowCount(); };
    functions_->cell = [this](int row, int column, int role) -> QVariant {
        if (role == Qt::CheckStateRole)
            return column == FunctionCaption ? BoxState(registration_.state(row)) : QVariant();
        if (role == Qt::FontRole)
            return column == FunctionCaption || column == FunctionFile || column == FunctionLetter
                       ? QVariant(DialogFixedFont())
                       : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const MacroRegistration::Row& r = registration_.row(row);
        const bool first = registration_.firstOfPlugin(row);
        switch (column) {
        case FunctionCaption:
            return QStringLiteral("%1-%2").arg(r.plugin + 1).arg(r.function + 1, 2, 10, QChar(u'0'));
        case FunctionFile:
            return first ? registration_.plugin(row).fileName : QString();
        case FunctionPlugin:
            return first ? registration_.plugin(row).name : QString();
        case FunctionInfo:
            return first ? registration_.plugin(row).info : QString();
        case FunctionName:
            return registration_.function(row).name;
        case FunctionLetter:
            return r.slot < 0 ? QString() : QString(MacroRegistration::slotLetter(r.slot));
        case FunctionDescription:
            return registration_.function(row).description;
        }
        return {};
    };
    functions_->toggle = [this](int row) { return ListViewMacroTick(row); };

    // The letter rows.
    letters_ = new ReportListModel({QStringLiteral("コマンド"), QStringLiteral("マクロ名"),
                                    QStringLiteral("マクロ説明"), QStringLiteral("ファイル名"),
                                    QStringLiteral("プラグイン名")},
                                   this);
    letters_->rows = [] { return MacroRegistration::LetterCount; };
    letters_->cell = [this](int slot, int column, int role) -> QVariant {
        if (role == Qt::CheckStateRole)
            return column == LetterCaption ? BoxState(registration_.slotState(slot)) : QVariant();
        if (role == Qt::FontRole)
            return column == LetterCaption || column == LetterFile ? QVariant(DialogFixedFont()) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        if (column == LetterCaption)
            return u' ' + QString(MacroRegistration::slotLetter(slot));
        const int row = registration_.rowOfSlot(slot);
        if (row < 0)
            return QString();
        switch (column) {
        case LetterName:
            return registration_.function(row).name;
        case LetterDescription:
            return registration_.function(row).description;
        case LetterFile:
            return registration_.plugin(row).fileName;
        case LetterPlugin:
            return registration_.plugin(row).name;
        }
        return {};
    };
    letters_->toggle = [this](int slot) { return ListViewMacroAZTick(slot); };

    ListViewMacro = CreateReportList(functions_, QStringLiteral("マクロ一覧"));
    ListViewMacro->setObjectName(QStringLiteral("ListViewMacro"));
    ListViewMacroAZ = CreateReportList(letters_, QStringLiteral("コマンド一覧"));
    ListViewMacroAZ->setObjectName(QStringLiteral("ListViewMacroAZ"));
    connect(ListViewMacro, &QAbstractItemView::doubleClicked, this, &TFormSetupMacro::ListViewMacroDblClick);
    connect(ListViewMacroAZ, &QAbstractItemView::doubleClicked, this,
            &TFormSetupMacro::ListViewMacroAZDblClick);

    ComboBoxCommand = new CellComboEditor(ListViewMacro);
    ComboBoxCommand->setObjectName(QStringLiteral("ComboBoxCommand"));
    ComboBoxCommand->setFont(DialogFixedFont());
    ComboBoxCommand->setMaxVisibleItems(16);
    connect(ComboBoxCommand, &CellComboEditor::keyDown, this, &TFormSetupMacro::ComboBoxCommandKeyDown);
    connect(ComboBoxCommand, &CellComboEditor::exited, this, &TFormSetupMacro::ComboBoxCommandExit);
    ComboBoxMacroName = new CellComboEditor(ListViewMacroAZ);
    ComboBoxMacroName->setObjectName(QStringLiteral("ComboBoxMacroName"));
    connect(ComboBoxMacroName, &CellComboEditor::keyDown, this, &TFormSetupMacro::ComboBoxMacroNameKeyDown);
    connect(ComboBoxMacroName, &CellComboEditor::exited, this, &TFormSetupMacro::ComboBoxMacroNameExit);

    PageControlMacro = new QTabWidget;
    PageControlMacro->setObjectName(QStringLiteral("PageControlMacro"));
    PageControlMacro->setTabPosition(QTabWidget::South);
    PageControlMacro->tabBar()->setFocusPolicy(Qt::NoFocus);
    PageControlMacro->addTab(ListViewMacro, QStringLiteral(" マクロ一覧 "));
    PageControlMacro->addTab(ListViewMacroAZ, QStringLiteral("コマンド一覧"));
    PageControlMacro->setMinimumWidth(100);

    SplitterMacro = LayOutRegistrationFrame(this, frame, PageControlMacro, QStringLiteral("Macro"));

    // The window keys.
    const IniDocument settings =
        ReadRegistrationWindow(this, SplitterMacro, settingsPath_, QStringLiteral("SetMac"));
    ReadColumnWidths(settings, QStringLiteral("SetMacClm"), ListViewMacro, {50, 0, 120, 0, 80, 47, 200}, 50,
                     56);
    ReadColumnWidths(settings, QStringLiteral("SetMacClmAZ"), ListViewMacroAZ, {48, 80, 200, 0, 120}, 48, 54);
    FitRegistrationWidth(this, settings, QStringLiteral("SetMac"), ListViewMacro);
}

TFormSetupMacro::~TFormSetupMacro() = default;

QList<GroupTreeGroup> TFormSetupMacro::groups() const {
    return registration_.tree().groups();
}

void TFormSetupMacro::changed() {
    MenuMacroSave->setEnabled(true);
}

bool TFormSetupMacro::ListViewMacroTick(int row) {
    QModelIndex added;
    const MacroRegistration::Toggle toggle = registration_.toggle(row, PanelL->selectedNode(), &added);
    if (toggle == MacroRegistration::Toggle::Refused)
        return false;
    afterTick(toggle, added);
    return true;
}

bool TFormSetupMacro::ListViewMacroAZTick(int slot) {
    const int row = registration_.rowOfSlot(slot);
    return row >= 0 && ListViewMacroTick(row);
}

void TFormSetupMacro::afterTick(MacroRegistration::Toggle toggle, const QModelIndex& added) {
    functions_->refresh();
    letters_->refresh();
    if (toggle == MacroRegistration::Toggle::Ticked)
        PanelL->loadNode(added);
    else
        PanelL->followSelection();
    changed();
}

void TFormSetupMacro::ListViewMacroDblClick(const QModelIndex& cell) {
    if (!cell.isValid() || cell.column() != FunctionLetter)
        return;
    const int row = cell.row();
    ComboBoxCommand->clear();
    for (const int slot : registration_.lettersFor(row))
        ComboBoxCommand->addItem(u' ' + QString(MacroRegistration::slotLetter(slot)), slot);
    ComboBoxCommand->setCurrentIndex(ComboBoxCommand->findData(registration_.row(row).slot));
    const int width = ListViewMacro->columnWidth(FunctionLetter);
    ComboBoxCommand->open(row, FunctionLetter, QPoint(width / 2 - 12, 0), 48 - width);
}

void TFormSetupMacro::ComboBoxCommandKeyDown(int& key) {
    cellComboKeyDown(ComboBoxCommand, ListViewMacro, key);
}

void TFormSetupMacro::ComboBoxCommandExit() {
    const int row = ComboBoxCommand->row();
    const int slot = ComboBoxCommand->currentIndex() < 0 ? -1 : ComboBoxCommand->currentData().toInt();
    ComboBoxCommand->hideQuietly();
    ListViewMacro->setFocus(Qt::OtherFocusReason);
    if (!registration_.setLetter(row, slot))
        return;
    functions_->refresh();
    letters_->refresh();
    PanelL->followSelection();
    changed();
}

void TFormSetupMacro::ListViewMacroAZDblClick(const QModelIndex& cell) {
    if (!cell.isValid() || cell.column() != LetterName)
        return;
    const int slot = cell.row();
    ComboBoxMacroName->clear();
    for (const int row : registration_.rowsFor(slot))
        ComboBoxMacroName->addItem(registration_.choiceText(row), row);
    ComboBoxMacroName->setCurrentIndex(ComboBoxMacroName->findData(registration_.rowOfSlot(slot)));
    ComboBoxMacroName->open(slot, LetterName, QPoint(4, 0), 16);
}

void TFormSetupMacro::ComboBoxMacroNameKeyDown(int& key) {
    cellComboKeyDown(ComboBoxMacroName, ListViewMacroAZ, key);
}

void TFormSetupMacro::ComboBoxMacroNameExit() {
    const int slot = ComboBoxMacroName->row();
    const int row = ComboBoxMacroName->currentIndex() < 0 ? -1 : ComboBoxMacroName->currentData().toInt();
    ComboBoxMacroName->hideQuietly();
    ListViewMacroAZ->setFocus(Qt::OtherFocusReason);
    if (!registration_.setFunction(slot, row))
        return;
    functions_->refresh();
    letters_->refresh();
    PanelL->followSelection();
    changed();
}

void TFormSetupMacro::MenuMacroSaveClick() {
    if (ComboBoxCommand->isVisible())
        ComboBoxCommandExit();
    if (ComboBoxMacroName->isVisible())
        ComboBoxMacroNameExit();
    // The file first: a data file that cannot be written leaves the
    // plug-ins as they are.
    if (!SaveRegistration(this, warn, dataPath_, [this](IniDocument& data) { registration_.write(data); }))
        return;
    registration_.apply();
    done(1);
}

void TFormSetupMacro::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && IsSnapToDefault())
        QCursor::setPos(TreeViewMacro->mapToGlobal(TreeViewMacro->rect().center()));
}

void TFormSetupMacro::done(int result) {
    // The window keys are written however the dialog closes.
    EditSettingsFile(
        settingsPath_,
        [this](IniDocument& settings) {
            WriteRegistrationWindow(settings, this, PanelL, QStringLiteral("SetMac"));
            WriteColumnWidths(settings, QStringLiteral("SetMacClm"), ListViewMacro);
            WriteColumnWidths(settings, QStringLiteral("SetMacClmAZ"), ListViewMacroAZ);
        },
        nullptr);
    QDialog::done(result);
}
