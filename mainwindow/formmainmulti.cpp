// The Multi page in the main window, and the recording of steps into it
// from the conversion pages.

#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "mainwindow/views/worklistview.h"
#include "pages/conversionpage.h"
#include "pages/multipage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString RecordingCaption = QStringLiteral("記録中(&R)");
const QString IdleCaption = QStringLiteral("記録(&R)");

} // namespace

void TFormMain::buildMultiPage() {
    multiPage_ = new MultiPage(*pageHost_, session(), registeredLists(), TabSheetMulti);
    auto* layout = new QVBoxLayout(TabSheetMulti);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multiPage_);
    ButtonMlt = multiPage_->ButtonMlt;
    TreeViewMltR = multiPage_->TreeViewMltR;
    LabeledEditMlt = multiPage_->LabeledEditMlt;
    ListViewMlt = multiPage_->ListViewMlt;
    multiPage_->openStep = [this](int kind) { openMultiStep(kind); };
    multiPage_->showError = [this](const QString& text) { statusBar()->showMessage(text); };
    // The update menu item follows the step selection.
    connect(ListViewMlt->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { PageControlMainChange(nullptr); });

    Hooks.ButtonMltClick = [this](QObject*) { multiPage_->ButtonMltClick(); };
    Hooks.Recording = [this] { return Recording(); };
    Hooks.MenuRec_AddClick = [this](QObject* sender) { MenuRec_AddClick(sender); };
}

void TFormMain::openMultiStep(int kind) {
    static constexpr int pages[] = {-1, PageMacro, PageReplace, PageFilter, PageRegular, PageScript};
    if (kind < StepMacro || kind > StepScript)
        return;
    const int page = pages[kind];
    PageControlMain->setCurrentIndex(page);
    conversionPage(page)->loadSelectedRow(ListViewMlt);
    // The page shows what the step holds, in preview state.
    PageControlMainChange(nullptr);
}

void TFormMain::UpdateMltButtonEnabled() {
    if (multiPage_)
        multiPage_->UpdateMltButtonEnabled();
}

bool TFormMain::Recording() const {
    return MenuRec->title() == RecordingCaption;
}

void TFormMain::MenuRec_StartStopClick() {
    const bool start = !Recording();
    MenuRec->setTitle(start ? RecordingCaption : IdleCaption);
    MenuRec_Start->setText(start ? QStringLiteral("停止(&S)") : QStringLiteral("開始(&S)"));
}

void TFormMain::MenuRec_AddClick(QObject* sender) {
    const ConversionPage* page = conversionPage(PageControlMain->currentIndex());
    if (!page)
        return;
    const RegisteredStep step = page->recordStep();
    if (step.kind == StepUnknown)
        return;
    const int row = multiPage_->appendStep(step);
    multiPage_->selectStep(row);
    multiPage_->UpdateMltButtonCaption();
    UpdateMltButtonEnabled();
    if (sender) {
        PageControlMain->setCurrentIndex(PageMulti);
        PageControlMainChange(nullptr);
        multiPage_->selectStep(row);
    }
}

void TFormMain::MenuRec_UpdateClick(QObject*) {
    const ConversionPage* page = conversionPage(PageControlMain->currentIndex());
    const int row = multiPage_->selectedStep();
    if (!page || row < 0)
        return;
    const RegisteredStep step = page->recordStep();
    if (step.kind == StepUnknown)
        return;
    multiPage_->updateStep(row, step);
    PageControlMain->setCurrentIndex(PageMulti);
    PageControlMainChange(nullptr);
    multiPage_->selectStep(row);
}

void TFormMain::MenuRec_ClearClick(QObject* sender) {
    if (sender)
        LabeledEditMlt->clear();
    multiPage_->clearSteps();
    ButtonMlt->setText(QStringLiteral("変 換"));
    ButtonMlt->setEnabled(false);
}

// --- procedure text ----------------------------------------------------------

bool TFormMain::WriteProcedureText(QString& text) {
    text.clear();
    const int page = PageControlMain->currentIndex();
    if (page == PageMulti) {
        const RegisteredProcedure procedure = multiPage_->procedure();
        text = WriteProcedureSteps(procedure.steps);
    } else if (const ConversionPage* conversion = conversionPage(page)) {
        const RegisteredStep step = conversion->recordStep();
        if (step.kind != StepUnknown)
            text = WriteProcedureSteps({step});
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
        MenuRec_ClearClick(nullptr);
        for (const RegisteredStep& step : read.steps)
            multiPage_->appendStep(step);
        multiPage_->UpdateMltButtonCaption();
        UpdateMltButtonEnabled();
    } else {
        // A page takes a text that opens with its own header, without a remark.
        static constexpr int kinds[] = {StepUnknown, StepMacro, StepReplace, StepFilter, StepRegular, StepScript};
        const QString firstLine = text.section(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), 0, 0);
        const BracketName header = SplitBracketName(firstLine);
        if (read.steps.isEmpty() || read.steps.first().kind != kinds[page] || !header.remark.isEmpty() ||
            StepKindOfWord(header.name) != kinds[page])
            return;
        const RegisteredStep& step = read.steps.first();
        conversion->loadRow({QString(), StepWord(step.kind), step.format1, step.format2, step.options, QString()},
                            true);
        // What runs and what is recorded is what the controls now show.
        PageControlMainChange(nullptr);
    }
    if (read.unrecognised > 0)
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
    QStringList lines = text.split(u'\n');
    // The text's last line end ends its last line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (!EditInExternalEditor(lines))
        return;
    ReadProcedureText(lines.join(u'\n') + u'\n');
}
