// The main window's keyboard shortcuts, its key handler for the page
// buttons, lists and trees, and the bounds kept from before maximising.

#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "pages/conversionpage.h"
#include "pages/multipage.h"
#include "views/filepage.h"
#include "views/worklistview.h"
#include "widgets/focusroutines.h"
#include "widgets/scriptedit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QWindowStateChangeEvent>

namespace {

bool visible(const QWidget* widget) {
    return widget && widget->isVisible();
}

} // namespace

ShortcutState TFormMain::shortcutState(int key, Qt::KeyboardModifiers modifiers) const {
    ShortcutState state;
    state.key = key;
    state.modifiers = modifiers;
    state.page = PageControlMain->currentIndex();
    state.lastPage = LastPage;
    state.editorVisible = ListViewWork->isNameEditorOpen() || visible(EditListViewMlt) ||
                          visible(DateTimePickerEditD) || visible(DateTimePickerEditT) || visible(MaskEditAT);
    const QWidget* focus = focusWidget();
    state.scriptEditorFocused =
        focus && RichEditScr && (focus == RichEditScr || RichEditScr->isAncestorOf(focus));
    state.workListFocused = focus == ListViewWork;
    state.fileListFocused = focus == filePage_->ListViewFile;
    state.directoryTreeFocused = focus == filePage_->DirectoryTreeView;
    state.pageButtonFocused =
        state.page >= PageMacro && state.page <= PageScript && focus && focus == pageButton(state.page);
    state.multiButtonFocused = focus && focus == ButtonMlt;
    state.multiListFocusedEmpty = focus && focus == ListViewMlt && ListViewMlt->selectionModel() &&
                                  !ListViewMlt->selectionModel()->hasSelection();
    state.workCount = workList().count();
    state.currentFolderArchive = fileList().isArchive();
    state.archiveFlag = ArchiveFlag();
    state.fileSelIndex = filePage_->takeMode();
    state.fileSelCount = filePage_->ComboBoxFileSel->count();
    if (const QTreeWidgetItem* node = filePage_->DirectoryTreeView->currentItem()) {
        state.treeNodeImage = FilePage::nodeImage(node);
        state.treeNodeHasParent = node->parent() != nullptr;
    }
    return state;
}

bool TFormMain::FormShortCut(int key, Qt::KeyboardModifiers modifiers) {
    const ShortcutDecision decision = FormShortCutDecision(shortcutState(key, modifiers));
    applyShortcut(decision, key, modifiers);
    return decision.handled;
}

void TFormMain::applyShortcut(const ShortcutDecision& decision, int key, Qt::KeyboardModifiers modifiers) {
    switch (decision.action) {
    case ShortcutAction::None:
        break;
    case ShortcutAction::SwitchPage:
        PageControlMain->setCurrentIndex(decision.targetPage);
        break;
    case ShortcutAction::FocusPage:
        FocusPageControl();
        break;
    case ShortcutAction::FocusFileList:
        filePage_->focusFileList();
        break;
    case ShortcutAction::FocusTree:
    case ShortcutAction::FocusTreeOnly:
        filePage_->DirectoryTreeView->setFocus(Qt::ShortcutFocusReason);
        break;
    case ShortcutAction::FocusWorkList:
        ListViewWork->setFocus(Qt::ShortcutFocusReason);
        PageControlMainChange(nullptr);
        break;
    case ShortcutAction::FocusExecute:
        ensurePagesBuilt();
        if (ButtonExe && FocusButton(ButtonExe, ctrlMouse()))
            break;
        if (ListViewExec && ListViewExec->model() && ListViewExec->model()->rowCount() > 0)
            ListViewExec->setFocus(Qt::ShortcutFocusReason);
        else if (ButtonExeCheck)
            FocusButton(ButtonExeCheck, ctrlMouse());
        break;
    case ShortcutAction::PageButtonClick: {
        // Shift is held: the page's button focuses its registered list.
        if (ConversionPage* conversion = conversionPage(PageControlMain->currentIndex()))
            conversion->pageButtonClick(modifiers);
        break;
    }
    case ShortcutAction::MultiButtonClick:
        // As on the other pages, Shift goes with it: the button focuses the
        // registered procedures.
        multiPage()->ButtonMltClick(modifiers);
        break;
    case ShortcutAction::TakeIn:
        takeIn(decision.takeMode);
        break;
    case ShortcutAction::OpenParent: {
        QTreeWidget* tree = filePage_->DirectoryTreeView;
        tree->setFocus(Qt::ShortcutFocusReason);
        if (QTreeWidgetItem* node = tree->currentItem(); node && node->parent()) {
            tree->setCurrentItem(node->parent());
            filePage_->DirectoryTreeViewDblClick();
        }
        break;
    }
    case ShortcutAction::SortByNewName:
        ListViewWork->ListViewWorkColumnClick(9, false);
        break;
    }
    if (decision.dropDownDrives && key == Qt::Key_F3) {
        filePage_->DriveComboBox->setFocus(Qt::ShortcutFocusReason);
        filePage_->DriveComboBox->showPopup();
    }
}

void TFormMain::takeIn(int mode) {
    if (mode < 0 || mode >= filePage_->ComboBoxFileSel->count())
        return;
    filePage_->setTakeMode(mode);
    filePage_->ComboBoxFileSelChange();
    filePage_->ButtonFileSelClick(false);
}

void TFormMain::cmnButtonWorkKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & Qt::ControlModifier) && key == Qt::Key_A) {
        ListViewWork->PopupW_SelChkClick(sender != nullptr);
        key = 0;
    }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide && !pending_.empty() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isModal()) {
        // A modal window closed: what waited for it is opened once the
        // window's own loop has returned.
        QTimer::singleShot(0, this, &TFormMain::runPendingOpens);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // A shortcut meets the rules of the list as it is now.
    updateEditMenuIfDue();
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers();
    // Only keys meant for the active window, once: the filter sees a key
    // again for every parent it propagates to.
    QWidget* window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    if (watched != target || QApplication::activePopupWidget())
        return false;
    if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        // Help stays at hand in every window, also while a loop runs.
        if (type == QEvent::KeyPress)
            ShowHelp(window);
        event->accept();
        return true;
    }
    if (window != this)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Keys of the table come to the filter as key presses, before any
        // action shortcut of a control could take them.
        if (FormShortCutDecision(shortcutState(key, modifiers)).handled) {
            event->accept();
            return true;
        }
        return false;
    }

    if (commandsRefused()) {
        // A loop or an external program is running: the window's shortcuts
        // are refused.
        return FormShortCutDecision(shortcutState(key, modifiers)).handled;
    }
    if (FormShortCut(key, modifiers))
        return true;
    // The buttons press on a plain Enter only: with Shift, Ctrl or Alt a key
    // the table left does nothing on them.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    return enter && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
           qobject_cast<QPushButton*>(watched);
}

void TFormMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((windowState() & Qt::WindowMaximized) && !(change->oldState() & Qt::WindowMaximized)) {
            // The bounds from before maximising are what the next start restores.
            const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
            RestoredTop = normal.top();
            RestoredLeft = normal.left();
            RestoredHeight = normal.height();
            RestoredWidth = normal.width();
        }
    }
    QMainWindow::changeEvent(event);
}
