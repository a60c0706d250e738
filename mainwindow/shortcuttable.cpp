#include "mainwindow/shortcuttable.h"

#include "mainwindow/mainglobals.h"

namespace {

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

ShortcutDecision handled(ShortcutAction action) {
    ShortcutDecision decision;
    decision.action = action;
    decision.handled = true;
    return decision;
}

ShortcutDecision notHandled(ShortcutAction action = ShortcutAction::None) {
    ShortcutDecision decision;
    decision.action = action;
    return decision;
}

// A key that names a page: switch to it, or move the focus within it when it
// is shown already.
ShortcutDecision targetPage(const ShortcutState& state, int target) {
    ShortcutDecision decision;
    decision.handled = true;
    decision.targetPage = target;
    if (target != state.page)
        decision.action = ShortcutAction::SwitchPage;
    else if (target != PageFile)
        decision.action = ShortcutAction::FocusPage;
    else if (state.key == Qt::Key_F4)
        decision.action =
            state.directoryTreeFocused ? ShortcutAction::FocusFileList : ShortcutAction::FocusTree;
    decision.dropDownDrives = target == PageFile && state.key == Qt::Key_F3;
    return decision;
}

ShortcutDecision takeIn(int mode) {
    ShortcutDecision decision = handled(ShortcutAction::TakeIn);
    decision.takeMode = mode;
    return decision;
}

ShortcutDecision enterKey(const ShortcutState& state, bool shift, bool ctrl, bool alt) {
    if (!shift)
        return notHandled();
    if (alt) {
        if (state.workCount == 0)
            return notHandled();
        return targetPage(state, PageRename);
    }
    if (state.page == PageFile) {
        // A work list from an archive that is no longer shown cannot be
        // worked on from here.
        if (state.workCount == 0 || (state.currentFolderArchive && !state.archiveFlag))
            return notHandled();
        return targetPage(state, ctrl ? state.lastPage : PageMulti);
    }
    if (state.page >= PageMacro && state.page <= PageScript && state.pageButtonFocused)
        return handled(ShortcutAction::PageButtonClick);
    if (state.page == PageMulti && (state.multiButtonFocused || state.multiListFocusedEmpty))
        return handled(ShortcutAction::MultiButtonClick);
    return notHandled();
}

ShortcutDecision f2Key(const ShortcutState& state) {
    if (!state.workListFocused)
        return handled(ShortcutAction::FocusWorkList);
    if (state.page == PageFile)
        return handled(state.fileSelIndex != 0 ? ShortcutAction::FocusTree : ShortcutAction::FocusFileList);
    if (state.page == PageRename)
        return handled(ShortcutAction::FocusExecute);
    return handled(ShortcutAction::FocusPage);
}

ShortcutDecision downKey(const ShortcutState& state, bool shift, bool ctrl) {
    if (state.page != PageFile)
        return notHandled();
    if (ctrl && shift) {
        if (state.workListFocused)
            return notHandled();
        return takeIn(state.fileSelCount >= 3 ? 2 : 1);
    }
    if (ctrl) {
        if (state.workListFocused)
            return notHandled();
        return takeIn(0);
    }
    if (shift) {
        if (state.workListFocused || state.fileListFocused)
            return notHandled();
        return takeIn(1);
    }
    return notHandled();
}

} // namespace

ShortcutDecision FormShortCutDecision(const ShortcutState& state) {
    const int key = state.key;
    const bool shift = state.modifiers & Qt::ShiftModifier;
    const bool ctrl = state.modifiers & Qt::ControlModifier;
    const bool alt = state.modifiers & Qt::AltModifier;

    if (state.editorVisible)
        return notHandled();
    const bool functionKey = key >= Qt::Key_F2 && key <= Qt::Key_F12;
    if (state.scriptEditorFocused && !functionKey)
        return notHandled();
    if (alt && key == Qt::Key_F4)
        return notHandled(); // the window manager closes the window

    if (isEnter(key))
        return enterKey(state, shift, ctrl, alt);
    if (key == Qt::Key_F2)
        return f2Key(state);
    if (key == Qt::Key_F3)
        return targetPage(state, PageFile);
    if (key >= Qt::Key_F4 && key <= Qt::Key_F12)
        return targetPage(state, key - Qt::Key_F4);
    if (key == Qt::Key_Down)
        return downKey(state, shift, ctrl);
    if (key == Qt::Key_Backspace) {
        if (state.page != PageFile)
            return notHandled();
        if ((state.treeNodeImage == 0 || state.treeNodeImage == 3) && state.treeNodeHasParent)
            return handled(ShortcutAction::OpenParent);
        return notHandled(ShortcutAction::FocusTreeOnly);
    }
    if (alt && key == Qt::Key_Right) {
        if (state.page >= PageRename)
            return notHandled();
        return targetPage(state, state.page + 1);
    }
    if (alt && key == Qt::Key_Left) {
        if (state.page <= PageFile)
            return notHandled();
        return targetPage(state, state.page - 1);
    }
    if (ctrl && !alt && !shift && key == Qt::Key_S)
        return handled(ShortcutAction::SortByNewName);
    return notHandled();
}
