#pragma once

// The filter registration dialog ("フィルタ登録"): which filters of the loaded
// filter plug-ins are enabled and how the Filter page's tree is grouped and
// labelled.
//
// The dialog opens on a copy of the page's tree. Items that name no filter of
// a loaded plug-in (their plug-in is missing) are kept, greyed, and written
// back with their plug-in's name. Nothing outside the dialog changes until
// "保存": that writes section "Filter" of the data file, gives the ticked
// filters their parameter blocks and closes with result 1. The opener then
// puts groups() into the window's tree. The window keys are written on every
// close.

#include "dialogs/dialogfile.h"
#include "engine/reglists/filterregistration.h"

#include <QDialog>

class GroupTreeEdit;
class GroupTreeView;
class QAction;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTableView;
class ReportListModel;

class TFormSetupFilter : public QDialog {
    Q_OBJECT
public:
    enum Column { ColumnCaption, ColumnFile, ColumnPlugin, ColumnInfo, ColumnName, ColumnDescription };

    // host: the filter plug-ins; pageTree: the Filter page's tree;
    // settingsPath: the settings file (window keys); dataPath: the data file
    // (section "Filter").
    TFormSetupFilter(FilterHost& host, const QList<GroupTreeGroup>& pageTree, const QString& settingsPath,
                     const QString& dataPath, QWidget* owner = nullptr);
    ~TFormSetupFilter() override;

    // The tree as the dialog holds it (after "保存", the one to show).
    QList<GroupTreeGroup> groups() const;
    FilterRegistration& registration() { return registration_; }

    // A press on a row's box (ListViewFilterMouseDown); false when refused.
    bool ListViewFilterTick(int row);
    void MenuFilterSaveClick();

    DialogWarning warn = defaultDialogWarning();

    QMenuBar* MainMenuFilter;
    QAction* MenuFilterSave;
    GroupTreeEdit* PanelL;
    GroupTreeView* TreeViewFilter;
    QLineEdit* EditTreeViewFilter;
    QPushButton* ButtonTreeViewFilter;
    QSplitter* SplitterFilter;
    QTableView* ListViewFilter;

protected:
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    void changed();

    FilterRegistration registration_;
    QString settingsPath_;
    QString dataPath_;
    ReportListModel* filters_;
};
