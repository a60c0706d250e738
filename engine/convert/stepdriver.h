#pragma once

// The step driver: applies one conversion to the whole work list as one new
// history level, and opens and closes combined runs that share one progress
// display and one history collapse.

#include "engine/convert/converter.h"

#include <QString>
#include <QStringView>

#include <array>
#include <functional>

class ProgressSink;
class WorkListState;
struct WorkSource;

// The name of each conversion kind, shown over the progress bar while a step runs.
inline constexpr std::array<QStringView, 6> KindLabels{
    u"マクロ処理", u"置換処理", u"フィルタ処理", u"正規表現処理", u"スクリプト処理", u"スクリプト一括処理",
};

// The batch script converter (ScriptConverter::ScriptConvertArray).
using BatchConvertFunc = std::function<QString(int index)>;

// What the window shows around a step besides the progress bar: the busy
// cursor and the first status panel, whose text it saves and puts back.
class StepFrame {
public:
    virtual ~StepFrame() = default;
    // A step or a combined run begins: busy cursor, the status text saved.
    virtual void stepBegin() = 0;
    // A text for the first status panel, shown at once.
    virtual void showStatusText(const QString& text) = 0;
    // It ended: the saved status text back, default cursor.
    virtual void stepEnd() = 0;
};

// What a step did.
struct StepResult {
    // False when the step added no level: the batch script failed (the work
    // list is as it was), or the kind was refused.
    bool ok = true;
    // The batch script converter's status text when it failed
    // (ScriptStatusNoFunction, ...); empty otherwise.
    QString status;
    // The user stopped the step (between two entries, or while the batch
    // script ran); it added no level.
    bool cancelled = false;

    explicit operator bool() const { return ok; }
};

class StepDriver {
public:
    // source: where the work list was taken from, read for every entry.
    // frame may be null (no window).
    StepDriver(WorkListState& work, ConvertTable converters, BatchConvertFunc batch, ProgressSink& progress,
               const WorkSource& source, StepFrame* frame = nullptr);

    // kind 0 to 5 (ConversionKind): converts every checked entry into one new
    // history level (excluded folders and unchecked entries keep their
    // name); fails when the batch script failed, and then the work list is
    // as it was. Kinds 0 to 4 ask the progress sink for a cancel before each
    // entry they convert (also inside a combined run), the batch script
    // converter while its script runs; a cancelled step fails, adds no level
    // and leaves the work list as it was. Any other kind is refused.
    StepResult ApplyStep(int kind);

    // A combined run: its steps share one progress display over `runSteps`
    // steps, one busy frame and one history collapse when it opens. False
    // while a run is open. Closing without an open run does nothing.
    // CombinedRunGuard opens and closes one.
    bool OpenCombinedRun(int runSteps);
    void CloseCombinedRun();

    bool InCombinedRun() const { return inCombinedRun_; }

    // The text of the first status panel while a batch script runs over `count` entries.
    static QString BatchStatusText(int count);

private:
    StepResult convertEntries(int kind);
    StepResult convertBatch();

    WorkListState& work_;
    ConvertTable converters_;
    BatchConvertFunc batch_;
    ProgressSink& progress_;
    const WorkSource& source_;
    StepFrame* frame_;
    bool inCombinedRun_ = false;
};

// Opens a combined run for its lifetime and closes it on destruction, also
// when a step throws.
class CombinedRunGuard {
public:
    CombinedRunGuard(StepDriver& driver, int runSteps);
    ~CombinedRunGuard();
    CombinedRunGuard(const CombinedRunGuard&) = delete;
    CombinedRunGuard& operator=(const CombinedRunGuard&) = delete;

    // Whether the run could be opened (not while another one is open).
    bool isOpen() const { return open_; }

private:
    StepDriver& driver_;
    bool open_;
};
