// The registration dialogs and the plug-in manager driven on the offscreen
// platform over the built plug-ins: binding letters and ticking functions
// and filters, the sections they write and what the window and its pages do
// with them, the regular-expression parts' editing state, and enabling and
// disabling plug-in files on disk.

#include "tests/pages/pagetestsupport.h"

#include "dialogs/formsetupfilter.h"
#include "dialogs/formsetupmacro.h"
#include "dialogs/formsetupplugin.h"
#include "dialogs/formsetupregular.h"
#include "dialogs/grouptreeedit.h"
#include "engine/plugins/archost.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "mainwindow/kaldroapplication.h"
#include "pages/filterpage.h"
#include "pages/macropage.h"
#include "tests/support/formcontrols.h"
#include "widgets/celleditor.h"
#include "widgets/registeredviews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>

namespace {

// Drives the macro, filter and regular-expression registration dialogs and the plug-in manager
// with clicks and keys. It then checks the sections each dialog writes and how the main window and
// its pages use them. A test either starts a whole window over linked plug-ins and a seeded data
// file with startWindow, or builds bare hosts over copied plug-ins with loadHosts. cleanup
// destroys the window first, then frees the hosts' plug-ins and the hosts, and removes the folders
// last. The helpers press list boxes and tree nodes where a user would, read box states and cells
// back, and turn a section into key=value lines in file order, so that a whole section is compared
// at once.
int slotOf(char16_t letter) {
    return MacroHost::MacroLetterSlot(QChar(letter));
}

// A click on the box of a list row, where the user would click it.
void clickBox(QTableView* list, int row) {
    const QModelIndex cell = list->model()->index(row, 0);
    list->scrollTo(cell);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Gives 1 for a ticked box, 0 for any other state and -1 when the row has no box at all, as for a
// function with no letter further down.
int boxOf(const QTableView* list, int row) {
    const QVariant state = list->model()->index(row, 0).data(Qt::CheckStateRole);
    return state.isValid() ? (state.toInt() == Qt::Checked ? 1 : 0) : -1;
}

// The display text of a cell.
QString cellText(const QTableView* list, int row, int column) {
    return list->model()->index(row, column).data().toString();
}

// A press on a tree node as the user makes it.
void clickNode(QTreeView* tree, const QModelIndex& node) {
    // Scrolling first keeps the node's rectangle inside the viewport.
    tree->scrollTo(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(node).center());
}

// Each group's text is followed by its items' texts, separated by blanks, and groups are joined by
// " | ": two groups give "[g] a b | [h]".
QString treeText(const QList<GroupTreeGroup>& groups) {
    QStringList texts;
    for (const GroupTreeGroup& group : groups) {
        QStringList line{group.text};
        for (const GroupTreeItem& item : group.items)
            line.append(item.text);
        texts.append(line.join(u' '));
    }
    return texts.join(QStringLiteral(" | "));
}

// Keys come in the order the section holds them. An unreadable file yields the single line
// "unreadable", so any comparison with expected keys fails and shows why.
QStringList sectionLines(const QString& path, const QString& section) {
    IniDocument doc;
    if (!doc.load(path))
        return {QStringLiteral("unreadable")};
    QStringList lines;
    for (const QString& key : doc.keys(section))
        lines.append(key + u'=' + doc.readString(section, key));
    return lines;
}

// Each line splits at its first '=', so "G1Item1=1,ok,0" writes the key G1Item1 with the value
// 1,ok,0.
IniDocument sectionData(const QString& section, const QStringList& lines) {
    IniDocument data;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        data.writeString(section, line.left(equals), line.mid(equals + 1));
    }
    return data;
}

// Chooses the entry of a cell combo box that carries `data` and commits it.
void chooseCell(CellComboEditor* combo, int data) {
    // The editor must already be open, by a double click on its cell.
    QVERIFY(combo->isVisible());
    const int index = combo->findData(data);
    QVERIFY(index >= 0);
    chooseFromList(combo, index);
    // Return commits the chosen entry and closes the cell editor.
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(!combo->isVisible());
}

} // namespace

// Every test starts from fresh folders in init and releases everything in cleanup. The Japanese
// setup is applied once, before all tests, and the captions compared below are Japanese.
class RegistrationDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetupJapanese(*qApp); }
    void init();
    void cleanup();

    void macroLetterBoundSavedAndConverted();
    void macroLetterUnboundAndRebound();
    void macroBindingsOutsideThePluginStayFree();
    void filterGroupOfTwoFiltersReachesTheWindow();
    void filterItemsOfAMissingPluginSurviveASave();
    void regularPartsEditing();
    void managerDisablesAndEnablesAFilterPlugin();
    void managerWarnsAboutFilesItCannotRename();
    void setupMenuOpensTheDialogs();

private:
    // Returns null if a plug-in cannot be linked or the data file cannot be written, so every
    // caller checks the result with QVERIFY.
    std::unique_ptr<TFormMain> startWindow(const QStringList& plugins, IniDocument data);
    // Hosts over a program folder holding copies of the given built plug-ins.
    void loadHosts(const QStringList& plugins);
    // The path of a name inside the program folder.
    QString exePath(const QString& name) const { return QDir(folders_.exeDir()).filePath(name); }

    PageTestFolders folders_;
    // The started window, reset first in cleanup.
    std::unique_ptr<TFormMain> form_;
    // The work list shared by the macro and filter hosts that loadHosts builds.
    WorkListState work_;
    // These stay empty until loadHosts fills them. Tests that start a window use the window's
    // hosts instead.
    std::optional<MacroHost> macros_;
    std::optional<FilterHost> filters_;
    std::optional<ArcHost> archives_;
};

void RegistrationDialogsTest::init() {
    folders_.init();
}

void RegistrationDialogsTest::cleanup() {
    // The window goes before the hosts and folders that it uses.
    form_.reset();
    // Plug-ins are freed while their host still exists, and only then are the hosts dropped.
    if (macros_)
        macros_->MacroFree(false);
    if (filters_)
        filters_->FilterFree(false);
    macros_.reset();
    filters_.reset();
    archives_.reset();
    // The folders go last, once nothing refers to their files.
    folders_.cleanup();
}

std::unique_ptr<TFormMain> RegistrationDialogsTest::startWindow(const QStringList& plugins,
                                                                IniDocument data) {
    // A plug-in that fails to link stops the start.
    for (const QString& plugin : plugins) {
        if (!folders_.linkPlugin(plugin))
            return nullptr;
    }
    if (!folders_.writeDataFile(std::move(data)))
        return nullptr;
    return folders_.startWindow();
}

void RegistrationDialogsTest::loadHosts(const QStringList& plugins) {
    // Copying means the manager's renames in the program folder leave the built files alone. A
    // failed copy returns from this helper only.
    for (const QString& plugin : plugins)
        QVERIFY(QFile::copy(QStringLiteral(KALDRO_BIN_DIR "/") + plugin, exePath(plugin)));
    PluginEnvironment environment;
    // Every host looks for its plug-ins in the program folder.
    environment.pluginDir = folders_.exeDir();
    // The macro and filter hosts share work_, and the archive host takes none.
    macros_.emplace(work_);
    filters_.emplace(work_);
    archives_.emplace();
    macros_->MacroLoad(environment);
    filters_->FilterLoad(environment);
    archives_->ArcLoad(environment);
}

void RegistrationDialogsTest::macroLetterBoundSavedAndConverted() {
    // The data file's Macro section holds one group with no items.
    form_ = startWindow(
        {QStringLiteral("mac_KALDRO.so")},
        sectionData(QStringLiteral("Macro"), {QStringLiteral("G1Name=[名前]"), QStringLiteral("Count=1")}));
    QVERIFY(form_);
    // One file in the work list, for the conversion at the end of the test.
    QVERIFY(form_->OpenPaths(folders_.makeFiles({QStringLiteral("photo.JPG")}), Qt::NoModifier));

    TFormSetupMacro dialog(form_->macroHost(), form_->groupTree(GroupTreeKind::Macro).groups(),
                           form_->IniPath, form_->DatPath, form_.get());
    // Any warning fails the test.
    dialog.warn = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("マクロ登録"));
    // Nothing has changed yet, so Save is off.
    QVERIFY(!dialog.MenuMacroSave->isEnabled());
    // At the default size the tree's rows leave room between their texts,
    // and the list's columns show whole, "マクロ説明" too.
    const QTreeView* tree = dialog.TreeViewMacro;
    QVERIFY(tree->visualRect(tree->model()->index(0, 0)).height() >=
            tree->fontMetrics().height() + GroupTreeDelegate::RowGap);
    QTableView* functions = dialog.ListViewMacro;
    const int last = functions->model()->columnCount() - 1;
    QCOMPARE(functions->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("マクロ説明"));
    // (As far as the screen allows: the test platform's is 800 pixels wide.)
    QVERIFY(functions->columnViewportPosition(last) + functions->columnWidth(last) <=
                functions->viewport()->width() ||
            dialog.width() == dialog.screen()->availableGeometry().width());
    QVERIFY(dialog.width() > 620);
    // Without stored widths the columns fit their captions and cells.
    for (const int column : {int(TFormSetupMacro::FunctionName), int(TFormSetupMacro::FunctionLetter)}) {
        const QHeaderView* header = dialog.ListViewMacro->horizontalHeader();
        QVERIFY(header->sectionSize(column) >= header->sectionSizeHint(column));
        QVERIFY(header->sectionSize(column) >=
                static_cast<const QAbstractItemView*>(dialog.ListViewMacro)->sizeHintForColumn(column));
    }
    QCOMPARE(cellText(dialog.ListViewMacro, 1, TFormSetupMacro::FunctionCaption), QStringLiteral("1-02"));
    // Only the plug-in's first function shows the file name, and the rows after it leave that cell
    // blank.
    QCOMPARE(cellText(dialog.ListViewMacro, 0, TFormSetupMacro::FunctionFile),
             QStringLiteral("mac_KALDRO.so"));
    QCOMPARE(cellText(dialog.ListViewMacro, 1, TFormSetupMacro::FunctionFile), QString());

    // The letter a takes the second function from the command list.
    dialog.PageControlMacro->setCurrentIndex(1);
    QTableView* letters = dialog.ListViewMacroAZ;
    QCOMPARE(cellText(letters, slotOf(u'a'), TFormSetupMacro::LetterCaption), QStringLiteral(" a"));
    doubleClick(
        letters->viewport(),
        letters->visualRect(letters->model()->index(slotOf(u'a'), TFormSetupMacro::LetterName)).center());
    // Choosing the entry whose data is 1 binds a to function 1, named 拡張子. The letter row now
    // names it, with an unticked box, and the function row shows the letter.
    chooseCell(dialog.ComboBoxMacroName, 1);
    QCOMPARE(cellText(letters, slotOf(u'a'), TFormSetupMacro::LetterName), QStringLiteral("拡張子"));
    QCOMPARE(boxOf(letters, slotOf(u'a')), 0);
    QCOMPARE(cellText(dialog.ListViewMacro, 1, TFormSetupMacro::FunctionLetter), QStringLiteral("a"));
    QVERIFY(dialog.MenuMacroSave->isEnabled());

    // Ticking needs a tree node: with the group selected, the item goes there.
    clickBox(letters, slotOf(u'a'));
    // No tree node is selected yet, so the press leaves the box unticked.
    QCOMPARE(boxOf(letters, slotOf(u'a')), 0);
    clickNode(dialog.TreeViewMacro, dialog.registration().tree().groupIndex(0));
    // A selected group shows its name without brackets, and the button now updates instead of
    // adding.
    QCOMPARE(dialog.EditTreeViewMacro->text(), QStringLiteral("名前"));
    QCOMPARE(dialog.ButtonTreeViewMacro->text(), QStringLiteral("更新"));
    // Now the tick adds the item 拡張子(/a) to the selected group and ticks the box in both lists.
    // The edit box then moves to the new item.
    clickBox(letters, slotOf(u'a'));
    QCOMPARE(boxOf(letters, slotOf(u'a')), 1);
    QCOMPARE(boxOf(dialog.ListViewMacro, 1), 1);
    QCOMPARE(treeText(dialog.groups()), QStringLiteral("[名前] 拡張子(/a)"));
    QCOMPARE(dialog.EditTreeViewMacro->text(), QStringLiteral("拡張子"));

    dialog.MenuMacroSave->trigger();
    QCOMPARE(dialog.result(), 1);
    // The lower-case letter's key carries the letter in upper case after "DLL_".
    QCOMPARE(sectionLines(form_->DatPath, QStringLiteral("Macro")),
             (QStringList{QStringLiteral("G1Name=[名前]"), QStringLiteral("G1Item1=拡張子(/a)"),
                          QStringLiteral("G1Count=1"), QStringLiteral("Count=1"),
                          QStringLiteral("DLL_A=KALDRO,1")}));
    // Saving also updates the host: slot a names the plug-in file and function 1, and that
    // function is now enabled.
    const MacroLetter& a = form_->macroHost().MacroLetters[size_t(slotOf(u'a'))];
    QCOMPARE(a.fileName, QStringLiteral("mac_KALDRO.so"));
    QCOMPARE(a.number, 1);
    QVERIFY(form_->macroHost().MacroPlugins[0]->functions[1].enabled());
    // The window keys are kept.
    IniDocument settings;
    QVERIFY(settings.load(form_->IniPath));
    // The dialog's width is stored as SetMacWidth in the settings file.
    QCOMPARE(settings.readInteger(QStringLiteral("Window"), QStringLiteral("SetMacWidth"), 0),
             dialog.width());

    // The opener shows the tree on the Macro page; "/a" converts there.
    form_->setGroupTree(GroupTreeKind::Macro, dialog.groups());
    MacroPage* page = form_->macroPage();
    QCOMPARE(page->TreeViewMac->topLevelItem(0)->child(0)->text(0), QStringLiteral("拡張子(/a)"));
    // Selects the one work file and shows the Macro page before converting.
    formControl<WorkListView>(*form_, "ListViewWork")->selectOnly(0);
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageMacro);
    page->EditMacF->setText(QStringLiteral("/a_x"));
    // The first press fills in the sample: /a becomes the extension JPG, which gives JPG_x.JPG.
    QTest::mouseClick(page->ButtonMac, Qt::LeftButton);
    QCOMPARE(page->EditMacSample->text(), QStringLiteral("JPG_x.JPG"));
    // The second press renames the work file to the sample.
    QTest::mouseClick(page->ButtonMac, Qt::LeftButton);
    QCOMPARE(currentNames(*form_), QStringList{QStringLiteral("JPG_x.JPG")});
}

void RegistrationDialogsTest::macroLetterUnboundAndRebound() {
    // Bare hosts with no window, so the settings and data paths point into the program folder.
    loadHosts({QStringLiteral("mac_KALDRO.so")});
    MacroHost& host = *macros_;
    // Letter N is bound to function 0, and that function is enabled, before the dialog reads the
    // host.
    host.MacroLetters[size_t(slotOf(u'N'))] = {QStringLiteral("mac_KALDRO.so"), 0};
    host.MacroPlugins[0]->functions[0].enable();
    const QString settingsPath = exePath(QStringLiteral("KALDRO.ini"));
    const QString dataPath = exePath(QStringLiteral("KALDRO.dat"));
    // One group [g] whose item already carries /N, and no parent widget.
    TFormSetupMacro dialog(host, {{QStringLiteral("[g]"), {{QStringLiteral("ファイル名(/N)")}}}},
                           settingsPath, dataPath);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView* functions = dialog.ListViewMacro;
    // Function 0 is bound and in the tree, so it starts ticked.
    QCOMPARE(boxOf(functions, 0), 1);
    // A double click on a function's letter cell opens the letter chooser, ComboBoxCommand.
    auto openLetter = [&](int row) {
        doubleClick(
            functions->viewport(),
            functions->visualRect(functions->model()->index(row, TFormSetupMacro::FunctionLetter)).center());
        QVERIFY(dialog.ComboBoxCommand->isVisible());
    };

    // Only the "コマンド" cell opens the choice; Esc leaves it unchanged.
    doubleClick(functions->viewport(),
                functions->visualRect(functions->model()->index(0, TFormSetupMacro::FunctionName)).center());
    QVERIFY(!dialog.ComboBoxCommand->isVisible());
    openLetter(0);
    // The chooser opens on the current letter, shown with a leading blank.
    QCOMPARE(dialog.ComboBoxCommand->currentText(), QStringLiteral(" N"));
    QCOMPARE(dialog.ComboBoxCommand->count(), 52);
    QTest::keyClick(dialog.ComboBoxCommand, Qt::Key_Escape);
    QVERIFY(!dialog.ComboBoxCommand->isVisible());
    // Escape changes nothing, so Save stays off.
    QVERIFY(!dialog.MenuMacroSave->isEnabled());

    // Delete takes the letter away: the box and the tree item go with it.
    openLetter(0);
    QTest::keyClick(dialog.ComboBoxCommand, Qt::Key_Delete);
    // An unbound function has no box at all.
    QCOMPARE(boxOf(functions, 0), -1);
    QCOMPARE(cellText(functions, 0, TFormSetupMacro::FunctionLetter), QString());
    QCOMPARE(boxOf(dialog.ListViewMacroAZ, slotOf(u'N')), -1);
    QCOMPARE(treeText(dialog.groups()), QStringLiteral("[g]"));
    // Without a letter the row cannot be ticked.
    clickNode(dialog.TreeViewMacro, dialog.registration().tree().groupIndex(0));
    clickBox(functions, 0);
    // There is still no box, even with a group selected.
    QCOMPARE(boxOf(functions, 0), -1);

    // Bound again to B and ticked; a new label keeps the letter and loses
    // its control characters.
    openLetter(0);
    // The chooser's entries carry letter slots as data, so this binds B.
    chooseCell(dialog.ComboBoxCommand, slotOf(u'B'));
    QCOMPARE(boxOf(functions, 0), 0);
    // Bound again, the box is back but unticked. The tick adds an item under the selected group,
    // labelled with the function's name.
    clickBox(functions, 0);
    QCOMPARE(treeText(dialog.groups()), QStringLiteral("[g] ファイル名(/B)"));
    dialog.EditTreeViewMacro->setText(QStringLiteral("基本\t名"));
    // The tab is stripped and the (/B) suffix is kept. The edit box shows the label without the
    // suffix.
    QTest::mouseClick(dialog.ButtonTreeViewMacro, Qt::LeftButton);
    QCOMPARE(treeText(dialog.groups()), QStringLiteral("[g] 基本名(/B)"));
    QCOMPARE(dialog.EditTreeViewMacro->text(), QStringLiteral("基本名"));

    // A press on empty space clears the selection: the button adds a group.
    QTest::mouseClick(dialog.TreeViewMacro->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, dialog.TreeViewMacro->viewport()->height() - 5));
    QCOMPARE(dialog.ButtonTreeViewMacro->text(), QStringLiteral("追加"));
    QCOMPARE(dialog.EditTreeViewMacro->text(), QString());
    // Delete on a group that has items does nothing; on an item it unticks.
    clickNode(dialog.TreeViewMacro, dialog.registration().tree().groupIndex(0));
    QTest::keyClick(dialog.TreeViewMacro, Qt::Key_Delete);
    QCOMPARE(treeText(dialog.groups()), QStringLiteral("[g] 基本名(/B)"));

    dialog.MenuMacroSave->trigger();
    QCOMPARE(dialog.result(), 1);
    // The save clears slot N to number -1 and binds B to function 0, which stays enabled.
    QCOMPARE(host.MacroLetters[size_t(slotOf(u'N'))].number, -1);
    QCOMPARE(host.MacroLetters[size_t(slotOf(u'B'))].number, 0);
    QVERIFY(host.MacroPlugins[0]->functions[0].enabled());
    // The key for upper-case B is DLL-B, unlike DLL_A for lower-case a in the first macro test.
    QCOMPARE(sectionLines(dataPath, QStringLiteral("Macro")),
             (QStringList{QStringLiteral("G1Name=[g]"), QStringLiteral("G1Item1=基本名(/B)"),
                          QStringLiteral("G1Count=1"), QStringLiteral("Count=1"),
                          QStringLiteral("DLL-B=KALDRO,0")}));
}

void RegistrationDialogsTest::macroBindingsOutsideThePluginStayFree() {
    // The letters A, B and C are bound to -1, to 99 and to x, and none of these gives a function
    // of the plug-in. N is bound to function 0.
    form_ = startWindow(
        {QStringLiteral("mac_KALDRO.so")},
        sectionData(QStringLiteral("Macro"),
                    {QStringLiteral("G1Name=[g]"), QStringLiteral("G1Item1=a(/A)"),
                     QStringLiteral("G1Item2=b(/B)"), QStringLiteral("G1Item3=c(/C)"),
                     QStringLiteral("G1Item4=n(/N)"), QStringLiteral("G1Count=4"), QStringLiteral("Count=1"),
                     QStringLiteral("DLL-A=KALDRO,-1"), QStringLiteral("DLL-B=KALDRO,99"),
                     QStringLiteral("DLL-C=KALDRO,x"), QStringLiteral("DLL-N=KALDRO,0")}));
    QVERIFY(form_);
    MacroHost& host = form_->macroHost();
    // None of the three letters is bound.
    for (const char16_t letter : {u'A', u'B', u'C'})
        QCOMPARE(host.MacroLetters[size_t(slotOf(letter))].number, -1);
    // Items that use those letters are dropped from the tree, both here and on the Macro page, and
    // only n(/N) stays.
    QCOMPARE(treeText(form_->groupTree(GroupTreeKind::Macro).groups()), QStringLiteral("[g] n(/N)"));
    QCOMPARE(form_->macroPage()->TreeViewMac->topLevelItem(0)->childCount(), 1);

    TFormSetupMacro dialog(host, form_->groupTree(GroupTreeKind::Macro).groups(), form_->IniPath,
                           form_->DatPath);
    // In the dialog, the rows for A, B and C have no box and no name, while N is bound and ticked.
    for (const char16_t letter : {u'A', u'B', u'C'}) {
        QCOMPARE(boxOf(dialog.ListViewMacroAZ, slotOf(letter)), -1);
        QCOMPARE(cellText(dialog.ListViewMacroAZ, slotOf(letter), TFormSetupMacro::LetterName), QString());
    }
    QCOMPARE(boxOf(dialog.ListViewMacroAZ, slotOf(u'N')), 1);
    // Letters A to C can still be given to a function.
    QVERIFY(dialog.registration().lettersFor(1).contains(slotOf(u'A')));
}

void RegistrationDialogsTest::filterGroupOfTwoFiltersReachesTheWindow() {
    // With no Filter section, every filter starts unticked.
    form_ = startWindow({QStringLiteral("fil_KALDRO.so")}, IniDocument());
    QVERIFY(form_);
    TFormSetupFilter dialog(form_->filterHost(), form_->groupTree(GroupTreeKind::Filter).groups(),
                            form_->IniPath, form_->DatPath, form_.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("フィルタ登録"));
    QTableView* list = dialog.ListViewFilter;
    QCOMPARE(cellText(list, 2, TFormSetupFilter::ColumnCaption), QStringLiteral("1-03"));
    QCOMPARE(boxOf(list, 0), 0);

    // A group from the edit box, cleaned of blanks and " > ".
    dialog.EditTreeViewFilter->setText(QStringLiteral("  文字 > 種別 "));
    QTest::mouseClick(dialog.ButtonTreeViewFilter, Qt::LeftButton);
    // Blanks and the " > " are removed. The new group is selected, so the button now updates.
    QCOMPARE(dialog.EditTreeViewFilter->text(), QStringLiteral("文字種別"));
    QCOMPARE(dialog.ButtonTreeViewFilter->text(), QStringLiteral("更新"));
    const QTreeView* tree = dialog.TreeViewFilter;
    QVERIFY(tree->visualRect(tree->model()->index(0, 0)).height() >=
            tree->fontMetrics().height() + GroupTreeDelegate::RowGap);
    // With the group selected, each tick adds that filter as an item under it.
    clickBox(list, 0);
    clickBox(list, 2);
    // Tick and untick remove exactly the item added.
    clickBox(list, 5);
    clickBox(list, 5);
    // The item labels come from the plug-in's function names, which are read here from the host.
    const QString first = form_->filterHost().FilterPlugins[0]->functions[0].name;
    const QString third = form_->filterHost().FilterPlugins[0]->functions[2].name;
    QCOMPARE(treeText(dialog.groups()), QStringLiteral("[文字種別] %1 %2").arg(first, third));
    // An item's label is renamed; its filter stays.
    clickNode(dialog.TreeViewFilter, dialog.registration().tree().itemIndex(0, 1));
    QCOMPARE(dialog.EditTreeViewFilter->text(), third);
    // Blanks, the " > " and the line break are dropped, which leaves 三番目.
    dialog.EditTreeViewFilter->setText(QStringLiteral(" 三 > 番目\n"));
    QTest::mouseClick(dialog.ButtonTreeViewFilter, Qt::LeftButton);
    QCOMPARE(dialog.EditTreeViewFilter->text(), QStringLiteral("三番目"));

    dialog.MenuFilterSave->trigger();
    QCOMPARE(dialog.result(), 1);
    // Each item is written as plug-in number, label and function index, and DLL-1 maps number 1 to
    // KALDRO.
    QCOMPARE(sectionLines(form_->DatPath, QStringLiteral("Filter")),
             (QStringList{QStringLiteral("G1Name=[文字種別]"), QStringLiteral("G1Item1=1,%1,0").arg(first),
                          QStringLiteral("G1Item2=1,三番目,2"), QStringLiteral("G1Count=2"),
                          QStringLiteral("Count=1"), QStringLiteral("DLL-1=KALDRO")}));
    // The save enables ticked filters only, and row 5 was unticked again.
    const auto& filters = form_->filterHost().FilterPlugins[0]->functions;
    QVERIFY(filters[0].enabled() && filters[2].enabled() && !filters[5].enabled());

    // Handing the groups to the window rebuilds its Filter tree with the renamed label.
    form_->setGroupTree(GroupTreeKind::Filter, dialog.groups());
    const GroupTree& shown = form_->groupTree(GroupTreeKind::Filter);
    QCOMPARE(treeText(shown.groups()), QStringLiteral("[文字種別] %1 三番目").arg(first));
    QCOMPARE(shown.group(0).items[1],
             (GroupTreeItem{QStringLiteral("三番目"), 0, 2, QStringLiteral("KALDRO")}));
    // The Filter page's tree shows the group and both filters.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageFilter);
    QTreeView* pageTree = form_->filterPage()->TreeViewFil;
    const QModelIndex group = pageTree->model()->index(0, 0);
    QCOMPARE(group.data().toString(), QStringLiteral("[文字種別]"));
    QCOMPARE(pageTree->model()->rowCount(group), 2);
    QCOMPARE(pageTree->model()->index(1, 0, group).data().toString(), QStringLiteral("三番目"));
}

void RegistrationDialogsTest::filterItemsOfAMissingPluginSurviveASave() {
    // Item 2 belongs to plug-in 2, named Missing, which is not in the program folder.
    form_ = startWindow({QStringLiteral("fil_KALDRO.so")},
                        sectionData(QStringLiteral("Filter"),
                                    {QStringLiteral("G1Name=[g]"), QStringLiteral("G1Item1=1,ok,0"),
                                     QStringLiteral("G1Item2=2,gone,3"), QStringLiteral("G1Count=2"),
                                     QStringLiteral("Count=1"), QStringLiteral("DLL-1=KALDRO"),
                                     QStringLiteral("DLL-2=Missing")}));
    QVERIFY(form_);
    const GroupTree& tree = form_->groupTree(GroupTreeKind::Filter);
    // The window keeps the item, with -1 where the loaded plug-in's item in the test before holds
    // 0, and with the name Missing.
    QCOMPARE(tree.group(0).items[1],
             (GroupTreeItem{QStringLiteral("gone"), -1, 3, QStringLiteral("Missing")}));

    TFormSetupFilter dialog(form_->filterHost(), tree.groups(), form_->IniPath, form_->DatPath);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Expanding the tree gives the items rectangles for the clicks below.
    dialog.TreeViewFilter->expandAll();
    const GroupTree& edited = dialog.registration().tree();
    QCOMPARE(treeText(edited.groups()), QStringLiteral("[g] ok gone"));
    // The item of the missing plug-in is drawn greyed and ticks no row.
    QVERIFY(edited.itemIndex(0, 1).data(GroupTreeUnboundRole).toBool());
    QVERIFY(!edited.itemIndex(0, 0).data(GroupTreeUnboundRole).toBool());
    // The item ok ticks filter 0. The item gone names function 3 of its own plug-in, so row 3 of
    // KALDRO stays unticked.
    QCOMPARE(boxOf(dialog.ListViewFilter, 0), 1);
    QCOMPARE(boxOf(dialog.ListViewFilter, 3), 0);
    // It can be moved and renamed like any item.
    clickNode(dialog.TreeViewFilter, edited.itemIndex(0, 1));
    dialog.EditTreeViewFilter->setText(QStringLiteral("戻る"));
    QTest::mouseClick(dialog.ButtonTreeViewFilter, Qt::LeftButton);

    dialog.MenuFilterSave->trigger();
    QCOMPARE(dialog.result(), 1);
    // The save keeps plug-in number 2 and its DLL-2 line, although no such plug-in is loaded.
    QCOMPARE(sectionLines(form_->DatPath, QStringLiteral("Filter")),
             (QStringList{QStringLiteral("G1Name=[g]"), QStringLiteral("G1Item1=1,ok,0"),
                          QStringLiteral("G1Item2=2,戻る,3"), QStringLiteral("G1Count=2"),
                          QStringLiteral("Count=1"), QStringLiteral("DLL-1=KALDRO"),
                          QStringLiteral("DLL-2=Missing")}));
    form_->setGroupTree(GroupTreeKind::Filter, dialog.groups());
    // tree still refers to the window's Filter tree, which now holds the renamed item, still
    // unbound.
    QCOMPARE(tree.group(0).items[1],
             (GroupTreeItem{QStringLiteral("戻る"), -1, 3, QStringLiteral("Missing")}));
}

void RegistrationDialogsTest::regularPartsEditing() {
    // A hand-edited slot outside 0-2 reads as 0.
    form_ =
        startWindow({}, sectionData(QStringLiteral("Regular"),
                                    {QStringLiteral("G1Name=[数字]"), QStringLiteral("G1Item1=\\d+ 数字,7"),
                                     QStringLiteral("G1Item2=i 大小無視,2"), QStringLiteral("G1Count=2"),
                                     QStringLiteral("Count=1")}));
    QVERIFY(form_);
    TFormSetupRegular dialog(form_->groupTree(GroupTreeKind::Regular).groups(), form_->IniPath,
                             form_->DatPath, form_.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("正規表現登録"));
    // The dialog's own groups, which the widgets edit in place.
    GroupTree& tree = dialog.tree();
    dialog.TreeViewRegular->expandAll();
    // With nothing selected, the slot chooser and the update button are off.
    QVERIFY(!dialog.ComboBoxRegular->isEnabled());
    QVERIFY(!dialog.ButtonTreeViewUpd->isEnabled());

    clickNode(dialog.TreeViewRegular, tree.itemIndex(0, 0));
    QCOMPARE(dialog.EditTreeViewRegular->text(), QStringLiteral("\\d+ 数字"));
    QVERIFY(dialog.ComboBoxRegular->isEnabled());
    // Slot 7 was read as 0.
    QCOMPARE(dialog.ComboBoxRegular->currentIndex(), 0);
    // Only the slot changed: "更新" is offered, and withdrawn when it is back.
    dialog.ComboBoxRegular->setCurrentIndex(1);
    QVERIFY(dialog.ButtonTreeViewUpd->isEnabled());
    dialog.ComboBoxRegular->setCurrentIndex(0);
    QVERIFY(!dialog.ButtonTreeViewUpd->isEnabled());
    dialog.ComboBoxRegular->setCurrentIndex(1);
    QTest::mouseClick(dialog.ButtonTreeViewUpd, Qt::LeftButton);
    // Update stores slot 1 in the item's imageIndex and then turns itself off again.
    QCOMPARE(tree.group(0).items[0].imageIndex, 1);
    QVERIFY(!dialog.ButtonTreeViewUpd->isEnabled());

    // A group loads its name with no slot; Delete leaves a group with parts.
    clickNode(dialog.TreeViewRegular, tree.groupIndex(0));
    QCOMPARE(dialog.EditTreeViewRegular->text(), QStringLiteral("数字"));
    QVERIFY(!dialog.ComboBoxRegular->isEnabled());
    QCOMPARE(dialog.ComboBoxRegular->currentIndex(), -1);
    // The group still has parts, so Delete keeps it.
    QTest::keyClick(dialog.TreeViewRegular, Qt::Key_Delete);
    QCOMPARE(tree.groupCount(), 1);
    // "複写" on a group copies its text only.
    dialog.MenuRegularCopy->trigger();
    QCOMPARE(treeText(tree.groups()), QStringLiteral("[数字] \\d+ 数字 i 大小無視 | [数字]"));
    // The copy is appended as group 1 and becomes the place where the next 追加 goes.
    QCOMPARE(dialog.addTarget(), tree.groupIndex(1));

    // Delete on a part leaves nothing selected: the next "追加" makes a group,
    // the one after it a part of that group in slot 0, with commas kept.
    clickNode(dialog.TreeViewRegular, tree.itemIndex(0, 1));
    QTest::keyClick(dialog.TreeViewRegular, Qt::Key_Delete);
    // After a part is deleted, no node is selected and the edit box is empty.
    QVERIFY(!dialog.addTarget().isValid());
    QCOMPARE(dialog.EditTreeViewRegular->text(), QString());
    dialog.EditTreeViewRegular->setText(QStringLiteral("a,b"));
    // The first 追加, with nothing selected, adds the group [a,b]. The second adds a part to that
    // group with the same text.
    QTest::mouseClick(dialog.ButtonTreeViewAdd, Qt::LeftButton);
    QTest::mouseClick(dialog.ButtonTreeViewAdd, Qt::LeftButton);
    QCOMPARE(treeText(tree.groups()), QStringLiteral("[数字] \\d+ 数字 | [数字] | [a,b] a,b"));
    // A new part starts in slot 0.
    QCOMPARE(tree.group(2).items[0].imageIndex, 0);
    QCOMPARE(dialog.ComboBoxRegular->currentText(), QStringLiteral("/o/ / "));

    dialog.MenuRegularSave->trigger();
    QCOMPARE(dialog.result(), 1);
    // Each part is written as its text, a comma and its slot, with the text's own comma kept:
    // a,b,0. The empty copied group gets a Name key but no Count.
    QCOMPARE(sectionLines(form_->DatPath, QStringLiteral("Regular")),
             (QStringList{QStringLiteral("G1Name=[数字]"), QStringLiteral("G1Item1=\\d+ 数字,1"),
                          QStringLiteral("G1Count=1"), QStringLiteral("G2Name=[数字]"),
                          QStringLiteral("G3Name=[a,b]"), QStringLiteral("G3Item1=a,b,0"),
                          QStringLiteral("G3Count=1"), QStringLiteral("Count=3")}));
    // The window takes all three groups, the empty one too.
    form_->setGroupTree(GroupTreeKind::Regular, dialog.groups());
    QCOMPARE(form_->groupTree(GroupTreeKind::Regular).groupCount(), 3);
}

void RegistrationDialogsTest::managerDisablesAndEnablesAFilterPlugin() {
    // A second filter plug-in file, which the host loads after the standard one.
    QVERIFY(QFile::copy(QStringLiteral(KALDRO_FAKE_PLUGIN), exePath(QStringLiteral("fil_other.so"))));
    loadHosts({QStringLiteral("fil_KALDRO.so"), QStringLiteral("mac_KALDRO.so")});
    const QString settingsPath = exePath(QStringLiteral("KALDRO.ini"));
    // The file names of the loaded filter plug-ins, in host order.
    auto names = [this] {
        QStringList list;
        for (const auto& plugin : filters_->FilterPlugins)
            list.append(plugin->fileName);
        return list;
    };
    QCOMPARE(names(), (QStringList{QStringLiteral("fil_KALDRO.so"), QStringLiteral("fil_other.so")}));
    {
        // The scope ensures this dialog is gone before the second one opens over the changed
        // hosts.
        TFormSetupPlugin dialog(*macros_, *filters_, *archives_, settingsPath);
        dialog.warn = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("プラグイン管理"));
        QCOMPARE(dialog.PageControlPlugin->tabText(1), QStringLiteral(" フィルタ "));
        dialog.PageControlPlugin->setCurrentIndex(1);
        QTableView* list = dialog.ListViewFilter;
        QCOMPARE(cellText(list, 0, TFormSetupPlugin::ColumnFile), QStringLiteral("fil_KALDRO.so"));
        // The loaded standard plug-in is listed first, and ticked.
        QCOMPARE(boxOf(list, 0), 1);
        QVERIFY(!dialog.MenuPluginSave->isEnabled());
        clickBox(list, 0);
        QCOMPARE(boxOf(list, 0), 0);
        QVERIFY(dialog.MenuPluginSave->isEnabled());
        // Nothing happens before "保存".
        QVERIFY(QFile::exists(exePath(QStringLiteral("fil_KALDRO.so"))));
        dialog.MenuPluginSave->trigger();
        QCOMPARE(dialog.result(), 1);
        // applied() reports the files disabled, per plug-in kind.
        QCOMPARE(dialog.applied().disabled[size_t(PluginManager::kindIndex(PluginKind::Filter))],
                 QStringList{QStringLiteral("fil_KALDRO.so")});
    }
    // After the save, the file carries the .~so name and the host has unloaded it.
    QVERIFY(!QFile::exists(exePath(QStringLiteral("fil_KALDRO.so"))));
    QVERIFY(QFile::exists(exePath(QStringLiteral("fil_KALDRO.~so"))));
    QCOMPARE(names(), QStringList{QStringLiteral("fil_other.so")});

    TFormSetupPlugin dialog(*macros_, *filters_, *archives_, settingsPath);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.PageControlPlugin->setCurrentIndex(1);
    QTableView* list = dialog.ListViewFilter;
    // The disabled file is listed by its full name, without plug-in texts.
    QCOMPARE(cellText(list, 1, TFormSetupPlugin::ColumnFile), QStringLiteral("fil_KALDRO.~so"));
    QCOMPARE(cellText(list, 1, TFormSetupPlugin::ColumnName), QString());
    // The box is unticked because the file is disabled. Ticking it and saving renames the file
    // back.
    QCOMPARE(boxOf(list, 1), 0);
    clickBox(list, 1);
    dialog.MenuPluginSave->trigger();
    QVERIFY(QFile::exists(exePath(QStringLiteral("fil_KALDRO.so"))));
    QVERIFY(!QFile::exists(exePath(QStringLiteral("fil_KALDRO.~so"))));
    // The standard plug-in is back at position 0.
    QCOMPARE(names(), (QStringList{QStringLiteral("fil_KALDRO.so"), QStringLiteral("fil_other.so")}));
    // The width of the filter page's column 1 is saved as SetPlgClmF1.
    IniDocument settings;
    QVERIFY(settings.load(settingsPath));
    QCOMPARE(settings.readInteger(QStringLiteral("Window"), QStringLiteral("SetPlgClmF1"), 0),
             list->columnWidth(1));
}

void RegistrationDialogsTest::managerWarnsAboutFilesItCannotRename() {
    loadHosts({QStringLiteral("fil_KALDRO.so"), QStringLiteral("mac_KALDRO.so")});
    const QString settingsPath = exePath(QStringLiteral("KALDRO.ini"));
    QStringList warnings;
    {
        // A read-only program folder: every rename fails.
        TFormSetupPlugin dialog(*macros_, *filters_, *archives_, settingsPath);
        dialog.warn = [&](QWidget*, const QString& text) { warnings.append(text); };
        // Every rename reports failure with EROFS, the read-only file system error, so no file
        // moves.
        dialog.manager().rename = [](const QString&, const QString&) {
            return FileSystem::Status{FileSystem::Error::Failed, EROFS};
        };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Unticks the macro plug-in.
        clickBox(dialog.ListViewMacro, 0);
        dialog.MenuPluginSave->trigger();
        QCOMPARE(dialog.result(), 1);
        // One failed rename gives one warning, naming the file.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QStringLiteral("mac_KALDRO.so")), qPrintable(warnings[0]));
        // The plug-in stays loaded: its file keeps its name.
        QCOMPARE(macros_->MacroPlugins.size(), size_t(1));
    }
    // On disk: a folder holds the disabled name of the filter plug-in. The
    // macro plug-in is still disabled.
    QVERIFY(QDir(folders_.exeDir()).mkdir(QStringLiteral("fil_KALDRO.~so")));
    warnings.clear();
    // This dialog uses the real rename. The macro file moves, while the folder that already holds
    // the filter's disabled name makes that rename fail.
    TFormSetupPlugin dialog(*macros_, *filters_, *archives_, settingsPath);
    dialog.warn = [&](QWidget*, const QString& text) { warnings.append(text); };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickBox(dialog.ListViewMacro, 0);
    dialog.PageControlPlugin->setCurrentIndex(1);
    clickBox(dialog.ListViewFilter, 0);
    dialog.MenuPluginSave->trigger();
    // Only the filter's rename gives a warning.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("fil_KALDRO.so")), qPrintable(warnings[0]));
    QCOMPARE(filters_->FilterPlugins.size(), size_t(1));
    QVERIFY(macros_->MacroPlugins.empty());
    QVERIFY(QFile::exists(exePath(QStringLiteral("mac_KALDRO.~so"))));
    // The filter whose rename failed is still loaded and is shown ticked again.
    QCOMPARE(boxOf(dialog.ListViewFilter, 0), 1);
}

// The Setup menu opens each dialog modally and takes what it saved: the
// parts into the window's tree, and after the manager its follow-up.
void RegistrationDialogsTest::setupMenuOpensTheDialogs() {
    form_ = startWindow({QStringLiteral("fil_KALDRO.so")},
                        sectionData(QStringLiteral("Filter"),
                                    {QStringLiteral("G1Name=[g]"), QStringLiteral("G1Item1=1,大文字,0"),
                                     QStringLiteral("G1Count=1"), QStringLiteral("Count=1"),
                                     QStringLiteral("DLL-1=KALDRO")}));
    QVERIFY(form_);
    // Runs `drive` on the modal dialog once the menu item has opened it.
    auto whenOpen = [](auto drive) {
        QTimer::singleShot(0, [drive] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            drive(modal);
        });
    };

    whenOpen([](QWidget* modal) {
        auto* dialog = qobject_cast<TFormSetupRegular*>(modal);
        QVERIFY(dialog);
        // Nothing is selected, so 追加 makes the group [新].
        dialog->EditTreeViewRegular->setText(QStringLiteral("新"));
        QTest::mouseClick(dialog->ButtonTreeViewAdd, Qt::LeftButton);
        dialog->MenuRegularSave->trigger();
    });
    formControl<QAction>(*form_, "MenuSetup_Regular")->trigger();
    // Once the menu item returns, the window's Regular tree holds the saved group.
    QCOMPARE(treeText(form_->groupTree(GroupTreeKind::Regular).groups()), QStringLiteral("[新]"));

    whenOpen([](QWidget* modal) {
        auto* dialog = qobject_cast<TFormSetupFilter*>(modal);
        QVERIFY(dialog);
        // The filter dialog opens on the window's tree, and rejecting leaves that tree as it was.
        QCOMPARE(treeText(dialog->groups()), QStringLiteral("[g] 大文字"));
        dialog->reject();
    });
    formControl<QAction>(*form_, "MenuSetup_Filter")->trigger();

    whenOpen([](QWidget* modal) {
        auto* dialog = qobject_cast<TFormSetupPlugin*>(modal);
        QVERIFY(dialog);
        dialog->PageControlPlugin->setCurrentIndex(1);
        // Unticks the standard filter plug-in, then saves.
        clickBox(dialog->ListViewFilter, 0);
        dialog->MenuPluginSave->trigger();
    });
    formControl<QAction>(*form_, "MenuSetup_Plugin")->trigger();
    // The file is renamed, the filter host is empty, and the window's item is left with stateIndex
    // -1.
    QVERIFY(QFile::exists(exePath(QStringLiteral("fil_KALDRO.~so"))));
    QVERIFY(form_->filterHost().FilterPlugins.empty());
    QCOMPARE(form_->groupTree(GroupTreeKind::Filter).group(0).items[0].stateIndex, -1);
}

QTEST_MAIN(RegistrationDialogsTest)
#include "tst_registrationdialogs.moc"
