// The main window driven for real on the offscreen platform: start-up and
// shut-down, the settings it keeps, its shortcuts, dropped files, and paths
// handed over by a second start of the built program.

#include "engine/plugins/filterhost.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/take/worktake.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"
#include "mainwindow/singleinstance.h"
#include "pages/checklistview.h"
#include "pages/datepage.h"
#include "pages/filterpage.h"
#include "pages/macropage.h"
#include "pages/regularpage.h"
#include "pages/renamepage.h"
#include "pages/scriptpage.h"
#include "pages/steprecorder.h"
#include "tests/support/formcontrols.h"
#include "views/filepage.h"
#include "views/filepagemodel.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/scriptedit.h"
#include "widgets/statusprogressbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <zip.h>

#include <csignal>

namespace {

// Upper bound in milliseconds for waits on child processes and on the handover socket file. At
// 30000 this is thirty seconds, so a slow start of the built program does not fail a test.
constexpr int ProcessTimeoutMs = 30000;

// The path is put together when this file is compiled, by joining the build's KALDRO_BIN_DIR macro
// with the program name. The signal test copies this file, and each second start runs it.
QString program() {
    return QStringLiteral(KALDRO_BIN_DIR "/KALDRO");
}

// Creates the file, or empties an existing one, and leaves one byte in it. A failed open fails the
// test but returns only from this helper, so the calling test goes on with a missing file.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

// The names of the work list's entries, in order.
QStringList workPaths(TFormMain& form) {
    // The order is the work list's own, so a comparison against a one-entry list also proves that
    // nothing else was added.
    QStringList paths;
    for (const auto& entry : form.workList().WorkList())
        paths.append(entry->path);
    return paths;
}

// Imitates a file drag from outside the program: a drag-enter and then a drop, both at the
// target's centre and both offering a copy. If the enter is refused, QVERIFY returns from this
// helper before the drop is sent. The stack-held mime data outlives both calls because sendEvent
// is synchronous.
void sendDrop(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // The point is in the target's own coordinates, which is what the drag events expect for a
    // widget receiver.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A window that does not accept the enter would ignore the drop, so the check stops here and
    // does not send a drop that could never arrive.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The key goes where the user's key would: to the window's focused control.
void pressKey(TFormMain& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Falls back to the window itself when nothing has focus, for example before any control was
    // clicked. keyClick sends both the press and the release.
    QWidget* focus = form.focusWidget();
    QTest::keyClick(focus ? focus : &form, key, modifiers);
}

} // namespace

// QTest runs init before each private slot and cleanup after it. Each slot therefore starts with a
// fresh program folder, runtime folder and file folder, and no lock or server. A slot ending in
// _data supplies rows to the slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startAndClose();
    void terminationSignalSavesTheSession_data();
    void terminationSignalSavesTheSession();
    void settingsKeptBetweenRuns();
    void pagesNeverShownKeepTheirSettings();
    void pagesAreBuiltForTheirShortcutsAndMenus();
    void damagedDataFileIsKeptAsideAndTheUserToldOnce();
    void maximisedBoundsKept();
    void windowComesBackOnScreen();
    void shortcutsSeeKeysFirst();
    void shortcutsRefusedWhileBusy();
    void enterTakesFromTheFocusedButton();
    void helpKeyOpensHelpFile();
    void dropSelectsOnlyInOwnFolder();
    void droppedLongPathIsWhole();
    void dropWhileBusyIsQueued();
    void modalWindowHoldsHandOversAndDrops();
    void dropsAreCopiesOrLinksNeverMoves();
    void columnWidthsOfAFreshStartFitTheirTexts();
    void aFreshStartShowsEveryTabAndText();
    void droppedFolderInSubfolderMode();
    void shiftOpensFolderOrArchive();
    void closeRefusedWhileBusy();
    void sampleShowsTopmostSelectedRow();
    void takeClearsDateTakeIn();
    void inputDuringATakeChangesNeitherTheListingNorTheWorkList();
    void sortResetsExecuteButton();
    void stepAddsOneLevel();
    void filterStepSplitsWordsAtTheDelimiterOption();
    void refusedPluginIsReportedAtStartUp();
    void scriptErrorShowsOnTheScriptPageOnly();
    void renamePageClearsOnlyACurrentCheck();
    void secondInstanceHandsOver();
    void secondInstanceWithoutArguments();
    void secondInstanceWaitsWhileBusy();
    void secondInstanceRetriesWhileFirstStarts();
    void secondInstanceNobodyTakesFails();

private:
    // Builds and shows a window with the given command line. It returns null when the window never
    // becomes exposed, which callers check with QVERIFY(form).
    std::unique_ptr<TFormMain> startWindow(const QStringList& commandLine = {});
    // Holds the lock and listens as the first instance would.
    void becomeFirstInstance(TFormMain& form, bool listen = true);
    // stderr goes to the test's own unless `readErrors` keeps it for reading.
    std::unique_ptr<QProcess> startSecond(const QStringList& arguments, const QString& folder,
                                          bool readErrors = false);

    // Stands in for the program's own folder through setExeDirOverride. The settings file, the
    // data file, plugins and the help folder are looked up here.
    std::optional<QTemporaryDir> exeDir_;
    // Handed to XDG_RUNTIME_DIR. The single-instance lock and the handover socket are made in it.
    std::optional<QTemporaryDir> runtime_;
    // Holds the files and folders that the tests open, drop or hand over.
    std::optional<QTemporaryDir> files_;
    // Only set by becomeFirstInstance or by the failing-handover test. While it is held, a second
    // start of the program finds an instance already running.
    std::unique_ptr<QLockFile> lock_;
    // Receives paths from a second start and passes them to the window's WMCopyData, as the
    // running program's own server would.
    std::unique_ptr<HandoverServer> server_;
};

void MainWindowTest::init() {
    // emplace creates a new temporary folder each time, and the optional lets cleanup delete it
    // between tests.
    exeDir_.emplace();
    runtime_.emplace();
    files_.emplace();
    QVERIFY(exeDir_->isValid() && runtime_->isValid() && files_->isValid());
    // The program's folder is writable: the settings live there.
    setExeDirOverride(exeDir_->path());
    // Set in the test process too, so that SingleInstanceFolder and SingleInstanceLockPath resolve
    // inside runtime_ here, just as they do in a started second instance.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
}

// The order matters: the server and the lock go first, while their folder still exists. The
// override is cleared before its folder is removed, so no later code is pointed at a deleted
// folder.
void MainWindowTest::cleanup() {
    server_.reset();
    lock_.reset();
    setExeDirOverride(QString());
    files_.reset();
    runtime_.reset();
    exeDir_.reset();
}

std::unique_ptr<TFormMain> MainWindowTest::startWindow(const QStringList& commandLine) {
    // The window reads its settings and data files from exeDir_ while it is being constructed, so
    // init must already have set the override.
    auto form = std::make_unique<TFormMain>(commandLine);
    // Any message box the window would raise fails the current test. Tests that expect a notice
    // replace this reporter with one that collects the text. QFAIL here returns only from the
    // lambda.
    form->MessageReporter = [](const QString& text) { QFAIL(qPrintable(text)); };
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

// Takes the single-instance lock and starts a HandoverServer wired to the window. With listen
// false, the lock is held but no socket exists yet, which is the state of a first instance that is
// still starting.
void MainWindowTest::becomeFirstInstance(TFormMain& form, bool listen) {
    // Confirms that the program computes the same folder that the test will lock, or the second
    // start would look somewhere else.
    QCOMPARE(SingleInstanceFolder(), runtime_->path());
    lock_ = std::make_unique<QLockFile>(SingleInstanceLockPath(runtime_->path()));
    // A zero timeout makes the attempt fail at once if another holder has the lock, instead of
    // waiting for it.
    QVERIFY(lock_->tryLock(0));
    server_ = std::make_unique<HandoverServer>();
    // Paths handed over reach the window through the same slot that the real program uses.
    connect(server_.get(), &HandoverServer::handover, &form, &TFormMain::WMCopyData);
    if (listen)
        QVERIFY2(server_->listen(runtime_->path()), qPrintable(server_->errorString()));
}

// Runs the built program as a second start in the given folder, with the same runtime folder as
// the test. It finds the lock held and must hand its arguments over and exit.
std::unique_ptr<QProcess> MainWindowTest::startSecond(const QStringList& arguments, const QString& folder,
                                                      bool readErrors) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    // The second start needs no display: any platform name will do.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    // With both display variables gone and an unknown platform name, the second start cannot open
    // any window. Its exit code alone shows whether the handover worked.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process->setProcessEnvironment(environment);
    // Relative arguments are resolved against this folder, as secondInstanceHandsOver relies on.
    process->setWorkingDirectory(folder);
    // SeparateChannels keeps stderr in the QProcess for readAllStandardError.
    // ForwardedErrorChannel sends it to the test's own stderr.
    process->setProcessChannelMode(readErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process->start(program(), arguments);
    return process;
}

// Four rows: three termination signals with a writable program folder, and SIGTERM once more where
// saving in the program folder fails.
void MainWindowTest::terminationSignalSavesTheSession_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("programFolderFails");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    // The settings file cannot be saved in the program's folder (and the
    // start says so in a message box, left open): it goes to the fallback
    // folder without a question.
    QTest::newRow("SIGTERM, save fails") << int(SIGTERM) << true;
}

// The real program, started from a copy of its folder on a folder of the
// command line, ended by a signal as a desktop ends it: it writes its files
// as its Exit command does.
void MainWindowTest::terminationSignalSavesTheSession() {
    // The test runs in a fresh tree instead of exeDir_, because a real process reads no override
    // set in this one.
    QFETCH(int, signalNumber);
    QFETCH(bool, programFolderFails);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir top(root.path());
    // bin holds the program copy and its settings, run is the runtime folder, config is
    // XDG_CONFIG_HOME, and work is the folder opened on the command line.
    for (const char* folder : {"bin", "run", "config", "work"})
        QVERIFY(top.mkdir(QLatin1StringView(folder)));
    // Owner-only access matches the mode 0700 that the XDG base directory spec requires of a
    // runtime folder.
    QVERIFY(QFile::setPermissions(top.filePath(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString exe = top.filePath(QStringLiteral("bin/KALDRO"));
    // The copy makes bin the program's folder. The settings are looked for and saved next to the
    // executable, here under the temporary root rather than in the build tree.
    QVERIFY(QFile::copy(program(), exe));
    const QString work = top.filePath(QStringLiteral("work"));
    touch(top.filePath(QStringLiteral("work/a.txt")));
    // A folder on the command line is opened as such (not shown in its
    // parent) with this option.
    {
        // The file is written before the start, with a version entry and ArcDirOpen, so the
        // program reads it as its settings on the first run.
        IniDocument ini;
        ini.writeInteger(QStringLiteral("Version"), QStringLiteral("No"), 52);
        ini.writeBool(QStringLiteral("Option"), QStringLiteral("ArcDirOpen"), true);
        QVERIFY(ini.save(top.filePath(QStringLiteral("bin/KALDRO.ini"))));
    }
    // Only in the failing row: a folder is put at bin/KALDRO.ini.___, and the checks below then
    // expect the settings under config instead.
    if (programFolderFails)
        QVERIFY(top.mkdir(QStringLiteral("bin/KALDRO.ini.___")));

    QProcess kaldro;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three variables point the child at the temporary tree: its lock and socket at run, its
    // fallback settings at config, and its window at the offscreen platform.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), top.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), top.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kaldro.setProcessEnvironment(environment);
    // The child's stdout and stderr both go to the test's own, so a failure can be read in the
    // test log.
    kaldro.setProcessChannelMode(QProcess::ForwardedChannels);
    kaldro.start(exe, {work});
    QVERIFY(kaldro.waitForStarted(ProcessTimeoutMs));
    // Later starts can reach it once it is up: the signals are taken by then.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(HandoverSocketPath(top.filePath(QStringLiteral("run")))),
                             ProcessTimeoutMs);
    // kill returns 0 when the signal was delivered. The pid_t cast matches the qint64 that
    // processId gives.
    QCOMPARE(::kill(pid_t(kaldro.processId()), signalNumber), 0);
    QVERIFY(kaldro.waitForFinished(ProcessTimeoutMs));
    // A process killed by an unhandled signal gives CrashExit. A normal exit with code 0 shows the
    // program caught the signal and closed as its Exit command does.
    QCOMPARE(kaldro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kaldro.exitCode(), 0);

    // Failing row: the settings file is expected in config/KALDRO. Otherwise it is expected back
    // in bin, overwriting the file written above.
    const QString saved = programFolderFails ? top.filePath(QStringLiteral("config/KALDRO/KALDRO.ini"))
                                             : top.filePath(QStringLiteral("bin/KALDRO.ini"));
    IniDocument ini;
    QVERIFY(ini.load(saved));
    // The folder named on the command line was opened and is stored, escaped, under Window/Dir.
    QCOMPARE(UnescapeText(ini.readString(QStringLiteral("Window"), QStringLiteral("Dir"))), work);
    // KALDRO.saved in the fallback folder appears only when the program folder could not take the
    // settings.
    QCOMPARE(QFile::exists(top.filePath(QStringLiteral("config/KALDRO/KALDRO.saved"))), programFolderFails);
}

// A first start with no stored settings: the title, the nine page tabs and their help numbers, an
// empty status count, a hidden Cancel item, the minimum size, and a settings file written on
// close.
void MainWindowTest::startAndClose() {
    auto form = startWindow();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("KALDRO"));

    const QStringList captions{
        QStringLiteral("ファイル選択"), QStringLiteral("  マクロ  "), QStringLiteral(" 置  換 "),
        QStringLiteral(" フィルタ "),   QStringLiteral("正規表現"),   QStringLiteral("スクリプト"),
        QStringLiteral("複合処理"),     QStringLiteral("日時/属性"),  QStringLiteral("リネーム実行")};
    // The captions include their spaces. The count and every text must match exactly.
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->count(), captions.size());
    for (int page = 0; page < captions.size(); ++page) {
        QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->tabText(page), captions[page]);
        formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(page);
        // Each page sets its own help context when it becomes current, 302 plus its index: page 0
        // gives 302 and page 8 gives 310.
        QCOMPARE(form->HelpContext, 302 + page);
    }
    // The first status panel shows checked entries over all entries. It reads "2/2" and later
    // "1/2" in stepAddsOneLevel, and "0/0" here with an empty work list.
    QCOMPARE(formControl<WorkStatusBar>(*form, "StatusBar")->panel(0)->text(), QStringLiteral("0/0"));
    // Cancel is shown only while the window is busy, as shortcutsRefusedWhileBusy confirms.
    QVERIFY(!formControl<QAction>(*form, "MenuCancel")->isVisible());
    // Tested as lower bounds, so the style may make the minimum larger but never smaller than 580
    // by 375.
    QVERIFY(form->minimumWidth() >= 580 && form->minimumHeight() >= 375);
    // Nothing stored yet: the File page shows the program's folder.
    QCOMPARE(form->fileList().PanelFilePath(), exeDir_->path());

    QVERIFY(form->close());
    QFile settings(QDir(exeDir_->path()).filePath(QStringLiteral("KALDRO.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Closing writes the settings file, and its first two bytes are the UTF-16 little-endian
    // byte-order mark.
    QCOMPARE(settings.read(2), QByteArray("\xFF\xFE"));
}

void MainWindowTest::settingsKeptBetweenRuns() {
    // A subfolder of files_, so the stored folder differs from the program's folder that a fresh
    // start shows.
    const QString folder = QDir(files_->path()).filePath(QStringLiteral("shown"));
    QVERIFY(QDir().mkpath(folder));
    {
        auto form = startWindow();
        QVERIFY(form);
        // The folder is passed with a trailing slash. The stored LastFolder and the panel path are
        // later compared without one.
        form->filePage()->OpenFolder(folder + u'/', FolderOpenMode::Folder, false);
        pressKey(*form, Qt::Key_F7); // the Filter page, switched by the user
        // Pages are numbered from the File page at 0, so F7 leads to index 3.
        QCOMPARE(form->LastPage, 3);
        formControl<WorkListView>(*form, "ListViewWork")->setColumnWidth(2, 321);
        // The splitter's first two panes share their total. With sizes 300 and 400, the new sizes
        // become 200 and 500, and the page control above takes exactly 200.
        const QList<int> sizes = formControl<QSplitter>(*form, "SplitterMain")->sizes();
        formControl<QSplitter>(*form, "SplitterMain")->setSizes({200, sizes[0] + sizes[1] - 200});
        QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->height(), 200);
        form->filePage()->CheckBoxFileAttrS->setChecked(true);
        form->filePage()->setTakeMode(1);
        // The menu item is the way the user sets this option. The second run checks both the
        // option field and the item's state.
        formControl<QAction>(*form, "MenuSetup_CtrlMouse")->setChecked(true);
        QVERIFY(form->close());
    }
    // A new window built from the settings the first one saved on close.
    auto form = startWindow();
    QVERIFY(form);
    QCOMPARE(form->LastPage, 3);
    // LastFolder has no trailing slash, although the folder was opened with one.
    QCOMPARE(form->LastFolder, folder);
    QCOMPARE(form->fileList().PanelFilePath(), folder);
    QCOMPARE(formControl<WorkListView>(*form, "ListViewWork")->columnWidth(2), 321);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->height(), 200);
    QVERIFY(form->filePage()->CheckBoxFileAttrS->isChecked());
    QCOMPARE(form->filePage()->takeMode(), 1);
    QVERIFY(form->Options.CtrlMouse);
    QVERIFY(formControl<QAction>(*form, "MenuSetup_CtrlMouse")->isChecked());
}

void MainWindowTest::pagesNeverShownKeepTheirSettings() {
    // Each page's setting set to what its default is not.
    bool macroParam = false, filterMulti = false, substitution = false, archiveSort = false;
    {
        auto form = startWindow();
        QVERIFY(form);
        // Pages other than the File page are built lazily. Reaching their controls through these
        // accessors must not count as building them.
        QVERIFY(!form->pagesBuilt());
        // Each setting is read and then inverted, so the test checks a real change whatever the
        // default is.
        macroParam = !form->macroPage()->CheckBoxMacParam->isChecked();
        form->macroPage()->CheckBoxMacParam->setChecked(macroParam);
        filterMulti = !form->filterPage()->CheckBoxFilMulti->isChecked();
        form->filterPage()->CheckBoxFilMulti->setChecked(filterMulti);
        substitution = !form->regularPage()->RadioButtonRegS->isChecked();
        (substitution ? form->regularPage()->RadioButtonRegS : form->regularPage()->RadioButtonRegTr)
            ->setChecked(true);
        archiveSort = !form->renamePage()->CheckBoxExeSort->isChecked();
        form->renamePage()->CheckBoxExeSort->setChecked(archiveSort);
        // Column 1 of the date and attribute list is given a width that is unlikely to be any
        // default.
        form->datePage()->ListViewDTAT->setColumnWidth(1, 123);
        QVERIFY(form->close());
    }
    {
        // Only the File page is shown: the others are never built, and
        // their settings go back to the file as they were read.
        auto form = startWindow();
        QVERIFY(form);
        QVERIFY(form->close());
        // Still false after close: this second run saves settings for pages it never built, and
        // they must come back unchanged.
        QVERIFY(!form->pagesBuilt());
    }
    // A third run reads what the second run wrote and must find the first run's values.
    auto form = startWindow();
    QVERIFY(form);
    QCOMPARE(form->macroPage()->CheckBoxMacParam->isChecked(), macroParam);
    QCOMPARE(form->filterPage()->CheckBoxFilMulti->isChecked(), filterMulti);
    QCOMPARE(form->regularPage()->RadioButtonRegS->isChecked(), substitution);
    QCOMPARE(form->renamePage()->CheckBoxExeSort->isChecked(), archiveSort);
    QCOMPARE(form->datePage()->ListViewDTAT->columnWidth(1), 123);
}

// A shortcut to an unbuilt page must build and lay it out before it is shown and focused. A menu
// item that works on an unbuilt page must build it without switching to it.
void MainWindowTest::pagesAreBuiltForTheirShortcutsAndMenus() {
    {
        // F12 shows the Rename page at once, laid out, its check button focused.
        auto form = startWindow();
        QVERIFY(form);
        QVERIFY(!form->pagesBuilt());
        pressKey(*form, Qt::Key_F12);
        // Index 8 is the last tab, the Rename page.
        QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 8);
        QPushButton* check = form->renamePage()->ButtonExeCheck;
        QVERIFY(check->isVisible());
        // A positive size shows the page was laid out before it was shown, not only created.
        QVERIFY(check->width() > 0 && check->height() > 0);
        QCOMPARE(form->focusWidget(), static_cast<QWidget*>(check));
    }
    // The Rec menu's start item on the File page starts the recorder of
    // the Multi page, which is not built yet.
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(!form->pagesBuilt());
    // Triggered directly, as the menu would trigger it, while the File page is current.
    formControl<QAction>(*form, "MenuRec_Start")->trigger();
    QVERIFY(form->recorder().isRecording());
    // The recorder is running but the File page stays current: building a page did not switch to
    // it.
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
}

// A data file of non-settings bytes must be renamed to a .bak copy beside it, reported in one
// notice naming that copy, and replaced by a fresh data file.
void MainWindowTest::damagedDataFileIsKeptAsideAndTheUserToldOnce() {
    const QDir exe(exeDir_->path());
    QByteArray noise;
    // 3000 bytes from a fixed formula in 0..250, so the kept copy can be compared byte for byte.
    // For example, i = 0 gives 13 and i = 1 gives 7932 % 251 = 151.
    for (int i = 0; i < 3000; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    {
        QFile data(exe.filePath(QStringLiteral("KALDRO.dat")));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(noise);
    }
    QStringList notices;
    {
        // Built directly instead of through startWindow, because its reporter would fail the test
        // at the expected notice.
        TFormMain form;
        form.MessageReporter = [&notices](const QString& text) { notices.append(text); };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Waits, within QTRY's default timeout, for the notice that arrives after the window is
        // shown.
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY(form.close());
    }
    // Still one after closing: saving did not report the damage again.
    QCOMPARE(notices.size(), 1);
    // The pattern matches the .bak copy whatever its middle part is, and exactly one copy must
    // exist.
    const QStringList kept = exe.entryList({QStringLiteral("KALDRO.dat.*.bak")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(notices.first().contains(exe.filePath(kept.first())), qPrintable(notices.first()));
    QFile keptFile(exe.filePath(kept.first()));
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    // The kept copy holds the original bytes unchanged.
    QCOMPARE(keptFile.readAll(), noise);
    IniDocument data;
    QVERIFY(data.load(exe.filePath(QStringLiteral("KALDRO.dat"))));
    // The new data file loads and has a Version section.
    QVERIFY(data.sectionExists(QStringLiteral("Version")));
}

void MainWindowTest::maximisedBoundsKept() {
    {
        auto form = startWindow();
        QVERIFY(form);
        // QTRY waits for the platform to apply the geometry before the window is maximised.
        form->setGeometry(60, 70, 640, 420);
        QTRY_COMPARE(form->geometry(), QRect(60, 70, 640, 420));
        form->setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(form->isMaximized());
        // The restored bounds are kept separate from the maximised geometry and still hold the
        // size set before maximising.
        QCOMPARE(QRect(form->RestoredLeft, form->RestoredTop, form->RestoredWidth, form->RestoredHeight),
                 QRect(60, 70, 640, 420));
        QVERIFY(form->close());
    }
    IniDocument settings;
    QVERIFY(settings.load(QDir(exeDir_->path()).filePath(QStringLiteral("KALDRO.ini"))));
    // The stored state is 2 in this maximised case. Left holds the restored bounds, not the
    // maximised ones.
    QCOMPARE(settings.readInteger(QStringLiteral("Window"), QStringLiteral("State"), -1), 2);
    QCOMPARE(settings.readInteger(QStringLiteral("Window"), QStringLiteral("Left"), -1), 60);

    // Construction alone reads the settings, so the window need not be shown to check the restored
    // bounds and the maximised state.
    auto form = std::make_unique<TFormMain>();
    QCOMPARE(QRect(form->RestoredLeft, form->RestoredTop, form->RestoredWidth, form->RestoredHeight),
             QRect(60, 70, 640, 420));
    QVERIFY(form->windowState() & Qt::WindowMaximized);
}

void MainWindowTest::windowComesBackOnScreen() {
    {
        auto form = startWindow();
        QVERIFY(form);
        // A position far outside any offscreen screen, stored when the window closes.
        form->setGeometry(9000, 7000, 640, 420);
        QVERIFY(form->close());
    }
    // The next window must move the stored bounds back onto a screen while it is being
    // constructed.
    auto form = std::make_unique<TFormMain>();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On failure the message gives the position that was used.
    QVERIFY2(screen.intersects(form->geometry()),
             qPrintable(QStringLiteral("%1,%2").arg(form->x()).arg(form->y())));
}

// Keys sent to a focused control, here the folder tree, must still reach the window's shortcuts.
// The test covers F2, page keys, Alt+Right and F4 in turn.
void MainWindowTest::shortcutsSeeKeysFirst() {
    auto form = startWindow();
    QVERIFY(form);
    QTreeWidget* tree = form->filePage()->DirectoryTreeView;
    tree->setFocus();
    QCOMPARE(form->focusWidget(), tree);

    // F2 moves focus to the work list even though the tree had it.
    pressKey(*form, Qt::Key_F2);
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(formControl<WorkListView>(*form, "ListViewWork")));
    pressKey(*form, Qt::Key_F6);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 2);
    QCOMPARE(form->LastPage, 2);
    // Alt+Right moves to the next page, from 2 to 3.
    pressKey(*form, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 3);
    pressKey(*form, Qt::Key_F12);
    // Alt+Right on the last page stays there at 8 and does not wrap to 0.
    pressKey(*form, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 8);
    // F4 on the File page moves between the tree and the file list.
    pressKey(*form, Qt::Key_F4);
    // From a page other than the File page, F4 first returns to the File page.
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
    tree->setFocus();
    pressKey(*form, Qt::Key_F4);
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(form->filePage()->ListViewFile));
    pressKey(*form, Qt::Key_F4);
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(tree));
}

// Return with focus on the take button presses that button, even when the button is not the dialog
// default, and takes the selected rows.
void MainWindowTest::enterTakesFromTheFocusedButton() {
    const QString file = QDir(files_->path()).filePath(QStringLiteral("a.txt"));
    touch(file);
    auto form = startWindow();
    QVERIFY(form);
    // Focus and key handling need an active window, so the test waits for activation before
    // pressing keys.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->filePage()->OpenFolder(files_->path() + u'/', FolderOpenMode::Folder, false);
    form->filePage()->ListViewFile->selectAll();
    form->filePage()->ButtonFileSel->setFocus();
    // The file list holds only a.txt, so taking all selected rows gives exactly that path.
    pressKey(*form, Qt::Key_Return);
    QCOMPARE(workPaths(*form), QStringList{file});
}

// While the window is busy, page shortcuts are refused and Cancel is shown. Ending the busy state
// restores both.
void MainWindowTest::shortcutsRefusedWhileBusy() {
    auto form = startWindow();
    QVERIFY(form);
    form->filePage()->DirectoryTreeView->setFocus();
    {
        // The guard marks the window busy for as long as it lives, and leaving the block ends the
        // busy state.
        const BusyGuard busy(form->busyState(), BusyLevel::Take);
        pressKey(*form, Qt::Key_F6);
        QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
        QVERIFY(formControl<QAction>(*form, "MenuCancel")->isVisible());
    }
    // The same key works again once the guard is gone.
    pressKey(*form, Qt::Key_F6);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 2);
}

// F1 is answered even while busy. With no help folder in the program folder, the notice names the
// File page's help file.
void MainWindowTest::helpKeyOpensHelpFile() {
    auto form = startWindow();
    QVERIFY(form);
    QStringList notices;
    // Replaces startWindow's failing reporter, because a notice is the expected outcome here.
    form->MessageReporter = [&notices](const QString& text) { notices.append(text); };
    const BusyGuard busy(form->busyState(), BusyLevel::Take);
    pressKey(*form, Qt::Key_F1);
    // No manual beside the program: a notice names the page of the File page.
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().contains(QDir(exeDir_->path()).filePath(QStringLiteral("help/file.html"))));
}

// Of dropped files from two folders, only those in the first path's folder are taken. The drop
// also switches to the File page and opens that folder.
void MainWindowTest::dropSelectsOnlyInOwnFolder() {
    const QDir base(files_->path());
    QVERIFY(base.mkpath(QStringLiteral("A")) && base.mkpath(QStringLiteral("B")));
    for (const char* name : {"A/a.txt", "A/b.txt", "A/c.txt", "B/b.txt"})
        touch(base.filePath(QString::fromLatin1(name)));
    auto form = startWindow();
    QVERIFY(form);
    // The drop arrives while the Filter page is current, so the switch to page 0 below comes from
    // the drop itself.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(3);
    QSignalSpy opened(form.get(), &TFormMain::pathsOpened);

    // The first path's folder is opened; b.txt of folder B names no file of A.
    sendDrop(form.get(),
             {base.filePath(QStringLiteral("A/a.txt")), base.filePath(QStringLiteral("B/b.txt"))});
    // One drop gives one pathsOpened, however many paths it carries.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
    QCOMPARE(form->fileList().PanelFilePath(), base.filePath(QStringLiteral("A")));
    // b.txt exists in both folders, but only A/a.txt is taken. The B path is not mapped onto A's
    // b.txt.
    QCOMPARE(workPaths(*form), QStringList{base.filePath(QStringLiteral("A/a.txt"))});
    QCOMPARE(form->FolderText(), base.filePath(QStringLiteral("A")));
    // Status now reads one checked out of one entry.
    QCOMPARE(formControl<WorkStatusBar>(*form, "StatusBar")->panel(0)->text(), QStringLiteral("1/1"));
}

// Builds a path of 300 or more characters and checks that a drop keeps it whole in the work list.
void MainWindowTest::droppedLongPathIsWhole() {
    QString folder = files_->path();
    // Adds 61 characters per pass until the length reaches 300. A 20-character start gives 81,
    // 142, 203, 264 and then 325.
    while (folder.size() < 300)
        folder += QStringLiteral("/") + QString(60, u'd');
    QVERIFY(QDir().mkpath(folder));
    // Adds a 44-character file name, so the full path is longer still.
    const QString path = folder + QStringLiteral("/") + QString(40, u'f') + QStringLiteral(".txt");
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    sendDrop(form.get(), {path});
    QCOMPARE(workPaths(*form), QStringList{path});
}

// A drop during a take is queued instead of being opened, and it is opened once the busy state
// ends.
void MainWindowTest::dropWhileBusyIsQueued() {
    const QString path = QDir(files_->path()).filePath(QStringLiteral("late.txt"));
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    {
        const BusyGuard busy(form->busyState(), BusyLevel::Take);
        sendDrop(form.get(), {path});
        // The drop is recorded but not yet handled.
        QCOMPARE(form->pendingOpenCount(), 1);
        // Running the event loop while still busy must not empty the queue.
        QCoreApplication::processEvents();
        QVERIFY(workPaths(*form).isEmpty());
    }
    // Opened once the loop is over and the event loop runs again.
    QTRY_COMPARE(workPaths(*form), QStringList{path});
    // The queue is emptied by opening the path, not by dropping it.
    QCOMPARE(form->pendingOpenCount(), 0);
}

// A second start's paths and dropped files would replace the File page and
// the work list behind a dialog that works on them: they wait for it.
void MainWindowTest::modalWindowHoldsHandOversAndDrops() {
    // One file for a drop and one for a handover, so their opens can be told apart.
    const QString dropped = QDir(files_->path()).filePath(QStringLiteral("dropped.txt"));
    const QString handed = QDir(files_->path()).filePath(QStringLiteral("handed.txt"));
    touch(dropped);
    touch(handed);
    auto form = startWindow();
    QVERIFY(form);
    QSignalSpy opened(form.get(), &TFormMain::pathsOpened);
    // An application-modal question box owned by the window, standing for a dialog that works on
    // the current list.
    QMessageBox box(QMessageBox::Question, QStringLiteral("KALDRO"), QStringLiteral("削除しますか？"),
                    QMessageBox::Yes | QMessageBox::No, form.get());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box is the active modal widget, so the window is blocked as it would be behind a real
    // dialog.
    QCOMPARE(QApplication::activeModalWidget(), &box);

    sendDrop(form.get(), {dropped});
    // Calls the handover slot directly with the handover tag and no sender, as the server's signal
    // would.
    form->WMCopyData(HandoverTag, {handed}, nullptr);
    // Both the drop and the handover are held in one queue.
    QCOMPARE(form->pendingOpenCount(), 2);
    // A short pause lets any event that would open them run first, and nothing may be opened.
    QTest::qWait(50);
    QVERIFY(workPaths(*form).isEmpty());
    QCOMPARE(opened.size(), 0);

    // Opened in their order once the box is closed.
    box.close();
    // Closing the box releases the queue. Both opens then run, each with its own pathsOpened.
    QTRY_COMPARE(opened.size(), 2);
    // The first open carries the dropped file, so the queue kept the order of arrival.
    QCOMPARE(opened.at(0).at(0).toStringList(), QStringList{dropped});
    // The later handover replaced the dropped file, which leaves only the handed path in the work
    // list.
    QCOMPARE(workPaths(*form), QStringList{handed});
    QCOMPARE(form->pendingOpenCount(), 0);
}

// A source told that its files were moved deletes them: a drop on the
// window is a copy or a link, and refused when the source offers neither.
void MainWindowTest::dropsAreCopiesOrLinksNeverMoves() {
    // A file that must still exist after three drag sequences.
    const QString path = QDir(files_->path()).filePath(QStringLiteral("kept.txt"));
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = form->rect().center();
    struct Case {
        Qt::DropActions offered;
        bool accepted;
        Qt::DropAction action;
    };
    // Copy is preferred when offered, otherwise link. A move-only offer is refused. A source
    // offering copy and move is answered with copy, so it keeps its file.
    const Case cases[] = {
        {Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, true, Qt::LinkAction},
        {Qt::MoveAction, false, Qt::MoveAction},
    };
    for (const Case& c : cases) {
        QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, Qt::NoModifier);
        // Every event starts as a proposed move and ignored, so acceptance and the final action
        // come only from the window's handlers.
        enter.setDropAction(Qt::MoveAction);
        enter.ignore();
        QApplication::sendEvent(form.get(), &enter);
        QCOMPARE(enter.isAccepted(), c.accepted);
        QDragMoveEvent move(at, c.offered, &data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        move.ignore();
        QApplication::sendEvent(form.get(), &move);
        QCOMPARE(move.isAccepted(), c.accepted);
        QDropEvent drop(QPointF(at), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        drop.ignore();
        QApplication::sendEvent(form.get(), &drop);
        QCOMPARE(drop.isAccepted(), c.accepted);
        // A refused event's action is not checked; only accepted events must report copy or link.
        if (c.accepted) {
            QCOMPARE(enter.dropAction(), c.action);
            QCOMPARE(move.dropAction(), c.action);
            QCOMPARE(drop.dropAction(), c.action);
        }
    }
    // Only the two accepted drops opened the file, and each replaced the list, so one entry
    // remains.
    QCOMPARE(workPaths(*form), QStringList{path});
    QVERIFY(QFile::exists(path));
}

// Fresh columns must be at least as wide as their contents' size hints. The file list and the work
// list are both checked after a large file is taken.
void MainWindowTest::columnWidthsOfAFreshStartFitTheirTexts() {
    QFile big(QDir(files_->path()).filePath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // resize extends the file without writing data, so a 12,345,678-byte file costs almost no
    // disk.
    QVERIFY(big.resize(12345678)); // sparse
    big.close();
    auto form = startWindow();
    QVERIFY(form);
    sendDrop(form.get(), {big.fileName()});
    // The size is shown with thousands separators, which is the widest text the column needs here.
    QCOMPARE(form->workList().at(0).size, QStringLiteral("12,345,678"));
    // The view's own size hint for a column is the width its current rows need.
    const auto needed = [](QAbstractItemView* view, int column) { return view->sizeHintForColumn(column); };
    QTableView* files = form->filePage()->ListViewFile;
    QVERIFY(files->columnWidth(FileListModel::ColumnSize) >= needed(files, FileListModel::ColumnSize));
    QVERIFY(files->columnWidth(FileListModel::ColumnModified) >=
            needed(files, FileListModel::ColumnModified));
    WorkListView* work = formControl<WorkListView>(*form, "ListViewWork");
    QVERIFY(work->columnWidth(WorkListModel::ColumnSize) >= needed(work, WorkListModel::ColumnSize));
    // The work list is checked after the drop, so its widths cover the new row as well.
    QVERIFY(work->columnWidth(WorkListModel::ColumnModified) >= needed(work, WorkListModel::ColumnModified));
    // The columns hidden by default stay hidden.
    QCOMPARE(work->columnWidth(WorkListModel::ColumnCreated), 0);
}

// At the default size every page's tab shows without scroll arrows, and
// the status panel's and the date page's texts fit their places.
void MainWindowTest::aFreshStartShowsEveryTabAndText() {
    auto form = startWindow();
    QVERIFY(form);
    // A fresh start has no stored size, so the window uses WindowSettings' defaults.
    QCOMPARE(form->size(), QSize(WindowSettings().Width, WindowSettings().Height));
    // A 1366×768 screen holds the window with its frame and a panel.
    QVERIFY(form->width() < 1366 && form->height() < 768 - 100);
    QTabBar* tabs = formControl<QTabWidget>(*form, "PageControlMain")->tabBar();
    QCOMPARE(tabs->count(), 9);
    // Any scroll button the tab bar creates must stay hidden, because all nine tabs fit.
    for (const QToolButton* arrow : tabs->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());
    // The last tab ends inside the bar and the first starts at its left edge, so nothing is
    // shifted or cut.
    QVERIFY(tabs->tabRect(tabs->count() - 1).right() < tabs->width());
    QCOMPARE(tabs->tabRect(0).left(), 0);

    // Two long status texts are tried in turn. Panel 3 must widen, or already be wide enough, for
    // each of them.
    auto* bar = formControl<WorkStatusBar>(*form, "StatusBar");
    for (const QString& text : {QStringLiteral("コピーする変更項目がありません"),
                                QStringLiteral("コピーするチェック項目がありません")}) {
        bar->setStatusText(text);
        QLabel* panel = bar->panel(3);
        // Waited for with QTRY, because the panel may be resized by a later layout pass.
        QTRY_VERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(text),
                     qPrintable(text));
    }

    // Shows the date and attribute page so that its header is laid out before the widths are read.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PagePropaty);
    const QHeaderView* header = form->datePage()->ListViewDTAT->horizontalHeader();
    // Header sections keep a margin on both sides, so the caption plus twice the style's header
    // margin is the least width that shows it whole.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = DtatListModel::ColumnCreatedDate; column <= DtatListModel::ColumnAccessedTime;
         ++column) {
        const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(caption) + margins,
                 qPrintable(caption));
    }
}

void MainWindowTest::droppedFolderInSubfolderMode() {
    const QDir base(files_->path());
    QVERIFY(base.mkpath(QStringLiteral("parent/child")));
    touch(base.filePath(QStringLiteral("parent/child/inner.txt")));
    auto form = startWindow();
    QVERIFY(form);
    // The sub-folder mode lists no folder rows; a dropped folder is chosen
    // in its parent in file mode, which is set before the parent is listed.
    form->filePage()->setTakeMode(2);
    sendDrop(form.get(), {base.filePath(QStringLiteral("parent/child"))});
    // Take mode 0 is set by the drop, so the folder can appear as a row in its parent's listing.
    QCOMPARE(form->filePage()->takeMode(), 0);
    QCOMPARE(workPaths(*form), QStringList{base.filePath(QStringLiteral("parent/child"))});
    // The entry is recorded as a folder, not as a file.
    QCOMPARE(form->workList().at(0).kind, EntryKind::Folder);
}

// Shift opens a single folder or an archive as a listing instead of taking it. Without Shift, an
// archive is taken like any file.
void MainWindowTest::shiftOpensFolderOrArchive() {
    const QDir base(files_->path());
    QVERIFY(base.mkpath(QStringLiteral("folder")));
    touch(base.filePath(QStringLiteral("folder/in.txt")));
    const QString archive = base.filePath(QStringLiteral("pack.zip"));
    {
        int error = 0;
        // libzip creates the file, or truncates an existing one, and reports failure through error
        // and a null handle.
        zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(zip);
        static const char content[] = "entry";
        // A last argument of 0 tells libzip not to free the buffer, which is static. sizeof less
        // one leaves out the terminating zero, giving five bytes.
        zip_source_t* source = zip_source_buffer(zip, content, sizeof content - 1, 0);
        // On success the archive takes ownership of the source, so it is not freed here.
        QVERIFY(zip_file_add(zip, "entry.txt", source, ZIP_FL_ENC_UTF_8) >= 0);
        // The archive is written to disk only on zip_close.
        QVERIFY(zip_close(zip) == 0);
    }
    const QString plugin = QStringLiteral(KALDRO_BIN_DIR "/arc_zip.so");
    // Without the zip plugin, archives cannot be listed, so the test is skipped rather than
    // failed.
    if (!QFile::exists(plugin))
        QSKIP("arc_zip.so is not built");
    // A link in the program folder lets the window find the plugin when it starts.
    QVERIFY(QFile::link(plugin, QDir(exeDir_->path()).filePath(QStringLiteral("arc_zip.so"))));
    auto form = startWindow();
    QVERIFY(form);

    // One folder with Shift: the folder itself, in folder mode.
    QVERIFY(form->OpenPaths({base.filePath(QStringLiteral("folder"))}, Qt::ShiftModifier));
    QCOMPARE(form->fileList().PanelFilePath(), base.filePath(QStringLiteral("folder")));
    QCOMPARE(form->filePage()->takeMode(), 1);
    QVERIFY(workPaths(*form).isEmpty());

    // A missing archive opens nothing; an existing one opens as a folder.
    QVERIFY(!form->OpenPaths({base.filePath(QStringLiteral("gone.zip"))}, Qt::ShiftModifier));
    QCOMPARE(form->fileList().PanelFilePath(), base.filePath(QStringLiteral("folder")));
    QVERIFY(form->OpenPaths({archive}, Qt::ShiftModifier));
    QVERIFY(form->fileList().isArchive());
    // The archive holds one entry, entry.txt, and the listing shows it.
    QCOMPARE(form->fileList().count(), 1);

    // Without Shift the archive is a file chosen in its folder.
    QVERIFY(form->OpenPaths({archive}, Qt::NoModifier));
    QCOMPARE(workPaths(*form), QStringList{archive});
}

// The macro page's sample uses the topmost selected row of the work list. Its text and tooltip
// both show that entry's current name.
void MainWindowTest::sampleShowsTopmostSelectedRow() {
    const QDir base(files_->path());
    QStringList paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        paths.append(base.filePath(QString::fromLatin1(name)));
        touch(paths.last());
    }
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(form->OpenPaths(paths, Qt::NoModifier));
    QCOMPARE(form->workList().count(), 3);
    QLineEdit* sample = form->macroPage()->EditMacSample;

    // The topmost selected row is the selected one, whatever order the rows
    // were selected in.
    QItemSelectionModel* selection = formControl<WorkListView>(*form, "ListViewWork")->selectionModel();
    QAbstractItemModel* model = formControl<WorkListView>(*form, "ListViewWork")->model();
    // Row 2 is selected first and row 0 added afterwards, so the most recently selected row is not
    // the topmost one.
    selection->select(model->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The sample is filled when the macro page becomes current.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(1);
    QCOMPARE(sample->text(), form->workList().currentName(0));
    QCOMPARE(sample->toolTip(), form->workList().currentName(0));
}

// Runs `probe` at every step of a loop and lets events through at every
// question.
class StepProbe : public NullProgress {
public:
    // Stands in for the session's progress. Every step calls the probe with its position, and
    // every cancel question runs pending events without ever asking to cancel.
    explicit StepProbe(std::function<void(int)> probe)
        : probe_(std::move(probe)) {}
    void step(int position) override { probe_(position); }
    // Running events here gives the queued clicks, keys and drops a chance to reach the window in
    // the middle of the take.
    bool cancelRequested() override {
        QCoreApplication::processEvents();
        return false;
    }

private:
    std::function<void(int)> probe_;
};

// A take reads the file list between event passes: whatever could relist,
// filter or sort it (the folder tree, the drive box, the mask, the
// attribute boxes, the list's header, a drop) must not reach it meanwhile.
void MainWindowTest::inputDuringATakeChangesNeitherTheListingNorTheWorkList() {
    // Takes every row of a folder listing while the probe tries, at every step, to relist, filter,
    // sort and drop. The listing, the controls and the work list must not change until the take
    // ends.
    const QDir base(files_->path());
    QVERIFY(base.mkpath(QStringLiteral("sub")) && base.mkpath(QStringLiteral("other")));
    for (const char* name : {"b.txt", "a.txt", "c.log", "e.txt", "d.txt", "other/x.txt"})
        touch(base.filePath(QString::fromLatin1(name)));
    auto form = startWindow();
    QVERIFY(form);
    FilePage* page = form->filePage();
    page->OpenFolder(files_->path() + u'/', FolderOpenMode::Folder, false);
    page->setTakeMode(int(WorkTakeMode::Folder));
    const FileListState& files = form->fileList();
    // A snapshot of the panel path followed by each row name in display order, compared whole
    // after every injected input.
    const auto listing = [&files] {
        QStringList rows{files.PanelFilePath()};
        for (int i = 0; i < files.count(); ++i)
            rows.append(files.at(i).fileName());
        return rows;
    };
    const QStringList before = listing();
    QCOMPARE(before.size(), 8); // the path, sub, other and five files
    const bool folders = page->CheckBoxFileAttrD->isChecked();
    const QString mask = page->FilterComboBox->currentText();
    const QString dropped = base.filePath(QStringLiteral("other/x.txt"));

    int steps = 0;
    // Runs at each step of the take. position is the number of entries already taken, which the
    // work-list count must equal.
    StepProbe probe([&](int position) {
        ++steps;
        QTreeWidget* tree = page->DirectoryTreeView;
        // A click on the first folder of the tree, then Home, which would change the listed
        // folder.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        QTest::keyClick(tree, Qt::Key_Home);
        // Each of these inputs would change what is listed: the next drive, a *.log mask confirmed
        // with Return, and the folder attribute box.
        QTest::keyClick(page->DriveComboBox, Qt::Key_Down);
        QTest::keyClicks(page->FilterComboBox, QStringLiteral("*.log"));
        QTest::keyClick(page->FilterComboBox, Qt::Key_Return);
        QTest::mouseClick(page->CheckBoxFileAttrD, Qt::LeftButton);
        QHeaderView* header = page->ListViewFile->horizontalHeader();
        // A click on the name column's header, which would sort the list.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(FileListModel::ColumnName) + 10, header->height() / 2));
        // One drop per step. Each must be queued for after the take.
        sendDrop(form.get(), {dropped});
        QCOMPARE(listing(), before);
        QCOMPARE(page->CheckBoxFileAttrD->isChecked(), folders);
        QCOMPARE(page->FilterComboBox->currentText(), mask);
        QCOMPARE(form->workList().count(), position);
    });
    // Installs the probe before the take button is clicked, and removes it right after. The queued
    // drops opened later then run without injecting more input.
    form->session().setProgress(&probe);
    QTest::mouseClick(page->ButtonFileSel, Qt::LeftButton);
    form->session().setProgress(nullptr);

    // The listing has seven rows after its path, sub, other and five files, and each is taken in
    // its own step.
    QCOMPARE(steps, 7);
    // Index 0 is the path itself, so the expected entries start at 1, in listing order.
    QStringList expected;
    for (int i = 1; i < before.size(); ++i)
        expected.append(base.filePath(before[i]));
    QCOMPARE(workPaths(*form), expected);
    // The drops were kept for afterwards.
    QCOMPARE(form->pendingOpenCount(), steps);
    QTRY_COMPARE(form->pendingOpenCount(), 0);
    // The queued drops open in turn, and each replaces the list, so only the dropped file remains.
    QCOMPARE(workPaths(*form), QStringList{dropped});
}

void MainWindowTest::takeClearsDateTakeIn() {
    const QString path = QDir(files_->path()).filePath(QStringLiteral("one.txt"));
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    // Counts every notice that the date and attribute page's taken values are no longer valid.
    const QSignalSpy takeIns(form.get(), &TFormMain::dateTakeInInvalidated);
    // The counts shown after a take also clear the date and attribute page.
    QVERIFY(form->OpenPaths({path}, Qt::NoModifier));
    QCOMPARE(form->workList().count(), 1);
    // At least one such notice, not exactly one. A take may send it more than once.
    QVERIFY(!takeIns.isEmpty());
}

void MainWindowTest::sortResetsExecuteButton() {
    const QDir base(files_->path());
    const QStringList paths{base.filePath(QStringLiteral("a.txt")), base.filePath(QStringLiteral("b.txt"))};
    for (const QString& path : paths)
        touch(path);
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(form->OpenPaths(paths, Qt::NoModifier));
    // Counts resets of the Rename page's check.
    const QSignalSpy checkResets(form.get(), &TFormMain::checkInvalidated);
    // A new order needs a new check on the Rename page.
    pressKey(*form, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S re-sorts the work list, and exactly one reset must follow.
    QCOMPARE(checkResets.count(), 1);
}

// A replace step on a list with one checked and one unchecked entry adds one history level. Its
// caption, status text and cursor are restored afterwards, and a combined run of two steps adds
// two levels.
void MainWindowTest::stepAddsOneLevel() {
    const QDir base(files_->path());
    const QStringList paths{base.filePath(QStringLiteral("apple.txt")),
                            base.filePath(QStringLiteral("berry.txt"))};
    for (const QString& path : paths)
        touch(path);
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(form->OpenPaths(paths, Qt::NoModifier));
    QCOMPARE(formControl<WorkStatusBar>(*form, "StatusBar")->panel(0)->text(), QStringLiteral("2/2"));
    // Entry 1 is unchecked directly. ShowWorkCount then refreshes the status count, giving the
    // "1/2" checked below.
    form->workList().entry(1).state = WorkStateUnchecked;
    form->ShowWorkCount(QString());

    ReplaceConverter& replace = form->replaceConverter();
    replace.ReplaceFree(false);
    // Replaces lower-case "a" with "A" in the base name only, so apple.txt becomes Apple.txt and
    // the extension is untouched.
    replace.ReplaceSet(QStringLiteral("a"), QStringLiteral("A"),
                       ReplaceOptions{.target = NamePart::Base, .caseSensitive = true});
    form->ApplyStep(ckReplace);
    // Only the checked entry changed, in one new level.
    QCOMPARE(form->workList().currentName(0), QStringLiteral("Apple.txt"));
    QCOMPARE(form->workList().currentName(1), QStringLiteral("berry.txt"));
    // One level after one step. Column 9's header caption follows that level.
    QCOMPARE(form->workList().HistoryStep(), 1);
    QCOMPARE(
        formControl<WorkListView>(*form, "ListViewWork")->model()->headerData(9, Qt::Horizontal).toString(),
        form->workList().WorkColumnCaption());
    // The window shows what ran and is back as it was afterwards.
    QCOMPARE(formControl<WorkStatusBar>(*form, "StatusBar")->progressLabel()->text(),
             QStringLiteral("置換処理"));
    // The label still names the step that ran, but the progress bar is hidden again and the
    // override cursor has been removed.
    QVERIFY(!formControl<WorkStatusBar>(*form, "StatusBar")->progressBar()->isVisible());
    QCOMPARE(formControl<WorkStatusBar>(*form, "StatusBar")->panel(0)->text(), QStringLiteral("1/2"));
    QVERIFY(!QApplication::overrideCursor());

    // A combined run: its steps share one frame and add one level each.
    {
        // While the guard lives, the override cursor stays set across both steps, and each step
        // still adds its own level: 1 + 2 gives 3.
        const CombinedRunGuard run(form->session().driver(), 2);
        QVERIFY(QApplication::overrideCursor());
        form->ApplyStep(ckReplace);
        form->ApplyStep(ckReplace);
    }
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(form->workList().HistoryStep(), 3);
}

// A filter set to capitalise words must split words at the delimiter given in the settings, in
// addition to blanks and dots.
void MainWindowTest::filterStepSplitsWordsAtTheDelimiterOption() {
    const QString plugin = QStringLiteral(KALDRO_BIN_DIR "/fil_KALDRO.so");
    if (!QFile::exists(plugin))
        QSKIP("fil_KALDRO.so is not built");
    QVERIFY(QFile::link(plugin, QDir(exeDir_->path()).filePath(QStringLiteral("fil_KALDRO.so"))));
    // A first run writes the settings file; the option is then set in it.
    {
        // A first run creates the settings file, so a single option can be changed in it
        // afterwards.
        auto first = startWindow();
        QVERIFY(first);
        QVERIFY(first->close());
    }
    const QString settingsPath = QDir(exeDir_->path()).filePath(QStringLiteral("KALDRO.ini"));
    IniDocument settings;
    QVERIFY(settings.load(settingsPath));
    // The option is stored escaped, as the program stores text values.
    settings.writeString(QStringLiteral("Option"), QStringLiteral("Delimiter"),
                         EscapeText(QStringLiteral("-")));
    QVERIFY(settings.save(settingsPath));

    const QString path = QDir(files_->path()).filePath(QStringLiteral("hello-world_foo(bar).txt"));
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(form->OpenPaths({path}, Qt::NoModifier));
    FilterHost& filters = form->filterHost();
    QVERIFY(!filters.FilterPlugins.empty());
    // Enables function 3 of the first loaded filter plugin, the one selected by the name given to
    // FilterSet below.
    filters.FilterPlugins[0]->functions[3].enable();
    filters.FilterFree(true);
    // The option string is passed as given.
    filters.FilterSet(QStringLiteral("KALDRO-03"), QStringLiteral("B----"));
    form->ApplyStep(ckFilter);
    // Words end at "-" (the option), at a blank and at "."; not at "_" or "(".
    QCOMPARE(form->workList().currentName(0), QStringLiteral("Hello-World_foo(bar).Txt"));
}

void MainWindowTest::refusedPluginIsReportedAtStartUp() {
    // A plugin file built for the tests that the program refuses to load, placed where macro
    // plugins are looked for.
    QVERIFY(QFile::copy(QStringLiteral(KALDRO_FAKE_HUGE_PLUGIN),
                        QDir(exeDir_->path()).filePath(QStringLiteral("mac_Huge.so"))));
    TFormMain form;
    QStringList messages;
    form.MessageReporter = [&messages](const QString& text) { messages.append(text); };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Exactly one message arrives after start-up, and it names the refused file.
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("mac_Huge.so")), qPrintable(messages[0]));
    // The refused plugin is not kept in the list of macro plugins.
    QVERIFY(form.macroHost().MacroPlugins.empty());
}

void MainWindowTest::scriptErrorShowsOnTheScriptPageOnly() {
    const QDir base(files_->path());
    const QStringList paths{base.filePath(QStringLiteral("a.txt")), base.filePath(QStringLiteral("b.txt"))};
    for (const QString& path : paths)
        touch(path);
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(form->OpenPaths(paths, Qt::NoModifier));
    const QString script = QStringLiteral("Function F(n)\n  Dim x\n  x = 1 / 0\n  F = n\nEnd Function");
    form->scriptPage()->RichEditScr->setPlainText(script);
    // Batch mode runs the script once over all entries. It is set before any run, and setting it
    // must succeed.
    QVERIFY(form->scriptConverter().ScriptSet(ScriptOptions{.batch = true}, script));

    // Elsewhere the failed step is only reported to the caller.
    const StepResult elsewhere = form->ApplyStep(ckScriptBatch);
    QVERIFY(!elsewhere);
    QCOMPARE(elsewhere.status, QString::fromUtf16(ScriptStatusScriptError));
    QCOMPARE(form->workList().HistoryStep(), 0);
    QCOMPARE(form->scriptPage()->PanelScriptMsg->text(), QString());

    // On the Script page the error and its place are shown.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PageScript);
    // The same failure with the Script page current also shows the error there.
    QVERIFY(!form->ApplyStep(ckScriptBatch));
    const ScriptError& error = form->scriptConverter().lastError();
    QCOMPARE(error.Line, 3);
    QCOMPARE(form->scriptPage()->PanelScriptMsg->text(),
             QStringLiteral("NG : ") + QString::fromStdU16String(error.Description));
    // The cursor goes to the failing line's start plus the reported column, so the user sees where
    // the error is.
    const int lineStart = int(script.indexOf(QStringLiteral("  x = 1")));
    QCOMPARE(form->scriptPage()->RichEditScr->textCursor().position(), lineStart + error.Column);
    // The editor gets focus as well, ready for a correction.
    QCOMPARE(QApplication::focusWidget(), form->scriptPage()->RichEditScr);

    // A per-entry step that fails on its entries shows the error as well.
    form->scriptPage()->PanelScriptMsg->clear();
    QVERIFY(form->scriptConverter().ScriptSet(ScriptOptions{}, script));
    QVERIFY(form->ApplyStep(ckScript));
    QCOMPARE(form->workList().currentName(0), QStringLiteral("/*NG*/"));
    QVERIFY(form->scriptPage()->PanelScriptMsg->text().startsWith(QStringLiteral("NG : ")));
}

// Showing the Rename page clears a shown check result only when it is still current. Each clear is
// seen as the button losing its clear caption.
void MainWindowTest::renamePageClearsOnlyACurrentCheck() {
    const QDir base(files_->path());
    const QStringList paths{base.filePath(QStringLiteral("a.txt")), base.filePath(QStringLiteral("b.txt"))};
    for (const QString& path : paths)
        touch(path);
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY(form->OpenPaths(paths, Qt::NoModifier));
    // The check button says "クリア" while a result is shown; showing the
    // page clears (and counts) only a result that is still current.
    QPushButton* checkButton = form->renamePage()->ButtonExeCheck;
    int clears = 0;
    // Sets the clear caption, then switches to the File page and back so that the page's show
    // handling runs. A changed caption counts as one clear.
    const auto showRenamePage = [&form, &clears, checkButton] {
        checkButton->setText(QStringLiteral("クリア"));
        formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PageFile);
        formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PageRename);
        if (checkButton->text() != QStringLiteral("クリア"))
            ++clears;
    };

    // Whatever the button says, no check ran: nothing to clear.
    showRenamePage();
    QCOMPARE(clears, 0);

    ReplaceConverter& replace = form->replaceConverter();
    replace.ReplaceFree(true);
    replace.ReplaceSet(QStringLiteral("a"), QStringLiteral("c"), ReplaceOptions{.target = NamePart::Base});
    QVERIFY(form->ApplyStep(ckReplace));
    // A real check that passes on the renamed list, with the session's folder set to the files'
    // folder.
    QCOMPARE(form->session().Check(ExecOptions()).outcome, ExecCheckOutcome::Passed);
    QCOMPARE(form->session().FolderText(), files_->path());
    showRenamePage();
    QCOMPARE(clears, 1);

    // After the work list changed, the shown result is stale, not current.
    form->workList().entry(1).state = WorkStateUnchecked;
    form->workList().notifyChanged(WorkListState::Checks);
    showRenamePage();
    QCOMPARE(clears, 1);
}

// A close while busy is refused and the window stays open. The same close succeeds once the busy
// state ends.
void MainWindowTest::closeRefusedWhileBusy() {
    auto form = startWindow();
    QVERIFY(form);
    {
        // The check level of busy is used here, while other tests use the take level.
        const BusyGuard busy(form->busyState(), BusyLevel::Check);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
    }
    QVERIFY(form->close());
}

void MainWindowTest::secondInstanceHandsOver() {
    const QDir base(files_->path());
    QVERIFY(base.mkpath(QStringLiteral("A")) && base.mkpath(QStringLiteral("B")));
    // A name containing a line break must survive the handover as one path.
    const QString lineBreak = QStringLiteral("line\nbreak.txt");
    for (const QString& name : {QStringLiteral("A/a.txt"), QStringLiteral("A/b.txt"),
                                QStringLiteral("A/") + lineBreak, QStringLiteral("B/b.txt")})
        touch(base.filePath(name));
    auto form = startWindow();
    QVERIFY(form);
    becomeFirstInstance(*form);
    // The Script page is current before the handover, so the switch to page 0 below comes from the
    // handover.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(5);

    // Relative to the second start's folder; "../B/b.txt" lies elsewhere.
    auto second = startSecond({QStringLiteral("a.txt"), lineBreak, QStringLiteral("../B/b.txt")},
                              base.filePath(QStringLiteral("A")));
    // The second start must exit by itself, normally and with code 0, after the first instance has
    // taken its paths.
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, ProcessTimeoutMs);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
    // Sorted before comparing, so the check does not depend on the order of the handed paths.
    QStringList paths = workPaths(*form);
    paths.sort();
    QCOMPARE(paths, (QStringList{base.filePath(QStringLiteral("A/a.txt")),
                                 base.filePath(QStringLiteral("A/") + lineBreak)}));
}

void MainWindowTest::secondInstanceWithoutArguments() {
    auto form = startWindow();
    QVERIFY(form);
    becomeFirstInstance(*form);
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(4);
    QSignalSpy opened(form.get(), &TFormMain::pathsOpened);
    auto second = startSecond({}, files_->path());
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, ProcessTimeoutMs);
    QCOMPARE(second->exitCode(), 0);
    // A second start with no arguments still brings one open, which shows the File page and takes
    // nothing.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
    QVERIFY(workPaths(*form).isEmpty());
}

// A second start that arrives during a take is queued, and that start keeps running until its
// paths have been opened.
void MainWindowTest::secondInstanceWaitsWhileBusy() {
    const QString path = QDir(files_->path()).filePath(QStringLiteral("queued.txt"));
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    becomeFirstInstance(*form);
    std::unique_ptr<QProcess> second;
    {
        const BusyGuard busy(form->busyState(), BusyLevel::Take);
        second = startSecond({path}, files_->path());
        // The handover is queued, not refused: it counts as one pending open.
        QTRY_COMPARE_WITH_TIMEOUT(form->pendingOpenCount(), 1, ProcessTimeoutMs);
        // The second start waits for its paths to be opened.
        QTest::qWait(300);
        // 300 ms later the second start is still running, because the paths are not yet open.
        QCOMPARE(second->state(), QProcess::Running);
        QVERIFY(workPaths(*form).isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, ProcessTimeoutMs);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(workPaths(*form), QStringList{path});
}

void MainWindowTest::secondInstanceRetriesWhileFirstStarts() {
    const QString path = QDir(files_->path()).filePath(QStringLiteral("early.txt"));
    touch(path);
    auto form = startWindow();
    QVERIFY(form);
    // The lock is held but nobody listens yet: the first instance is still
    // starting.
    becomeFirstInstance(*form, false);
    // Started while the lock is held but no socket exists.
    auto second = startSecond({path}, files_->path());
    // After 800 ms it is still running, so it keeps trying instead of giving up at once.
    QTest::qWait(800);
    QCOMPARE(second->state(), QProcess::Running);
    // Listening now lets the waiting second start connect and hand over.
    QVERIFY(server_->listen(runtime_->path()));
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, ProcessTimeoutMs);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(workPaths(*form), QStringList{path});
}

// With the lock held and no server ever listening, the second start gives up. It exits normally
// with code 1 and writes one line to stderr.
void MainWindowTest::secondInstanceNobodyTakesFails() {
    // The lock is held and nobody ever listens.
    lock_ = std::make_unique<QLockFile>(SingleInstanceLockPath(runtime_->path()));
    QVERIFY(lock_->tryLock(0));
    // readErrors keeps stderr in the process so the message can be compared below.
    auto second = startSecond({QStringLiteral("lost.txt")}, files_->path(), true);
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, ProcessTimeoutMs);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    // Code 1 separates this failure from the successful handovers above, which exit with 0.
    QCOMPARE(second->exitCode(), 1);
    // The terminal that started it is told why, in Japanese.
    QCOMPARE(QString::fromUtf8(second->readAllStandardError()),
             QStringLiteral("KALDRO: 起動中の KALDRO が応答しないため、パスを渡せませんでした。\n"));
}

// The tests run inside the program's own application class, with its Japanese setup, so captions
// and messages match what the program shows.
int main(int argc, char** argv) {
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    MainWindowTest test;
    // qExec runs every private slot of the test object, using the command-line arguments to pick
    // the slots and the output format.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
