/*
 * Runs a check-then-execute cycle over the session's work list and shows its result in a list. A
 * check (ButtonExeCheckClick, then runCheck, then the session's Check) fills the exec list that
 * ExecListModel shows and enables the target boxes and the execute button. An execution
 * (ButtonExeClick, then the session's Execute) is followed by afterFailedRun or
 * afterSuccessfulRun, which rebuild the work list and have the File page list the disk again. The
 * shared flags tie a shown result to the work list it was made for: phase_, working_ and
 * checkedRevision_. Any change to the copy settings, the prefix or the work list clears the result
 * through ButtonExeCheckClick(nullptr), and working_ stops the page's own engine calls from
 * clearing what they are producing.
 */
#include "pages/renamepage.h"

#include "engine/fs/filesystem.h"
#include "engine/listing/filelist.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"
#include "pages/checklistview.h"
#include "settings/appoptions.h"
#include "settings/settingsfile.h"
#include "views/filepage.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"
#include "views/worklistviewicons.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/cycleselectcheck.h"
#include "widgets/filedialogs.h"
#include "widgets/focusroutines.h"
#include "widgets/waitcursor.h"
#include "widgets/windowroutines.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <array>
#include <memory>

namespace {

// After a pass the check button shows ClearCaption, and a click on it then only clears, because
// ButtonExeCheckClick runs no check while the phase is Passed.
const QString CheckCaption = QStringLiteral("チェック");
const QString ClearCaption = QStringLiteral("クリア");

// The prefix box takes only what can stand in front of a name in the same
// folder; an emptied box gets "@" back from its change handler.
class PrefixValidator : public QValidator {
public:
    using QValidator::QValidator;
    // An empty box is Intermediate, so deleting the last character is allowed. Any other text
    // passes only when ExecUsablePrefix returns it unchanged, so an edit it would alter is refused
    // before the text changes.
    State validate(QString& input, int&) const override {
        if (input.isEmpty())
            return Intermediate;
        return ExecUsablePrefix(input) == input ? Acceptable : Invalid;
    }
};

// The main Return key and the keypad Enter key count the same everywhere this is used.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A folder path as FolderText shows it: without a trailing delimiter (the
// root stays "/").
QString withoutTrailingSlash(QString folder) {
    // Only repeated trailing delimiters are chopped, and a one-character string is left alone:
    // "/a/b//" gives "/a/b", "//" gives "/", and "/" stays "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// Appends one delimiter only when the text lacks it, so "/a" and "/a/" both give "/a/".
QString withTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

// --- the model ---------------------------------------------------------------------

ExecListModel::ExecListModel(const ExecListState& exec, const WorkListState& work, QObject* parent)
    : CaptionTableModel({QString(), QString(), QStringLiteral("ファイルパス"), QStringLiteral("作成日時"),
                         QStringLiteral("更新日時"), QStringLiteral("アクセス日時"), QStringLiteral("属性"),
                         QStringLiteral("更新ファイル名"), QStringLiteral("エラーメッセージ")},
                        &ExecListModel::columnAlignment, exec.count(), parent)
    , exec_(exec)
    , work_(work) {}

// Static, so the base class can use it for header captions and data() can use it for
// TextAlignmentRole. Only the kind and attribute columns are centred.
Qt::Alignment ExecListModel::columnAlignment(int column) {
    if (column == ColumnKind || column == ColumnAttributes)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QVariant ExecListModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the exec list's current count, so an index that outlives a shrink
    // of the list gets an empty value instead of an out-of-range read.
    if (!index.isValid() || index.row() >= exec_.count())
        return {};
    const TLISTDATAEXEC& e = exec_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // While the work list is rebuilt after a run, a row may have lost its
        // work entry: it shows its own texts only.
        const TLISTDATAWORK* w = ExecWorkEntry(work_, e);
        // The kind and state columns fall through to the default case and show no text; the kind
        // column shows its image through DecorationRole instead.
        switch (index.column()) {
        case ColumnPath:
            return e.sourcePath;
        case ColumnCreated:
            return w ? w->created.text() : QString();
        case ColumnModified:
            return w ? w->modified.text() : QString();
        case ColumnAccessed:
            return w ? w->accessed.text() : QString();
        case ColumnAttributes:
            return w ? w->attributes.text() : QString();
        case ColumnNewName:
            // The new name is worked out from the work list on each paint rather than stored in
            // the exec row.
            return ExecNewName(work_, e);
        case ColumnMessage:
            return e.message;
        default:
            return {};
        }
    }
    case Qt::DecorationRole:
        // Only folder rows get an image, and only in the kind column.
        return index.column() == ColumnKind && e.kind == EntryKind::Folder ? EditImage(1) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    case WorkListModel::StateRole:
        // Rows that cannot be executed show no tick box.
        return e.state;
    case WorkListModel::StatusRole:
        return e.status;
    default:
        return {};
    }
}

// The reset also records the row count the view now knows, so that repaintRows later covers
// exactly those rows.
void ExecListModel::refresh() {
    beginResetModel();
    shownRows_ = exec_.count();
    endResetModel();
}

// Repaints every shown cell without a reset, so the selection and scroll position stay. With zero
// rows it emits nothing, because index(-1, …) would be invalid.
void ExecListModel::repaintRows() {
    if (shownRows_ > 0)
        emit dataChanged(index(0, 0), index(shownRows_ - 1, ColumnCount - 1));
}

// --- the page ----------------------------------------------------------------------

RenamePage::RenamePage(const DiskPageHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host) {
    // pause and chooseFolder are replaceable members. By default pause blocks the GUI thread, and
    // it is used only before an automatic execution; chooseFolder opens a folder dialog and
    // returns an empty string when cancelled.
    pause = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
    chooseFolder = [this](const QString& start) {
        return ChooseFolder(this, QStringLiteral("コピー先ディレクトリの指定"), start);
    };
    // The model must exist before buildControls, because the list view is built over it.
    model_ = new ExecListModel(host_.session->exec(), host_.session->work(), this);
    buildControls();
    connect(&host_.session->work(), &WorkListState::workListChanged, this,
            [this](WorkListState::Changes changes) {
                // A reset list forgets the subfolder flag, which keeps copyKeepPath off until
                // workTaken sets the flag again.
                if (changes & WorkListState::Reset)
                    subfolders_ = false;
                // Only what makes another work list counts; status marks (which the
                // check itself writes) do not.
                if (changes & (WorkListState::Membership | WorkListState::Order | WorkListState::Names |
                               WorkListState::Checks | WorkListState::ChangeFlags | WorkListState::Reset))
                    onWorkListChanged();
            });
    // Both calls pass nullptr: the first sets the copy caption and enables controls without
    // touching the result, and the second only clears, so the page starts unchecked with the
    // execute button disabled.
    CheckBoxExeCopyClick(nullptr);
    ButtonExeCheckClick(nullptr);
}

RenamePage::~RenamePage() = default;

void RenamePage::buildControls() {
    ListViewExec = new CheckListView(model_, this);
    ListViewExec->setAccessibleName(QStringLiteral("チェック結果"));
    // These are default widths only; loadSettings overwrites them with the saved ones.
    for (int column = 0; column < ExecListModel::ColumnCount; ++column)
        ListViewExec->setColumnWidth(column, DefaultWidths[column]);
    const PanelRows rows = LayOutListOverPanel(this, ListViewExec);
    PanelExec = rows.panel;
    QHBoxLayout* top = rows.top;
    QHBoxLayout* bottom = rows.bottom;

    ButtonExeCheck = new QPushButton(CheckCaption, PanelExec);
    ButtonExeCheck->setMinimumWidth(80);
    CheckBoxExeD = new QCheckBox(QStringLiteral("日時"), PanelExec);
    CheckBoxExeA = new QCheckBox(QStringLiteral("属性"), PanelExec);
    CheckBoxExeR = new QCheckBox(QStringLiteral("リネーム"), PanelExec);
    // The box starts with the same "@" that LabeledEditExeForceChange puts back into an emptied
    // box.
    LabeledEditExeForce = new QLineEdit(QStringLiteral("@"), PanelExec);
    LabeledEditExeForce->setValidator(new PrefixValidator(LabeledEditExeForce));
    LabeledEditExeForce->setFixedWidth(48);
    LabelExeForce = new QLabel(QStringLiteral("強制変更"), PanelExec);
    LabelExeForce->setBuddy(LabeledEditExeForce);
    CheckBoxExeSort = new QCheckBox(QStringLiteral("ソート"), PanelExec);
    // Hidden from the start; workTaken shows it only for archive work lists.
    CheckBoxExeSort->hide();
    CheckBoxExeIgnore = new QCheckBox(QStringLiteral("エラー無視"), PanelExec);
    ButtonExe = new QPushButton(QStringLiteral("実 行"), PanelExec);
    QFont bold = ButtonExe->font();
    bold.setBold(true);
    ButtonExe->setFont(bold);
    ButtonExe->setMinimumWidth(80);
    top->addWidget(ButtonExeCheck);
    top->addSpacing(6);
    top->addWidget(CheckBoxExeD);
    top->addWidget(CheckBoxExeA);
    top->addWidget(CheckBoxExeR);
    top->addSpacing(6);
    top->addWidget(LabeledEditExeForce);
    top->addWidget(LabelExeForce);
    top->addWidget(CheckBoxExeSort);
    top->addStretch(1);
    top->addWidget(CheckBoxExeIgnore);
    top->addSpacing(6);
    top->addWidget(ButtonExe);

    // The box cycles through three states: unchecked means no copy, partially checked means a
    // dummy copy, and checked means a file copy (see currentOptions). Its minimum width adds room
    // for an extra text, so the longer captions set in CheckBoxExeCopyClick fit without the row
    // reflowing.
    CheckBoxExeCopy = new CycleCheckBox(QStringLiteral("コピーなし"), PanelExec);
    CheckBoxExeCopy->setMinimumWidth(
        CheckBoxExeCopy->sizeHint().width() +
        CheckBoxExeCopy->fontMetrics().horizontalAdvance(QStringLiteral("ファイル")));
    CheckBoxExeCopyCheckSel = new QCheckBox(QStringLiteral("チェック選択"), PanelExec);
    CheckBoxExeCopyPath = new QCheckBox(QStringLiteral("パス反映"), PanelExec);
    ComboBoxExeCopyPath = new QComboBox(PanelExec);
    ComboBoxExeCopyPath->setEditable(true);
    // Typed paths never join the list; the history changes only through ComboHistoryPush after a
    // successful copy.
    ComboBoxExeCopyPath->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxExeCopyPath->setMaxVisibleItems(12);
    ComboBoxExeCopyPath->setAccessibleName(QStringLiteral("コピー先"));
    ComboBoxExeCopyPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ButtonExeCopyPath = new QPushButton(QStringLiteral(".."), PanelExec);
    ButtonExeCopyPath->setFixedWidth(
        ButtonExeCopyPath->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    bottom->addWidget(CheckBoxExeCopy);
    bottom->addWidget(CheckBoxExeCopyCheckSel);
    bottom->addWidget(CheckBoxExeCopyPath);
    bottom->addWidget(ComboBoxExeCopyPath, 1);
    bottom->addWidget(ButtonExeCopyPath);

    // The button is passed as the sender because ButtonExeCheckClick runs a check only when it has
    // a non-null sender.
    connect(ButtonExeCheck, &QPushButton::clicked, this, [this] { ButtonExeCheckClick(ButtonExeCheck); });
    // These boxes only recompute whether the execute button is enabled; unlike the copy settings,
    // clicking them keeps the check result.
    for (QCheckBox* box : {CheckBoxExeD, CheckBoxExeA, CheckBoxExeR, CheckBoxExeSort, CheckBoxExeIgnore})
        connect(box, &QCheckBox::clicked, this, &RenamePage::CheckBoxExeClick);
    // Every change of text, including each typed character, clears the result and checks again
    // with the new prefix.
    connect(LabeledEditExeForce, &QLineEdit::textChanged, this, &RenamePage::LabeledEditExeForceChange);
    // Any change of the mode (a click, an assistive tool's toggle) shows
    // the mode's caption and destination and clears a passed check.
    connect(CheckBoxExeCopy, &QCheckBox::stateChanged, this,
            [this] { CheckBoxExeCopyClick(CheckBoxExeCopy); });
    connect(CheckBoxExeCopyPath, &QCheckBox::clicked, this, &RenamePage::CheckBoxExeCopyPathClick);
    connect(ButtonExeCopyPath, &QPushButton::clicked, this, &RenamePage::ButtonExeCopyPathClick);
    connect(ComboBoxExeCopyPath, &QComboBox::editTextChanged, this, &RenamePage::ComboBoxExeCopyPathChange);
    connect(ButtonExe, &QPushButton::clicked, this, &RenamePage::ButtonExeClick);
    connect(ListViewExec, &CheckListView::stateImagePressed, this, &RenamePage::ListViewExecMouseDown);
    connect(ListViewExec->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListViewExecColumnClick(ListViewExec, column); });
    connect(ListViewExec, &CheckListView::cellDoubleClicked, this, &RenamePage::ListViewExecDblClick);
    connect(ListViewExec, &CheckListView::statusImageDoubleClicked, this, &RenamePage::ListViewExecDblClick);
    // Enter in the list acts like a double-click. Zeroing the key through the reference tells the
    // view the key is used up.
    connect(ListViewExec, &CheckListView::keyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (isEnter(key)) {
            ListViewExecDblClick();
            key = 0;
        }
    });
    // Watched events: the execute button for losing focus, the copy combo and its line edit for
    // Enter and double-clicks, the check button for key presses, and the listed check boxes for
    // Enter.
    ButtonExeCheck->installEventFilter(this);
    ButtonExe->installEventFilter(this);
    ComboBoxExeCopyPath->installEventFilter(this);
    ComboBoxExeCopyPath->lineEdit()->installEventFilter(this);
    for (QCheckBox* box : {CheckBoxExeSort, static_cast<QCheckBox*>(CheckBoxExeCopy), CheckBoxExeCopyCheckSel,
                           CheckBoxExeCopyPath})
        box->installEventFilter(this);
}

bool RenamePage::eventFilter(QObject* watched, QEvent* event) {
    // Moving focus off the execute button disables it, so a pass is not used by accident later.
    // Clicking a target box re-enables it through CheckBoxExeClick while the phase is Passed.
    // Focus lost to another window or a popup keeps the button enabled, and the event is never
    // consumed.
    if (event->type() == QEvent::FocusOut && watched == ButtonExe) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ButtonExeExit(ButtonExe);
        return false;
    }
    // A double-click in the destination's text opens the history list instead of selecting a word;
    // the event is consumed, so the line edit never sees it.
    if (event->type() == QEvent::MouseButtonDblClick && watched == ComboBoxExeCopyPath->lineEdit()) {
        ComboBoxExeCopyPathDblClick();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // Every key press on the check button goes to the host's handler, and nothing is consumed when
    // the host has none.
    if (watched == ButtonExeCheck) {
        // Ctrl+A runs the work list's select-check cycle.
        return host_.workKeyDown && host_.workKeyDown(ButtonExeCheck, key, keyEvent->modifiers());
    }
    if (!isEnter(key))
        return false;
    if (watched == ComboBoxExeCopyPath || watched == ComboBoxExeCopyPath->lineEdit()) {
        // While the popup is open, Enter is left to the combo to pick an item; the cursor is only
        // moved to the end first.
        if (ComboBoxExeCopyPath->view()->isVisible()) {
            ComboBoxExeCopyPath->lineEdit()->end(false);
            return false;
        }
        // Otherwise Enter is consumed and focus moves to the host's page control.
        if (host_.focusPageControl)
            host_.focusPageControl();
        return true;
    }
    // Enter on a watched check box moves focus on and is consumed, so the key itself never reaches
    // the box.
    if (qobject_cast<QCheckBox*>(watched)) {
        if (host_.focusPageControl)
            host_.focusPageControl();
        return true;
    }
    return false;
}

// --- settings ------------------------------------------------------------------------

void RenamePage::loadSettings(const WindowSettings& window, const ComboHistory& history) {
    // Widths come from the saved array indexed by column. The three time columns are then widened
    // as needed so a full date and time text fits.
    for (int column = 0; column < ExecListModel::ColumnCount; ++column)
        ListViewExec->setColumnWidth(column, window.ExeClm[size_t(column)]);
    // A shown time column fits a whole time text.
    for (const int column :
         {ExecListModel::ColumnCreated, ExecListModel::ColumnModified, ExecListModel::ColumnAccessed})
        ListViewExec->fitColumnTo(column, QStringLiteral("0000/00/00 00:00:00"));
    CheckBoxExeCopyCheckSel->setChecked(window.ExeCopyCSel);
    CheckBoxExeCopyPath->setChecked(window.ExeCopyCPath);
    CheckBoxExeSort->setChecked(window.ExeArcSort);
    history_ = history;
    // Blocking the combo keeps its refill from firing editTextChanged, which would clear the
    // result and check again.
    const QSignalBlocker blocker(ComboBoxExeCopyPath);
    ComboBoxExeCopyPath->clear();
    ComboBoxExeCopyPath->addItems(history_.items);
    ComboBoxExeCopyPath->setEditText(window.ExeCopyPath);
}

// Mirrors loadSettings; history_ holds the list as last pushed after a copy, not the combo's
// items.
void RenamePage::saveSettings(WindowSettings& window, ComboHistory& history) const {
    for (int column = 0; column < ExecListModel::ColumnCount; ++column)
        window.ExeClm[size_t(column)] = ListViewExec->columnWidth(column);
    window.ExeCopyCSel = CheckBoxExeCopyCheckSel->isChecked();
    window.ExeCopyCPath = CheckBoxExeCopyPath->isChecked();
    window.ExeCopyPath = ComboBoxExeCopyPath->currentText();
    window.ExeArcSort = CheckBoxExeSort->isChecked();
    history = history_;
}

// --- the work list ---------------------------------------------------------------------

void RenamePage::workTaken(bool archive, bool subfolders) {
    archive_ = archive;
    subfolders_ = subfolders;
    // Archive work lists never copy. Setting the box to unchecked emits stateChanged, which
    // already re-runs CheckBoxExeCopyClick when the state really changes; the explicit calls below
    // cover the case where nothing changed.
    if (archive) {
        CheckBoxExeCopy->setCheckState(Qt::Unchecked);
        CheckBoxExeCopy->setEnabled(false);
    } else {
        CheckBoxExeCopy->setEnabled(true);
    }
    // The forced-change prefix applies to folder work lists only, and the sort option to archives
    // only.
    LabeledEditExeForce->setVisible(!archive);
    LabelExeForce->setVisible(!archive);
    CheckBoxExeSort->setVisible(archive);
    CheckBoxExeCopyClick(nullptr);
    ButtonExeCheckClick(nullptr);
}

void RenamePage::onWorkListChanged() {
    // Changes made while this page's own check, execution or rebuild is running are ignored; their
    // callers settle the result themselves afterwards.
    if (working_)
        return;
    // A shown result belongs to the work list it was made for.
    const bool shown = phase_ != CheckPhase::NotChecked || model_->rowCount() > 0;
    // A result is cleared only when something is shown and the revision differs from the one
    // recorded after the last check. For example, if the check recorded 5 and an edit moves the
    // list to 6, the result is cleared.
    if (shown && host_.session->work().revision() != checkedRevision_)
        ButtonExeCheckClick(nullptr);
}

bool RenamePage::copyMode() const {
    // An archive never copies, even if the box was left checked.
    return !archive_ && CheckBoxExeCopy->checkState() != Qt::Unchecked;
}

ExecOptions RenamePage::currentOptions() const {
    ExecOptions options;
    options.folderWorkList = !archive_;
    // Outside copy mode copyMode keeps its default. The destination is still passed, but the
    // copy-only options are forced off.
    if (copyMode())
        options.copyMode =
            CheckBoxExeCopy->checkState() == Qt::PartiallyChecked ? ExecCopyMode::Dummy : ExecCopyMode::Copy;
    options.copyCheckedOnly = copyMode() && CheckBoxExeCopyCheckSel->isChecked();
    options.copyKeepPath = copyMode() && subfolders_ && CheckBoxExeCopyPath->isChecked();
    options.copyDestination = ComboBoxExeCopyPath->currentText();
    options.archiveSort = archive_ && CheckBoxExeSort->isChecked();
    options.forcePrefix = LabeledEditExeForce->text();
    // Without host options, chkSjis and arcBackup keep ExecOptions' defaults.
    if (host_.options) {
        options.chkSjis = host_.options->ChkSJIS;
        options.arcBackup = host_.options->ArcBackup;
    }
    options.folderText = host_.session->FolderText();
    return options;
}

// --- the check ---------------------------------------------------------------------

void RenamePage::showTargets(bool dates, bool attributes, bool rename) {
    // Each box is enabled and checked alike, so showTargets(false, false, false) clears and
    // disables all three.
    const std::array<std::pair<QCheckBox*, bool>, 3> targets{
        {{CheckBoxExeD, dates}, {CheckBoxExeA, attributes}, {CheckBoxExeR, rename}}};
    for (const auto& [box, enabled] : targets) {
        box->setEnabled(enabled);
        box->setChecked(enabled);
    }
}

void RenamePage::setForceEnabled(bool enabled) {
    LabeledEditExeForce->setEnabled(enabled);
    // Without forced changes the box shows the colours of a caption.
    QPalette colours = palette();
    if (!enabled) {
        colours.setColor(QPalette::Base, colours.color(QPalette::Button));
        colours.setColor(QPalette::Text, colours.color(QPalette::Disabled, QPalette::WindowText));
    }
    LabeledEditExeForce->setPalette(colours);
}

void RenamePage::showRow(int row) {
    // A row outside the list, such as a negative one from a result with no row to show, is
    // ignored.
    if (row < 0 || row >= model_->rowCount())
        return;
    ListViewExec->selectOnly(row);
    ListCenterSelected(ListViewExec);
    PointListColumn(ListViewExec, ExecListModel::ColumnMessage, host_.options && host_.options->CtrlMouse);
}

void RenamePage::ButtonExeCheckClick(QObject* sender) {
    if (working_)
        return;
    // A check runs only with a sender and only when the phase is not Passed. A null sender, or a
    // click while the button shows ClearCaption, just clears.
    const bool run = sender && phase_ != CheckPhase::Passed;
    // The exec data is cleared before the model reset, so the view reads the empty list.
    host_.session->exec().ExecClear(true);
    model_->refresh();
    showTargets(false, false, false);
    setForceEnabled(false);
    CheckBoxExeIgnore->setEnabled(false);
    CheckBoxExeIgnore->setChecked(false);
    ButtonExe->setEnabled(false);
    phase_ = CheckPhase::NotChecked;
    ButtonExeCheck->setText(CheckCaption);
    if (run) {
        // A null sender resets the select-check cycle for the new result.
        ListViewExecColumnClick(nullptr, 0);
        runCheck(sender);
    }
}

void RenamePage::runCheck(QObject* sender) {
    WorkListState& work = host_.session->work();
    const ExecOptions options = currentOptions();
    // A relative destination is refused before the engine runs, and focus goes to the box. An
    // empty destination is passed on; the check's returned destination is written back below.
    if (copyMode() && !options.copyDestination.isEmpty() && !QDir::isAbsolutePath(options.copyDestination)) {
        // A relative folder would depend on where the program was started.
        if (host_.showMessage)
            host_.showMessage(QStringLiteral("コピー先ディレクトリは絶対パスで指定してください。\n%1")
                                  .arg(options.copyDestination));
        ComboBoxExeCopyPath->setFocus(Qt::OtherFocusReason);
        return;
    }

    // Disabled during the check so it cannot be started again; it is re-enabled once the result is
    // in.
    ButtonExeCheck->setEnabled(false);
    // What an earlier check or run said no longer stands.
    if (host_.statusBar && !shownStatus_.isEmpty() && host_.statusBar->statusText() == shownStatus_)
        host_.statusBar->setStatusText(QString());
    shownStatus_.clear();
    QLabel* panel0 = host_.statusBar ? host_.statusBar->panel(0) : nullptr;
    // Panel 0's text is saved and put back after the check, so whatever the check writes there
    // does not stay.
    const QString savedStatusText = panel0 ? panel0->text() : QString();
    ExecCheckResult result;
    {
        const WaitCursor wait;
        // working_ is set inside the busy scope, so work list changes the check itself makes do
        // not clear its own result through onWorkListChanged.
        working_ = true;
        const BusyGuard busy(*host_.busy, BusyLevel::Check);
        result = host_.session->Check(options);
        working_ = false;
    }
    // The cancel request is cleared after the guard is gone, so a cancel pressed during this check
    // does not reach the next operation.
    host_.busy->clearCancel();
    if (panel0)
        panel0->setText(savedStatusText);
    model_->refresh();
    ButtonExeCheck->setEnabled(true);
    // Recorded after the check, so list changes the check made are part of what was checked.
    checkedRevision_ = work.revision();
    if (copyMode() && result.copyDestination != ComboBoxExeCopyPath->currentText()) {
        // Blocked so that writing the engine's destination back does not clear the result and
        // check again.
        const QSignalBlocker blocker(ComboBoxExeCopyPath);
        ComboBoxExeCopyPath->setEditText(result.copyDestination);
    }
    if (host_.workView)
        host_.workView->viewport()->update();
    // When nothing is listed, the targets stay disabled and the phase stays NotChecked.
    if (result.outcome == ExecCheckOutcome::NothingListed) {
        // A copy takes the changed entries, or with "チェック選択" the
        // ticked ones: without any, say so.
        if (copyMode())
            showStatus(options.copyCheckedOnly ? QStringLiteral("コピーするチェック項目がありません")
                                               : QStringLiteral("コピーする変更項目がありません"));
        return;
    }

    showTargets(result.datesEnabled, result.attributesEnabled, result.renameEnabled);
    setForceEnabled(result.forceEnabled);
    const bool fromPrefix = sender == LabeledEditExeForce;
    if (result.outcome != ExecCheckOutcome::Passed) {
        // A cancelled check found nothing it could vouch for: it shows
        // what it found, never passes and cannot be ignored.
        phase_ = CheckPhase::Failed;
        // Ignoring is offered only for a plain failure the engine allows to be ignored. When the
        // ignore box is then ticked, CheckBoxExeClick enables execution despite the Failed phase.
        CheckBoxExeIgnore->setEnabled(result.outcome == ExecCheckOutcome::Failed && result.ignoreEnabled);
        showRow(result.row);
        if (fromPrefix || result.focusPrefix)
            LabeledEditExeForce->setFocus(Qt::OtherFocusReason);
        else
            ListViewExec->setFocus(Qt::OtherFocusReason);
        CheckBoxExeClick();
        return;
    }

    phase_ = CheckPhase::Passed;
    ButtonExeCheck->setText(ClearCaption);
    showRow(result.row);
    CheckBoxExeClick();
    // Typing a prefix goes on in its box; otherwise "実 行" is next.
    if (fromPrefix)
        LabeledEditExeForce->setFocus(Qt::OtherFocusReason);
    else
        FocusButton(ButtonExe, host_.options && host_.options->CtrlMouse);
    // ChkExe: a pass goes straight on to the execution, except while the
    // prefix is being typed.
    if (!fromPrefix && host_.options && host_.options->ChkExe && ButtonExe->isEnabled()) {
        // An automatic execution waits 300 ms after the pass and runs only while a target box is
        // still ticked, since that keeps the execute button enabled.
        pause(300);
        ButtonExeClick();
    }
}

void RenamePage::showStatus(const QString& text) {
    if (!host_.statusBar)
        return;
    host_.statusBar->setStatusText(text);
    // The text is remembered so a later check clears only what this page put there.
    shownStatus_ = text;
}

void RenamePage::CheckBoxExeClick() {
    // With ignoring enabled, execution needs a target and a ticked ignore box. Otherwise it needs
    // a target and a passed check.
    const bool target = CheckBoxExeD->isChecked() || CheckBoxExeA->isChecked() || CheckBoxExeR->isChecked();
    if (CheckBoxExeIgnore->isEnabled())
        ButtonExe->setEnabled(target && CheckBoxExeIgnore->isChecked());
    else
        ButtonExe->setEnabled(target && phase_ == CheckPhase::Passed);
}

void RenamePage::LabeledEditExeForceChange() {
    if (LabeledEditExeForce->text().isEmpty()) {
        // Blocked so that putting "@" back does not call this handler again.
        const QSignalBlocker blocker(LabeledEditExeForce);
        LabeledEditExeForce->setText(QStringLiteral("@"));
    }
    // The check runs again at once with the new prefix.
    phase_ = CheckPhase::NotChecked;
    ButtonExeCheck->setText(CheckCaption);
    ButtonExeCheckClick(LabeledEditExeForce);
}

// --- the copy settings -----------------------------------------------------------------

void RenamePage::CheckBoxExeCopyClick(QObject* sender) {
    const Qt::CheckState state = CheckBoxExeCopy->checkState();
    const bool copy = state != Qt::Unchecked;
    if (copy) {
        ComboBoxExeCopyPath->setEnabled(true);
        CheckBoxExeCopy->setText(state == Qt::PartiallyChecked ? QStringLiteral("ダミーコピー")
                                                               : QStringLiteral("ファイルコピー"));
        // Only entering copy mode replaces a destination that is no folder: the work list's folder
        // comes first, then the home folder. The change is blocked so it triggers no extra check.
        if (!FileSystem::isFolder(ComboBoxExeCopyPath->currentText())) {
            // A destination that is no folder becomes the work list's
            // folder, failing that the home folder.
            const QString folderText = host_.session->FolderText();
            const QSignalBlocker blocker(ComboBoxExeCopyPath);
            ComboBoxExeCopyPath->setEditText(FileSystem::isFolder(folderText) ? folderText
                                                                              : QDir::homePath());
        }
    } else {
        ComboBoxExeCopyPath->lineEdit()->deselect();
        ComboBoxExeCopyPath->setEnabled(false);
        CheckBoxExeCopy->setText(QStringLiteral("コピーなし"));
    }
    const bool enabled = ComboBoxExeCopyPath->isEnabled();
    CheckBoxExeCopyCheckSel->setEnabled(enabled);
    // Keeping paths needs a copy and a work list taken with subfolders.
    CheckBoxExeCopyPath->setEnabled(enabled && subfolders_);
    ButtonExeCopyPath->setEnabled(enabled);
    // With a sender the result is cleared; a nullptr call, as from workTaken or the constructor,
    // only updates the controls.
    if (sender)
        ButtonExeCheckClick(nullptr);
}

void RenamePage::CheckBoxExeCopyPathClick() {
    // Keeping paths changes what a check would list, so the result is cleared.
    ButtonExeCheckClick(nullptr);
}

void RenamePage::ComboBoxExeCopyPathChange() {
    // Every edit of the destination clears the result; the cursor is kept at the end of the text.
    ComboBoxExeCopyPath->lineEdit()->end(false);
    ButtonExeCheckClick(nullptr);
}

void RenamePage::ButtonExeCopyPathClick() {
    QString start = ComboBoxExeCopyPath->currentText();
    if (start.isEmpty() && host_.statusBar)
        start = host_.session->FolderText();
    const QString chosen = chooseFolder(start);
    // An empty choice means the dialog was cancelled, and the destination stays as it was.
    if (chosen.isEmpty())
        return;
    ComboBoxExeCopyPath->setEditText(chosen);
    ComboBoxExeCopyPath->setFocus(Qt::OtherFocusReason);
    ComboBoxExeCopyPath->lineEdit()->end(false);
    ButtonExeCheckClick(nullptr);
}

void RenamePage::ComboBoxExeCopyPathDblClick() {
    // With no history items there is nothing to pop up.
    if (ComboBoxExeCopyPath->count() == 0)
        return;
    ComboBoxExeCopyPath->lineEdit()->end(false);
    ComboBoxExeCopyPath->showPopup();
}

// --- the execution -------------------------------------------------------------------

void RenamePage::ButtonExeExit(QObject* sender) {
    Q_UNUSED(sender);
    // A hidden page, or one busy executing, keeps the button's state.
    if (isVisible() && !working_)
        ButtonExe->setEnabled(false);
}

void RenamePage::ButtonExeClick() {
    WorkListState& work = host_.session->work();
    ExecListState& exec = host_.session->exec();
    // Also reached from the automatic execution after a pass, so the enabled state is checked
    // again here.
    if (working_ || !ButtonExe->isEnabled())
        return;
    // The check must still stand and must have been made on the current work list revision.
    // Otherwise the result is cleared, the user is told to check again, and focus goes to the
    // check button.
    if (!exec.checked || work.revision() != checkedRevision_) {
        // The work list changed since the check: what was checked is not
        // what would run.
        ButtonExeCheckClick(nullptr);
        showStatus(QStringLiteral("再チェックが必要です"));
        FocusButton(ButtonExeCheck, host_.options && host_.options->CtrlMouse);
        return;
    }

    const ExecTargets targets{CheckBoxExeD->isChecked(), CheckBoxExeA->isChecked(),
                              CheckBoxExeR->isChecked()};
    // Only renaming asks for confirmation, and only when the hook is set; a refusal leaves
    // everything as it was.
    if (targets.names && confirmNameRun && !confirmNameRun())
        return;
    QLabel* panel0 = host_.statusBar ? host_.statusBar->panel(0) : nullptr;
    const QString savedStatusText = panel0 ? panel0->text() : QString();
    // The button and the targets are disabled before the run, so they cannot be clicked while
    // events are processed.
    ButtonExe->setEnabled(false);
    showTargets(false, false, false);
    ExecRunResult result;
    {
        const WaitCursor wait;
        working_ = true;
        const BusyGuard busy(*host_.busy, BusyLevel::Execute);
        result = host_.session->Execute(targets);
        working_ = false;
    }
    // When the engine reports the list as stale, nothing ran, so the page only clears and asks for
    // a new check.
    if (result.stale) {
        // The engine saw the same change the page missed: nothing ran.
        if (panel0)
            panel0->setText(savedStatusText);
        ButtonExeCheckClick(nullptr);
        showStatus(QStringLiteral("再チェックが必要です"));
        return;
    }
    if (!result.ok) {
        if (panel0)
            panel0->setText(savedStatusText);
        // Each failure shows on its row; the status bar says how many there
        // are and what the first one was.
        if (result.row >= 0 && result.row < exec.count())
            showStatus(QStringLiteral("失敗 %1 件: %2").arg(result.failed).arg(exec.at(result.row).message));
        else if (result.stopped)
            showStatus(QStringLiteral("中止しました"));
        afterFailedRun(result);
        return;
    }
    afterSuccessfulRun();
}

void RenamePage::afterFailedRun(const ExecRunResult& result) {
    // The entries done before the failure are on disk under their new names
    // now (an entry that could not have its old name back stays under its
    // temporary name): the work list follows them, keeping the new names
    // not carried out, and the shown list keeps the failed rows with their
    // messages. The check is spent.
    working_ = true;
    ExecRebuildAfterFailure(host_.session->work(), host_.session->exec());
    working_ = false;
    host_.session->exec().checked = false;
    // Recording the rebuilt revision keeps later onWorkListChanged calls from treating the rebuild
    // itself as a change.
    checkedRevision_ = host_.session->work().revision();
    phase_ = CheckPhase::NotChecked;
    ButtonExeCheck->setText(CheckCaption);
    CheckBoxExeIgnore->setEnabled(false);
    CheckBoxExeIgnore->setChecked(false);
    model_->repaintRows();
    showRow(result.row);
    ListViewExec->setFocus(Qt::OtherFocusReason);
    if (host_.workView)
        host_.workView->viewport()->update();
    // The File page shows the names, times and attributes on disk, not
    // those from before the run.
    if (result.diskChanged && host_.filePage)
        host_.filePage->FileListRelist();
}

void RenamePage::afterSuccessfulRun() {
    WorkListState& work = host_.session->work();
    ExecListState& exec = host_.session->exec();
    const ExecOptions options = exec.options;
    // Dummy copies count as copies here. Names must have run, on a folder work list, in a copy
    // mode other than None.
    const bool copied = exec.ranNames && options.folderWorkList && options.copyMode != ExecCopyMode::None;
    // A successful push refills the combo and shows the first history item. Otherwise the combo is
    // refilled and keeps its own text. Both refills are blocked, so neither clears a result.
    if (copied && ComboHistoryPush(history_, withoutTrailingSlash(options.copyDestination))) {
        const QSignalBlocker blocker(ComboBoxExeCopyPath);
        ComboBoxExeCopyPath->clear();
        ComboBoxExeCopyPath->addItems(history_.items);
        ComboBoxExeCopyPath->setEditText(history_.items.value(0));
    } else if (copied) {
        const QSignalBlocker blocker(ComboBoxExeCopyPath);
        const QString text = ComboBoxExeCopyPath->currentText();
        ComboBoxExeCopyPath->clear();
        ComboBoxExeCopyPath->addItems(history_.items);
        ComboBoxExeCopyPath->setEditText(text);
    }

    // The File page shows where the entries are now: the destination of a
    // copy, the folder, or the archive listed anew. The archive's new
    // listing numbers the work list's entries; a folder is read while the
    // work list is rebuilt and the check's list emptied.
    working_ = true;
    QStringList archiveNames;
    std::unique_ptr<FolderReadAhead> folderRead;
    // The listed folder is the copy destination after a copy, otherwise the work list's folder,
    // always with a trailing delimiter.
    const QString listedFolder = withTrailingSlash(copied ? options.copyDestination : options.folderText);
    if (host_.filePage && !options.folderWorkList) {
        host_.filePage->OpenFolder(withTrailingSlash(options.folderText), FolderOpenMode::Archive, false);
        const FileListState& files = host_.filePage->files();
        for (int i = 0; i < files.count(); ++i) {
            const TLISTDATAFILE& row = files.at(i);
            // The list grows so each archive index fits. For example, rows with indices 0 and 3
            // give four slots, with names at 0 and 3 and empty strings at 1 and 2. Negative
            // indices are skipped.
            if (row.archiveIndex >= archiveNames.size())
                archiveNames.resize(row.archiveIndex + 1);
            if (row.archiveIndex >= 0)
                archiveNames[row.archiveIndex] = row.fileName();
        }
    } else if (host_.filePage) {
        // The folder read starts before the rebuild and is handed to OpenFolderWhenRead
        // afterwards.
        folderRead = host_.filePage->ReadFolderAhead(listedFolder);
    }
    ExecRebuildResult rebuilt;
    {
        // The rebuild lets events through: the work list takes no input
        // until it matches the disk.
        const BusyGuard busy(*host_.busy, BusyLevel::Execute);
        // archiveNames is empty for folder work lists.
        rebuilt = ExecRebuildWorkList(work, exec, host_.session->progress(), archiveNames);
        // The rebuilt list is painted before the pages follow it.
        QCoreApplication::processEvents();
    }
    working_ = false;

    // Called after working_ is cleared, so the spent result and its controls are cleared like any
    // other.
    ButtonExeCheckClick(nullptr);
    if (folderRead)
        host_.filePage->OpenFolderWhenRead(listedFolder, std::move(folderRead));
    if (host_.showFilePage)
        host_.showFilePage();
    if (host_.showWorkCount)
        host_.showWorkCount(withoutTrailingSlash(rebuilt.folderText), rebuilt.counted, rebuilt.total);
    if (host_.statusBar) {
        // Panel 0 shows the rebuilt counts as "counted/total".
        host_.statusBar->panel(0)->setText(QStringLiteral("%1/%2").arg(rebuilt.counted).arg(rebuilt.total));
        host_.statusBar->holdStatusText(QStringLiteral("処理完了"));
    }
    if (host_.workView) {
        // The rows stay the same rows (the list is not reset when nothing
        // was removed): the first one is shown, wherever the list stood.
        if (work.count() > 0) {
            host_.workView->selectOnly(0);
            host_.workView->scrollToTop();
        }
        host_.workView->workModel()->resetCaptions();
    }
    if (host_.updateMltButtonEnabled)
        host_.updateMltButtonEnabled();
    // Entries the archive's new listing did not match are counted for the user.
    if (rebuilt.unmatched > 0 && host_.showMessage)
        host_.showMessage(QStringLiteral("アーカイブの新しい一覧に見つからない項目があります: %1 件")
                              .arg(rebuilt.unmatched));
    ForceForeground(window());
    if (host_.filePage) {
        TreeRevealSelected(host_.filePage->DirectoryTreeView);
        PointTreeNodeLeft(host_.filePage->DirectoryTreeView, host_.options && host_.options->CtrlMouse);
    }
}

// --- the list --------------------------------------------------------------------------

void RenamePage::ListViewExecMouseDown(int row) {
    // Rows are looked up in the exec list directly, so a press on a row the list no longer has is
    // ignored.
    if (row < 0 || row >= host_.session->exec().count())
        return;
    TLISTDATAEXEC& e = host_.session->exec().at(row);
    // Rows that cannot be executed keep their state.
    if (e.state != ExecStateRun && e.state != ExecStateUnticked)
        return;
    // Toggles only between Run and Unticked. Every row is repainted rather than reset, so the
    // selection stays.
    e.state = e.state == ExecStateRun ? ExecStateUnticked : ExecStateRun;
    model_->repaintRows();
}

void RenamePage::ListViewExecColumnClick(QObject* sender, int column) {
    // A null sender only resets the cycle, so the next header click starts from following the
    // selection.
    if (!sender) {
        ExecCheckCycle = CycleFollowSelection;
        return;
    }
    // Only a click on the state column's header, with rows shown, advances the cycle. The
    // selection is stored first so the cycle can use it.
    if (host_.session->exec().count() == 0 || column != ExecListModel::ColumnState)
        return;
    host_.session->exec().ExecStoreSelection(ListViewExec->selectedRanges());
    ExecCheckCycle = CycleSelectCheck(ExecCheckCycle, ListViewExec, host_.session->exec().ExecList);
    model_->repaintRows();
}

void RenamePage::ListViewExecDblClick() {
    const QList<WorkRowRange> ranges = ListViewExec->selectedRanges();
    if (ranges.isEmpty() || !host_.workView)
        return;
    // Only the first row of the first selected range is followed.
    const TLISTDATAEXEC& e = host_.session->exec().at(ranges.first().first);
    const WorkListState& work = host_.session->work();
    // The stored work index is used only while it still holds the same path. Otherwise the list is
    // searched by path; for example, after a rebuild moves the entry from index 4 to 2, the search
    // finds it at 2.
    int found = e.workIndex >= 0 && e.workIndex < work.count() && work.at(e.workIndex).path == e.sourcePath
                    ? e.workIndex
                    : -1;
    for (int i = 0; i < work.count() && found < 0; ++i) {
        if (work.at(i).path == e.sourcePath)
            found = i;
    }
    // A row whose entry has left the work list does nothing.
    if (found < 0)
        return;
    WorkListView* view = host_.workView;
    view->selectOnly(found);
    ListCenterSelected(view);
    view->setFocus(Qt::OtherFocusReason);
    PointListColumn(view, WorkListModel::ColumnName, host_.options && host_.options->CtrlMouse);
}
