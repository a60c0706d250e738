// The main window's menus driven for real on the offscreen platform: the
// items with their captions and shortcuts, the enable rules, the recent
// folders, the plug-in items, the dialogs they open, and the external
// editor and tools run through small helper programs standing in for them.

#include "dialogs/formabout.h"
#include "dialogs/formfilemask.h"
#include "dialogs/formkeyset.h"
#include "dialogs/formsetup.h"
#include "dialogs/formtoolreg.h"
#include "engine/plugins/filterhost.h"
#include "engine/reglists/grouptree.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "engine/text/temptextfile.h"
#include "engine/text/textcodec.h"
#include "mainwindow/formmain.h"
#include "pages/macropage.h"
#include "pages/multipage.h"
#include "pages/scriptpage.h"
#include "platform/vbscript/scripthost.h"
#include "tests/support/formcontrols.h"
#include "views/filepage.h"
#include "views/worklistview.h"
#include "widgets/scriptedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Items of a menu as "caption|shortcut" ("-" for a separator), hidden ones
// in brackets.
QStringList layout(const QWidget* menu) {
    // Builds one string per action, in the order menu->actions() gives them, so a single
    // comparison checks the captions, the shortcuts and their order. It works on a QMenu or on the
    // QMenuBar, since both are widgets that hold actions.
    QStringList out;
    for (const QAction* item : menu->actions()) {
        // A separator becomes "-" whatever text it carries, so runs of separators are easy to see,
        // such as the empty slots between them where recent folders or plug-in items go.
        QString text = item->isSeparator() ? QStringLiteral("-") : item->text();
        // Only an item that has a shortcut gets the "|" suffix. PortableText gives the same
        // spelling on every platform, such as "Ctrl+Z" or "Alt+F4".
        if (!item->shortcut().isEmpty())
            text += u'|' + item->shortcut().toString(QKeySequence::PortableText);
        // A hidden item keeps its place but is wrapped in brackets. The menu bar's hidden cancel
        // item therefore reads "[キャンセル(&C)]" and still counts in the list.
        out << (item->isVisible() ? text : u'[' + text + u']');
    }
    return out;
}

// Compares the caption exactly, "&" mnemonic included, and returns the first match. It returns
// null when no item has that caption.
QAction* itemNamed(const QMenu* menu, const QString& text) {
    for (QAction* item : menu->actions()) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

// Runs `act` on the modal dialog of type Dialog once it is shown (the
// opener's exec() is running then).
template <typename Dialog> void whenShown(std::function<void(Dialog*)> act, int attempts = 500) {
    // Each attempt is a 10 ms single-shot on qApp, so it fires from inside the event loop that the
    // opener's exec() runs. The default of 500 attempts polls for roughly five seconds.
    QTimer::singleShot(10, qApp, [act, attempts] {
        // The qobject_cast skips any modal widget of another type. If another dialog is up, or
        // none is up yet, polling goes on.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // A QPointer becomes null if the dialog is destroyed during act(). The visibility
            // check below then cannot touch a deleted object.
            const QPointer<Dialog> shown(dialog);
            // act() may end the dialog itself, for example by clicking OK or Cancel. The reject
            // below only runs if the dialog is still shown.
            act(dialog);
            // A check that failed inside leaves no dialog behind.
            if (shown && shown->isVisible())
                shown->reject();
            // One hit ends the polling: no further single-shot is queued.
            return;
        }
        // When attempts reach zero nothing more is scheduled, and the dialog, if it appears later,
        // is left to the opener.
        if (attempts > 0)
            whenShown<Dialog>(act, attempts - 1);
    });
}

// QFile opened WriteOnly truncates an existing file, so writing the same record twice replaces its
// contents rather than appending to them.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // On failure QVERIFY2 records the failure and returns from this helper only. The calling test
    // carries on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// A missing file reads as an empty array, so a comparison with expected contents fails instead of
// aborting. An absent file and an empty one look the same here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects currentName(i) for every work-list entry in index order. The result is what the tests
// compare after a step, undo or hand-over.
QStringList currentNames(TFormMain& form) {
    QStringList names;
    for (int i = 0; i < form.workList().count(); ++i)
        names << form.workList().currentName(i);
    return names;
}

// Sets only the four named fields of the tool; every other field of ToolSetting keeps its default.
ToolSetting toolOf(const QString& name, const QString& program, const QString& parameters = {},
                   const QString& placeholder = {}) {
    ToolSetting tool;
    tool.Name = name;
    tool.Program = program;
    tool.Parameters = parameters;
    tool.Placeholder = placeholder;
    return tool;
}

// Writes the entry's state directly and then raises a Checks change on the work list. Tests use it
// to tick or untick entry `index` before a step or hand-over.
void check(TFormMain& form, int index, bool on) {
    form.workList().entry(index).state = on ? WorkStateChecked : WorkStateUnchecked;
    form.workList().notifyChanged(WorkListState::Checks);
}

} // namespace

// Each test slot builds its own window with startWindow(). init() and cleanup() give every slot
// new temporary folders and a fresh program-folder override.
class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyItemWithItsCaptionAndShortcut();
    void pluginItemsComeAndGoWithThePlugins();
    // The data function for editMenuEnableRules below: Qt Test runs that slot once per row it
    // adds.
    void editMenuEnableRules_data();
    void editMenuEnableRules();
    void undoResetsThePageAndTheCheckRedoOnlyTheCheck();
    void commandsByShortcutMeetTheSameRules();
    void shortcutsMeetAChangeMadeWhileBusy();
    void recentFolders();
    void editorRoundTrip();
    void editorWaitsWithTheWindowClosed();
    void editorBackAtOnceWithAnUnchangedFileAsks();
    void toolGetsOneArgumentPerNameAndTheNamesComeBack();
    void toolThroughTheClipboard();
    void nameWithALineBreakIsNeverHandedOver();
    void toolsDialogRebuildsTheToolItems();
    void optionsAreTakenOnByTheWindow();
    void masksKeyMarkingAndAboutOpenFromTheirItems();
    void pluginManagerFollowUpKeepsOtherPluginsItems();
    void pluginBroughtBackBindsItsItemsAtOnce();

private:
    // Shows a new main window whose notices and editor questions are collected in notices_ and
    // questions_. It returns null if the window is never exposed, which callers check with
    // QVERIFY(form).
    std::unique_ptr<TFormMain> startWindow();
    // A helper program standing in for an editor or a tool (a shell script
    // run directly, never through a shell string): it records its
    // arguments and the file it got, may wait for a release file, and
    // copies an answer over the file when one was prepared.
    QString helperProgram();
    // Maps a file name into files_. The helper script writes argc, args and handed there, and
    // reads wait, release and answer from there.
    QString record(const char* name) const {
        return QDir(files_->path()).filePath(QString::fromLatin1(name));
    }
    // Adds one work-list entry per name, all in files_. A trailing "/" makes a folder entry.
    void fill(TFormMain& form, const QStringList& names);

    // Parent of exeDir_; removing it in cleanup() also removes the program folder with its
    // settings.
    std::optional<QTemporaryDir> base_;
    // Given to XDG_RUNTIME_DIR, so each test has its own runtime folder.
    std::optional<QTemporaryDir> runtime_;
    // Holds the helper script, its records, and the folders and files that the work list and the
    // file page use.
    std::optional<QTemporaryDir> files_;
    QString exeDir_;
    // Texts the window's MessageReporter passed on, in the order they came.
    QStringList notices_;
    // Texts passed to EditDoneQuestion, the question asked after an editor comes back.
    QStringList questions_;
};

// emplace() creates new temporary folders for each test; the previous test's ones were removed in
// cleanup().
void MenusTest::init() {
    base_.emplace();
    runtime_.emplace();
    files_.emplace();
    QVERIFY(base_->isValid() && runtime_->isValid() && files_->isValid());
    // The program's folder holds the settings and the temporary text file:
    // its name has blanks, quotes and a semicolon.
    exeDir_ = QDir(base_->path()).filePath(QStringLiteral("data \"q\" ;x"));
    QVERIFY(QDir().mkpath(exeDir_));
    // Points the program's folder at exeDir_, so settings, the temporary text file and any copied
    // plug-ins are looked up there.
    setExeDirOverride(exeDir_);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
    notices_.clear();
    questions_.clear();
}

// The override is cleared first, then the folders go. Destroying a QTemporaryDir removes its
// folder and everything in it.
void MenusTest::cleanup() {
    setExeDirOverride(QString());
    files_.reset();
    runtime_.reset();
    base_.reset();
}

// The window is created fresh for each call; nothing is shared between windows except the
// program-folder override set in init().
std::unique_ptr<TFormMain> MenusTest::startWindow() {
    auto form = std::make_unique<TFormMain>();
    // Notices are recorded instead of shown, so no message box stops the test.
    form->MessageReporter = [this](const QString& text) { notices_ << text; };
    form->externalTools().EditDoneQuestion = [this](const QString& text) { questions_ << text; };
    // A 60-second threshold means the helper, which returns at once, always counts as a quick
    // return. That is what makes an unchanged file ask the question in
    // editorBackAtOnceWithAnUnchangedFileAsks.
    form->externalTools().QuickReturnMs = 60000;
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

// Writes the helper into files_ and marks it executable. Each test that calls it gets the same
// path, and the file is rewritten each time.
QString MenusTest::helperProgram() {
    const QString path = record("helper");
    const QString out = files_->path();
    // The script writes the argument count to argc and each argument on its own line to args. If
    // the first argument is a file, it copies it to handed. While a "wait" file exists it polls
    // every 20 ms for "release". Then, if "answer" exists, it copies it over the first argument,
    // and it always exits with 0.
    const QByteArray script = "#!/bin/sh\n"
                              "out='" +
                              QFile::encodeName(out) +
                              "'\n"
                              "printf '%s\\n' \"$#\" > \"$out/argc\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out/args\"\n"
                              "[ -f \"$1\" ] && cp \"$1\" \"$out/handed\"\n"
                              "if [ -e \"$out/wait\" ]; then\n"
                              "  while [ ! -e \"$out/release\" ]; do sleep 0.02; done\n"
                              "fi\n"
                              "[ -f \"$out/answer\" ] && cp \"$out/answer\" \"$1\"\n"
                              "exit 0\n";
    writeFile(path, script);
    // Owner execute permission lets the path be run directly as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Example: "dir.d/" becomes a Folder entry named "dir.d" and "a.txt" a File entry. Both are placed
// in files_ with the trailing separator that WorkAdd is given.
void MenusTest::fill(TFormMain& form, const QStringList& names) {
    for (const QString& name : names) {
        const bool folder = name.endsWith(u'/');
        form.workList().WorkAdd(files_->path() + u'/', folder ? EntryKind::Folder : EntryKind::File, 0,
                                folder ? name.chopped(1) : name, QStringLiteral("1"), {}, {}, false);
    }
}

void MenusTest::everyItemWithItsCaptionAndShortcut() {
    auto form = startWindow();
    QVERIFY(form);
    // The menu bar has five visible menus plus a hidden cancel entry.
    QCOMPARE(layout(form->menuBar()), QStringList({"ファイル(&F)", "編集(&E)", "記録(&R)", "設定(&O)",
                                                   "ヘルプ(&H)", "[キャンセル(&C)]"}));
    // The two adjacent separators mark the slot where recent folders go: recentFolders shows them
    // filled in between.
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuFile")),
             QStringList({"マスク設定(&M)", "-", "-", "終了(&X)|Alt+F4"}));
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuEdit")),
             QStringList({"1つ前に戻す(&U)|Ctrl+Z", "最初に戻す(&Z)|Ctrl+Alt+Z", "戻し取り消し(&R)|Ctrl+Y",
                          "-", "自動キー指定(&K)", "-", "外部エディタ(&E)|Ctrl+E", "外部ツール(&T)", "-",
                          "クリア(&L)"}));
    // With no tools registered, the tool submenu holds only a separator and the register item.
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuEdit_Tool")), QStringList({"-", "登録(&R)"}));
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuRec")),
             QStringList({"開始(&S)", "-", "追加(&A)", "更新(&U)", "-", "コピー(&C)", "貼り付け(&P)",
                          "外部エディタ(&E)", "-", "クリア(&L)"}));
    // The four separators bracket the slots for plug-in settings items.
    // pluginItemsComeAndGoWithThePlugins shows them filled.
    QCOMPARE(
        layout(formControl<QMenu>(*form, "MenuSetup")),
        QStringList({"動作環境(&E)", "マウスカーソル制御(&C)|Ctrl+M", "-", "-", "-", "-", "マクロ登録(&M)",
                     "フィルタ登録(&F)", "正規表現登録(&R)", "-", "プラグイン管理(&P)"}));
    QVERIFY(formControl<QAction>(*form, "MenuSetup_CtrlMouse")->isCheckable());
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuHelp")),
             QStringList({"トピック(&H)", "-", "-", "-", "-", "バージョン情報(&A)"}));
    // The named members are the items themselves.
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_Redo")->text(), QStringLiteral("戻し取り消し(&R)"));
    QCOMPARE(formControl<QAction>(*form, "MenuSetup_Plugin")->text(), QStringLiteral("プラグイン管理(&P)"));
    QCOMPARE(formControl<QAction>(*form, "MenuHelp_About")->text(), QStringLiteral("バージョン情報(&A)"));

    // The Rec menu's "クリア(&L)" is offered with a named or non-empty procedure only.
    emit formControl<QMenu>(*form, "MenuRec")->aboutToShow();
    QVERIFY(!formControl<QAction>(*form, "MenuRec_Clear")->isEnabled());
    QLineEdit* procedureName = form->multiPage()->LabeledEditMlt;
    procedureName->setText(QStringLiteral("手順"));
    emit formControl<QMenu>(*form, "MenuRec")->aboutToShow();
    QVERIFY(formControl<QAction>(*form, "MenuRec_Clear")->isEnabled());
    // Cleared again so the procedure name does not stay set for the rest of the test.
    procedureName->clear();

    // Help while nothing is beside the program: a notice names the file.
    formControl<QAction>(*form, "MenuHelp_Topic")->trigger();
    QCOMPARE(notices_.size(), 1);
    QVERIFY(notices_.first().contains(QDir(exeDir_).filePath(QStringLiteral("help/index.html"))));
}

void MenusTest::pluginItemsComeAndGoWithThePlugins() {
    const QDir exe(exeDir_);
    const QString setupLog = record("setup.log");
    // The fake plug-in writes its settings calls to this log; the variable is unset at the end so
    // other tests do not log.
    qputenv("KALDRO_FAKE_SETUP_LOG", QFile::encodeName(setupLog));
    // The fake has settings for its macros and filters, none for archives;
    // the basic filter plug-in has none.
    for (const char* name : {"mac_fake.so", "fil_fake.so", "arc_fake.so"})
        QVERIFY(QFile::copy(QStringLiteral(KALDRO_FAKE_PLUGIN), exe.filePath(QString::fromLatin1(name))));
    // The basic filter plug-in is loaded too; it adds no settings or help item, as the layouts
    // below show.
    QVERIFY(QFile::copy(QStringLiteral(KALDRO_BIN_DIR "/fil_KALDRO.so"), exe.filePath("fil_KALDRO.so")));
    // A .chm file beside a plug-in gives it a Help item whose data is that file's path, as the
    // check on data() confirms.
    writeFile(exe.filePath("fil_fake.chm"), "help");
    auto form = startWindow();
    QVERIFY(form);
    // The macro plug-in's settings item lands in the first slot and the filter plug-in's in the
    // second, each between separators.
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuSetup")),
             QStringList({"動作環境(&E)", "マウスカーソル制御(&C)|Ctrl+M", "-", "Fake macros設定", "-",
                          "Fake filters設定", "-", "-", "マクロ登録(&M)", "フィルタ登録(&F)",
                          "正規表現登録(&R)", "-", "プラグイン管理(&P)"}));
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuHelp")),
             QStringList({"トピック(&H)", "-", "-", "Fake filtersヘルプ", "-", "-", "バージョン情報(&A)"}));
    QCOMPARE(itemNamed(formControl<QMenu>(*form, "MenuHelp"), "Fake filtersヘルプ")->data().toString(),
             exe.filePath("fil_fake.chm"));

    // The settings callback gets the window's bounds.
    itemNamed(formControl<QMenu>(*form, "MenuSetup"), "Fake filters設定")->trigger();
    const QRect frame = form->frameGeometry();
    QCOMPARE(readFile(setupLog).trimmed(), QStringLiteral("filter %1 %2 %3 %4")
                                               .arg(frame.left())
                                               .arg(frame.top())
                                               .arg(frame.width())
                                               .arg(frame.height())
                                               .toUtf8());

    // A help file that appears, and a plug-in manager that accepted: the
    // items are rebuilt without a restart.
    writeFile(exe.filePath("mac_fake.chm"), "help");
    // The list of loaded filter plug-ins before the follow-up equals the current one, so only a
    // rebuild of the items is tested, not a change of plug-ins.
    QStringList before;
    for (const auto& plugin : form->filterHost().FilterPlugins)
        before << plugin->fileName;
    form->PluginManagerFollowUp(before);
    // The macro plug-in now has its Help item in the first slot, ahead of the filter plug-in's.
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuHelp")),
             QStringList({"トピック(&H)", "-", "Fake macrosヘルプ", "-", "Fake filtersヘルプ", "-", "-",
                          "バージョン情報(&A)"}));
    // The rebuild does not duplicate the settings items: the filter item appears once.
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuSetup")).count(QStringLiteral("Fake filters設定")), 1);
    qunsetenv("KALDRO_FAKE_SETUP_LOG");
}

void MenusTest::editMenuEnableRules_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("redo");
    QTest::addColumn<bool>("others");
    // Each row's situation number selects a case in editMenuEnableRules' switch. Situation 0
    // leaves the list empty, so every rule is off.
    QTest::newRow("empty list") << 0 << false << false << false;
    QTest::newRow("names as on disk") << 1 << false << false << true;
    QTest::newRow("after a step") << 2 << true << false << true;
    QTest::newRow("a step undone: redo") << 3 << true << true << true;
    QTest::newRow("one entry undone on its own: pending") << 4 << true << true << true;
    QTest::newRow("a name edited at level 0") << 5 << true << false << true;
    QTest::newRow("a finding of the check at level 0") << 6 << true << false << true;
    // Expected undo is off here, yet UndoAll is expected on: the test checks UndoAll against undo
    // || situation == 7.
    QTest::newRow("a step that changed no checked entry") << 7 << false << false << true;
    QTest::newRow("redo level while an entry is unchecked") << 8 << true << false << true;
}

void MenusTest::editMenuEnableRules() {
    QFETCH(int, situation);
    QFETCH(bool, undo);
    QFETCH(bool, redo);
    QFETCH(bool, others);
    auto form = startWindow();
    QVERIFY(form);
    // One tool is registered so that the tool submenu's first item is a tool item, whose enable
    // state follows the "others" column.
    form->Settings.tools = {toolOf(QStringLiteral("t"), QStringLiteral("/bin/true"))};
    form->externalTools().BuildToolMenu();
    WorkListState& work = form->workList();
    // Situations 1 to 8 start from two entries, a.txt and b.txt.
    if (situation > 0)
        fill(*form, {"a.txt", "b.txt"});
    // One step appends a level that renames each entry to its current name plus "x", e.g. "a.txt"
    // becomes "a.txtx".
    auto step = [&work] { work.WorkAppendLevel([&work](int i) { return work.currentName(i) + u'x'; }); };
    switch (situation) {
    case 2:
        step();
        break;
    // Two steps, then one undo, leave a step on each side, so undo and redo are both on.
    case 3:
        step();
        step();
        work.WorkUndo();
        break;
    // Entry 1 is unchecked, the step undone, and the entry checked again. The row expects undo and
    // redo both on.
    case 4:
        step();
        check(*form, 1, false);
        work.WorkUndo();
        check(*form, 1, true);
        break;
    // A name edit committed at level 0 enables undo without any step.
    case 5:
        work.WorkNameEditCommit(0, QStringLiteral("edited"), false);
        break;
    // Entry 1 gets a non-zero status at level 0, which is enough for undo to be on.
    case 6:
        work.entry(1).status = 6;
        work.notifyChanged(WorkListState::Status);
        break;
    // With entry 1 unchecked, the appended level keeps every name, so no checked entry changed.
    // Undo stays off while UndoAll is still on.
    case 7:
        check(*form, 1, false);
        work.WorkAppendLevel([&work](int i) { return work.currentName(i); });
        break;
    // Like situation 3, but the uncheck after the undo turns redo off.
    case 8:
        step();
        step();
        work.WorkUndo();
        check(*form, 1, false);
        break;
    default:
        break;
    }
    emit formControl<QMenu>(*form, "MenuEdit")->aboutToShow();
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_Undo")->isEnabled(), undo);
    // UndoAll follows undo in every row except situation 7, where it is on alone.
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_UndoAll")->isEnabled(), undo || situation == 7);
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_Redo")->isEnabled(), redo);
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_AutoKeySet")->isEnabled(), others);
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_Editor")->isEnabled(), others);
    QCOMPARE(formControl<QAction>(*form, "MenuEdit_Clear")->isEnabled(), others);
    QCOMPARE(formControl<QMenu>(*form, "MenuEdit_Tool")->actions().first()->isEnabled(), others);
    // The register item is on in every row, even with an empty list.
    QVERIFY(formControl<QAction>(*form, "MenuEdit_ToolReg")->isEnabled());
}

void MenusTest::undoResetsThePageAndTheCheckRedoOnlyTheCheck() {
    auto form = startWindow();
    QVERIFY(form);
    // Counts checkInvalidated emissions; each undo, redo and undo-all below adds one.
    const QSignalSpy checkResets(form.get(), &TFormMain::checkInvalidated);
    fill(*form, {"a.txt"});
    WorkListState& work = form->workList();
    // One step renames a.txt to new.txt.
    work.WorkAppendLevel([](int) { return QStringLiteral("new.txt"); });
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(1);
    formControl<WorkListView>(*form, "ListViewWork")->selectOnly(0);
    // With the second page shown and entry 0 selected, the macro page's sample holds the current
    // name.
    QCOMPARE(form->macroPage()->EditMacSample->text(), QStringLiteral("new.txt"));

    // Undo restores the name, resets the sample to it and invalidates the check once.
    formControl<QAction>(*form, "MenuEdit_Undo")->trigger();
    QCOMPARE(currentNames(*form), QStringList({"a.txt"}));
    QCOMPARE(form->macroPage()->EditMacSample->text(), QStringLiteral("a.txt"));
    QCOMPARE(checkResets.count(), 1);
    // Redo restores the name but leaves the page's sample at "a.txt"; the check is still
    // invalidated.
    formControl<QAction>(*form, "MenuEdit_Redo")->trigger();
    QCOMPARE(currentNames(*form), QStringList({"new.txt"}));
    QCOMPARE(form->macroPage()->EditMacSample->text(), QStringLiteral("a.txt")); // the page was left alone
    QCOMPARE(checkResets.count(), 2);
    formControl<QAction>(*form, "MenuEdit_UndoAll")->trigger();
    QCOMPARE(currentNames(*form), QStringList({"a.txt"}));
    QCOMPARE(checkResets.count(), 3);
    // Clear removes every entry.
    formControl<QAction>(*form, "MenuEdit_Clear")->trigger();
    QCOMPARE(work.count(), 0);
}

void MenusTest::shortcutsMeetAChangeMadeWhileBusy() {
    auto form = startWindow();
    QVERIFY(form);
    fill(*form, {"a.txt"});
    auto* list = formControl<WorkListView>(*form, "ListViewWork");
    list->setFocus();
    WorkListState& work = form->workList();
    {
        // The step is made while the window is busy; the guard ends at the closing brace, with no
        // event pass in between.
        const BusyGuard busy(form->busyState(), BusyLevel::Check);
        work.WorkAppendLevel([](int) { return QStringLiteral("new.txt"); });
    }
    // The first key after the loop, before any other event pass.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(currentNames(*form), QStringList({"a.txt"}));
    {
        // This time events are processed while still busy, and the redo happens inside the busy
        // scope.
        const BusyGuard busy(form->busyState(), BusyLevel::Check);
        work.WorkRedo();
        QCoreApplication::processEvents();
    }
    // The menu opened at once shows the same.
    emit formControl<QMenu>(*form, "MenuEdit")->aboutToShow();
    // Right after the busy scope the menu shows undo on and redo off, matching the redone level.
    QVERIFY(formControl<QAction>(*form, "MenuEdit_Undo")->isEnabled());
    QVERIFY(!formControl<QAction>(*form, "MenuEdit_Redo")->isEnabled());
}

void MenusTest::commandsByShortcutMeetTheSameRules() {
    auto form = startWindow();
    QVERIFY(form);
    const QString helper = helperProgram();
    // The editor and the tool are both the helper. The tool's "%P" parameter and placeholder give
    // it exactly one argument.
    form->Options.Editor = helper;
    form->Settings.tools = {toolOf(QStringLiteral("t"), helper, QStringLiteral("%P"), QStringLiteral("%P"))};
    form->externalTools().BuildToolMenu();
    formControl<WorkListView>(*form, "ListViewWork")->setFocus();
    // An empty work list: Ctrl+E and Ctrl+1 start nothing, even before the
    // menu was ever opened.
    QTest::keyClick(formControl<WorkListView>(*form, "ListViewWork"), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(formControl<WorkListView>(*form, "ListViewWork"), Qt::Key_1, Qt::ControlModifier);
    form->externalTools().MenuEdit_EditorClick();
    form->externalTools().MenuTool_CmnClick(0);
    QVERIFY(!QFile::exists(record("argc")));

    fill(*form, {"a.txt", "b.txt"});
    // The step renames the entries to n0 and n1, so Ctrl+Z and Ctrl+Y can be told apart by the
    // names.
    form->workList().WorkAppendLevel([](int i) { return QStringLiteral("n%1").arg(i); });
    QTest::keyClick(formControl<WorkListView>(*form, "ListViewWork"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(currentNames(*form), QStringList({"a.txt", "b.txt"}));
    QTest::keyClick(formControl<WorkListView>(*form, "ListViewWork"), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(currentNames(*form), QStringList({"n0", "n1"}));
    // Ctrl+1 runs the first tool; argc holding "1" shows it got a single argument.
    QTest::keyClick(formControl<WorkListView>(*form, "ListViewWork"), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(readFile(record("argc")), QByteArray("1\n"));

    // While a loop runs, the commands are refused.
    QFile::remove(record("argc"));
    {
        // While busy at the Take level, neither the editor nor undo acts: argc stays absent and
        // the names stay n0 and n1.
        const BusyGuard busy(form->busyState(), BusyLevel::Take);
        form->externalTools().MenuEdit_EditorClick();
        form->MenuEdit_UndoClick();
    }
    QVERIFY(!QFile::exists(record("argc")));
    QCOMPARE(currentNames(*form), QStringList({"n0", "n1"}));
}

void MenusTest::recentFolders() {
    const QDir root(files_->path());
    QStringList folders;
    // Eleven folders f0 to f10 are added, then "A & B", twelve in all, in that order, so the last
    // one added is the newest.
    for (int i = 0; i < 11; ++i) {
        folders << root.filePath(QStringLiteral("f%1").arg(i));
        QVERIFY(QDir().mkpath(folders.last()));
    }
    folders << root.filePath(QStringLiteral("A & B"));
    QVERIFY(QDir().mkpath(folders.last()));
    auto form = startWindow();
    QVERIFY(form);
    for (const QString& folder : folders)
        form->recentFolders().add(folder);
    emit formControl<QMenu>(*form, "MenuFile")->aboutToShow();
    // At most ten, newest first; "&" is shown as it stands, the path is the item's data.
    QStringList expected{"マスク設定(&M)", "-"};
    // The menu shows ten, newest first: folders[11] down to folders[2]; f0 and f1 do not appear in
    // it.
    for (int i = 11; i >= 2; --i)
        expected << QString(folders[i]).replace(u'&', QStringLiteral("&&"));
    expected << "-"
             << "終了(&X)|Alt+F4";
    QCOMPARE(layout(formControl<QMenu>(*form, "MenuFile")), expected);
    // Index 2 is the first folder item, after the mask item and a separator; its data is the plain
    // path with a single "&".
    QCOMPARE(formControl<QMenu>(*form, "MenuFile")->actions().at(2)->data().toString(), folders[11]);

    // An older folder opens on the File page and moves to the top.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(2);
    // Items from index 2 hold folders[11], [10], [9], [8], [7], so index 6 is f7.
    formControl<QMenu>(*form, "MenuFile")->actions().at(6)->trigger(); // f7
    QCOMPARE(form->fileList().PanelFilePath(), folders[7]);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 0);
    // Opening a recent folder leaves the focus on the file page's directory tree.
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(form->filePage()->DirectoryTreeView));
    QCOMPARE(form->recentFolders().folders().first(), folders[7]);
    emit formControl<QMenu>(*form, "MenuFile")->aboutToShow();
    QCOMPARE(formControl<QMenu>(*form, "MenuFile")->actions().at(2)->data().toString(), folders[7]);
    // Still 14 items: mask, separator, ten folders, separator, exit. Moving f7 to the top adds
    // nothing.
    QCOMPARE(formControl<QMenu>(*form, "MenuFile")->actions().size(), 14);

    // A folder that is gone: nothing happens, the item stays.
    QVERIFY(QDir(folders[5]).removeRecursively());
    QAction* gone = nullptr;
    for (QAction* item : formControl<QMenu>(*form, "MenuFile")->actions()) {
        if (item->data().toString() == folders[5])
            gone = item;
    }
    QVERIFY(gone);
    // A page other than the file page is shown, so staying on it proves nothing was opened.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(3);
    gone->trigger();
    QCOMPARE(form->fileList().PanelFilePath(), folders[7]);
    QCOMPARE(formControl<QTabWidget>(*form, "PageControlMain")->currentIndex(), 3);
    QCOMPARE(form->recentFolders().folders().first(), folders[7]);
    // The vanished folder keeps its place in the recent list.
    QVERIFY(form->recentFolders().folders().contains(folders[5]));
}

void MenusTest::editorRoundTrip() {
    auto form = startWindow();
    QVERIFY(form);
    const QSignalSpy checkResets(form.get(), &TFormMain::checkInvalidated);
    form->Options.Editor = helperProgram();
    form->Options.EditorF = true;
    // Four entries, with the second unchecked, so it must be left out of what the editor receives.
    fill(*form, {"a.tar.gz", "skip.txt", "dir.d/", "c.txt"});
    check(*form, 1, false);
    // The revision is read before the hand-over, so the rise after it can be checked.
    const quint64 revision = form->workList().revision();
    // The editor gives back UTF-8 without a mark, with empty lines at the
    // end, which do not count; the second line is unchanged.
    writeFile(record("answer"), "b.tar\ndir.d\nc\n\n\n");

    form->externalTools().MenuEdit_EditorClick();
    QVERIFY(notices_.isEmpty());
    QVERIFY(questions_.isEmpty());
    // The file went as one argument, though its path has blanks, quotes and ";".
    QCOMPARE(readFile(record("argc")), QByteArray("1\n"));
    QCOMPARE(QString::fromUtf8(readFile(record("args"))).trimmed(), form->externalTools().TempTextPath);
    QVERIFY(form->externalTools().TempTextPath.startsWith(exeDir_));
    // Files without their extension, folders whole, checked entries only.
    QCOMPARE(readFile(record("handed")), encodeLines({"a.tar", "dir.d", "c"}));
    QCOMPARE(currentNames(*form), QStringList({"b.tar.gz", "skip.txt", "dir.d", "c.txt"}));
    // The renamed entry 0 has status 0 and the unchanged folder at index 2 has -1.
    QCOMPARE(form->workList().at(0).status, 0);
    QCOMPARE(form->workList().at(2).status, -1);
    // The history step stays 0 while the revision rises: the rename is recorded without moving the
    // history step.
    QCOMPARE(form->workList().HistoryStep(), 0);
    QVERIFY(form->workList().revision() > revision);
    QCOMPARE(checkResets.count(), 1);
    QVERIFY(form->isEnabled());
    QVERIFY(!form->externalTools().ExternalRunning());
    // After the editor returns, the window is enabled again and the focus is back on the work
    // list.
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(formControl<WorkListView>(*form, "ListViewWork")));

    // Fewer lines, or a line inserted at the top: every later name would
    // take its neighbour's line. Nothing is taken, and the user is told how
    // many lines came back and how many went.
    const struct {
        QByteArray answer;
        const char16_t* counts;
    } mismatches[] = {
        {QByteArray::fromHex("fffe78000d000a00"), u"(1 行) が渡した行数 (3 行)"},
        {"new\nb.tar\ndir.d\nc\n", u"(4 行) が渡した行数 (3 行)"},
    };
    for (const auto& mismatch : mismatches) {
        notices_.clear();
        writeFile(record("answer"), mismatch.answer);
        form->externalTools().MenuEdit_EditorClick();
        QCOMPARE(notices_.size(), 1);
        QVERIFY2(notices_.first().contains(QString::fromUtf16(mismatch.counts)),
                 qPrintable(notices_.first()));
        // After each mismatch the names are the ones from the first round trip.
        QCOMPARE(currentNames(*form), QStringList({"b.tar.gz", "skip.txt", "dir.d", "c.txt"}));
    }
    notices_.clear();

    // An editor that cannot be started: a notice, nothing changes.
    form->Options.Editor = record("no such editor");
    form->externalTools().MenuEdit_EditorClick();
    QCOMPARE(notices_.size(), 1);
    // The notice starts with "ShellExecute Error2", and the window stays enabled.
    QVERIFY(notices_.last().startsWith(QStringLiteral("ShellExecute Error2")));
    QVERIFY(form->isEnabled());
}

void MenusTest::editorWaitsWithTheWindowClosed() {
    auto form = startWindow();
    QVERIFY(form);
    form->Options.Editor = helperProgram();
    fill(*form, {"a.txt"});
    // The "wait" file makes the helper block until "release" is written.
    writeFile(record("wait"), "");
    writeFile(record("answer"), "b.txt\n");
    const QString dropped = QDir(files_->path()).filePath(QStringLiteral("dropped"));
    QVERIFY(QDir().mkpath(dropped));
    bool checked = false;
    // The editor call below only returns once the helper ends, so this single-shot runs inside it.
    // QTRY_VERIFY spins events until the helper has written argc.
    QTimer::singleShot(50, form.get(), [&] {
        QTRY_VERIFY(QFile::exists(record("argc")));
        QVERIFY(!form->isEnabled());
        QVERIFY(form->externalTools().ExternalRunning());
        // Closing, commands and a second start of the editor are refused;
        // a drop waits for the end.
        QVERIFY(!form->close());
        form->externalTools().MenuEdit_EditorClick();
        form->MenuEdit_ClearClick();
        // A folder dropped now is queued, not opened: one open is pending.
        form->WMDropFiles({dropped});
        QCOMPARE(form->pendingOpenCount(), 1);
        checked = true;
        // The release lets the helper copy the answer and exit, which ends the wait in
        // MenuEdit_EditorClick.
        writeFile(record("release"), "");
    });
    form->externalTools().MenuEdit_EditorClick();
    // checked being true shows that the checks ran while the editor was still running.
    QVERIFY(checked);
    QCOMPARE(currentNames(*form), QStringList({"b.txt"}));
    QVERIFY(form->isEnabled());
    QVERIFY(form->isVisible());
    // The drop is opened now: its folder is taken into the work list.
    QTRY_COMPARE(currentNames(*form), QStringList({"dropped"}));
    QCOMPARE(form->pendingOpenCount(), 0);
}

void MenusTest::editorBackAtOnceWithAnUnchangedFileAsks() {
    auto form = startWindow();
    QVERIFY(form);
    form->Options.Editor = helperProgram();
    fill(*form, {"a.txt"});
    // No answer: the file comes back as it went.
    form->externalTools().MenuEdit_EditorClick();
    QCOMPARE(questions_, QStringList({"編集が終わったら OK を押してください"}));
    QCOMPARE(currentNames(*form), QStringList({"a.txt"}));
    QCOMPARE(form->workList().at(0).status, -1);
    // A changed file, or an editor that took its time, asks nothing.
    writeFile(record("answer"), "b.txt\n");
    form->externalTools().MenuEdit_EditorClick();
    QCOMPARE(questions_.size(), 1);
    QCOMPARE(currentNames(*form), QStringList({"b.txt"}));
    QFile::remove(record("answer"));
    // With the threshold at 0 no return counts as quick, so an unchanged file asks nothing either.
    form->externalTools().QuickReturnMs = 0;
    form->externalTools().MenuEdit_EditorClick();
    QCOMPARE(questions_.size(), 1);
}

void MenusTest::toolGetsOneArgumentPerNameAndTheNamesComeBack() {
    auto form = startWindow();
    QVERIFY(form);
    ToolSetting tool;
    tool.Name = QStringLiteral("整形");
    tool.Program = helperProgram();
    // Each %F becomes the temporary file's path, also inside "--at=%F;echo", and the quoted "two
    // words" stays one argument. "%f" is not the placeholder and passes through, giving six
    // arguments.
    tool.Parameters = QStringLiteral(R"(%F --in %F "two words" --at=%F;echo %f)");
    tool.Placeholder = QStringLiteral("%F");
    // NameOnly hands the names without their extension, and the extensions are put back on the
    // answer, e.g. "A B" becomes "A B.txt".
    tool.NameOnly = true;
    // The tool is hidden, yet its item can still be triggered.
    tool.Hidden = true;
    form->Settings.tools = {tool};
    form->externalTools().BuildToolMenu();
    // The names carry blanks, quotes, a semicolon and shell substitutions; they must reach the
    // file and come back as plain text.
    const QStringList names{"a b.txt", "\"q\".txt", "x;rm -rf y.txt", "$(id) `id`.txt"};
    fill(*form, names);
    writeFile(record("answer"), "A B\n\"Q\"\nx;rm -rf y\n$(id) `id`\n");

    formControl<QMenu>(*form, "MenuEdit_Tool")->actions().first()->trigger();
    QVERIFY(notices_.isEmpty());
    const QString temp = form->externalTools().TempTextPath;
    QCOMPARE(readFile(record("argc")), QByteArray("6\n"));
    QCOMPARE(QString::fromUtf8(readFile(record("args"))).split(u'\n', Qt::SkipEmptyParts),
             QStringList({temp, "--in", temp, "two words", "--at=" + temp + ";echo", "%f"}));
    QStringList handed;
    QVERIFY(TempTextFile(record("handed")).load(&handed));
    QCOMPARE(handed, QStringList({"a b", "\"q\"", "x;rm -rf y", "$(id) `id`"}));
    QCOMPARE(currentNames(*form), QStringList({"A B.txt", "\"Q\".txt", "x;rm -rf y.txt", "$(id) `id`.txt"}));
    // The third name is the same in the answer, so that entry keeps status -1.
    QCOMPARE(form->workList().at(2).status, -1);
}

void MenusTest::toolThroughTheClipboard() {
    auto form = startWindow();
    QVERIFY(form);
    ToolSetting tool;
    tool.Program = helperProgram();
    tool.Clipboard = true;
    form->Settings.tools = {tool};
    form->externalTools().BuildToolMenu();
    fill(*form, {"a.txt", "b.txt"});
    // The temporary file is preset so the check below proves a clipboard tool never writes it.
    writeFile(form->externalTools().TempTextPath, "untouched");
    writeFile(record("wait"), "");
    QString handedText;
    // This runs while the tool waits. It reads what was handed, with each name followed by CRLF,
    // and puts the tool's result on the clipboard before releasing it.
    QTimer::singleShot(50, form.get(), [&] {
        QTRY_VERIFY(QFile::exists(record("argc")));
        handedText = QGuiApplication::clipboard()->text();
        // The tool leaves its result on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("c.txt\r\nb.txt\r\n"));
        writeFile(record("release"), "");
    });
    form->externalTools().MenuTool_CmnClick(0);
    QCOMPARE(handedText, QStringLiteral("a.txt\r\nb.txt\r\n"));
    QCOMPARE(readFile(form->externalTools().TempTextPath), QByteArray("untouched"));
    // The clipboard's two lines rename entry 0 to c.txt and leave b.txt.
    QCOMPARE(currentNames(*form), QStringList({"c.txt", "b.txt"}));

    // A clipboard emptied meanwhile takes nothing back.
    QFile::remove(record("argc"));
    QFile::remove(record("release"));
    QTimer::singleShot(50, form.get(), [&] {
        QTRY_VERIFY(QFile::exists(record("argc")));
        QGuiApplication::clipboard()->clear();
        writeFile(record("release"), "");
    });
    form->externalTools().MenuTool_CmnClick(0);
    // An emptied clipboard gives one notice and no change.
    QCOMPARE(notices_.size(), 1);
    QCOMPARE(currentNames(*form), QStringList({"c.txt", "b.txt"}));
}

// "0⏎A.txt" would go out as two lines and every later entry would take its
// neighbour's name: the editor and the tools (file or clipboard) refuse the
// hand-over, start nothing and change nothing.
void MenusTest::nameWithALineBreakIsNeverHandedOver() {
    auto form = startWindow();
    QVERIFY(form);
    form->Options.Editor = helperProgram();
    ToolSetting viaFile;
    viaFile.Program = helperProgram();
    viaFile.Parameters = QStringLiteral("%F");
    viaFile.Placeholder = QStringLiteral("%F");
    ToolSetting viaClipboard = viaFile;
    viaClipboard.Clipboard = true;
    form->Settings.tools = {viaFile, viaClipboard};
    form->externalTools().BuildToolMenu();
    const QStringList names{"0\nA.txt", "B.txt", "C.txt", "D.txt"};
    fill(*form, names);
    writeFile(form->externalTools().TempTextPath, "untouched");
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    const quint64 revision = form->workList().revision();

    // The editor, the file tool and the clipboard tool are each refused with their own notice,
    // three in all, each naming the entry as "0<LF>A.txt".
    form->externalTools().MenuEdit_EditorClick();
    form->externalTools().MenuTool_CmnClick(0);
    form->externalTools().MenuTool_CmnClick(1);
    QCOMPARE(notices_.size(), 3);
    for (const QString& notice : std::as_const(notices_))
        QVERIFY2(notice.contains(QStringLiteral("0<LF>A.txt")), qPrintable(notice));
    QVERIFY(!QFile::exists(record("argc")));
    QCOMPARE(readFile(form->externalTools().TempTextPath), QByteArray("untouched"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    QCOMPARE(currentNames(*form), names);
    // Nothing was handed over: the temp file, the clipboard, the names and the revision are all as
    // before.
    QCOMPARE(form->workList().revision(), revision);

    // A name that ends in CR, unticked, is not handed over: the others go.
    form->workList().entry(0).state = WorkStateUnchecked;
    form->workList().WorkAdd(files_->path() + u'/', EntryKind::File, 0, QStringLiteral("E\r"),
                             QStringLiteral("1"), {}, {}, false);
    form->externalTools().MenuEdit_EditorClick();
    QCOMPARE(notices_.size(), 4);
    QVERIFY(notices_.last().contains(QStringLiteral("E<CR>")));
    // With "E\r" unticked too, no notice comes and the three remaining names are handed.
    form->workList().entry(4).state = WorkStateUnchecked;
    form->externalTools().MenuEdit_EditorClick();
    QCOMPARE(notices_.size(), 4);
    QCOMPARE(readFile(record("handed")), encodeLines({"B.txt", "C.txt", "D.txt"}));
}

void MenusTest::toolsDialogRebuildsTheToolItems() {
    auto form = startWindow();
    QVERIFY(form);
    const QString program = helperProgram();
    bool saved = false;
    whenShown<TFormToolReg>([&](TFormToolReg* dialog) {
        // The program picker is replaced, so adding a tool needs no file dialog.
        dialog->chooseProgram = [&program](const QString&) { return program; };
        for (int i = 0; i < 11; ++i)
            dialog->MenuToolAddClick();
        // A click in the visibility column of row 2 hides the third tool.
        dialog->ListViewToolMouseDown(2, TFormToolReg::ColumnVisible); // tool 3 hidden
        dialog->MenuToolSaveClick();
        saved = true;
    });
    form->externalTools().MenuEdit_ToolRegClick();
    QVERIFY(saved);
    QCOMPARE(form->Settings.tools.size(), 11);
    const QList<QAction*> items = formControl<QMenu>(*form, "MenuEdit_Tool")->actions();
    // Thirteen items: eleven tools, a separator, then the register item.
    QCOMPARE(items.size(), 13);
    QCOMPARE(items.at(11)->isSeparator(), true);
    QCOMPARE(items.at(12), formControl<QAction>(*form, "MenuEdit_ToolReg"));
    for (int i = 0; i < 11; ++i) {
        const QString shortcut = items.at(i)->shortcut().toString(QKeySequence::PortableText);
        // Shortcuts are Ctrl+1 to Ctrl+9, then Ctrl+0 for the tenth ((9+1)%10 is 0), and none for
        // the eleventh.
        QCOMPARE(shortcut, i < 10 ? QStringLiteral("Ctrl+%1").arg((i + 1) % 10) : QString());
        QCOMPARE(items.at(i)->isVisible(), i != 2);
    }
    // The section was written, and a cancelled dialog changes nothing.
    IniDocument settings;
    QVERIFY(settings.load(form->IniPath));
    // The Tool section of the settings file records eleven tools.
    QCOMPARE(settings.readInteger(QStringLiteral("Tool"), QStringLiteral("Count"), -1), 11);
    // A deletion followed by reject() leaves the tool items as they were.
    whenShown<TFormToolReg>([](TFormToolReg* dialog) {
        dialog->MenuToolDelClick();
        dialog->reject();
    });
    form->externalTools().MenuEdit_ToolRegClick();
    QCOMPARE(formControl<QMenu>(*form, "MenuEdit_Tool")->actions().size(), 13);
}

void MenusTest::optionsAreTakenOnByTheWindow() {
    auto form = startWindow();
    QVERIFY(form);
    // The mouse option is set from the menu before the dialog opens.
    formControl<QAction>(*form, "MenuSetup_CtrlMouse")->setChecked(true);
    // The safe subset is on before the dialog, and the dialog shows its box ticked.
    QVERIFY(form->ScriptControl().UseSafeSubset());
    whenShown<TFormSetup>([](TFormSetup* dialog) {
        QVERIFY(dialog->CheckBoxUseSafe->isChecked());
        dialog->LabeledEditDelimiter->setText(QStringLiteral("-_"));
        dialog->CheckBoxUseSafe->setChecked(false);
        dialog->UpDownScrX->setValue(3);
        dialog->UpDownScrY->setValue(-2);
        dialog->CheckBoxEditListViewF->setChecked(true);
        QVERIFY(dialog->ButtonOk->isEnabled());
        dialog->ButtonOk->click();
    });
    formControl<QAction>(*form, "MenuSetup_Option")->trigger();
    QCOMPARE(form->Options.Delimiter, QStringLiteral("-_"));
    // The new delimiter reaches both the options and the filter host.
    QCOMPARE(form->filterHost().delimiter(), QStringLiteral("-_"));
    QVERIFY(!form->ScriptControl().UseSafeSubset());
    QCOMPARE(form->Options.ScrX, 3);
    QVERIFY(form->Options.ScrY != 0);
    // The script editor's mark offsets follow the accepted ScrX and ScrY.
    QCOMPARE(form->scriptPage()->RichEditScr->markOffsetX(), form->Options.ScrX);
    QCOMPARE(form->scriptPage()->RichEditScr->markOffsetY(), form->Options.ScrY);
    QVERIFY(formControl<WorkListView>(*form, "ListViewWork")->editLvf());
    // The mouse option is the menu's, not the dialog's.
    QVERIFY(form->Options.CtrlMouse);
    IniDocument settings;
    QVERIFY(settings.load(form->IniPath));
    // The setting is saved to the settings file as "0".
    QCOMPARE(settings.readString(QStringLiteral("Option"), QStringLiteral("UseSafe")), QStringLiteral("0"));

    // Cancelled: nothing changes.
    whenShown<TFormSetup>([](TFormSetup* dialog) {
        dialog->LabeledEditDelimiter->setText(QStringLiteral("!"));
        dialog->ButtonCancel->click();
    });
    formControl<QAction>(*form, "MenuSetup_Option")->trigger();
    QCOMPARE(form->filterHost().delimiter(), QStringLiteral("-_"));
}

void MenusTest::masksKeyMarkingAndAboutOpenFromTheirItems() {
    auto form = startWindow();
    QVERIFY(form);
    const QDir shown(files_->path());
    // Three files, two of them .txt, so a *.txt mask cuts the listing to two.
    for (const char* name : {"a.txt", "b.log", "c.txt"})
        writeFile(shown.filePath(QString::fromLatin1(name)), "x");
    form->filePage()->OpenFolder(shown.path() + u'/', FolderOpenMode::Folder, false);
    QCOMPARE(form->fileList().FileList().size(), size_t(3));
    {
        // The mask settings are written before the dialog reads them.
        IniDocument settings;
        settings.load(form->IniPath);
        settings.writeString(QStringLiteral("Mask"), QStringLiteral("Filter"),
                             QStringLiteral("テキスト(*.txt)|*.txt|全て(*.*)|*.*"));
        settings.writeString(QStringLiteral("Mask"), QStringLiteral("Check"), QStringLiteral("11"));
        QVERIFY(settings.save(form->IniPath));
    }
    whenShown<TFormFileMask>([](TFormFileMask* dialog) {
        dialog->MenuMaskAdd->trigger();
        dialog->MenuMaskSave->trigger();
    });
    formControl<QAction>(*form, "MenuFile_Mask")->trigger();
    QComboBox* masks = form->filePage()->FilterComboBox;
    // Two saved masks plus the one added in the dialog give three entries, the saved text mask
    // first.
    QCOMPARE(masks->count(), 3);
    QCOMPARE(masks->itemText(0), QStringLiteral("テキスト(*.txt)"));
    // The mask under the listing changed: the folder was listed again.
    QCOMPARE(form->fileList().FileList().size(), size_t(2));

    fill(*form, {"a1.txt", "a2.txt", "b1.txt"});
    // Entry 2 is b1.txt, and the key dialog's sixth tab shows it as its sample.
    formControl<WorkListView>(*form, "ListViewWork")->selectOnly(2);
    QString sample;
    whenShown<TFormKeySet>([&sample](TFormKeySet* dialog) {
        sample = dialog->tabs[5].text;
        dialog->ButtonOk->click();
    });
    formControl<QAction>(*form, "MenuEdit_AutoKeySet")->trigger();
    QCOMPARE(sample, QStringLiteral("b1.txt"));

    QStringList lines;
    whenShown<TFormAbout>([&lines](TFormAbout* dialog) {
        lines << dialog->LabelPlugins->text();
        dialog->ButtonOk->click();
    });
    formControl<QAction>(*form, "MenuHelp_About")->trigger();
    // The About box opened once and its plug-in label was read.
    QCOMPARE(lines.size(), 1);
}

void MenusTest::pluginManagerFollowUpKeepsOtherPluginsItems() {
    QVERIFY(QFile::copy(QStringLiteral(KALDRO_BIN_DIR "/fil_KALDRO.so"),
                        QDir(exeDir_).filePath("fil_KALDRO.so")));
    auto form = startWindow();
    QVERIFY(form);
    // Only the basic filter plug-in is loaded.
    QCOMPARE(form->filterHost().FilterPlugins.size(), size_t(1));
    // Saved with K, X and Y; X was missing at start-up and Y was disabled
    // in the manager: positions before it were K 0, Y 1.
    {
        IniDocument data;
        data.load(form->DatPath);
        data.writeString(QStringLiteral("Filter"), QStringLiteral("DLL-1"), QStringLiteral("KALDRO"));
        data.writeString(QStringLiteral("Filter"), QStringLiteral("DLL-2"), QStringLiteral("X"));
        data.writeString(QStringLiteral("Filter"), QStringLiteral("DLL-3"), QStringLiteral("Y"));
        QVERIFY(data.save(form->DatPath));
    }
    GroupTree& tree = form->groupTree(GroupTreeKind::Filter);
    // Item k is bound to position 0, x is unbound (-1) and y is at position 1.
    tree.setGroups(
        {{QStringLiteral("[g]"),
          {{QStringLiteral("k"), 0, 0}, {QStringLiteral("x"), -1, 0}, {QStringLiteral("y"), 1, 0}}}});
    const QDir folder(files_->path());
    form->filePage()->OpenFolder(folder.path() + u'/', FolderOpenMode::Folder, false);
    fill(*form, {"a.txt"});

    // The list before the manager held KALDRO and Y; Y is not loaded now.
    form->PluginManagerFollowUp({"fil_KALDRO.so", "fil_Y.so"});
    IniDocument data;
    QVERIFY(data.load(form->DatPath));
    // The saved names stay as they were, X included.
    QCOMPARE(data.readString(QStringLiteral("Filter"), QStringLiteral("DLL-1")), QStringLiteral("KALDRO"));
    QCOMPARE(data.readString(QStringLiteral("Filter"), QStringLiteral("DLL-2")), QStringLiteral("X"));
    // Y's name stays, for its items to bind again once it is back.
    QCOMPARE(data.readString(QStringLiteral("Filter"), QStringLiteral("DLL-3")), QStringLiteral("Y"));
    const QList<GroupTreeItem> items = tree.groups().first().items;
    QCOMPARE(items.at(0).stateIndex, 0);
    // x stays unbound and y loses its binding; k keeps position 0.
    QCOMPARE(items.at(1).stateIndex, -1);
    QCOMPARE(items.at(2).stateIndex, -1);
    // The follow-up empties the work list but keeps the file panel's folder.
    QCOMPARE(form->workList().count(), 0);
    QCOMPARE(form->fileList().PanelFilePath(), folder.path());
    QVERIFY(notices_.isEmpty());
}

// fil_KALDRO was disabled in the plug-in manager (its items lost their
// binding but kept its name) and is enabled again: its items are usable at
// once, as after a start.
void MenusTest::pluginBroughtBackBindsItsItemsAtOnce() {
    QVERIFY(QFile::copy(QStringLiteral(KALDRO_BIN_DIR "/fil_KALDRO.so"),
                        QDir(exeDir_).filePath("fil_KALDRO.so")));
    auto form = startWindow();
    QVERIFY(form);
    FilterHost& host = form->filterHost();
    QCOMPARE(host.FilterPlugins.size(), size_t(1));
    auto& filters = host.FilterPlugins[0]->functions;
    QVERIFY(filters.size() > 2);
    // Filter 2 is disabled, as after the plug-in was turned off.
    filters[2].disable();
    GroupTree& tree = form->groupTree(GroupTreeKind::Filter);
    // Bound to KALDRO: "back" at function 2 and a function index that does not exist. The third
    // item belongs to plug-in Y, which is not loaded.
    tree.setGroups({{QStringLiteral("[g]"),
                     {{QStringLiteral("back"), -1, 2, QStringLiteral("KALDRO")},
                      {QStringLiteral("no such filter"), -1, 9999, QStringLiteral("KALDRO")},
                      {QStringLiteral("other plug-in"), -1, 0, QStringLiteral("Y")}}}});
    // Before the follow-up the first item is marked unbound.
    QVERIFY(tree.data(tree.itemIndex(0, 0), GroupTreeUnboundRole).toBool());

    // The manager opened with no filter plug-in loaded.
    form->PluginManagerFollowUp({});
    const QList<GroupTreeItem> items = tree.groups().first().items;
    // "back" is bound to plug-in position 0, filter 2 is enabled again and the unbound mark is
    // gone.
    QCOMPARE(items.at(0).stateIndex, 0);
    QVERIFY(filters[2].enabled());
    QVERIFY(!tree.data(tree.itemIndex(0, 0), GroupTreeUnboundRole).toBool());
    // The missing function and the other plug-in's item stay unbound.
    QCOMPARE(items.at(1).stateIndex, -1);
    QCOMPARE(items.at(2).stateIndex, -1);
    QVERIFY(notices_.isEmpty());
}

// Creates the application, runs every private slot with init() and cleanup() around each, and
// returns the failure count. The .moc include supplies the meta-object code for the Q_OBJECT class
// declared in this file.
QTEST_MAIN(MenusTest)
#include "tst_menus.moc"
