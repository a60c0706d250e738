#pragma once

// The main window's status bar and what the step driver shows in it.
//
// Panels: 0 the count of checked entries "/" the count of entries, or the
// progress (centred, width 100); 1 the archive mark while the work list
// comes from an archive (width 20, else 0); 2 FolderText, the folder or
// archive the work list was taken from (the rest of the width); 3 status
// texts (centred, width 160, wider for a longer text) with the progress bar
// laid over it; 4 width 1.
// Panels 1 and 2 show the engine session's work source; the bar keeps no
// state of its own that anything else reads.

#include "engine/convert/stepdriver.h"
#include "engine/progress/progress.h"
#include "widgets/waitcursor.h"

#include <QLabel>
#include <QStatusBar>

#include <array>
#include <deque>
#include <vector>

class EngineSession;
class StatusProgressBar;
class WorkListState;

class WorkStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 5;
    static constexpr int ArchiveMarkWidth = 20;

    explicit WorkStatusBar(QWidget* parent = nullptr);

    QLabel* panel(int index) const { return panels_[size_t(index)]; }
    StatusProgressBar* progressBar() const { return progressBar_; }
    // The label centred over the progress bar (ProgressLabel).
    QLabel* progressLabel() const;

    // Panel 0 = the entries whose state is not 0, "/", all entries.
    void ShowWorkCount(const WorkListState& work);
    void ShowWorkCount(int checked, int total);
    // The status text of panel 3.
    void setStatusText(const QString& text);
    QString statusText() const { return panels_[3]->text(); }

    // After an execution: panel 3 shows `text` and the text it replaced is
    // kept (the status bar's hint) until releaseHeldStatus puts it back.
    void holdStatusText(const QString& text);
    void releaseHeldStatus();
    bool holdsStatus() const { return holding_; }

    // Shows the session's work source: FolderText in panel 2, the archive
    // mark in panel 1 while ArchiveFlag is on; a reset of its work list
    // empties panel 3 and shows "0/0".
    void followSession(const EngineSession& session);

    // Lays panel 2 and the progress bar out again (StatusBarResize).
    void StatusBarResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showWorkSource(const QString& folderText, bool archiveFlag);
    void pinCountHeight();

    std::array<QLabel*, PanelCount> panels_{};
    StatusProgressBar* progressBar_;
    QString heldText_;
    bool holding_ = false;
};

// The step driver's frame in the main window: the busy cursor for the
// whole application and the busy state of a check (the work list and the
// pages closed, "キャンセル(&C)" offered, hand-overs and drops held back)
// while a step or a combined run lasts, and the text of status panel 0,
// saved at the start and put back at the end.
class WorkStepFrame : public StepFrame {
public:
    WorkStepFrame(WorkStatusBar* statusBar, BusyState& busy);

    void stepBegin() override;
    void showStatusText(const QString& text) override;
    void stepEnd() override;

    const QString& SavedStatusText() const { return savedStatusText_; }

private:
    WorkStatusBar* statusBar_;
    BusyState& busy_;
    QString savedStatusText_;
    std::vector<WaitCursor> cursors_;
    std::deque<BusyGuard> busyGuards_;
};
