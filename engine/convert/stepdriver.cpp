#include "engine/convert/stepdriver.h"

#include "engine/convert/scriptconverter.h"
#include "engine/progress/progress.h"
#include "engine/worklist/worklist.h"
#include "engine/worklist/worksource.h"

#include <utility>

namespace {

// Brackets a step that runs outside a combined run with the frame's begin
// and end, also when a converter throws.
class FrameScope {
public:
    FrameScope(StepFrame* frame, bool active)
        : frame_(active ? frame : nullptr) {
        if (frame_)
            frame_->stepBegin();
    }
    ~FrameScope() {
        if (frame_)
            frame_->stepEnd();
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    StepFrame* frame_;
};

// Shows the progress bar for a step outside a combined run.
class StepProgress {
public:
    StepProgress(ProgressSink& sink, bool active, int count)
        : sink_(active ? &sink : nullptr) {
        if (sink_)
            sink_->start(count);
    }
    ~StepProgress() {
        if (sink_)
            sink_->end();
    }
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    void step(int position) {
        if (sink_)
            sink_->step(position);
    }

private:
    ProgressSink* sink_;
};

} // namespace

StepDriver::StepDriver(WorkListState& work, ConvertTable converters, BatchConvertFunc batch,
                       ProgressSink& progress, const WorkSource& source, StepFrame* frame)
    : work_(work)
    , converters_(std::move(converters))
    , batch_(std::move(batch))
    , progress_(progress)
    , source_(source)
    , frame_(frame) {}

QString StepDriver::BatchStatusText(int count) {
    return QStringLiteral("1 ～ ") + QString::number(count);
}

StepResult StepDriver::ApplyStep(int kind) {
    switch (kind) {
    case ckMacro:
    case ckReplace:
    case ckFilter:
    case ckRegular:
    case ckScript:
        return convertEntries(kind);
    case ckScriptBatch:
        return convertBatch();
    default:
        return StepResult{false, {}};
    }
}

bool StepDriver::OpenCombinedRun(int runSteps) {
    if (inCombinedRun_)
        return false;
    if (frame_)
        frame_->stepBegin();
    inCombinedRun_ = true;
    progress_.start(runSteps);
    work_.WorkCommitHistory();
    return true;
}

void StepDriver::CloseCombinedRun() {
    if (!inCombinedRun_)
        return;
    inCombinedRun_ = false;
    progress_.end();
    if (frame_)
        frame_->stepEnd();
}

StepResult StepDriver::convertEntries(int kind) {
    const bool alone = !inCombinedRun_;
    FrameScope frame(frame_, alone);
    progress_.setLabel(KindLabels[static_cast<std::size_t>(kind)].toString());
    const ConvertFunc& convert = converters_[static_cast<std::size_t>(kind)];
    convert(ConvertResetRun, QString(), false);

    // WorkAppendLevel computes every new name before the history changes,
    // so that a converter that throws leaves the work list as it was. The
    // bar steps over unchecked entries too.
    const int count = work_.count();
    StepProgress progress(progress_, alone, count);
    int shown = 0;
    struct Cancelled {};
    try {
        work_.WorkAppendLevel([&](int i) {
            while (shown <= i)
                progress.step(++shown);
            if (progress_.cancelRequested())
                throw Cancelled{};
            return convert(i, source_.folderText, source_.archiveFlag);
        });
    } catch (const Cancelled&) {
        StepResult result{false, {}};
        result.cancelled = true;
        return result;
    }
    while (shown < count)
        progress.step(++shown);
    return {};
}

StepResult StepDriver::convertBatch() {
    const bool alone = !inCombinedRun_;
    FrameScope frame(frame_, alone);
    progress_.setLabel(KindLabels[ckScriptBatch].toString());
    batch_(ConvertResetRun);
    // One call for all entries: the bar stands full while it runs.
    StepProgress progress(progress_, alone, 0);
    if (alone && frame_)
        frame_->showStatusText(BatchStatusText(work_.count()));
    // The batch converter appends the level itself, and nothing when it fails
    // or the user stops it (it asks the sink while the script runs).
    StepResult result;
    result.status = batch_(0);
    result.ok = result.status.isEmpty();
    result.cancelled = result.status == QStringView(ScriptStatusCancelled);
    return result;
}

CombinedRunGuard::CombinedRunGuard(StepDriver& driver, int runSteps)
    : driver_(driver)
    , open_(driver.OpenCombinedRun(runSteps)) {}

CombinedRunGuard::~CombinedRunGuard() {
    if (open_)
        driver_.CloseCombinedRun();
}
