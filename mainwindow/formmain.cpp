#include "mainwindow/formmain.h"

#include "dialogs/formfilemask.h"
#include "engine/fs/filesystem.h"
#include "engine/plugins/pluginhost.h"
#include "engine/text/appdirs.h"
#include "engine/text/collation.h"
#include "engine/text/paths.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"
#include "mainwindow/singleinstance.h"
#include "pages/checklistview.h"
#include "pages/datepage.h"
#include "pages/filterpage.h"
#include "pages/macropage.h"
#include "pages/multipage.h"
#include "pages/regularpage.h"
#include "pages/renamepage.h"
#include "pages/replacepage.h"
#include "pages/scriptpage.h"
#include "platform/vbscript/scripthost.h"
#include "settings/savedelsewhere.h"
#include "views/filepage.h"
#include "views/worklistview.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/busybinding.h"
#include "widgets/celleditor.h"
#include "widgets/filedialogs.h"
#include "widgets/focusroutines.h"
#include "widgets/helpmanual.h"
#include "widgets/scriptedit.h"
#include "widgets/statusprogressbar.h"
#include "widgets/windowroutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <future>
#include <initializer_list>

namespace {

struct PageInfo {
    const char16_t* caption;
    int helpContext;
};

// Captions and help contexts of the nine pages, by page index.
constexpr PageInfo PageInfos[MainPageCount] = {
    {u"ファイル選択", 302}, {u"  マクロ  ", 303}, {u" 置  換 ", 304},
    {u" フィルタ ", 305},   {u"正規表現", 306},   {u"スクリプト", 307},
    {u"複合処理", 308},     {u"日時/属性", 309},  {u"リネーム実行", 310},
};

// A data file of this size takes a good part of a second or more to read
// (about 70,000 combined procedures).
constexpr qint64 LargeDataFile = 16 * 1024 * 1024;

constexpr int MinimumWidth = 580;
constexpr int MinimumHeight = 375;
constexpr int PageControlHeight = 250;
constexpr int SplitterMinimum = 140;

// The pages' tabs: their captions carry their own blanks, so a tab adds a
// narrow margin only and all nine show at the window's default width.
class PageTabStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    static constexpr int TabMargin = 12;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace)
            return TabMargin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Column headers of the lists in the list font.
void setHeaderFonts(std::initializer_list<QAbstractItemView*> lists) {
    const QFont listFont = JapaneseUiFont(12);
    for (QAbstractItemView* list : lists) {
        if (auto* table = qobject_cast<QTableView*>(list))
            table->horizontalHeader()->setFont(listFont);
    }
}

// Shows `progress` (modal, at once) and runs `work` on a thread of its own
// while the window goes on being drawn; the window takes no input meanwhile.
void runBesideProgress(QProgressDialog& progress, const std::function<void()>& work) {
    progress.setWindowTitle(ProgramTitle.toString());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.show();
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
}

} // namespace

TFormMain::TFormMain(const QStringList& commandLine, QWidget* parent)
    : QMainWindow(parent)
    , CommandLine(commandLine) {
    // Loading the plug-in libraries (the archive plug-in brings libzip and
    // libcrypto along) and decoding the icon take a good part of the start;
    // helper threads do both while the controls are built. LoadPlugins below
    // finds the libraries loaded, and the helpers' references to them are
    // dropped at the end of the constructor. One library is loaded at a
    // time: the plug-in libraries wait for the image format plug-ins the
    // icon loads, which the menu bar needs too.
    const std::shared_future<QList<QImage>> iconImages =
        std::async(std::launch::async, ProgramIconImages).share();
    auto preloadedPlugins = std::async(std::launch::async, [iconImages, folder = ExeDir()] {
        // Meanwhile ICU loads the collation data of the lists' order into
        // its cache: the engine's lists open their collators from there.
        { const NameCollation lists{QString()}; }
        iconImages.wait();
        return PluginPreload(folder);
    });

    // The program's files.
    IniPath = settingsFilePath();
    DatPath = dataFilePath();

    // The window from its layout.
    setWindowTitle(ProgramTitle.toString());
    setFont(JapaneseUiFont(12));
    buildExternalTools();
    // The pages first: by the time the menu bar asks for its icon, the
    // image format plug-ins are loaded.
    buildPages();
    buildMenus();
    StatusBar = new WorkStatusBar(this);
    setStatusBar(StatusBar);
    resize(698, 426 + menuBar()->sizeHint().height() + StatusBar->sizeHint().height());
    setMinimumSize(MinimumWidth, MinimumHeight);

    externalTools_->TempTextPath = joinPath(DataDir(), QStringLiteral("~KALDRO~.txt"));

    // The progress bar over status panel 3 with its label.
    ProgressBar = StatusBar->progressBar();
    ProgressLabel = StatusBar->progressLabel();
    ProgressBar->setRange(0, 0);
    const QColor statusColour = StatusBar->palette().color(QPalette::Window);
    QPalette barPalette = ProgressBar->palette();
    barPalette.setColor(QPalette::Highlight, QColor(std::max(0, statusColour.red() - 48), 255,
                                                    std::max(0, statusColour.blue() - 48)));
    ProgressBar->setPalette(barPalette);

    // The busy state and the progress display of long loops.
    BusyControls controls;
    controls.MenuFile = MenuFile->menuAction();
    controls.MenuEdit = MenuEdit->menuAction();
    controls.MenuRec = MenuRec->menuAction();
    controls.MenuSetup = MenuSetup->menuAction();
    controls.MenuCancel = MenuCancel;
    controls.PageControlMain = PageControlMain;
    controls.PanelWork = PanelWork;
    controls.ButtonExeCheck = ButtonExeCheck;
    controls.CheckBoxExeSort = CheckBoxExeSort;
    controls.StatusBar = StatusBar;
    controls.StatusPanel0 = StatusBar->panel(0);
    controls.ProgressBar = ProgressBar;
    controls.ProgressLabel = ProgressLabel;
    binding_ = new BusyBinding(busy_, controls, this);

    // The engine: lists, plug-ins, converters and the step driver, whose
    // steps show in the status bar. The status bar shows where the work
    // list came from.
    stepFrame_ = std::make_unique<WorkStepFrame>(StatusBar, busy_);
    EngineSessionSetup setup;
    setup.plugins.pluginDir = ExeDir();
    setup.plugins.iniPath = IniPath;
    setup.plugins.hostWindow = reinterpret_cast<void*>(winId());
    setup.frame = stepFrame_.get();
    session_ = std::make_unique<EngineSession>(setup);
    session_->setProgress(binding_);
    pluginRefusals_ = session_->LoadPlugins();
    // The plug-ins have seen the settings file as it was; a data file of a
    // usual size is read (and both files migrated) on a helper thread while
    // the remaining controls are built (see openFilesAtStart).
    if (QFileInfo(DatPath).size() < LargeDataFile)
        startupFilesRead_ = std::async(std::launch::async, openStartupFiles, IniPath, DatPath,
                                       starterDataFilePath(), QDate::currentDate());
    StatusBar->followSession(*session_);
    buildWorkPanel();

    // Hand-overs and drops that arrived during a loop are opened once the
    // loop has returned to the event loop.
    connect(&busy_, &BusyState::becameIdle, this, [this] {
        if (!pending_.empty())
            QTimer::singleShot(0, this, &TFormMain::runPendingOpens);
    });

    // The registered lists and the group trees, filled from the data file;
    // the pages show them.
    registeredLists_ = std::make_unique<RegisteredLists>();
    registeredLists_->setDataPath(DatPath);
    for (const GroupTreeKind kind : {GroupTreeKind::Macro, GroupTreeKind::Filter, GroupTreeKind::Regular})
        groupTrees_.at(size_t(kind)) = std::make_unique<GroupTree>(kind);

    buildFilePage();
    // Enter presses the focused button as Space does.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);

    // A new work list puts the controls that depend on it back to their start.
    connect(&workList(), &WorkListState::workListChanged, this, [this](WorkListState::Changes changes) {
        if (changes & WorkListState::Reset)
            PageControlMainChange(nullptr);
    });

    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(0);
    connect(&idleTimer_, &QTimer::timeout, this, &TFormMain::ApplicationEventsIdle);

    // The window's shortcuts see every key before the focused control.
    qApp->installEventFilter(this);
    connect(PageControlMain, &QTabWidget::currentChanged, this, [this] {
        ensurePagesBuilt();
        PageControlMainChange(PageControlMain);
    });

    setWindowIcon(ProgramIcon(iconImages.get()));
    FormCreate();
}

TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    FormDestroy();
    // The controls go before the engine state they show.
    PageControlMain->blockSignals(true);
    SplitterMain->blockSignals(true);
    delete takeCentralWidget();
}

ProgressSink& TFormMain::progress() {
    return *binding_;
}

void TFormMain::buildPages() {
    SplitterMain = new QSplitter(Qt::Vertical, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->setHandleWidth(3);
    SplitterMain->setChildrenCollapsible(false);
    SplitterMain->setOpaqueResize(true);

    PageControlMain = new QTabWidget(SplitterMain);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    PageControlMain->setMinimumHeight(SplitterMinimum);
    auto* tabStyle = new PageTabStyle(QStyleFactory::create(QApplication::style()->name()));
    tabStyle->setParent(PageControlMain);
    PageControlMain->tabBar()->setStyle(tabStyle);
    QWidget** sheets[MainPageCount] = {&TabSheetFile,   &TabSheetMacro,   &TabSheetReplace,
                                       &TabSheetFilter, &TabSheetReg,     &TabSheetScript,
                                       &TabSheetMulti,  &TabSheetPropaty, &TabSheetRename};
    for (int page = 0; page < MainPageCount; ++page) {
        auto* sheet = new QWidget;
        sheet->setProperty("helpContext", PageInfos[page].helpContext);
        PageControlMain->addTab(sheet, QString::fromUtf16(PageInfos[page].caption));
        *sheets[page] = sheet;
    }

    PanelWork = new QWidget(SplitterMain);
    PanelWork->setMinimumHeight(SplitterMinimum);
    SplitterMain->setSizes({PageControlHeight, 426 - PageControlHeight});
    SplitterMain->setStretchFactor(0, 0);
    SplitterMain->setStretchFactor(1, 1);
    setCentralWidget(SplitterMain);
}

void TFormMain::buildWorkPanel() {
    auto* layout = new QVBoxLayout(PanelWork);
    layout->setContentsMargins(0, 0, 0, 0);
    ListViewWork = new WorkListView(workList(), PanelWork);
    ListViewWork->setWorkSource(&session_->workSource());
    ListViewWork->setBusy(&busy_, binding_);
    layout->addWidget(ListViewWork);
    connect(ListViewWork, &WorkListView::shiftPageRequested, this, [this](Qt::KeyboardModifiers modifiers) {
        switchPage(ShiftTargetPage(modifiers, LastPage));
        setIdleAction(IdleFocusPage);
    });
    connect(ListViewWork, &WorkListView::pageRefreshRequested, this,
            [this] { PageControlMainChange(nullptr); });
    connect(ListViewWork, &WorkListView::countsChanged, this, [this] { ShowWorkCount(QString()); });
    connect(ListViewWork, &WorkListView::dateTakeInInvalidated, this,
            [this] { emit dateTakeInInvalidated(); });
    connect(ListViewWork, &WorkListView::executeCheckInvalidated, this, [this] { emit checkInvalidated(); });
}

void TFormMain::buildFilePage() {
    filePage_ = new FilePage(*session_, ListViewWork, StatusBar, busy_, *binding_, TabSheetFile);
    auto* layout = new QVBoxLayout(TabSheetFile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filePage_);
    connect(filePage_, &FilePage::shiftPageRequested, this,
            [this](Qt::KeyboardModifiers modifiers) { switchPage(ShiftTargetPage(modifiers, LastPage)); });
    connect(filePage_, &FilePage::workTaken, this,
            [this](const WorkTakeResult& result, const QString& recentFolder) {
                // The counts of the new work list; the date and attribute
                // page and the Rename page start over with it.
                ensurePagesBuilt();
                ShowWorkCount(QString());
                recentFolders_.add(recentFolder);
                datePage_->workTaken(result.archive);
                renamePage_->workTaken(result.archive, result.subfolders);
            });
    // Edits on the date and attribute page not yet written back are lost
    // only when the user agrees; a page not yet built holds none.
    filePage_->confirmNewWork = [this] { return !datePage_ || datePage_->confirmDiscard(); };
}

void TFormMain::ensurePagesBuilt() const {
    if (!pagesBuilt_)
        const_cast<TFormMain*>(this)->buildHiddenPages();
}

void TFormMain::buildHiddenPages() {
    pagesBuilt_ = true;
    buildConversionPages();
    buildDiskPages();
    const QWidget* sheets[] = {TabSheetMacro,  TabSheetReplace, TabSheetFilter,  TabSheetReg,
                               TabSheetScript, TabSheetMulti,   TabSheetPropaty, TabSheetRename};
    for (const QWidget* sheet : sheets) {
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            button->setAutoDefault(true);
    }
    setHeaderFonts({ListViewDTAT, ListViewExec});
    applyPageSettings();
    showMacroCommandTree(Settings.window.MacExpand);
    macroPage_->showHistory();
    replacePage_->showHistories();
    regularPage_->showHistory();
    RichEditScr->setMarkOffset(Options.ScrX, Options.ScrY);
    datePage_->ButtonnDTNowClick();
    // A page that is on show already is shown and laid out now, not in a
    // later pass of the event loop.
    if (QWidget* shown = PageControlMain->currentWidget(); shown != TabSheetFile && shown->isVisible()) {
        for (QWidget* page : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            page->show();
        shown->layout()->activate();
    }
}

void TFormMain::buildDiskPages() {
    DiskPageHost host;
    host.session = session_.get();
    host.busy = &busy_;
    host.workView = ListViewWork;
    host.statusBar = StatusBar;
    host.filePage = filePage_;
    host.options = &Options;
    host.showFilePage = [this] { switchPage(PageFile); };
    host.focusPageControl = [this] { FocusPageControl(); };
    host.showWorkCount = [this](const QString& folderText, int checked, int total) {
        ShowWorkCount(folderText, checked, total);
    };
    host.workKeyDown = [this](QObject* sender, int key, Qt::KeyboardModifiers modifiers) {
        cmnButtonWorkKeyDown(sender, key, modifiers);
        return key == 0;
    };
    host.updateMltButtonEnabled = [this] { UpdateMltButtonEnabled(); };
    host.editInExternalEditor = [this](QStringList& lines) {
        return externalTools_->EditInExternalEditor(lines);
    };
    host.showMessage = [this](const QString& text) { showMessage(text); };
    host.askQuestion = [this](const QString& text) { return askQuestion(text); };

    datePage_ = new DatePage(host, TabSheetPropaty);
    auto* dateLayout = new QVBoxLayout(TabSheetPropaty);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(datePage_);
    ListViewDTAT = datePage_->ListViewDTAT;
    ButtonDTATSel = datePage_->ButtonDTATSel;
    DateTimePickerEditD = datePage_->DateTimePickerEditD;
    DateTimePickerEditT = datePage_->DateTimePickerEditT;
    MaskEditAT = datePage_->MaskEditAT;

    renamePage_ = new RenamePage(host, TabSheetRename);
    auto* renameLayout = new QVBoxLayout(TabSheetRename);
    renameLayout->setContentsMargins(0, 0, 0, 0);
    renameLayout->addWidget(renamePage_);
    ListViewExec = renamePage_->ListViewExec;
    ButtonExeCheck = renamePage_->ButtonExeCheck;
    ButtonExe = renamePage_->ButtonExe;
    CheckBoxExeSort = renamePage_->CheckBoxExeSort;
    binding_->bindExecControls(ButtonExeCheck, CheckBoxExeSort);

    connect(this, &TFormMain::checkInvalidated, renamePage_, [this] { renamePage_->ButtonExeExit(nullptr); });
    connect(this, &TFormMain::dateTakeInInvalidated, datePage_,
            [this] { datePage_->ButtonDTATSelClick(nullptr); });
    renamePage_->confirmNameRun = [this] { return datePage_->confirmDiscard(); };
}

bool TFormMain::askQuestion(const QString& text) {
    if (QuestionReporter)
        return QuestionReporter(text);
    return QMessageBox::question(this, ProgramTitle.toString(), text) == QMessageBox::Yes;
}

void TFormMain::switchPage(int page) {
    if (PageControlMain->currentIndex() == page)
        PageControlMainChange(PageControlMain);
    else
        PageControlMain->setCurrentIndex(page);
}

// --- lifecycle ---------------------------------------------------------------

void TFormMain::FormCreate() {
    setAcceptDrops(true);

    setHeaderFonts({filePage_->ListViewFile, ListViewWork});

    // Both files: the data file's leftover, the migrations, then the reading.
    std::unique_ptr<QProgressDialog> progress;
    StartupFiles files = openFilesAtStart(progress);
    QStringList problems = pluginRefusals_;
    if (!files.problems.isEmpty())
        problems.prepend(files.problems);
    const QString savedElsewhere = takeSavedElsewhereNote(FallbackDataDir(false), DataDir());
    if (!savedElsewhere.isEmpty())
        problems.prepend(savedElsewhere);
    StartupProblems = problems.join(QStringLiteral("\n\n"));
    // Columns without a stored width: the size and time columns as wide as
    // their texts need in the fonts the lists show them in.
    WindowSettings defaults;
    for (int column = 0; column < int(defaults.WorkClm.size()); ++column) {
        int& width = defaults.WorkClm[size_t(column)];
        if (width > 0)
            width = std::max(width, ListViewWork->sampleWidth(column));
    }
    for (int column = 0; column < int(defaults.FileClm.size()); ++column) {
        int& width = defaults.FileClm[size_t(column)];
        if (width > 0)
            width = std::max(width, filePage_->sampleWidth(column));
    }
    Settings = readSettings(files.settings, defaults);
    applySettings();
    readDataFile(files, progress.get());
    progress.reset();
    LastFolder = resolveLastFolder(Settings.window.Dir);

    ScriptControl().setUseSafeSubset(Options.UseSafe);

    // Page 0, set directly.
    {
        const QSignalBlocker blocker(PageControlMain);
        PageControlMain->setCurrentIndex(PageFile);
    }
    FormCreateMenus();
}

void TFormMain::applySettings() {
    const WindowSettings& window = Settings.window;
    ApplyWindowBounds(window.Top, window.Left, window.Height, window.Width, window.State);
    const int total = std::max(SplitterMain->height(), window.Split + SplitterMinimum);
    SplitterMain->setSizes({window.Split, std::max(SplitterMinimum, total - window.Split)});
    for (int column = 0; column < int(window.WorkClm.size()); ++column)
        ListViewWork->setColumnWidth(column, window.WorkClm[size_t(column)]);
    ListViewWork->setFolderExclusion(window.FldExc);
    if (QSplitter* files = filePage_->SplitterFile)
        files->setSizes({window.FileSplit, std::max(1, files->width() - window.FileSplit)});
    for (int column = 0; column < int(window.FileClm.size()); ++column)
        filePage_->ListViewFile->setColumnWidth(column, window.FileClm[size_t(column)]);

    filePage_->setFilters(TFormFileMask::filePageFilters(maskFilterText(Settings.mask)));
    QComboBox* masks = filePage_->FilterComboBox;
    masks->setCurrentIndex(window.FileFilter >= 0 && window.FileFilter < masks->count() ? window.FileFilter
                                                                                        : 0);
    filePage_->CheckBoxFileAttrD->setChecked(window.FileAttrD);
    filePage_->CheckBoxFileAttrS->setChecked(window.FileAttrS);
    filePage_->CheckBoxFileAttrH->setChecked(window.FileAttrH);
    filePage_->CheckBoxFileAttrR->setChecked(window.FileAttrR);
    filePage_->CheckBoxFileAttrA->setChecked(window.FileAttrA);
    filePage_->setTakeMode(window.FileSel);
    filePage_->CheckBoxFileAttrD->setEnabled(window.FileSel != int(WorkTakeMode::Subfolders));

    QStringList folders = Settings.Folders;
    std::reverse(folders.begin(), folders.end());
    for (const QString& folder : folders)
        recentFolders_.add(folder);

    LastPage = window.LastPage;
    Options = Settings.options;
    filterHost().setDelimiter(Options.Delimiter);
    MenuSetup_CtrlMouse->setChecked(Options.CtrlMouse);
    ListViewWork->setCtrlMouse(Options.CtrlMouse);
    ListViewWork->setEditLvf(Options.EditLVF);
    filePage_->setCtrlMouse(Options.CtrlMouse);
}

void TFormMain::applyPageSettings() {
    const WindowSettings& window = Settings.window;
    datePage_->loadSettings(window);
    renamePage_->loadSettings(window, Settings.histories.ExecC);
    macroPage_->applyWindowSettings(window);
    replacePage_->applyWindowSettings(window);
    filterPage_->applyWindowSettings(window);
    regularPage_->applyWindowSettings(window);
    scriptPage_->applyWindowSettings(window);
    multiPage_->applyWindowSettings(window);
    scriptPage_->setSelDown(Settings.options.SelDown);
}

void TFormMain::showMacroCommandTree(const QString& expansion) {
    MacroCommandTree commands;
    for (const GroupTreeGroup& group : groupTree(GroupTreeKind::Macro).groups()) {
        MacroCommandGroup shown{group.text, {}};
        for (const GroupTreeItem& item : group.items)
            shown.items.append(item.text);
        commands.append(shown);
    }
    macroPage_->setCommandTree(commands, expansion);
}

void TFormMain::setGroupTree(GroupTreeKind kind, const QList<GroupTreeGroup>& groups) {
    GroupTree& tree = groupTree(kind);
    tree.setGroups(groups);
    if (kind != GroupTreeKind::Macro)
        return;
    // The Macro page shows the new tree now or once it is built.
    if (macroPage_)
        showMacroCommandTree(tree.expansionText());
    else
        Settings.window.MacExpand = tree.expansionText();
}

StartupFiles TFormMain::openFilesAtStart(std::unique_ptr<QProgressDialog>& progress) {
    if (startupFilesRead_.valid())
        return startupFilesRead_.get();

    // The files are opened on a thread of their own while the progress
    // window goes on being drawn; then the readers move it on, one step for
    // each tree and list.
    progress = std::make_unique<QProgressDialog>(QStringLiteral("データファイルを読み込んでいます…"),
                                                 QString(), 0, 0);
    StartupFiles files;
    runBesideProgress(*progress, [&] { files = openStartupFiles(IniPath, DatPath, starterDataFilePath()); });
    progress->setRange(0, GroupTreeKindCount + RegKindCount);
    progress->setValue(0);
    return files;
}

void TFormMain::readDataFile(const StartupFiles& files, QProgressDialog* progress) {
    registeredLists_->setCurrentPages(Settings.pages.CurrentPage);
    auto step = [progress] {
        if (progress)
            progress->setValue(progress->value() + 1);
    };
    DataReadHooks hooks;
    hooks.readGroupTree = [this, step](GroupTreeKind kind, const IniDocument& data,
                                       const QString& expansion) {
        GroupTree& tree = groupTree(kind);
        switch (kind) {
        case GroupTreeKind::Macro:
            ReadMacroTree(data, macroHost(), tree);
            break;
        case GroupTreeKind::Filter:
            ReadFilterTree(data, filterHost(), tree);
            break;
        case GroupTreeKind::Regular:
            ReadRegularTree(data, tree);
            break;
        }
        tree.setExpansionText(expansion);
        step();
    };
    hooks.readRegisteredList = [this, step, &files](int kind, const IniDocument& data,
                                                    const QString& section) {
        if (kind < RegScript && files.lists.at(size_t(kind)).section == section)
            registeredLists_->setRead(kind, files.lists.at(size_t(kind)).items);
        else
            registeredLists_->read(kind, data, section, false);
        step();
    };
    readDataAtStartup(files.data, Settings, hooks);
}

void TFormMain::FormShow() {
    if (CommandLine.isEmpty()) {
        filePage_->OpenFolder(LastFolder, FolderOpenMode::Folder, false, std::move(firstFolderRead_));
    } else if (OpenPaths(CommandLine)) {
        setIdleAction(IdleForeground);
    } else {
        filePage_->OpenFolder(LastFolder, FolderOpenMode::Folder, false);
    }
    FocusAfterOpen();
    activateWindow();
    if (!StartupProblems.isEmpty())
        QTimer::singleShot(0, this, [this] { showMessage(StartupProblems); });
}

bool TFormMain::FormCloseQuery() {
    return !commandsRefused();
}

void TFormMain::collectSettings() {
    WindowSettings& window = Settings.window;
    const bool maximised = windowState() & Qt::WindowMaximized;
    if (maximised) {
        window.setBounds(QRect(RestoredLeft, RestoredTop, RestoredWidth, RestoredHeight));
    } else {
        window.setBounds(geometry());
    }
    window.State = maximised                               ? WindowMaximised
                   : (windowState() & Qt::WindowMinimized) ? WindowMinimised
                                                           : WindowNormal;
    window.Split = PageControlMain->height();
    for (int column = 0; column < int(window.WorkClm.size()); ++column)
        window.WorkClm[size_t(column)] = ListViewWork->columnWidth(column);
    window.FldExc = ListViewWork->folderExclusion();
    if (QSplitter* files = filePage_->SplitterFile; files && !files->sizes().isEmpty())
        window.FileSplit = files->sizes().first();
    for (int column = 0; column < int(window.FileClm.size()); ++column)
        window.FileClm[size_t(column)] = filePage_->ListViewFile->columnWidth(column);
    window.FileFilter = Options.MaskDef ? 0 : filePage_->FilterComboBox->currentIndex();
    window.FileAttrD = filePage_->CheckBoxFileAttrD->isChecked();
    window.FileAttrS = filePage_->CheckBoxFileAttrS->isChecked();
    window.FileAttrH = filePage_->CheckBoxFileAttrH->isChecked();
    window.FileAttrR = filePage_->CheckBoxFileAttrR->isChecked();
    window.FileAttrA = filePage_->CheckBoxFileAttrA->isChecked();
    window.FileSel = filePage_->takeMode();
    // Pages never built leave their settings as they were read.
    if (pagesBuilt_) {
        datePage_->saveSettings(window);
        renamePage_->saveSettings(window, Settings.histories.ExecC);
        macroPage_->collectWindowSettings(window);
        replacePage_->collectWindowSettings(window);
        filterPage_->collectWindowSettings(window);
        regularPage_->collectWindowSettings(window);
        multiPage_->collectWindowSettings(window);
        scriptPage_->collectWindowSettings(window);
    }
    window.LastPage = LastPage;
    // The folder holding an open archive is kept, not the archive.
    const QString shown = fileList().PanelFilePath();
    window.Dir = fileList().isArchive() ? ParentDir(shown) : shown;
    Settings.Folders = recentFolders_.folders();
    // The Macro page's tree shows the macro group tree: its expansion is the
    // page's (collected above).
    window.FilExpand = groupTree(GroupTreeKind::Filter).expansionText();
    window.RegExpand = groupTree(GroupTreeKind::Regular).expansionText();
    Settings.pages.CurrentPage = registeredLists_->currentPages();
    // Only CtrlMouse is written at close, but the writer reads MaskDef as it
    // stands now, not as it was at start-up.
    Settings.options = Options;
}

bool TFormMain::FormClose() {
    collectSettings();
    RegListWriters writers;
    for (int kind = 0; kind < RegKindCount; ++kind) {
        writers[size_t(kind)] = [this, kind](IniDocument& data, const QString& section) {
            return registeredLists_->list(kind).write(data, section);
        };
    }
    // Where the files go: the data folder, else a folder chosen now (or the
    // fallback data folder when the session ends).
    QString folder;
    bool toFallback = false;
    for (;;) {
        const CloseSave result =
            folder.isEmpty()
                ? saveBesideProgress([&] { return saveFilesAtClose(IniPath, Settings, DatPath, writers); })
                : saveFilesInto(folder, writers);
        if (result.saved) {
            QStringList notices;
            if (!result.message.isEmpty())
                notices.append(result.message);
            if (!folder.isEmpty() && !sessionEnding_)
                notices.append(savedElsewhereText(folder, DataDir()));
            // The next start tells where the files of an ended session went.
            QString error;
            if (toFallback && !writeSavedElsewhereNote(folder, QFileInfo(DatPath).absolutePath(), &error))
                notices.append(error);
            reportAtClose(notices.join(QStringLiteral("\n\n")));
            return true;
        }
        if (sessionEnding_) {
            // Nobody is there to answer: the files go to the fallback data
            // folder, and the next start says where they are.
            const QString tried = folder.isEmpty() ? QFileInfo(DatPath).absolutePath() : folder;
            const QString fallback = FallbackDataDir();
            reportAtClose(result.message);
            if (QDir::cleanPath(tried) == QDir::cleanPath(fallback))
                return true;
            folder = fallback;
            toFallback = true;
            continue;
        }
        // The registered lists and the settings changed in this run live
        // only in memory: the window closes only when they are saved or the
        // user says to let them go.
        closeAsking_ = true;
        const FailedSave choice = askFailedSave(result.message);
        closeAsking_ = false;
        // A session that ended while the question was up saves without it.
        if (sessionEnding_)
            continue;
        switch (choice) {
        case FailedSave::Retry:
            break;
        case FailedSave::Elsewhere: {
            // The fallback data folder first: a start that cannot use the
            // program's folder reads its files from there.
            const QString chosen =
                ChooseFolder(this, QStringLiteral("設定ファイルとデータファイルの保存先"), FallbackDataDir());
            if (!chosen.isEmpty()) {
                folder = chosen;
                toFallback = false;
            }
            break;
        }
        case FailedSave::Discard:
            return true;
        case FailedSave::Stay:
            return false;
        }
    }
}

CloseSave TFormMain::saveFilesInto(const QString& folder, const RegListWriters& writers) {
    const QDir to(folder);
    const QString iniPath = to.filePath(QFileInfo(IniPath).fileName());
    const QString datPath = to.filePath(QFileInfo(DatPath).fileName());
    // The new place starts from copies of the files, so that what lives
    // only in them (the other register pages, what the dialogs saved) goes
    // along, and the registered scripts with them; a file already there is
    // written into, not replaced. Every shown list is written there in full.
    // Only regular files are copied: a FIFO or a device in a file's place
    // would hold the copy up for ever or fill the disk.
    if (!QFileInfo::exists(iniPath))
        FileSystem::copyFile(IniPath, iniPath);
    if (!QFileInfo::exists(datPath))
        FileSystem::copyFile(DatPath, datPath);
    const QDir from(QFileInfo(DatPath).absolutePath());
    if (from != to) {
        for (const QString& script : from.entryList({QStringLiteral("*.vbs")}, QDir::Files)) {
            if (!QFileInfo::exists(to.filePath(script)))
                FileSystem::copyFile(from.filePath(script), to.filePath(script));
        }
    }
    for (int kind = 0; kind < RegKindCount; ++kind)
        registeredLists_->list(kind).setChanged(true);
    return saveBesideProgress([&] { return saveFilesAtClose(iniPath, Settings, datPath, writers); });
}

CloseSave TFormMain::saveBesideProgress(const std::function<CloseSave()>& save) {
    if (QFileInfo(DatPath).size() < LargeDataFile)
        return save();
    // As at start: the files are saved beside the progress window.
    savingAtClose_ = true;
    QProgressDialog progress(QStringLiteral("データファイルを保存しています…"), QString(), 0, 0);
    CloseSave result;
    runBesideProgress(progress, [&] { result = save(); });
    savingAtClose_ = false;
    return result;
}

void TFormMain::reportAtClose(const QString& text) {
    if (text.isEmpty())
        return;
    if (sessionEnding_)
        std::fprintf(stderr, "KALDRO: %s\n", qUtf8Printable(text));
    else
        showMessage(text);
}

void TFormMain::EndSession() {
    if (sessionEnding_)
        return;
    sessionEnding_ = true;
    sessionEndTimer_.setInterval(20);
    connect(&sessionEndTimer_, &QTimer::timeout, this, &TFormMain::continueSessionEnd);
    sessionEndTimer_.start();
    continueSessionEnd();
}

void TFormMain::continueSessionEnd() {
    // The close is saving beside its progress window.
    if (savingAtClose_)
        return;
    if (!isVisible() || destroyed_) {
        sessionEndTimer_.stop();
        QCoreApplication::quit();
        return;
    }
    // A take, a check or a run stops at its next entry (a run only where it
    // leaves no file under a temporary name); an external program is
    // waited for.
    if (busy_.isBusy()) {
        busy_.requestStop();
        return;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A message box without a way out ignores close().
        if (!modal->close())
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
        return;
    }
    if (externalTools_->ExternalRunning() || !KaldroApplication::atOuterLevel())
        return;
    sessionEndTimer_.stop();
    if (close())
        QCoreApplication::quit();
    else
        sessionEndTimer_.start();
}

TFormMain::FailedSave TFormMain::askFailedSave(const QString& problems) {
    QMessageBox box(QMessageBox::Warning, ProgramTitle.toString(),
                    problems + QStringLiteral("\n\n登録した項目と変更した設定はまだ保存されていません。"),
                    QMessageBox::NoButton, this);
    QPushButton* retry = box.addButton(QStringLiteral("再試行(&R)"), QMessageBox::AcceptRole);
    QPushButton* elsewhere = box.addButton(QStringLiteral("別の場所に保存(&S)..."), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("保存せずに終了(&D)"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == retry)
        return FailedSave::Retry;
    if (box.clickedButton() == elsewhere)
        return FailedSave::Elsewhere;
    if (box.clickedButton() == discard)
        return FailedSave::Discard;
    return FailedSave::Stay;
}

void TFormMain::showMessage(const QString& text) {
    if (MessageReporter) {
        MessageReporter(text);
        return;
    }
    QMessageBox::warning(this, ProgramTitle.toString(), text);
}

void TFormMain::ShowHelp(QWidget* window) {
    // A dialog may be closed by the time the opener has failed: the message
    // then goes over the main window.
    const QPointer<QWidget> over = window;
    ShowHelpTopic(window == this ? HelpContext : WindowHelpContext(window), this,
                  [this, over](const QString& problem) {
                      if (MessageReporter || !over || over == this)
                          showMessage(problem);
                      else
                          QMessageBox::warning(over, ProgramTitle.toString(), problem);
                  });
}

void TFormMain::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    idleTimer_.stop();
    fileList().FileListClear(false);
    workList().WorkClear(false);
    dtatList().DtatClear(false);
    execList().ExecClear(false);
    arcHost().ArcFree();
    macroHost().MacroFree(false);
    replaceConverter().ReplaceFree(false);
    filterHost().FilterFree(false);
    // Hand-overs that never got their turn are let go, so that their
    // senders do not wait.
    for (PendingOpen& open : pending_) {
        if (open.reply)
            open.reply->close();
    }
    pending_.clear();
}

void TFormMain::setVisible(bool visible) {
    if (visible && !shown_ && CommandLine.isEmpty() && !firstFolderRead_)
        firstFolderRead_ = filePage_->ReadFolderAhead(LastFolder);
    QMainWindow::setVisible(visible);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (closeAsking_ || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

// --- pages -------------------------------------------------------------------

QWidget* TFormMain::pageButton(int page) const {
    switch (page) {
    case PageMacro:
        return ButtonMac;
    case PageReplace:
        return ButtonRep;
    case PageFilter:
        return ButtonFil;
    case PageRegular:
        return ButtonReg;
    case PageScript:
        return ButtonScr;
    case PageMulti:
        return ButtonMlt;
    default:
        return nullptr;
    }
}

QAbstractItemView* TFormMain::pageRegisteredList(int page) const {
    if (ConversionPage* conversion = conversionPage(page))
        return conversion->registeredList();
    return page == PageMulti ? TreeViewMltR : nullptr;
}

void TFormMain::PageControlMainChange(QObject* sender) {
    const int page = PageControlMain->currentIndex();
    if (QWidget* sheet = PageControlMain->currentWidget())
        HelpContext = sheet->property("helpContext").toInt();
    if (sender) {
        FocusPageControl();
        if (page >= PageMacro && page <= PageScript)
            LastPage = page;
    }
    if (page == PageFile || page >= PageMulti) {
        MenuRec_Add->setEnabled(false);
        MenuRec_Update->setEnabled(false);
        const bool multi = page == PageMulti;
        MenuRec_Copy->setEnabled(multi);
        MenuRec_Paste->setEnabled(multi);
        MenuRec_Editor->setEnabled(multi);
        return;
    }
    MenuRec_Add->setEnabled(true);
    MenuRec_Update->setEnabled(ListViewMlt && ListViewMlt->selectionModel() &&
                               ListViewMlt->selectionModel()->hasSelection());
    MenuRec_Copy->setEnabled(true);
    MenuRec_Paste->setEnabled(true);
    MenuRec_Editor->setEnabled(true);

    if (ConversionPage* conversion = conversionPage(page)) {
        // Preview state, the selected entry's current name in the sample,
        // and the page's input-change handler (which enables the button).
        const int selected = selectedWorkIndex();
        conversion->resetToPreview(selected >= 0 ? workList().currentName(selected) : QString());
        conversion->inputChange(sender);
    }
}

void TFormMain::FocusPageControl() {
    const int page = PageControlMain->currentIndex();
    switch (page) {
    case PageFile:
        filePage_->DirectoryTreeView->setFocus(Qt::OtherFocusReason);
        return;
    case PageMacro:
    case PageReplace:
    case PageFilter:
    case PageRegular:
    case PageScript:
    case PageMulti: {
        QWidget* button = pageButton(page);
        if (button && FocusButton(button, ctrlMouse()))
            return;
        QAbstractItemView* list = pageRegisteredList(page);
        if (auto* tree = qobject_cast<QTreeView*>(list); tree && page >= PageScript)
            FocusTree(tree, ctrlMouse());
        else if (list)
            FocusList(list, ctrlMouse());
        else if (page == PageScript)
            RichEditScr->setFocus(Qt::OtherFocusReason);
        return;
    }
    case PagePropaty:
        if (ListViewDTAT && ListViewDTAT->model() && ListViewDTAT->model()->rowCount() == 0 &&
            ButtonDTATSel && ButtonDTATSel->isEnabled())
            FocusButton(ButtonDTATSel, ctrlMouse());
        else if (ListViewDTAT)
            ListViewDTAT->setFocus(Qt::OtherFocusReason);
        return;
    case PageRename:
        if (ButtonExeCheck) {
            // A passed check whose result is still shown is cleared first.
            if (session_->checkIsCurrent())
                renamePage_->ButtonExeCheckClick(nullptr);
            FocusButton(ButtonExeCheck, ctrlMouse());
        }
        return;
    default:
        return;
    }
}

void TFormMain::ShowWorkCount(const QString& text) {
    ShowWorkCount(text, workList().WorkCheckedCount(), workList().count());
}

void TFormMain::ShowWorkCount(const QString& text, int checked, int total) {
    StatusBar->ShowWorkCount(checked, total);
    if (!text.isEmpty())
        session_->setWorkSource(text, session_->ArchiveFlag());
    UpdateMltButtonEnabled();
    emit dateTakeInInvalidated();
}

// --- conversion steps --------------------------------------------------------

StepResult TFormMain::ApplyStep(int kind) {
    ListViewWork->CommitOpenEditor();
    return stepApplied(kind, session_->ApplyStep(kind));
}

StepResult TFormMain::ApplyStep(const ConvertStep& step) {
    ListViewWork->CommitOpenEditor();
    return stepApplied(EngineSession::ConversionKindOf(step), session_->ApplyStep(step));
}

StepResult TFormMain::stepApplied(int kind, const StepResult& result) {
    ListViewWork->viewport()->update();
    if (kind == ckScript || kind == ckScriptBatch) {
        if (const ScriptError& error = scriptConverter().lastError(); error.Number != 0)
            ScriptControlError(error);
    }
    return result;
}

bool TFormMain::InCombinedRun() const {
    return session_->driver().InCombinedRun();
}

void TFormMain::ScriptControlError(const ScriptError& error) {
    if (PageControlMain->currentIndex() != PageScript)
        return;
    scriptPage_->PanelScriptMsg->setText(QStringLiteral("NG : ") +
                                         QString::fromStdU16String(error.Description));
    // The caret goes to the error's column on its line (lines count from 1).
    const QTextDocument* document = RichEditScr->document();
    const QTextBlock line = document->findBlockByNumber(std::max(0, error.Line - 1));
    QTextCursor caret = RichEditScr->textCursor();
    caret.setPosition(std::min(line.position() + std::max(0, error.Column), document->characterCount() - 1));
    RichEditScr->setTextCursor(caret);
    RichEditScr->setFocus(Qt::OtherFocusReason);
}

// --- the one-shot idle action -----------------------------------------------

void TFormMain::setIdleAction(int action) {
    IdleAction = action;
    idleTimer_.start();
}

void TFormMain::ApplicationEventsIdle() {
    idleTimer_.stop();
    const int action = IdleAction;
    IdleAction = IdleNone;
    switch (action) {
    case IdleForeground:
        ForceForeground(this);
        break;
    case IdleFileCount:
        filePage_->showFileCount();
        break;
    case IdleFocusPage:
        FocusPageControl();
        break;
    default:
        break;
    }
}

// --- window bounds -----------------------------------------------------------

void TFormMain::ApplyWindowBounds(int top, int left, int height, int width, int state) {
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    // A window stored on a screen that is gone comes back on a visible one.
    const QRect bounds = placeOnScreens(
        QRect(left, top, std::max(width, MinimumWidth), std::max(height, MinimumHeight)), screens);
    RestoredTop = bounds.top();
    RestoredLeft = bounds.left();
    RestoredHeight = bounds.height();
    RestoredWidth = bounds.width();
    setGeometry(bounds);
    if (state == WindowMaximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}
