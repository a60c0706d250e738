// The Multi page in the main window, and the recording of steps into it
// from the conversion pages.

#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "mainwindow/views/worklistview.h"
#include "pages/conversionpage.h"
#include "pages/multipage.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString RecordingCaption = QStringLiteral("記録中(&R)");
const QString IdleCaption = QStringLiteral("記録(&R)");

} // namespace

void TFormMain::buildMultiPage() {
    const MultiPage::Engines engines{*macroHost_,        *replaceConverter_, *filterHost_,
                                     *regularConverter_, *scriptConverter_,  *scriptControl_};
    multiPage_ = new MultiPage(*pageHost_, engines, *registeredLists_, TabSheetMulti);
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
