#pragma once

// The select-check cycle of the check-box lists (work list, date and
// attribute list, execution list): each call makes the checks follow the
// selection, then the inverted selection, then checks everything.
//
// Only check states 0 (unchecked) and 1 (checked) take part; entries with a
// state of 2 or more (folders excluded from conversion, rows listed for a
// check only) are neither counted nor changed.

#include <QAbstractItemView>
#include <QWidget>

// The two check states that take part, the same in the three lists
// (WorkStateUnchecked and WorkStateChecked, ExecStateUnticked and ExecStateRun).
enum CycleCheckState : int {
    CycleUnchecked = 0,
    CycleChecked = 1,
};

// The cycle states: what the next call does.
enum CheckCycle : int {
    CycleFollowSelection = 0,
    CycleInvertSelection = 1,
    CycleCheckAll = 2,
};

// One pass of the cycle over records with `selected` (the row's selection,
// stored from the view beforehand) and `state`. `list` is a range of
// pointers (or smart pointers) to records. Returns the next cycle state and
// sets *changed when any state changed.
template <typename List> int CycleSelectCheckRecords(int cycle, List& list, bool* changed = nullptr) {
    int n = 0;
    int c = 0;
    bool mismatch = false;
    for (const auto& record : list) {
        if (record->state != CycleUnchecked && record->state != CycleChecked)
            continue;
        ++n;
        if (record->state == CycleChecked)
            ++c;
        if (cycle == CycleInvertSelection && (record->selected != (record->state == CycleChecked)))
            mismatch = true;
    }
    if (c == 0)
        cycle = CycleCheckAll;
    else if (c == n || mismatch)
        cycle = CycleFollowSelection;
    else if (cycle < CycleFollowSelection || cycle > CycleCheckAll)
        cycle = CycleFollowSelection;

    bool any = false;
    const auto set = [&any](auto& record, int state) {
        if (record->state != state) {
            record->state = state;
            any = true;
        }
    };
    for (auto& record : list) {
        if (record->state != CycleUnchecked && record->state != CycleChecked)
            continue;
        switch (cycle) {
        case CycleFollowSelection:
            set(record, record->selected ? CycleChecked : CycleUnchecked);
            break;
        case CycleInvertSelection:
            set(record, record->selected ? CycleUnchecked : CycleChecked);
            break;
        default:
            if (record->state == CycleUnchecked)
                set(record, CycleChecked);
            break;
        }
    }
    if (changed)
        *changed = any;
    return cycle == CycleCheckAll ? CycleFollowSelection : cycle + 1;
}

// The cycle over a list shown in `view`: the view is repainted afterwards.
template <typename List> int CycleSelectCheck(int cycle, QAbstractItemView* view, List& list) {
    const int next = CycleSelectCheckRecords(cycle, list);
    if (view)
        view->viewport()->update();
    return next;
}
