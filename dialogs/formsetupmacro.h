#pragma once

// The macro registration dialog ("マクロ登録"): which functions of the loaded
// macro plug-ins are enabled, which of the 52 command letters calls which
// function, and how the Macro page's command tree is grouped and labelled.
//
// The dialog opens on a copy of the page's tree (items of letters without a
// function are left out) and changes nothing outside itself until "保存":
// that writes section "Macro" of the data file, gives the ticked functions
// their parameter blocks, rewrites the host's letter table and closes with
// result 1. The opener then puts groups() into the window's tree and the
// Macro page. The window keys are written on every close.

#include "dialogs/dialogfile.h"
#include "engine/reglists/macroregistration.h"

#include <QDialog>

class CellComboEditor;
class GroupTreeEdit;
class GroupTreeView;
class QAction;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTableView;
class QTabWidget;
class ReportListModel;

class TFormSetupMacro : public QDialog {
    Q_OBJECT
public:
    // Columns of ListViewMacro and ListViewMacroAZ.
    enum FunctionColumn {
        FunctionCaption,
        FunctionFile,
        FunctionPlugin,
        FunctionInfo,
        FunctionName,
        FunctionLetter,
        FunctionDescription
    };
    enum LetterColumn { LetterCaption, LetterName, LetterDescription, LetterFile, LetterPlugin };

    // host: the macro plug-ins and their letters; pageTree: the Macro page's
    // tree; settingsPath: the settings file (window keys); dataPath: the
    // data file (section "Macro").
    TFormSetupMacro(MacroHost& host, const QList<GroupTreeGroup>& pageTree, const QString& settingsPath,
                    const QString& dataPath, QWidget* owner = nullptr);
    ~TFormSetupMacro() override;

    // The tree as the dialog holds it (after "保存", the one to show).
    QList<GroupTreeGroup> groups() const;
    MacroRegistration& registration() { return registration_; }

    // The handlers of the lists, also driven by tests.
    // A press on a row's box (ListViewMacroMouseDown / ListViewMacroAZMouseDown).
    bool ListViewMacroTick(int row);
    bool ListViewMacroAZTick(int slot);
    // A double click on the "コマンド" cell of a row / the "マクロ名" cell of a letter.
    void ListViewMacroDblClick(const QModelIndex& cell);
    void ListViewMacroAZDblClick(const QModelIndex& cell);
    void MenuMacroSaveClick();

    DialogWarning warn = defaultDialogWarning();

    QMenuBar* MainMenuMacro;
    QAction* MenuMacroSave;
    GroupTreeEdit* PanelL;
    GroupTreeView* TreeViewMacro;
    QLineEdit* EditTreeViewMacro;
    QPushButton* ButtonTreeViewMacro;
    QSplitter* SplitterMacro;
    QTabWidget* PageControlMacro;
    QTableView* ListViewMacro;
    QTableView* ListViewMacroAZ;
    CellComboEditor* ComboBoxCommand;
    CellComboEditor* ComboBoxMacroName;

protected:
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    void changed();
    void afterTick(MacroRegistration::Toggle toggle, const QModelIndex& added);
    void ComboBoxCommandKeyDown(int& key);
    void ComboBoxCommandExit();
    void ComboBoxMacroNameKeyDown(int& key);
    void ComboBoxMacroNameExit();

    MacroRegistration registration_;
    QString settingsPath_;
    QString dataPath_;
    ReportListModel* functions_;
    ReportListModel* letters_;
};
