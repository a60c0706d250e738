#pragma once

// The execution list: one TLISTDATAEXEC per planned rename, copy, archive
// rename or time and attribute change, built by ExecCheck from the work list
// and carried out by ExecRun. The Rename page's list shows these records; the
// page's choices reach the check and the run as an ExecOptions.

#include "engine/parallel/parallel.h"
#include "engine/plugins/archost.h"
#include "engine/worklist/worklist.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The execution state of an execution entry (TLISTDATAEXEC::state).
enum ExecEntryState : int {
    ExecStateRun = 1,       // carried out
    ExecStateUnticked = 0,  // unticked by the user on the Rename page
    ExecStateNotRun = -1,   // not carried out: a check failed
    ExecStateSjisOnly = -2, // listed for the Shift-JIS check only
};

// The status of an execution entry before the checks (TLISTDATAEXEC::status);
// a finding replaces it with a CheckFinding.
enum ExecEntryStatus : int {
    ExecStatusRename = -1,   // the name changes, or the entry is copied
    ExecStatusNoRename = -2, // times or attributes only
    ExecStatusSjisOnly = -3, // listed for the Shift-JIS check only
};

// One planned rename, copy, archive rename or time and attribute change.
// A check of a large list holds one for every entry: the record keeps only
// what the check and the run decide, and the small members come first,
// where they fill one block without gaps. The new name, the times and the
// attributes are read from the work entry it was built from (workIndex):
// every change of the work list's names, times or flags un-checks the plan
// (the revision the check saw), so they are the ones the check saw.
struct TLISTDATAEXEC {
    bool selected = false; // row selection, copied from the view by ExecStoreSelection
    // What the last run carried out for this entry: its name (renamed in
    // place, copied, or renamed inside the archive), its times, its
    // attributes. A run that stopped part way leaves the marks of what it did.
    bool nameDone = false;
    bool timesDone = false;
    bool attributesDone = false;
    // What the entry changes, as its work entry's marks said at the check:
    // its times, its attributes, and its name (the name-changed mark of the
    // current history level).
    bool createdChanged = false;
    bool modifiedChanged = false;
    bool accessedChanged = false;
    bool attributesChanged = false;
    bool nameChanged = false;
    // ExecEntryState: 1 execute, 0 unticked by the user, -1 not executed (a
    // check failed), -2 listed for the Shift-JIS check only.
    int state = ExecStateRun;
    // Before the checks an ExecEntryStatus: -1 the name changes (or the entry
    // is copied), -2 no name change (times or attributes only), -3 listed for
    // the Shift-JIS check only. After a finding a CheckFinding: 4 error, 5
    // forced change, 6 error (Shift-JIS with ChkSJIS 1, or the target
    // exists), 7 warning.
    int status = ExecStatusRename;
    EntryKind kind = EntryKind::File;
    int archiveIndex = 0; // archive entry index
    int workIndex = -1;   // the work entry this record was built from
    // Full path of the entry on disk (in an archive: the path inside it). The
    // forced pass of the rename points it at the temporary name.
    QString sourcePath;
    QString message; // the finding or failure; empty when none

    bool hasTimeChange() const { return createdChanged || modifiedChanged || accessedChanged; }
};
// 80 bytes: with the allocator's header the record fills a 96-byte block.
static_assert(sizeof(TLISTDATAEXEC) == 80);

// The copy box of the Rename page: "コピーなし", "ファイルコピー", "ダミーコピー".
enum class ExecCopyMode { None, Copy, Dummy };

// The Rename page's choices, as the check and the run need them.
struct ExecOptions {
    // The work list comes from a folder (the copy box is enabled); false for
    // an archive work list.
    bool folderWorkList = true;
    ExecCopyMode copyMode = ExecCopyMode::None;
    bool copyCheckedOnly = false;              // "チェック選択" (enabled and checked)
    bool copyKeepPath = false;                 // "パス反映" (enabled and checked)
    QString copyDestination;                   // the destination folder of copies
    bool archiveSort = false;                  // "ソート" (checked and visible)
    QString forcePrefix = QStringLiteral("@"); // the prefix of temporary names
    int chkSjis = 0;                           // option ChkSJIS: 0 off, 1 error, 2 warning
    QString folderText;                        // FolderText: the work list's folder or archive path
    int arcBackup = 0;                         // option ArcBackup, handed to the archive plug-in
};

// The execution list and what the last check decided.
class ExecListState {
public:
    using List = std::vector<std::unique_ptr<TLISTDATAEXEC>>;

    List ExecList;

    int count() const { return static_cast<int>(ExecList.size()); }
    TLISTDATAEXEC& at(int index) { return *ExecList[static_cast<size_t>(index)]; }
    const TLISTDATAEXEC& at(int index) const { return *ExecList[static_cast<size_t>(index)]; }

    // Frees every record and forgets the last check. keepList true is the
    // page's reset, false the clear at shut-down; both leave an empty list.
    void ExecClear(bool keepList);

    // Copies the view's selection (ranges of rows) into the records; returns
    // the first selected index or -1.
    int ExecStoreSelection(const QList<WorkRowRange>& selection);

    // --- set by ExecCheck, read by ExecRun and the rebuild -------------------
    // The check ran over these choices (with the destination and the prefix
    // it actually used) on this revision of the work list.
    bool checked = false;
    ExecOptions options;
    quint64 revision = 0;
    // Forced changes are present: the rename goes through temporary names.
    bool forced = false;
    // The archive as the check listed it; none where it could not be listed.
    // The run renames only an archive that is still the same.
    std::optional<ArcSnapshot> archive;

    // --- set by ExecRun ------------------------------------------------------
    // The name step (renames, copies or the archive rename) ran to its end.
    // What each entry got is marked on the entry (nameDone, timesDone,
    // attributesDone).
    bool ranNames = false;

private:
    BackgroundRelease released_; // the records of earlier checks, being freed
};

// The prefix of temporary names the check and the run use: "@" when the given
// one is empty or could make a temporary name leave its folder or be refused
// by the file system (a path delimiter, "..", a character forbidden in names,
// a control character or a lone surrogate).
QString ExecUsablePrefix(const QString& prefix);

// The folder part of a path with its trailing "/" ("/a/b.txt" -> "/a/"); ""
// for a path without a delimiter (an archive entry at the archive's top).
QString ExecFolderPart(const QString& path);

// The folder a copy of the entry lands in, without a trailing delimiter: the
// destination, and with "パス反映" below it the entry's sub-path below
// FolderText (the destination itself for an entry outside FolderText).
QString ExecCopyFolder(const TLISTDATAEXEC& entry, const ExecOptions& options);

// The work entry an execution entry was built from; null when the work list
// no longer has it (a copy's rebuild removes the entries not copied).
const TLISTDATAWORK* ExecWorkEntry(const WorkListState& work, const TLISTDATAEXEC& entry);

// The entry's new name: the current name of its work entry ("" without one).
QString ExecNewName(const WorkListState& work, const TLISTDATAEXEC& entry);

// Where the entry's name is carried out, given its new name: in place the
// entry's folder + the new name; for a copy the copy folder + the new name,
// where "\" in the new name opens a sub-folder (in a name left as it is on
// disk it is an ordinary character); in an archive the new name itself (the
// whole path inside the archive).
QString ExecTargetPath(const TLISTDATAEXEC& entry, QStringView newName, const ExecOptions& options);
