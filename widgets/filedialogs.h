#pragma once

// The program's file dialogs. They are Qt's own dialogs, not the desktop's:
// a desktop dialog speaks the language of the process environment, which
// the program leaves as the user set it for the programs it starts. Qt's
// file list words sizes and dates by the system locale (that environment)
// as well; here they follow the program's locale (QLocale()), as the type
// names and Qt's own texts already do.

#include <QString>

class QCoreApplication;
class QFileDialog;
class QTranslator;
class QWidget;

// Qt's Japanese catalogue (`catalogue`, installed) has the file list's type
// names of folders, drives, links and unknown entries ("Folder", ...) under
// the file dialog's older context only; this installs a translator that
// takes them from there, so that the type column never reads in English.
void InstallFileDialogTexts(QCoreApplication& app, const QTranslator* catalogue);

// Makes a dialog one of the program's file dialogs; call before the dialog
// is given its folder.
void PrepareFileDialog(QFileDialog& dialog);

// A folder chosen by the user, starting at `start`; empty when cancelled.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start);
// An existing file chosen by the user; empty when cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter);
