#include "pages/scriptpage.h"

#include "engine/convert/convertstep.h"

#include "engine/convert/scriptconverter.h"
#include "engine/reglists/registeredlists.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "engine/text/paths.h"
#include "pages/logic/scriptfile.h"
#include "pages/logic/scripttext.h"
#include "platform/vbscript/scripthost.h"
#include "settings/settingsfile.h"
#include "widgets/cyclecheckbox.h"
#include "widgets/filedialogs.h"
#include "widgets/registeredviews.h"
#include "widgets/scriptedit.h"
#include "widgets/windowroutines.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <utility>

const QString ScriptPage::UnsavedQuestion = QStringLiteral("スクリプトが保存されていません\n続行しますか？");

namespace {

const QString FileFilter = QStringLiteral("VBスクリプト(*.vbs)");
const QString ScriptExtension = QStringLiteral(".vbs");
// A script whose result cannot give a name: a per-entry function that
// returns an empty array, a batch function that returns no array or too
// few elements.
const QString BadResultText = QStringLiteral("スクリプトの戻り値が正しくありません");
// A script whose Function header names no function.
const QString NoFunctionText = QStringLiteral("呼び出す Function が見つかりません");

const QString PathHints[3] = {QStringLiteral("ファイル名のみ"), QStringLiteral("ファイルパス"),
                              QStringLiteral("ディレクトリパス")};

QString chooseFile(QWidget* parent, bool save, const QString& dir, const QString& name) {
    QFileDialog dialog(parent, save ? QStringLiteral("スクリプトのファイル保存")
                                    : QStringLiteral("スクリプトファイルの取込"));
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(FileFilter);
    dialog.setDefaultSuffix(QStringLiteral("vbs"));
    dialog.setDirectory(dir);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Turns a flag on for the lifetime of the guard.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag)
        : flag_(flag)
        , old_(std::exchange(flag, true)) {}
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool old_;
};

// A failing per-entry call of the script stops the step for as long as the
// guard lives.
class StopOnFailure {
public:
    explicit StopOnFailure(ScriptConverter& converter)
        : converter_(converter) {
        converter_.setStopOnFailure(true);
    }
    ~StopOnFailure() { converter_.setStopOnFailure(false); }
    StopOnFailure(const StopOnFailure&) = delete;
    StopOnFailure& operator=(const StopOnFailure&) = delete;

private:
    ScriptConverter& converter_;
};

QRadioButton* radio(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

ScriptPage::ScriptPage(ConversionPageHost& host, ScriptConverter& converter, ScriptHost& scriptHost,
                       RegisteredLists& lists, QWidget* parent)
    : ConversionPage(host, parent)
    , converter_(converter)
    , scriptHost_(scriptHost)
    , lists_(lists)
    , scripts_(lists.tree(RegScript)) {
    setObjectName(QStringLiteral("TabSheetScript"));
    Dialogs.ask = [this](const QString& text) {
        const QRect bounds = window()->geometry();
        return MessageDlgCentered(text, MsgDlgType::Confirmation, bounds.left(), bounds.width(), bounds.top(),
                                  bounds.height(), window()) == QMessageBox::Yes;
    };
    Dialogs.notify = [this](const QString& text) {
        QMessageBox::warning(window(), QStringLiteral("KALDRO"), text);
    };
    Dialogs.saveFile = [this](const QString& dir, const QString& name) {
        return chooseFile(window(), true, dir, name);
    };
    Dialogs.openFile = [this](const QString& dir, const QString& name) {
        return chooseFile(window(), false, dir, name);
    };
    buildControls();
    buildPopup();
    CheckBoxScrPathClick(nullptr);
    RichEditScrSelectionChange();
    LabeledEditScrChange();
}

void ScriptPage::buildControls() {
    SplitterScript = new QSplitter(Qt::Horizontal, this);
    SplitterScript->setObjectName(QStringLiteral("SplitterScript"));
    SplitterScript->setChildrenCollapsible(false);

    // Left: the registered scripts, then the name and the options.
    PanelScriptL = new QWidget;
    PanelScriptL->setObjectName(QStringLiteral("PanelScriptL"));
    TreeViewScrR = static_cast<QTreeView*>(CreateRegisteredView(lists_, RegScript));
    TreeViewScrR->setAccessibleName(QStringLiteral("登録スクリプト"));
    TreeViewScrR->setMouseTracking(true);
    TreeViewScrR->setAttribute(Qt::WA_Hover);
    QWidget* registered = createRegisteredArea(TreeViewScrR, 1);

    Panel1 = new QWidget(PanelScriptL);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    LabeledEditScr = new QLineEdit(Panel1);
    LabeledEditScr->setObjectName(QStringLiteral("LabeledEditScr"));
    LabelScr = new QLabel(QStringLiteral("登録名"), Panel1);
    LabelScr->setObjectName(QStringLiteral("LabelScr"));
    LabelScr->setBuddy(LabeledEditScr);
    ButtonScrUpd = new QPushButton(QStringLiteral("更新"), Panel1);
    ButtonScrUpd->setObjectName(QStringLiteral("ButtonScrUpd"));
    ButtonScrUpd->setToolTip(QStringLiteral("Ctrl+S"));
    setUnsavedEdits(false);
    auto* targets = new QWidget(Panel1);
    RadioButtonScrF = radio(QStringLiteral("RadioButtonScrF"), QStringLiteral("ファイル名"), targets);
    RadioButtonScrF->setChecked(true);
    RadioButtonScrE = radio(QStringLiteral("RadioButtonScrE"), QStringLiteral("拡張子"), targets);
    RadioButtonScrB = radio(QStringLiteral("RadioButtonScrB"), QStringLiteral("両 方"), targets);
    targetGroup_ = new QButtonGroup(this);
    for (QRadioButton* button : {RadioButtonScrF, RadioButtonScrE, RadioButtonScrB})
        targetGroup_->addButton(button);
    auto* calls = new QWidget(Panel1);
    RadioButtonScrC = radio(QStringLiteral("RadioButtonScrC"), QStringLiteral("個別"), calls);
    RadioButtonScrC->setChecked(true);
    RadioButtonScrA = radio(QStringLiteral("RadioButtonScrA"), QStringLiteral("一括"), calls);
    callGroup_ = new QButtonGroup(this);
    callGroup_->addButton(RadioButtonScrC);
    callGroup_->addButton(RadioButtonScrA);
    CheckBoxScrPath = new CycleCheckBox(QStringLiteral("ファイルパス"), calls);
    CheckBoxScrPath->setObjectName(QStringLiteral("CheckBoxScrPath"));

    auto* targetRow = new QHBoxLayout(targets);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->setSpacing(8);
    targetRow->addWidget(RadioButtonScrF);
    targetRow->addWidget(RadioButtonScrE);
    targetRow->addWidget(RadioButtonScrB);
    targetRow->addStretch(1);
    auto* callRow = new QHBoxLayout(calls);
    callRow->setContentsMargins(0, 0, 0, 0);
    callRow->setSpacing(8);
    callRow->addWidget(RadioButtonScrC);
    callRow->addWidget(RadioButtonScrA);
    callRow->addSpacing(8);
    callRow->addWidget(CheckBoxScrPath);
    callRow->addStretch(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addWidget(LabelScr);
    nameRow->addWidget(LabeledEditScr, 1);
    nameRow->addWidget(ButtonScrUpd);
    auto* panel1 = new QVBoxLayout(Panel1);
    panel1->setContentsMargins(0, 0, 0, 0);
    panel1->setSpacing(3);
    panel1->addLayout(nameRow);
    panel1->addWidget(targets);
    panel1->addWidget(calls);
    auto* left = new QVBoxLayout(PanelScriptL);
    left->setContentsMargins(2, 2, 0, 2);
    left->setSpacing(3);
    left->addWidget(registered, 1);
    left->addWidget(Panel1);

    // Right: the sample and the button, the editor, the message line and
    // the caret position.
    PanelScriptR = new QWidget;
    PanelScriptR->setObjectName(QStringLiteral("PanelScriptR"));
    EditScrSample = sampleEdit();
    EditScrSample->setObjectName(QStringLiteral("EditScrSample"));
    QWidget* samplePanel = createSamplePanel(QStringLiteral("PanelScrSample"), QStringLiteral("Label12"));
    ButtonScr = pageButton();
    ButtonScr->setObjectName(QStringLiteral("ButtonScr"));
    PanelScriptRR = new QWidget(PanelScriptR);
    PanelScriptRR->setObjectName(QStringLiteral("PanelScriptRR"));
    RichEditScr = new ScriptEdit(PanelScriptRR);
    RichEditScr->setObjectName(QStringLiteral("RichEditScr"));
    RichEditScr->setAccessibleName(QStringLiteral("スクリプト"));
    RichEditScr->setTabChangesFocus(false);
    RichEditScr->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* editorLayout = new QVBoxLayout(PanelScriptRR);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(RichEditScr);
    PanelScriptMsg = new QLabel(PanelScriptR);
    PanelScriptMsg->setObjectName(QStringLiteral("PanelScriptMsg"));
    PanelScriptMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont messageFont = PanelScriptMsg->font();
    messageFont.setBold(true);
    PanelScriptMsg->setFont(messageFont);
    QPalette messagePalette = PanelScriptMsg->palette();
    messagePalette.setColor(QPalette::WindowText, Qt::red);
    PanelScriptMsg->setPalette(messagePalette);
    PanelScriptMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PanelScriptXY = new QLabel(QStringLiteral("1 : 1"), PanelScriptR);
    PanelScriptXY->setObjectName(QStringLiteral("PanelScriptXY"));
    PanelScriptXY->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PanelScriptXY->setMinimumWidth(
        PanelScriptXY->fontMetrics().horizontalAdvance(QStringLiteral("99999 : 999")));

    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(samplePanel, 1);
    sampleRow->addWidget(ButtonScr);
    auto* messageRow = new QHBoxLayout;
    messageRow->addWidget(PanelScriptMsg, 1);
    messageRow->addWidget(PanelScriptXY);
    auto* right = new QVBoxLayout(PanelScriptR);
    right->setContentsMargins(0, 3, 4, 3);
    right->setSpacing(3);
    right->addLayout(sampleRow);
    right->addWidget(PanelScriptRR, 1);
    right->addLayout(messageRow);

    SplitterScript->addWidget(PanelScriptL);
    SplitterScript->addWidget(PanelScriptR);
    SplitterScript->setStretchFactor(1, 1);
    setPageSplitter(SplitterScript);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(SplitterScript);

    for (QWidget* w :
         std::initializer_list<QWidget*>{RadioButtonScrF, RadioButtonScrE, RadioButtonScrB, RadioButtonScrC,
                                         RadioButtonScrA, CheckBoxScrPath, LabeledEditScr})
        watchEnter(w);
    RichEditScr->installEventFilter(this);

    connect(RichEditScr, &QPlainTextEdit::textChanged, this, [this] {
        // What runs is what the editor shows: a changed script is previewed anew.
        NotButtonEnter();
        if (!loading_)
            RichEditScrChange(RichEditScr);
    });
    connect(RichEditScr, &QPlainTextEdit::selectionChanged, this, &ScriptPage::RichEditScrSelectionChange);
    connect(RichEditScr, &QPlainTextEdit::cursorPositionChanged, this,
            &ScriptPage::RichEditScrSelectionChange);
    connect(RichEditScr, &ScriptEdit::doubleClicked, this, [this] { ScrDoubleClick = true; });
    connect(RichEditScr, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupEditPopup();
        PopupEdit->exec(RichEditScr->viewport()->mapToGlobal(pos));
    });
    connect(LabeledEditScr, &QLineEdit::textChanged, this, [this] {
        if (!loading_)
            LabeledEditScrChange();
    });
    for (QRadioButton* button :
         {RadioButtonScrF, RadioButtonScrE, RadioButtonScrB, RadioButtonScrC, RadioButtonScrA})
        connect(button, &QRadioButton::clicked, this, &ScriptPage::LabeledEditScrChange);
    connect(CheckBoxScrPath, &QCheckBox::clicked, this, [this] { CheckBoxScrPathClick(CheckBoxScrPath); });
    connect(ButtonScrUpd, &QPushButton::clicked, this, &ScriptPage::ButtonScrUpdClick);
    // Reordered, deleted or reread scripts end the tie to the loaded one.
    connect(&scripts_, &QAbstractItemModel::rowsMoved, this, &ScriptPage::forgetLoaded);
    connect(&scripts_, &QAbstractItemModel::modelReset, this, &ScriptPage::forgetLoaded);
    connect(&scripts_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            forgetLoaded();
    });
    connect(&lists_, &RegisteredLists::reloaded, this, [this](int kind) {
        if (kind == RegScript)
            forgetLoaded();
    });
}

void ScriptPage::buildPopup() {
    PopupEdit = new QMenu(this);
    PopupEdit->setObjectName(QStringLiteral("PopupEdit"));
    auto add = [this](const QString& name, const QString& caption, const QKeySequence& keys) {
        QAction* action = PopupEdit->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(keys);
        action->setShortcutVisibleInContextMenu(true);
        return action;
    };
    PopupEditUndo = add(QStringLiteral("PopupEditUndo"), QStringLiteral("元に戻す(&U)"), QKeySequence::Undo);
    PopupEdit->addSeparator();
    PopupEditCut = add(QStringLiteral("PopupEditCut"), QStringLiteral("切り取り(&T)"), QKeySequence::Cut);
    PopupEditCopy = add(QStringLiteral("PopupEditCopy"), QStringLiteral("コピー(&C)"), QKeySequence::Copy);
    PopupEditPaste =
        add(QStringLiteral("PopupEditPaste"), QStringLiteral("貼り付け(&P)"), QKeySequence::Paste);
    PopupEditDelete = add(QStringLiteral("PopupEditDelete"), QStringLiteral("削除(&D)"), QKeySequence());
    PopupEdit->addSeparator();
    PopupEditSelectAll =
        add(QStringLiteral("PopupEditSelectAll"), QStringLiteral("すべて選択(&A)"), QKeySequence::SelectAll);
    connect(PopupEditUndo, &QAction::triggered, RichEditScr, &QPlainTextEdit::undo);
    connect(PopupEditCut, &QAction::triggered, RichEditScr, &QPlainTextEdit::cut);
    connect(PopupEditCopy, &QAction::triggered, RichEditScr, &QPlainTextEdit::copy);
    connect(PopupEditPaste, &QAction::triggered, RichEditScr, &QPlainTextEdit::paste);
    connect(PopupEditDelete, &QAction::triggered, this,
            [this] { RichEditScr->textCursor().removeSelectedText(); });
    connect(PopupEditSelectAll, &QAction::triggered, RichEditScr, &QPlainTextEdit::selectAll);
}

void ScriptPage::applyWindowSettings(const WindowSettings& window) {
    setSplitWidth(window.ScrSplit);
}

void ScriptPage::collectWindowSettings(WindowSettings& window) const {
    if (const int split = splitWidth(); split >= 0)
        window.ScrSplit = split;
}

QString ScriptPage::message() const {
    return PanelScriptMsg->text();
}

void ScriptPage::showMessage(const QString& text) {
    PanelScriptMsg->setText(text);
    PanelScriptMsg->setToolTip(text);
}

// --- options -----------------------------------------------------------------

int ScriptPage::pathMode() const {
    switch (CheckBoxScrPath->checkState()) {
    case Qt::Checked:
        return ScriptFullPath;
    case Qt::PartiallyChecked:
        return ScriptFolderPath;
    default:
        return ScriptNoPath;
    }
}

QString ScriptPage::scrOptions() const {
    return ScriptOptionLetters(options());
}

ScriptOptions ScriptPage::options() const {
    ScriptOptions options;
    options.target = RadioButtonScrF->isChecked()   ? NamePart::Base
                     : RadioButtonScrE->isChecked() ? NamePart::Extension
                                                    : NamePart::Whole;
    options.batch = RadioButtonScrA->isChecked();
    options.pathMode = ScriptPathMode(pathMode());
    return options;
}

void ScriptPage::setOptions(const QString& letters) {
    const ScriptOptions options = ScriptOptionsFromLetters(letters);
    switch (options.target) {
    case NamePart::Base:
        RadioButtonScrF->setChecked(true);
        break;
    case NamePart::Extension:
        RadioButtonScrE->setChecked(true);
        break;
    case NamePart::Whole:
        RadioButtonScrB->setChecked(true);
        break;
    }
    (options.batch ? RadioButtonScrA : RadioButtonScrC)->setChecked(true);
    CheckBoxScrPath->setCheckState(options.pathMode == ScriptFullPath     ? Qt::Checked
                                   : options.pathMode == ScriptFolderPath ? Qt::PartiallyChecked
                                                                          : Qt::Unchecked);
    CheckBoxScrPathClick(nullptr);
}

// --- handlers ----------------------------------------------------------------

void ScriptPage::autoIndent() {
    ScrAutoIndent = false;
    QTextCursor cursor = RichEditScr->textCursor();
    const QTextBlock previous = cursor.block().previous();
    if (!previous.isValid())
        return;
    const QString line = previous.text();
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == u'\t')
        ++tabs;
    if (tabs == 0)
        return;
    // The tabs go in as typed text; their change event does the rest.
    cursor.insertText(QString(tabs, u'\t'));
    RichEditScr->setTextCursor(cursor);
}

void ScriptPage::RichEditScrChange(QObject* sender) {
    if (ScrAutoIndent) {
        const int before = RichEditScr->document()->characterCount();
        autoIndent();
        if (RichEditScr->document()->characterCount() != before)
            return;
    }
    const bool twoArguments = CheckBoxScrPath->checkState() != Qt::Unchecked;
    enablePageButton(ScriptFunctionCheck(RichEditScr->toPlainText(), twoArguments));
    if (sender)
        LabeledEditScrChange();
}

void ScriptPage::inputChange(QObject*) {
    RichEditScrChange(nullptr);
}

void ScriptPage::LabeledEditScrChange() {
    setUnsavedEdits(loadedRow_ >= 0 && !LabeledEditScr->text().isEmpty());
}

void ScriptPage::setUnsavedEdits(bool unsaved) {
    unsavedEdits_ = unsaved;
    ButtonScrUpd->setEnabled(unsaved);
}

void ScriptPage::CheckBoxScrPathClick(QObject* sender) {
    CheckBoxScrPath->setToolTip(PathHints[pathMode()]);
    if (sender)
        RichEditScrChange(sender);
}

void ScriptPage::ButtonScrUpdClick() {
    if (!unsavedEdits_)
        return;
    selectItem(loadedRow_);
    updateScript();
}

void ScriptPage::RichEditScrSelectionChange() {
    if (adjustingSelection_)
        return;
    const FlagGuard adjusting(adjustingSelection_);
    QTextCursor cursor = RichEditScr->textCursor();
    if (ScrDoubleClick && cursor.hasSelection()) {
        ScrDoubleClick = false;
        // The word without the blanks after it.
        const int start = cursor.selectionStart();
        const int length = ScriptTrimmedLength(cursor.selectedText());
        if (start + length != cursor.selectionEnd()) {
            cursor.setPosition(start);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            RichEditScr->setTextCursor(cursor);
        }
    }
    if (selDown_ && ScrSelDownFix) {
        ScrSelDownFix = false;
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        if (end - start > 1) {
            const ScriptSelectionEnd fixed =
                ScriptSelDownFix(RichEditScr->toPlainText(), end, selDownToggle_);
            selDownToggle_ = fixed.toggle;
            if (fixed.end != end) {
                cursor.setPosition(start);
                cursor.setPosition(fixed.end, QTextCursor::KeepAnchor);
                RichEditScr->setTextCursor(cursor);
            }
        }
    } else if (selDown_) {
        selDownToggle_ = false;
    }
    // The marks follow the selection.
    RichEditScr->viewport()->update();
    const QTextCursor caret = RichEditScr->textCursor();
    const QString before = caret.block().text().left(caret.positionInBlock());
    PanelScriptXY->setText(
        QStringLiteral("%1 : %2").arg(caret.blockNumber() + 1).arg(ScriptCaretColumn(before)));
}

void ScriptPage::ScriptControlError(const ScriptError& error) {
    if (error.Number == 0 && error.Description.empty()) {
        showMessage(QStringLiteral("NG : ") + BadResultText);
    } else {
        showMessage(QStringLiteral("NG : ") +
                    QString::fromUtf16(error.Description.data(), qsizetype(error.Description.size())));
    }
    if (error.Line >= 1) {
        QTextCursor cursor = RichEditScr->textCursor();
        cursor.setPosition(ScriptErrorOffset(RichEditScr->toPlainText(), error.Line, error.Column));
        RichEditScr->setTextCursor(cursor);
    }
    RichEditScr->setFocus(Qt::OtherFocusReason);
}

void ScriptPage::PopupEditPopup() {
    const bool selected = RichEditScr->textCursor().hasSelection();
    PopupEditUndo->setEnabled(RichEditScr->document()->isUndoAvailable());
    PopupEditCut->setEnabled(selected);
    PopupEditCopy->setEnabled(selected);
}

// --- preview and apply -------------------------------------------------------

bool ScriptPage::preview() {
    const int index = host().selectedWorkIndex();
    if (index < 0)
        return false;
    showMessage(QString());
    try {
        if (!host().SetUpStep(StepOfScript(RichEditScr->toPlainText(), options()))) {
            ScriptControlError(scriptHost_.Error());
            return false;
        }
        QString result;
        if (RadioButtonScrC->isChecked()) {
            converter_.ScriptConvert(ConvertResetPreview, QString(), false);
            result = converter_.ScriptConvert(index, QString(), false);
            if (result == QString::fromUtf16(ScriptFailedName)) {
                ScriptControlError(scriptHost_.Error());
                return false;
            }
        } else {
            converter_.ScriptConvertArray(ConvertResetPreview);
            result = converter_.ScriptConvertArray(index);
            // A call was made only with a function name; its error is the host's.
            if (!converter_.functionName().isEmpty() && scriptHost_.Error().Number != 0) {
                ScriptControlError(scriptHost_.Error());
                return false;
            }
        }
        showSample(result);
        return true;
    } catch (const ScriptException& e) {
        // A call that ran into the host's limits.
        ScriptControlError(e.error());
        return false;
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("NG : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool ScriptPage::apply() {
    try {
        if (RadioButtonScrC->isChecked()) {
            // One failing entry stops the step: no name of a failed call
            // reaches the work list.
            const StopOnFailure stop(converter_);
            return host().ApplyStep(toStep()).ok;
        }
        const StepResult result = host().ApplyStep(toStep());
        // Stopped by the user: nothing to show.
        if (result.ok || result.cancelled)
            return result.ok;
        if (converter_.functionName().isEmpty())
            showMessage(QStringLiteral("NG : ") + NoFunctionText);
        else
            ScriptControlError(scriptHost_.Error());
        return false;
    } catch (const ScriptException& e) {
        ScriptControlError(e.error());
        return false;
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("NG : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// --- registered scripts ------------------------------------------------------

void ScriptPage::selectItem(int row) {
    QAbstractItemView* view = registeredList();
    if (row < 0 || row >= scripts_.count())
        return;
    const QModelIndex index = scripts_.index(row, 0);
    view->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

int ScriptPage::selectedItem() const {
    const QItemSelectionModel* selection = registeredList()->selectionModel();
    if (!selection)
        return -1;
    for (QModelIndex index : selection->selectedIndexes()) {
        while (index.parent().isValid())
            index = index.parent();
        return index.row();
    }
    return -1;
}

void ScriptPage::forgetLoaded() {
    loadedRow_ = -1;
    LabeledEditScrChange();
}

QString ScriptPage::scriptPath(const QString& fileName) {
    if (!ScriptFileNameValid(fileName)) {
        Dialogs.notify(QStringLiteral("スクリプトのファイル名が正しくありません\n") + fileName);
        return QString();
    }
    return joinPath(DataDir(), fileName);
}

void ScriptPage::TreeViewScrRDblClick() {
    const int row = selectedItem();
    if (row < 0)
        return;
    if (unsavedEdits_ && !Dialogs.ask(UnsavedQuestion)) {
        selectItem(loadedRow_);
        return;
    }
    loadScript(row, true);
}

void ScriptPage::loadScript(int row, bool allowImport) {
    const RegisteredItem script = scripts_.script(row);
    const QString path = scriptPath(script.values.value(0));
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        // Asked once: an import loads the copy it made, or nothing.
        if (allowImport)
            importOver(row);
        else
            Dialogs.notify(QStringLiteral("スクリプトファイルがありません\n") + path);
        return;
    }
    ScriptFileText text;
    QString error;
    if (!ReadScriptFile(path, &text, &error)) {
        Dialogs.notify(QStringLiteral("スクリプトファイルを読み込めません\n") + error);
        return;
    }
    {
        // The handlers of the controls do not see the load.
        const FlagGuard loading(loading_);
        LabeledEditScr->setText(script.name);
        setOptions(script.values.value(1));
        RichEditScr->setPlainText(text.script);
        RichEditScr->document()->setModified(false);
    }
    RichEditScrChange(nullptr);
    RichEditScr->moveCursor(QTextCursor::Start);
    RichEditScr->verticalScrollBar()->setValue(0);
    showMessage(QString());
    loadedRow_ = row;
    setUnsavedEdits(false);
    selectItem(row);
    focusPageButton();
}

bool ScriptPage::registerScript() {
    const QString name = LabeledEditScr->text();
    if (name.isEmpty())
        return false;
    const QString proposed = name + ScriptExtension;
    if (!ScriptFileNameValid(proposed)) {
        Dialogs.notify(QStringLiteral("この登録名はファイル名にできません\n") + name);
        return false;
    }
    const QString dir = DataDir();
    const QString chosen = Dialogs.saveFile(dir, proposed);
    if (chosen.isEmpty())
        return false;
    // Registered scripts live in the data folder, where the loader finds them.
    const QFileInfo chosenInfo(chosen);
    if (QFileInfo(chosenInfo.absolutePath()).canonicalFilePath() != QFileInfo(dir).canonicalFilePath() ||
        !ScriptFileNameValid(chosenInfo.fileName())) {
        Dialogs.notify(QStringLiteral("スクリプトはこのフォルダに保存してください\n") + dir);
        return false;
    }
    QString error;
    if (!WriteScriptFile(chosen, ScriptFileHeader(RadioButtonScrA->isChecked(), pathMode()),
                         RichEditScr->toPlainText(), &error)) {
        Dialogs.notify(QStringLiteral("スクリプトを保存できません\n") + error);
        return false;
    }
    const int row = scripts_.appendScript(RegisteredItem{name, {chosenInfo.fileName(), scrOptions()}});
    selectItem(row);
    registeredList()->setFocus(Qt::OtherFocusReason);
    loadedRow_ = row;
    RichEditScr->document()->setModified(false);
    setUnsavedEdits(false);
    return true;
}

bool ScriptPage::updateScript() {
    const int row = loadedRow_;
    if (row < 0 || row >= scripts_.count())
        return false;
    RegisteredItem script = scripts_.script(row);
    QString fileName = script.values.value(0);
    if (scriptPath(fileName).isEmpty())
        return false;
    if (fileShared(row, fileName)) {
        const QString name = LabeledEditScr->text();
        fileName = freeScriptFileName(
            ScriptFileNameValid(name + ScriptExtension) ? name : QFileInfo(fileName).completeBaseName());
    }
    // The file first: the item changes only when its script was saved.
    QString error;
    if (!WriteScriptFile(joinPath(DataDir(), fileName),
                         ScriptFileHeader(RadioButtonScrA->isChecked(), pathMode()),
                         RichEditScr->toPlainText(), &error)) {
        Dialogs.notify(QStringLiteral("スクリプトを保存できません\n") + error);
        return false;
    }
    script.name = LabeledEditScr->text();
    script.values = QStringList{fileName, scrOptions()};
    scripts_.setScript(row, script);
    RichEditScr->document()->setModified(false);
    setUnsavedEdits(false);
    return true;
}

bool ScriptPage::updateSelectedScript() {
    const int row = selectedItem();
    if (row < 0)
        return false;
    // An item without a name or a script could not be told apart or run.
    if (LabeledEditScr->text().isEmpty() || RichEditScr->toPlainText().isEmpty()) {
        Dialogs.notify(QStringLiteral("入力欄が空のため更新できません。"));
        return false;
    }
    if (!Dialogs.ask(QStringLiteral("更新しますか？")))
        return false;
    loadedRow_ = row;
    return updateScript();
}

bool ScriptPage::unsavedMayGo() {
    return !ButtonScrUpd->isEnabled() || Dialogs.ask(UnsavedQuestion);
}

bool ScriptPage::fileShared(int row, const QString& fileName) const {
    for (int other = 0; other < scripts_.count(); ++other) {
        if (other != row && scripts_.script(other).values.value(0) == fileName)
            return true;
    }
    IniDocument data;
    if (!data.load(lists_.dataPath()))
        return QFileInfo::exists(lists_.dataPath()); // unreadable: rather a new file
    const int shown = lists_.CurrentPage(RegScript);
    for (int page = 0; page < RegisterPageCount; ++page) {
        if (page == shown)
            continue;
        for (const RegisteredItem& item : ReadScriptR(data, RegSection(RegScript, page))) {
            if (item.values.value(0) == fileName)
                return true;
        }
    }
    return false;
}

QString ScriptPage::freeScriptFileName(const QString& base) {
    const QString dir = DataDir();
    QString fileName = base + ScriptExtension;
    for (int number = 2; QFileInfo::exists(joinPath(dir, fileName)); ++number)
        fileName = base + QStringLiteral("(%1)").arg(number) + ScriptExtension;
    return fileName;
}

bool ScriptPage::importChosen(const QString& chosen, QString& options, QString& fileName) {
    QString error;
    const auto confirm = [this](const QString& name) {
        return Dialogs.ask(name + QStringLiteral(" は既にあります\n置き換えますか？"));
    };
    if (!ImportScriptFile(chosen, DataDir(), confirm, &fileName, &error)) {
        if (!error.isEmpty())
            Dialogs.notify(QStringLiteral("スクリプトを取り込めません\n") + error);
        return false;
    }
    ScriptFileText text;
    if (!ReadScriptFile(joinPath(DataDir(), fileName), &text, &error)) {
        Dialogs.notify(QStringLiteral("スクリプトファイルを読み込めません\n") + error);
        return false;
    }
    // The header's letters, else the options given.
    const ScriptHeaderLetters letters = ReadScriptHeaderLetters(text.firstLine);
    if (!letters.call.isNull())
        options[1] = letters.call;
    if (!letters.argument.isNull())
        options[2] = letters.argument;
    return true;
}

bool ScriptPage::importScript() {
    // The import loads the new item as a double-click would.
    if (!unsavedMayGo())
        return false;
    const QString chosen = Dialogs.openFile(DataDir(), QString());
    if (chosen.isEmpty())
        return false;
    QString options = scrOptions();
    QString fileName;
    if (!importChosen(chosen, options, fileName))
        return false;
    const int row =
        scripts_.appendScript(RegisteredItem{QFileInfo(fileName).completeBaseName(), {fileName, options}});
    selectItem(row);
    loadScript(row, false);
    return true;
}

bool ScriptPage::importOver(int row) {
    if (row < 0 || row >= scripts_.count())
        return false;
    RegisteredItem script = scripts_.script(row);
    const QString chosen = Dialogs.openFile(DataDir(), script.values.value(0));
    if (chosen.isEmpty())
        return false;
    QString options = script.values.value(1).leftJustified(3, u'-', true);
    QString fileName;
    if (!importChosen(chosen, options, fileName))
        return false;
    script.values = QStringList{fileName, options};
    scripts_.setScript(row, script);
    loadScript(row, false);
    return true;
}

void ScriptPage::loadSelectedRow(QAbstractItemView*) {
    TreeViewScrRDblClick();
}

void ScriptPage::showStep(const ConvertStep& step, StepOrigin) {
    if (unsavedEdits_ && !Dialogs.ask(UnsavedQuestion))
        return;
    setOptions(step.options);
    // As an edit of the script: the update button follows it.
    RichEditScr->setPlainText(step.format1);
}

bool ScriptPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RichEditScr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            QTextCursor cursor = RichEditScr->textCursor();
            cursor.clearSelection();
            RichEditScr->setTextCursor(cursor);
            showMessage(QString());
            return true;
        }
        if (isEnter(key)) {
            ScrAutoIndent = true;
            return false;
        }
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::ShiftModifier) && selDown_)
            ScrSelDownFix = true;
        if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) {
            ButtonScrUpdClick();
            return true;
        }
    }
    return ConversionPage::eventFilter(watched, event);
}

ConvertStep ScriptPage::toStep() const {
    const QString script = RichEditScr->toPlainText();
    return script.isEmpty() ? ConvertStep{} : StepOfScript(script, options());
}
