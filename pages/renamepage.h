#pragma once

// The Rename page ("リネーム実行", page 8 of the main window's pages): how
// the work list is carried out (rename in place, file copy or dummy copy
// into a destination, rename inside an archive), what is carried out
// (times, attributes, names), the prefix of temporary names, and whether
// found errors may be ignored. "チェック" runs ExecCheck into the list
// ListViewExec; "実 行" runs ExecRun and afterwards brings the work list in
// line with the disk (ExecRebuildWorkList).
//
// A check is valid only for the work list it saw: any change of names,
// ticks, order or change flags (the work list's revision) clears it, and
// "実 行" runs only on the revision the check saw.

#include "engine/exec/execlist.h"
#include "engine/text/storedtext.h"
#include "pages/diskpagehost.h"
#include "views/captiontablemodel.h"
#include "widgets/cyclecheckbox.h"

#include <QCheckBox>
#include <QWidget>

#include <functional>

class CheckListView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ExecCheckResult;
struct ExecRunResult;
struct WindowSettings;

// The table model of ListViewExec over the execution list; it reads every
// cell on demand from ExecListState, and the times, attributes and new name
// from each row's work entry.
class ExecListModel : public CaptionTableModel {
    Q_OBJECT
public:
    enum Column {
        ColumnState = 0, // state image, status image
        ColumnKind = 1,  // folder image
        ColumnPath = 2,  // "ファイルパス"
        ColumnCreated = 3,
        ColumnModified = 4,
        ColumnAccessed = 5,
        ColumnAttributes = 6,
        ColumnNewName = 7, // "更新ファイル名"
        ColumnMessage = 8, // "エラーメッセージ"
        ColumnCount = 9,
    };

    ExecListModel(const ExecListState& exec, const WorkListState& work, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void resetCaptions() override {}
    static Qt::Alignment columnAlignment(int column);

    // The list was rebuilt or emptied: one reset.
    void refresh();
    // Rows changed their states: one repaint of every row.
    void repaintRows();

private:
    const ExecListState& exec_;
    const WorkListState& work_;
};

class RenamePage : public QWidget {
    Q_OBJECT
public:
    // Column widths of ListViewExec when the page is made.
    static constexpr int DefaultWidths[ExecListModel::ColumnCount] = {35, 16, 150, 80, 80, 80, 40, 100, 200};

    explicit RenamePage(const DiskPageHost& host, QWidget* parent = nullptr);
    ~RenamePage() override;

    // --- controls (PanelExec below ListViewExec) -------------------------------
    CheckListView* ListViewExec = nullptr;
    QWidget* PanelExec = nullptr;
    QPushButton* ButtonExeCheck = nullptr;
    QCheckBox* CheckBoxExeD = nullptr;
    QCheckBox* CheckBoxExeA = nullptr;
    QCheckBox* CheckBoxExeR = nullptr;
    QLineEdit* LabeledEditExeForce = nullptr;
    QLabel* LabelExeForce = nullptr;
    QCheckBox* CheckBoxExeSort = nullptr;
    // Unchecked "コピーなし", checked "ファイルコピー", grayed "ダミーコピー".
    CycleCheckBox* CheckBoxExeCopy = nullptr;
    QCheckBox* CheckBoxExeCopyCheckSel = nullptr;
    QCheckBox* CheckBoxExeCopyPath = nullptr;
    QComboBox* ComboBoxExeCopyPath = nullptr;
    QPushButton* ButtonExeCopyPath = nullptr;
    QCheckBox* CheckBoxExeIgnore = nullptr;
    QPushButton* ButtonExe = nullptr;

    ExecListModel* execModel() const { return model_; }

    // The check was passed ("クリア"), failed (findings shown), or is not
    // there (nothing shown, or a result that is no longer valid).
    enum class CheckPhase { NotChecked, Passed, Failed };
    CheckPhase checkPhase() const { return phase_; }
    // The work-list revision the shown check saw.
    quint64 checkedRevision() const { return checkedRevision_; }

    // The select-check cycle of ListViewExec (ExecCheckCycle).
    int ExecCheckCycle = 0;

    // --- what the main window hands over -------------------------------------
    // A take ended: a folder or an archive work list; taken over sub-folders
    // ("パス反映" becomes meaningful).
    void workTaken(bool archive, bool subfolders);
    // The Window keys ExeClm0-8, ExeCopyCSel, ExeCopyCPath, ExeCopyPath,
    // ExeArcSort and the history "ExecC".
    void loadSettings(const WindowSettings& window, const ComboHistory& history);
    void saveSettings(WindowSettings& window, ComboHistory& history) const;

    // How the page waits before the automatic execution (option ChkExe)
    // and asks for a folder; tests replace them.
    std::function<void(int milliseconds)> pause;
    std::function<QString(const QString& start)> chooseFolder;
    // Asked before a run that renames or copies: the date page's rows
    // follow their entries by path, so their edits not yet written back
    // would go. False stops the run.
    std::function<bool()> confirmNameRun;

    // --- handlers ---------------------------------------------------------------
    // With a sender: runs the check, or clears a passed one. Without: clears
    // the page (work list changed, copy settings changed, page entered).
    void ButtonExeCheckClick(QObject* sender);
    void CheckBoxExeClick();
    void LabeledEditExeForceChange();
    void CheckBoxExeCopyClick(QObject* sender);
    void CheckBoxExeCopyPathClick();
    void ButtonExeCopyPathClick();
    void ComboBoxExeCopyPathChange();
    void ComboBoxExeCopyPathDblClick();
    // The focus left "実 行" while the page is shown (or, without a sender,
    // the work list was sorted): "実 行" waits for a ticked target again.
    void ButtonExeExit(QObject* sender);
    void ButtonExeClick();
    void ListViewExecMouseDown(int row);
    void ListViewExecColumnClick(QObject* sender, int column);
    void ListViewExecDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void onWorkListChanged();
    ExecOptions currentOptions() const;
    void showTargets(bool dates, bool attributes, bool rename);
    void setForceEnabled(bool enabled);
    void showRow(int row);
    void runCheck(QObject* sender);
    void afterFailedRun(const ExecRunResult& result);
    void afterSuccessfulRun();
    bool copyMode() const;
    void showStatus(const QString& text);

    DiskPageHost host_;
    ExecListModel* model_ = nullptr;
    CheckPhase phase_ = CheckPhase::NotChecked;
    quint64 checkedRevision_ = 0;
    // The page is checking or executing: the work list's notifications are
    // its own doing.
    bool working_ = false;
    bool archive_ = false;
    bool subfolders_ = false; // Tag of CheckBoxExeCopyPath
    ComboHistory history_;
    // What the page last put into the status bar's text panel; the next
    // check takes it away when it still shows.
    QString shownStatus_;
};
