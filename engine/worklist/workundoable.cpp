#include "engine/worklist/workundoable.h"

#include "engine/worklist/worklist.h"

#include <algorithm>
#include <functional>

namespace {

bool anyEntry(const WorkListState& work, const std::function<bool(const TLISTDATAWORK&)>& test) {
    const WorkListState::List& list = work.WorkList();
    return std::any_of(list.begin(), list.end(), [&test](const auto& entry) { return test(*entry); });
}

} // namespace

bool WorkCanUndo(const WorkListState& work) {
    const int step = work.HistoryStep();
    if (work.WorkAllChecked())
        return step > 0 || anyEntry(work, [](const TLISTDATAWORK& e) { return e.status != -1; });
    return anyEntry(work, [step](const TLISTDATAWORK& e) {
        return e.state == 1 && e.status != -1 && e.history[WorkListState::currentLevel(e, step)].changed;
    });
}

bool WorkCanUndoAll(const WorkListState& work) {
    const int step = work.HistoryStep();
    if (work.WorkAllChecked())
        return step > 0 || work.PendingSteps() > 0 ||
               anyEntry(work, [](const TLISTDATAWORK& e) { return e.status != -1; });
    return anyEntry(work, [step](const TLISTDATAWORK& e) {
        return e.state == 1 && (e.lag != step || e.history[0].changed || e.status != -1);
    });
}

bool WorkCanRedo(const WorkListState& work) {
    if (work.WorkAllChecked() && work.RedoSteps() > 0)
        return true;
    return anyEntry(work, [](const TLISTDATAWORK& e) { return e.state == 1 && e.lag > 0; });
}
