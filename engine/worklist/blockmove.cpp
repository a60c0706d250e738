/*
 * Computes where each row lands when a block of selected rows is dropped on a target row.
 * BlockMoveTargetRow gives one selected row's new position, and BlockMoveOrder places every
 * selected row with it and then fills the free positions with the other rows in ascending order.
 */
#include "engine/worklist/blockmove.h"

#include <cstddef>

int BlockMoveTargetRow(int target, int first, int last, int row) {
    if (target < first)
        return target + (row - first);
    if (target > last)
        return target - (last - row);
    return -1;
}

std::vector<int> BlockMoveOrder(int count, const std::vector<int>& selected, int target) {
    if (selected.empty() || target < 0 || target >= count)
        return {};
    const int first = selected.front();
    const int last = selected.back();
    if (BlockMoveTargetRow(target, first, last, first) < 0)
        return {};

    std::vector<int> order(static_cast<std::size_t>(count), -1);
    std::vector<bool> isSelected(static_cast<std::size_t>(count), false);
    for (int row : selected) {
        isSelected[static_cast<std::size_t>(row)] = true;
        order[static_cast<std::size_t>(BlockMoveTargetRow(target, first, last, row))] = row;
    }
    // The other rows fill the free positions in their old order.
    std::size_t position = 0;
    // Example: rows 2 and 4 of six dropped on 5 take positions 3 and 5, and rows 0 1 3 5 fill
    // positions 0 1 2 4, giving 0 1 3 2 5 4.
    for (int row = 0; row < count; ++row) {
        if (isSelected[static_cast<std::size_t>(row)])
            continue;
        while (order[position] >= 0)
            ++position;
        order[position] = row;
    }
    return order;
}
