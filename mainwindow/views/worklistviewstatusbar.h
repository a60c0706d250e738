#pragma once

// The main window's status bar and what the step driver shows in it.
//
// Panels: 0 the count of checked entries "/" the count of entries, or the
// progress (centred, width 100); 1 the archive mark while the work list
// comes from an archive (width 20, else 0); 2 FolderText, the folder or
// archive the work list was taken from (the rest of the width); 3 status
// texts (centred, width 160) with the progress bar laid over it; 4 width 1.

#include "engine/convert/stepdriver.h"

#include <QLabel>
#include <QStatusBar>

#include <array>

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

    // Where the work list came from: the text of panel 2 and whether panel
    // 1 shows the archive mark. Set after a take; cleared by WorkReset.
    QString FolderText() const { return panels_[2]->text(); }
    bool ArchiveFlag() const { return archiveFlag_; }
    void setArchiveFlag(bool archive);

    // Panel 0 = the entries whose state is not 0, "/", all entries; a
    // non-empty text becomes FolderText.
    void ShowWorkCount(const WorkListState& work, const QString& text = {});
    // The status text of panel 3.
    void setStatusText(const QString& text);
    QString statusText() const { return panels_[3]->text(); }

    // After an execution: panel 3 shows `text` and the text it replaced is
    // kept (the status bar's hint) until releaseHeldStatus puts it back.
    void holdStatusText(const QString& text);
    void releaseHeldStatus();
    bool holdsStatus() const { return holding_; }

    // Watches a work list: its reset empties panels 2 and 3, turns the
    // archive mark off and shows "0/0".
    void followWorkList(const WorkListState& work);

    // Lays panel 2 and the progress bar out again (StatusBarResize).
    void StatusBarResize();

signals:
    // FolderText or ArchiveFlag changed: the step driver hands them to the converters.
    void workSourceChanged(const QString& folderText, bool archiveFlag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setFolderText(const QString& text);

    std::array<QLabel*, PanelCount> panels_{};
    StatusProgressBar* progressBar_;
    QString heldText_;
    bool holding_ = false;
    bool archiveFlag_ = false;
};

// The step driver's frame in the main window: the busy cursor for the
// whole application while a step or a combined run lasts, and the text of
// status panel 0, saved at the start and put back at the end.
class WorkStepFrame : public StepFrame {
public:
    explicit WorkStepFrame(WorkStatusBar* statusBar);
    ~WorkStepFrame() override;

    void stepBegin() override;
    void showStatusText(const QString& text) override;
    void stepEnd() override;

    const QString& SavedStatusText() const { return savedStatusText_; }

private:
    WorkStatusBar* statusBar_;
    QString savedStatusText_;
    int cursors_ = 0;
};
