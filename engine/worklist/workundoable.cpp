#include "engine/worklist/workundoable.h"

#include "engine/worklist/worklist.h"

#include <algorithm>
#include <functional>

namespace {

bool anyEntry(const WorkListState& work, const std::function<bool(int index, const TLISTDATAWORK&)>& test) {
    for (int i = 0; i < work.count(); ++i) {
        if (test(i, work.at(i)))
            return true;
    }
    return false;
}

} // namespace

bool WorkCanUndo(const WorkListState& work) {
    const int step = work.HistoryStep();
    if (work.WorkAllChecked())
        return step > 0 || anyEntry(work, [](int, const TLISTDATAWORK& e) { return e.status != -1; });
    return anyEntry(work, [&work](int i, const TLISTDATAWORK& e) {
        return e.state == 1 && e.status != -1 && work.currentChanged(i);
    });
}

bool WorkCanUndoAll(const WorkListState& work) {
    const int step = work.HistoryStep();
    if (work.WorkAllChecked())
        return step > 0 || work.PendingSteps() > 0 ||
               anyEntry(work, [](int, const TLISTDATAWORK& e) { return e.status != -1; });
    return anyEntry(work, [&work, step](int i, const TLISTDATAWORK& e) {
        return e.state == 1 && (e.lag != step || work.levelChanged(i, 0) || e.status != -1);
    });
}

bool WorkCanRedo(const WorkListState& work) {
    if (work.WorkAllChecked() && work.RedoSteps() > 0)
        return true;
    return anyEntry(work, [](int, const TLISTDATAWORK& e) { return e.state == 1 && e.lag > 0; });
}
