#pragma once

// What the filter and macro registration dialogs share: the tool window with
// a menu bar holding "保存", the group tree on the left of a splitter with the
// dialog's lists on its right, the window keys in the settings file and
// writing the data file on "保存".

#include "dialogs/dialogfile.h"
#include "engine/text/inidocument.h"

#include <QString>

#include <functional>

class GroupTree;
class GroupTreeEdit;
class QAction;
class QDialog;
class QMenuBar;
class QSplitter;
class QTableView;
class QWidget;

// The parts of the frame; each dialog keeps them under names of its own.
struct RegistrationFrame {
    QMenuBar* menu = nullptr;
    QAction* save = nullptr;
    GroupTreeEdit* panel = nullptr;
};

// Makes dialog a registration window titled title and builds the menu bar
// with a disabled "保存" and the tree panel on tree. The panel's view, edit
// and button are named "TreeView<kind>", "EditTreeView<kind>" and
// "ButtonTreeView<kind>".
RegistrationFrame CreateRegistrationFrame(QDialog* dialog, const QString& title, int helpContext,
                                          GroupTree* tree, const QString& kind);

// Puts the panel and lists side by side in a splitter named
// "Splitter<kind>" under the menu bar and returns the splitter.
QSplitter* LayOutRegistrationFrame(QDialog* dialog, const RegistrationFrame& frame, QWidget* lists,
                                   const QString& kind);

// Sizes the dialog and its splitter from the keys <prefix>Width,
// <prefix>Height and <prefix>Split of section "Window" in the settings file
// and returns that file for the caller's column widths.
IniDocument ReadRegistrationWindow(QDialog* dialog, QSplitter* splitter, const QString& settingsPath,
                                   const QString& prefix);
// Without a stored <prefix>Width, the dialog opens wide enough (as far as
// the screen allows) for the columns of `list` to show whole.
void FitRegistrationWidth(QDialog* dialog, const IniDocument& settings, const QString& prefix,
                          QTableView* list);
// Writes those keys, the split being the width of panel.
void WriteRegistrationWindow(IniDocument& settings, const QDialog* dialog, const QWidget* panel,
                             const QString& prefix);

// Writes the data file through write; when it cannot be written, warns and
// returns false.
bool SaveRegistration(QWidget* dialog, const DialogWarning& warn, const QString& dataPath,
                      const std::function<void(IniDocument&)>& write);
