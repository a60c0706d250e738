#pragma once

// The execution: ExecRun carries out what the last check left in the
// execution list (renames in place, through temporary names when forced
// changes are present; copies or dummy copies into a destination; renames
// inside an archive), then writes the edited times and attributes. Nothing on
// disk is ever replaced: every step goes through the file-system layer's
// no-replace rename and exclusive creation. A failing entry gets status 4 and
// the step's message. The first failure stops the run, and what was done
// before it stays done, with one exception: no entry is left under a
// temporary name when its own name can be had back. With forced changes a
// failure while the entries are moved aside moves them back, and an entry
// that cannot take its new name afterwards does not stop the others and
// goes back to its old name when that is free; the times and attributes
// are not written after any failure.
// The user cannot cancel a run, but the program's end (a sink whose
// cancelRequested answers true) stops it at the next entry: never within one
// rename, and with forced changes only before every entry is aside (the
// entries already aside move back) or after the pass that renames them.

#include "engine/exec/execlist.h"

#include <QString>
#include <QStringList>

class ArcHost;
class ProgressSink;
class WorkListState;

// What "実 行" is to carry out: the boxes "日時", "属性", "リネーム".
struct ExecTargets {
    bool dates = false;
    bool attributes = false;
    bool names = false;
};

struct ExecRunResult {
    bool ok = false;
    int row = -1;   // the first entry whose step failed; -1 when none (or nothing ran)
    int failed = 0; // the entries whose step failed
    // Something on disk was renamed, made or written (also when the run
    // failed afterwards): listings of the folder are out of date.
    bool diskChanged = false;
    // The program is ending and the run stopped at an entry (ok is false,
    // nothing failed): the entries not reached keep their plan.
    bool stopped = false;
    // The work list changed after the check (names, order, checks, change
    // flags or members): nothing ran, a new check is needed.
    bool stale = false;
};

// The whole execution over the choices the last check used. It refuses to
// run (ok false, nothing touched) when no check ran to its end, and when
// `work` is no longer at the revision the check saw (stale). `arcHost`
// renames inside archives. Progress goes to `progress`; the run cannot be
// cancelled.
ExecRunResult ExecRun(ExecListState& exec, const WorkListState& work, const ExecTargets& targets,
                      ProgressSink& progress, ArcHost* arcHost = nullptr);

struct ExecRebuildResult {
    int counted = 0; // entries carried out (the first status panel: counted + "/" + total)
    int total = 0;
    QString folderText; // the folder the work list now belongs to
    // Archive entries that no name of the new listing matches: marked with
    // status 4 and unticked.
    int unmatched = 0;
};

// After a successful run: the work list becomes what is now on disk. Every
// entry decides by what the run did with it (the marks nameDone, timesDone,
// attributesDone), so a row unticked on the Rename page keeps its old path.
// - When the name step ran: copies keep the entries that were copied, with
//   their paths in the destination (after a dummy copy as files of size
//   "0"); in place and in an archive the renamed entries carry their new
//   paths, the entries the run did something for stay ticked and the others
//   are unticked; every history collapses to level 0 and HistoryStep becomes
//   0. archiveNames: the archive's new listing (entry paths by entry
//   number), from which archive entries take their new numbers.
// - When it did not ("リネーム" unticked): names, paths, ticks and histories
//   stay as they are.
// In both cases the times and attributes that were written lose their
// change flags, and the statuses follow the flags and names still pending.
// In place and in an archive, the records of the entries rebuilt share
// their entries' new paths as their source paths (the old paths are not kept
// beside the new ones).
// Progress goes to `progress`, which lets events through on the way; the
// rebuild cannot be cancelled (the disk has already changed), so the caller
// keeps the work list from taking input meanwhile.
ExecRebuildResult ExecRebuildWorkList(WorkListState& work, ExecListState& exec, ProgressSink& progress,
                                      const QStringList& archiveNames = {});

// After a run that stopped part way: the entries renamed in place before
// the failure carry their new names (as their names on disk), the entries
// left under a temporary name carry that name on disk and keep their new
// name to carry out, and written times and attributes lose their change
// flags; everything else stays. A retry then starts from what is on disk.
// Copies and archive renames leave the work list as it is.
ExecRebuildResult ExecRebuildAfterFailure(WorkListState& work, const ExecListState& exec);
