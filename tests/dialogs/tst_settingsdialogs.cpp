// The options, file mask, key marking and about dialogs, driven as a user
// drives them, with the settings file and the shortcuts checked on disk.

#include "dialogs/formabout.h"
#include "dialogs/formfilemask.h"
#include "dialogs/formkeyset.h"
#include "dialogs/formsetup.h"
#include "engine/plugins/archost.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/text/inidocument.h"
#include "engine/worklist/worklist.h"
#include "settings/appoptions.h"
#include "views/filepage.h"
#include "views/worklistmodel.h"
#include "widgets/celleditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Loads the settings file into a fresh document and returns it by value; tests then read keys from
// it with readString and valueExists.
IniDocument readIni(const QString& path) {
    IniDocument doc;
    doc.load(path);
    return doc;
}

// Replaces the whole settings file with exactly these lines, so each test controls which sections
// and keys exist before a dialog reads them.
void writeIni(const QString& path, const QStringList& lines) {
    IniDocument doc;
    doc.setLines(lines);
    // QVERIFY only returns from this helper on failure; the calling test goes on, and the failure
    // is still recorded.
    QVERIFY(doc.save(path));
}

// Waits until the window is exposed so that later clicks, focus changes and isVisible checks act
// on a mapped window.
void showDialog(QWidget* widget) {
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}

// Every label with a buddy, and every input reachable through one.
void checkBuddies(QWidget* dialog, const QList<QWidget*>& inputs) {
    QList<QWidget*> buddies;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy())
            buddies.append(label->buddy());
    // The failure message joins the input's object name and class name, which tells which input no
    // label points at.
    for (QWidget* input : inputs)
        QVERIFY2(buddies.contains(input), qPrintable(input->objectName() + input->metaObject()->className()));
}

} // namespace

// QtTest calls init before every private slot below, so each test gets its own temporary folder,
// settings file path and empty warning list.
class SettingsDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void optionsAreSavedAndReadBack();
    void optionsClampHandEditedValues();
    void shortcutsAreCreatedKeptAndRemoved();
    void aShortcutThatCannotBeWrittenWarnsAndTheOptionsStay();
    void masksAreEditedSavedAndOfferedByTheFilePage();
    void masksRefuseBarsAndSaveWithNothingTicked();
    void keyMarkingMarksGroupsOfTheWorkList();
    void aboutBoxListsThePluginsAndTheLinkCloses();

private:
    // The settings file lives in the test's own temporary folder, so it does not exist until a
    // test writes it or a dialog saves.
    QString ini() const { return dir_->filePath(QStringLiteral("KALDRO.ini")); }
    // The desktop and applications folders are redirected into the temporary folder; the program
    // path is only the target that isShortcutTo compares entries against.
    ShortcutPlaces places() const {
        return ShortcutPlaces{dir_->filePath(QStringLiteral("Desktop")),
                              dir_->filePath(QStringLiteral("applications")),
                              QStringLiteral("/opt/kaldro/KALDRO")};
    }
    // Recreated in init; replacing it destroys the previous QTemporaryDir, which removes that
    // folder by default.
    std::unique_ptr<QTemporaryDir> dir_;
    // Collects every text a dialog passes to its warn hook once a test has replaced the hook, so
    // tests can count warnings.
    QStringList warnings_;
};

void SettingsDialogsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    warnings_.clear();
}

void SettingsDialogsTest::optionsAreSavedAndReadBack() {
    // CtrlMouse is a key the dialog leaves alone, and ArcBackup=0 starts with both archive boxes
    // off.
    writeIni(ini(), {"[Version]", "No=52", "[Option]", "CtrlMouse=1", "ArcBackup=0"});
    AppOptions options = readAppOptions(readIni(ini()));
    TFormSetup dialog(nullptr, options, ini(), places());
    dialog.warn = [this](QWidget*, const QString& text) { warnings_.append(text); };
    checkBuddies(&dialog, {dialog.LabeledEditEditor, dialog.LabeledEditDelimiter, dialog.UpDownScrX,
                           dialog.UpDownScrY});
    showDialog(&dialog);

    // Unarmed, changes leave OK disabled; the archive boxes follow ArcBackup 0.
    QVERIFY(!dialog.CheckBoxArcBackup->isChecked());
    // The second archive box depends on the first, so with ArcBackup 0 it starts disabled.
    QVERIFY(!dialog.CheckBoxArcBackup1->isEnabled());
    dialog.CheckBoxOpChkExe->click();
    // Before armOk, changing a box must not enable OK.
    QVERIFY(!dialog.ButtonOk->isEnabled());
    // From here on, any change enables OK.
    dialog.armOk();

    // Page 2 holds the archive boxes; ticking both is stored as ArcBackup 2 below.
    dialog.PageControl->setCurrentIndex(2);
    dialog.CheckBoxArcBackup->click();
    QVERIFY(dialog.ButtonOk->isEnabled());
    QVERIFY(dialog.CheckBoxArcBackup1->isEnabled());
    dialog.CheckBoxArcBackup1->click();

    dialog.PageControl->setCurrentIndex(1);
    dialog.LabeledEditDelimiter->setFocus();
    dialog.LabeledEditDelimiter->selectAll();
    // selectAll makes the typed text replace the old delimiter; insert then appends at the cursor,
    // giving "-_\" followed by a tab and a dot.
    QTest::keyClicks(dialog.LabeledEditDelimiter, QStringLiteral("-_\\"));
    dialog.LabeledEditDelimiter->insert(QStringLiteral("\t.")); // a tab cannot be typed: it moves the focus
    // Blanks typed around the editor's path are not stored.
    dialog.LabeledEditEditor->setFocus();
    // The editor path is stored trimmed, so the blanks around it disappear from the saved value.
    QTest::keyClicks(dialog.LabeledEditEditor, QStringLiteral(" /usr/bin/gedit  "));

    // One step up on the vertical offset moves the mark one pixel up.
    dialog.PageControl->setCurrentIndex(3);
    // Row 5 of the preview is measured before and after the offset changes.
    const QRect before = dialog.RichEditScr->markRect(5);
    // The spin box and the stored offset have opposite signs: the spin box goes 0 to 1, ScrY is
    // saved as -1, the panel reads "X,Y" as "0,-1", and the mark's top edge moves up one pixel.
    dialog.UpDownScrY->stepUp();
    QCOMPARE(dialog.PanelScr->text(), QStringLiteral("0,-1"));
    QCOMPARE(dialog.RichEditScr->markRect(5).top(), before.top() - 1);
    dialog.PageControl->setCurrentIndex(4);
    // The third radio button on page 4 is stored as ChkSJIS 2.
    dialog.RadioUniChkSJIS[2]->click();

    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    // OK ends the dialog with result 1, and no warning may have been raised while saving.
    QCOMPARE(dialog.result(), 1);
    QVERIFY(warnings_.isEmpty());

    const IniDocument saved = readIni(ini());
    QCOMPARE(saved.readString("Option", "ArcBackup"), QStringLiteral("2"));
    QCOMPARE(saved.readString("Option", "ChkExe"), QStringLiteral("1"));
    QCOMPARE(saved.readString("Option", "ScrY"), QStringLiteral("-1"));
    QCOMPARE(saved.readString("Option", "ChkSJIS"), QStringLiteral("2"));
    // The section is written key by key: the main window's key stays.
    QCOMPARE(saved.readString("Option", "CtrlMouse"), QStringLiteral("1"));
    const AppOptions back = readAppOptions(saved);
    QCOMPARE(back.Delimiter, QStringLiteral("-_\\\t."));
    QCOMPARE(back.Editor, QStringLiteral("/usr/bin/gedit"));
    // The read-back options must equal the options the dialog holds after OK, field for field.
    QCOMPARE(back, dialog.options());

    // Reopened, the dialog shows what was stored; cancel changes nothing.
    const QByteArray bytes = [&] {
        QFile f(ini());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TFormSetup again(nullptr, back, ini(), places());
    QVERIFY(again.CheckBoxArcBackup1->isChecked());
    // ScrY -1 from the file appears as spin value 1, the same sign flip as when saving.
    QCOMPARE(again.UpDownScrY->value(), 1);
    QCOMPARE(again.PanelScr->text(), QStringLiteral("0,-1"));
    // An armed change followed by Cancel must not write anything.
    again.armOk();
    again.CheckBoxOpMaskDef->click();
    QTest::mouseClick(again.ButtonCancel, Qt::LeftButton);
    QFile f(ini());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void SettingsDialogsTest::optionsClampHandEditedValues() {
    // field is a pointer to an int member of AppOptions, so one loop can check a different field
    // for each case.
    struct Case {
        const char* key;
        const char* value;
        int AppOptions::*field;
        int expected;
    };
    // ArcBackup and ChkSJIS are clamped into 0 to 2 and ScrX and ScrY into -8 to 8; a non-number
    // reads as 0, and 2147483647, the largest int, ends at 8.
    const Case cases[] = {
        {"ArcBackup", "7", &AppOptions::ArcBackup, 2}, {"ArcBackup", "-3", &AppOptions::ArcBackup, 0},
        {"ChkSJIS", "9", &AppOptions::ChkSJIS, 2},     {"ChkSJIS", "x", &AppOptions::ChkSJIS, 0},
        {"ScrX", "-99", &AppOptions::ScrX, -8},        {"ScrY", "2147483647", &AppOptions::ScrY, 8},
    };
    for (const Case& c : cases) {
        // Each case rewrites the whole file with just an [Option] section holding one key.
        writeIni(ini(), {"[Option]", QString::fromLatin1(c.key) + u'=' + QString::fromLatin1(c.value)});
        const AppOptions options = readAppOptions(readIni(ini()));
        QCOMPARE(options.*(c.field), c.expected);
        // The dialog shows the clamped value.
        TFormSetup dialog(nullptr, options, ini(), places());
        // Only the ScrX and ChkSJIS cases check a widget; the other cases only check the read
        // value.
        if (c.field == &AppOptions::ScrX)
            QCOMPARE(dialog.UpDownScrX->value(), -8);
        if (c.field == &AppOptions::ChkSJIS)
            QVERIFY(dialog.RadioUniChkSJIS[c.expected]->isChecked());
    }
}

void SettingsDialogsTest::shortcutsAreCreatedKeptAndRemoved() {
    const ShortcutPlaces where = places();
    // A desktop entry of another program under our name stays unticked and untouched.
    QDir().mkpath(where.desktopFolder);
    // A desktop entry whose Exec points to another program, stored under this program's file name.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %F\n";
    {
        QFile f(where.desktopEntry());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    {
        // Both boxes reflect what is on disk: an entry that isShortcutTo does not match stays
        // unticked, whatever the options say.
        TFormSetup dialog(nullptr, AppOptions(), ini(), where);
        QVERIFY(!dialog.CheckBoxOpDesktop->isChecked());
        QVERIFY(!dialog.CheckBoxOpSend->isChecked());
        dialog.armOk();
        // Ticking only the applications box must create that entry and must leave the foreign
        // desktop entry untouched.
        dialog.CheckBoxOpSend->click();
        QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    }
    QVERIFY(isShortcutTo(where.applicationsEntry(), where.programPath));
    QFile desktop(where.desktopEntry());
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QCOMPARE(desktop.readAll(), foreign);
    desktop.close();

    {
        // Ticking the desktop box replaces the foreign entry; unticking ours removes it.
        TFormSetup dialog(nullptr, AppOptions(), ini(), where);
        // The entry written by the first dialog is recognised as ours, so this box now starts
        // ticked.
        QVERIFY(dialog.CheckBoxOpSend->isChecked());
        dialog.armOk();
        // Ticking the desktop box overwrites the foreign entry, and unticking the applications box
        // deletes our entry there.
        dialog.CheckBoxOpDesktop->click();
        dialog.CheckBoxOpSend->click();
        QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    }
    QVERIFY(isShortcutTo(where.desktopEntry(), where.programPath));
    QVERIFY(!QFile::exists(where.applicationsEntry()));
    // The desktop-file-validate check runs only where that tool is installed; it gets ten seconds
    // and must exit with code 0.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess run;
        run.start(validator, {where.desktopEntry()});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 0);
    }
}

void SettingsDialogsTest::aShortcutThatCannotBeWrittenWarnsAndTheOptionsStay() {
    ShortcutPlaces where = places();
    // A file where the desktop folder should be: nothing can be written there.
    QFile blocker(dir_->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    where.desktopFolder = blocker.fileName();
    TFormSetup dialog(nullptr, AppOptions(), ini(), where);
    dialog.warn = [this](QWidget*, const QString& text) { warnings_.append(text); };
    dialog.armOk();
    dialog.CheckBoxOpDesktop->click();
    dialog.CheckBoxOpMaskDef->click();
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    // Exactly one warning naming KALDRO.desktop, while the other option is still saved to the
    // settings file.
    QCOMPARE(warnings_.size(), 1);
    QVERIFY(warnings_.first().contains(QStringLiteral("KALDRO.desktop")));
    QCOMPARE(readIni(ini()).readString("Option", "MaskDef"), QStringLiteral("1"));
}

void SettingsDialogsTest::masksAreEditedSavedAndOfferedByTheFilePage() {
    // The mask dialog reads and writes the Mask section of this settings file directly.
    TFormFileMask dialog(nullptr, ini());
    dialog.warn = [this](QWidget*, const QString& text) { warnings_.append(text); };
    showDialog(&dialog);
    // Without a section: one ticked row for all files.
    QCOMPARE(dialog.rows(), (QList<MaskRow>{{"全てのファイル(*.*)", "*.*", true}}));
    // Save stays disabled until a row is added or edited.
    QVERIFY(!dialog.MenuMaskSave->isEnabled());

    dialog.MenuMaskAdd->trigger();
    QVERIFY(dialog.MenuMaskSave->isEnabled());
    // editCell opens the line editor EditListViewMask over the given row and column; Return
    // commits the text into the row.
    dialog.editCell(1, TFormFileMask::ColumnName);
    QVERIFY(dialog.EditListViewMask->isVisible());
    // insert stands in for text committed by an input method, which keyClicks cannot type.
    dialog.EditListViewMask->insert(QStringLiteral("画像")); // as an input method commits it
    QTest::keyClick(dialog.EditListViewMask, Qt::Key_Return);
    dialog.editCell(1, TFormFileMask::ColumnMask);
    dialog.EditListViewMask->selectAll();
    QTest::keyClicks(dialog.EditListViewMask, QStringLiteral("*.jpg;*.png"));
    QTest::keyClick(dialog.EditListViewMask, Qt::Key_Return);
    // A second added row starts with an empty name and the mask *.*, as the expected rows below
    // show.
    dialog.MenuMaskAdd->trigger();
    // Untick the first row with a click on its check box.
    QTableView* list = dialog.ListViewMask;
    const QRect tick = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tick.center());
    // If the click missed the check box, the first row is still ticked, and Space toggles it
    // instead.
    if (dialog.rows().first().ticked) // styles differ in where the box lies: toggle from the keyboard
        QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(dialog.rows(),
             (QList<MaskRow>{
                 {"全てのファイル(*.*)", "*.*", false}, {"画像", "*.jpg;*.png", true}, {"", "*.*", true}}));

    dialog.MenuMaskSave->trigger();
    QCOMPARE(dialog.result(), 1);
    // Only ticked rows reach MaskFilter as name|mask pairs joined by bars, so the nameless third
    // row gives the doubled bar: "画像|*.jpg;*.png" plus "|" plus "" plus "|*.*".
    QCOMPARE(dialog.MaskFilter, QStringLiteral("画像|*.jpg;*.png||*.*"));
    const IniDocument saved = readIni(ini());
    // Filter keeps every row, ticked or not, and Check holds one digit per row in order: 0, 1, 1.
    QCOMPARE(saved.readString("Mask", "Filter"),
             QStringLiteral("全てのファイル(*.*)|*.*|画像|*.jpg;*.png||*.*"));
    QCOMPARE(saved.readString("Mask", "Check"), QStringLiteral("011"));
    QVERIFY(saved.valueExists("Window", "MaskWidth"));

    // The File page offers the ticked masks, the pattern list whole.
    EngineSession session;
    BusyState busy;
    NullProgress progress;
    // The File page is built with a session, busy state and progress of its own, and two null
    // arguments.
    FilePage page(session, nullptr, nullptr, busy, progress);
    page.setFilters(TFormFileMask::filePageFilters(dialog.MaskFilter));
    // Two ticked masks give two entries; the first is current, and its mask is the whole pattern
    // list, not just its first pattern.
    QCOMPARE(page.FilterComboBox->count(), 2);
    QCOMPARE(page.FilterComboBox->itemText(0), QStringLiteral("画像"));
    QCOMPARE(page.currentFilter().mask, QStringLiteral("*.jpg;*.png"));

    // Opened again, the rows come back as saved.
    TFormFileMask again(nullptr, ini());
    // Reopening rebuilds the rows from Filter and Check with the same names, masks and ticks.
    QCOMPARE(again.rows(), dialog.rows());
}

void SettingsDialogsTest::masksRefuseBarsAndSaveWithNothingTicked() {
    TFormFileMask dialog(nullptr, ini());
    dialog.warn = [this](QWidget*, const QString& text) { warnings_.append(text); };
    dialog.show();
    dialog.editCell(0, TFormFileMask::ColumnMask);
    dialog.EditListViewMask->selectAll();
    // A bar would break the name|mask format, so committing this text raises one warning.
    QTest::keyClicks(dialog.EditListViewMask, QStringLiteral("*.a|*.b"));
    QTest::keyClick(dialog.EditListViewMask, Qt::Key_Return);
    QCOMPARE(warnings_.size(), 1);
    // The editor stays open to mend the text; Esc keeps the old value.
    QVERIFY(dialog.EditListViewMask->isVisible());
    // Escape closes the still open editor and keeps the row's previous mask.
    QTest::keyClick(dialog.EditListViewMask, Qt::Key_Escape);
    QCOMPARE(dialog.rows().first().mask, QStringLiteral("*.*"));

    // Nothing ticked: saved, and the File page is left without masks,
    // listing every file.
    dialog.MenuMaskDel->trigger();
    QVERIFY(dialog.rows().isEmpty());
    dialog.MenuMaskAdd->trigger();
    // The tick is cleared through the model itself, which does not depend on where the style draws
    // the box.
    qobject_cast<QStandardItemModel*>(dialog.ListViewMask->model())->item(0, 0)->setCheckState(Qt::Unchecked);
    dialog.MenuMaskSave->trigger();
    // Saving with nothing ticked raises no further warning: the count is still the one from the
    // bar.
    QCOMPARE(warnings_.size(), 1);
    QCOMPARE(dialog.result(), 1);
    QVERIFY(dialog.MaskFilter.isEmpty());
    QCOMPARE(readIni(ini()).readString("Mask", "Check"), QStringLiteral("0"));
    EngineSession session;
    BusyState busy;
    NullProgress progress;
    FilePage page(session, nullptr, nullptr, busy, progress);
    page.setFilters(TFormFileMask::filePageFilters(dialog.MaskFilter));
    QCOMPARE(page.FilterComboBox->count(), 0);
    // With no masks the combo box is empty, and the current filter falls back to *.*, so every
    // file is listed.
    QCOMPARE(page.currentFilter().mask, QStringLiteral("*.*"));

    // No rows at all: empty keys, and the next opening falls back to the
    // one ticked all-files row.
    TFormFileMask empty(nullptr, ini());
    empty.show();
    // The file now holds one unticked row; selecting and deleting it leaves the dialog with no
    // rows at all.
    empty.ListViewMask->selectRow(0);
    empty.MenuMaskDel->trigger();
    QVERIFY(empty.rows().isEmpty());
    empty.MenuMaskSave->trigger();
    QCOMPARE(empty.result(), 1);
    // Passing "x" as the default proves the keys exist and are empty rather than missing.
    QCOMPARE(readIni(ini()).readString("Mask", "Filter", QStringLiteral("x")), QString());
    QCOMPARE(readIni(ini()).readString("Mask", "Check", QStringLiteral("x")), QString());
    TFormFileMask again(nullptr, ini());
    // Empty keys are treated like a missing section: one ticked all-files row.
    QCOMPARE(again.rows(), (QList<MaskRow>{{"全てのファイル(*.*)", "*.*", true}}));
}

void SettingsDialogsTest::keyMarkingMarksGroupsOfTheWorkList() {
    // Five files share one folder and differ only in name and date; two of the dates fall on
    // 2024/01/02.
    WorkListState work(QStringLiteral("en_US"));
    const QStringList dates = {"2024/01/01 10:00:00", "2024/01/01 11:00:00", "2024/01/02 09:00:00",
                               "2024/01/02 12:00:00", "2024/01/01 13:00:00"};
    for (int i = 0; i < dates.size(); ++i)
        work.WorkAdd(QStringLiteral("/data/"), EntryKind::File, 0, QStringLiteral("photo%1.jpg").arg(i),
                     QStringLiteral("1"), dates[i], QStringLiteral("----"), false);
    WorkListModel model(work);
    model.markSortColumn(WorkListModel::ColumnModified);
    // sortedColumnOf reads back the column marked as sorted, which decides the tab the dialog
    // opens on.
    const int sorted = TFormKeySet::sortedColumnOf(model);
    QCOMPARE(sorted, int(WorkListModel::ColumnModified));

    // Entry 2 fills the samples, so the date tab shows dates[2].
    TFormKeySet dialog(nullptr, work, 2, sorted);
    for (const auto& tab : dialog.tabs)
        checkBuddies(&dialog, {tab.sample, tab.start, tab.length});
    // Tab 3 belongs to the modified column, the one marked as sorted.
    QCOMPARE(dialog.PageControl->currentIndex(), 3); // the tab of the sorted column
    QCOMPARE(dialog.tabs[3].sample->text(), dates[2]);
    dialog.tabs[3].modes[1]->click(); // 日付
    // In date mode the sample selects the date part, and start is disabled because it plays no
    // part in that mode.
    QCOMPARE(dialog.tabs[3].sample->selectedText(), QStringLiteral("2024/01/02"));
    QVERIFY(!dialog.tabs[3].start->isEnabled());
    showDialog(&dialog);
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    QCOMPARE(dialog.result(), 1);
    QList<int> marks;
    for (const auto& e : work.WorkList())
        marks.append(e->groupMark);
    // After OK, each entry's groupMark is compared in work list order.
    QCOMPARE(marks, QList<int>({-1, -1, 3, -1, 3}));

    // A part of the name: the selection follows start and length.
    TFormKeySet part(nullptr, work, 0, -1);
    QCOMPARE(part.PageControl->currentIndex(), 0);
    // Every sample shows its whole text selected, the one in front too,
    // wherever the focus goes.
    showDialog(&part);
    // On showing, the first sample has the focus, and moving the focus away and back must not
    // shrink any sample's selection.
    QVERIFY(part.tabs[0].sample->hasFocus());
    part.ButtonCancel->setFocus();
    part.tabs[0].sample->setFocus();
    part.ButtonOk->setFocus();
    for (const auto& tab : part.tabs) {
        QVERIFY(!tab.sample->text().isEmpty());
        QCOMPARE(tab.sample->selectedText(), tab.sample->text());
    }
    part.PageControl->setCurrentIndex(5);
    QVERIFY(part.tabs[5].sample->hasFocus());
    // A negative start counts from the end: -3 on "photo0.jpg" selects "jpg".
    part.tabs[5].start->setValue(-3);
    QCOMPARE(part.tabs[5].sample->selectedText(), QStringLiteral("jpg"));
    part.tabs[5].start->setValue(2);
    part.tabs[5].length->setValue(-1);
    // Start 2 skips "ph", and length -1 drops the last character, giving "oto0.jp".
    QCOMPARE(part.tabs[5].sample->selectedText(), QStringLiteral("oto0.jp"));
    QTest::mouseClick(part.ButtonCancel, Qt::LeftButton);
    // Cancel ends with result 2, unlike OK's 1.
    QCOMPARE(part.result(), 2);

    // An empty work list opens and marks nothing.
    WorkListState empty;
    TFormKeySet none(nullptr, empty, 0, -1);
    // With no entries the start spin box allows nothing above 0, yet OK still ends the dialog
    // normally.
    QCOMPARE(none.tabs[0].start->maximum(), 0);
    QTest::mouseClick(none.ButtonOk, Qt::LeftButton);
    QCOMPARE(none.result(), 1);
}

void SettingsDialogsTest::aboutBoxListsThePluginsAndTheLinkCloses() {
    WorkListState work;
    MacroHost macros(work);
    FilterHost filters(work);
    ArcHost archives;
    // Plugins are looked up in the build's binary folder given by KALDRO_BIN_DIR.
    const PluginEnvironment environment{QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr};
    macros.MacroLoad(environment);
    filters.FilterLoad(environment);
    archives.ArcLoad(environment);
    const QStringList lines = TFormAbout::pluginLines(macros, filters, archives);
    // At least two plugin lines are needed, one of them naming the macro plugin.
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines.join(u'\n').contains(QStringLiteral("mac_KALDRO.so")));

    TFormAbout about(nullptr, lines);
    showDialog(&about);
    // The U charset label is shown and the S label is hidden.
    QVERIFY(about.LabelCharsetU->isVisible());
    QVERIFY(!about.LabelCharsetS->isVisible());
    QCOMPARE(about.Version->text(), QStringLiteral("～ Version 5.0 ～"));
    // The plugin label must also name the zip archive plugin loaded from the same folder.
    QVERIFY(about.LabelPlugins->text().contains(QStringLiteral("arc_zip.so")));
    QString opened;
    // Replacing openUrl captures the link instead of handing it to the desktop.
    about.openUrl = [&](const QString& url) { opened = url; };
    // A click on the link passes the label's own text on and closes the dialog with result 1.
    QTest::mouseClick(about.LabelURL, Qt::LeftButton);
    QCOMPARE(opened, about.LabelURL->text());
    QCOMPARE(about.result(), 1);
    QVERIFY(!about.isVisible());
}

// QTEST_MAIN creates the application object and runs every private slot, calling init before each
// one.
QTEST_MAIN(SettingsDialogsTest)
#include "tst_settingsdialogs.moc"
