#pragma once

// Moving a block of selected rows onto a target row: the rule shared by the
// work list's move commands and by the row drag of the lists.
//
// The selected rows keep their distances to each other, and the rows that lay
// between them fill the gaps in their old order. With `first` and `last` the
// first and the last selected row and `target` the row dropped on:
// - target < first (moving up): a selected row r goes to target + (r - first);
// - target > last (moving down): a selected row r goes to target - (last - r);
// - first <= target <= last: nothing moves.
// Example: rows 5 and 7 of ten dropped on row 2 give 0 1 5 2 7 3 4 6 8 9.

#include <vector>

// The final position of the selected row `row` (first <= row <= last), or -1
// when the move does nothing (a target inside the selected block).
int BlockMoveTargetRow(int target, int first, int last, int row);

// The order of `count` rows after the move, as the old index of each new
// position. `selected` holds the selected rows in ascending order. Empty when
// nothing moves: no selection, a target outside 0..count-1, or a target
// inside the selected block.
std::vector<int> BlockMoveOrder(int count, const std::vector<int>& selected, int target);
