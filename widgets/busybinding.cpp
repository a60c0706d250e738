#include "widgets/busybinding.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

namespace {

template <typename T> void setVisible(const QPointer<T>& item, bool visible) {
    if (item)
        item->setVisible(visible);
}

template <typename T> void setEnabled(const QPointer<T>& item, bool enabled) {
    if (item)
        item->setEnabled(enabled);
}

} // namespace

BusyBinding::BusyBinding(BusyState& busy, const BusyControls& controls, QObject* parent)
    : QObject(parent)
    , busy_(busy)
    , menuFile_(controls.MenuFile)
    , menuEdit_(controls.MenuEdit)
    , menuRec_(controls.MenuRec)
    , menuSetup_(controls.MenuSetup)
    , menuCancel_(controls.MenuCancel)
    , pageControl_(controls.PageControlMain)
    , panelWork_(controls.PanelWork)
    , exeCheck_(controls.ButtonExeCheck)
    , exeSort_(controls.CheckBoxExeSort)
    , statusBar_(controls.StatusBar)
    , panel0_(controls.StatusPanel0)
    , bar_(controls.ProgressBar)
    , label_(controls.ProgressLabel) {
    connect(&busy_, &BusyState::levelChanged, this, &BusyBinding::showLevel);
    if (menuCancel_)
        connect(menuCancel_, &QAction::triggered, this, [this] { busy_.requestCancel(); });
    // The window starts idle; its controls' enabled states are its own.
    setVisible(menuCancel_, false);
    showLevel(busy_.level());
    if (bar_)
        bar_->hide();
    // Installed before the window's own filter, so that the window still
    // sees its keys (help, refused shortcuts) while the panels are blocked.
    QCoreApplication::instance()->installEventFilter(this);
}

void BusyBinding::bindExecControls(QWidget* buttonExeCheck, QWidget* checkBoxExeSort) {
    exeCheck_ = buttonExeCheck;
    exeSort_ = checkBoxExeSort;
}

void BusyBinding::SetBusy(BusyLevel level, bool idle) {
    setVisible(menuFile_, idle);
    setVisible(menuEdit_, idle);
    setVisible(menuRec_, idle);
    setVisible(menuSetup_, idle);
    setVisible(menuCancel_, !idle);
    pagesBlocked_ = !idle;
    if (level >= BusyLevel::Check)
        workBlocked_ = !idle;
    // While executing the cancel item is shown but cannot be chosen.
    if (level >= BusyLevel::Execute) {
        setEnabled(menuCancel_, idle);
        setEnabled(exeCheck_, idle);
        setEnabled(exeSort_, idle);
    }
}

void BusyBinding::showLevel(BusyLevel level) {
    // A nested level hands over to the one below it: leave the shown level,
    // then enter the new one.
    if (shown_ != BusyLevel::Idle)
        SetBusy(shown_, true);
    if (level != BusyLevel::Idle)
        SetBusy(level, false);
    shown_ = level;
}

bool BusyBinding::insideBlockedPanel(const QWidget* widget) const {
    const auto inside = [widget](const QPointer<QWidget>& panel) {
        return panel && (panel == widget || panel->isAncestorOf(widget));
    };
    return (pagesBlocked_ && inside(pageControl_)) ||
           ((workBlocked_ || busy_.workListHeld()) && inside(panelWork_));
}

bool BusyBinding::reachesBlockedPanel(QObject* target) const {
    if (target->isWidgetType())
        return insideBlockedPanel(static_cast<QWidget*>(target));
    // A shortcut event goes to the action or shortcut object; it belongs to
    // the widgets it was added to (a context menu is a window of its own).
    if (const auto* action = qobject_cast<QAction*>(target)) {
        const QList<QObject*> owners = action->associatedObjects();
        return std::any_of(owners.begin(), owners.end(), [this](QObject* owner) {
            return owner->isWidgetType() && !static_cast<QWidget*>(owner)->isWindow() &&
                   insideBlockedPanel(static_cast<QWidget*>(owner));
        });
    }
    QObject* parent = target->parent();
    return parent && parent->isWidgetType() && insideBlockedPanel(static_cast<QWidget*>(parent));
}

bool BusyBinding::eventFilter(QObject* watched, QEvent* event) {
    if (!pagesBlocked_ && !workBlocked_ && !busy_.workListHeld())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        if (!reachesBlockedPanel(watched))
            return false;
        // Taken, so that it does not go on to the panel's parents either.
        event->accept();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Refused: nothing is dropped on a blocked panel.
        if (!reachesBlockedPanel(watched))
            return false;
        event->ignore();
        return true;
    default:
        return false;
    }
}

void BusyBinding::start(int count) {
    meter_.ProgressStart(count);
    stepShown_ = false;
    pumping_ = false;
    applyMeter();
}

void BusyBinding::step(int position) {
    meter_.ProgressStep(position);
    // The first step of a run is shown at once. Showing (even only setting
    // the texts for) every entry of a long list would cost more than the
    // work: after it, a loop that lets events through shows its position
    // when it does (cancelRequested), in the same pass that paints the rest;
    // a loop that does not is painted at most every ~50 ms.
    if (stepShown_) {
        stepPending_ = true;
        if (pumping_ || !repaintPacer_.due())
            return;
    }
    stepShown_ = true;
    showStep();
    if (statusBar_)
        statusBar_->repaint();
}

void BusyBinding::end() {
    // The last position stays in the first panel.
    if (stepPending_)
        showStep();
    meter_.ProgressEnd();
    applyMeter();
}

void BusyBinding::showStep() {
    stepPending_ = false;
    if (panel0_)
        panel0_->setText(meter_.panelText());
    applyMeter();
}

void BusyBinding::setLabel(const QString& text) {
    if (label_)
        label_->setText(text);
}

bool BusyBinding::cancelRequested() {
    pumping_ = true;
    if (pumpPacer_.due()) {
        // What is shown while events go through is the current position.
        if (stepPending_)
            showStep();
        QCoreApplication::processEvents();
    }
    return busy_.cancelRequested();
}

void BusyBinding::applyMeter() {
    if (!bar_)
        return;
    const int maximum = meter_.maximum();
    const int value = std::clamp(meter_.barPosition(), 0, maximum);
    // Every new value paints the bar and the label over it again; over a
    // long list most values fill the same pixels, so the bar only gets the
    // values that show (and its ends).
    const auto filled = [&](int position) { return qint64(position) * bar_->width() / std::max(1, maximum); };
    if (bar_->maximum() != maximum || value == 0 || value == maximum ||
        filled(value) != filled(bar_->value())) {
        // A bar paints itself at once when its value moves; it is painted
        // with the rest of the status bar instead.
        bar_->setUpdatesEnabled(false);
        bar_->setRange(0, maximum);
        bar_->setValue(value);
        bar_->setUpdatesEnabled(true);
    }
    bar_->setVisible(meter_.isShown());
}
