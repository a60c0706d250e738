#pragma once

// Keyboard-oriented focus helpers shared by the windows. With the CtrlMouse
// option on, focusing a control also "points at" it: the mouse cursor moves
// onto it, unless Ctrl is held without Shift. PointListColumn, PointTreeNode
// and PointTreeNodeLeft never move the cursor while Ctrl is held.

#include <QGuiApplication>

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QTreeView;
class QWidget;

// The desktop setting that puts the mouse on a dialog's default button.
bool IsSnapToDefault();

// Whether a focus routine moves the cursor: CtrlMouse on and not Ctrl
// without Shift.
bool PointingApplies(bool ctrlMouse, Qt::KeyboardModifiers modifiers);

// A list with rows and no selected row gets one: the focused row, else row 0.
void ListEnsureSelection(QAbstractItemView* list);

// Focuses a button and points at its centre; false when it is disabled.
bool FocusButton(QWidget* button, bool ctrlMouse,
                 Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers());
// Focuses a list; without a selected row the focused row (row 0 when none
// has the focus) is selected. Points at the selected row's second column.
void FocusList(QAbstractItemView* list, bool ctrlMouse,
               Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers());
// Points at the selected row in a column.
void PointListColumn(QAbstractItemView* list, int column, bool ctrlMouse,
                     Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers());
// Focuses a tree and points at its selected node.
void FocusTree(QTreeView* tree, bool ctrlMouse,
               Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers());

// Scrolls left until the selected node's text starts at least 38 pixels from
// the tree's left edge, then TreeScrollToSelected.
void TreeRevealSelected(QTreeView* tree);
// Scrolls down until the selected node lies inside the view with one row to
// spare below it.
void TreeScrollToSelected(QTreeView* tree);
// Points just right of the selected node's text.
void PointTreeNode(QTreeView* tree, bool ctrlMouse,
                   Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers());
// Points just left of the selected node's text.
void PointTreeNodeLeft(QTreeView* tree, bool ctrlMouse,
                       Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers());

// Scrolls the selected row to the middle of the list.
void ListCenterSelected(QAbstractItemView* list);

// Opens the history list of the combo box that lies behind an edit box.
void DropDownHistory(QLineEdit* edit, QComboBox* combo);
