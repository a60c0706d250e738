// The Multi page in the real main window: steps recorded while applying
// them on their pages, a registered procedure loaded and run step by step
// or all at once as one combined run, undone level by level; a failing
// step stops the run; steps opened on their pages; the Rec menu commands.

#include "pagetestsupport.h"

#include "engine/reglists/registeredlists.h"
#include "engine/session/enginesession.h"
#include "engine/worklist/workundoable.h"
#include "pages/filterpage.h"
#include "pages/macropage.h"
#include "pages/multipage.h"
#include "pages/regularpage.h"
#include "pages/replacepage.h"
#include "pages/scriptpage.h"
#include "tests/support/formcontrols.h"
#include "widgets/rowdrag.h"
#include "widgets/scriptedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>

namespace {

const QString Run = QStringLiteral("変 換");
const QString Reset = QStringLiteral("リセット");
const QString Upper = QStringLiteral("小文字 ⇒ 大文字");

IniDocument filterData() {
    IniDocument data;
    const QString section = QStringLiteral("Filter");
    data.writeString(section, QStringLiteral("G1Name"), QStringLiteral("[基本]"));
    data.writeString(section, QStringLiteral("G1Item1"), QStringLiteral("1,") + Upper + QStringLiteral(",1"));
    data.writeString(section, QStringLiteral("G1Count"), QStringLiteral("1"));
    data.writeString(section, QStringLiteral("Count"), QStringLiteral("1"));
    data.writeString(section, QStringLiteral("DLL-1"), QStringLiteral("KALDRO"));
    // The macro letter "p" (a part of the name) of the standard plug-in.
    const QString macro = QStringLiteral("Macro");
    data.writeString(macro, QStringLiteral("G1Name"), QStringLiteral("[名前]"));
    data.writeString(macro, QStringLiteral("G1Item1"), QStringLiteral("部分(/p)"));
    data.writeString(macro, QStringLiteral("G1Count"), QStringLiteral("1"));
    data.writeString(macro, QStringLiteral("Count"), QStringLiteral("1"));
    data.writeString(macro, QStringLiteral("DLL_P"), QStringLiteral("KALDRO,9"));
    return data;
}

RegisteredStep makeStep(int kind, const QString& f1, const QString& f2, const QString& options,
                        const QString& remark = QString()) {
    RegisteredStep step;
    step.kind = StepKind(kind);
    step.format1 = f1;
    step.format2 = f2;
    step.options = options;
    step.remark = remark;
    return step;
}

// The positions a run shows on the progress bar.
class StepPositions : public NullProgress {
public:
    void start(int total) override { count = total; }
    void step(int position) override { positions.append(position); }

    int count = 0;
    QList<int> positions;
};

RegisteredStep replaceStep(const QString& search, const QString& replacement, const QString& options) {
    return makeStep(StepReplace, search, replacement, options);
}

} // namespace

class MultiPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folders_.init(); }
    void cleanup() {
        form_.reset();
        folders_.cleanup();
    }

    void recordRegisterReloadRunAndUndo();
    void stepModeRunsOneStepPerClick();
    void doneStepsArePassedOver();
    void failingScriptStopsTheRunUnmarked();
    void failingRegularStepStopsTheRun();
    void shortOptionTextsReadMissingLettersAsDashes();
    void loadAsksBeforeDroppingChanges();
    void stepOpensOnItsPage();
    void updateAndClearFromTheMenu();
    void toggledMarksDecideTheCaption();
    void pageSettingsThroughTheClipboard();
    void procedureThroughTheClipboard();
    void procedureThroughTheEditor();
    void registeredListCommands();
    void registeredProceduresAndRegisterPages();
    void failedWriteKeepsTheRegisterPage();
    void stepCellsEditedInPlace();
    void stepsReorderedByDragging();
    void keysOfThePage();

private:
    // The window with both plug-ins, three files taken in and the first
    // entry selected.
    MultiPage* start();
    void apply(ConversionPage* page) {
        QTest::mouseClick(page->pageButton(), Qt::LeftButton);
        QTest::mouseClick(page->pageButton(), Qt::LeftButton);
    }
    void showMulti() { formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageMulti); }

    // The data file as the window wrote it.
    IniDocument dataFile() const {
        IniDocument data;
        [&] { QVERIFY(data.load(form_->registeredLists().dataPath())); }();
        return data;
    }

    PageTestFolders folders_;
    std::unique_ptr<TFormMain> form_;
    const QStringList originals_{QStringLiteral("apple.txt"), QStringLiteral("berry.jpg"),
                                 QStringLiteral("cherry")};
};

MultiPage* MultiPageTest::start() {
    if (!folders_.linkPlugin(QStringLiteral("mac_KALDRO.so")) ||
        !folders_.linkPlugin(QStringLiteral("fil_KALDRO.so")) || !folders_.writeDataFile(filterData()))
        return nullptr;
    form_ = folders_.startWindow();
    if (!form_)
        return nullptr;
    if (!form_->OpenPaths(folders_.makeFiles(originals_), Qt::NoModifier) || form_->workList().count() != 3)
        return nullptr;
    formControl<WorkListView>(*form_, "ListViewWork")->selectOnly(0);
    return form_->multiPage();
}

void MultiPageTest::recordRegisterReloadRunAndUndo() {
    MultiPage* multi = start();
    QVERIFY(multi);
    QCOMPARE(formControl<QMenu>(*form_, "MenuRec")->title(), QStringLiteral("記録(&R)"));
    formControl<QAction>(*form_, "MenuRec_Start")->trigger();
    QCOMPARE(formControl<QMenu>(*form_, "MenuRec")->title(), QStringLiteral("記録中(&R)"));
    QCOMPARE(formControl<QAction>(*form_, "MenuRec_Start")->text(), QStringLiteral("停止(&S)"));

    // A replace with the OR condition, a filter and a macro, each applied on its page.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageReplace);
    ReplacePage* replace = form_->replacePage();
    QTest::keyClicks(replace->EditRep1, QStringLiteral("r|e"));
    QTest::keyClicks(replace->EditRep2, QStringLiteral("_"));
    replace->CheckBoxRepOR->setChecked(true);
    apply(replace);
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageReplace));

    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageFilter);
    FilterPage* filter = form_->filterPage();
    form_->registeredLists().table(RegFilter).appendItem(
        RegisteredItem{QStringLiteral("大"), {Upper, QStringLiteral("F")}});
    filter->registeredList()->selectionModel()->select(filter->registeredList()->model()->index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    filter->loadSelectedRow(filter->registeredList());
    apply(filter);

    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageMacro);
    MacroPage* macro = form_->macroPage();
    QTest::keyClicks(macro->EditMacF, QStringLiteral("x/p<2,3>"));
    apply(macro);
    const QStringList single = currentNames(*form_);
    QCOMPARE(single,
             (QStringList{QStringLiteral("xPPL.txt"), QStringLiteral("x___.jpg"), QStringLiteral("xH__")}));

    // Three steps recorded in order, none done.
    QCOMPARE(multi->stepCount(), 3);
    QCOMPARE(multi->step(0),
             replaceStep(QStringLiteral("r|e"), QStringLiteral("_"), QStringLiteral("F-OL00")));
    QCOMPARE(multi->step(1),
             (makeStep(StepFilter, Upper, QStringLiteral("KALDRO-1"), QStringLiteral("F----"), QString())));
    QCOMPARE(multi->step(2),
             (makeStep(StepMacro, QStringLiteral("x/p<2,3>"), QString(), QString(), QString())));
    for (int row = 0; row < 3; ++row)
        QVERIFY(!multi->isDone(row));
    formControl<QAction>(*form_, "MenuRec_Start")->trigger();
    QCOMPARE(formControl<QMenu>(*form_, "MenuRec")->title(), QStringLiteral("記録(&R)"));

    // Registered, written, read back and loaded.
    RegisteredTreeModel& procedures = form_->registeredLists().tree(RegMulti);
    multi->LabeledEditMlt->setText(QStringLiteral("三段"));
    procedures.appendProcedure(multi->procedure());
    QVERIFY(form_->registeredLists().write(RegMulti));
    QVERIFY(
        form_->registeredLists().read(RegMulti, form_->registeredLists().CurrentSection(RegMulti), false));
    QCOMPARE(procedures.count(), 1);
    form_->MenuRec_ClearClick(formControl<QAction>(*form_, "MenuRec_Clear"));
    QCOMPARE(multi->stepCount(), 0);
    QVERIFY(multi->LabeledEditMlt->text().isEmpty());
    showMulti();
    multi->TreeViewMltR->setCurrentIndex(procedures.index(0, 0));
    multi->TreeViewMltRDblClick();
    QCOMPARE(multi->LabeledEditMlt->text(), QStringLiteral("三段"));
    QCOMPARE(multi->stepCount(), 3);
    QVERIFY(!multi->ButtonMltUpd->isEnabled());
    QCOMPARE(multi->loadedProcedure(), 0);

    // A fresh work list: the run gives the names the single steps gave, one level per step.
    form_->MenuEdit_UndoAllClick();
    QCOMPARE(currentNames(*form_), originals_);
    const int before = form_->workList().HistoryStep();
    multi->UpdateMltButtonEnabled();
    QVERIFY(multi->ButtonMlt->isEnabled());
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QCOMPARE(currentNames(*form_), single);
    QCOMPARE(form_->workList().HistoryStep(), before + 3);
    QCOMPARE(multi->ButtonMlt->text(), Reset);
    QVERIFY(!form_->InCombinedRun());
    QVERIFY(multi->ButtonMlt->isEnabled());

    // The combined run is undone one step at a time.
    form_->MenuEdit_UndoClick();
    QCOMPARE(form_->workList().HistoryStep(), before + 2);
    form_->MenuEdit_UndoClick();
    form_->MenuEdit_UndoClick();
    QCOMPARE(currentNames(*form_), originals_);
}

void MultiPageTest::stepModeRunsOneStepPerClick() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("B--L00")));
    multi->appendStep(replaceStep(QStringLiteral("e"), QStringLiteral("2"), QStringLiteral("B--L00")));
    multi->appendStep(replaceStep(QStringLiteral("r"), QStringLiteral("3"), QStringLiteral("B--L00")));
    form_->UpdateMltButtonEnabled();
    multi->CheckBoxMltStep->setChecked(true);

    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QVERIFY(multi->isDone(0) && !multi->isDone(1) && !multi->isDone(2));
    QCOMPARE(multi->ButtonMlt->text(), Run);
    QCOMPARE(currentNames(*form_).first(), QStringLiteral("1pple.txt"));
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QCOMPARE(multi->ButtonMlt->text(), Reset);
    QCOMPARE(form_->workList().HistoryStep(), 3);
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("1ppl2.txt"), QStringLiteral("b233y.jpg"),
                                                QStringLiteral("ch233y")}));

    // Reset runs nothing and marks every step to do.
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QCOMPARE(form_->workList().HistoryStep(), 3);
    QCOMPARE(multi->ButtonMlt->text(), Run);
    for (int row = 0; row < 3; ++row)
        QVERIFY(!multi->isDone(row));
}

void MultiPageTest::doneStepsArePassedOver() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    for (const char16_t* letter : {u"a", u"b", u"c", u"e", u"h"})
        multi->appendStep(
            replaceStep(QString::fromUtf16(letter), QStringLiteral("_"), QStringLiteral("B--L00")));
    form_->UpdateMltButtonEnabled();
    multi->setDone(1, true);
    StepPositions progress;
    form_->session().setProgress(&progress);
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    form_->session().setProgress(&form_->progress());
    // The bar counts every step, the ones passed over too.
    QCOMPARE(progress.count, 5);
    QCOMPARE(progress.positions, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(form_->workList().HistoryStep(), 4);
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("_ppl_.txt"), QStringLiteral("b_rry.jpg"),
                                                QStringLiteral("___rry")}));

    // Every step done and the caption back to run: a click runs nothing
    // and leaves the redo level offered.
    form_->MenuEdit_UndoClick();
    QVERIFY(WorkUndoOffers(form_->workList()).redo);
    multi->ListViewMltColumnClick(MultiPage::ColKind);
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QCOMPARE(form_->workList().HistoryStep(), 3);
    QVERIFY(WorkUndoOffers(form_->workList()).redo);
}

void MultiPageTest::failingScriptStopsTheRunUnmarked() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("B--L00")));
    // Fails on "berry" only: the per-entry call stops the whole step.
    multi->appendStep(
        makeStep(StepScript,
                 QStringLiteral("Function f(s)\n  If s = \"berry\" Then f = 1 / 0 Else f = s & \"!\"\n"
                                "End Function\n"),
                 QString(), QStringLiteral("FC-"), QString()));
    multi->appendStep(replaceStep(QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("B--L00")));
    form_->UpdateMltButtonEnabled();
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);

    QVERIFY(multi->isDone(0));
    QVERIFY(!multi->isDone(1));
    QVERIFY(!multi->isDone(2));
    QCOMPARE(form_->workList().HistoryStep(), 1);
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("Apple.txt"), QStringLiteral("berry.jpg"),
                                                QStringLiteral("cherry")}));
    QVERIFY(form_->statusBar()->currentMessage().startsWith(QStringLiteral("NG : ")));
    // The run is closed: no combined run, no busy cursor, the button back.
    QVERIFY(!form_->InCombinedRun());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(multi->ButtonMlt->isEnabled());
    QCOMPARE(multi->ButtonMlt->text(), Run);

    // A batch script whose function is missing also stops there.
    multi->updateStep(1, makeStep(StepScript, QStringLiteral("Sub nothing\nEnd Sub\n"), QString(),
                                  QStringLiteral("BAP"), QString()));
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QVERIFY(!multi->isDone(1));
    QCOMPARE(form_->workList().HistoryStep(), 1);
    QVERIFY(!form_->InCombinedRun());
}

void MultiPageTest::failingRegularStepStopsTheRun() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(
        makeStep(StepRegular, QStringLiteral("s/(/x/"), QString(), QStringLiteral("B"), QString()));
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("A"), QString()));
    form_->UpdateMltButtonEnabled();
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QVERIFY(!multi->isDone(0));
    QVERIFY(!multi->isDone(1));
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QCOMPARE(form_->statusBar()->currentMessage(),
             QStringLiteral("閉じ括弧 ) がありません（パターンの末尾）"));
    QVERIFY(!form_->InCombinedRun());

    // A pattern that runs into its limits on one name stops the run at its step, with its message.
    multi->updateStep(0, makeStep(StepRegular, QStringLiteral("s/^/%1!/").arg(QString(40, u'a')), QString(),
                                  QStringLiteral("B"), QString()));
    multi->updateStep(1, makeStep(StepRegular, QStringLiteral("s/(a|aa)+$|!/x/"), QString(),
                                  QStringLiteral("B"), QString()));
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QVERIFY(multi->isDone(0));
    QVERIFY(!multi->isDone(1));
    QCOMPARE(form_->workList().HistoryStep(), 1);
    QCOMPARE(form_->statusBar()->currentMessage(),
             QStringLiteral("NG : 照合の手数が上限を超えたので中止しました"
                            "（(a|aa)+ のような入れ子の繰り返しが原因と思われます）"));
    QVERIFY(!form_->InCombinedRun());
}

void MultiPageTest::shortOptionTextsReadMissingLettersAsDashes() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    // "F--L": the base name only, case-insensitive, from the left, the
    // missing digits read as 0 (skip none, no limit).
    multi->appendStep(replaceStep(QStringLiteral("R"), QStringLiteral("#"), QStringLiteral("F--L")));
    // A regular step without options works on the whole name.
    multi->appendStep(
        makeStep(StepRegular, QStringLiteral("s/\\.jpg$/.png/"), QString(), QString(), QString()));
    // A macro step without format 2 keeps every entry's extension.
    multi->appendStep(makeStep(StepMacro, QStringLiteral("/p<1,5>"), QString(), QString(), QString()));
    form_->UpdateMltButtonEnabled();
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QCOMPARE(form_->workList().HistoryStep(), 3);
    QCOMPARE(currentNames(*form_), (QStringList{QStringLiteral("apple.txt"), QStringLiteral("be##y.png"),
                                                QStringLiteral("che##")}));
}

void MultiPageTest::loadAsksBeforeDroppingChanges() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    RegisteredTreeModel& procedures = form_->registeredLists().tree(RegMulti);
    procedures.appendProcedure(
        {QStringLiteral("一"), {replaceStep(QStringLiteral("a"), QStringLiteral("b"), {})}});
    procedures.appendProcedure({QStringLiteral("二"), {}});
    int asked = 0;
    bool answer = false;
    multi->ask = [&](const QString& text) {
        ++asked;
        [&] { QCOMPARE(text, QStringLiteral("複合処理が保存されていません\n続行しますか？")); }();
        return answer;
    };
    multi->TreeViewMltR->setCurrentIndex(procedures.index(0, 0));
    multi->TreeViewMltRDblClick();
    QCOMPARE(asked, 0);
    multi->LabeledEditMlt->setText(QStringLiteral("一改"));
    QVERIFY(multi->ButtonMltUpd->isEnabled());

    // No keeps the edited steps and selects the loaded procedure again.
    multi->TreeViewMltR->setCurrentIndex(procedures.index(1, 0));
    multi->TreeViewMltRDblClick();
    QCOMPARE(asked, 1);
    QCOMPARE(multi->LabeledEditMlt->text(), QStringLiteral("一改"));
    QCOMPARE(multi->stepCount(), 1);
    QCOMPARE(multi->TreeViewMltR->currentIndex(), procedures.index(0, 0));

    // The update button overwrites the loaded procedure.
    QTest::mouseClick(multi->ButtonMltUpd, Qt::LeftButton);
    QCOMPARE(procedures.procedure(0).name, QStringLiteral("一改"));
    QVERIFY(!multi->ButtonMltUpd->isEnabled());

    // A stored step of an unknown kind is left out and reported.
    procedures.appendProcedure({QStringLiteral("三"),
                                {makeStep(StepUnknown, QStringLiteral("?"), QString(), QString()),
                                 replaceStep(QStringLiteral("c"), QStringLiteral("d"), {})}});
    multi->TreeViewMltR->setCurrentIndex(procedures.index(2, 0));
    multi->TreeViewMltRDblClick();
    QCOMPARE(multi->stepCount(), 1);
    QCOMPARE(multi->step(0).format1, QStringLiteral("c"));
    QCOMPARE(form_->statusBar()->currentMessage(),
             QStringLiteral("種別の分からない手順を 1 個読み飛ばしました"));

    // A procedure without steps loads as an empty list.
    multi->TreeViewMltR->setCurrentIndex(procedures.index(1, 0));
    multi->TreeViewMltRDblClick();
    QCOMPARE(multi->stepCount(), 0);
    QVERIFY(!multi->ButtonMlt->isEnabled());
}

void MultiPageTest::stepOpensOnItsPage() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(replaceStep(QStringLiteral("an"), QStringLiteral("AN"), QStringLiteral("FUOl12")));
    multi->appendStep(makeStep(StepScript, QStringLiteral("Function f(s)\n f = s\nEnd Function\n"), QString(),
                               QStringLiteral("EAp"), QString()));
    multi->selectStep(0);
    multi->ListViewMltDblClick();
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageReplace));
    ReplacePage* replace = form_->replacePage();
    QCOMPARE(replace->EditRep1->text(), QStringLiteral("an"));
    QCOMPARE(replace->EditRep2->text(), QStringLiteral("AN"));
    QVERIFY(replace->RadioButtonRepF->isChecked());
    QVERIFY(replace->CheckBoxRepOR->isChecked());
    QCOMPARE(replace->buttonState(), ConversionPage::ButtonState::Preview);

    showMulti();
    multi->selectStep(1);
    multi->ListViewMltDblClick();
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageScript));
    ScriptPage* script = form_->scriptPage();
    QCOMPARE(script->RichEditScr->toPlainText(), QStringLiteral("Function f(s)\n f = s\nEnd Function\n"));
    QVERIFY(script->RadioButtonScrE->isChecked());
    QVERIFY(script->RadioButtonScrA->isChecked());
    QCOMPARE(script->CheckBoxScrPath->checkState(), Qt::PartiallyChecked);
}

void MultiPageTest::updateAndClearFromTheMenu() {
    MultiPage* multi = start();
    QVERIFY(multi);
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B--L00")));
    multi->setDone(0, true);
    multi->selectStep(0);
    // A remark survives an update that turns the step into a macro step.
    multi->ListViewMlt->model()->setData(multi->ListViewMlt->model()->index(0, MultiPage::ColRemark),
                                         QStringLiteral("備考"));
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageMacro);
    QVERIFY(formControl<QAction>(*form_, "MenuRec_Update")->isEnabled());
    QTest::keyClicks(form_->macroPage()->EditMacF, QStringLiteral("/N"));
    formControl<QAction>(*form_, "MenuRec_Update")->trigger();
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageMulti));
    QCOMPARE(multi->step(0),
             (makeStep(StepMacro, QStringLiteral("/N"), QString(), QString(), QStringLiteral("備考"))));
    QVERIFY(!multi->isDone(0));

    // Add from the menu: the extension box checked with an empty format gives ".".
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageMacro);
    form_->macroPage()->CheckBoxMacE->setChecked(true);
    formControl<QAction>(*form_, "MenuRec_Add")->trigger();
    QCOMPARE(multi->stepCount(), 2);
    QCOMPARE(multi->step(1).format2, QStringLiteral("."));
    QCOMPARE(multi->selectedStep(), 1);

    // An empty main field adds nothing.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageRegular);
    formControl<QAction>(*form_, "MenuRec_Add")->trigger();
    QCOMPARE(multi->stepCount(), 2);

    // Clear without a sender keeps the name; from the menu it empties it.
    multi->LabeledEditMlt->setText(QStringLiteral("名"));
    form_->MenuRec_ClearClick(nullptr);
    QCOMPARE(multi->stepCount(), 0);
    QCOMPARE(multi->LabeledEditMlt->text(), QStringLiteral("名"));
    QVERIFY(!multi->ButtonMlt->isEnabled());
    formControl<QAction>(*form_, "MenuRec_Clear")->trigger();
    QVERIFY(multi->LabeledEditMlt->text().isEmpty());
}

void MultiPageTest::toggledMarksDecideTheCaption() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), {}));
    multi->appendStep(replaceStep(QStringLiteral("c"), QStringLiteral("d"), {}));
    QStandardItemModel* steps = qobject_cast<QStandardItemModel*>(multi->ListViewMlt->model());
    QVERIFY(steps);
    steps->item(0, 0)->setCheckState(Qt::Checked);
    QCOMPARE(multi->ButtonMlt->text(), Run);
    steps->item(1, 0)->setCheckState(Qt::Checked);
    QCOMPARE(multi->ButtonMlt->text(), Reset);
    // A click on another column's header marks nothing, and the caption
    // keeps telling what the button does: "リセット" runs nothing and marks
    // every step to do.
    QHeaderView* header = multi->ListViewMlt->header();
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickHeader(MultiPage::ColFormat1);
    QCOMPARE(multi->ButtonMlt->text(), Reset);
    QVERIFY(multi->isDone(0) && multi->isDone(1));
    const QStringList names = currentNames(*form_);
    const int level = form_->workList().HistoryStep();
    multi->UpdateMltButtonEnabled();
    QVERIFY(multi->ButtonMlt->isEnabled());
    QTest::mouseClick(multi->ButtonMlt, Qt::LeftButton);
    QCOMPARE(multi->ButtonMlt->text(), Run);
    QVERIFY(!multi->isDone(0) && !multi->isDone(1));
    QCOMPARE(currentNames(*form_), names);
    QCOMPARE(form_->workList().HistoryStep(), level);
    // With a step to do the caption stays "変 換" whatever column is clicked.
    steps->item(0, 0)->setCheckState(Qt::Checked);
    clickHeader(MultiPage::ColRemark);
    QCOMPARE(multi->ButtonMlt->text(), Run);
    QVERIFY(multi->isDone(0) && !multi->isDone(1));
    // A click on the state column marks every step to do.
    steps->item(1, 0)->setCheckState(Qt::Checked);
    QCOMPARE(multi->ButtonMlt->text(), Reset);
    clickHeader(MultiPage::ColState);
    QCOMPARE(multi->ButtonMlt->text(), Run);
    QVERIFY(!multi->isDone(0) && !multi->isDone(1));
}

void MultiPageTest::pageSettingsThroughTheClipboard() {
    MultiPage* multi = start();
    QVERIFY(multi);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("kept"));

    // A page without settings writes nothing and leaves the clipboard alone.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageReplace);
    QString text;
    QVERIFY(!form_->WriteProcedureText(text));
    formControl<QAction>(*form_, "MenuRec_Copy")->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));

    ReplacePage* replace = form_->replacePage();
    QTest::keyClicks(replace->EditRep1, QStringLiteral("a"));
    replace->RadioButtonRepB->setChecked(true);
    replace->CheckBoxRepUL->setChecked(true);
    replace->ComboBoxRepLR->setCurrentIndex(3);
    replace->UpDownRepSkip->setValue(2);
    formControl<QAction>(*form_, "MenuRec_Copy")->trigger();
    QCOMPARE(clipboard->text(),
             QStringLiteral("[置換]\n前 a\n後 \n両方 大小文字区別 右のみ スキップ数2 置換数0\n"));

    // Pasted into the page after its fields changed: the copied settings
    // come back and the page is in preview state.
    replace->EditRep1->setText(QStringLiteral("zz"));
    replace->RadioButtonRepF->setChecked(true);
    QTest::mouseClick(replace->ButtonRep, Qt::LeftButton);
    QCOMPARE(replace->buttonState(), ConversionPage::ButtonState::Apply);
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(replace->EditRep1->text(), QStringLiteral("a"));
    QVERIFY(replace->RadioButtonRepB->isChecked());
    QCOMPARE(replace->UpDownRepSkip->value(), 2);
    QCOMPARE(replace->buttonState(), ConversionPage::ButtonState::Preview);

    // A search line alone sets the search text and leaves the rest as shown.
    clipboard->setText(QStringLiteral("[置換]\n前 abc"));
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(replace->EditRep1->text(), QStringLiteral("abc"));
    QVERIFY(replace->EditRep2->text().isEmpty());
    QVERIFY(replace->RadioButtonRepB->isChecked());
    QVERIFY(replace->CheckBoxRepUL->isChecked());
    QCOMPARE(replace->ComboBoxRepLR->currentIndex(), 3);
    QCOMPARE(replace->UpDownRepSkip->value(), 2);
    // Of two blocks the first is read, also when it ends after its search line.
    clipboard->setText(QStringLiteral("[置換]\n前 one\n後 1\n拡張子 OR条件\n\n[置換]\n前 two\n後 2\n"));
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(replace->EditRep1->text(), QStringLiteral("one"));
    QCOMPARE(replace->EditRep2->text(), QStringLiteral("1"));
    QVERIFY(replace->RadioButtonRepE->isChecked());
    QVERIFY(replace->CheckBoxRepOR->isChecked());
    QVERIFY(!replace->CheckBoxRepUL->isChecked());
    QCOMPARE(replace->ComboBoxRepLR->currentIndex(), 0);
    clipboard->setText(QStringLiteral("[置換]\n前 three\n[置換]\n前 four\n後 4\n"));
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(replace->EditRep1->text(), QStringLiteral("three"));
    QCOMPARE(replace->EditRep2->text(), QStringLiteral("1"));
    QVERIFY(replace->RadioButtonRepE->isChecked());
    // A text whose header has a remark is another kind of text.
    clipboard->setText(QStringLiteral("[置換]備考\n前 five\n後 5\n"));
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(replace->EditRep1->text(), QStringLiteral("three"));
    clipboard->setText(QStringLiteral("[置換]\n前 a\n後 \n両方 大小文字区別 右のみ スキップ数2 置換数0\n"));

    // Another page's kind is refused; the Multi page takes it as one step.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageRegular);
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QVERIFY(form_->regularPage()->EditRegPattern->text().isEmpty());
    showMulti();
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(multi->stepCount(), 1);
    QCOMPARE(multi->step(0), replaceStep(QStringLiteral("a"), QString(), QStringLiteral("BU-r20")));

    // The Script page names the path argument as its check box does.
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageScript);
    ScriptPage* script = form_->scriptPage();
    script->RichEditScr->setPlainText(QStringLiteral("Function f(s, p)\nEnd Function"));
    script->CheckBoxScrPath->setCheckState(Qt::Checked);
    formControl<QAction>(*form_, "MenuRec_Copy")->trigger();
    QVERIFY2(clipboard->text().section(u'\n', 1, 1).endsWith(QStringLiteral(" ファイルパス")),
             qPrintable(clipboard->text()));
}

void MultiPageTest::procedureThroughTheClipboard() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(
        makeStep(StepMacro, QStringLiteral("/N"), QStringLiteral(".txt"), QString(), QStringLiteral("一")));
    multi->appendStep(makeStep(StepScript, QStringLiteral("Function f(s)\n f = s\nEnd Function"), QString(),
                               QStringLiteral("BCp"), QString()));
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F")));
    multi->LabeledEditMlt->setText(QStringLiteral("名"));
    formControl<QAction>(*form_, "MenuRec_Copy")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();

    // The script's block ends with a line end, so the replace block's header stays a header.
    QGuiApplication::clipboard()->setText(copied + QStringLiteral("\n[日付]\nx\n"));
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(multi->stepCount(), 3);
    QCOMPARE(multi->LabeledEditMlt->text(), QStringLiteral("名"));
    QCOMPARE(multi->step(1).options, QStringLiteral("BCp"));
    QCOMPARE(multi->step(1).format1, QStringLiteral("Function f(s)\n f = s\nEnd Function\n"));
    QCOMPARE(multi->step(2), replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--r00")));
    QCOMPARE(form_->statusBar()->currentMessage(), QStringLiteral("読み取れなかったブロック: 1"));
    QVERIFY(multi->ButtonMlt->isEnabled());

    // A text without steps, pasted after a finished run, leaves "変 換", disabled.
    for (int row = 0; row < multi->stepCount(); ++row)
        multi->setDone(row, true);
    multi->UpdateMltButtonCaption();
    QCOMPARE(multi->ButtonMlt->text(), QStringLiteral("リセット"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\n"));
    formControl<QAction>(*form_, "MenuRec_Paste")->trigger();
    QCOMPARE(multi->stepCount(), 0);
    QCOMPARE(multi->ButtonMlt->text(), QStringLiteral("変 換"));
    QVERIFY(!multi->ButtonMlt->isEnabled());
}

void MultiPageTest::procedureThroughTheEditor() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")));
    multi->setDone(0, true);
    form_->externalTools().EditDoneQuestion = [](const QString&) {};
    QStringList reported;
    form_->MessageReporter = [&reported](const QString& text) { reported.append(text); };

    // An editor that cannot be started: nothing is read back.
    form_->Options.Editor = QDir(folders_.exeDir()).filePath(QStringLiteral("no-editor"));
    formControl<QAction>(*form_, "MenuRec_Editor")->trigger();
    QVERIFY(multi->isDone(0));
    QCOMPARE(multi->stepCount(), 1);

    // An editor that changes nothing: the steps are rebuilt, every mark cleared.
    form_->Options.Editor = QStringLiteral("/bin/true");
    formControl<QAction>(*form_, "MenuRec_Editor")->trigger();
    QCOMPARE(multi->stepCount(), 1);
    QVERIFY(!multi->isDone(0));
    QCOMPARE(multi->step(0), replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")));

    // A script kept with CR LF line ends (as the data file may hold it), one
    // of its lines starting with "[": the unchanged file gives its lines
    // back as they were, without blank lines, again and again.
    multi->clearSteps();
    multi->appendStep(makeStep(StepScript,
                               QStringLiteral("Function f(s)\r\n[x] = s\r\nf = [x]\r\nEnd Function\r\n"),
                               QString(), QStringLiteral("BC-"), QStringLiteral("備考")));
    const RegisteredStep expected =
        makeStep(StepScript, QStringLiteral("Function f(s)\n[x] = s\nf = [x]\nEnd Function\n"), QString(),
                 QStringLiteral("BC-"), QStringLiteral("備考"));
    for (int round = 0; round < 2; ++round) {
        formControl<QAction>(*form_, "MenuRec_Editor")->trigger();
        QCOMPARE(multi->stepCount(), 1);
        QCOMPARE(multi->step(0), expected);
    }
}

void MultiPageTest::registeredListCommands() {
    MultiPage* multi = start();
    QVERIFY(multi);
    QList<QString> asked;
    bool answer = true;
    form_->QuestionReporter = [&](const QString& text) {
        asked.append(text);
        return answer;
    };
    RegisteredLists& lists = form_->registeredLists();
    RegisteredTableModel& table = lists.table(RegReplace);
    const QString section = lists.CurrentSection(RegReplace);
    formControl<QTabWidget>(*form_, "PageControlMain")->setCurrentIndex(PageReplace);
    ReplacePage* replace = form_->replacePage();

    // Nothing to register on an empty page.
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(table.count(), 0);

    // A new item has no name; renaming it in place marks the list.
    QTest::keyClicks(replace->EditRep1, QStringLiteral("a"));
    QTest::keyClicks(replace->EditRep2, QStringLiteral("b"));
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(table.count(), 1);
    QCOMPARE(
        table.item(0),
        (RegisteredItem{QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")}}));
    table.setChanged(false);
    QVERIFY(table.setData(table.index(0, 0), QStringLiteral("名")));
    QVERIFY(table.changed());
    QVERIFY(lists.write(RegReplace));
    QCOMPARE(ReadReplaceR(dataFile(), section), table.items());

    // Update asks, then overwrites the values and keeps the name.
    replace->EditRep2->setText(QStringLiteral("c"));
    replace->registeredList()->setCurrentIndex(table.index(0, 0));
    answer = false;
    formControl<QAction>(*form_, "PopupR_Upd")->trigger();
    QCOMPARE(table.item(0).values.at(1), QStringLiteral("b"));
    answer = true;
    formControl<QAction>(*form_, "PopupR_Upd")->trigger();
    QCOMPARE(asked, (QList<QString>{QStringLiteral("更新しますか？"), QStringLiteral("更新しますか？")}));
    QCOMPARE(table.item(0),
             (RegisteredItem{QStringLiteral("名"),
                             {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("F--L00")}}));
    QVERIFY(lists.write(RegReplace));
    QCOMPARE(ReadReplaceR(dataFile(), section).value(0).values.value(1), QStringLiteral("c"));

    // An empty search text is refused, and the user told so.
    QStringList messages;
    form_->MessageReporter = [&messages](const QString& text) { messages.append(text); };
    replace->EditRep1->clear();
    formControl<QAction>(*form_, "PopupR_Upd")->trigger();
    QCOMPARE(messages, QStringList{QStringLiteral("入力欄が空のため更新できません。")});
    QCOMPARE(asked.size(), 2);
    QCOMPARE(table.item(0).values.at(0), QStringLiteral("a"));
    replace->EditRep1->setText(QStringLiteral("a"));

    // A second item, then the first moved below it.
    replace->EditRep1->setText(QStringLiteral("x"));
    form_->registeredListCommands().PopupR_RegClick();
    QVERIFY(table.moveRows(QModelIndex(), 0, 1, QModelIndex(), 2));
    QCOMPARE(table.item(1).name, QStringLiteral("名"));
    QVERIFY(lists.write(RegReplace));
    QCOMPARE(ReadReplaceR(dataFile(), section), table.items());

    // Delete asks; No keeps the item.
    replace->registeredList()->setCurrentIndex(table.index(1, 0));
    answer = false;
    formControl<QAction>(*form_, "PopupR_Del")->trigger();
    QCOMPARE(table.count(), 2);
    answer = true;
    formControl<QAction>(*form_, "PopupR_Del")->trigger();
    QCOMPARE(table.count(), 1);
    QVERIFY(lists.write(RegReplace));
    QCOMPARE(ReadReplaceR(dataFile(), section), table.items());
}

void MultiPageTest::registeredProceduresAndRegisterPages() {
    MultiPage* multi = start();
    QVERIFY(multi);
    form_->QuestionReporter = [](const QString&) { return true; };
    RegisteredLists& lists = form_->registeredLists();
    RegisteredTreeModel& tree = lists.tree(RegMulti);
    showMulti();

    // Registering needs steps and a name: without steps nothing happens;
    // without a name the user is told why and put into "登録名".
    QStringList messages;
    form_->MessageReporter = [&messages](const QString& text) { messages.append(text); };
    form_->registeredListCommands().PopupR_RegClick();
    QVERIFY(messages.isEmpty());
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")));
    multi->ListViewMlt->setFocus();
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(tree.count(), 0);
    QCOMPARE(messages,
             QStringList{QStringLiteral("登録名が空のため登録できません。登録名を入力してください。")});
    QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(multi->LabeledEditMlt));
    multi->LabeledEditMlt->insert(QStringLiteral("一"));
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(tree.count(), 1);
    QCOMPARE(multi->loadedProcedure(), 0);
    QVERIFY(!multi->ButtonMltUpd->isEnabled());
    const QString page0 = lists.CurrentSection(RegMulti);
    QVERIFY(lists.write(RegMulti));
    QCOMPARE(ReadMultiR(dataFile(), page0), tree.procedures());

    // The update button overwrites it with the edited steps.
    multi->appendStep(makeStep(StepRegular, QStringLiteral("s/x/y/"), QString(), QStringLiteral("B")));
    multi->LabeledEditMlt->setText(QStringLiteral("一改"));
    QVERIFY(multi->ButtonMltUpd->isEnabled());
    QTest::mouseClick(multi->ButtonMltUpd, Qt::LeftButton);
    QCOMPARE(tree.procedure(0).name, QStringLiteral("一改"));
    QCOMPARE(tree.procedure(0).steps.size(), 2);
    QVERIFY(lists.write(RegMulti));
    QCOMPARE(ReadMultiR(dataFile(), page0), tree.procedures());

    // A second one, reordered; deleting forgets the loaded procedure.
    multi->LabeledEditMlt->setText(QStringLiteral("二"));
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(multi->loadedProcedure(), 1);
    QVERIFY(tree.moveRows(QModelIndex(), 1, 1, QModelIndex(), 0));
    QCOMPARE(tree.name(0), QStringLiteral("二"));
    multi->TreeViewMltR->setCurrentIndex(tree.index(1, 0));
    form_->registeredListCommands().PopupR_DelClick();
    QCOMPARE(tree.count(), 1);
    QCOMPARE(multi->loadedProcedure(), -1);
    QVERIFY(lists.write(RegMulti));
    QCOMPARE(ReadMultiR(dataFile(), page0), tree.procedures());

    // Another register page: the shown one is written first, the new one read.
    form_->Settings.pages.PageNames[size_t(RegMulti * 10 + 1)] = QStringLiteral("1別");
    form_->registeredListCommands().PopupMenuRPopup();
    QVERIFY(formControl<QAction>(*form_, "PopupR_P1")->isVisible());
    QCOMPARE(formControl<QAction>(*form_, "PopupR_P1")->text(), QStringLiteral("1 : 別"));
    QVERIFY(!formControl<QAction>(*form_, "PopupR_C0")->isEnabled());
    formControl<QAction>(*form_, "PopupR_P1")->trigger();
    QCOMPARE(lists.CurrentPage(RegMulti), 1);
    QCOMPARE(tree.count(), 0);
    QCOMPARE(ReadMultiR(dataFile(), page0).size(), 1);

    // Copying from page 0 appends its procedures to the shown page.
    form_->registeredListCommands().PopupMenuRPopup();
    formControl<QAction>(*form_, "PopupR_C0")->trigger();
    QCOMPARE(tree.count(), 1);
    QCOMPARE(tree.name(0), QStringLiteral("二"));
    QVERIFY(tree.changed());
    QVERIFY(lists.write(RegMulti));
    QCOMPARE(ReadMultiR(dataFile(), lists.CurrentSection(RegMulti)), tree.procedures());
    QVERIFY(lists.CurrentSection(RegMulti) != page0);
}

void MultiPageTest::failedWriteKeepsTheRegisterPage() {
    MultiPage* multi = start();
    QVERIFY(multi);
    QStringList messages;
    form_->MessageReporter = [&](const QString& text) { messages.append(text); };
    RegisteredLists& lists = form_->registeredLists();
    RegisteredTreeModel& tree = lists.tree(RegMulti);
    showMulti();
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")));
    multi->LabeledEditMlt->setText(QStringLiteral("一"));
    form_->registeredListCommands().PopupR_RegClick();
    QCOMPARE(tree.count(), 1);
    QVERIFY(tree.changed());
    const QString page0 = lists.CurrentSection(RegMulti);
    const auto fileBytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes(lists.dataPath());
    QVERIFY(!before.isEmpty());

    // The data file cannot be saved (its temporary file is blocked by a
    // folder): the switch is refused and the shown page stays as it was.
    const QString blocker = lists.dataPath() + QStringLiteral(".___");
    QVERIFY(QDir().mkdir(blocker));
    form_->registeredListCommands().PopupMenuRPopup();
    formControl<QAction>(*form_, "PopupR_P1")->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).endsWith(QStringLiteral("ページを切り替えませんでした。")));
    QCOMPARE(lists.CurrentPage(RegMulti), 0);
    QCOMPARE(tree.count(), 1);
    QVERIFY(tree.changed());
    QCOMPARE(multi->loadedProcedure(), 0);
    QCOMPARE(fileBytes(lists.dataPath()), before);

    // Once the file can be saved, the switch writes the shown page first.
    QVERIFY(QDir().rmdir(blocker));
    form_->registeredListCommands().PopupMenuRPopup();
    formControl<QAction>(*form_, "PopupR_P1")->trigger();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(lists.CurrentPage(RegMulti), 1);
    QCOMPARE(tree.count(), 0);
    QCOMPARE(ReadMultiR(dataFile(), page0).size(), 1);
}

void MultiPageTest::stepCellsEditedInPlace() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    multi->appendStep(makeStep(StepMacro, QStringLiteral("/N"), QString(), QString()));
    multi->appendStep(replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")));
    QTreeView* list = multi->ListViewMlt;
    // The formats and options are drawn in the fixed-pitch font, the remark is not.
    auto* delegate = qobject_cast<FixedPitchColumnsDelegate*>(list->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->firstColumn(), int(MultiPage::ColFormat1));
    QCOMPARE(delegate->lastColumn(), int(MultiPage::ColOptions));
    // Rows leave room around the fixed-pitch texts.
    const int textHeight = QFontMetrics(FixedPitchFont(list->font())).height();
    QVERIFY(list->visualRect(list->model()->index(0, MultiPage::ColFormat1)).height() >= textHeight + 4);

    // Shift+double click on a replace step's options cell does nothing; on its remark it edits.
    const QPoint options = list->visualRect(list->model()->index(1, MultiPage::ColOptions)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, options);
    QVERIFY(!multi->EditListViewMlt->isVisible());
    const QPoint remark = list->visualRect(list->model()->index(1, MultiPage::ColRemark)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, remark);
    QVERIFY(multi->EditListViewMlt->isVisible());
    multi->EditListViewMlt->setText(QStringLiteral("備考"));
    QTest::keyClick(multi->EditListViewMlt, Qt::Key_Return);
    QVERIFY(!multi->EditListViewMlt->isVisible());
    QCOMPARE(multi->step(1).remark, QStringLiteral("備考"));
    // The committing Enter does not reach the list (which would open the step).
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageMulti));

    // The popup's direct edit offers the cell under the pointer where the
    // step's kind lets it be edited.
    multi->selectStep(1);
    multi->PopupMenuMPopup(options);
    QVERIFY(multi->PopupM_Mod->isEnabled());
    QVERIFY(!multi->PopupM_Edit->isEnabled());
    QCOMPARE(multi->PopupM_Edit->text(), QStringLiteral("直接編集(&E)"));
    const QPoint format1 = list->visualRect(list->model()->index(1, MultiPage::ColFormat1)).center();
    multi->PopupMenuMPopup(format1);
    QVERIFY(multi->PopupM_Edit->isEnabled());
    multi->PopupM_Edit->trigger();
    QVERIFY(multi->EditListViewMlt->isVisible());
    QCOMPARE(multi->EditListViewMlt->text(), QStringLiteral("a"));
    // Esc leaves the cell as it was.
    QTest::keyClicks(multi->EditListViewMlt, QStringLiteral("zzz"));
    QTest::keyClick(multi->EditListViewMlt, Qt::Key_Escape);
    QCOMPARE(multi->step(1).format1, QStringLiteral("a"));

    // A macro step's extension format gets its leading ".".
    multi->selectStep(0);
    multi->PopupM_EditClick(MultiPage::ColFormat2);
    QTest::keyClicks(multi->EditListViewMlt, QStringLiteral("txt"));
    QTest::keyClick(multi->EditListViewMlt, Qt::Key_Return);
    QCOMPARE(multi->step(0).format2, QStringLiteral(".txt"));

    // Deleting the last steps disables the run button.
    form_->QuestionReporter = [](const QString&) { return true; };
    form_->UpdateMltButtonEnabled();
    QVERIFY(multi->ButtonMlt->isEnabled());
    multi->selectStep(0);
    multi->PopupM_DelClick();
    multi->selectStep(0);
    multi->PopupM_DelClick();
    QCOMPARE(multi->stepCount(), 0);
    QVERIFY(!multi->ButtonMlt->isEnabled());
}

void MultiPageTest::stepsReorderedByDragging() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    RegisteredTreeModel& procedures = form_->registeredLists().tree(RegMulti);
    procedures.appendProcedure({QStringLiteral("手順"),
                                {replaceStep(QStringLiteral("a"), QStringLiteral("1"), {}),
                                 replaceStep(QStringLiteral("b"), QStringLiteral("2"), {}),
                                 replaceStep(QStringLiteral("c"), QStringLiteral("3"), {})}});
    multi->TreeViewMltR->setCurrentIndex(procedures.index(0, 0));
    multi->TreeViewMltRDblClick();
    QVERIFY(!multi->ButtonMltUpd->isEnabled());
    multi->setDone(0, true);
    const auto order = [multi] {
        QString text;
        for (int row = 0; row < multi->stepCount(); ++row)
            text += multi->step(row).format1;
        return text;
    };

    // The last step dragged onto the first goes before it; the done mark
    // stays with its step and the loaded procedure counts as changed.
    QTreeView* list = multi->ListViewMlt;
    const auto rowPoint = [list](int row) {
        return list->visualRect(list->model()->index(row, MultiPage::ColFormat1)).center();
    };
    multi->selectStep(2);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseMove(list->viewport(), rowPoint(1));
    QVERIFY(multi->ListViewMltDrag->isDragging());
    QTest::mouseMove(list->viewport(), rowPoint(0));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QCOMPARE(order(), QStringLiteral("cab"));
    QCOMPARE(multi->selectedStep(), 0);
    QVERIFY(!multi->isDone(0));
    QVERIFY(multi->isDone(1));
    QVERIFY(multi->ButtonMltUpd->isEnabled());

    // Updating stores the new order.
    QTest::mouseClick(multi->ButtonMltUpd, Qt::LeftButton);
    const RegisteredProcedure stored = procedures.procedure(0);
    QCOMPARE(stored.steps.size(), 3);
    QCOMPARE(stored.steps.at(0).format1, QStringLiteral("c"));
    QCOMPARE(stored.steps.at(2).format1, QStringLiteral("b"));

    // A drop on the dragged step itself changes nothing.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseMove(list->viewport(), rowPoint(1));
    QTest::mouseMove(list->viewport(), rowPoint(0));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QCOMPARE(order(), QStringLiteral("cab"));
    QVERIFY(!multi->ButtonMltUpd->isEnabled());
}

void MultiPageTest::keysOfThePage() {
    MultiPage* multi = start();
    QVERIFY(multi);
    showMulti();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    RegisteredTreeModel& procedures = form_->registeredLists().tree(RegMulti);
    procedures.appendProcedure(
        {QStringLiteral("手順"),
         {replaceStep(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F--L00")),
          makeStep(StepMacro, QStringLiteral("/N"), QString(), QString())}});

    // Enter in the registered procedures loads the selected one and goes to the run button.
    multi->TreeViewMltR->setFocus();
    multi->TreeViewMltR->setCurrentIndex(procedures.index(0, 0));
    QTest::keyClick(multi->TreeViewMltR, Qt::Key_Return);
    QCOMPARE(multi->LabeledEditMlt->text(), QStringLiteral("手順"));
    QCOMPARE(multi->stepCount(), 2);
    QVERIFY(multi->ButtonMlt->hasFocus());

    // Enter in the name edit and on the step check goes to the run button.
    for (QWidget* control :
         {static_cast<QWidget*>(multi->LabeledEditMlt), static_cast<QWidget*>(multi->CheckBoxMltStep)}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        QVERIFY2(multi->ButtonMlt->hasFocus(), qPrintable(control->objectName()));
    }
    QVERIFY(!multi->CheckBoxMltStep->isChecked());

    // Shift+Enter in the step list edits the remark in place; Enter opens
    // the step on its page.
    QTreeView* list = multi->ListViewMlt;
    list->setFocus();
    multi->selectStep(0);
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(multi->EditListViewMlt->isVisible());
    QCOMPARE(multi->EditListViewMlt->geometry(),
             list->visualRect(list->model()->index(0, MultiPage::ColRemark)));
    QTest::keyClick(multi->EditListViewMlt, Qt::Key_Escape);
    QVERIFY(!multi->EditListViewMlt->isVisible());
    QVERIFY(list->hasFocus());

    // Ctrl+A runs the work list's select-check cycle: the ticks follow the selection.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form_->workList().at(0).state, 1);
    QCOMPARE(form_->workList().at(1).state, 0);

    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(formControl<QTabWidget>(*form_, "PageControlMain")->currentIndex(), int(PageReplace));
    QCOMPARE(form_->replacePage()->EditRep1->text(), QStringLiteral("a"));

    // Shift+Enter on the run button goes to the registered procedures, as
    // on the other pages, and runs nothing; Enter runs the procedure.
    showMulti();
    multi->ButtonMlt->setFocus();
    QTest::keyClick(multi->ButtonMlt, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(multi->TreeViewMltR->hasFocus());
    QCOMPARE(form_->workList().HistoryStep(), 0);
    multi->ButtonMlt->setFocus();
    QTest::keyClick(multi->ButtonMlt, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(form_->workList().HistoryStep(), 0);
    QTest::keyClick(multi->ButtonMlt, Qt::Key_Return);
    QCOMPARE(form_->workList().HistoryStep(), 2);
    QCOMPARE(multi->ButtonMlt->text(), Reset);
}

QTEST_MAIN(MultiPageTest)
#include "tst_multipage.moc"
