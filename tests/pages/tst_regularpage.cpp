// The Regular-expression page in the real main window: the shape check
// and the command's radio buttons, substitution and transliteration
// previewed and applied on each name part, parts inserted from the tree, a
// command the library cannot compile, a pattern that runs into its limits,
// the history, registered commands and step rows.

#include "pagetestsupport.h"

#include "engine/reglists/grouptree.h"
#include "engine/reglists/registeredlists.h"
#include "pages/regularpage.h"
#include "tests/support/formcontrols.h"
#include "widgets/registeredviews.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

namespace {

const QString Preview = QStringLiteral("← 確認");
const QString Apply = QStringLiteral("↓ 変換");

// The part tree: search parts, a replacement part and option parts.
IniDocument partData() {
    IniDocument data;
    const QString section = QStringLiteral("Regular");
    const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("G1Name"), QStringLiteral("[検索]")},
        {QStringLiteral("G1Item1"), QStringLiteral("(\\d+) 数字の並び,0")},
        {QStringLiteral("G1Count"), QStringLiteral("1")},
        {QStringLiteral("G2Name"), QStringLiteral("[置換]")},
        {QStringLiteral("G2Item1"), QStringLiteral("<\\1> 一つ目,1")},
        {QStringLiteral("G2Count"), QStringLiteral("1")},
        {QStringLiteral("G3Name"), QStringLiteral("[オプション]")},
        {QStringLiteral("G3Item1"), QStringLiteral("g 全部,2")},
        {QStringLiteral("G3Count"), QStringLiteral("1")},
        {QStringLiteral("Count"), QStringLiteral("3")},
    };
    for (const auto& [key, value] : keys)
        data.writeString(section, key, value);
    return data;
}

// The item of a group tree with that text.
QModelIndex findNode(const GroupTree& tree, const QString& text) {
    for (int group = 0; group < tree.groupCount(); ++group) {
        if (tree.group(group).text == text)
            return tree.groupIndex(group);
        for (int item = 0; item < tree.group(group).items.size(); ++item) {
            if (tree.group(group).items.at(item).text == text)
                return tree.itemIndex(group, item);
        }
    }
    return {};
}

} // namespace

class RegularPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folders_.init(); }
    void cleanup() {
        form_.reset();
        folders_.cleanup();
    }

    void shapeCheckFollowsTyping();
    void radioButtonsChangeTheCommand();
    void commandOnEachPart_data();
    void commandOnEachPart();
    void partsGoIntoTheirFields();
    void uncompilableCommandAppliesNothing();
    void runawayPatternShowsItsLimit();
    void historyAndRegisteredCommands();
    void layoutKeptBetweenRuns();

private:
    // The window with the part tree, three files taken in, "abc123.txt"
    // selected and the Regular-expression page shown.
    RegularPage* start();
    void insertPart(RegularPage* page, const QString& text);
    GroupTree& tree() { return form_->groupTree(GroupTreeKind::Regular); }

    PageTestFolders folders_;
    std::unique_ptr<TFormMain> form_;
};

RegularPage* RegularPageTest::start() {
    if (!folders_.writeDataFile(partData()))
        return nullptr;
    form_ = folders_.startWindow();
    if (!form_)
        return nullptr;
    const QStringList paths = folders_.makeFiles(
        {QStringLiteral("abc123.txt"), QStringLiteral("b7b.tar.gz"), QStringLiteral("c9")});
    if (!form_->OpenPaths(paths, Qt::NoModifier) || form_->workList().count() != 3 ||
        !selectName(*form_, QStringLiteral("abc123.txt")))
        return nullptr;
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageRegular);
    form_->regularPage()->TreeViewReg->expandAll();
    return form_->regularPage();
}

void RegularPageTest::insertPart(RegularPage* page, const QString& text) {
    const QModelIndex node = findNode(tree(), text);
    QVERIFY(node.isValid());
    QTreeView* view = page->TreeViewReg;
    view->scrollTo(node);
    doubleClick(view->viewport(), view->visualRect(node).center());
}

void RegularPageTest::shapeCheckFollowsTyping() {
    RegularPage* page = start();
    QVERIFY(page);
    QVERIFY(!page->ButtonReg->isEnabled());
    struct Case {
        const char* text;
        bool enabled;
        bool s;
        bool tr;
    };
    const Case cases[] = {
        {"s/a/b/", true, true, false},        {"tr/a/b/", true, false, true},
        {"s//b/", false, true, false},        {"s/a/b", false, true, false},
        {"m/a/b/", false, false, false},      {"s/a\\/b/c/", true, true, false},
        {"s/a\\\\/b/c/", false, true, false},
    };
    for (const Case& c : cases) {
        page->EditRegPattern->clear();
        QTest::keyClicks(page->EditRegPattern, QString::fromUtf8(c.text));
        QCOMPARE(page->ButtonReg->isEnabled(), c.enabled);
        QCOMPARE(page->RadioButtonRegS->isChecked(), c.s);
        QCOMPARE(page->RadioButtonRegTr->isChecked(), c.tr);
    }
    // Without a selected entry the button stays off.
    page->EditRegPattern->setText(QStringLiteral("s/a/b/"));
    formControl<WorkListView>(*form_, "ListViewWork")->clearSelection();
    form_->PageControlMainChange(nullptr);
    QVERIFY(!page->ButtonReg->isEnabled());
}

void RegularPageTest::radioButtonsChangeTheCommand() {
    RegularPage* page = start();
    QVERIFY(page);
    page->EditRegPattern->setText(QStringLiteral("s/abc/xyz/g"));
    QTest::mouseClick(page->RadioButtonRegTr, Qt::LeftButton);
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("tr/abc/xyz/g"));
    QVERIFY(page->RadioButtonRegTr->isChecked());
    page->EditRegPattern->clear();
    QVERIFY(!page->RadioButtonRegS->isChecked() && !page->RadioButtonRegTr->isChecked());
    QTest::mouseClick(page->RadioButtonRegS, Qt::LeftButton);
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s///"));
    QVERIFY(!page->ButtonReg->isEnabled());
}

void RegularPageTest::commandOnEachPart_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QStringList>("names");
    // In the list's order: abc123.txt, b7b.tar.gz, c9.
    QTest::newRow("s name") << QStringLiteral("F") << QStringLiteral("s/[a-z]/X/")
                            << QStringLiteral("Xbc123.txt")
                            << QStringList{QStringLiteral("Xbc123.txt"), QStringLiteral("X7b.tar.gz"),
                                           QStringLiteral("X9")};
    QTest::newRow("s extension") << QStringLiteral("E") << QStringLiteral("s/t/T/g")
                                 << QStringLiteral("abc123.TxT")
                                 << QStringList{QStringLiteral("abc123.TxT"), QStringLiteral("b7b.tar.gz"),
                                                QStringLiteral("c9")};
    QTest::newRow("s both") << QStringLiteral("B") << QStringLiteral("s/(\\d+)/<\\1>/")
                            << QStringLiteral("abc<123>.txt")
                            << QStringList{QStringLiteral("abc<123>.txt"), QStringLiteral("b<7>b.tar.gz"),
                                           QStringLiteral("c<9>")};
    QTest::newRow("tr name") << QStringLiteral("F") << QStringLiteral("tr/a-z/A-Z/")
                             << QStringLiteral("ABC123.txt")
                             << QStringList{QStringLiteral("ABC123.txt"), QStringLiteral("B7B.TAR.gz"),
                                            QStringLiteral("C9")};
    QTest::newRow("tr extension") << QStringLiteral("E") << QStringLiteral("tr/tg/TG/")
                                  << QStringLiteral("abc123.TxT")
                                  << QStringList{QStringLiteral("abc123.TxT"), QStringLiteral("b7b.tar.Gz"),
                                                 QStringLiteral("c9")};
    QTest::newRow("tr both") << QStringLiteral("B") << QStringLiteral("tr/0-9/a-j/")
                             << QStringLiteral("abcbcd.txt")
                             << QStringList{QStringLiteral("abcbcd.txt"), QStringLiteral("bhb.tar.gz"),
                                            QStringLiteral("cj")};
}

void RegularPageTest::commandOnEachPart() {
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(QString, sample);
    QFETCH(QStringList, names);
    RegularPage* page = start();
    QVERIFY(page);
    QRadioButton* radio = target == u"F"   ? page->RadioButtonRegF
                          : target == u"E" ? page->RadioButtonRegE
                                           : page->RadioButtonRegB;
    QTest::mouseClick(radio, Qt::LeftButton);
    QTest::keyClicks(page->EditRegPattern, command);
    QVERIFY(page->ButtonReg->isEnabled());
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(page->EditRegSample->text(), sample);
    QCOMPARE(page->ButtonReg->text(), Apply);
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(form_->workList().HistoryStep(), 1);
    QStringList expected = names;
    expected.sort();
    QCOMPARE(sortedNames(*form_), expected);
    QCOMPARE(page->ButtonReg->text(), Preview);
}

void RegularPageTest::partsGoIntoTheirFields() {
    RegularPage* page = start();
    QVERIFY(page);
    // Into an empty command: an options part gives three separators, not a command.
    insertPart(page, QStringLiteral("g 全部"));
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("///g"));
    QVERIFY(!page->ButtonReg->isEnabled());
    // An escaped slash stays in the search field.
    page->EditRegPattern->setText(QStringLiteral("s/a\\/b//"));
    insertPart(page, QStringLiteral("<\\1> 一つ目"));
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s/a\\/b/<\\1>/"));
    page->EditRegPattern->setText(QStringLiteral("s///"));
    insertPart(page, QStringLiteral("(\\d+) 数字の並び"));
    insertPart(page, QStringLiteral("<\\1> 一つ目"));
    insertPart(page, QStringLiteral("g 全部"));
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s/(\\d+)/<\\1>/g"));
    QVERIFY(page->ButtonReg->isEnabled());
    // A group inserts nothing; Enter on a part inserts it.
    insertPart(page, QStringLiteral("[検索]"));
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s/(\\d+)/<\\1>/g"));
    page->TreeViewReg->setCurrentIndex(findNode(tree(), QStringLiteral("g 全部")));
    QTest::keyClick(page->TreeViewReg, Qt::Key_Return);
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s/(\\d+)/<\\1>/gg"));
}

void RegularPageTest::uncompilableCommandAppliesNothing() {
    RegularPage* page = start();
    QVERIFY(page);
    QTest::keyClicks(page->EditRegPattern, QStringLiteral("s/(a/b/"));
    QVERIFY(page->ButtonReg->isEnabled());
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    // The library's message stands in the sample; the page stays in preview state.
    QCOMPARE(page->EditRegSample->text(), QStringLiteral("閉じ括弧 ) がありません（パターンの末尾）"));
    QCOMPARE(page->ButtonReg->text(), Preview);
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(page->ButtonReg->text(), Preview);
    QCOMPARE(form_->workList().HistoryStep(), 0);
    // A transliteration the library rejects: the same.
    page->EditRegPattern->setText(QStringLiteral("tr/z-a/x/"));
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(page->ButtonReg->text(), Preview);
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QVERIFY(form_->Settings.histories.RegularP.items.isEmpty());
}

void RegularPageTest::runawayPatternShowsItsLimit() {
    QVERIFY(folders_.writeDataFile(partData()));
    form_ = folders_.startWindow();
    QVERIFY(form_);
    const QString runaway = QString(40, u'a') + QStringLiteral("!.txt");
    const QStringList paths = folders_.makeFiles({runaway, QStringLiteral("b.txt")});
    QVERIFY(form_->OpenPaths(paths, Qt::NoModifier));
    QVERIFY(selectName(*form_, runaway));
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageRegular);
    RegularPage* page = form_->regularPage();
    const QString limit = QStringLiteral("NG : 照合の手数が上限を超えたので中止しました（(a|aa)+ "
                                         "のような入れ子の繰り返しが原因と思われます）");
    QTest::keyClicks(page->EditRegPattern, QStringLiteral("s/(a|aa)+$|!/x/"));
    // The preview on the name that takes the pattern past its limit says so.
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(page->EditRegSample->text(), limit);
    QCOMPARE(page->ButtonReg->text(), Preview);
    // Applied from another name's preview: the step ends at that name and changes nothing.
    QVERIFY(selectName(*form_, QStringLiteral("b.txt")));
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(page->EditRegSample->text(), QStringLiteral("b.txt"));
    QCOMPARE(page->ButtonReg->text(), Apply);
    QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    QCOMPARE(page->EditRegSample->text(), limit);
    QCOMPARE(page->ButtonReg->text(), Preview);
    QCOMPARE(form_->workList().HistoryStep(), 0);
}

void RegularPageTest::historyAndRegisteredCommands() {
    RegularPage* page = start();
    QVERIFY(page);
    for (const QString& command :
         {QStringLiteral("s/a/A/"), QStringLiteral("s/A/a/"), QStringLiteral("s/a/A/")}) {
        page->EditRegPattern->setText(command);
        QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
        QTest::mouseClick(page->ButtonReg, Qt::LeftButton);
    }
    // Commands that differ in case are kept apart.
    QCOMPARE(form_->Settings.histories.RegularP.items,
             (QStringList{QStringLiteral("s/a/A/"), QStringLiteral("s/A/a/")}));
    QCOMPARE(page->ComboBoxRegPattern->count(), 2);
    // A command chosen from the history takes the user to the button.
    page->EditRegPattern->clear();
    chooseFromList(page->ComboBoxRegPattern, 1);
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s/A/a/"));
    QCOMPARE(QApplication::focusWidget(), page->ButtonReg);

    QAbstractItemView* list = page->registeredList();
    QCOMPARE(list->objectName(), QStringLiteral("ListViewRegR"));
    QAbstractItemModel* model = list->model();
    QCOMPARE(model, &form_->registeredLists().table(RegRegular));
    form_->registeredLists()
        .table(RegRegular)
        .appendItem(
            RegisteredItem{QStringLiteral("大文字"), {QStringLiteral("tr/a-z/A-Z/"), QStringLiteral("E")}});
    list->selectionModel()->select(model->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page->loadSelectedRow(list);
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("tr/a-z/A-Z/"));
    QVERIFY(page->RadioButtonRegE->isChecked() && page->RadioButtonRegTr->isChecked());
    QCOMPARE(QApplication::focusWidget(), page->ButtonReg);

    const ConvertStep stepRow{StepRegular, QStringLiteral("s/x/y/"), QString(), QString()};
    page->showStep(stepRow, ConversionPage::StepOrigin::StepList);
    QCOMPARE(page->EditRegPattern->text(), QStringLiteral("s/x/y/"));
    // An empty option text reads as both parts.
    QVERIFY(page->RadioButtonRegB->isChecked() && page->RadioButtonRegS->isChecked());
    QVERIFY(page->EditRegPattern->hasFocus());
    QVERIFY(!page->EditRegPattern->hasSelectedText());
}

void RegularPageTest::layoutKeptBetweenRuns() {
    RegularPage* page = start();
    QVERIFY(page);
    page->RadioButtonRegE->setChecked(true);
    page->EditRegPattern->setText(QStringLiteral("tr/a/b/"));
    page->TreeViewReg->collapse(tree().groupIndex(1));
    page->SplitterRegular->setSizes({300, page->SplitterRegular->width() - 300});
    form_->close();
    form_.reset();

    IniDocument settings;
    QVERIFY(settings.load(QDir(folders_.exeDir()).filePath(QStringLiteral("KALDRO.ini"))));
    const QString window = QStringLiteral("Window");
    QCOMPARE(settings.readString(window, QStringLiteral("RegParam")), QStringLiteral("Et"));
    QCOMPARE(settings.readString(window, QStringLiteral("RegExpand")), QStringLiteral("-+-"));
    QCOMPARE(settings.readInteger(window, QStringLiteral("RegSplit"), 0), 300);

    form_ = folders_.startWindow();
    QVERIFY(form_);
    page = form_->regularPage();
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageRegular);
    QVERIFY(page->RadioButtonRegE->isChecked());
    QVERIFY(!page->TreeViewReg->isExpanded(tree().groupIndex(1)));
    QVERIFY(page->TreeViewReg->isExpanded(tree().groupIndex(2)));
    QCOMPARE(page->SplitterRegular->sizes().first(), 300);
}

QTEST_MAIN(RegularPageTest)
#include "tst_regularpage.moc"
