#pragma once

// The plug-in management dialog ("プラグイン管理"): the loaded macro, filter
// and archive plug-ins (ticked) and the disabled plug-in files of the program
// folder (unticked), one list per kind. Nothing changes before "保存", which
// disables the unticked loaded plug-ins and enables the ticked disabled
// files (see PluginManager), tells the user about every file that could not
// be renamed, and closes with result 1. applied() then says what changed for
// the opener's follow-up (filter bindings, menus, the work list). The window
// keys are written on every close.

#include "dialogs/dialogfile.h"
#include "engine/plugins/pluginmanager.h"

#include <QDialog>

#include <array>

class QAction;
class QMenuBar;
class QTabWidget;
class QTableView;
class ReportListModel;

class TFormSetupPlugin : public QDialog {
    Q_OBJECT
public:
    enum Column { ColumnTick, ColumnFile, ColumnName, ColumnInfo };

    TFormSetupPlugin(MacroHost& macros, FilterHost& filters, ArcHost& archives, const QString& settingsPath,
                     QWidget* owner = nullptr);
    ~TFormSetupPlugin() override;

    PluginManager& manager() { return manager_; }
    // What "保存" did.
    const PluginManagerResult& applied() const { return applied_; }
    // The list of a kind.
    QTableView* list(PluginKind kind) const { return lists_[size_t(PluginManager::kindIndex(kind))]; }

    // A press on a row's box (ListViewMouseDown).
    bool ListViewTick(PluginKind kind, int row);
    void MenuPluginSaveClick();

    DialogWarning warn = defaultDialogWarning();

    QMenuBar* MainMenuPlugin;
    QAction* MenuPluginSave;
    QTabWidget* PageControlPlugin;
    QTableView* ListViewMacro;
    QTableView* ListViewFilter;
    QTableView* ListViewArchive;

protected:
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    PluginManager manager_;
    PluginManagerResult applied_;
    QString settingsPath_;
    std::array<QTableView*, PluginManager::KindCount> lists_{};
    std::array<ReportListModel*, PluginManager::KindCount> models_{};
};
