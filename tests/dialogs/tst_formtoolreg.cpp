// The external tools dialog driven as a user drives it: cells edited in
// place, switches ticked with the mouse, rows dragged into a new order,
// programs added, chosen and deleted; section "Tool" checked on disk.

#include "dialogs/formtoolreg.h"
#include "engine/text/inidocument.h"
#include "widgets/celleditor.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the external tools dialog through its widgets and hooks, then checks both the dialog's
// list of tools and the Tool and Window sections it writes. init gives each test a fresh temporary
// folder, and ini() names the settings file inside it. Tests seed that file with writeIni, read
// tools back through readSettings and compare them with rows built by tool(). Mouse and key events
// go to the table's viewport at cell centres, so the tests that send them show the dialog first.
// Where a test would warn or browse, it replaces the warn and chooseProgram hooks so they record
// instead of opening a window.
IniDocument readIni(const QString& path) {
    IniDocument doc;
    doc.load(path);
    return doc;
}

// QVERIFY returns from this helper only, so a failed save is reported but the calling test carries
// on with whatever file is there.
void writeIni(const QString& path, const QStringList& lines) {
    IniDocument doc;
    doc.setLines(lines);
    QVERIFY(doc.save(path));
}

// Bit 1 of flags sets Clipboard, bit 2 NameOnly and bit 4 Hidden: 7 sets all three, and 1 | 4 = 5
// sets Clipboard and Hidden. Omitted texts stay empty, and the tool is visible unless told
// otherwise.
ToolSetting tool(const QString& name, const QString& program, const QString& parameters = {},
                 const QString& placeholder = {}, int flags = 0, bool visible = true) {
    ToolSetting t;
    t.Visible = visible;
    t.Name = name;
    t.Program = program;
    t.Parameters = parameters;
    t.Placeholder = placeholder;
    t.Clipboard = flags & 1;
    t.NameOnly = flags & 2;
    t.Hidden = flags & 4;
    return t;
}

// visualRect is in viewport coordinates, so the point suits mouse events sent to view->viewport().
QPoint cellCentre(QTableView* view, int row, int column) {
    return view->visualRect(view->model()->index(row, column)).center();
}

// Tool names in list order, so a reorder is checked in one comparison.
QStringList names(const QList<ToolSetting>& tools) {
    QStringList out;
    for (const ToolSetting& t : tools)
        out << t.Name;
    return out;
}

} // namespace

// Each private slot is one QtTest case, and init runs before every one of them.
class ToolRegTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void toolsComeFromTheSettingsFile();
    void editsReordersAndSaves();
    void closingWithoutSaveKeepsTheSection();
    void addBrowseAndDelete();
    void savingNoToolsLeavesOnlyTheCount();

private:
    // The settings path lies inside the current test's folder, so it changes with every init.
    QString ini() const { return dir_->filePath(QStringLiteral("KALDRO.ini")); }
    // Replaced in init, which deletes the previous folder and its files, so no test sees another
    // test's settings.
    std::unique_ptr<QTemporaryDir> dir_;
    // Texts passed to the warn hook in the tests that replace it; init clears them.
    QStringList warnings_;
};

void ToolRegTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    warnings_.clear();
}

void ToolRegTest::toolsComeFromTheSettingsFile() {
    // A tool with all three switches, one invisible, and a huge Count that
    // builds only the tools that have keys.
    writeIni(ini(),
             {"[Tool]", "Count=100000", "Visible0=1", "Name0=差分", R"(Exec0=/C:\\bin\\diff\t-u %P\t%P/)",
              "Flag0=7", "Visible1=0", "Name1=hidden", "Exec1=/x/", "Flag1=0"});
    // The raw string keeps the file's escapes literal. The Exec value holds doubled backslashes
    // and backslash-t pairs, which readSettings turns into single backslashes and into the
    // separators between program, parameters and placeholder, dropping the outer slashes.
    const QList<ToolSetting> tools = readSettings(readIni(ini())).tools;
    // Only indexes 0 and 1 have keys, so a Count of 100000 still yields just two tools.
    QCOMPARE(tools.size(), 2);
    QCOMPARE(tools[0], tool(QStringLiteral("差分"), QStringLiteral(R"(C:\bin\diff)"), QStringLiteral("-u %P"),
                            QStringLiteral("%P"), 7));
    // An Exec without tabs is the program alone.
    QCOMPARE(tools[1], tool(QStringLiteral("hidden"), QStringLiteral("x"), {}, {}, 0, false));

    // Until something is edited, the dialog hands back exactly the list it was given.
    TFormToolReg dialog(nullptr, tools, ini());
    QCOMPARE(dialog.tools(), tools);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("外部ツール"));
    QCOMPARE(dialog.size(), QSize(565, 335));
    // The expected default widths, in column order, when no widths are stored.
    const int widths[] = {21, 100, 246, 100, 28, 20, 20, 20};
    for (int column = 0; column < TFormToolReg::ColumnCount; ++column)
        QCOMPARE(dialog.ListViewTool->columnWidth(column), widths[column]);
    // Save stays off until an edit changes a tool.
    QVERIFY(!dialog.MenuToolSave->isEnabled());
    QVERIFY(dialog.Panel1->text().startsWith(QStringLiteral("※ P: ファイルパス置換")));

    // A default IniDocument has no Tool section, which gives no tools and an empty table.
    TFormToolReg empty(nullptr, readSettings(IniDocument()).tools, ini());
    QCOMPARE(empty.ListViewTool->model()->rowCount(), 0);
}

void ToolRegTest::editsReordersAndSaves() {
    const QList<ToolSetting> start{
        tool(QStringLiteral("one"), QStringLiteral("/usr/bin/a\\b"), QStringLiteral("%P"),
             QStringLiteral("%P")),
        tool(QStringLiteral("two"), QStringLiteral("/usr/bin/two")),
        tool(QStringLiteral("three"), QStringLiteral("/usr/bin/three"), {}, {}, 0, false)};
    TFormToolReg dialog(nullptr, start, ini());
    // Warnings are collected rather than shown, and the save at the end expects none.
    dialog.warn = [this](QWidget*, const QString& text) { warnings_ << text; };
    dialog.show();
    // The editors below only take focus and keys once the window is visible and active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTableView* list = dialog.ListViewTool;

    // A name typed with a pasted tab and a line break: they never reach the cell.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, 0, TFormToolReg::ColumnName));
    // The first click selects the cell, and the double click opens the in-place editor on it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, 0, TFormToolReg::ColumnName));
    QVERIFY(dialog.EditListViewTool->isVisible());
    QCOMPARE(dialog.EditListViewTool->text(), QStringLiteral("one"));
    dialog.EditListViewTool->setText(QStringLiteral("on\te\nfirst"));
    QTest::keyClick(dialog.EditListViewTool, Qt::Key_Return);
    QVERIFY(!dialog.EditListViewTool->isVisible());
    // The tab and the line break are dropped, not replaced, so the pieces join as onefirst.
    QCOMPARE(dialog.tools()[0].Name, QStringLiteral("onefirst"));
    QVERIFY(dialog.MenuToolSave->isEnabled());

    // The placeholder has its own editor; Down commits and moves on.
    dialog.editCell(0, TFormToolReg::ColumnPlaceholder);
    QVERIFY(dialog.EditListViewToolP->isVisible());
    QCOMPARE(dialog.EditListViewToolP->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    dialog.EditListViewToolP->setText(QStringLiteral("@F"));
    // Down commits row 0's placeholder and reopens the editor on row 1. Escape then leaves row 1
    // untouched.
    QTest::keyClick(dialog.EditListViewToolP, Qt::Key_Down);
    QCOMPARE(dialog.tools()[0].Placeholder, QStringLiteral("@F"));
    QCOMPARE(dialog.EditListViewToolP->row(), 1);
    QTest::keyClick(dialog.EditListViewToolP, Qt::Key_Escape);

    // Presses tick and untick the switches and the visible box of a row.
    for (const int column : {TFormToolReg::ColumnClipboard, TFormToolReg::ColumnNameOnly,
                             TFormToolReg::ColumnHidden, TFormToolReg::ColumnVisible})
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, 1, column));
    // A second press on the name-only switch unticks it. The row is left with Clipboard and Hidden
    // set and is no longer visible: flags 1 | 4.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      cellCentre(list, 1, TFormToolReg::ColumnNameOnly));
    QCOMPARE(dialog.tools()[1],
             tool(QStringLiteral("two"), QStringLiteral("/usr/bin/two"), {}, {}, 1 | 4, false));
    // A press on a text cell changes nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, 2, TFormToolReg::ColumnProgram));
    QCOMPARE(dialog.tools()[2], start[2]);

    // The last row dragged onto the first.
    list->selectRow(2);
    QWidget* viewport = list->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(list, 2, TFormToolReg::ColumnName));
    QTest::mouseMove(viewport, cellCentre(list, 1, TFormToolReg::ColumnName));
    QTest::mouseMove(viewport, cellCentre(list, 0, TFormToolReg::ColumnName));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(list, 0, TFormToolReg::ColumnName));
    QCOMPARE(names(dialog.tools()), QStringList({"three", "onefirst", "two"}));

    // Blanks typed around a program's path are not stored.
    dialog.editCell(2, TFormToolReg::ColumnProgram);
    dialog.EditListViewTool->clear();
    QTest::keyClicks(dialog.EditListViewTool, QStringLiteral("  /usr/bin/two "));
    QTest::keyClick(dialog.EditListViewTool, Qt::Key_Return);
    QCOMPARE(dialog.tools()[2].Program, QStringLiteral("/usr/bin/two"));

    // This width is set as a user would set it, and is expected back as ToolClm1.
    list->setColumnWidth(TFormToolReg::ColumnName, 140);
    // Save closes the dialog with result 1, which is the one argument of the finished signal.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.MenuToolSave->trigger();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QVERIFY(warnings_.isEmpty());

    // The keys follow the new order; the backslash is stored doubled.
    const IniDocument saved = readIni(ini());
    const QString section = QStringLiteral("Tool");
    QCOMPARE(saved.readInteger(section, QStringLiteral("Count"), -1), 3);
    QCOMPARE(saved.readString(section, QStringLiteral("Name0")), QStringLiteral("three"));
    QCOMPARE(saved.readInteger(section, QStringLiteral("Visible0"), -1), 0);
    // Row 1 is the old first tool. Its program's backslash is doubled, the tabs are written as
    // backslash-t, and the whole value sits between slashes, ending with the placeholder @F typed
    // earlier.
    QCOMPARE(saved.readString(section, QStringLiteral("Exec1")),
             QStringLiteral("//usr/bin/a\\\\b\\t%P\\t@F/"));
    // Row 2 holds two with Clipboard and Hidden set: 1 | 4 = 5.
    QCOMPARE(saved.readInteger(section, QStringLiteral("Flag2"), -1), 5);
    // Empty parameters and an empty placeholder still leave both tab escapes in place.
    QCOMPARE(saved.readString(section, QStringLiteral("Exec2")), QStringLiteral("//usr/bin/two\\t\\t/"));
    // Reading the saved file gives back exactly the dialog's list.
    QCOMPARE(readSettings(saved).tools, dialog.tools());
    QCOMPARE(saved.readInteger(QStringLiteral("Window"), QStringLiteral("ToolClm1"), -1), 140);
    QCOMPARE(saved.readInteger(QStringLiteral("Window"), QStringLiteral("ToolWidth"), -1), dialog.width());
}

void ToolRegTest::closingWithoutSaveKeepsTheSection() {
    writeIni(ini(), {"[Tool]", "Count=1", "Name0=kept", "Exec0=/p\\t\\t/", "Flag0=2"});
    TFormToolReg dialog(nullptr, readSettings(readIni(ini())).tools, ini());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Calling the press handler on row 0's Clipboard cell toggles the switch and turns Save on.
    dialog.ListViewToolMouseDown(0, TFormToolReg::ColumnClipboard);
    QVERIFY(dialog.MenuToolSave->isEnabled());
    dialog.resize(600, 300);
    dialog.reject();
    const IniDocument after = readIni(ini());
    // Flag0 still holds 2: rejecting discards the toggled switch, and the Tool section is not
    // rewritten.
    QCOMPARE(after.readInteger(QStringLiteral("Tool"), QStringLiteral("Flag0"), -1), 2);
    QCOMPARE(after.readString(QStringLiteral("Tool"), QStringLiteral("Name0")), QStringLiteral("kept"));
    // ToolWidth still follows the resize, although nothing was saved.
    QCOMPARE(after.readInteger(QStringLiteral("Window"), QStringLiteral("ToolWidth"), -1), 600);
}

void ToolRegTest::addBrowseAndDelete() {
    // The program's name contains a blank, and it is made runnable by its owner below. The plain
    // file next to it is never made runnable.
    const QString program = dir_->filePath(QStringLiteral("my tool"));
    {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString plain = dir_->filePath(QStringLiteral("not a program.txt"));
    {
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TFormToolReg dialog(nullptr, {}, ini());
    dialog.warn = [this](QWidget*, const QString& text) { warnings_ << text; };
    QStringList starts;
    QString answer;
    // Each browse records where the chooser starts and gets back answer. An empty answer stands
    // for a cancelled chooser.
    dialog.chooseProgram = [&](const QString& start) {
        starts << start;
        return answer;
    };

    // Cancelled: nothing is added. Browsing without a row adds.
    dialog.MenuToolAddClick();
    QCOMPARE(dialog.tools().size(), 0);
    answer = program;
    dialog.MenuToolBrowseClick();
    // With no row present, browsing adds a tool with no name and the chosen program, selects it
    // and marks the list changed.
    QCOMPARE(dialog.tools(), QList<ToolSetting>({tool(QString(), program)}));
    QCOMPARE(dialog.ListViewTool->selectionModel()->selectedRows().first().row(), 0);
    QVERIFY(dialog.MenuToolSave->isEnabled());
    // The chooser starts in the program folder.
    QCOMPARE(starts.first(), dir_->path());

    // Browsing on the row starts at its program; a file that cannot run is refused.
    answer = plain;
    // A row is selected now, so this browse edits it. The plain file is refused with one warning,
    // and the program is kept.
    dialog.MenuToolBrowseClick();
    QCOMPARE(starts.last(), program);
    QCOMPARE(warnings_.size(), 1);
    QCOMPARE(dialog.tools().first().Program, program);

    // Deletes the selected row, which is the only one.
    dialog.MenuToolDelClick();
    QCOMPARE(dialog.tools().size(), 0);
    dialog.MenuToolDelClick(); // no row: nothing
    QCOMPARE(dialog.tools().size(), 0);
}

void ToolRegTest::savingNoToolsLeavesOnlyTheCount() {
    writeIni(ini(),
             {"[Tool]", "Count=2", "Name0=a", "Exec0=/a/", "Name1=b", "Exec1=/b/", "[Other]", "Key=1"});
    TFormToolReg dialog(nullptr, readSettings(readIni(ini())).tools, ini());
    // Row 1 goes first, so that row 0 still exists to be selected and deleted next.
    dialog.ListViewTool->selectRow(1);
    dialog.MenuToolDelClick();
    dialog.ListViewTool->selectRow(0);
    dialog.MenuToolDelClick();
    // The save handler is called directly, without the dialog ever being shown.
    dialog.MenuToolSaveClick();
    QCOMPARE(dialog.result(), 1);
    const IniDocument saved = readIni(ini());
    // The Name and Exec keys of both old tools are gone, and only Count remains, set to 0.
    QCOMPARE(saved.keys(QStringLiteral("Tool")), QStringList({"Count"}));
    QCOMPARE(saved.readInteger(QStringLiteral("Tool"), QStringLiteral("Count"), -1), 0);
    // The other section stays as it was written.
    QCOMPARE(saved.readString(QStringLiteral("Other"), QStringLiteral("Key")), QStringLiteral("1"));
}

QTEST_MAIN(ToolRegTest)
#include "tst_formtoolreg.moc"
