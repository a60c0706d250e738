#pragma once

#include "engine/parallel/parallel.h"

#include <QItemSelection>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <vector>

// A run of rows first..last (inclusive), as selections are passed between the
// engine's lists and their views.
struct WorkRowRange {
    int first = 0;
    int last = 0;
    friend bool operator==(const WorkRowRange&, const WorkRowRange&) = default;
};

// The rows of a view's selection as ranges in row order, with overlapping
// and adjoining ranges merged.
QList<WorkRowRange> RowRangesOf(const QItemSelection& selection);

// The selection and focus marks of the engine's lists (rows held as pointers
// to records with `selected` and `focused` flags), shared by every list.

// Lists this long or longer are gone through on several threads, a chunk
// of this many rows each: a pass over a million records held apart in
// memory waits mostly for the memory.
inline constexpr std::size_t RowChunk = 16384;

// Marks exactly the rows of `selection` (clamped to the list) as selected and
// returns the first of them, or -1.
template <typename Rows> int StoreRowSelection(Rows& rows, const QList<WorkRowRange>& selection) {
    const int count = static_cast<int>(rows.size());
    std::vector<char> marked(rows.size(), 0);
    int first = -1;
    for (const WorkRowRange& range : selection) {
        const int from = std::max(range.first, 0);
        const int to = std::min(range.last, count - 1);
        if (from > to)
            continue;
        std::fill(marked.begin() + from, marked.begin() + to + 1, 1);
        if (first < 0 || from < first)
            first = from;
    }
    ForEachChunk(rows.size(), RowChunk, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            rows[i]->selected = marked[i] != 0;
    });
    return first;
}

// Marks exactly `focusedRow` as focused; false (and no row focused) when it is
// not a row of the list.
template <typename Rows> bool StoreRowFocus(Rows& rows, int focusedRow) {
    const auto focused = static_cast<std::size_t>(focusedRow);
    ForEachChunk(rows.size(), RowChunk, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            rows[i]->focused = i == focused;
    });
    return focusedRow >= 0 && focusedRow < static_cast<int>(rows.size());
}

// The selected rows as ranges, and the first focused row (-1 when none).
template <typename Rows> QList<WorkRowRange> RestoreRowSelection(const Rows& rows, int* focusedRow) {
    // Each chunk finds its own ranges and focus; they are joined in order,
    // a range that runs on into the next chunk with that chunk's first.
    struct Found {
        QList<WorkRowRange> ranges;
        int focused = -1;
    };
    std::vector<Found> found((rows.size() + RowChunk - 1) / RowChunk);
    ForEachChunk(rows.size(), RowChunk, [&](std::size_t from, std::size_t to) {
        Found& part = found[from / RowChunk];
        for (std::size_t i = from; i < to; ++i) {
            const auto& row = rows[i];
            const int index = static_cast<int>(i);
            if (row->focused && part.focused < 0)
                part.focused = index;
            if (!row->selected)
                continue;
            if (!part.ranges.isEmpty() && part.ranges.back().last == index - 1)
                part.ranges.back().last = index;
            else
                part.ranges.append(WorkRowRange{index, index});
        }
    });
    QList<WorkRowRange> ranges;
    int focused = -1;
    for (const Found& part : found) {
        if (focused < 0)
            focused = part.focused;
        for (const WorkRowRange& range : part.ranges) {
            if (!ranges.isEmpty() && ranges.back().last == range.first - 1)
                ranges.back().last = range.last;
            else
                ranges.append(range);
        }
    }
    if (focusedRow)
        *focusedRow = focused;
    return ranges;
}

// The select-check cycle of the check-box lists (work list, date and
// attribute list, execution list): each call makes the checks follow the
// selection, then the inverted selection, then checks everything.
//
// Only check states 0 (unchecked) and 1 (checked) take part; entries with
// any other state (folders excluded from conversion, rows listed for a check
// only) are neither counted nor changed.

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
        if (int(record->state) != CycleUnchecked && int(record->state) != CycleChecked)
            continue;
        ++n;
        if (int(record->state) == CycleChecked)
            ++c;
        if (cycle == CycleInvertSelection && (record->selected != (int(record->state) == CycleChecked)))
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
        if (int(record->state) != state) {
            record->state = decltype(record->state)(state);
            any = true;
        }
    };
    for (auto& record : list) {
        if (int(record->state) != CycleUnchecked && int(record->state) != CycleChecked)
            continue;
        switch (cycle) {
        case CycleFollowSelection:
            set(record, record->selected ? CycleChecked : CycleUnchecked);
            break;
        case CycleInvertSelection:
            set(record, record->selected ? CycleUnchecked : CycleChecked);
            break;
        default:
            if (int(record->state) == CycleUnchecked)
                set(record, CycleChecked);
            break;
        }
    }
    if (changed)
        *changed = any;
    return cycle == CycleCheckAll ? CycleFollowSelection : cycle + 1;
}
