#pragma once

// Busy state, progress and cancel requests of long operations.
//
// Everything runs on the user-interface thread. A long loop reports through a
// ProgressSink; the main window binds a sink to its status bar and menus. The
// busy state (BusyState with its BusyGuard) is the single source of truth for
// "a loop that lets events through is running": while it is set, hand-overs
// and dropped files are queued, and shortcuts, menus and close are refused.

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <functional>

// Levels of the busy state; each level also does what the lower ones do.
enum class BusyLevel : int {
    Idle = 0,
    Take = 1,    // taking files into the work list: main menus hidden, pages disabled
    Check = 2,   // reading dates and attributes, checking new names: the work area is disabled too
    Execute = 3, // executing: the cancel item is shown but disabled, the check button and sort box too
};

// What a long operation reports to whoever shows it.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Prepare and show the progress bar; count <= 0 means the count is unknown.
    virtual void start(int count) = 0;
    // Show a position (the count text and the bar); lets no events through.
    virtual void step(int position) = 0;
    // Hide the progress bar. The caller puts back the status text it wants.
    virtual void end() = 0;
    // The name of the running operation, shown over the bar.
    virtual void setLabel(const QString& text) = 0;
    // Lets waiting events through (at most every ~50 ms, see EventPacer) so
    // that the user can ask to stop, then tells whether they did.
    virtual bool cancelRequested() = 0;
};

// A sink that shows nothing and never cancels (tests, runs without a window).
class NullProgress : public ProgressSink {
public:
    void start(int) override {}
    void step(int) override {}
    void end() override {}
    void setLabel(const QString&) override {}
    bool cancelRequested() override { return false; }
};

// Starts a sink on construction and ends it on destruction, also when an
// exception passes.
class ProgressScope {
public:
    ProgressScope(ProgressSink& sink, int count);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    ProgressSink& sink_;
};

// The arithmetic of the progress display: what the bar and the first status
// panel show after each call.
class ProgressMeter {
public:
    // count <= 0: unknown count, the bar stays full and the text has no total.
    void ProgressStart(int count);
    // The text becomes position + suffix, the bar position
    // position * multiplier + addend.
    void ProgressStep(int position);
    void ProgressEnd();

    bool isShown() const { return shown_; }
    int maximum() const { return maximum_; }
    int barPosition() const { return barPosition_; }
    // The text of the first status panel after the last step; ProgressStart
    // and ProgressEnd leave it alone. Made when asked: a long loop steps far
    // more often than its text is shown.
    const QString& panelText() const;
    const QString& suffix() const { return suffix_; }

private:
    QString suffix_;
    mutable QString panelText_;
    // The last step, kept until its text is asked for.
    int stepPosition_ = 0;
    QString stepSuffix_;
    mutable bool textPending_ = false;
    int multiplier_ = 1;
    int addend_ = 0;
    int maximum_ = 1;
    int barPosition_ = 0;
    bool shown_ = false;
};

// The busy state: which long loop runs (depth counter per level) and whether
// the user asked it to stop.
class BusyState : public QObject {
    Q_OBJECT
public:
    explicit BusyState(QObject* parent = nullptr);

    // The highest level entered and not yet left; Idle when none.
    BusyLevel level() const;
    bool isBusy() const { return depth_ > 0; }
    int depth() const { return depth_; }

    // The user chose "cancel". Honoured only while a cancellable level
    // (below Execute) runs; returns whether it was taken.
    bool requestCancel();
    // The program is ending: whatever long loop runs stops at its next entry,
    // a run too (it stops only where no file is left under a name nobody
    // chose). Returns whether a loop runs to stop.
    bool requestStop();
    bool cancelRequested() const { return cancel_; }
    // Loops that stop on a request and end the operation clear it; leaving
    // the last level clears it too, so the next operation starts clean.
    void clearCancel() { cancel_ = false; }

    // The work list is being filled (a take): its view takes no input
    // meanwhile, whatever the level. Held by WorkListHold.
    bool workListHeld() const { return workHolds_ > 0; }

signals:
    // After every enter or leave that changes level().
    void levelChanged(BusyLevel level);
    // After the last level was left: queued work (hand-overs, drops) may run.
    void becameIdle();

private:
    friend class BusyGuard;
    friend class WorkListHold;
    void enter(BusyLevel level);
    void leave(BusyLevel level);

    std::array<int, 4> counts_{};
    int depth_ = 0;
    int workHolds_ = 0;
    bool cancel_ = false;
};

// Enters a busy level for its lifetime, also when an exception passes.
class BusyGuard {
public:
    BusyGuard(BusyState& state, BusyLevel level);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    BusyState& state_;
    BusyLevel level_;
};

// Holds the work list's view off the user's input for its lifetime.
class WorkListHold {
public:
    explicit WorkListHold(BusyState& state)
        : state_(state) {
        ++state_.workHolds_;
    }
    ~WorkListHold() { --state_.workHolds_; }
    WorkListHold(const WorkListHold&) = delete;
    WorkListHold& operator=(const WorkListHold&) = delete;

private:
    BusyState& state_;
};

// Decides when a loop lets events through: at most once per Interval.
class EventPacer {
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds Interval{50};
    // A loop that waits for another thread asks whether events are due
    // after each wait of this length: a wait of a whole Interval would let
    // them through only every second time when the coarse clock reads a
    // little short.
    static constexpr std::chrono::milliseconds WaitSlice{10};

    // Without a clock the coarse monotonic clock is used.
    explicit EventPacer(Clock clock = {});

    // True when Interval has passed since the last true (or since
    // construction); the interval then starts again.
    bool due();
    // Lets waiting events through when due; returns whether it did.
    bool pumpIfDue();

private:
    Clock clock_;
    std::chrono::milliseconds last_;
};
