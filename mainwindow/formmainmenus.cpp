// The main window's menu bar: the File, Edit, Rec, Setup and Help menus and
// the cancel item, the enable rules set when a menu opens, the items that
// the plug-ins and the recent folders contribute, and the openers of the
// settings and registration dialogs.

#include "dialogs/formabout.h"
#include "dialogs/formfilemask.h"
#include "dialogs/formkeyset.h"
#include "dialogs/formsetup.h"
#include "dialogs/formsetupfilter.h"
#include "dialogs/formsetupmacro.h"
#include "dialogs/formsetupplugin.h"
#include "dialogs/formsetupregular.h"
#include "engine/plugins/pluginhost.h"
#include "engine/reglists/grouptreesync.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "engine/text/paths.h"
#include "engine/worklist/workundoable.h"
#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "platform/vbscript/scripthost.h"
#include "views/filepage.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"
#include "widgets/focusroutines.h"
#include "widgets/helpmanual.h"
#include "widgets/scriptedit.h"
#include "widgets/windowroutines.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// A caption that shows the text as it stands: "&" marks no accelerator.
QString literalCaption(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

qint16 toShort(int value) {
    return qint16(
        std::clamp(value, int(std::numeric_limits<qint16>::min()), int(std::numeric_limits<qint16>::max())));
}

// Removes the items between two anchors of a menu that are not separators.
void removeItemsBetween(QMenu* menu, QAction* first, QAction* last) {
    const QList<QAction*> actions = menu->actions();
    const qsizetype from = actions.indexOf(first);
    const qsizetype to = actions.indexOf(last);
    for (qsizetype i = from + 1; i < to; ++i) {
        QAction* item = actions.at(i);
        if (item->isSeparator())
            continue;
        menu->removeAction(item);
        // An item may be the one whose click is being handled.
        item->deleteLater();
    }
}

} // namespace

void TFormMain::buildMenus() {
    QMenuBar* bar = menuBar();

    MenuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    MenuFile_Mask = MenuFile->addAction(QStringLiteral("マスク設定(&M)"));
    recentTop_ = MenuFile->addSeparator();
    recentBottom_ = MenuFile->addSeparator();
    MenuFile_Exit = MenuFile->addAction(QStringLiteral("終了(&X)"));
    MenuFile_Exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(MenuFile, &QMenu::aboutToShow, this, [this] {
        MenuClick();
        ShowRecentFolders();
    });
    connect(MenuFile_Mask, &QAction::triggered, this, &TFormMain::MenuFile_MaskClick);
    connect(MenuFile_Exit, &QAction::triggered, this, &QWidget::close);

    MenuEdit = bar->addMenu(QStringLiteral("編集(&E)"));
    MenuEdit_Undo = MenuEdit->addAction(QStringLiteral("1つ前に戻す(&U)"));
    MenuEdit_Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    MenuEdit_UndoAll = MenuEdit->addAction(QStringLiteral("最初に戻す(&Z)"));
    MenuEdit_UndoAll->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
    MenuEdit_Redo = MenuEdit->addAction(QStringLiteral("戻し取り消し(&R)"));
    MenuEdit_Redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    MenuEdit->addSeparator();
    MenuEdit_AutoKeySet = MenuEdit->addAction(QStringLiteral("自動キー指定(&K)"));
    MenuEdit->addSeparator();
    MenuEdit_Editor = MenuEdit->addAction(QStringLiteral("外部エディタ(&E)"));
    MenuEdit_Editor->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    externalTools_->buildMenu(MenuEdit);
    MenuEdit->addSeparator();
    MenuEdit_Clear = MenuEdit->addAction(QStringLiteral("クリア(&L)"));
    connect(MenuEdit, &QMenu::aboutToShow, this, &TFormMain::MenuEditClick);
    connect(MenuEdit_Undo, &QAction::triggered, this, &TFormMain::MenuEdit_UndoClick);
    connect(MenuEdit_UndoAll, &QAction::triggered, this, &TFormMain::MenuEdit_UndoAllClick);
    connect(MenuEdit_Redo, &QAction::triggered, this, &TFormMain::MenuEdit_RedoClick);
    connect(MenuEdit_AutoKeySet, &QAction::triggered, this, &TFormMain::MenuEdit_AutoKeySetClick);
    connect(MenuEdit_Editor, &QAction::triggered, externalTools_, &ExternalTools::MenuEdit_EditorClick);
    connect(MenuEdit_Clear, &QAction::triggered, this, &TFormMain::MenuEdit_ClearClick);

    MenuRec = bar->addMenu(QStringLiteral("記録(&R)"));
    MenuRec_Start = MenuRec->addAction(QStringLiteral("開始(&S)"));
    MenuRec->addSeparator();
    MenuRec_Add = MenuRec->addAction(QStringLiteral("追加(&A)"));
    MenuRec_Update = MenuRec->addAction(QStringLiteral("更新(&U)"));
    MenuRec->addSeparator();
    MenuRec_Copy = MenuRec->addAction(QStringLiteral("コピー(&C)"));
    MenuRec_Paste = MenuRec->addAction(QStringLiteral("貼り付け(&P)"));
    MenuRec_Editor = MenuRec->addAction(QStringLiteral("外部エディタ(&E)"));
    MenuRec->addSeparator();
    MenuRec_Clear = MenuRec->addAction(QStringLiteral("クリア(&L)"));
    connect(MenuRec, &QMenu::aboutToShow, this, &TFormMain::MenuRecClick);
    connect(MenuRec_Start, &QAction::triggered, this, &TFormMain::MenuRec_StartStopClick);
    connect(MenuRec_Add, &QAction::triggered, this, [this] { MenuRec_AddClick(MenuRec_Add); });
    connect(MenuRec_Update, &QAction::triggered, this, [this] { MenuRec_UpdateClick(MenuRec_Update); });
    connect(MenuRec_Clear, &QAction::triggered, this, [this] { MenuRec_ClearClick(MenuRec_Clear); });
    connect(MenuRec_Copy, &QAction::triggered, this, &TFormMain::MenuRec_CopyClick);
    connect(MenuRec_Paste, &QAction::triggered, this, &TFormMain::MenuRec_PasteClick);
    connect(MenuRec_Editor, &QAction::triggered, this, &TFormMain::MenuRec_EditorClick);

    MenuSetup = bar->addMenu(QStringLiteral("設定(&O)"));
    MenuSetup_Option = MenuSetup->addAction(QStringLiteral("動作環境(&E)"));
    MenuSetup_CtrlMouse = MenuSetup->addAction(QStringLiteral("マウスカーソル制御(&C)"));
    MenuSetup_CtrlMouse->setCheckable(true);
    MenuSetup_CtrlMouse->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Macro, filter and archive plug-in settings items follow the first three.
    for (QAction*& separator : setupSeparators_)
        separator = MenuSetup->addSeparator();
    MenuSetup_Macro = MenuSetup->addAction(QStringLiteral("マクロ登録(&M)"));
    MenuSetup_Filter = MenuSetup->addAction(QStringLiteral("フィルタ登録(&F)"));
    MenuSetup_Regular = MenuSetup->addAction(QStringLiteral("正規表現登録(&R)"));
    MenuSetup->addSeparator();
    MenuSetup_Plugin = MenuSetup->addAction(QStringLiteral("プラグイン管理(&P)"));
    connect(MenuSetup, &QMenu::aboutToShow, this, &TFormMain::MenuClick);
    connect(MenuSetup_Option, &QAction::triggered, this, &TFormMain::MenuSetup_OptionClick);
    connect(MenuSetup_CtrlMouse, &QAction::toggled, this, [this](bool on) {
        Options.CtrlMouse = on;
        ListViewWork->setCtrlMouse(on);
        filePage_->setCtrlMouse(on);
    });
    connect(MenuSetup_Macro, &QAction::triggered, this, &TFormMain::MenuSetup_MacroClick);
    connect(MenuSetup_Filter, &QAction::triggered, this, &TFormMain::MenuSetup_FilterClick);
    connect(MenuSetup_Regular, &QAction::triggered, this, &TFormMain::MenuSetup_RegularClick);
    connect(MenuSetup_Plugin, &QAction::triggered, this, &TFormMain::MenuSetup_PluginClick);

    MenuHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    MenuHelp_Topic = MenuHelp->addAction(QStringLiteral("トピック(&H)"));
    // Macro, filter and archive plug-in help items follow the first three.
    for (QAction*& separator : helpSeparators_)
        separator = MenuHelp->addSeparator();
    MenuHelp_About = MenuHelp->addAction(QStringLiteral("バージョン情報(&A)"));
    connect(MenuHelp, &QMenu::aboutToShow, this, &TFormMain::MenuClick);
    connect(MenuHelp_Topic, &QAction::triggered, this, &TFormMain::MenuHelp_TopicClick);
    connect(MenuHelp_About, &QAction::triggered, this, &TFormMain::MenuHelp_AboutClick);

    // Shown by the busy state only (its click is the busy binding's).
    MenuCancel = bar->addAction(QStringLiteral("キャンセル(&C)"));
    MenuCancel->setVisible(false);

    // The menus and items are found by their names.
    for (const auto& [object, name] : std::initializer_list<std::pair<QObject*, const char*>>{
             {MenuFile, "MenuFile"},
             {MenuEdit, "MenuEdit"},
             {MenuRec, "MenuRec"},
             {MenuSetup, "MenuSetup"},
             {MenuHelp, "MenuHelp"},
             {MenuCancel, "MenuCancel"},
             {MenuFile_Mask, "MenuFile_Mask"},
             {MenuFile_Exit, "MenuFile_Exit"},
             {MenuEdit_Undo, "MenuEdit_Undo"},
             {MenuEdit_UndoAll, "MenuEdit_UndoAll"},
             {MenuEdit_Redo, "MenuEdit_Redo"},
             {MenuEdit_AutoKeySet, "MenuEdit_AutoKeySet"},
             {MenuEdit_Editor, "MenuEdit_Editor"},
             {MenuEdit_Clear, "MenuEdit_Clear"},
             {MenuRec_Start, "MenuRec_Start"},
             {MenuRec_Add, "MenuRec_Add"},
             {MenuRec_Update, "MenuRec_Update"},
             {MenuRec_Copy, "MenuRec_Copy"},
             {MenuRec_Paste, "MenuRec_Paste"},
             {MenuRec_Editor, "MenuRec_Editor"},
             {MenuRec_Clear, "MenuRec_Clear"},
             {MenuSetup_Option, "MenuSetup_Option"},
             {MenuSetup_CtrlMouse, "MenuSetup_CtrlMouse"},
             {MenuSetup_Macro, "MenuSetup_Macro"},
             {MenuSetup_Filter, "MenuSetup_Filter"},
             {MenuSetup_Regular, "MenuSetup_Regular"},
             {MenuSetup_Plugin, "MenuSetup_Plugin"},
             {MenuHelp_Topic, "MenuHelp_Topic"},
             {MenuHelp_About, "MenuHelp_About"},
         })
        object->setObjectName(QLatin1StringView(name));
}

void TFormMain::FormCreateMenus() {
    BuildPluginSetupMenu();
    BuildPluginHelpMenu();
    externalTools_->BuildToolMenu();
    ShowRecentFolders();
    // The enable rules follow the work list, so that shortcuts meet the
    // same rules as the opened menu. On a large list they take a while: a
    // change made while a long loop runs (no shortcut is taken then) has
    // them looked at in an event pass of their own, and at the latest when
    // a key comes or the menu opens.
    editMenuTimer_.setSingleShot(true);
    editMenuTimer_.setInterval(0);
    connect(&editMenuTimer_, &QTimer::timeout, this, &TFormMain::updateEditMenu);
    connect(&workList(), &WorkListState::workListChanged, this, [this] {
        if (busy_.isBusy())
            editMenuTimer_.start();
        else
            updateEditMenu();
    });
    updateEditMenu();
}

bool TFormMain::commandsRefused() const {
    return busy_.isBusy() || externalTools_->ExternalRunning();
}

// --- opening a menu ------------------------------------------------------------

void TFormMain::MenuClick() {
    ListViewWork->CommitOpenEditor();
}

void TFormMain::updateEditMenuIfDue() {
    if (editMenuTimer_.isActive())
        updateEditMenu();
}

void TFormMain::updateEditMenu() {
    editMenuTimer_.stop();
    const WorkListState& work = workList();
    const bool any = work.count() > 0;
    const WorkUndoOffer offer = any ? WorkUndoOffers(work) : WorkUndoOffer{};
    MenuEdit_Undo->setEnabled(offer.undo);
    MenuEdit_UndoAll->setEnabled(offer.undoAll);
    MenuEdit_Redo->setEnabled(offer.redo);
    MenuEdit_AutoKeySet->setEnabled(any);
    MenuEdit_Editor->setEnabled(any);
    MenuEdit_Clear->setEnabled(any);
    externalTools_->setToolsEnabled(any);
}

void TFormMain::MenuEditClick() {
    MenuClick();
    updateEditMenu();
}

void TFormMain::MenuRecClick() {
    MenuClick();
    const bool named = LabeledEditMlt && !LabeledEditMlt->text().isEmpty();
    const bool steps = ListViewMlt && ListViewMlt->model() && ListViewMlt->model()->rowCount() > 0;
    MenuRec_Clear->setEnabled(named || steps);
}

// --- File menu -----------------------------------------------------------------

void TFormMain::MenuFile_MaskClick() {
    if (commandsRefused())
        return;
    TFormFileMask dialog(this, IniPath);
    if (dialog.exec() != 1)
        return;
    QComboBox* masks = filePage_->FilterComboBox;
    const QString listed = masks->currentData().toString();
    filePage_->setFilters(TFormFileMask::filePageFilters(dialog.MaskFilter));
    // The folder is listed again when the chosen mask changed under it.
    if (masks->currentData().toString() != listed)
        filePage_->FileListChange();
}

void TFormMain::ShowRecentFolders() {
    removeItemsBetween(MenuFile, recentTop_, recentBottom_);
    for (const QString& folder : recentFolders_.folders()) {
        auto* item = new QAction(literalCaption(folder), MenuFile);
        item->setData(folder);
        connect(item, &QAction::triggered, this, [this, item] { MenuFile_DirPathClick(item); });
        MenuFile->insertAction(recentBottom_, item);
    }
}

void TFormMain::MenuFile_DirPathClick(QAction* item) {
    if (commandsRefused())
        return;
    const QString folder = item->data().toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    filePage_->OpenFolder(folder.endsWith(u'/') ? folder : folder + u'/', FolderOpenMode::Folder, false);
    recentFolders_.add(folder);
    ShowRecentFolders();
    switchPage(PageFile);
    QTreeWidget* tree = filePage_->DirectoryTreeView;
    tree->setFocus(Qt::OtherFocusReason);
    TreeRevealSelected(tree);
    PointTreeNode(tree, Options.CtrlMouse);
}

// --- Edit menu -----------------------------------------------------------------

void TFormMain::MenuEdit_UndoClick() {
    if (commandsRefused())
        return;
    ListViewWork->CommitOpenEditor();
    if (!WorkCanUndo(workList()))
        return;
    workList().WorkUndo();
    PageControlMainChange(nullptr);
    emit checkInvalidated();
}

void TFormMain::MenuEdit_UndoAllClick() {
    if (commandsRefused())
        return;
    ListViewWork->CommitOpenEditor();
    if (!WorkCanUndoAll(workList()))
        return;
    workList().WorkUndoAll();
    PageControlMainChange(nullptr);
    emit checkInvalidated();
}

void TFormMain::MenuEdit_RedoClick() {
    if (commandsRefused())
        return;
    ListViewWork->CommitOpenEditor();
    if (!WorkCanRedo(workList()))
        return;
    workList().WorkRedo();
    emit checkInvalidated();
}

void TFormMain::MenuEdit_AutoKeySetClick() {
    if (commandsRefused() || workList().count() == 0)
        return;
    ListViewWork->CommitOpenEditor();
    TFormKeySet dialog(this, workList(), std::max(selectedWorkIndex(), 0),
                       TFormKeySet::sortedColumnOf(*ListViewWork->workModel()));
    if (dialog.exec() == 1)
        ListViewWork->viewport()->update();
}

void TFormMain::MenuEdit_ClearClick() {
    if (commandsRefused() || workList().count() == 0)
        return;
    ListViewWork->CommitOpenEditor();
    workList().WorkReset();
}

// --- Setup menu ----------------------------------------------------------------

void TFormMain::MenuSetup_OptionClick() {
    if (commandsRefused())
        return;
    TFormSetup dialog(this, Options, IniPath);
    dialog.setUseSafe(ScriptControl().UseSafeSubset());
    dialog.armOk();
    if (dialog.exec() != 1)
        return;
    // The dialog has written the options; the window takes them on now.
    AppOptions chosen = dialog.options();
    chosen.CtrlMouse = Options.CtrlMouse;
    Options = chosen;
    filterHost().setDelimiter(Options.Delimiter);
    ScriptControl().setUseSafeSubset(Options.UseSafe);
    // A Script page not yet built takes the offset when it is.
    if (RichEditScr)
        RichEditScr->setMarkOffset(Options.ScrX, Options.ScrY);
    ListViewWork->setEditLvf(Options.EditLVF);
}

void TFormMain::MenuSetup_cmnMacClick(int position) {
    const auto& plugins = macroHost().MacroPlugins;
    if (commandsRefused() || position < 0 || position >= int(plugins.size()))
        return;
    const QRect bounds = frameGeometry();
    PluginCallSetup(plugins[size_t(position)]->macSetup,
                    PLUGINBOUNDS{toShort(bounds.left()), toShort(bounds.top()), toShort(bounds.width()),
                                 toShort(bounds.height())});
}

void TFormMain::MenuSetup_cmnFilClick(int position) {
    const auto& plugins = filterHost().FilterPlugins;
    if (commandsRefused() || position < 0 || position >= int(plugins.size()))
        return;
    const QRect bounds = frameGeometry();
    PluginCallSetup(plugins[size_t(position)]->filSetup,
                    PLUGINBOUNDS{toShort(bounds.left()), toShort(bounds.top()), toShort(bounds.width()),
                                 toShort(bounds.height())});
}

void TFormMain::MenuSetup_cmnArcClick(int position) {
    const auto& plugins = arcHost().ArcPlugins;
    if (commandsRefused() || position < 0 || position >= int(plugins.size()))
        return;
    const QRect bounds = frameGeometry();
    PluginCallSetup(plugins[size_t(position)]->arcSetup,
                    PLUGINBOUNDS{toShort(bounds.left()), toShort(bounds.top()), toShort(bounds.width()),
                                 toShort(bounds.height())});
}

void TFormMain::BuildPluginSetupMenu() {
    removeItemsBetween(MenuSetup, setupSeparators_[0], setupSeparators_[3]);
    auto add = [this](const QString& name, QAction* before, std::function<void()> click) {
        auto* item = new QAction(literalCaption(name) + QStringLiteral("設定"), MenuSetup);
        connect(item, &QAction::triggered, this, std::move(click));
        MenuSetup->insertAction(before, item);
    };
    const auto& macros = macroHost().MacroPlugins;
    for (int i = 0; i < int(macros.size()); ++i) {
        if (macros[size_t(i)]->macSetup)
            add(macros[size_t(i)]->name, setupSeparators_[1], [this, i] { MenuSetup_cmnMacClick(i); });
    }
    const auto& filters = filterHost().FilterPlugins;
    for (int i = 0; i < int(filters.size()); ++i) {
        if (filters[size_t(i)]->filSetup)
            add(filters[size_t(i)]->name, setupSeparators_[2], [this, i] { MenuSetup_cmnFilClick(i); });
    }
    const auto& archives = arcHost().ArcPlugins;
    for (int i = 0; i < int(archives.size()); ++i) {
        if (archives[size_t(i)]->arcSetup)
            add(archives[size_t(i)]->name, setupSeparators_[3], [this, i] { MenuSetup_cmnArcClick(i); });
    }
}

void TFormMain::BuildPluginHelpMenu() {
    removeItemsBetween(MenuHelp, helpSeparators_[0], helpSeparators_[3]);
    auto add = [this](const PluginRecord& plugin, QAction* before) {
        // x.so may have its help file x.chm beside it.
        const QString helpFile =
            joinPath(ExeDir(), PluginModuleName(plugin.fileName) + QStringLiteral(".chm"));
        if (!QFileInfo::exists(helpFile))
            return;
        auto* item = new QAction(literalCaption(plugin.name) + QStringLiteral("ヘルプ"), MenuHelp);
        item->setData(helpFile);
        item->setStatusTip(helpFile);
        connect(item, &QAction::triggered, this, [this, helpFile] { MenuHelp_CmnClick(helpFile); });
        MenuHelp->insertAction(before, item);
    };
    for (const auto& plugin : macroHost().MacroPlugins)
        add(*plugin, helpSeparators_[1]);
    for (const auto& plugin : filterHost().FilterPlugins)
        add(*plugin, helpSeparators_[2]);
    for (const auto& plugin : arcHost().ArcPlugins)
        add(*plugin, helpSeparators_[3]);
}

// The registration dialogs work on a copy of their tree; an accepted one
// has saved its section and its tree is shown from now on.
bool TFormMain::openMacroRegistration() {
    TFormSetupMacro dialog(macroHost(), groupTree(GroupTreeKind::Macro).groups(), IniPath, DatPath, this);
    dialog.warn = [this](QWidget*, const QString& text) { showMessage(text); };
    if (dialog.exec() != 1)
        return false;
    setGroupTree(GroupTreeKind::Macro, dialog.groups());
    return true;
}

bool TFormMain::openFilterRegistration() {
    TFormSetupFilter dialog(filterHost(), groupTree(GroupTreeKind::Filter).groups(), IniPath, DatPath, this);
    dialog.warn = [this](QWidget*, const QString& text) { showMessage(text); };
    if (dialog.exec() != 1)
        return false;
    setGroupTree(GroupTreeKind::Filter, dialog.groups());
    return true;
}

bool TFormMain::openRegularRegistration() {
    TFormSetupRegular dialog(groupTree(GroupTreeKind::Regular).groups(), IniPath, DatPath, this);
    dialog.warn = [this](QWidget*, const QString& text) { showMessage(text); };
    if (dialog.exec() != 1)
        return false;
    setGroupTree(GroupTreeKind::Regular, dialog.groups());
    return true;
}

bool TFormMain::openPluginManager() {
    TFormSetupPlugin dialog(macroHost(), filterHost(), arcHost(), IniPath, this);
    dialog.warn = [this](QWidget*, const QString& text) { showMessage(text); };
    return dialog.exec() == 1;
}

void TFormMain::MenuSetup_MacroClick() {
    if (commandsRefused())
        return;
    openMacroRegistration();
}

void TFormMain::MenuSetup_FilterClick() {
    if (commandsRefused())
        return;
    openFilterRegistration();
}

void TFormMain::MenuSetup_RegularClick() {
    if (commandsRefused())
        return;
    openRegularRegistration();
}

void TFormMain::MenuSetup_PluginClick() {
    if (commandsRefused())
        return;
    QStringList before;
    for (const auto& plugin : filterHost().FilterPlugins)
        before.append(plugin->fileName);
    if (openPluginManager())
        PluginManagerFollowUp(before);
}

void TFormMain::PluginManagerFollowUp(const QStringList& filterPluginsBefore) {
    QStringList after;
    for (const auto& plugin : filterHost().FilterPlugins)
        after.append(plugin->fileName);

    // The data file keeps the names of the plug-ins that went, and so do
    // their items: they bind again at once when their plug-in is back.
    GroupTree& tree = groupTree(GroupTreeKind::Filter);
    QList<GroupTreeGroup> groups = tree.groups();
    const bool moved = RemapFilterTreePlugins(groups, filterPluginsBefore, after);
    if (RebindFilterTreePlugins(groups, filterHost()) || moved)
        tree.setGroups(groups);

    BuildPluginSetupMenu();
    BuildPluginHelpMenu();
    workList().WorkReset();
    // The folder holding an open archive is listed again (the archive
    // plug-in may be gone).
    QString folder = fileList().PanelFilePath();
    if (fileList().isArchive())
        folder = ParentDir(folder);
    filePage_->OpenFolder(folder.endsWith(u'/') ? folder : folder + u'/', FolderOpenMode::Folder, true);
}

// --- Help menu -----------------------------------------------------------------

void TFormMain::MenuHelp_TopicClick() {
    ShowHelpTopic(0, this, [this](const QString& problem) { showMessage(problem); });
}

void TFormMain::MenuHelp_CmnClick(const QString& helpFile) {
    if (!QFileInfo::exists(helpFile)) {
        showMessage(QStringLiteral("ヘルプファイルがありません。\n%1").arg(helpFile));
        return;
    }
    OpenWithDesktop(helpFile, this, [this, helpFile] {
        showMessage(QStringLiteral("ヘルプファイルを開くアプリケーションがありません。\n%1").arg(helpFile));
    });
}

void TFormMain::MenuHelp_AboutClick() {
    TFormAbout dialog(this, TFormAbout::pluginLines(macroHost(), filterHost(), arcHost()));
    // The manual's address opens as the Help menu opens it; the box closes
    // at once, so a failure is told over the main window.
    dialog.openUrl = [this](const QString& url) {
        OpenWithDesktop(QUrl(url), this, [this, url] {
            showMessage(QStringLiteral("ヘルプファイルを開くアプリケーションがありません。\n%1")
                            .arg(QUrl(url).toLocalFile()));
        });
    };
    dialog.exec();
}
