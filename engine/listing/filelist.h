#pragma once

// The File page's list: one folder, or the contents of one archive, as rows
// filtered by masks and attributes, with the folder tree around it. The
// widgets only display what this module holds; they hand their choices in
// as arguments (FileFilter) and show the FileTree it builds.
//
// Everything runs on the user-interface thread, but for the reading of a
// FolderReadAhead.

#include "engine/fs/filesystem.h"
#include "engine/parallel/parallel.h"
#include "engine/worklist/worklist.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class NameCollation;
class ArcHost;
class ProgressSink;

// One row of the file list.
struct TLISTDATAFILE {
    bool selected = false; // copy of the view row's selection
    bool focused = false;  // copy of the view row's focus
    EntryKind kind = EntryKind::File;
    int archiveIndex = 0; // inside an archive: the entry's number in listing order; 0 for folders
    int sortIndex = 0;    // position before the last sort (tie-break)
    // Name without extension; a folder's whole name; inside an archive the
    // entry's path in the archive without extension.
    QString name;
    QString extension;     // with its dot; empty for folders and names without one
    PackedText size;       // "<DIR>" for folders, else FormatSizeText of the byte count
    PackedText modified;   // "yyyy/mm/dd hh:nn:ss" (archives: the plug-in's text)
    PackedText attributes; // "SHRA" letters (archives: the plug-in's text)

    QString fileName() const {
        if (extension.isEmpty())
            return name;
        QString whole;
        whole.reserve(name.size() + extension.size());
        return whole.append(name).append(extension);
    }
};

// What the File page's filter controls ask for.
struct FileFilter {
    // The mask of the chosen filter: pieces separated by ";", each with "*"
    // and "?" matched without regard to case; "*.*" matches every name.
    QString mask = QStringLiteral("*.*");
    // The attribute boxes: an unchecked box excludes entries with that attribute.
    bool system = true;
    bool hidden = true;
    bool readOnly = true;
    bool archive = true;
    bool folders = true; // box D
    // The selection mode is "サブフォルダ": box D is disabled, so no folder rows.
    bool subfolderMode = false;

    // The attribute bits (FileSystem::Attribute) of the unchecked boxes.
    quint8 excludedAttributes() const;

    bool operator==(const FileFilter&) const = default;
};

// Masks of a filter, compiled once: the pieces in order, each folded for a
// match without regard to case.
class FileMask {
public:
    explicit FileMask(const QString& mask);
    int pieceCount() const { return static_cast<int>(pieces_.size()); }
    // Whether `name` (already case-folded with QString::toCaseFolded) matches piece i.
    bool matchesFolded(int piece, const QString& foldedName) const;
    // Whether piece i matches every name ("*" and "*.*" do).
    bool matchesEveryName(int piece) const;
    // Whether `name` matches any piece.
    bool matches(const QString& name) const;

private:
    std::vector<QString> pieces_;
};

// Images of the folder tree's nodes (and of file rows: 1 for a folder).
enum FileTreeImage {
    PathFolderImage = 0,  // a folder of the path
    SubFolderImage = 1,   // a sub-folder of the current folder
    ArchiveFileImage = 2, // an archive file in the current folder
    OpenArchiveImage = 3, // the opened archive
};

// What OpenFolder shows: the path as a folder, or its last level as an
// opened archive.
enum class FolderOpenMode { Folder, Archive };

// The mode that opens a tree node with this image: archives (an archive file,
// the opened archive) as archives, folders as folders.
inline constexpr FolderOpenMode FolderOpenModeOf(int image) {
    return image >= ArchiveFileImage ? FolderOpenMode::Archive : FolderOpenMode::Folder;
}

struct FileTreeNode {
    QString text;
    int image = PathFolderImage;
};

// The folder tree of the last OpenFolder.
struct FileTree {
    // The path: the root "/" first, then one node per level; the last one is
    // CurrentFolderNode (image 0, or 3 for an opened archive).
    std::vector<FileTreeNode> path;
    // The children of CurrentFolderNode, sorted by image, then by text
    // (locale-aware, case-insensitive): sub-folders before archive files.
    std::vector<FileTreeNode> children;
    // The child to select (the sub-folder or archive the user came up from),
    // -1 to select CurrentFolderNode.
    int selectedChild = -1;
};

// What listing a folder makes of its entries: the rows the filter lets
// through, and the sub-folders in the order read.
struct FolderRows {
    std::vector<std::unique_ptr<TLISTDATAFILE>> rows;
    std::vector<FileTreeNode> subFolders;
};

// A folder read, and its rows made, on a thread of its own while the caller
// goes on with other work (after a run, the work list is rebuilt while the
// renamed folder is read); OpenFolder of the same folder with the same
// filter then takes these rows instead of reading the folder itself. The
// destructor waits for the thread.
class FolderReadAhead {
public:
    // `path` as OpenFolder takes it.
    FolderReadAhead(const QString& path, const FileFilter& filter);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // Waits for the rows of `folder` (as OpenFolder names it, with its
    // trailing "/") listed with `filter`, and hands them over, once; false
    // when this read is of another folder or filter, or was taken already.
    bool take(const QString& folder, const FileFilter& filter, FolderRows& rows);

    // Waits at most `within` for the rows; true when they are made (or
    // will be made only when taken, without a thread of their own).
    bool ready(std::chrono::milliseconds within) const;
    // How long ago the read began.
    std::chrono::milliseconds age() const;

    // The caller stops waiting: from now on this read hands over no rows
    // (an empty folder), and the read goes on to its end in the returned
    // object, whose destructor waits for it.
    std::unique_ptr<FolderReadAhead> abandon();

private:
    FolderReadAhead() = default;

    QString folder_;
    FileFilter filter_;
    std::future<FolderRows> made_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// What OpenFolder works with besides the path.
struct FileListEnvironment {
    FileFilter filter;
    const ArcHost* arcHost = nullptr; // the archive plug-ins; null: none loaded
    // The running count of listed rows (step), and the event pump during the
    // waits for a busy archive (cancelRequested: true stops waiting). May be
    // null.
    ProgressSink* progress = nullptr;
    // Emptied when resetWork is asked and archiveFlag is on.
    WorkListState* work = nullptr;
    bool archiveFlag = false; // the work list was taken from an archive
    // The rows of the folder, made already; used when they are the rows of
    // the folder being opened with this filter. May be null.
    FolderReadAhead* readAhead = nullptr;
    // Waits for a busy archive and returns false when the user cancelled the
    // wait; null waits for real, letting events through `progress` about every
    // 50 ms. Tests pass their own.
    std::function<bool(std::chrono::milliseconds)> wait;
};

// The file list's module state and its operations.
class FileListState : public QObject {
    Q_OBJECT
public:
    using List = std::vector<std::unique_ptr<TLISTDATAFILE>>;

    // How often a busy archive is asked again, and how long to wait between.
    static constexpr int ArchiveBusyRetries = 10;
    static constexpr std::chrono::milliseconds ArchiveBusyWait{1000};

    // collationLocale: the ICU locale of the sort ("ja_JP"); empty means the
    // system locale.
    explicit FileListState(const QString& collationLocale = {}, QObject* parent = nullptr);
    ~FileListState() override;

    // --- reading -------------------------------------------------------------
    const List& FileList() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    const TLISTDATAFILE& at(int index) const { return *list_[static_cast<size_t>(index)]; }
    TLISTDATAFILE& row(int index) { return *list_[static_cast<size_t>(index)]; }

    // The current folder without its trailing "/" (the root stays "/"), or
    // the archive path: the text of PanelFilePath.
    const QString& PanelFilePath() const { return panelPath_; }
    // The listed folder or archive path with its trailing "/".
    const QString& folder() const { return folder_; }
    // CurrentFolderNode is an opened archive (image 3).
    bool isArchive() const { return archive_; }
    const FileTree& tree() const { return tree_; }
    // The archive could not be listed because it stayed busy.
    bool archiveBusy() const { return archiveBusy_; }

    int FileSortCode() const { return sortCode_; }
    void setFileSortCode(int code) { sortCode_ = code; }

    // --- operations ----------------------------------------------------------
    // Shows a folder or an archive: rebuilds the tree and the rows. A path
    // without its trailing "/" is taken as if it had one. With resetWork, a
    // work list taken from an archive is emptied. Notifies fileListChanged
    // once at the end.
    void OpenFolder(const QString& path, FolderOpenMode mode, bool resetWork,
                    const FileListEnvironment& environment);

    // Frees every row: keepList true empties the list and notifies, false is
    // the silent clear of shut-down.
    void FileListClear(bool keepList);

    // Copies the view's selection (ranges of rows) and focused row (-1 none)
    // into the records; returns the first selected row or -1.
    int FileListStoreSelection(const QList<WorkRowRange>& selection, int focusedRow);
    // The records' selection as ranges of rows, and the focused row (-1 none)
    // when asked. The view applies them and centres the selected row.
    QList<WorkRowRange> FileListRestoreSelection(int* focusedRow = nullptr) const;

    // Selects exactly the rows named by `paths`: a path selects the row whose
    // name + extension is its file name, when its folder is the listed
    // folder; each path selects at most one row. Returns the selection as
    // FileListRestoreSelection does.
    QList<WorkRowRange> FileListSelectNames(const QStringList& paths);

    // The sort comparison of the column click for FileSortCode (2 × column
    // − 2, + 1 descending): locale-aware and case-insensitive; outside
    // archives folders first in both directions; equal keys by sortIndex.
    int FileListCompare(const TLISTDATAFILE& a, const TLISTDATAFILE& b) const;
    // Every sortIndex = the position, then sorts in the order
    // FileListCompare gives. Notifies fileListChanged.
    void FileListSort();

signals:
    // The rows changed as a whole (listing, clear, sort): reset the view.
    void fileListChanged();

private:
    void ListFolder(const QString& folder, const QString& reselect, const FileListEnvironment& environment);
    // False when a newer OpenFolder ran while waiting for a busy archive.
    bool ListArchive(const QString& archivePath, const FileListEnvironment& environment, quint64 generation);
    // The text a sort by FileSortCode compares: the row's own text, or one
    // made in scratch.
    QStringView sortText(const TLISTDATAFILE& row, QString& scratch) const;
    int sortPrefix(const TLISTDATAFILE& row) const;

    List list_;
    BackgroundRelease release_; // the rows of earlier listings, being freed
    QString panelPath_;
    QString folder_;
    bool archive_ = false;
    bool archiveBusy_ = false;
    FileTree tree_;
    int sortCode_ = 0;
    quint64 generation_ = 0;
    std::unique_ptr<NameCollation> collation_;
};
