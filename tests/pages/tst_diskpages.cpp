// The Rename page and the date and attribute page driven in the real main
// window on the offscreen platform: files are taken from a temporary
// folder, new names are planned through the work list, the pages check and
// execute, and the disk is read back afterwards.

#include "engine/exec/execlist.h"
#include "engine/fs/filesystem.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/text/textcodec.h"
#include "engine/worklist/dtatlist.h"
#include "engine/worklist/worklist.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"
#include "pages/checklistview.h"
#include "pages/datepage.h"
#include "pages/regularpage.h"
#include "pages/renamepage.h"
#include "views/filepage.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/celleditor.h"

#include "pagetestsupport.h"
#include "tests/support/formcontrols.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <map>
#include <memory>

#include <sys/stat.h>
#include <zip.h>

namespace {

// What is on disk below a folder: relative path -> content, "<dir>" for a folder.
using DiskImage = std::map<QString, QByteArray>;

// Walks one folder level, hidden entries included, and recurses into each sub-folder with the
// prefix extended by "name/". Folders are marked "<dir>" and files hold their bytes, or
// "<unreadable>" if they cannot be opened, so such a file makes a comparison fail instead of
// stopping the walk. Because the image is a std::map, two images compare equal whatever order the
// directory lists its entries in.
void collect(const QString& folder, const QString& prefix, DiskImage& image) {
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString relative = prefix + info.fileName();
        if (info.isDir()) {
            image[relative] = "<dir>";
            collect(info.filePath(), relative + u'/', image);
        } else {
            QFile file(info.filePath());
            image[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
    }
}

DiskImage disk(const QString& folder) {
    DiskImage image;
    collect(folder, QString(), image);
    return image;
}

// Creates the parent folders first, so a path such as "src/sub/in.txt" can be written into a fresh
// temporary folder.
void write(const QString& path, const QByteArray& content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// Opens the archive read-only through libzip and returns its entry names sorted, so the result
// compares with a sorted list whatever order the archive keeps. An archive that cannot be opened
// gives an empty list.
QStringList zipNames(const QString& archive) {
    QStringList names;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)));
    zip_close(zip);
    names.sort();
    return names;
}

// True only when stat succeeds and the owner's write bit is set. The date test uses it to see that
// the R attribute reached the disk as a read-only file.
bool writable(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IWUSR);
}

// Reads a cell's display text through the model, which is what the view shows.
QString cell(QAbstractItemView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

// Clicks a picker's text just before the character at `position`.
void clickPickerAt(QDateTimeEdit* picker, int position) {
    auto* text = picker->findChild<QLineEdit*>();
    text->setCursorPosition(position);
    // The caret is moved to position only to read its rectangle on screen. It goes back to 0
    // before the click, so the click alone decides where the caret lands.
    const QPoint caret = text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    text->setCursorPosition(0);
    // Clicking one pixel right of the caret's centre keeps the click off the boundary before the
    // character.
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, caret + QPoint(1, 0));
}

} // namespace

// Each private slot is one test. QTest runs init before and cleanup after every slot, so each test
// gets a fresh temporary folder and, through startWindow, its own main window.
class DiskPagesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // The Rename page.
    void findingsThenFixAndExecute();
    void swapTwoNames();
    void eventsPassOnlyWhileBusy();
    void enterPressesTheFocusedButton();
    void copyWithSubPathsIntoADestination();
    void dummyCopyMakesEmptyFiles();
    void archiveRenameWithAndWithoutSort();
    void staleCheckIsNeverExecuted();
    void automaticExecutionFollowsOnlyAPass();
    void failedRunKeepsItsRowAndFollowsTheDisk();
    void failedForcedRunLeavesNoTemporaryName();
    void failedRunRelistsTheFilePage();
    void runsKeepTheWorkListRowsInView();
    void copyBoxStatesAndEnables();
    void checkThatListsNothingSaysWhyAndClearsAnOldFailure();
    void settingsKeptBetweenRuns();

    // The date and attribute page.
    void dateAndAttributeEditsReachTheDisk();
    void dateModeGreysFoldersAndKeepsTicks();
    void externalEditorLines();
    void editsSurviveTicksAndANewTakeAsks();
    void renameAsksBeforeDroppingDateEdits();
    void unreadTimesOpenNoPicker();
    void creationTimeFailsOnItsRow();
    void typedDatesAndTimes_data();
    void typedDatesAndTimes();
    void typedAttributeLetters_data();
    void typedAttributeLetters();

private:
    void startWindow();
    QString path(const QString& relative) const { return folders_.filePath(relative); }
    // Takes files of the temporary folder into the work list, as a drop would.
    void take(const QStringList& names);
    // One conversion step: entries whose current name is a key get the mapped name.
    void plan(const std::map<QString, QString>& names);
    void showPage(int page);
    void clickCheck();
    void clickExecute();
    QString execMessage(int row) const {
        return cell(page()->ListViewExec, row, ExecListModel::ColumnMessage);
    }
    RenamePage* page() const { return form_->renamePage(); }
    // The names the File page lists.
    QStringList listedNames() const {
        QStringList names;
        for (const auto& row : form_->fileList().FileList())
            names << row->fileName();
        return names;
    }
    DatePage* datePage() const { return form_->datePage(); }
    WorkListState& work() const { return form_->workList(); }

    // Temporary folders for one test. filesDir is where the tests write, rename and copy their
    // files.
    PageTestFolders folders_;
    // Created by startWindow and destroyed first in cleanup, so the window has let go of its files
    // before the folders are removed.
    std::unique_ptr<TFormMain> form_;
    // Texts the window would have shown as message boxes, collected here instead.
    QStringList messages_;
    QStringList questions_;
    // The reply given to every question. init sets it back to true, so only tests that want a "no"
    // change it.
    bool answer_ = true;
    // The pauses the Rename page asked for. They are recorded instead of waited, so an automatic
    // run follows its check at once.
    QList<int> pauses_;
};

void DiskPagesTest::init() {
    folders_.init();
    messages_.clear();
    questions_.clear();
    answer_ = true;
    pauses_.clear();
}

void DiskPagesTest::cleanup() {
    // The window goes first, so nothing it holds keeps the temporary files open while the folders
    // are removed.
    form_.reset();
    // Files made read-only by a test must not keep their folder.
    for (const QFileInfo& info : QDir(folders_.filesDir()).entryInfoList(QDir::Files))
        QFile::setPermissions(info.filePath(), info.permissions() | QFileDevice::WriteOwner);
    folders_.cleanup();
}

// The reporters are set before show, so nothing the window reports opens a dialog. The page's
// pause hook is replaced only after the window is exposed.
void DiskPagesTest::startWindow() {
    form_ = std::make_unique<TFormMain>();
    form_->MessageReporter = [this](const QString& text) { messages_.append(text); };
    form_->QuestionReporter = [this](const QString& text) {
        questions_.append(text);
        return answer_;
    };
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    page()->pause = [this](int milliseconds) { pauses_.append(milliseconds); };
}

// Opens the paths as a drop without modifiers would. The count check expects exactly one work
// entry per name.
void DiskPagesTest::take(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
        paths.append(path(name));
    QVERIFY(form_->OpenPaths(paths, Qt::NoModifier));
    QCOMPARE(work().count(), names.size());
}

// Appends one history level whose names come from the map; a name not in the map is carried over
// unchanged. For {"a.txt", "b.txt"} over entries a.txt and c.txt, the new level reads b.txt and
// c.txt.
void DiskPagesTest::plan(const std::map<QString, QString>& names) {
    WorkListState& list = work();
    list.WorkAppendLevel([&](int index) {
        const auto found = names.find(list.currentName(index));
        return found == names.end() ? list.currentName(index) : found->second;
    });
}

// Processing events lets the page-change handlers run before the test touches the new page.
void DiskPagesTest::showPage(int page) {
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(page);
    QCoreApplication::processEvents();
}

void DiskPagesTest::clickCheck() {
    QTest::mouseClick(page()->ButtonExeCheck, Qt::LeftButton);
}

void DiskPagesTest::clickExecute() {
    // Checking that the button is enabled makes a refused run fail here. Otherwise it would be a
    // click that quietly does nothing.
    QVERIFY(page()->ButtonExe->isEnabled());
    QTest::mouseClick(page()->ButtonExe, Qt::LeftButton);
}

// --- the Rename page ----------------------------------------------------------------

void DiskPagesTest::findingsThenFixAndExecute() {
    // Each file holds its own name as content, so the disk image afterwards shows which file ended
    // up under which name.
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "taken.txt"})
        write(path(QString::fromLatin1(name)), name);
    startWindow();
    take({"a.txt", "b.txt", "c.txt", "d.txt", "taken.txt"});
    // dup.txt and DUP.txt collide, c.txt would land on the existing taken.txt, and x:y.txt holds
    // ":". taken.txt gets no new name, so only four rows are listed.
    plan({{"a.txt", "dup.txt"}, {"b.txt", "DUP.txt"}, {"c.txt", "taken.txt"}, {"d.txt", "x:y.txt"}});
    showPage(PageRename);
    QCOMPARE(page()->ButtonExeCheck->text(), QStringLiteral("チェック"));

    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Failed);
    QCOMPARE(page()->ButtonExeCheck->text(), QStringLiteral("チェック"));
    QCOMPARE(page()->execModel()->rowCount(), 4);
    // Both rows of the pair report the duplicate, so the check compares names without regard to
    // case.
    QCOMPARE(execMessage(0), QStringLiteral("ファイル名重複"));
    QCOMPARE(execMessage(1), QStringLiteral("ファイル名重複"));
    QCOMPARE(execMessage(2), QStringLiteral("同名ファイル存在"));
    QCOMPARE(execMessage(3), QStringLiteral("使用禁止文字( : )"));
    QVERIFY(!page()->ButtonExe->isEnabled());
    QVERIFY(!page()->CheckBoxExeIgnore->isEnabled());                   // nothing could run
    QCOMPARE(page()->ListViewExec->selectedRanges().value(0).first, 0); // the first error
    QCOMPARE(work().at(2).status, 6); // the finding went back to the work entry
    // Clicking the state image of a failed row does nothing.
    page()->ListViewExecMouseDown(0);
    QCOMPARE(form_->execList().at(0).state, -1);

    // Mending a name in place gives another work list: the findings go.
    for (const auto& [index, name] : {std::pair{0, "a2.txt"}, {1, "b2.txt"}, {2, "c2.txt"}, {3, "d2.txt"}})
        QVERIFY(work().WorkNameEditCommit(index, QString::fromLatin1(name), false));
    QCOMPARE(page()->execModel()->rowCount(), 0);
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::NotChecked);

    clickCheck();
    // The check passes now: the check button becomes the clear button, rename is ticked and focus
    // moves to execute.
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QCOMPARE(page()->ButtonExeCheck->text(), QStringLiteral("クリア"));
    QVERIFY(page()->CheckBoxExeR->isChecked());
    QCOMPARE(QApplication::focusWidget(), page()->ButtonExe);
    clickExecute();
    // The four renamed files kept their contents under their new names, and taken.txt is
    // untouched.
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"a2.txt", "a.txt"},
                                                   {"b2.txt", "b.txt"},
                                                   {"c2.txt", "c.txt"},
                                                   {"d2.txt", "d.txt"},
                                                   {"taken.txt", "taken.txt"}}));
    // The work list is what is on disk now, with one history level.
    QCOMPARE(work().HistoryStep(), 0);
    QCOMPARE(work().at(0).path, path(QStringLiteral("a2.txt")));
    // Entry 0 is ticked with status -1 once its rename has been done.
    QCOMPARE(work().at(0).state, 1);
    QCOMPARE(work().at(0).status, -1);
    QCOMPARE(work().at(4).state, 0); // unchanged: unticked
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->panel(0)->text(), QStringLiteral("4/5"));
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(), QStringLiteral("処理完了"));
    // A successful run returns to the File page and leaves the Rename page unchecked and empty.
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageFile));
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::NotChecked);
    QCOMPARE(page()->execModel()->rowCount(), 0);
    // The File page lists the folder anew (a slow read shows its rows a little later).
    const auto listed = [this] {
        QStringList names;
        for (const auto& row : form_->fileList().FileList())
            names << row->fileName();
        return names;
    };
    QTRY_COMPARE(listed(), QStringList({"a2.txt", "b2.txt", "c2.txt", "d2.txt", "taken.txt"}));
}

void DiskPagesTest::enterPressesTheFocusedButton() {
    write(path("a.txt"), "A");
    startWindow();
    // The window must be active for key clicks to reach the focused widget.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    take({"a.txt"});
    plan({{"a.txt", "b.txt"}});
    showPage(PageRename);
    page()->ButtonExeCheck->setFocus();
    // With Ctrl or Alt the key presses nothing.
    QTest::keyClick(page()->ButtonExeCheck, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(page()->ButtonExeCheck, Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::NotChecked);
    QTest::keyClick(page()->ButtonExeCheck, Qt::Key_Return);
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    // A passed check hands the focus to the execute button: Enter runs it.
    QCOMPARE(QApplication::focusWidget(), page()->ButtonExe);
    // Enter from the keypad runs the focused button just as Return runs the check.
    QTest::keyClick(page()->ButtonExe, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"b.txt", "A"}}));

    showPage(PagePropaty);
    datePage()->ButtonDTATSel->setFocus();
    // On the date page, Return on the take button takes the one work entry into the page's list.
    QTest::keyClick(datePage()->ButtonDTATSel, Qt::Key_Return);
    QCOMPARE(datePage()->dtatModel()->rowCount(), 1);
}

// Swapping a.txt and b.txt cannot be done with two direct renames. The check marks both rows 強制変更
// and enables the prefix box used for their temporary names.
void DiskPagesTest::swapTwoNames() {
    write(path("a.txt"), "A");
    write(path("b.txt"), "B");
    startWindow();
    take({"a.txt", "b.txt"});
    plan({{"a.txt", "b.txt"}, {"b.txt", "a.txt"}});
    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QCOMPARE(execMessage(0), QStringLiteral("強制変更"));
    QVERIFY(page()->LabeledEditExeForce->isEnabled());

    // A new prefix checks again at once; an emptied box gets "@" back.
    page()->LabeledEditExeForce->setText(QStringLiteral("tmp_"));
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QCOMPARE(form_->execList().options.forcePrefix, QStringLiteral("tmp_"));
    page()->LabeledEditExeForce->clear();
    QCOMPARE(page()->LabeledEditExeForce->text(), QStringLiteral("@"));
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    // A prefix that would leave the folder cannot be typed.
    page()->LabeledEditExeForce->setFocus();
    page()->LabeledEditExeForce->end(false);
    // Of "/." only the dot is taken, giving "@.".
    QTest::keyClicks(page()->LabeledEditExeForce, QStringLiteral("/."));
    QCOMPARE(page()->LabeledEditExeForce->text(), QStringLiteral("@."));
    QCOMPARE(form_->execList().options.forcePrefix, QStringLiteral("@."));
    QCOMPARE(QApplication::focusWidget(), page()->LabeledEditExeForce); // typing goes on
    QTest::keyClicks(page()->LabeledEditExeForce, QStringLiteral("."));
    // A second dot is refused as well, so the text stays "@.".
    QCOMPARE(page()->LabeledEditExeForce->text(), QStringLiteral("@."));

    clickCheck(); // "クリア"
    QCOMPARE(page()->execModel()->rowCount(), 0);
    // A fresh check and then the run; the contents show that the two names were swapped.
    clickCheck();
    clickExecute();
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"a.txt", "B"}, {"b.txt", "A"}}));
}

// Notes the busy level whenever the running loop lets events through.
class BusyLevelProgress : public NullProgress {
public:
    // Records the window's busy level each time the running loop asks whether to cancel, and never
    // asks to cancel. It keeps a reference to the window's busy state, so it must not outlive the
    // window.
    explicit BusyLevelProgress(const BusyState& busy)
        : busy_(busy) {}
    bool cancelRequested() override {
        levels.append(busy_.level());
        return false;
    }
    QList<BusyLevel> levels;

private:
    // The window's own busy state, read at each poll rather than copied.
    const BusyState& busy_;
};

// The run and the rebuild of the work list after it let events through; the
// work list must take no input until it matches the disk.
void DiskPagesTest::eventsPassOnlyWhileBusy() {
    write(path("a.txt"), "A");
    write(path("b.txt"), "B");
    startWindow();
    take({"a.txt", "b.txt"});
    plan({{"a.txt", "c.txt"}, {"b.txt", "d.txt"}});
    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);

    // The progress object is installed on the session for this run only. The scope guard, declared
    // after progress, removes it before progress is destroyed.
    BusyLevelProgress progress(form_->busyState());
    form_->session().setProgress(&progress);
    const auto restore = qScopeGuard([this] { form_->session().setProgress(nullptr); });
    clickExecute();
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"c.txt", "A"}, {"d.txt", "B"}}));
    QCOMPARE(work().at(0).path, path("c.txt"));
    // At least one poll happened, and every recorded level was Execute, so events passed only
    // under that level.
    QVERIFY(!progress.levels.isEmpty());
    QCOMPARE(progress.levels.count(BusyLevel::Execute), progress.levels.size());
}

void DiskPagesTest::copyWithSubPathsIntoADestination() {
    // src/top.txt and src/sub/in.txt, with an empty dest folder beside them.
    write(path("src/top.txt"), "T");
    write(path("src/sub/in.txt"), "I");
    QVERIFY(QDir().mkpath(path("dest")));
    startWindow();
    FilePage* files = form_->filePage();
    files->OpenFolder(path("src/"), FolderOpenMode::Folder, false);
    // Taking over sub-folders makes the two files of src and its sub-folder into work entries.
    files->setTakeMode(int(WorkTakeMode::Subfolders));
    files->ButtonFileSelClick(false);
    QCOMPARE(work().count(), 2);
    plan({{"in.txt", "in2.txt"}});
    showPage(PageRename);

    // One click moves the copy box from no copy to file copy.
    QTest::mouseClick(page()->CheckBoxExeCopy, Qt::LeftButton);
    QCOMPARE(page()->CheckBoxExeCopy->text(), QStringLiteral("ファイルコピー"));
    QVERIFY(page()->CheckBoxExeCopyPath->isEnabled()); // taken over sub-folders
    page()->CheckBoxExeCopyPath->setChecked(true);

    // A relative destination is refused before anything is checked.
    page()->ComboBoxExeCopyPath->setEditText(QStringLiteral("relative/dest"));
    clickCheck();
    // The refusal is a single message naming an absolute path, and no rows are made.
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.first().contains(QStringLiteral("絶対パス")));
    QCOMPARE(page()->execModel()->rowCount(), 0);

    page()->ComboBoxExeCopyPath->setEditText(path("dest"));
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    clickExecute();
    // Only the changed entry is copied, under its sub-path and its new name. The source tree keeps
    // its files as they were.
    QCOMPARE(disk(path("dest")), (DiskImage{{"sub", "<dir>"}, {"sub/in2.txt", "I"}}));
    QCOMPARE(disk(path("src")), (DiskImage{{"sub", "<dir>"}, {"sub/in.txt", "I"}, {"top.txt", "T"}}));
    // The work list holds the copies, in the destination.
    QCOMPARE(work().count(), 1);
    QCOMPARE(work().at(0).path, path("dest/sub/in2.txt"));
    QCOMPARE(work().currentName(0), QStringLiteral("in2.txt"));
    QCOMPARE(form_->FolderText(), path("dest"));
    QCOMPARE(form_->fileList().folder(), path("dest/"));
    QCOMPARE(form_->fileList().tree().children.size(), size_t(1)); // "sub"
    QCOMPARE(page()->ComboBoxExeCopyPath->itemText(0), path("dest"));
    // Still only the message from the refused destination; the copy itself added none.
    QCOMPARE(messages_.size(), 1);
}

void DiskPagesTest::dummyCopyMakesEmptyFiles() {
    // A file and a folder are taken with no names planned.
    write(path("f.txt"), "content");
    QVERIFY(QDir().mkpath(path("folder")));
    QVERIFY(QDir().mkpath(path("dest")));
    startWindow();
    take({"f.txt", "folder"});
    showPage(PageRename);
    // An assistive tool's toggle changes the mode as a click does.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(page()->CheckBoxExeCopy);
    QVERIFY(box && box->actionInterface());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(page()->CheckBoxExeCopy->checkState(), Qt::Checked);
    QCOMPARE(page()->CheckBoxExeCopy->text(), QStringLiteral("ファイルコピー"));
    QVERIFY(page()->ComboBoxExeCopyPath->isEnabled());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(page()->CheckBoxExeCopy->text(), QStringLiteral("コピーなし"));
    QVERIFY(!page()->ComboBoxExeCopyPath->isEnabled());
    // Two more clicks go from no copy, through file copy, to dummy copy.
    QTest::mouseClick(page()->CheckBoxExeCopy, Qt::LeftButton);
    QTest::mouseClick(page()->CheckBoxExeCopy, Qt::LeftButton);
    QCOMPARE(page()->CheckBoxExeCopy->text(), QStringLiteral("ダミーコピー"));
    // With no names planned nothing has changed, so the ticked entries are what gets copied.
    page()->CheckBoxExeCopyCheckSel->setChecked(true);
    page()->ComboBoxExeCopyPath->setEditText(path("dest"));
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    clickExecute();
    // Both come out as empty files, the folder included. The work list then holds them in the
    // destination as files of size "0".
    QCOMPARE(disk(path("dest")), (DiskImage{{"f.txt", ""}, {"folder", ""}}));
    QCOMPARE(work().count(), 2);
    QCOMPARE(work().at(0).kind, EntryKind::File);
    QCOMPARE(work().at(0).size, QStringLiteral("0"));
    QCOMPARE(work().at(0).path, path("dest/folder"));
}

void DiskPagesTest::archiveRenameWithAndWithoutSort() {
    const QString archive = path("pack.zip");
    {
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(zip);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            // Each entry's five bytes are taken from its own name.
            zip_source_t* source = zip_source_buffer(zip, name, 5, 0);
            QVERIFY(zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) >= 0);
        }
        QVERIFY(zip_close(zip) == 0);
    }
    // The archive is made before the plugin check; without the plugin the test is skipped.
    if (!QFile::exists(QStringLiteral(KALDRO_BIN_DIR "/arc_zip.so")))
        QSKIP("arc_zip.so is not built");
    QVERIFY(folders_.linkPlugin(QStringLiteral("arc_zip.so")));
    startWindow();
    form_->Options.ArcBackup = 0;
    QVERIFY(form_->OpenPaths({archive}, Qt::ShiftModifier));
    form_->filePage()->setTakeMode(int(WorkTakeMode::Folder));
    form_->filePage()->ButtonFileSelClick(false);
    QCOMPARE(work().count(), 3);
    QVERIFY(form_->ArchiveFlag());
    showPage(PageRename);
    // For an archive the copy box is disabled, the sort box is shown and the force prefix is
    // hidden.
    QVERIFY(!page()->CheckBoxExeCopy->isEnabled());
    QVERIFY(page()->CheckBoxExeSort->isVisible());
    QVERIFY(!page()->LabeledEditExeForce->isVisible());

    plan({{"b.txt", "z.txt"}});
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    clickExecute();
    // Only b.txt was renamed inside the archive.
    QCOMPARE(zipNames(archive), QStringList({"a.txt", "c.txt", "z.txt"}));
    // The entries take their numbers from the new listing.
    const FileListState& listed = form_->fileList();
    // Each entry's archiveIndex points at the File page row of the same name in the new listing.
    for (int i = 0; i < work().count(); ++i) {
        const TLISTDATAWORK& entry = work().at(i);
        QCOMPARE(listed.at(entry.archiveIndex).fileName(), entry.path);
    }
    QCOMPARE(work().at(1).path, QStringLiteral("z.txt"));
    QCOMPARE(work().at(1).state, 1);

    // Sorted: every entry is written anew, and all stay ticked.
    showPage(PageRename);
    page()->CheckBoxExeSort->setChecked(true);
    plan({{"z.txt", "y.txt"}});
    clickCheck();
    // With sort on, all three entries are listed, although only one name changes.
    QCOMPARE(page()->execModel()->rowCount(), 3);
    clickExecute();
    QCOMPARE(zipNames(archive), QStringList({"a.txt", "c.txt", "y.txt"}));
    for (int i = 0; i < work().count(); ++i)
        QCOMPARE(work().at(i).state, 1);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->panel(0)->text(), QStringLiteral("3/3"));
}

void DiskPagesTest::staleCheckIsNeverExecuted() {
    write(path("a.txt"), "A");
    startWindow();
    take({"a.txt"});
    plan({{"a.txt", "b.txt"}});
    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);

    // An edit in the work list's own name editor clears the check.
    formControl<WorkListView>(*form_, "ListViewWork")->EditWorkNewName(0);
    QLineEdit* editor = formControl<WorkListView>(*form_, "ListViewWork")->EditListViewFileName();
    QVERIFY(editor->isVisible());
    // Return in the name editor commits c.txt, which drops the passed check and its rows.
    editor->setText(QStringLiteral("c.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(work().currentName(0), QStringLiteral("c.txt"));
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::NotChecked);
    QCOMPARE(page()->execModel()->rowCount(), 0);
    QVERIFY(!page()->ButtonExe->isEnabled());

    // A change the page has not heard of yet is still refused at the button.
    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    {
        // While the batch exists the rename is held back from the page, so the click meets a check
        // that still reads as passed. The click must still see that the work list changed and run
        // nothing.
        WorkListUpdate batch(work());
        QVERIFY(work().WorkNameEditCommit(0, QStringLiteral("d.txt"), false));
        page()->ButtonExeClick();
        QCOMPARE(page()->execModel()->rowCount(), 0);
    }
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("再チェックが必要です"));
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"a.txt", "A"}}));

    // Ticks and sorting are changes too.
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    formControl<WorkListView>(*form_, "ListViewWork")->ToggleWorkCheck(0);
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::NotChecked);
}

void DiskPagesTest::automaticExecutionFollowsOnlyAPass() {
    write(path("a.txt"), "A");
    write(path("b.txt"), "B");
    write(path("c.txt"), "C");
    startWindow();
    take({"a.txt", "b.txt", "c.txt"});
    // With ChkExe set, a check that passes from the button goes on to execute after a pause.
    form_->Options.ChkExe = true;

    // A failing check does not execute.
    plan({{"a.txt", "x.txt"}, {"b.txt", "x.txt"}});
    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Failed);
    QVERIFY(pauses_.isEmpty());

    // A check started by typing a prefix does not execute either.
    form_->Options.ChkExe = false;
    QVERIFY(work().WorkNameEditCommit(0, QStringLiteral("b.txt"), false));
    QVERIFY(work().WorkNameEditCommit(1, QStringLiteral("a.txt"), false));
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    form_->Options.ChkExe = true;
    // The prefix change runs the check again with ChkExe on, but that pass does not lead to a run.
    page()->LabeledEditExeForce->setText(QStringLiteral("_"));
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QVERIFY(pauses_.isEmpty());
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}}));

    // A passing check from the button goes on by itself after the pause.
    clickCheck(); // "クリア"
    clickCheck();
    // One pause of 300 milliseconds comes between the pass and the run, and the swap reached the
    // disk.
    QCOMPARE(pauses_, QList<int>{300});
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"a.txt", "B"}, {"b.txt", "A"}, {"c.txt", "C"}}));
}

void DiskPagesTest::failedRunKeepsItsRowAndFollowsTheDisk() {
    // a.txt is to become b.txt and c.txt d.txt.
    write(path("a.txt"), "A");
    write(path("c.txt"), "C");
    startWindow();
    take({"a.txt", "c.txt"});
    plan({{"a.txt", "b.txt"}, {"c.txt", "d.txt"}});
    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    // Each row's texts, as the check saw them.
    const auto rowTexts = [this](int row) {
        QStringList texts;
        for (const int column : {ExecListModel::ColumnPath, ExecListModel::ColumnModified,
                                 ExecListModel::ColumnAttributes, ExecListModel::ColumnNewName})
            texts.append(cell(page()->ListViewExec, row, column));
        return texts;
    };
    const QStringList checkedRows[] = {rowTexts(0), rowTexts(1)};
    QCOMPARE(checkedRows[0], (QStringList{path("a.txt"), work().at(0).modified, work().at(0).attributes,
                                          QStringLiteral("b.txt")}));
    QCOMPARE(checkedRows[1].value(3), QStringLiteral("d.txt"));
    // d.txt appears after the check, so the second rename fails during the run.
    write(path("d.txt"), "newcomer");
    clickExecute();
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"b.txt", "A"}, {"c.txt", "C"}, {"d.txt", "newcomer"}}));
    // The failed row stays with its message; the check is spent. Both rows
    // still show what was checked, the work list having followed the disk.
    QCOMPARE(page()->execModel()->rowCount(), 2);
    QCOMPARE(execMessage(1), QStringLiteral("リネーム失敗"));
    QCOMPARE(rowTexts(0), checkedRows[0]);
    QCOMPARE(rowTexts(1), checkedRows[1]);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("失敗 1 件: リネーム失敗"));
    // The failed row is selected, and execute stays disabled until a new check.
    QCOMPARE(page()->ListViewExec->selectedRanges().value(0).first, 1);
    QCOMPARE(page()->ButtonExeCheck->text(), QStringLiteral("チェック"));
    QVERIFY(!page()->ButtonExe->isEnabled());
    // The entry renamed before the failure is where the disk has it, and
    // so is the File page.
    QCOMPARE(work().at(0).path, path("b.txt"));
    QCOMPARE(work().at(0).status, -1);
    QCOMPARE(listedNames(), QStringList({"b.txt", "c.txt", "d.txt"}));

    // Once the target is free again, a new check and run finish the work.
    QVERIFY(QFile::remove(path("d.txt")));
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QCOMPARE(page()->execModel()->rowCount(), 1);
    clickExecute();
    QCOMPARE(disk(folders_.filesDir()), (DiskImage{{"b.txt", "A"}, {"d.txt", "C"}}));
}

// A swap and a rename in one run go through temporary names; a file that
// appears under the third new name after the check (a download finishing)
// makes that rename fail. Driven as the user would: a transliteration on
// the Regular-expression page, F12, "チェック", "実 行".
void DiskPagesTest::failedForcedRunLeavesNoTemporaryName() {
    const QString one = QStringLiteral("IMG_0001.JPG");
    const QString two = QStringLiteral("IMG_0002.JPG");
    const QString three = QStringLiteral("IMG_0003.JPG");
    const QString four = QStringLiteral("IMG_0004.JPG");
    for (const QString& name : {one, two, three})
        write(path(name), name.toLatin1());
    startWindow();
    take({one, two, three});

    showPage(PageRegular);
    RegularPage* regular = form_->regularPage();
    // tr/123/214/ turns 0001 into 0002, 0002 into 0001 and 0003 into 0004. The first two swap and
    // the third moves to a free name.
    QTest::keyClicks(regular->EditRegPattern, QStringLiteral("tr/123/214/"));
    // The first click previews and turns the button into the convert button. The second applies
    // the change as one history level.
    QTest::mouseClick(regular->ButtonReg, Qt::LeftButton); // "← 確認"
    QCOMPARE(regular->ButtonReg->text(), QStringLiteral("↓ 変換"));
    QTest::mouseClick(regular->ButtonReg, Qt::LeftButton);
    QCOMPARE(work().HistoryStep(), 1);
    const QStringList planned{two, one, four};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(work().currentName(i), planned[i]);

    // F12 goes to the focused widget, or to the window if nothing has focus, and opens the Rename
    // page.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form_.get(), Qt::Key_F12);
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageRename));
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QCOMPARE(execMessage(0), QStringLiteral("強制変更"));
    QCOMPARE(execMessage(1), QStringLiteral("強制変更"));

    // The late file takes the third new name after the check has passed.
    write(path(four), "late");
    clickExecute();
    // The swap is done; the third file has its own name back, and nothing
    // is left under a temporary name. Every content is there once; the late
    // file is untouched.
    QCOMPARE(
        disk(folders_.filesDir()),
        (DiskImage{{one, two.toLatin1()}, {two, one.toLatin1()}, {three, three.toLatin1()}, {four, "late"}}));
    QCOMPARE(execMessage(0), QStringLiteral("強制変更"));
    QCOMPARE(execMessage(1), QStringLiteral("強制変更"));
    QCOMPARE(execMessage(2), QStringLiteral("リネーム失敗"));
    // The failed execution row carries status 4.
    QCOMPARE(form_->execList().at(2).status, 4);
    QCOMPARE(page()->ListViewExec->selectedRanges().value(0).first, 2);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("失敗 1 件: リネーム失敗"));

    // The work list follows the disk: the swapped entries under their new
    // names with nothing left to do, the third under its old name and still
    // planned as the fourth. The File page lists the disk.
    QCOMPARE(work().at(0).path, path(two));
    QCOMPARE(work().at(1).path, path(one));
    QCOMPARE(work().at(2).path, path(three));
    QCOMPARE(work().at(0).status, -1);
    // The third entry is still pending with status 0, and the work list still shows IMG_0004.JPG
    // as its name.
    QCOMPARE(work().at(2).status, 0);
    const WorkListModel* model = formControl<WorkListView>(*form_, "ListViewWork")->workModel();
    QCOMPARE(model->index(2, WorkListModel::ColumnName).data().toString(), four);
    QCOMPARE(listedNames(), QStringList({one, two, three, four}));

    // Once the late file is gone, a new check and run finish the work.
    QVERIFY(QFile::remove(path(four)));
    // With the late file gone, only the third entry is checked and run.
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    QCOMPARE(page()->execModel()->rowCount(), 1);
    clickExecute();
    QCOMPARE(disk(folders_.filesDir()),
             (DiskImage{{one, two.toLatin1()}, {two, one.toLatin1()}, {four, three.toLatin1()}}));
}

// A run that writes the times and then fails on an attribute the file
// system cannot hold: the File page shows the times on disk at once.
void DiskPagesTest::failedRunRelistsTheFilePage() {
    // A file whose modified time is set to 01:02:03 and whose system attribute is turned on.
    write(path("f.txt"), "F");
    startWindow();
    take({"f.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    const QString date = form_->dtatList().at(0).modifiedDate;
    datePage()->ListViewDTATDblClick(0, DtatListModel::ColumnModifiedTime);
    datePage()->DateTimePickerEditT->setTime(QTime(1, 2, 3));
    QTest::keyClick(datePage()->DateTimePickerEditT, Qt::Key_Return);
    // S: the system attribute, which only FAT keeps.
    QTest::mouseClick(datePage()->RadioButtonAT, Qt::LeftButton);
    datePage()->ListViewDTATDblClick(0, DtatListModel::ColumnAttributes);
    datePage()->MaskEditAT->setCursorPosition(0);
    // Space at position 0 toggles S, the first place of the attribute text.
    QTest::keyClick(datePage()->MaskEditAT, Qt::Key_Space);
    QTest::keyClick(datePage()->MaskEditAT, Qt::Key_Return);
    QCOMPARE(form_->dtatList().at(0).attributes.left(1), QStringLiteral("S"));
    // Set passes both edits to the work entry.
    QTest::mouseClick(datePage()->ButtonDTATSet, Qt::LeftButton);
    // The File page's modified value before the run. It is checked below to differ from the
    // written time.
    const QString before = form_->fileList().FileList().at(0)->modified;

    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    clickExecute();
    // The run reports the attribute failure and stays on the Rename page.
    QCOMPARE(execMessage(0), QStringLiteral("属性変更失敗"));
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageRename));
    const QString written = date + QStringLiteral(" 01:02:03");
    QVERIFY(before != written);
    // The File page already shows the written time, although the run as a whole failed.
    QCOMPARE(QString(form_->fileList().FileList().at(0)->modified), written);
}

// The work list keeps its rows through a run. After a failed one the rows
// selected, the focused row and the scroll position stay as they were; after
// a successful one the first row alone is selected and focused and shown at
// the top, wherever the list stood before.
void DiskPagesTest::runsKeepTheWorkListRowsInView() {
    // Sixty entries, so the work list needs scrolling.
    constexpr int Count = 60;
    QStringList names;
    std::map<QString, QString> planned;
    for (int i = 0; i < Count; ++i) {
        // Two-digit names f00.txt to f59.txt, each planned to the same number with g in place of
        // f.
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0'));
        write(path(name), name.toLatin1());
        names.append(name);
        planned[name] = u'g' + name.mid(1);
    }
    startWindow();
    take(names);
    plan(planned);
    auto* view = formControl<WorkListView>(*form_, "ListViewWork");
    QScrollBar* scroll = view->verticalScrollBar();
    // Selects rows first to last and sets the current row with NoUpdate, so the focused row need
    // not lie inside the selection.
    const auto select = [view](int first, int last, int focused) {
        QItemSelectionModel* selection = view->selectionModel();
        selection->select(QItemSelection(view->model()->index(first, 0), view->model()->index(last, 0)),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(view->model()->index(focused, 0), QItemSelectionModel::NoUpdate);
    };
    showPage(PageRename);

    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    // g59.txt now blocks the last rename, so the run fails on its last row.
    write(path("g59.txt"), "blocker");
    select(40, 42, 41);
    scroll->setValue(scroll->maximum());
    const int bottom = scroll->value();
    QVERIFY(bottom > 0);
    clickExecute();
    QCOMPARE(execMessage(page()->execModel()->rowCount() - 1), QStringLiteral("リネーム失敗"));
    QCOMPARE(view->model()->rowCount(), Count);
    QCOMPARE(view->selectedRanges(), (QList<WorkRowRange>{{40, 42}}));
    QCOMPARE(view->currentIndex().row(), 41);
    // After the failure the selection, current row and scroll position are the ones set before the
    // run.
    QCOMPARE(scroll->value(), bottom);

    QVERIFY(QFile::remove(path("g59.txt")));
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    // The first row is focused already: the run still brings it into view.
    select(40, 42, 0);
    scroll->setValue(scroll->maximum());
    clickExecute();
    QCOMPARE(QDir(folders_.filesDir()).entryList({"g*"}, QDir::Files).size(), Count);
    QCOMPARE(view->model()->rowCount(), Count);
    QCOMPARE(view->selectedRanges(), (QList<WorkRowRange>{{0, 0}}));
    QCOMPARE(view->currentIndex().row(), 0);
    // After the success only row 0 is selected and current, the view is at the top, and row 0
    // shows its new name.
    QCOMPARE(scroll->value(), 0);
    QCOMPARE(cell(view, 0, WorkListModel::ColumnName), QStringLiteral("g00.txt"));
}

// A copy takes the changed entries (with "チェック選択" the ticked ones): a
// check that lists none says why in the status bar. What a failed run left
// there goes with the next check.
void DiskPagesTest::checkThatListsNothingSaysWhyAndClearsAnOldFailure() {
    QStringList names;
    // Seven files, each holding its own name.
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"}) {
        names << QString::fromLatin1(name);
        write(path(names.last()), name);
    }
    QVERIFY(QDir().mkpath(path("dest")));
    startWindow();
    take(names);
    plan({{"a.txt", "x.txt"}});
    showPage(PageRename);
    clickCheck();
    // x.txt appears after the check, so the one rename fails.
    write(path("x.txt"), "newcomer");
    clickExecute();
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("失敗 1 件: リネーム失敗"));
    // This check fails as well, x.txt still being there, but it clears the failure text from the
    // status bar.
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Failed);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(), QString());

    take(names); // seven ticked entries, none changed
    QTest::mouseClick(page()->CheckBoxExeCopy, Qt::LeftButton);
    QCOMPARE(page()->CheckBoxExeCopy->text(), QStringLiteral("ファイルコピー"));
    page()->ComboBoxExeCopyPath->setEditText(path("dest"));
    // With チェック選択 off only changed entries are copied, and none has changed. The check lists
    // nothing, stays unchecked and gives its reason.
    page()->CheckBoxExeCopyCheckSel->setChecked(false);
    clickCheck();
    QCOMPARE(page()->execModel()->rowCount(), 0);
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::NotChecked);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("コピーする変更項目がありません"));

    // With "チェック選択" the ticked entries are copied; with none ticked
    // the reason is another.
    page()->CheckBoxExeCopyCheckSel->setChecked(true);
    clickCheck();
    QCOMPARE(page()->execModel()->rowCount(), 7);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(), QString());
    clickCheck(); // "クリア"
    // Every tick is removed directly. notifyChanged with Checks then tells the page so it can
    // react.
    for (int i = 0; i < work().count(); ++i)
        work().entry(i).state = WorkStateUnchecked;
    work().notifyChanged(WorkListState::Checks);
    clickCheck();
    QCOMPARE(page()->execModel()->rowCount(), 0);
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("コピーするチェック項目がありません"));
    // No check listed anything to run, so the destination stays empty.
    QVERIFY(disk(path("dest")).empty());
}

void DiskPagesTest::copyBoxStatesAndEnables() {
    write(path("a.txt"), "A");
    startWindow();
    take({"a.txt"}); // not over sub-folders
    showPage(PageRename);
    QCheckBox* copy = page()->CheckBoxExeCopy;
    // The caption and enabled state expected after each click, starting from no copy.
    const struct {
        const char16_t* caption;
        bool enabled;
    } states[] = {{u"ファイルコピー", true}, {u"ダミーコピー", true}, {u"コピーなし", false}};
    for (const auto& state : states) {
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(copy->text(), QString::fromUtf16(state.caption));
        QCOMPARE(page()->ComboBoxExeCopyPath->isEnabled(), state.enabled);
        QCOMPARE(page()->ButtonExeCopyPath->isEnabled(), state.enabled);
        QCOMPARE(page()->CheckBoxExeCopyCheckSel->isEnabled(), state.enabled);
        // Copying with sub-paths stays disabled because the entry was not taken over sub-folders.
        QVERIFY(!page()->CheckBoxExeCopyPath->isEnabled());
    }
    // The folder chooser starts at the box's text and resets the check.
    QTest::mouseClick(copy, Qt::LeftButton);
    QString started;
    // chooseFolder stands in for the dialog: it records its start folder and answers with a fixed
    // path.
    page()->chooseFolder = [&](const QString& start) {
        started = start;
        return path("chosen");
    };
    QTest::mouseClick(page()->ButtonExeCopyPath, Qt::LeftButton);
    QCOMPARE(started, folders_.filesDir()); // FolderText took the place of no folder
    QCOMPARE(page()->ComboBoxExeCopyPath->currentText(), path("chosen"));
}

void DiskPagesTest::settingsKeptBetweenRuns() {
    write(path("a.txt"), "A");
    QVERIFY(QDir().mkpath(path("dest")));
    startWindow();
    take({"a.txt"});
    plan({{"a.txt", "b.txt"}});
    showPage(PageRename);
    QTest::mouseClick(page()->CheckBoxExeCopy, Qt::LeftButton);
    page()->CheckBoxExeCopyCheckSel->setChecked(true);
    page()->CheckBoxExeSort->setChecked(true);
    page()->ComboBoxExeCopyPath->setEditText(path("dest"));
    // Column widths chosen to differ from anything the page would set by itself.
    page()->ListViewExec->setColumnWidth(ExecListModel::ColumnNewName, 171);
    datePage()->ListViewDTAT->setColumnWidth(DtatListModel::ColumnPath, 173);
    clickCheck();
    clickExecute(); // the destination goes into the history
    // Closing the window stores the settings. startWindow then builds a new window that reads them
    // back.
    form_->close();

    startWindow();
    QVERIFY(page()->CheckBoxExeCopyCheckSel->isChecked());
    QVERIFY(page()->CheckBoxExeSort->isChecked());
    // The sub-path box was never ticked and comes back unticked.
    QVERIFY(!page()->CheckBoxExeCopyPath->isChecked());
    QCOMPARE(page()->ComboBoxExeCopyPath->currentText(), path("dest"));
    QCOMPARE(page()->ComboBoxExeCopyPath->itemText(0), path("dest"));
    QCOMPARE(page()->ListViewExec->columnWidth(ExecListModel::ColumnNewName), 171);
    QCOMPARE(datePage()->ListViewDTAT->columnWidth(DtatListModel::ColumnPath), 173);
}

// --- the date and attribute page --------------------------------------------------

void DiskPagesTest::dateAndAttributeEditsReachTheDisk() {
    write(path("f.txt"), "F");
    startWindow();
    take({"f.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    // Taking the rows turns the button into the clear button.
    QCOMPARE(datePage()->ButtonDTATSel->text(), QStringLiteral("クリア"));
    QCOMPARE(datePage()->dtatModel()->rowCount(), 1);

    // The modified time through its picker.
    const QString date = form_->dtatList().at(0).modifiedDate;
    datePage()->ListViewDTATDblClick(0, DtatListModel::ColumnModifiedTime);
    QVERIFY(datePage()->DateTimePickerEditT->isVisible());
    datePage()->DateTimePickerEditT->setTime(QTime(1, 2, 3));
    // Return commits the picker's time into the row and hides the picker.
    QTest::keyClick(datePage()->DateTimePickerEditT, Qt::Key_Return);
    QVERIFY(!datePage()->DateTimePickerEditT->isVisible());
    QCOMPARE(form_->dtatList().at(0).modifiedTime, QStringLiteral("01:02:03"));
    QVERIFY(datePage()->ButtonDTATSet->isEnabled());

    // R through the attribute box: Space at position 2.
    QTest::mouseClick(datePage()->RadioButtonAT, Qt::LeftButton);
    datePage()->ListViewDTATDblClick(0, DtatListModel::ColumnAttributes);
    CellEditor* mask = datePage()->MaskEditAT;
    QVERIFY(mask->isVisible());
    // Position 2 is the R place in the four-letter text.
    mask->setCursorPosition(2);
    QTest::keyClick(mask, Qt::Key_X); // swallowed
    QTest::keyClick(mask, Qt::Key_Space);
    QCOMPARE(mask->text(), QStringLiteral("--R-"));
    QTest::keyClick(mask, Qt::Key_Return);
    QCOMPARE(form_->dtatList().at(0).attributes, QStringLiteral("--R-"));

    // Set passes the edits to the work entry, empties the date list and gives the button back its
    // take caption.
    QTest::mouseClick(datePage()->ButtonDTATSet, Qt::LeftButton);
    QCOMPARE(datePage()->ButtonDTATSel->text(), QStringLiteral("↑ 取込"));
    QCOMPARE(datePage()->dtatModel()->rowCount(), 0);
    const TLISTDATAWORK& entry = work().at(0);
    QCOMPARE(entry.modified, date + QStringLiteral(" 01:02:03"));
    // Both changes are marked as pending on the entry, with status 0.
    QCOMPARE(entry.modifiedChanged, 1);
    QCOMPARE(entry.attributesChanged, 1);
    QCOMPARE(entry.status, 0);

    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    // The check ticks date and attribute writing by itself and disables rename, since no name
    // changed.
    QVERIFY(page()->CheckBoxExeD->isChecked());
    QVERIFY(page()->CheckBoxExeA->isChecked());
    QVERIFY(!page()->CheckBoxExeR->isEnabled());
    clickExecute();
    FileSystem::Times times;
    QVERIFY(FileSystem::readTimes(path("f.txt"), times));
    QCOMPARE(FileSystem::formatLocalTime(times.modified), date + QStringLiteral(" 01:02:03"));
    // The R attribute made the file read-only; cleanup gives the owner write access back.
    QVERIFY(!writable(path("f.txt")));
    // Written: no longer pending.
    QCOMPARE(work().at(0).modifiedChanged, 0);
    QCOMPARE(work().at(0).attributesChanged, 0);
    QCOMPARE(work().at(0).status, -1);
}

void DiskPagesTest::dateModeGreysFoldersAndKeepsTicks() {
    write(path("f.txt"), "F");
    write(path("g.txt"), "G");
    QVERIFY(QDir().mkpath(path("folder")));
    startWindow();
    take({"f.txt", "folder", "g.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    DtatListState& rows = form_->dtatList();
    const int folder = 0; // folders first
    QCOMPARE(rows.at(folder).kind, EntryKind::Folder);
    // In date mode the folder row is held in state 4. Neither a click nor a double click changes
    // it or opens a picker.
    QCOMPARE(rows.rowState(folder), 4);
    datePage()->ListViewDTATMouseDown(folder); // locked in date mode
    QCOMPARE(rows.rowState(folder), 4);
    datePage()->ListViewDTATDblClick(folder, DtatListModel::ColumnModifiedTime);
    QVERIFY(!datePage()->DateTimePickerEditT->isVisible());

    QTest::mouseClick(datePage()->RadioButtonAT, Qt::LeftButton);
    // In attribute mode the folder row is open for editing.
    QCOMPARE(rows.rowState(folder), 1);
    // The folder and g.txt (row 2) are toggled in attribute mode. The folder's state after each
    // mode switch shows that this tick is kept.
    datePage()->ListViewDTATMouseDown(folder);
    datePage()->ListViewDTATMouseDown(2);
    QTest::mouseClick(datePage()->RadioButtonDT, Qt::LeftButton);
    QCOMPARE(rows.rowState(folder), 3);
    QTest::mouseClick(datePage()->RadioButtonAT, Qt::LeftButton);
    QCOMPARE(rows.rowState(folder), 0);

    // "直接指定" with H alone and no "マージ": every ticked row gets "-H--".
    datePage()->CheckBoxAT_A->setChecked(false);
    datePage()->CheckBoxAT_H->setChecked(true);
    // Only f.txt at row 1 is still ticked, so only its attributes become -H--.
    datePage()->ListViewDTATColumnClick(datePage()->ListViewDTAT, DtatListModel::ColumnAttributes);
    QCOMPARE(rows.at(1).attributes, QStringLiteral("-H--"));
    QCOMPARE(rows.at(folder).attributes, QStringLiteral("----"));
    QCOMPARE(rows.at(2).attributes, QStringLiteral("----"));
    QVERIFY(datePage()->ButtonDTATSet->isEnabled());
}

// The column goes to the external editor (here a script that keeps what it
// was given and writes the prepared answer back) and its lines come back
// row by row; a count of lines other than the rows' changes nothing.
void DiskPagesTest::externalEditorLines() {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        write(path(QString::fromLatin1(name)), name);
    const QString editor = path(QStringLiteral("editor.sh"));
    const QString answer = path(QStringLiteral("answer"));
    write(editor, "#!/bin/sh\ncp \"$1\" \"$1.handed\"\ncp \"" + QFile::encodeName(answer) + "\" \"$1\"\n");
    // Read and execute for the owner only, which is enough for the shell to run it.
    QVERIFY(QFile::setPermissions(editor, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    startWindow();
    form_->Options.Editor = editor;
    take({"a.txt", "b.txt", "c.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    const DtatListState& rows = form_->dtatList();
    const QString before = rows.at(2).modifiedDate;
    // Once this radio is chosen, the panel's date picker is disabled.
    QTest::mouseClick(datePage()->RadioButtonDT3, Qt::LeftButton);
    QVERIFY(!datePage()->DateTimePickerD->isEnabled());

    // Two lines for three rows, or a line put in at the top: no row changes.
    const QByteArray mismatches[] = {"2021/13/01\n2021/2/3\n",
                                     "2000/01/01\n2021/13/01\n2021/2/3\n" + before.toUtf8() + "\n"};
    for (const QByteArray& lines : mismatches) {
        write(answer, lines);
        datePage()->ListViewDTATColumnClick(datePage()->ListViewDTAT, DtatListModel::ColumnModifiedDate);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.first().contains(QStringLiteral("渡した行数 (3 行)")),
                 qPrintable(messages_.first()));
        QVERIFY(messages_.first().contains(QStringLiteral("日時は変更しませんでした")));
        messages_.clear();
        for (int row = 0; row < 3; ++row)
            QCOMPARE(rows.at(row).status, -1);
        QVERIFY(!datePage()->ButtonDTATSet->isEnabled());
    }

    // Three lines and a final empty line are accepted. Row 0 gets status 4 with the impossible
    // date as its message, row 1 stores 2021/2/3 as 2021/02/03, and row 2 gets its own date back
    // and stays at -1.
    write(answer, "2021/13/01\n2021/2/3\n" + before.toUtf8() + "\n\n");
    datePage()->ListViewDTATColumnClick(datePage()->ListViewDTAT, DtatListModel::ColumnModifiedDate);
    QVERIFY(messages_.isEmpty());
    QStringList handed;
    // The handed copy shows the editor received three lines, the last being row 2's date.
    QVERIFY(readTextFile(form_->externalTools().TempTextPath + QStringLiteral(".handed"), &handed));
    QCOMPARE(handed.size(), 3);
    QCOMPARE(handed.at(2), before);
    QCOMPARE(rows.at(0).status, 4);
    QCOMPARE(rows.at(0).message, QStringLiteral("2021/13/01"));
    QCOMPARE(rows.at(1).modifiedDate, QStringLiteral("2021/02/03"));
    QCOMPARE(rows.at(1).status, 0);
    QCOMPARE(rows.at(2).modifiedDate, before);
    QCOMPARE(rows.at(2).status, -1);

    // An editor that cannot be started is told, and nothing changes.
    form_->Options.Editor = path(QStringLiteral("no-such-editor"));
    datePage()->ListViewDTATColumnClick(datePage()->ListViewDTAT, DtatListModel::ColumnModifiedDate);
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.first().startsWith(QStringLiteral("ShellExecute Error")));
    QCOMPARE(rows.at(1).modifiedDate, QStringLiteral("2021/02/03"));
    QCOMPARE(rows.at(0).status, 4);
    // Removes the copy the script made beside the handed file.
    QFile::remove(form_->externalTools().TempTextPath + QStringLiteral(".handed"));
}

void DiskPagesTest::editsSurviveTicksAndANewTakeAsks() {
    write(path("a.txt"), "A");
    write(path("b.txt"), "B");
    startWindow();
    take({"a.txt", "b.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    datePage()->ListViewDTATDblClick(1, DtatListModel::ColumnModifiedTime);
    datePage()->DateTimePickerEditT->setTime(QTime(4, 5, 6));
    QTest::keyClick(datePage()->DateTimePickerEditT, Qt::Key_Return);

    // Unticking a work entry keeps the waiting edit, tied to its own entry.
    formControl<WorkListView>(*form_, "ListViewWork")->ToggleWorkCheck(0);
    QCOMPARE(datePage()->dtatModel()->rowCount(), 2);
    // Set writes the waiting time only to entry 1, the entry whose row was edited.
    QTest::mouseClick(datePage()->ButtonDTATSet, Qt::LeftButton);
    QVERIFY(work().at(1).modified.text().endsWith(QStringLiteral("04:05:06")));
    QCOMPARE(work().at(0).modifiedChanged, 0);

    // A new take asks before it drops waiting edits.
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton); // only b.txt is ticked
    QCOMPARE(datePage()->dtatModel()->rowCount(), 1);
    // A waiting edit is put on the one row taken, so the next take has something to drop.
    form_->dtatList().DtatSetDateMode(true);
    QCOMPARE(form_->dtatList().DtatSetColumn(7, QStringLiteral("07:08:09")), 1);
    // Answering no to the question keeps both work entries and the waiting row.
    answer_ = false;
    form_->OpenPaths({path("a.txt")}, Qt::NoModifier);
    QCOMPARE(questions_.size(), 1);
    QCOMPARE(work().count(), 2);
    QCOMPARE(datePage()->dtatModel()->rowCount(), 1);
    answer_ = true;
    // Answering yes replaces the work list with a.txt and empties the date page.
    QVERIFY(form_->OpenPaths({path("a.txt")}, Qt::NoModifier));
    QCOMPARE(work().count(), 1);
    QCOMPARE(datePage()->dtatModel()->rowCount(), 0);
    QCOMPARE(datePage()->ButtonDTATSel->text(), QStringLiteral("↑ 取込"));
}

void DiskPagesTest::renameAsksBeforeDroppingDateEdits() {
    write(path("a.txt"), "A");
    write(path("b.txt"), "B");
    startWindow();
    take({"a.txt", "b.txt"});
    plan({{"a.txt", "a2.txt"}});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    // Both rows get a waiting time edit before the check.
    form_->dtatList().DtatSetDateMode(true);
    QCOMPARE(form_->dtatList().DtatSetColumn(7, QStringLiteral("07:08:09")), 2);
    showPage(PageRename);
    clickCheck();

    // No: nothing runs and the edits wait.
    answer_ = false;
    // The run asks before dropping the edits. With no, a.txt stays on disk and both rows remain.
    clickExecute();
    QCOMPARE(questions_, QStringList{QStringLiteral("日時/属性の設定されていない変更を破棄しますか？")});
    QVERIFY(QFile::exists(path("a.txt")));
    QCOMPARE(datePage()->dtatModel()->rowCount(), 2);
    // Yes: the run renames.
    answer_ = true;
    // With yes the run asks again, renames, and empties the date page.
    clickExecute();
    QCOMPARE(questions_.size(), 2);
    QVERIFY(QFile::exists(path("a2.txt")));
    QCOMPARE(datePage()->dtatModel()->rowCount(), 0);
}

void DiskPagesTest::unreadTimesOpenNoPicker() {
    write(path("a.txt"), "A");
    startWindow();
    take({"a.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    DtatListState& rows = form_->dtatList();
    // The created date and time are set to all zeros, as for times that were not read. A double
    // click on either column then opens no picker.
    rows.row(0).createdDate = QStringLiteral("0000/00/00");
    rows.row(0).createdTime = QStringLiteral("00:00:00");
    for (const int column : {DtatListModel::ColumnCreatedDate, DtatListModel::ColumnCreatedTime}) {
        datePage()->ListViewDTATDblClick(0, column);
        QVERIFY(!datePage()->DateTimePickerEditD->isVisible());
        QVERIFY(!datePage()->DateTimePickerEditT->isVisible());
    }
}

// A creation time cannot be set on Linux: the run stops on that row with
// its message, and the file keeps its times.
void DiskPagesTest::creationTimeFailsOnItsRow() {
    write(path("a.txt"), "A");
    FileSystem::Times before;
    QVERIFY(FileSystem::readTimes(path("a.txt"), before));
    startWindow();
    take({"a.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    // The panel picker's date is applied to the created-date column by clicking that column.
    datePage()->DateTimePickerD->setDate(QDate(2001, 2, 3));
    datePage()->ListViewDTATColumnClick(datePage()->ListViewDTAT, DtatListModel::ColumnCreatedDate);
    QCOMPARE(form_->dtatList().at(0).createdDate, QStringLiteral("2001/02/03"));
    QTest::mouseClick(datePage()->ButtonDTATSet, Qt::LeftButton);
    // Set marks the creation time as pending on the work entry.
    QCOMPARE(work().at(0).createdChanged, 1);

    showPage(PageRename);
    clickCheck();
    QCOMPARE(page()->checkPhase(), RenamePage::CheckPhase::Passed);
    clickExecute();
    QCOMPARE(execMessage(0), QStringLiteral("日時変更失敗"));
    QCOMPARE(formControl<WorkStatusBar>(*form_, "StatusBar")->statusText(),
             QStringLiteral("失敗 1 件: 日時変更失敗"));
    QCOMPARE(work().at(0).createdChanged, 1); // still to do
    FileSystem::Times after;
    QVERIFY(FileSystem::readTimes(path("a.txt"), after));
    // The failed run left the modified time as it was.
    QCOMPARE(after.modified, before.modified);
}

// Typing into the pickers after Home, End or a click: the section the caret
// lands in takes the digits, and the value reaches the row through the
// column click (the panel pickers) or Enter (the in-place pickers).
void DiskPagesTest::typedDatesAndTimes_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("jump"); // Qt::Key_Home, Qt::Key_End, or a caret position to click at
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    const int date = DtatListModel::ColumnModifiedDate;
    const int time = DtatListModel::ColumnModifiedTime;
    // The pickers hold 2020/05/06 and 07:08:09 before typing.
    QTest::newRow("panel date, Home") << false << date << int(Qt::Key_Home) << "20010203"
                                      << "2001/02/03";
    // End lands in the day section, so 3 replaces only the day.
    QTest::newRow("panel date, End skips the weekday") << false << date << int(Qt::Key_End) << "3"
                                                       << "2020/05/03";
    // Position 7 is at the end of the month digits of 2020/05/06, so 11 replaces the month.
    QTest::newRow("panel date, click into the month") << false << date << 7 << "11"
                                                      << "2020/11/06";
    QTest::newRow("panel time, Home") << false << time << int(Qt::Key_Home) << "235958"
                                      << "23:59:58";
    QTest::newRow("panel time, End") << false << time << int(Qt::Key_End) << "45"
                                     << "07:08:45";
    // Position 5 is at the end of the minutes of 07:08:09, so 3 gives 07:03:09.
    QTest::newRow("panel time, click into the minutes") << false << time << 5 << "3"
                                                        << "07:03:09";
    QTest::newRow("cell date, Home") << true << date << int(Qt::Key_Home) << "19991231"
                                     << "1999/12/31";
    QTest::newRow("cell date, End") << true << date << int(Qt::Key_End) << "3"
                                    << "2020/05/03";
    // Position 3 lies inside the year, so 1980 replaces only the year.
    QTest::newRow("cell date, click into the year") << true << date << 3 << "1980"
                                                    << "1980/05/06";
    QTest::newRow("cell time, Home") << true << time << int(Qt::Key_Home) << "1"
                                     << "01:08:09";
    QTest::newRow("cell time, End") << true << time << int(Qt::Key_End) << "59"
                                    << "07:08:59";
    // Position 8 is at the end of the text, in the seconds section.
    QTest::newRow("cell time, click into the seconds") << true << time << 8 << "30"
                                                       << "07:08:30";

    // Typed with their separators, or Right, after Home: a section full of
    // digits moves on by itself, and the separator or Right typed next
    // does not move again. "→" stands for Right.
    const struct {
        const char* typed;
        const char* written;
    } dates[] = {{"2024/2/29", "2024/02/29"}, {"1999/3/5", "1999/03/05"},   {"19990305", "1999/03/05"},
                 {"1999/1/5", "1999/01/05"},  {"2024→02→29", "2024/02/29"}, {"1999/12/31", "1999/12/31"}},
      times[] = {{"12:34:56", "12:34:56"}, {"9:05:07", "09:05:07"},  {"090507", "09:05:07"},
                 {"1:2:3", "01:02:03"},    {"12→34→56", "12:34:56"}, {"23:59:59", "23:59:59"}};
    // In "1999/3/5" the separators move on after the one-digit month and day, but after 1999 the
    // year is already full and the "/" does not move again. Every typing runs from Home on both
    // the panel and the in-place pickers.
    for (const bool inPlace : {false, true}) {
        const char* picker = inPlace ? "cell" : "panel";
        for (const auto& typing : dates)
            QTest::addRow("%s date, typed %s", picker, typing.typed)
                << inPlace << date << int(Qt::Key_Home) << QString::fromUtf8(typing.typed) << typing.written;
        for (const auto& typing : times)
            QTest::addRow("%s time, typed %s", picker, typing.typed)
                << inPlace << time << int(Qt::Key_Home) << QString::fromUtf8(typing.typed) << typing.written;
    }
}

void DiskPagesTest::typedDatesAndTimes() {
    QFETCH(bool, inPlace);
    QFETCH(int, column);
    QFETCH(int, jump);
    QFETCH(QString, typed);
    QFETCH(QString, written);

    write(path("f.txt"), "F");
    startWindow();
    take({"f.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    DtatListState& rows = form_->dtatList();
    const bool isTime = column == DtatListModel::ColumnModifiedTime;
    QDateTimeEdit* picker = nullptr;
    // The in-place pickers open on the row's values, so the row is first given 2020/05/06 and
    // 07:08:09.
    if (inPlace) {
        rows.DtatSetColumn(DtatListModel::ColumnModifiedDate - 1, QStringLiteral("2020/05/06"));
        rows.DtatSetColumn(DtatListModel::ColumnModifiedTime - 1, QStringLiteral("07:08:09"));
        datePage()->ListViewDTATDblClick(0, column);
        picker = isTime ? static_cast<QDateTimeEdit*>(datePage()->DateTimePickerEditT)
                        : static_cast<QDateTimeEdit*>(datePage()->DateTimePickerEditD);
        QVERIFY(picker->isVisible());
    } else {
        datePage()->DateTimePickerD->setDate(QDate(2020, 5, 6));
        datePage()->DateTimePickerT->setTime(QTime(7, 8, 9));
        picker = isTime ? static_cast<QDateTimeEdit*>(datePage()->DateTimePickerT)
                        : static_cast<QDateTimeEdit*>(datePage()->DateTimePickerD);
        // The panel pickers get their values directly and are focused.
        picker->setFocus(Qt::TabFocusReason);
    }
    QVERIFY(picker->hasFocus());

    // A jump equal to Home or End is pressed as a key; any other value is a caret position to
    // click at.
    if (jump == Qt::Key_Home || jump == Qt::Key_End)
        QTest::keyClick(picker, Qt::Key(jump));
    else
        clickPickerAt(picker, jump);
    // Right is pressed between the pieces split at "→".
    const QStringList pieces = typed.split(u'→');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            QTest::keyClick(picker, Qt::Key_Right);
        QTest::keyClicks(picker, pieces[i]);
    }

    if (inPlace) {
        QTest::keyClick(picker, Qt::Key_Return);
        QVERIFY(!picker->isVisible());
    } else {
        // The panel value is applied by clicking the column's header five pixels in from its left
        // edge.
        QTest::mouseClick(datePage()->ListViewDTAT->horizontalHeader()->viewport(), Qt::LeftButton,
                          Qt::NoModifier,
                          QPoint(datePage()->ListViewDTAT->columnViewportPosition(column) + 5, 5));
    }
    const TLISTDATADTAT& row = rows.at(0);
    QCOMPARE(isTime ? row.modifiedTime : row.modifiedDate, written);
}

// Letters typed into the attribute box set their places, "-" clears the
// place at the caret, the blank toggles it; the value reaches the work
// entry through "↓ 設定".
void DiskPagesTest::typedAttributeLetters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // empty: nothing changes
    QTest::newRow("R") << "R"
                       << "--R-";
    QTest::newRow("r") << "r"
                       << "--R-";
    QTest::newRow("--R-") << "--R-"
                          << "--R-";
    QTest::newRow("SHRA") << "SHRA"
                          << "SHRA";
    // Each letter goes to its own place whatever the caret: RH gives -HR-.
    QTest::newRow("RH") << "RH"
                        << "-HR-";
    // The blank toggles the place at the caret, here S at position 0; H then sets its own place.
    QTest::newRow("blank, then H") << " H"
                                   << "SH--";
    // R is set, then cleared again, leaving ---- as before, so nothing changes.
    QTest::newRow("R, then cleared") << "R--"
                                     << "";
    // Characters other than the four letters are swallowed.
    QTest::newRow("other letters") << "xyz1"
                                   << "";
}

void DiskPagesTest::typedAttributeLetters() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    write(path("f.txt"), "F");
    startWindow();
    take({"f.txt"});
    showPage(PagePropaty);
    QTest::mouseClick(datePage()->ButtonDTATSel, Qt::LeftButton);
    QTest::mouseClick(datePage()->RadioButtonAT, Qt::LeftButton);
    const QString before = form_->dtatList().at(0).attributes;
    // The new file starts with no attribute set.
    QCOMPARE(before, QStringLiteral("----"));
    datePage()->ListViewDTATDblClick(0, DtatListModel::ColumnAttributes);
    CellEditor* mask = datePage()->MaskEditAT;
    QVERIFY(mask->isVisible());
    QTest::keyClick(mask, Qt::Key_Home);
    if (typed == QStringLiteral("R--")) {
        // R at its place, then back to it and cleared.
        QTest::keyClicks(mask, QStringLiteral("R"));
        QTest::keyClick(mask, Qt::Key_Left);
        QTest::keyClick(mask, Qt::Key_Left);
        QTest::keyClicks(mask, QStringLiteral("--"));
    } else {
        QTest::keyClicks(mask, typed);
    }
    QTest::keyClick(mask, Qt::Key_Return);
    QVERIFY(!mask->isVisible());
    const TLISTDATADTAT& row = form_->dtatList().at(0);
    QCOMPARE(row.attributes, written.isEmpty() ? before : written);
    // Set is enabled only when the row's value changed.
    QCOMPARE(datePage()->ButtonDTATSet->isEnabled(), !written.isEmpty());
    if (written.isEmpty())
        return;
    QCOMPARE(row.status, 0);
    QTest::mouseClick(datePage()->ButtonDTATSet, Qt::LeftButton);
    // Set passes the typed value to the work entry and marks it as pending.
    QCOMPARE(work().at(0).attributes.text(), written);
    QCOMPARE(work().at(0).attributesChanged, 1);
}

int main(int argc, char** argv) {
    // The application and its Japanese setup come before the test object, since the tests compare
    // Japanese captions.
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    DiskPagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diskpages.moc"
