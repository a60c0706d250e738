#include "engine/worklist/workundoable.h"

#include "engine/worklist/worklist.h"

#include <atomic>
#include <cstddef>

WorkUndoOffer WorkUndoOffers(const WorkListState& work) {
    // One pass over the entries answers all three, in chunks on several
    // threads; a chunk stops once every command is offered. The menu asks
    // after every change of a list that may hold a million entries.
    const int step = work.HistoryStep();
    const bool allChecked = work.WorkAllChecked();
    std::atomic<bool> undo = allChecked && step > 0;
    std::atomic<bool> undoAll = allChecked && (step > 0 || work.PendingSteps() > 0);
    std::atomic<bool> redo = allChecked && work.RedoSteps() > 0;
    const auto allOffered = [&] { return undo.load() && undoAll.load() && redo.load(); };
    ForEachChunk(static_cast<std::size_t>(work.count()), RowChunk, [&](std::size_t from, std::size_t to) {
        for (int i = static_cast<int>(from); i < static_cast<int>(to) && !allOffered(); ++i) {
            const TLISTDATAWORK& e = work.at(i);
            if (allChecked) {
                if (e.status != WorkStatusUnchanged) {
                    undo = true;
                    undoAll = true;
                }
                if (e.state == WorkStateChecked && e.lag > 0)
                    redo = true;
                continue;
            }
            if (e.state != WorkStateChecked)
                continue;
            if (!undo.load() && e.status != WorkStatusUnchanged && work.currentChanged(i))
                undo = true;
            if (!undoAll.load() &&
                (e.lag != step || e.status != WorkStatusUnchanged || work.levelChanged(i, 0)))
                undoAll = true;
            if (e.lag > 0)
                redo = true;
        }
    });
    return WorkUndoOffer{undo.load(), undoAll.load(), redo.load()};
}

bool WorkCanUndo(const WorkListState& work) {
    return WorkUndoOffers(work).undo;
}

bool WorkCanUndoAll(const WorkListState& work) {
    return WorkUndoOffers(work).undoAll;
}

bool WorkCanRedo(const WorkListState& work) {
    return WorkUndoOffers(work).redo;
}
