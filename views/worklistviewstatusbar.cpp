#include "views/worklistviewstatusbar.h"

#include "engine/session/enginesession.h"
#include "engine/worklist/worklist.h"
#include "views/worklistviewicons.h"
#include "widgets/statusprogressbar.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int PanelWidths[WorkStatusBar::PanelCount] = {100, 0, 400, 160, 1};

} // namespace

WorkStatusBar::WorkStatusBar(QWidget* parent)
    : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < PanelCount; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[size_t(i)] = panel;
    }
    panels_[0]->setAlignment(Qt::AlignCenter);
    panels_[0]->setText(QStringLiteral("0/0"));
    panels_[1]->setPixmap(EditImage(2).pixmap(ImageSize, ImageSize));
    panels_[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panels_[2]->setTextFormat(Qt::PlainText);
    panels_[3]->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < PanelCount; ++i) {
        QLabel* panel = panels_[size_t(i)];
        if (i == 2) {
            // Panel 2 takes whatever the other panels and the size grip leave
            // (a long path does not ask for room).
            panel->setMinimumWidth(0);
            panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
            addWidget(panel, 1);
        } else if (i == 3) {
            // A status text wider than the panel widens it at panel 2's cost,
            // so that it is read whole.
            panel->setMinimumWidth(PanelWidths[i]);
            addWidget(panel, 0);
        } else {
            panel->setFixedWidth(PanelWidths[i]);
            addWidget(panel, 0);
        }
    }
    panels_[1]->hide();
    progressBar_ = new StatusProgressBar(panels_[3]);
    progressBar_->hide();
    panels_[3]->installEventFilter(this);
    panels_[0]->installEventFilter(this);
    pinCountHeight();
}

void WorkStatusBar::pinCountHeight() {
    // Panel 0's count changes many times a second during a long run. With
    // its width fixed and its height pinned to what its text needs, a new
    // count does not even ask the status bar for a new layout; the height
    // follows the panel's font and style.
    // (Read from the font: while the label's own font change is on its way,
    // its size hint is still the old one.)
    QLabel* count = panels_[0];
    const QMargins margins = count->contentsMargins();
    count->setFixedHeight(count->fontMetrics().height() + margins.top() + margins.bottom() +
                          2 * count->margin());
}

QLabel* WorkStatusBar::progressLabel() const {
    return progressBar_->label();
}

void WorkStatusBar::showWorkSource(const QString& folderText, bool archiveFlag) {
    panels_[2]->setText(folderText);
    panels_[1]->setFixedWidth(archiveFlag ? ArchiveMarkWidth : 0);
    panels_[1]->setVisible(archiveFlag);
    StatusBarResize();
}

void WorkStatusBar::ShowWorkCount(const WorkListState& work) {
    ShowWorkCount(work.WorkCheckedCount(), work.count());
}

void WorkStatusBar::ShowWorkCount(int checked, int total) {
    panels_[0]->setText(QStringLiteral("%1/%2").arg(checked).arg(total));
}

void WorkStatusBar::setStatusText(const QString& text) {
    panels_[3]->setText(text);
}

void WorkStatusBar::holdStatusText(const QString& text) {
    if (!holding_)
        heldText_ = panels_[3]->text();
    holding_ = true;
    panels_[3]->setText(text);
}

void WorkStatusBar::releaseHeldStatus() {
    if (!holding_)
        return;
    holding_ = false;
    panels_[3]->setText(heldText_);
    heldText_.clear();
}

void WorkStatusBar::followSession(const EngineSession& session) {
    showWorkSource(session.FolderText(), session.ArchiveFlag());
    connect(&session, &EngineSession::workSourceChanged, this, &WorkStatusBar::showWorkSource);
    connect(&session.work(), &WorkListState::workListChanged, this, [this](WorkListState::Changes changes) {
        if (!(changes & WorkListState::Reset))
            return;
        panels_[0]->setText(QStringLiteral("0/0"));
        holding_ = false;
        heldText_.clear();
        panels_[3]->clear();
        StatusBarResize();
    });
}

void WorkStatusBar::StatusBarResize() {
    // Panel 2 is stretched by the layout; the bar covers panel 3 exactly.
    progressBar_->setGeometry(panels_[3]->rect());
}

bool WorkStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panels_[3] && event->type() == QEvent::Resize)
        StatusBarResize();
    if (watched == panels_[0] &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        pinCountHeight();
    return QStatusBar::eventFilter(watched, event);
}

void WorkStatusBar::mousePressEvent(QMouseEvent* event) {
    // StatusBarClick: a click refreshes the panels.
    update();
    QStatusBar::mousePressEvent(event);
}

WorkStepFrame::WorkStepFrame(WorkStatusBar* statusBar, BusyState& busy)
    : statusBar_(statusBar)
    , busy_(busy) {}

void WorkStepFrame::stepBegin() {
    cursors_.emplace_back();
    busyGuards_.emplace_back(busy_, BusyLevel::Check);
    if (statusBar_)
        savedStatusText_ = statusBar_->panel(0)->text();
}

void WorkStepFrame::showStatusText(const QString& text) {
    if (!statusBar_)
        return;
    statusBar_->panel(0)->setText(text);
    // The step lets no events through: paint now.
    statusBar_->repaint();
}

void WorkStepFrame::stepEnd() {
    if (statusBar_)
        statusBar_->panel(0)->setText(savedStatusText_);
    if (!busyGuards_.empty())
        busyGuards_.pop_back();
    if (!cursors_.empty())
        cursors_.pop_back();
}
