#pragma once

// The File page ("ファイル選択", page 0 of the main window's pages): the
// volume box standing for the drive list, the tree of the current path with
// its sub-folders and archives, the mask box and the attribute boxes, the
// file list, and the button "選 択" that takes the choice into the work
// list. Listing and sorting are FileListState's, taking is
// WorkTakeSelection's; this page shows them and hands the user's choices in.

#include "engine/listing/filelist.h"
#include "engine/take/worktake.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BusyState;
class EngineSession;
class FileListModel;
class ProgressSink;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class WorkListState;
class WorkListView;
class WorkStatusBar;

// One named mask of the mask box: the text shown and the masks ("*.txt;*.log").
struct FilePageFilter {
    QString description;
    QString mask;
};

// The mounted volume that holds `path`: the longest root among `roots`
// that is the path itself or a folder above it; "/" when none is.
QString VolumeRootFor(const QString& path, const QStringList& roots);

// The mounted volumes to offer, the root "/" first, the others by their
// mount point; duplicates (bind mounts) once.
QStringList MountedVolumeRoots();

class FilePage : public QWidget {
    Q_OBJECT
public:
    // What the page works with; the main window owns all of it: the
    // session's file and work lists, archive plug-ins and work source.
    // workView and statusBar may be null.
    FilePage(EngineSession& session, WorkListView* workView, WorkStatusBar* statusBar, BusyState& busy,
             ProgressSink& progress, QWidget* parent = nullptr);
    ~FilePage() override;

    // --- the page's controls (the settings bind to them) ----------------------
    QWidget* PanelFileL = nullptr;
    QSplitter* SplitterFile = nullptr;
    QComboBox* DriveComboBox = nullptr;
    QTreeWidget* DirectoryTreeView = nullptr;
    QWidget* PanelFileRT = nullptr;
    QComboBox* FilterComboBox = nullptr;
    QCheckBox* CheckBoxFileAttrD = nullptr;
    QCheckBox* CheckBoxFileAttrS = nullptr;
    QCheckBox* CheckBoxFileAttrH = nullptr;
    QCheckBox* CheckBoxFileAttrR = nullptr;
    QCheckBox* CheckBoxFileAttrA = nullptr;
    QTableView* ListViewFile = nullptr;
    QWidget* PanelFileUB = nullptr;
    QPushButton* ButtonFileSel = nullptr;
    QComboBox* ComboBoxFileSel = nullptr;
    QLabel* PanelFilePath = nullptr;
    QLabel* PanelFileCount = nullptr;
    QMenu* PopupMenuF = nullptr;
    QAction* PopupF_SelAll = nullptr;
    QAction* PopupF_Open = nullptr;
    QAction* PopupF_Property = nullptr;

    FileListModel* fileModel() const { return model_; }
    FileListState& files() const { return files_; }

    // The option `CtrlMouse` of the focus routines.
    void setCtrlMouse(bool on) { ctrlMouse_ = on; }

    // The width the size and time columns of the file list need in its fonts
    // to show an eight-digit size and a whole time; 0 for the other columns.
    int sampleWidth(int column) const;

    // The masks of the mask box; the first one stays "全てのファイル(*.*)"
    // with "*.*" when the list is empty. Setting them does not relist.
    void setFilters(const QList<FilePageFilter>& filters);
    // The filter the listing and the take use, from the mask and attribute boxes.
    FileFilter currentFilter() const;

    // The selection mode of ComboBoxFileSel (WorkTakeMode).
    int takeMode() const;
    void setTakeMode(int mode);

    // The tree node of the opened folder or archive.
    QTreeWidgetItem* CurrentFolderNode() const { return currentNode_; }
    static int nodeImage(const QTreeWidgetItem* node);

    // How a notice reaches the user (a message box unless replaced).
    std::function<void(const QString& text)> showMessage;
    // Asked before a take replaces a work list that holds entries (work
    // planned on it could be lost); false keeps the work list and takes
    // nothing. Unset: the take goes ahead.
    std::function<bool()> confirmNewWork;

    // --- handlers the main window calls too -----------------------------------
    // Shows a folder (mode <= 1) or an archive (mode > 1); a folder already
    // read (or being read) by `readAhead` is not read again. A folder is read
    // on a thread of its own: when that takes more than a moment, the
    // window answers meanwhile in the busy state, with its progress shown,
    // and a cancel leaves the list empty.
    void OpenFolder(const QString& path, FolderOpenMode mode, bool resetWork,
                    std::unique_ptr<FolderReadAhead> readAhead = nullptr);
    // Starts reading a folder, and making its rows with the current filter,
    // on a thread of its own, for an OpenFolder of it to come.
    std::unique_ptr<FolderReadAhead> ReadFolderAhead(const QString& path) const;
    // Shows a folder that `read` is reading once its rows are made, after
    // the caller has returned (at once when they are made in a moment); the
    // list is empty meanwhile. Another OpenFolder drops it; a take waits
    // for it.
    void OpenFolderWhenRead(const QString& path, std::unique_ptr<FolderReadAhead> read);
    // Lists the current folder or archive again; focuses the file list.
    void FileListChange();
    // Lists the current folder or archive again, the focus staying where it
    // is (the disk changed under the list).
    void FileListRelist();
    // Selects the rows named by the paths (hand-overs, dropped files).
    void FileListSelectNames(const QStringList& paths);
    // "選 択": with a sender (a real click) and Shift held while the work
    // list holds entries, switches pages instead of taking.
    void ButtonFileSelClick(bool withSender, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void ComboBoxFileSelChange();
    void DirectoryTreeViewDblClick();
    void ListViewFileColumnClick(int column);
    // Focuses the file list; with rows and no focused row, row 0 becomes
    // focused and selected.
    void focusFileList();
    // The number of selected rows "/" the number of rows, into PanelFileCount.
    void showFileCount();

signals:
    // Shift with "選 択": switch pages (ShiftTargetPage) and run the
    // page-change handler.
    void shiftPageRequested(Qt::KeyboardModifiers modifiers);
    // A take ended. The main window updates what depends on it: the Rename
    // page's copy box (result.subfolders: CheckBoxExeCopyPath gets Tag 1),
    // the date and attribute page (result.archive), the Multi button, and
    // the recent folders of the File menu (recentFolder).
    void workTaken(const WorkTakeResult& result, const QString& recentFolder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CountSink;

    void buildControls();
    void rebuildTree();
    void refreshDrives();
    void selectDriveFor(const QString& path);
    void updateFilterControls();
    void DriveComboBoxChange(int index);
    void DirectoryTreeViewChange();
    void selectRowsForNode();
    void ListViewFileSelectItem();
    void PopupMenuFPopup();
    void PopupF_OpenClick();
    void PopupF_PropertyClick();
    QString focusedRowPath() const;
    QList<WorkRowRange> selectedFileRanges() const;
    void applyFileSelection(const QList<WorkRowRange>& ranges, int focused);
    // Waits for a folder's read, letting events through once it takes
    // longer than a moment; false when the user cancelled.
    bool awaitFolderRead(FolderReadAhead& read);
    // Shows the folder OpenFolderWhenRead left pending, if any.
    void finishPendingOpen();

    EngineSession& session_;
    FileListState& files_;
    WorkListState& work_;
    WorkListView* workView_;
    WorkStatusBar* statusBar_;
    BusyState& busy_;
    ProgressSink& progress_;
    FileListModel* model_ = nullptr;
    CountSink* countSink_ = nullptr;
    QTreeWidgetItem* currentNode_ = nullptr;
    // Reads the user stopped waiting for, kept until they have ended.
    std::vector<std::unique_ptr<FolderReadAhead>> abandonedReads_;
    // The folder OpenFolderWhenRead waits for, and the timer that looks.
    std::unique_ptr<FolderReadAhead> pendingRead_;
    QString pendingPath_;
    QTimer pendingTimer_;
    QTimer idleCount_;
    bool ctrlMouse_ = false;
    bool driveTag_ = false;
    QByteArray mountTable_; // the mount table the volume box was filled from
    bool selectionHandlerOff_ = false;
    int listedFilterIndex_ = 0;
    Qt::KeyboardModifiers buttonModifiers_;
};
