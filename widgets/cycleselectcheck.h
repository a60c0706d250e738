#pragma once

// The select-check cycle of a check-box list shown in a view (work list,
// date and attribute list, execution list); the cycle itself is
// CycleSelectCheckRecords.

#include "engine/worklist/rowselection.h"

#include <QAbstractItemView>
#include <QWidget>

// The cycle over a list shown in `view`: the view is repainted afterwards.
template <typename List> int CycleSelectCheck(int cycle, QAbstractItemView* view, List& list) {
    const int next = CycleSelectCheckRecords(cycle, list);
    if (view)
        view->viewport()->update();
    return next;
}
