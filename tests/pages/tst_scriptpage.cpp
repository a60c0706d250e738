// The Script page in the real main window: the Function check, per-entry
// and batch scripts previewed and applied, errors shown as "NG" with the
// caret on their place, runaway scripts and results of the wrong shape that
// change nothing, script files saved and loaded (Japanese text, the
// unsaved-changes question, a missing file imported once, names and files
// that are refused), and the editor's own helpers.

#include "pagetestsupport.h"

#include "engine/progress/progress.h"
#include "engine/reglists/registeredlists.h"
#include "engine/reglists/regsections.h"
#include "engine/text/inidocument.h"
#include "engine/text/paths.h"
#include "pages/logic/scriptfile.h"
#include "pages/scriptpage.h"
#include "platform/vbscript/scripthost.h"
#include "tests/support/formcontrols.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/scriptedit.h"
#include "widgets/statusprogressbar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTreeView>

#include <functional>
#include <utility>

namespace {

// Caption of ButtonScr while its next click previews; the tests compare the button text with this
// and with Apply to tell which action a click will take.
const QString Preview = QStringLiteral("← 確認");
// Caption of ButtonScr once a preview has passed, when the next click renames the entries.
const QString Apply = QStringLiteral("↓ 変換");

// Per-entry script that gets the name without its extension: "apple" gives "APPLE" & "_" & 5, and
// the page keeps ".txt", so "APPLE_5.txt"; "cherry" has six letters and no extension, giving
// "CHERRY_6".
const QString Upper = QStringLiteral("Function Ren(n)\n\tRen = UCase(n) & \"_\" & Len(n)\nEnd Function\n");

// Batch script that takes the names as one array and returns an array of the same size, each name
// prefixed with its 1-based place. The second entry of the array passed in is "2_", whichever file
// that is, so an unchecked entry shifts the numbers of the ones after it.
const QString Batch = QStringLiteral("Function B(names)\n"
                                     "\tDim r(), i\n"
                                     "\tReDim r(UBound(names))\n"
                                     "\tFor i = 0 To UBound(names)\n"
                                     "\t\tr(i) = (i + 1) & \"_\" & names(i)\n"
                                     "\tNext\n"
                                     "\tB = r\n"
                                     "End Function\n");

// The three files each test takes in; "cherry" has no extension, so results show where the page
// keeps an extension and where there is none to keep.
const QStringList Files{QStringLiteral("apple.txt"), QStringLiteral("berry.jpg"), QStringLiteral("cherry")};

// The window's progress display with the user's part played by the test:
// `question` runs at each cancel question (counted from 1) before the
// window answers it.
class StepQuestions : public ProgressSink {
public:
    // The window's sink is held by reference, so it must outlive this object; the test restores it
    // on the session as soon as the run is over.
    StepQuestions(ProgressSink& window, std::function<void(int)> question)
        : window_(window)
        , question_(std::move(question)) {}
    // Number of cancel questions asked so far; the test reads it after the run to see at which
    // question the run ended.
    int questions() const { return questions_; }

    // Start, step, end and label go straight to the window, so its bar, label and panel show what
    // a real run shows while the test watches.
    void start(int count) override { window_.start(count); }
    void step(int position) override { window_.step(position); }
    void end() override { window_.end(); }
    void setLabel(const QString& text) override { window_.setLabel(text); }
    // The count goes up before the callback runs, so the first question is number 1. The callback
    // runs before the window is asked, so a cancel triggered inside the callback already counts
    // for this same question.
    bool cancelRequested() override {
        question_(++questions_);
        return window_.cancelRequested();
    }

private:
    ProgressSink& window_;
    // Called with the question's number; it may read the window and trigger its commands.
    std::function<void(int)> question_;
    int questions_ = 0;
};

// Raw bytes of a file, or an empty array when it cannot be opened, so a missing file fails the
// byte checks without a crash.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test starts its own main window through start() and talks to the Script page through its
// widgets, the window's commands and the Dialogs hooks. QtTest runs init before and cleanup after
// every test, so no window or file state carries from one test to the next.
class ScriptPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folders_.init(); }
    // The window is destroyed first, before the folders it was started on are cleaned up.
    void cleanup() {
        form_.reset();
        folders_.cleanup();
    }

    void functionCheckFollowsThePathBox();
    void perEntryScriptPreviewedAndApplied();
    void batchScriptApplied();
    void syntaxAndRuntimeErrorsShowNG();
    void runawayScriptEndsAndChangesNothing();
    void batchStepStoppedFromTheWindow();
    void wrongResultChangesNothing();
    void unsafeObjectsRefused();
    void savedAndLoadedScriptKeepsJapaneseText();
    void unsavedChangesAskFirst();
    void missingFileImportedOnce();
    void refusedNamesAndFiles();
    void registerAndUpdateThroughTheCommands();
    void updateGoesToTheSelectedItemAfterAsking();
    void pastedScriptKeepsEveryLine();
    void editorHelpers();

private:
    // The window with three files taken in, "apple.txt" selected and the
    // Script page shown; the dialogs answer from the test's fields.
    ScriptPage* start();
    // A registered script in the tree (its file is not written).
    void addScript(const QString& name, const QString& file, const QString& options);
    // Tree model of the registered scripts; addScript appends to it and the tests read items, file
    // names and options back from it.
    RegisteredTreeModel& scripts() { return form_->registeredLists().tree(RegScript); }
    void loadRow(ScriptPage* page, int row);
    // Path in the exe folder, which is where the page saves and looks for script files, as the
    // checks on saved files show.
    QString dataPath(const QString& name) const { return QDir(folders_.exeDir()).filePath(name); }

    PageTestFolders folders_;
    std::unique_ptr<TFormMain> form_;
    // Every question text the page asks, in order; tests compare it to see whether, and how often,
    // the page asked before it acted.
    QStringList asked_;
    // What every question answers; true unless a test sets it to false to play "No".
    bool answer_ = true;
    // Every notice the page shows; a refusal is counted by how much this grows.
    QStringList notices_;
    // What the open dialog returns; an empty string plays a cancelled dialog.
    QString chosenFile_;
    // How many times the open dialog was shown; it proves that a missing file asks only once and
    // that a refusal does not ask at all.
    int openDialogs_ = 0;
};

// Returns nullptr on any failed step, so each test's QVERIFY(page) stops it there. The records are
// cleared and the hooks installed after the window is up, so only the page's own calls are
// counted. The save hook accepts whatever folder and name the page proposes.
ScriptPage* ScriptPageTest::start() {
    form_ = folders_.startWindow();
    if (!form_)
        return nullptr;
    // Three entries must be in the list and "apple.txt" selected, since previews work on the
    // selected entry and the expected samples are all about "apple".
    if (!form_->OpenPaths(folders_.makeFiles(Files), Qt::NoModifier) || form_->workList().count() != 3 ||
        !selectName(*form_, QStringLiteral("apple.txt")))
        return nullptr;
    // Shows the Script page by switching the main tab to its index.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageScript);
    ScriptPage* page = form_->scriptPage();
    asked_.clear();
    notices_.clear();
    openDialogs_ = 0;
    // Replaces the real question box: the text is recorded and the test's answer returned without
    // a dialog.
    page->Dialogs.ask = [this](const QString& text) {
        asked_.append(text);
        return answer_;
    };
    page->Dialogs.notify = [this](const QString& text) { notices_.append(text); };
    page->Dialogs.saveFile = [](const QString& dir, const QString& name) { return joinPath(dir, name); };
    // Replaces the real open dialog; the folder and filter arguments are ignored and the test's
    // chosen path is returned.
    page->Dialogs.openFile = [this](const QString&, const QString&) {
        ++openDialogs_;
        return chosenFile_;
    };
    return page;
}

// Only the tree gets the item, with its file name and options as values; no file is written, so a
// test either writes the file itself or relies on it being absent.
void ScriptPageTest::addScript(const QString& name, const QString& file, const QString& options) {
    scripts().appendScript(RegisteredItem{name, {file, options}});
}

// Makes the row current first, then double-clicks its centre, which is what loads a registered
// script into the page; the checks then read loadedScript and the editor.
void ScriptPageTest::loadRow(ScriptPage* page, int row) {
    QAbstractItemView* tree = page->registeredList();
    tree->selectionModel()->setCurrentIndex(tree->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect);
    doubleClick(tree->viewport(), tree->visualRect(tree->model()->index(row, 0)).center());
}

// ButtonScr is enabled only when the editor holds a function whose argument count fits
// CheckBoxScrPath: one argument while unchecked, two while checked or partly checked. The second
// argument is the full path when checked and the folder alone when partly checked.
void ScriptPageTest::functionCheckFollowsThePathBox() {
    ScriptPage* page = start();
    QVERIFY(page);
    // An empty editor holds no function, so there is nothing to run.
    QVERIFY(!page->ButtonScr->isEnabled());
    page->RichEditScr->setPlainText(Upper);
    QVERIFY(page->ButtonScr->isEnabled());
    QCOMPARE(page->CheckBoxScrPath->toolTip(), QStringLiteral("ファイル名のみ"));
    // The function must take two arguments once the box is checked or grayed.
    QTest::mouseClick(page->CheckBoxScrPath, Qt::LeftButton);
    QCOMPARE(page->CheckBoxScrPath->checkState(), Qt::Checked);
    QCOMPARE(page->CheckBoxScrPath->toolTip(), QStringLiteral("ファイルパス"));
    // The one-argument script no longer fits once the box asks for a path.
    QVERIFY(!page->ButtonScr->isEnabled());
    page->RichEditScr->setPlainText(
        QStringLiteral("Function F(ByVal n, ByRef p)\n\tF = n & \"[\" & Len(p) & \"]\"\n"
                       "End Function"));
    QVERIFY(page->ButtonScr->isEnabled());
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    // Folder of the first entry, "apple.txt", which is the entry the preview works on.
    const QString folder = ParentDir(form_->workList().at(0).path);
    // Checked, p is the full path: folder, one separator and "apple.txt", so its length is
    // folder.size() + 1 + 9. With a folder of 20 characters the sample reads "apple[30].txt".
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("apple[%1].txt").arg(folder.size() + 10));
    QTest::mouseClick(page->CheckBoxScrPath, Qt::LeftButton);
    QCOMPARE(page->CheckBoxScrPath->checkState(), Qt::PartiallyChecked);
    QCOMPARE(page->CheckBoxScrPath->toolTip(), QStringLiteral("ディレクトリパス"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    // Partly checked, p is the folder alone, so with the same 20-character folder the sample reads
    // "apple[20].txt".
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("apple[%1].txt").arg(folder.size()));
    // The words Function and End Function need their case.
    page->RichEditScr->setPlainText(QStringLiteral("function F(n, p)\nend function"));
    QVERIFY(!page->ButtonScr->isEnabled());
}

// A first click previews on the selected entry into EditScrSample and switches the caption to
// Apply; a second click renames every entry as one history step and switches it back.
void ScriptPageTest::perEntryScriptPreviewedAndApplied() {
    ScriptPage* page = start();
    QVERIFY(page);
    page->RichEditScr->setPlainText(Upper);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("APPLE_5.txt"));
    QCOMPARE(page->ButtonScr->text(), Apply);
    QCOMPARE(page->message(), QString());
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    // All three renames make a single undoable step.
    QCOMPARE(form_->workList().HistoryStep(), 1);
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("APPLE_5.txt"), QStringLiteral("BERRY_5.jpg"),
                                                QStringLiteral("CHERRY_6")}));
    QCOMPARE(page->ButtonScr->text(), Preview);
    // Editing the script returns the page to preview state.
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->ButtonScr->text(), Apply);
    // Only the focus moves into the editor, with no text changed, yet the caption goes back to
    // Preview, so the next click previews again instead of applying.
    page->RichEditScr->setFocus();
    QCOMPARE(page->ButtonScr->text(), Preview);
}

void ScriptPageTest::batchScriptApplied() {
    ScriptPage* page = start();
    QVERIFY(page);
    // RadioButtonScrA chooses the batch kind, where the function gets all names at once.
    QTest::mouseClick(page->RadioButtonScrA, Qt::LeftButton);
    page->RichEditScr->setPlainText(Batch);
    // The preview calls it with the selected entry alone.
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    // Alone in the array, "apple" is at index 0 and gets "1_".
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("1_apple.txt"));
    // The run: once, for the checked entries.
    form_->workList().entry(1).state = WorkStateUnchecked;
    form_->workList().notifyChanged(WorkListState::Checks);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(form_->workList().HistoryStep(), 1);
    // Only apple and cherry are passed, so cherry is second in the array and gets "2_" while berry
    // keeps its name.
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("1_apple.txt"), QStringLiteral("berry.jpg"),
                                                QStringLiteral("2_cherry")}));
    QCOMPARE(page->message(), QString());
}

void ScriptPageTest::syntaxAndRuntimeErrorsShowNG() {
    ScriptPage* page = start();
    QVERIFY(page);
    page->RichEditScr->setPlainText(
        QStringLiteral("Function F(n)\n\tDim a\n\ta = (n &\n\tF = a\nEnd Function\n"));
    QVERIFY(page->ButtonScr->isEnabled());
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY2(page->message().startsWith(QStringLiteral("NG : ")), qPrintable(page->message()));
    QVERIFY(page->message().size() > 5);
    // blockNumber counts from 0 and the host's error line from 1, so 1 is added before comparing.
    QCOMPARE(page->RichEditScr->textCursor().blockNumber() + 1, form_->ScriptControl().Error().Line);
    QVERIFY(page->PanelScriptXY->text().startsWith(QStringLiteral("3 : ")));
    QVERIFY(page->RichEditScr->hasFocus());
    QCOMPARE(page->ButtonScr->text(), Preview);
    QCOMPARE(form_->workList().HistoryStep(), 0);

    // A run-time error: the line of the failing statement, the sample kept.
    const QString sample = page->EditScrSample->text();
    page->RichEditScr->setPlainText(
        QStringLiteral("Function F(n)\n\tDim a\n\ta = 1\n\tF = n / 0\nEnd Function\n"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY2(page->message().startsWith(QStringLiteral("NG : ")), qPrintable(page->message()));
    QVERIFY(page->PanelScriptXY->text().startsWith(QStringLiteral("4 : ")));
    QCOMPARE(page->RichEditScr->textCursor().block().text(), QStringLiteral("\tF = n / 0"));
    QCOMPARE(page->EditScrSample->text(), sample);
    QCOMPARE(page->ButtonScr->text(), Preview);
    // The next preview empties the message line; so does Esc in the editor.
    page->RichEditScr->setPlainText(Upper);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->message(), QString());
    page->RichEditScr->setPlainText(QStringLiteral("Function F(n)\nF = n / 0\nEnd Function"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY(!page->message().isEmpty());
    // Esc in the editor clears a message left by a failed run.
    QTest::keyClick(page->RichEditScr, Qt::Key_Escape);
    QCOMPARE(page->message(), QString());
}

// The script loops forever only for "cherry", so the run has to be ended from outside the script.
// The failed run records no history step, leaves every name as taken in and keeps the Preview
// caption.
void ScriptPageTest::runawayScriptEndsAndChangesNothing() {
    ScriptPage* page = start();
    QVERIFY(page);
    // Only "cherry" runs away: the preview of "apple" passes, the step does not.
    page->RichEditScr->setPlainText(QStringLiteral("Function F(n)\n"
                                                   "\tIf n = \"cherry\" Then\n"
                                                   "\t\tDo\n"
                                                   "\t\tLoop\n"
                                                   "\tEnd If\n"
                                                   "\tF = n & \"!\"\n"
                                                   "End Function\n"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("apple!.txt"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY2(page->message().startsWith(QStringLiteral("NG : ")), qPrintable(page->message()));
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QCOMPARE(currentNames(*form_), Files);
    QCOMPARE(page->ButtonScr->text(), Preview);
    // The converter's stopOnFailure flag is off after the failed run.
    QVERIFY(!form_->scriptConverter().stopOnFailure());
    // Previewed on "cherry" itself: the preview fails.
    QVERIFY(selectName(*form_, QStringLiteral("cherry")));
    // The page-change handler is run by hand after the selection moves, as a tab switch would run
    // it, before the next preview.
    form_->PageControlMainChange(nullptr);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY(page->message().startsWith(QStringLiteral("NG : ")));
    QCOMPARE(page->ButtonScr->text(), Preview);

    // A batch that runs away only over all entries.
    QVERIFY(selectName(*form_, QStringLiteral("apple.txt")));
    QTest::mouseClick(page->RadioButtonScrA, Qt::LeftButton);
    // UBound is 0 for the single selected name of a preview and 2 for all three entries, so only
    // the run loops.
    page->RichEditScr->setPlainText(QStringLiteral("Function B(names)\n"
                                                   "\tIf UBound(names) > 0 Then\n"
                                                   "\t\tDo\n"
                                                   "\t\tLoop\n"
                                                   "\tEnd If\n"
                                                   "\tB = names\n"
                                                   "End Function\n"));
    form_->PageControlMainChange(nullptr);
    // With one name the loop is skipped and the preview passes with no message.
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->message(), QString());
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY2(page->message().startsWith(QStringLiteral("NG : ")), qPrintable(page->message()));
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QCOMPARE(currentNames(*form_), Files);
}

// The user stops a batch step from the menu while its script runs: the run
// ends with no message and no change, the window shows the step going on
// meanwhile, and the next step runs to its end.
void ScriptPageTest::batchStepStoppedFromTheWindow() {
    ScriptPage* page = start();
    QVERIFY(page);
    QTest::mouseClick(page->RadioButtonScrA, Qt::LeftButton);
    // Endless over all entries only, so that the preview passes.
    page->RichEditScr->setPlainText(QStringLiteral("Function B(names)\n"
                                                   "\tIf UBound(names) > 0 Then\n"
                                                   "\t\tDo\n"
                                                   "\t\tLoop\n"
                                                   "\tEnd If\n"
                                                   "\tB = names\n"
                                                   "End Function\n"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->ButtonScr->text(), Apply);

    // The cancel comes through the window's own item at the third question
    // the running script asks; what the window shows is read at the same time.
    auto* cancel = formControl<QAction>(*form_, "MenuCancel");
    auto* status = qobject_cast<WorkStatusBar*>(form_->statusBar());
    QVERIFY(cancel && status);
    // The window's own sink, put back on the session once the click returns.
    ProgressSink& window = form_->session().progress();
    bool cancelShown = false;
    bool barShown = false;
    QString label;
    QString panel;
    // Questions 1 and 2 pass straight through; at question 3 the window is read while the script
    // runs and the cancel is triggered.
    StepQuestions user(window, [&](int question) {
        if (question != 3)
            return;
        // Seen both visible and enabled, the cancel item could really be clicked during the run.
        cancelShown = cancel->isVisible() && cancel->isEnabled();
        barShown = status->progressBar()->isVisible();
        label = status->progressLabel()->text();
        panel = status->panel(0)->text();
        cancel->trigger();
    });
    // The wrapper is on the session only for this one click, so later steps answer the window
    // directly.
    form_->session().setProgress(&user);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    form_->session().setProgress(&window);

    // Exactly three questions: the cancel given at the third ended the run without another
    // question.
    QCOMPARE(user.questions(), 3);
    QVERIFY(cancelShown);
    QVERIFY(barShown);
    QCOMPARE(label, QStringLiteral("スクリプト一括処理"));
    // The panel shows the range of entries in the step, 1 to 3.
    QCOMPARE(panel, QStringLiteral("1 ～ 3"));
    QCOMPARE(page->message(), QString());
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QCOMPARE(currentNames(*form_), Files);
    // After the run the cancel item is hidden again and no busy state or pending cancel is left,
    // which is why the next step below runs to its end.
    QVERIFY(!cancel->isVisible());
    QVERIFY(!form_->busyState().isBusy());
    QVERIFY(!form_->busyState().cancelRequested());

    // The next step is not stopped.
    page->RichEditScr->setPlainText(Batch);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(form_->workList().HistoryStep(), 1);
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("1_apple.txt"), QStringLiteral("2_berry.jpg"),
                                                QStringLiteral("3_cherry")}));
}

// A result of the wrong shape fails the whole run with one fixed message and no history step.
void ScriptPageTest::wrongResultChangesNothing() {
    ScriptPage* page = start();
    QVERIFY(page);
    const QString wrongShape = QStringLiteral("NG : スクリプトの戻り値が正しくありません");
    // Per entry: an empty array for "berry".
    page->RichEditScr->setPlainText(QStringLiteral("Function F(n)\n"
                                                   "\tIf n = \"berry\" Then F = Array() Else F = n & \"1\"\n"
                                                   "End Function\n"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("apple1.txt"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->message(), wrongShape);
    QCOMPARE(form_->workList().HistoryStep(), 0);
    // A batch that gives no array for all entries.
    QTest::mouseClick(page->RadioButtonScrA, Qt::LeftButton);
    page->RichEditScr->setPlainText(QStringLiteral("Function B(names)\n"
                                                   "\tIf UBound(names) > 0 Then B = \"x\" Else B = names\n"
                                                   "End Function\n"));
    form_->PageControlMainChange(nullptr);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QCOMPARE(page->message(), wrongShape);
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QCOMPARE(currentNames(*form_), Files);
}

// With the host's UseSafeSubset set, the CreateObject call fails, so the caret lands on block 1,
// counted from 0, which is the second line, where the call is made.
void ScriptPageTest::unsafeObjectsRefused() {
    ScriptPage* page = start();
    QVERIFY(page);
    QVERIFY(form_->ScriptControl().UseSafeSubset());
    page->RichEditScr->setPlainText(QStringLiteral("Function F(n)\n"
                                                   "\tSet o = CreateObject(\"Scripting.FileSystemObject\")\n"
                                                   "\tF = n\n"
                                                   "End Function\n"));
    QTest::mouseClick(page->ButtonScr, Qt::LeftButton);
    QVERIFY(page->message().startsWith(QStringLiteral("NG : ")));
    QCOMPARE(page->RichEditScr->textCursor().blockNumber(), 1);
}

// Registering writes the script file in the data folder under the name typed, and the tree item
// gets that file name and the options as child rows.
void ScriptPageTest::savedAndLoadedScriptKeepsJapaneseText() {
    ScriptPage* page = start();
    QVERIFY(page);
    const QString script = QStringLiteral("' 名前の前に「新」を付ける\n"
                                          "Function 改名(n, p)\n"
                                          "\t改名 = \"新\u3000\" & n\n"
                                          "End Function\n");
    page->LabeledEditScr->setText(QStringLiteral("改名スクリプト"));
    page->RadioButtonScrB->setChecked(true);
    page->CheckBoxScrPath->setCheckState(Qt::Checked);
    page->RichEditScr->setPlainText(script);
    // The file is named from LabeledEditScr plus ".vbs".
    QVERIFY(page->registerScript());

    const QString path = dataPath(QStringLiteral("改名スクリプト.vbs"));
    const QByteArray bytes = fileBytes(path);
    // The file starts with FF FE, the UTF-16 little-endian byte-order mark, so the Japanese text
    // is stored as UTF-16.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    ScriptFileText read;
    QVERIFY(ReadScriptFile(path, &read, nullptr));
    // The header line the page writes names the per-entry kind and the file-path setting.
    QCOMPARE(read.firstLine, QStringLiteral("'KALDROスクリプト(個別/ファイルパス)"));
    QCOMPARE(read.script, script);
    QAbstractItemModel* tree = page->registeredList()->model();
    QCOMPARE(tree->rowCount(), 1);
    const QModelIndex node = tree->index(0, 0);
    QCOMPARE(node.data().toString(), QStringLiteral("改名スクリプト"));
    QCOMPARE(tree->index(0, 0, node).data().toString(), QStringLiteral("改名スクリプト.vbs"));
    // The options match the page: "B" with RadioButtonScrB, "C" for a per-entry script and "P" for
    // the checked box; a batch gives "A" and a partly checked box "p".
    QCOMPARE(tree->index(1, 0, node).data().toString(), QStringLiteral("BCP"));
    // The tree now holds a change that is not yet written to the list data.
    QVERIFY(scripts().changed());
    // The newly registered item becomes the loaded script, and with no edit since, there is
    // nothing to update.
    QCOMPARE(page->loadedScript(), 0);
    QVERIFY(!page->ButtonScrUpd->isEnabled());

    // An edit enables "更新"; Ctrl+S in the editor saves over the file.
    page->RichEditScr->setFocus();
    page->RichEditScr->moveCursor(QTextCursor::End);
    page->RichEditScr->insertPlainText(QStringLiteral("' 終わり"));
    QVERIFY(page->ButtonScrUpd->isEnabled());
    // Ctrl+S in the editor saves over the loaded item's file and so disables ButtonScrUpd again.
    QTest::keyClick(page->RichEditScr, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!page->ButtonScrUpd->isEnabled());
    QVERIFY(ReadScriptFile(path, &read, nullptr));
    QCOMPARE(read.script, script + QStringLiteral("' 終わり"));
    // Ctrl+S with nothing to save saves nothing.
    QFile::remove(path);
    QTest::keyClick(page->RichEditScr, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!QFile::exists(path));
    QVERIFY(page->updateScript());

    // Another text and other options; loading gives the file's text back.
    page->RichEditScr->setPlainText(QStringLiteral("x"));
    page->LabeledEditScr->setText(QStringLiteral("別名"));
    page->RadioButtonScrF->setChecked(true);
    // The page now differs from the loaded item, so loading asks UnsavedQuestion once; with the
    // answer Yes the file's text, the item's name and its options all come back.
    loadRow(page, 0);
    QCOMPARE(asked_, QStringList{ScriptPage::UnsavedQuestion});
    QCOMPARE(page->RichEditScr->toPlainText(), script + QStringLiteral("' 終わり"));
    QCOMPARE(page->LabeledEditScr->text(), QStringLiteral("改名スクリプト"));
    // RadioButtonScrB and RadioButtonScrC are checked together, so they belong to separate
    // choices: target and kind.
    QVERIFY(page->RadioButtonScrB->isChecked() && page->RadioButtonScrC->isChecked());
    QCOMPARE(page->CheckBoxScrPath->checkState(), Qt::Checked);
    QVERIFY(!page->ButtonScrUpd->isEnabled());
    // After a load the focus is on ButtonScr, so Return previews straight away.
    QCOMPARE(QApplication::focusWidget(), page->ButtonScr);
    QTest::keyClick(page->ButtonScr, Qt::Key_Return);
    // The loaded options include a path, so the function takes two arguments. "apple" gets the
    // prefix, and the extension is kept.
    QCOMPARE(page->EditScrSample->text(), QStringLiteral("新\u3000apple.txt"));
}

// Whenever the page differs from the loaded item, a load or a Multi step asks first. No keeps
// everything as it was, Yes replaces the page's text and options.
void ScriptPageTest::unsavedChangesAskFirst() {
    ScriptPage* page = start();
    QVERIFY(page);
    QVERIFY(WriteScriptFile(dataPath(QStringLiteral("one.vbs")), ScriptFileHeader(false, 0), Upper, nullptr));
    QVERIFY(WriteScriptFile(dataPath(QStringLiteral("two.vbs")), ScriptFileHeader(true, 0), Batch, nullptr));
    addScript(QStringLiteral("one"), QStringLiteral("one.vbs"), QStringLiteral("FC-"));
    addScript(QStringLiteral("two"), QStringLiteral("two.vbs"), QStringLiteral("EA-"));
    // The page holds no edits yet, so the first load asks nothing.
    loadRow(page, 0);
    QVERIFY(asked_.isEmpty());
    QCOMPARE(page->RichEditScr->toPlainText(), Upper);
    page->RichEditScr->appendPlainText(QStringLiteral("' edited"));
    QVERIFY(page->ButtonScrUpd->isEnabled());

    // No: the edits stay and the loaded script stays selected.
    answer_ = false;
    // No: the load is refused and the tree selection goes back to the loaded row 0.
    loadRow(page, 1);
    QCOMPARE(asked_.size(), 1);
    QVERIFY(page->RichEditScr->toPlainText().endsWith(QStringLiteral("' edited")));
    QCOMPARE(page->registeredList()->currentIndex().row(), 0);
    // A step of the Multi page asks the same.
    const ConvertStep stepRow{StepScript, Batch, QString(), QStringLiteral("BAp")};
    page->showStep(stepRow, ConversionPage::StepOrigin::StepList);
    QCOMPARE(asked_.size(), 2);
    QVERIFY(page->RichEditScr->toPlainText().endsWith(QStringLiteral("' edited")));

    // Yes: the step comes in; the registered name stays.
    answer_ = true;
    // Yes: the step's script and options fill the page, but LabeledEditScr keeps the registered
    // name "one".
    page->showStep(stepRow, ConversionPage::StepOrigin::StepList);
    QCOMPARE(asked_.size(), 3);
    QCOMPARE(page->RichEditScr->toPlainText(), Batch);
    QVERIFY(page->RadioButtonScrB->isChecked() && page->RadioButtonScrA->isChecked());
    QCOMPARE(page->CheckBoxScrPath->checkState(), Qt::PartiallyChecked);
    QCOMPARE(page->LabeledEditScr->text(), QStringLiteral("one"));
    // The step's text differs from the loaded item's file, so loading row 1 asks again.
    loadRow(page, 1);
    QCOMPARE(asked_.size(), 4);
    QCOMPARE(page->RichEditScr->toPlainText(), Batch);
    QCOMPARE(page->loadedScript(), 1);
    // Reordered scripts end the tie to the loaded one.
    QVERIFY(scripts().moveRows(QModelIndex(), 1, 1, QModelIndex(), 0));
    QCOMPARE(page->loadedScript(), -1);
    QVERIFY(!page->ButtonScrUpd->isEnabled());
}

// A registered file that is missing makes the page offer the open dialog. The chosen file is
// copied into the data folder and the item takes its name and options. A cancelled dialog loads
// nothing and shows no notice.
void ScriptPageTest::missingFileImportedOnce() {
    ScriptPage* page = start();
    QVERIFY(page);
    addScript(QStringLiteral("欠け"), QStringLiteral("欠け.vbs"), QStringLiteral("FC-"));
    addScript(QStringLiteral("無い"), QStringLiteral("無い.vbs"), QStringLiteral("FC-"));
    // The file chosen elsewhere, with a header that names the batch and the folder.
    QDir(folders_.filePath(QString())).mkdir(QStringLiteral("elsewhere"));
    // Outside the data folder, so the load has to copy it in under its own name.
    chosenFile_ = folders_.filePath(QStringLiteral("elsewhere/other.vbs"));
    // The header gives the batch kind and a partly checked box, the path setting 2.
    QVERIFY(WriteScriptFile(chosenFile_, ScriptFileHeader(true, 2), Batch, nullptr));

    loadRow(page, 0);
    QCOMPARE(openDialogs_, 1);
    QVERIFY(QFile::exists(dataPath(QStringLiteral("other.vbs"))));
    QAbstractItemModel* tree = page->registeredList()->model();
    const QModelIndex node = tree->index(0, 0);
    QCOMPARE(tree->index(0, 0, node).data().toString(), QStringLiteral("other.vbs"));
    // "FAp": "F" is kept from the item's "FC-", while "A" and "p" come from the header, replacing
    // "C" and "-".
    QCOMPARE(tree->index(1, 0, node).data().toString(), QStringLiteral("FAp"));
    QCOMPARE(page->RichEditScr->toPlainText(), Batch);
    QVERIFY(page->RadioButtonScrA->isChecked());
    QCOMPARE(page->loadedScript(), 0);

    // Cancelled: asked once, nothing loaded, the page keeps working.
    chosenFile_.clear();
    // This missing file asks too; with the dialog cancelled the page keeps the script loaded
    // before.
    loadRow(page, 1);
    QCOMPARE(openDialogs_, 2);
    QCOMPARE(page->RichEditScr->toPlainText(), Batch);
    QCOMPARE(page->loadedScript(), 0);
    // "x" holds no function, so ButtonScr is off, yet it differs from the loaded item, so
    // ButtonScrUpd is on.
    page->RichEditScr->setPlainText(QStringLiteral("x"));
    QVERIFY(!page->ButtonScr->isEnabled());
    QVERIFY(page->ButtonScrUpd->isEnabled());
    // The loaded options ask for a second argument.
    page->RichEditScr->setPlainText(QStringLiteral("Function F(n, p)\nF = n\nEnd Function"));
    QVERIFY(page->ButtonScr->isEnabled());
    QVERIFY(notices_.isEmpty());

    // Either import asks before the unsaved edits go; No keeps them.
    asked_.clear();
    // Both import commands ask UnsavedQuestion first, and with No neither opens the dialog, as
    // openDialogs_ staying at 2 shows.
    answer_ = false;
    QVERIFY(!page->importScript());
    form_->registeredListCommands().PopupR_InpUpdClick();
    QCOMPARE(asked_, (QStringList{ScriptPage::UnsavedQuestion, ScriptPage::UnsavedQuestion}));
    QCOMPARE(openDialogs_, 2);
    QCOMPARE(page->RichEditScr->toPlainText(), QStringLiteral("Function F(n, p)\nF = n\nEnd Function"));
    answer_ = true;

    // Imported as a new item: copied in, named after the file, options
    // from its header and the page's target, and loaded.
    chosenFile_ = folders_.filePath(QStringLiteral("elsewhere/新規.vbs"));
    QVERIFY(WriteScriptFile(chosenFile_, ScriptFileHeader(false, 1), Upper, nullptr));
    QVERIFY(page->importScript());
    QCOMPARE(openDialogs_, 3);
    QVERIFY(QFile::exists(dataPath(QStringLiteral("新規.vbs"))));
    // "FCP": "F" from the page's current target, "C" and "P" from the header of a per-entry script
    // with the full path, setting 1.
    QCOMPARE(scripts().script(2),
             (RegisteredItem{QStringLiteral("新規"), {QStringLiteral("新規.vbs"), QStringLiteral("FCP")}}));
    QCOMPARE(page->loadedScript(), 2);
    QCOMPARE(page->RichEditScr->toPlainText(), Upper);
    QCOMPARE(page->CheckBoxScrPath->checkState(), Qt::Checked);
}

// Each refusal below shows exactly one notice and writes or loads nothing.
void ScriptPageTest::refusedNamesAndFiles() {
    ScriptPage* page = start();
    QVERIFY(page);
    // A file name that leaves the data folder is never read.
    QFile outside(QDir(folders_.exeDir()).filePath(QStringLiteral("../outside.vbs")));
    // The file name climbs out of the data folder, so loading shows a notice without reading it or
    // opening a dialog, and the editor and the loaded item stay as they were.
    addScript(QStringLiteral("外"), QStringLiteral("../outside.vbs"), QStringLiteral("FC-"));
    page->RichEditScr->setPlainText(Upper);
    loadRow(page, 0);
    QCOMPARE(notices_.size(), 1);
    QCOMPARE(openDialogs_, 0);
    QCOMPARE(page->RichEditScr->toPlainText(), Upper);
    QCOMPARE(page->loadedScript(), -1);

    // A damaged file is refused with a message.
    QFile damaged(dataPath(QStringLiteral("bin.vbs")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The literal is split after the first escape so that the hex escape ends there instead of
    // taking the letters after it as more hex digits. The length of 10 is given because the bytes
    // include zeros, which would otherwise end the array early.
    damaged.write(QByteArray("\x7F"
                             "ELF\x02\x01\x01\0\0\0",
                             10));
    damaged.close();
    addScript(QStringLiteral("壊れ"), QStringLiteral("bin.vbs"), QStringLiteral("FC-"));
    loadRow(page, 1);
    QCOMPARE(notices_.size(), 2);
    QCOMPARE(page->RichEditScr->toPlainText(), Upper);

    // A registered name that cannot name a file writes nothing.
    page->LabeledEditScr->setText(QStringLiteral("a/b"));
    QVERIFY(!page->registerScript());
    QCOMPARE(notices_.size(), 3);
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("a/b.vbs"))));
    // Nor does a save outside the data folder.
    page->LabeledEditScr->setText(QStringLiteral("ok"));
    // The save hook now answers with the test folder instead of the data folder, so the chosen
    // file lies outside it.
    page->Dialogs.saveFile = [this](const QString&, const QString& name) { return folders_.filePath(name); };
    QVERIFY(!page->registerScript());
    QCOMPARE(notices_.size(), 4);
    QVERIFY(!QFile::exists(folders_.filePath(QStringLiteral("ok.vbs"))));
    // Neither refusal added an item; the two rows are the two added above.
    QCOMPARE(page->registeredList()->model()->rowCount(), 2);
}

// Registering and updating through the window's list commands. Registering records the file
// actually written, and updating saves over a file only when no other item, on this list page or
// another, names it.
void ScriptPageTest::registerAndUpdateThroughTheCommands() {
    ScriptPage* page = start();
    QVERIFY(page);
    // Every question from the window is answered Yes.
    form_->QuestionReporter = [](const QString&) { return true; };
    RegisteredLists& lists = form_->registeredLists();
    // Reads the script items back from the list data on disk. QVERIFY returns from the function it
    // is in, which cannot happen in a lambda that returns a value, so it sits in an inner void
    // lambda; a failed load is recorded and reading goes on.
    const auto stored = [&] {
        IniDocument data;
        [&] { QVERIFY(data.load(lists.dataPath())); }();
        return ReadScriptR(data, lists.CurrentSection(RegScript));
    };
    // The script text of a saved file, or an empty string if it cannot be read.
    const auto scriptOf = [](const QString& path) {
        ScriptFileText text;
        return ReadScriptFile(path, &text, nullptr) ? text.script : QString();
    };

    // Register records the file the save dialog actually wrote.
    page->LabeledEditScr->setText(QStringLiteral("登録"));
    page->RichEditScr->setPlainText(Upper);
    // The save dialog returns a different name from the one proposed, so the item must record
    // "保存先.vbs", not "登録.vbs".
    page->Dialogs.saveFile = [](const QString& dir, const QString&) {
        return joinPath(dir, QStringLiteral("保存先.vbs"));
    };
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(scripts().count(), 1);
    QCOMPARE(scripts().script(0).values.value(0), QStringLiteral("保存先.vbs"));
    QCOMPARE(scriptOf(dataPath(QStringLiteral("保存先.vbs"))), Upper);
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("登録.vbs"))));
    QVERIFY(lists.write(RegScript));
    QCOMPARE(stored(), QList<RegisteredItem>{scripts().script(0)});

    // Names that make no plain file name and saves into a sub-folder are
    // refused; nothing is written.
    QDir(folders_.exeDir()).mkdir(QStringLiteral("sub"));
    // A slash and an embedded zero character both make a name that is not a plain file name.
    const QString refusedNames[] = {QStringLiteral("a/b"),
                                    QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString& name : refusedNames) {
        page->LabeledEditScr->setText(name);
        form_->registeredListCommands().PopupR_RegClick();
    }
    page->LabeledEditScr->setText(QStringLiteral("下"));
    // The save lands in a sub-folder of the data folder, which is refused like a save outside it.
    page->Dialogs.saveFile = [](const QString& dir, const QString& name) {
        return joinPath(dir, QStringLiteral("sub/") + name);
    };
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(scripts().count(), 1);
    // One notice for each of the three refusals, and no item added.
    QCOMPARE(notices_.size(), 3);
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("sub/下.vbs"))));

    // A page copy shares the file: updating the copy writes a new file and
    // leaves the original's script alone.
    addScript(QStringLiteral("写し"), QStringLiteral("保存先.vbs"), QStringLiteral("BC-"));
    loadRow(page, 1);
    QCOMPARE(page->loadedScript(), 1);
    page->RichEditScr->setPlainText(Batch);
    // The file is shared, so the update writes a new file named after the item and leaves
    // "保存先.vbs" unchanged.
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    QCOMPARE(scriptOf(dataPath(QStringLiteral("保存先.vbs"))), Upper);
    const QString copyFile = scripts().script(1).values.value(0);
    QCOMPARE(copyFile, QStringLiteral("写し.vbs"));
    QCOMPARE(scriptOf(dataPath(copyFile)), Batch);
    QVERIFY(lists.write(RegScript));
    QCOMPARE(stored().value(1).values.value(0), copyFile);

    // A file named only by this item is saved over; one that an item on
    // another register page names gets a new file.
    page->RichEditScr->setPlainText(Batch + QStringLiteral("' 二"));
    // Now only this item names "写し.vbs", so the update saves over it.
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    QCOMPARE(scripts().script(1).values.value(0), copyFile);
    QCOMPARE(scriptOf(dataPath(copyFile)), Batch + QStringLiteral("' 二"));
    IniDocument data;
    QVERIFY(data.load(lists.dataPath()));
    // Another register page, section 3, names the copy's file too, so the next update may not save
    // over it.
    WriteRegisteredItems(RegScript, data, RegSection(RegScript, 3),
                         {RegisteredItem{QStringLiteral("別頁"), {copyFile, QStringLiteral("BC-")}}});
    QVERIFY(data.save(lists.dataPath()));
    page->RichEditScr->setPlainText(Upper + QStringLiteral("' 三"));
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    QCOMPARE(scriptOf(dataPath(copyFile)), Batch + QStringLiteral("' 二"));
    // "写し.vbs" is taken, so the new file gets the next free name, "写し(2).vbs".
    QCOMPARE(scripts().script(1).values.value(0), QStringLiteral("写し(2).vbs"));
    QCOMPARE(scriptOf(dataPath(QStringLiteral("写し(2).vbs"))), Upper + QStringLiteral("' 三"));

    // A failed save changes nothing in the tree: the item's file has
    // become a folder since it was loaded.
    const QString wall = dataPath(QStringLiteral("wall.vbs"));
    addScript(QStringLiteral("壁"), QStringLiteral("wall.vbs"), QStringLiteral("BC-"));
    QVERIFY(WriteScriptFile(wall, ScriptFileHeader(false, 0), Upper, nullptr));
    loadRow(page, 2);
    QCOMPARE(page->loadedScript(), 2);
    // The file is replaced by a folder of the same name after loading, so the save fails.
    QVERIFY(QFile::remove(wall));
    QVERIFY(QDir().mkdir(wall));
    page->LabeledEditScr->setText(QStringLiteral("壁改"));
    page->RichEditScr->setPlainText(Batch);
    const int before = notices_.size();
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    QCOMPARE(notices_.size(), before + 1);
    // The failed save changes neither the item's name, though "壁改" was typed, nor its file or
    // options.
    QCOMPARE(scripts().script(2),
             (RegisteredItem{QStringLiteral("壁"), {QStringLiteral("wall.vbs"), QStringLiteral("BC-")}}));
    QVERIFY(QFileInfo(wall).isDir());
}

// Updating writes to the selected item, not the loaded one, after asking "更新しますか？". A Yes also
// makes the selected item the loaded one.
void ScriptPageTest::updateGoesToTheSelectedItemAfterAsking() {
    ScriptPage* page = start();
    QVERIFY(page);
    QVERIFY(WriteScriptFile(dataPath(QStringLiteral("a.vbs")), ScriptFileHeader(false, 0), Upper, nullptr));
    QVERIFY(WriteScriptFile(dataPath(QStringLiteral("b.vbs")), ScriptFileHeader(false, 0), Batch, nullptr));
    addScript(QStringLiteral("A"), QStringLiteral("a.vbs"), QStringLiteral("FC-"));
    addScript(QStringLiteral("B"), QStringLiteral("b.vbs"), QStringLiteral("FC-"));
    const auto scriptOf = [this](const QString& name) {
        ScriptFileText text;
        return ReadScriptFile(dataPath(name), &text, nullptr) ? text.script : QString();
    };
    // B loaded, A selected.
    loadRow(page, 1);
    QAbstractItemView* tree = page->registeredList();
    tree->selectionModel()->setCurrentIndex(tree->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    page->LabeledEditScr->setText(QStringLiteral("A2"));
    page->RichEditScr->setPlainText(Upper + QStringLiteral("' new"));

    // No: nothing is written.
    answer_ = false;
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    // The question is asked once and No writes neither file.
    QCOMPARE(asked_, QStringList{QStringLiteral("更新しますか？")});
    QCOMPARE(scriptOf(QStringLiteral("a.vbs")), Upper);
    QCOMPARE(scriptOf(QStringLiteral("b.vbs")), Batch);

    // Yes: the selected item takes the page, the loaded one stays as it was.
    answer_ = true;
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    QCOMPARE(asked_.size(), 2);
    QCOMPARE(scriptOf(QStringLiteral("a.vbs")), Upper + QStringLiteral("' new"));
    QCOMPARE(scriptOf(QStringLiteral("b.vbs")), Batch);
    // Item A takes both the page's name and its text; B keeps its name and file.
    QCOMPARE(scripts().script(0).name, QStringLiteral("A2"));
    QCOMPARE(scripts().script(1).name, QStringLiteral("B"));
    QCOMPARE(page->loadedScript(), 0);

    // A cleared name is refused with a message; the item keeps its name.
    page->LabeledEditScr->clear();
    // An empty name is refused with a notice before any question; asked_ still holds two entries.
    form_->registeredListCommands().PopupR_UpdClick(formControl<QAction>(*form_, "PopupR_Upd"));
    QCOMPARE(notices_, QStringList{QStringLiteral("入力欄が空のため更新できません。")});
    QCOMPARE(asked_.size(), 2);
    QCOMPARE(scripts().script(0).name, QStringLiteral("A2"));
}

// Copy and paste through the window's menu keep the script line for line.
void ScriptPageTest::pastedScriptKeepsEveryLine() {
    ScriptPage* page = start();
    QVERIFY(page);
    // An empty line before a line starting with "[" is script text here.
    const QString script = QStringLiteral("Function Ren(n)\n\n[a] = 1\nRen = n\nEnd Function\n");
    page->RichEditScr->setPlainText(script);
    form_->MenuRec_CopyClick();
    page->RichEditScr->clear();
    form_->MenuRec_PasteClick();
    QCOMPARE(page->RichEditScr->toPlainText(), script);
    // The paste leaves no message in the status bar.
    QCOMPARE(form_->statusBar()->currentMessage(), QString());
}

// PanelScriptXY shows "line : column" from 1, with tab stops every four columns.
void ScriptPageTest::editorHelpers() {
    ScriptPage* page = start();
    QVERIFY(page);
    ScriptEdit* editor = page->RichEditScr;
    editor->setFocus();
    QCOMPARE(page->PanelScriptXY->text(), QStringLiteral("1 : 1"));
    // A new line starts with the tabs of the line before it.
    QTest::keyClicks(editor, QStringLiteral("\t\tx"));
    // Two tabs take the column from 1 to 5 and then 9, and the "x" to 10.
    QCOMPARE(page->PanelScriptXY->text(), QStringLiteral("1 : 10"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return copies the two leading tabs to the new line, so the caret starts at column 9.
    QCOMPARE(editor->toPlainText(), QStringLiteral("\t\tx\n\t\t"));
    QCOMPARE(page->PanelScriptXY->text(), QStringLiteral("2 : 9"));
    QTest::keyClicks(editor, QStringLiteral("ab\t"));
    // "a" and "b" take the column to 11, and the tab moves it to the next stop, 13.
    QCOMPARE(page->PanelScriptXY->text(), QStringLiteral("2 : 13"));
    // Undo of the edit menu takes the last typing back.
    page->PopupEditPopup();
    QVERIFY(page->PopupEditUndo->isEnabled());
    QVERIFY(!page->PopupEditCut->isEnabled() && !page->PopupEditCopy->isEnabled());
    editor->selectAll();
    page->PopupEditPopup();
    QVERIFY(page->PopupEditCut->isEnabled() && page->PopupEditCopy->isEnabled());
    // Delete removes the selected text, here all of it.
    page->PopupEditDelete->trigger();
    QCOMPARE(editor->toPlainText(), QString());
    // A double-clicked word loses the blanks after it.
    editor->setPlainText(QStringLiteral("word   next"));
    QTextCursor cursor = editor->textCursor();
    // The flag plays a double-click: the selection "word" plus three blanks is cut back to "word",
    // and the flag is cleared after one use.
    page->ScrDoubleClick = true;
    cursor.setPosition(0);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("word"));
    QVERIFY(!page->ScrDoubleClick);
    // The marks of the editor: tab, line end, full-width blank and the end.
    editor->setPlainText(QStringLiteral("\ta\u3000\nb"));
    QList<ScriptEditMark::Kind> kinds;
    for (const ScriptEditMark& mark : editor->marksIn(editor->viewport()->rect()))
        kinds.append(mark.kind);
    QCOMPARE(kinds, (QList<ScriptEditMark::Kind>{ScriptEditMark::Tab, ScriptEditMark::WideSpace,
                                                 ScriptEditMark::LineEnd, ScriptEditMark::End}));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(ScriptPageTest)
#include "tst_scriptpage.moc"
