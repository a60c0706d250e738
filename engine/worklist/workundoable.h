#pragma once

// Whether the Edit menu's undo, undo all and redo would change anything in
// the work list as it stands: the menu offers a command only then.

class WorkListState;

// The three answers below at once.
struct WorkUndoOffer {
    bool undo = false;
    bool undoAll = false;
    bool redo = false;
};
WorkUndoOffer WorkUndoOffers(const WorkListState& work);

// WorkUndo: with every entry checked, a level to step back to or a name
// edited at level 0 (any status other than -1); otherwise a checked entry
// whose current level is a changed name.
bool WorkCanUndo(const WorkListState& work);
// WorkUndoAll: with every entry checked, a level, a pending step or a
// status other than -1; otherwise a checked entry not yet at level 0, with
// a changed name at level 0 or with a status other than -1.
bool WorkCanUndoAll(const WorkListState& work);
// WorkRedo: with every entry checked, a level to redo; otherwise (or when
// there is none) a checked entry undone on its own.
bool WorkCanRedo(const WorkListState& work);
