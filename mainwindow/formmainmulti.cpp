// The Multi page in the main window, and the recording of steps into it
// from the conversion pages.

#include "mainwindow/formmain.h"

#include "engine/convert/convertoptions.h"
#include "engine/convert/replacestep.h"
#include "mainwindow/mainglobals.h"
#include "pages/conversionpage.h"
#include "pages/multipage.h"
#include "pages/replacepage.h"
#include "pages/scriptpage.h"
#include "pages/steprecorder.h"
#include "views/worklistview.h"

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

void TFormMain::buildMultiPage() {
    multiPage_ = new MultiPage(*pageHost_, session(), registeredLists(), TabSheetMulti);
    auto* layout = new QVBoxLayout(TabSheetMulti);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multiPage_);
    ButtonMlt = multiPage_->ButtonMlt;
    TreeViewMltR = multiPage_->TreeViewMltR;
    LabeledEditMlt = multiPage_->LabeledEditMlt;
    ListViewMlt = multiPage_->ListViewMlt;
    EditListViewMlt = multiPage_->EditListViewMlt;
    multiPage_->openStep = [this](const ConvertStep& step) { openMultiStep(step); };
    recorder_ = new StepRecorder(*multiPage_, this);
    connect(recorder_, &StepRecorder::recordingChanged, this, [this](bool recording) {
        MenuRec->setTitle(StepRecorder::menuCaption(recording));
        MenuRec_Start->setText(StepRecorder::startStopCaption(recording));
    });
    multiPage_->showError = [this](const QString& text) { statusBar()->showMessage(text); };
    // The update menu item follows the step selection.
    connect(ListViewMlt->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { PageControlMainChange(nullptr); });

    multiPage_->ask = [this](const QString& text) { return askQuestion(text); };
    buildRegisteredListCommands();
}

void TFormMain::openMultiStep(const ConvertStep& step) {
    static constexpr int pages[] = {-1, PageMacro, PageReplace, PageFilter, PageRegular, PageScript};
    if (step.kind < StepMacro || step.kind > StepScript)
        return;
    const int page = pages[step.kind];
    PageControlMain->setCurrentIndex(page);
    conversionPage(page)->showStep(step, ConversionPage::StepOrigin::StepList);
    // The page shows what the step holds, in preview state.
    PageControlMainChange(nullptr);
}

void TFormMain::UpdateMltButtonEnabled() {
    if (multiPage_)
        multiPage_->UpdateMltButtonEnabled();
}

void TFormMain::MenuRec_StartStopClick() {
    recorder().setRecording(!recorder().isRecording());
}

void TFormMain::MenuRec_AddClick(QObject* sender) {
    const ConversionPage* page = conversionPage(PageControlMain->currentIndex());
    if (!page)
        return;
    const int row = recorder().add(page->toStep());
    if (row < 0 || !sender)
        return;
    PageControlMain->setCurrentIndex(PageMulti);
    PageControlMainChange(nullptr);
    multiPage()->selectStep(row);
}

void TFormMain::MenuRec_UpdateClick(QObject*) {
    const ConversionPage* page = conversionPage(PageControlMain->currentIndex());
    const int row = page ? recorder().update(page->toStep()) : -1;
    if (row < 0)
        return;
    PageControlMain->setCurrentIndex(PageMulti);
    PageControlMainChange(nullptr);
    multiPage()->selectStep(row);
}

void TFormMain::MenuRec_ClearClick(QObject* sender) {
    recorder().clear(sender != nullptr);
}

// --- procedure text ----------------------------------------------------------

bool TFormMain::WriteProcedureText(QString& text) {
    text.clear();
    const int page = PageControlMain->currentIndex();
    if (page == PageMulti) {
        const RegisteredProcedure procedure = multiPage()->procedure();
        text = WriteProcedureSteps(procedure.steps);
    } else if (const ConversionPage* conversion = conversionPage(page)) {
        RegisteredStep step;
        static_cast<ConvertStep&>(step) = conversion->toStep();
        text = WritePageStep(step);
    }
    return !text.isEmpty();
}

void TFormMain::ReadProcedureText(const QString& text) {
    const int page = PageControlMain->currentIndex();
    ConversionPage* conversion = conversionPage(page);
    if (page != PageMulti && !conversion)
        return;
    const ProcedureTextRead read = ReadProcedureSteps(text);
    if (page == PageMulti) {
        // The clear leaves "変 換", which the new steps (all to do) keep,
        // and a text without steps leaves the button disabled.
        MenuRec_ClearClick(nullptr);
        for (const RegisteredStep& step : read.steps)
            multiPage()->appendStep(step);
        UpdateMltButtonEnabled();
    } else {
        // A page takes a text that opens with its own header, without a remark.
        static constexpr int kinds[] = {StepUnknown, StepMacro,   StepReplace,
                                        StepFilter,  StepRegular, StepScript};
        const QString firstLine = text.section(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), 0, 0);
        const BracketName header = SplitBracketName(firstLine);
        if (!header.remark.isEmpty() || StepKindOfWord(header.name) != kinds[page])
            return;
        if (page == PageReplace) {
            // The Replace page reads its own block line by line: a search
            // line alone sets the search text, and what follows the block
            // is never read.
            auto* replace = static_cast<ReplacePage*>(conversion);
            ConvertStep step = replace->pageStep();
            if (!ReadReplacePageText(ProcedureLines(text), step))
                return;
            replace->showStep(step, ConversionPage::StepOrigin::Pasted);
            PageControlMainChange(nullptr);
            return;
        }
        if (read.steps.isEmpty() || read.steps.first().kind != kinds[page])
            return;
        RegisteredStep step = read.steps.first();
        // The Script page takes every line: the combined reader would end
        // the script at an empty line before a "[" line.
        if (page == PageScript)
            step.format1 = ReadPageScript(text);
        conversion->showStep(step, ConversionPage::StepOrigin::Pasted);
        // What runs and what is recorded is what the controls now show.
        PageControlMainChange(nullptr);
    }
    if (read.unrecognised > 0 && page != PageScript)
        statusBar()->showMessage(QStringLiteral("読み取れなかったブロック: %1").arg(read.unrecognised));
}

void TFormMain::MenuRec_CopyClick() {
    QString text;
    if (!WriteProcedureText(text))
        return;
    QGuiApplication::clipboard()->setText(text);
}

void TFormMain::MenuRec_PasteClick() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        ReadProcedureText(text);
}

void TFormMain::MenuRec_EditorClick() {
    QString text;
    if (!WriteProcedureText(text))
        return;
    // The writer gives every line an LF line end, scripts included: the
    // file has CR LF after every line and no more.
    QStringList lines = ProcedureLines(text);
    if (!externalTools_->EditInExternalEditor(lines))
        return;
    ReadProcedureText(lines.join(u'\n') + u'\n');
}
