#pragma once

// The main window: nine pages above the work list, the status bar with the
// progress display, the program's start-up and shut-down, paths handed over
// by a second start or dropped on the window, and the window-wide keyboard
// shortcuts. The registered-list commands and the external editor and
// tools are objects of their own; the window keeps its controls to itself.

#include "engine/convert/regularconverter.h"
#include "engine/convert/replaceconverter.h"
#include "engine/convert/scriptconverter.h"
#include "engine/exec/execlist.h"
#include "engine/listing/filelist.h"
#include "engine/listing/recentfolders.h"
#include "engine/plugins/archost.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/progress/progress.h"
#include "engine/reglists/grouptree.h"
#include "engine/reglists/registeredlists.h"
#include "engine/session/enginesession.h"
#include "engine/worklist/dtatlist.h"
#include "engine/worklist/worklist.h"
#include "mainwindow/externaltools.h"
#include "mainwindow/registeredlistcommands.h"
#include "mainwindow/shortcuttable.h"
#include "settings/appoptions.h"
#include "settings/datafile.h"
#include "settings/settingsfile.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class BusyBinding;
class ConversionPage;
class ConversionPageHost;
class DatePage;
class FilePage;
class FilterPage;
class MacroPage;
class MultiPage;
class StepRecorder;
class QAbstractItemView;
class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class HandoverReply;
class QProgressDialog;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class RegularPage;
class ReplacePage;
class RenamePage;
class ScriptEdit;
class ScriptHost;
class ScriptPage;
class StatusProgressBar;
class WorkListView;
class WorkStatusBar;
class WorkStepFrame;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // commandLine: the paths given to the program (already absolute).
    explicit TFormMain(const QStringList& commandLine = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // --- lifecycle -----------------------------------------------------------
    void FormCreate();
    void FormShow();
    // False while a loop that lets events through (or an external program) runs.
    bool FormCloseQuery();
    // Writes both files; when they cannot be saved the user chooses to try
    // again, to save them in another folder, or to close without saving.
    // False when the window is to stay open.
    bool FormClose();
    void FormDestroy();
    // Ends the program as its Exit command does, for a request from outside
    // (a termination signal, the end of the desktop session) with nobody
    // there to answer: a running check or take stops at its next entry, an
    // open dialog or menu is cancelled, then, once only the main event loop
    // runs, the window closes saving both files. A save that fails puts them
    // in the fallback data folder, and the next start says where they are.
    void EndSession();

    // The page switch: with a sender the page's main control gets the focus
    // and LastPage follows; without one only the page's state is refreshed.
    void PageControlMainChange(QObject* sender);
    void FocusPageControl();
    // Refreshes the work-list count; a non-empty text becomes FolderText
    // (ArchiveFlag stays).
    void ShowWorkCount(const QString& text);
    // The same with the count known already: a large list is not counted again.
    void ShowWorkCount(const QString& text, int checked, int total);

    // The one-shot idle action (IdleAction): runs once the event loop is idle.
    void setIdleAction(int action);
    void ApplicationEventsIdle();

    // --- conversion steps ----------------------------------------------------
    // Applies one conversion (ConversionKind 0 to 5, by the converter as it
    // was set up, or a step value) to the work list as one new history
    // level, with the busy cursor and the progress shown around it. The
    // result tells a failed step (a batch script that failed adds no
    // level); a script step that raised an error shows it on the Script
    // page (ScriptControlError).
    StepResult ApplyStep(int kind);
    StepResult ApplyStep(const ConvertStep& step);
    bool InCombinedRun() const;
    // A script error while the Script page is the active page: "NG : " and
    // the description in PanelScriptMsg, the caret on the failing line and
    // column of RichEditScr, which gets the focus. Elsewhere nothing.
    void ScriptControlError(const ScriptError& error);

    // --- opening paths -------------------------------------------------------
    // Opens paths on the File page; true when something was opened. With the
    // modifiers not given, the keyboard's are read.
    bool OpenPaths(const QStringList& paths);
    bool OpenPaths(const QStringList& paths, Qt::KeyboardModifiers modifiers);
    void FocusAfterOpen();
    // A hand-over from a second start; reply (may be null) is acknowledged
    // once the paths were opened. Queued while the window is busy or a
    // modal window (dialog, message box) is open.
    void WMCopyData(qint32 tag, const QStringList& paths, HandoverReply* reply);
    // Files dropped on the window. Queued while the window is busy or a
    // modal window is open.
    void WMDropFiles(const QStringList& paths);
    // Hand-overs and drops waiting for the running loop to end.
    int pendingOpenCount() const { return int(pending_.size()); }

    // --- keys ----------------------------------------------------------------
    // The window-wide shortcut handler; true when the key was handled.
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers);
    // What the shortcut table sees right now for a key.
    ShortcutState shortcutState(int key, Qt::KeyboardModifiers modifiers) const;
    // The key handler shared by the page buttons, lists and trees: Ctrl+A
    // runs the work list's select-check cycle and is consumed (key set to 0).
    void cmnButtonWorkKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers modifiers);

    // --- the pages -----------------------------------------------------------
    // The window starts with the File page only; the other pages are built
    // together the first time one of them is shown or asked for here.
    FilePage* filePage() const { return filePage_; }
    MacroPage* macroPage() const { return built(macroPage_); }
    ReplacePage* replacePage() const { return built(replacePage_); }
    FilterPage* filterPage() const { return built(filterPage_); }
    RegularPage* regularPage() const { return built(regularPage_); }
    ScriptPage* scriptPage() const { return built(scriptPage_); }
    MultiPage* multiPage() const { return built(multiPage_); }
    // The conversion page at a page index, null for the other pages.
    ConversionPage* conversionPage(int page) const;
    // The selected work entry: the topmost selected row, -1 when none is selected.
    int selectedWorkIndex() const;
    DatePage* datePage() const { return built(datePage_); }
    RenamePage* renamePage() const { return built(renamePage_); }
    // Whether the pages other than the File page have been built yet.
    bool pagesBuilt() const { return pagesBuilt_; }

    // --- engine state --------------------------------------------------------
    EngineSession& session() const { return *session_; }
    WorkListState& workList() const { return session_->work(); }
    FileListState& fileList() const { return session_->files(); }
    DtatListState& dtatList() const { return session_->dtat(); }
    ExecListState& execList() const { return session_->exec(); }
    MacroHost& macroHost() const { return session_->macros(); }
    FilterHost& filterHost() const { return session_->filters(); }
    ArcHost& arcHost() const { return session_->archives(); }
    ReplaceConverter& replaceConverter() const { return session_->replace(); }
    RegularConverter& regularConverter() const { return session_->regular(); }
    ScriptConverter& scriptConverter() const { return session_->script(); }
    ScriptHost& ScriptControl() const { return session_->scriptHost(); }
    RecentFolders& recentFolders() { return recentFolders_; }
    BusyState& busyState() { return busy_; }
    // The progress display of long loops (status bar and cancel item).
    ProgressSink& progress();
    // The registered lists of the six kinds (their current pages) and the
    // group trees of the Macro, Filter and Reg pages, read at start-up.
    RegisteredLists& registeredLists() { return *registeredLists_; }
    GroupTree& groupTree(GroupTreeKind kind) { return *groupTrees_.at(size_t(kind)); }
    // Puts the tree a registration dialog saved into the window: the group
    // tree of its kind and, for macros, the Macro page's command tree.
    void setGroupTree(GroupTreeKind kind, const QList<GroupTreeGroup>& groups);
    // The commands of the registered lists' popup menu.
    RegisteredListCommands& registeredListCommands() { return *built(registeredListCommands_); }

    // The folder or archive the work list came from and whether it is an
    // archive: the session's work source, which status panels 2 and 1 show.
    QString FolderText() const { return session_->FolderText(); }
    bool ArchiveFlag() const { return session_->ArchiveFlag(); }

    // The window bounds to restore at the next start (frame excluded), kept
    // from before the last maximising.
    int RestoredTop = 50;
    int RestoredLeft = 50;
    int RestoredHeight = 500;
    int RestoredWidth = 730;
    // Applies stored bounds and state (2 maximised); bounds that would put
    // the window on no visible screen are moved onto the primary one.
    void ApplyWindowBounds(int top, int left, int height, int width, int state);

    int IdleAction = 0;
    int LastPage = 0;
    QString LastFolder;
    int HelpContext = 302;
    int DtatCheckCycle = 0;
    int ExecCheckCycle = 0;
    AppOptions Options;
    const QStringList CommandLine;
    // The settings as read at start-up; shut-down writes them back with
    // what the window shows then.
    MainSettings Settings;
    // What went wrong while reading the two files and binding the plug-ins
    // at start-up (shown once the window is up), empty when nothing did.
    QString StartupProblems;
    // How notices (problems with the settings and data files, a help file
    // that cannot be opened) reach the user: a message box unless replaced.
    std::function<void(const QString& text)> MessageReporter;
    // How questions reach the user: a message box with Yes and No unless
    // replaced; true for Yes.
    std::function<bool(const QString& text)> QuestionReporter;

    // The manual beside the program: F1 opens it at the topic of the active
    // window (this window's page, or a dialog's own help context).
    void ShowHelp(QWidget* window);

    // --- main menus (formmainmenus.cpp) --------------------------------------
    // Opening a menu commits an open in-place editor of the work list; the
    // Edit menu then sets its enable rules, the Rec menu its "クリア(&L)".
    void MenuClick();
    void MenuEditClick();
    void MenuRecClick();
    void MenuFile_MaskClick();
    // A recent folder (the item's data holds its path): opened on the File
    // page and moved to the top; a folder that is gone does nothing.
    void MenuFile_DirPathClick(QAction* item);
    void MenuEdit_UndoClick();
    void MenuEdit_UndoAllClick();
    void MenuEdit_RedoClick();
    void MenuEdit_AutoKeySetClick();
    void MenuEdit_ClearClick();
    void MenuSetup_OptionClick();
    // The settings callback of the plug-in at a position of its host's list.
    void MenuSetup_cmnMacClick(int position);
    void MenuSetup_cmnFilClick(int position);
    void MenuSetup_cmnArcClick(int position);
    void MenuSetup_MacroClick();
    void MenuSetup_FilterClick();
    void MenuSetup_RegularClick();
    void MenuSetup_PluginClick();
    void MenuHelp_TopicClick();
    // A plug-in's help file, opened with the desktop's default handler.
    void MenuHelp_CmnClick(const QString& helpFile);
    void MenuHelp_AboutClick();
    // (Re)builds the plug-in settings and help items of the Setup and Help menus.
    void BuildPluginSetupMenu();
    void BuildPluginHelpMenu();
    // Fills the recent-folder items between the File menu's separators.
    void ShowRecentFolders();
    // What follows an accepted plug-in manager. filterPluginsBefore: the
    // file names of the filter plug-ins in position order when it opened.
    // The filter tree's items follow their plug-ins to their new positions
    // (or to none, keeping their plug-in's name), the plug-in items are rebuilt, the work list is
    // reset and the File page's folder is listed again.
    void PluginManagerFollowUp(const QStringList& filterPluginsBefore);

    // --- recording of steps (formmainmulti.cpp) -------------------------------
    // The step recorder; the Rec menu's captions follow its recording flag.
    StepRecorder& recorder() const { return *built(recorder_); }
    void MenuRec_StartStopClick();
    // Appends the active page's step; with a sender the Multi page is shown.
    void MenuRec_AddClick(QObject* sender);
    // Overwrites the selected step with the active page's settings.
    void MenuRec_UpdateClick(QObject* sender);
    // Empties the procedure being edited; with a sender its name too.
    void MenuRec_ClearClick(QObject* sender);
    void UpdateMltButtonEnabled();

    // --- procedure text (formmainmulti.cpp) ----------------------------------
    // The active page's settings (pages 1-5) or the Multi page's steps as
    // procedure text; false (text empty) when there is nothing to write.
    bool WriteProcedureText(QString& text);
    // Reads a procedure text into the active page (pages 1-5 take a block
    // of their own kind; the Multi page's steps are replaced). Blocks that
    // were not read are reported in the status bar.
    void ReadProcedureText(const QString& text);
    void MenuRec_CopyClick();
    void MenuRec_PasteClick();
    void MenuRec_EditorClick();

    // --- external editor and tools ---------------------------------------------
    ExternalTools& externalTools() { return *externalTools_; }

    QString IniPath;
    QString DatPath;

    void setVisible(bool visible) override;

signals:
    // A hand-over or a drop was opened (also when it opened nothing).
    void pathsOpened(const QStringList& paths);
    // A hand-over or a drop arrived while busy and waits.
    void openQueued();
    // The names or the order of the work list changed: a passed check on the
    // Rename page no longer stands.
    void checkInvalidated();
    // The work list changed: the date and attribute page takes it in anew.
    void dateTakeInInvalidated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class FormMainPageHost;
    friend class FormMainToolsHost;
    friend class FormMainCommandsHost;

    struct PendingOpen {
        bool handover = false;
        qint32 tag = 0;
        QStringList paths;
        QPointer<HandoverReply> reply;
    };

    void buildMenus();
    // The external editor and tools (before the menus) and the registered-list
    // commands (once the pages are built).
    void buildExternalTools();
    void buildRegisteredListCommands();
    // The menus' part of FormCreate: the items made from the plug-ins, the
    // tools and the recent folders, and the enable rules kept current.
    void FormCreateMenus();
    void updateEditMenu();
    // updateEditMenu when a change left it due.
    void updateEditMenuIfDue();
    // A loop that lets events through or an external program runs: menu
    // commands and shortcuts do nothing.
    bool commandsRefused() const;
    // Where the registration dialogs and the plug-in manager open; true when
    // accepted.
    bool openMacroRegistration();
    bool openFilterRegistration();
    bool openRegularRegistration();
    bool openPluginManager();
    void buildPages();
    void buildWorkPanel();
    void buildFilePage();
    // Builds the pages other than the File page the first time it is
    // called: they take the settings read at start-up and what the data
    // file filled in, and the page shown (if it is one of them) is laid out
    // at once.
    void ensurePagesBuilt() const;
    // A member that exists once the pages are built, read after building them (taken by
    // reference so that its value is read only then).
    template <typename Member> Member& built(Member& member) const {
        ensurePagesBuilt();
        return member;
    }
    void buildHiddenPages();
    void buildConversionPages();
    void buildDiskPages();
    // The pages' part of the settings read at start-up.
    void applyPageSettings();
    bool askQuestion(const QString& text);
    void buildMultiPage();
    // Opens the selected step of the Multi page in its page.
    void openMultiStep(const ConvertStep& step);
    // After a step: the work list repainted, a script error shown.
    StepResult stepApplied(int kind, const StepResult& result);
    // The readers of the data file's sections the pages show.

    void applySettings();
    // Opens the settings and the data file (openStartupFiles): takes what the
    // helper thread the constructor started read, or opens a large data file
    // beside a progress window, which then stays up for readDataFile and
    // comes back in `progress`.
    StartupFiles openFilesAtStart(std::unique_ptr<QProgressDialog>& progress);
    // Fills the group trees and the registered lists (taking the lists read
    // already with the files); each one read moves `progress` (when given) on.
    void readDataFile(const StartupFiles& files, QProgressDialog* progress = nullptr);
    // The Macro page shows the macro group tree with the given expansion.
    void showMacroCommandTree(const QString& expansion);
    void collectSettings();
    // One step of EndSession; repeated until the window has closed.
    void continueSessionEnd();
    // Both files saved into `folder` instead of the data folder, starting
    // from copies of the data folder's files (and its script files).
    CloseSave saveFilesInto(const QString& folder, const RegListWriters& writers);
    // Runs a save of both files; with a large data file on a helper thread
    // beside a progress window, as the start reads it.
    CloseSave saveBesideProgress(const std::function<CloseSave()>& save);
    // A notice of the close: shown, or written to stderr when the session ends.
    void reportAtClose(const QString& text);
    enum class FailedSave { Retry, Elsewhere, Discard, Stay };
    FailedSave askFailedSave(const QString& problems);
    void showMessage(const QString& text);
    // Hand-overs and drops wait while a loop runs or a modal window is open.
    bool opensMustWait() const;
    void runPendingOpens();
    void openHandover(qint32 tag, const QStringList& paths);
    void openDropped(const QStringList& paths);
    void applyShortcut(const ShortcutDecision& decision, int key, Qt::KeyboardModifiers modifiers);
    void takeIn(int mode);
    void switchPage(int page);
    bool ctrlMouse() const { return Options.CtrlMouse; }
    QWidget* pageButton(int page) const;
    QAbstractItemView* pageRegisteredList(int page) const;

    QStringList pluginRefusals_; // plug-ins left out at start-up, with the reason
    std::unique_ptr<WorkStepFrame> stepFrame_;
    std::unique_ptr<EngineSession> session_;
    std::unique_ptr<RegisteredLists> registeredLists_;
    std::array<std::unique_ptr<GroupTree>, GroupTreeKindCount> groupTrees_;
    RecentFolders recentFolders_;
    BusyState busy_;
    BusyBinding* binding_ = nullptr;
    FilePage* filePage_ = nullptr;
    std::unique_ptr<ConversionPageHost> pageHost_;
    MacroPage* macroPage_ = nullptr;
    ReplacePage* replacePage_ = nullptr;
    FilterPage* filterPage_ = nullptr;
    RegularPage* regularPage_ = nullptr;
    ScriptPage* scriptPage_ = nullptr;
    DatePage* datePage_ = nullptr;
    RenamePage* renamePage_ = nullptr;
    MultiPage* multiPage_ = nullptr;
    StepRecorder* recorder_ = nullptr;
    QTimer idleTimer_;
    QTimer editMenuTimer_; // the Edit menu's rules, due after a change made while busy
    std::vector<PendingOpen> pending_;
    bool shown_ = false;
    // The last folder, read from when the window first starts to show while
    // it is laid out and polished; FormShow opens it.
    std::unique_ptr<FolderReadAhead> firstFolderRead_;
    bool pagesBuilt_ = false;
    // The settings and data file being read on a helper thread since the
    // window was made; not valid for a large data file (openFilesAtStart).
    std::future<StartupFiles> startupFilesRead_;
    bool destroyed_ = false;
    // The close handler is asking what to do with files it could not save:
    // a second close waits for that answer.
    bool closeAsking_ = false;
    // EndSession was asked for; the timer goes on with it until the window
    // has closed.
    bool sessionEnding_ = false;
    QTimer sessionEndTimer_;
    // The close saves beside its progress window.
    bool savingAtClose_ = false;
    std::unique_ptr<ExternalToolsHost> toolsHost_;
    ExternalTools* externalTools_ = nullptr;
    std::unique_ptr<RegisteredListCommandsHost> commandsHost_;
    RegisteredListCommands* registeredListCommands_ = nullptr;
    // Anchors of the items made at run time: the separators that open the
    // recent folders, the plug-in settings groups and the plug-in help groups.
    QAction* recentTop_ = nullptr;
    QAction* recentBottom_ = nullptr;
    std::array<QAction*, 4> setupSeparators_{};
    std::array<QAction*, 4> helpSeparators_{};

    // The window's controls; those of the pages belong to the pages.
    QMenu* MenuFile = nullptr;
    QMenu* MenuEdit = nullptr;
    QMenu* MenuRec = nullptr;
    QMenu* MenuSetup = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* MenuCancel = nullptr;
    QAction* MenuFile_Mask = nullptr;
    QAction* MenuFile_Exit = nullptr;
    QAction* MenuEdit_Undo = nullptr;
    QAction* MenuEdit_UndoAll = nullptr;
    QAction* MenuEdit_Redo = nullptr;
    QAction* MenuEdit_AutoKeySet = nullptr;
    QAction* MenuEdit_Editor = nullptr;
    QAction* MenuEdit_Clear = nullptr;
    QAction* MenuRec_Start = nullptr;
    QAction* MenuRec_Add = nullptr;
    QAction* MenuRec_Update = nullptr;
    QAction* MenuRec_Copy = nullptr;
    QAction* MenuRec_Paste = nullptr;
    QAction* MenuRec_Editor = nullptr;
    QAction* MenuRec_Clear = nullptr;
    QAction* MenuSetup_Option = nullptr;
    QAction* MenuSetup_CtrlMouse = nullptr;
    QAction* MenuSetup_Macro = nullptr;
    QAction* MenuSetup_Filter = nullptr;
    QAction* MenuSetup_Regular = nullptr;
    QAction* MenuSetup_Plugin = nullptr;
    QAction* MenuHelp_Topic = nullptr;
    QAction* MenuHelp_About = nullptr;

    QSplitter* SplitterMain = nullptr;
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetFile = nullptr;
    QWidget* TabSheetMacro = nullptr;
    QWidget* TabSheetReplace = nullptr;
    QWidget* TabSheetFilter = nullptr;
    QWidget* TabSheetReg = nullptr;
    QWidget* TabSheetScript = nullptr;
    QWidget* TabSheetMulti = nullptr;
    QWidget* TabSheetPropaty = nullptr;
    QWidget* TabSheetRename = nullptr;

    QWidget* PanelWork = nullptr;
    WorkListView* ListViewWork = nullptr;
    WorkStatusBar* StatusBar = nullptr;
    StatusProgressBar* ProgressBar = nullptr;
    QLabel* ProgressLabel = nullptr;

    // Controls of the pages the window works with.
    QLineEdit* EditMacSample = nullptr;
    QLineEdit* EditRepSample = nullptr;
    QPushButton* ButtonMac = nullptr;
    QPushButton* ButtonRep = nullptr;
    QPushButton* ButtonFil = nullptr;
    QPushButton* ButtonReg = nullptr;
    QPushButton* ButtonScr = nullptr;
    QPushButton* ButtonMlt = nullptr;
    QTreeView* TreeViewMltR = nullptr;
    QLineEdit* LabeledEditMlt = nullptr;
    QAbstractItemView* ListViewMlt = nullptr;
    QWidget* EditListViewMlt = nullptr;
    ScriptEdit* RichEditScr = nullptr;

    // Date and attribute page, Rename page.
    QAbstractItemView* ListViewDTAT = nullptr;
    QPushButton* ButtonDTATSel = nullptr;
    QWidget* DateTimePickerEditD = nullptr;
    QWidget* DateTimePickerEditT = nullptr;
    QWidget* MaskEditAT = nullptr;
    QAbstractItemView* ListViewExec = nullptr;
    QPushButton* ButtonExeCheck = nullptr;
    QPushButton* ButtonExe = nullptr;
    QCheckBox* CheckBoxExeSort = nullptr;
};
