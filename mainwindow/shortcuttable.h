#pragma once

// The main window's keyboard shortcuts as a pure decision: what the window
// looks like when a key arrives goes in, what to do comes out. The window's
// key filter gathers the state and carries the decision out.

#include <Qt>

// What the decision looks at.
struct ShortcutState {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    int page = 0;                       // current page of PageControlMain
    int lastPage = 1;                   // LastPage: the last conversion page used
    bool editorVisible = false;         // an in-place editor is open
    bool scriptEditorFocused = false;   // RichEditScr has the focus
    bool workListFocused = false;       // ListViewWork
    bool fileListFocused = false;       // ListViewFile
    bool directoryTreeFocused = false;  // DirectoryTreeView
    bool pageButtonFocused = false;     // the main button of pages 1 to 5
    bool multiButtonFocused = false;    // ButtonMlt
    bool multiListFocusedEmpty = false; // ListViewMlt focused with no selected row
    int workCount = 0;                  // entries of the work list
    bool currentFolderArchive = false;  // CurrentFolderNode is an opened archive
    bool archiveFlag = false;           // the work list was taken from an archive
    int fileSelIndex = 0;               // item of ComboBoxFileSel
    int fileSelCount = 3;               // its number of items
    int treeNodeImage = -1;             // image of the tree's selected node, -1 none
    bool treeNodeHasParent = false;
};

enum class ShortcutAction {
    None,
    SwitchPage,       // show targetPage and run the page change with the page control as sender
    FocusPage,        // FocusPageControl on the current page
    FocusFileList,    // focus ListViewFile (its first row when none is focused)
    FocusTree,        // focus DirectoryTreeView
    FocusWorkList,    // focus ListViewWork, then the page change without a sender
    FocusExecute,     // page 8 from the work list: "実 行", the execution list or "チェック"
    PageButtonClick,  // the click handler of the page's main button, without a sender
    MultiButtonClick, // ButtonMltClick without a sender
    TakeIn,           // ComboBoxFileSel item takeMode, then take the selection in
    OpenParent,       // focus the tree, select the parent node and open it
    FocusTreeOnly,    // focus the tree; the key goes on
    SortByNewName,    // the work list's column click on column 9 without a sender
};

struct ShortcutDecision {
    ShortcutAction action = ShortcutAction::None;
    int targetPage = -1;         // SwitchPage
    int takeMode = -1;           // TakeIn
    bool dropDownDrives = false; // afterwards focus DriveComboBox and open its list
    bool handled = false;        // the key stops here
};

// The shortcut table of the main window.
ShortcutDecision FormShortCutDecision(const ShortcutState& state);
