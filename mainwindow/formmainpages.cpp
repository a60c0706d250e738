// The conversion pages in the main window: what they ask of the window and
// where they sit; what the registered-list commands and the external editor
// and tools ask of the window.

#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "pages/filterpage.h"
#include "pages/macrocommands.h"
#include "pages/macropage.h"
#include "pages/regularpage.h"
#include "pages/replacepage.h"
#include "pages/scriptpage.h"
#include "pages/steprecorder.h"
#include "views/worklistview.h"
#include "widgets/registeredviews.h"
#include "widgets/scriptedit.h"

#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// The window as the conversion pages see it.
class FormMainPageHost final : public ConversionPageHost {
public:
    // Holds only a reference to the window; the window owns this host through pageHost_, so the
    // host never outlives it.
    explicit FormMainPageHost(TFormMain& form)
        : form_(form) {}

    QAbstractItemView* workListView() const override { return form_.ListViewWork; }
    void commitWorkEdit() override { form_.ListViewWork->CommitOpenEditor(); }
    int selectedWorkIndex() const override { return form_.selectedWorkIndex(); }
    QString FolderText() const override { return form_.FolderText(); }
    bool ArchiveFlag() const override { return form_.ArchiveFlag(); }
    // Setting up a step goes to the session, while applying it goes through the window's
    // ApplyStep.
    bool SetUpStep(const ConvertStep& step) override { return form_.session().SetUpStep(step); }
    StepResult ApplyStep(const ConvertStep& step) override { return form_.ApplyStep(step); }
    void PageControlMainChange(QObject* sender) override { form_.PageControlMainChange(sender); }
    void showRenamePage() override { form_.switchPage(PageRename); }
    // Only while recording is on. The null sender makes MenuRec_AddClick append the step without
    // switching to the Multi page or selecting the new row, so applying a step keeps the user on
    // the conversion page.
    void recordAppliedStep() override {
        if (form_.recorder().isRecording())
            form_.MenuRec_AddClick(nullptr);
    }
    bool ctrlMouse() const override { return form_.ctrlMouse(); }
    void cmnButtonWorkKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers modifiers) override {
        form_.cmnButtonWorkKeyDown(sender, key, modifiers);
    }
    QRect windowBounds() const override { return form_.geometry(); }

private:
    TFormMain& form_;
};

// The window as the registered-list commands see it.
class FormMainCommandsHost final : public RegisteredListCommandsHost {
public:
    explicit FormMainCommandsHost(TFormMain& form)
        : form_(form) {}

    int activePage() const override { return form_.PageControlMain->currentIndex(); }
    ConversionPage* conversionPage(int page) const override { return form_.conversionPage(page); }
    bool askQuestion(const QString& text) override { return form_.askQuestion(text); }
    void showMessage(const QString& text) override { form_.showMessage(text); }

private:
    TFormMain& form_;
};

// The window as the external editor and tools see it.
class FormMainToolsHost final : public ExternalToolsHost {
public:
    explicit FormMainToolsHost(TFormMain& form)
        : form_(form) {}

    bool commandsRefused() const override { return form_.commandsRefused(); }
    WorkListState& workList() const override { return form_.workList(); }
    void commitNameEditor() override { form_.ListViewWork->CommitOpenEditor(); }
    // After names are read back from the external editor, the page state is refreshed first, and
    // then anything that checks the work list is told its result is stale.
    void namesReadBack() override {
        form_.PageControlMainChange(nullptr);
        emit form_.checkInvalidated();
    }
    void showWorkList(bool focus) override {
        form_.ListViewWork->viewport()->update();
        if (focus)
            form_.ListViewWork->setFocus(Qt::OtherFocusReason);
    }
    void showMessage(const QString& text) override { form_.showMessage(text); }
    // Opens that arrive while external runs refuse commands are queued in pending_. A zero-delay
    // timer runs them from the event loop once this call has returned; runPendingOpens checks
    // opensMustWait again, so a queue that still has to wait stays queued.
    void externalRunsEnded() override {
        if (!form_.pending_.empty())
            QTimer::singleShot(0, &form_, &TFormMain::runPendingOpens);
    }
    void toolMenuChanged() override { form_.updateEditMenu(); }

private:
    TFormMain& form_;
};

void TFormMain::buildExternalTools() {
    toolsHost_ = std::make_unique<FormMainToolsHost>(*this);
    externalTools_ = new ExternalTools(*this, *toolsHost_, Options, Settings.tools, IniPath);
}

// Dereferences scriptPage_, multiPage_ and registeredLists_, so it must run after those exist;
// buildMultiPage calls it as its last step.
void TFormMain::buildRegisteredListCommands() {
    commandsHost_ = std::make_unique<FormMainCommandsHost>(*this);
    registeredListCommands_ = new RegisteredListCommands(*this, *commandsHost_, *registeredLists_,
                                                         *scriptPage_, *multiPage_, Settings.pages, IniPath);
}

namespace {

// A zero-margin vertical layout makes the page fill its tab sheet.
void placePage(QWidget* sheet, QWidget* page) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace

// pageHost_ is created first because every page takes it. buildMultiPage comes last because the
// Multi page needs pageHost_ and then builds the registered-list commands, which need scriptPage_.
void TFormMain::buildConversionPages() {
    pageHost_ = std::make_unique<FormMainPageHost>(*this);
    InputHistories& histories = Settings.histories;

    macroPage_ = new MacroPage(*pageHost_, macroHost(), histories.MacroF, TabSheetMacro);
    placePage(TabSheetMacro, macroPage_);
    // The Macro and Replace pages get a registered view for their own list kind; the Filter,
    // Regular and Script pages take the registered lists themselves.
    macroPage_->setRegisteredList(CreateRegisteredView(registeredLists(), RegMacro));
    EditMacSample = macroPage_->EditMacSample;
    ButtonMac = macroPage_->ButtonMac;

    replacePage_ = new ReplacePage(*pageHost_, replaceConverter(), histories.ReplaceB, histories.ReplaceA,
                                   TabSheetReplace);
    placePage(TabSheetReplace, replacePage_);
    replacePage_->setRegisteredList(CreateRegisteredView(registeredLists(), RegReplace));
    EditRepSample = replacePage_->EditRepSample;
    ButtonRep = replacePage_->ButtonRep;

    filterPage_ = new FilterPage(*pageHost_, filterHost(), groupTree(GroupTreeKind::Filter),
                                 *registeredLists_, TabSheetFilter);
    placePage(TabSheetFilter, filterPage_);
    ButtonFil = filterPage_->ButtonFil;

    regularPage_ = new RegularPage(*pageHost_, regularConverter(), histories.RegularP,
                                   groupTree(GroupTreeKind::Regular), *registeredLists_, TabSheetReg);
    placePage(TabSheetReg, regularPage_);
    ButtonReg = regularPage_->ButtonReg;

    scriptPage_ =
        new ScriptPage(*pageHost_, scriptConverter(), ScriptControl(), *registeredLists_, TabSheetScript);
    placePage(TabSheetScript, scriptPage_);
    ButtonScr = scriptPage_->ButtonScr;
    RichEditScr = scriptPage_->RichEditScr;
    buildMultiPage();
}

// The range check comes before ensurePagesBuilt, so any page outside Macro..Script, such as
// PageMulti or PageFile, gets null without building the pages. openMultiStep, MenuRec_AddClick and
// ReadProcedureText rely on that null to tell conversion pages from the others.
ConversionPage* TFormMain::conversionPage(int page) const {
    if (page < PageMacro || page > PageScript)
        return nullptr;
    ensurePagesBuilt();
    switch (page) {
    case PageMacro:
        return macroPage_;
    case PageReplace:
        return replacePage_;
    case PageFilter:
        return filterPage_;
    case PageRegular:
        return regularPage_;
    case PageScript:
        return scriptPage_;
    default:
        return nullptr;
    }
}

// Gives the first row of the first selected range. For example, rows 3 to 5 selected give 3. It
// gives -1 when nothing is selected or when that row lies at or past the work list's count, as a
// selection left over from a longer list would.
int TFormMain::selectedWorkIndex() const {
    const QList<WorkRowRange> ranges = ListViewWork->selectedRanges();
    if (!ranges.isEmpty() && ranges.first().first < workList().count())
        return ranges.first().first;
    return -1;
}
