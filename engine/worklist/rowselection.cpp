/*
 * Turns a view's selection into row ranges: the top and bottom of each range are sorted, then
 * folded into ranges in row order.
 */
#include "engine/worklist/rowselection.h"

#include <utility>
#include <vector>

QList<WorkRowRange> RowRangesOf(const QItemSelection& selection) {
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection)
        spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    QList<WorkRowRange> ranges;
    for (const auto& [top, bottom] : spans) {
        // Adjoining ranges merge too, so 0..2 and 3..5 become 0..5. The max keeps a range nested
        // inside the previous one from shrinking it.
        if (!ranges.isEmpty() && top <= ranges.last().last + 1)
            ranges.last().last = std::max(ranges.last().last, bottom);
        else
            ranges.append(WorkRowRange{top, bottom});
    }
    return ranges;
}
