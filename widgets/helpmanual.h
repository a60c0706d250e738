#pragma once

// The program's manual: HTML pages that the build puts into the folder
// "help" beside the program, opened with the desktop's browser. A window
// names its topic by a help context number (the main window by its page,
// a dialog by its property "helpContext"); F1 opens the page and the place
// on it that belong to that number.

#include <QString>

#include <functional>

class QObject;
class QWidget;

// The folder of the manual and its first page.
QString HelpFolder();
QString HelpIndexPath();

// The page of the manual and the anchor on it for a help context, as
// "page.html#anchor"; empty for a number the manual has no place for.
QString HelpTopic(int context);

// The help context of a window: its property "helpContext", 0 when unset.
int WindowHelpContext(const QWidget* window);

// Opens the manual with the desktop's browser at the place of a help
// context; 0 or a number without a place opens the first page. When the
// manual is missing, or the desktop's opener cannot open it, `report` gets
// the message for the user: at once, or when the opener has failed (it is
// not waited for). The report is dropped when `context` goes first.
void ShowHelpTopic(int helpContext, QObject* context, const std::function<void(const QString&)>& report);
