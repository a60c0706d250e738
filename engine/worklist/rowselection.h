#pragma once

#include <QItemSelection>
#include <QList>

#include <algorithm>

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

// Marks exactly the rows of `selection` (clamped to the list) as selected and
// returns the first of them, or -1.
template <typename Rows> int StoreRowSelection(Rows& rows, const QList<WorkRowRange>& selection) {
    for (auto& row : rows)
        row->selected = false;
    const int count = static_cast<int>(rows.size());
    int first = -1;
    for (const WorkRowRange& range : selection) {
        const int from = std::max(range.first, 0);
        const int to = std::min(range.last, count - 1);
        for (int i = from; i <= to; ++i)
            rows[static_cast<std::size_t>(i)]->selected = true;
        if (from <= to && (first < 0 || from < first))
            first = from;
    }
    return first;
}

// Marks exactly `focusedRow` as focused; false (and no row focused) when it is
// not a row of the list.
template <typename Rows> bool StoreRowFocus(Rows& rows, int focusedRow) {
    for (auto& row : rows)
        row->focused = false;
    if (focusedRow < 0 || focusedRow >= static_cast<int>(rows.size()))
        return false;
    rows[static_cast<std::size_t>(focusedRow)]->focused = true;
    return true;
}

// The selected rows as ranges, and the first focused row (-1 when none).
template <typename Rows> QList<WorkRowRange> RestoreRowSelection(const Rows& rows, int* focusedRow) {
    QList<WorkRowRange> ranges;
    int focused = -1;
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        if (row->focused && focused < 0)
            focused = i;
        if (!row->selected)
            continue;
        if (!ranges.isEmpty() && ranges.back().last == i - 1)
            ranges.back().last = i;
        else
            ranges.append(WorkRowRange{i, i});
    }
    if (focusedRow)
        *focusedRow = focused;
    return ranges;
}
