#include "engine/session/enginesession.h"

#include "engine/convert/filterstep.h"
#include "engine/convert/macrostep.h"
#include "engine/convert/regularconverter.h"
#include "engine/convert/regularstep.h"
#include "engine/convert/replaceconverter.h"
#include "engine/convert/scriptconverter.h"
#include "engine/convert/scriptstep.h"
#include "engine/exec/execlist.h"
#include "engine/listing/filelist.h"
#include "engine/plugins/archost.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/progress/progress.h"
#include "engine/worklist/dtatlist.h"
#include "engine/worklist/worklist.h"
#include "platform/vbscript/scripthost.h"

#include <QScopeGuard>

// Hands the progress of the driver, the check and the run to the sink the
// window sets once it has built its status bar.
class EngineSession::ProgressRelay : public ProgressSink {
public:
    void setSink(ProgressSink* sink) { sink_ = sink ? sink : &none_; }
    ProgressSink& sink() const { return *sink_; }

    void start(int count) override { sink_->start(count); }
    void step(int position) override { sink_->step(position); }
    void end() override { sink_->end(); }
    void setLabel(const QString& text) override { sink_->setLabel(text); }
    bool cancelRequested() override { return sink_->cancelRequested(); }

private:
    NullProgress none_;
    ProgressSink* sink_ = &none_;
};

EngineSession::EngineSession(const EngineSessionSetup& setup, QObject* parent)
    : QObject(parent)
    , environment_(setup.plugins)
    , progress_(std::make_unique<ProgressRelay>())
    , work_(std::make_unique<WorkListState>(setup.collationLocale))
    , files_(std::make_unique<FileListState>(setup.collationLocale))
    , dtat_(std::make_unique<DtatListState>(*work_))
    , exec_(std::make_unique<ExecListState>())
    , macros_(std::make_unique<MacroHost>(*work_))
    , filters_(std::make_unique<FilterHost>(*work_))
    , archives_(std::make_unique<ArcHost>())
    , scriptHost_(std::make_unique<ScriptHost>())
    , replace_(std::make_unique<ReplaceConverter>(*work_))
    , regular_(std::make_unique<RegularConverter>(*work_))
    , script_(std::make_unique<ScriptConverter>(*work_, *scriptHost_)) {
    replace_->ReplaceInit();
    // A batch script can be stopped from the progress display while it runs.
    script_->setCancelCheck([this] { return progress_->cancelRequested(); });
    ConvertTable converters{
        [this](int index, const QString& folderText, bool archiveFlag) {
            return macros_->MacroConvert(index, folderText, archiveFlag);
        },
        [this](int index, const QString& folderText, bool archiveFlag) {
            return replace_->ReplaceConvert(index, folderText, archiveFlag);
        },
        [this](int index, const QString& folderText, bool archiveFlag) {
            return filters_->FilterConvert(index, folderText, archiveFlag);
        },
        [this](int index, const QString& folderText, bool archiveFlag) {
            return regular_->RegularConvert(index, folderText, archiveFlag);
        },
        [this](int index, const QString& folderText, bool archiveFlag) {
            return script_->ScriptConvert(index, folderText, archiveFlag);
        },
    };
    driver_ = std::make_unique<StepDriver>(
        *work_, std::move(converters), [this](int index) { return script_->ScriptConvertArray(index); },
        *progress_, source_, setup.frame);
    // A new work list comes from nowhere until the next take says where.
    connect(work_.get(), &WorkListState::workListChanged, this, [this](WorkListState::Changes changes) {
        if (changes & WorkListState::Reset)
            setWorkSource(QString(), false);
    });
}

EngineSession::~EngineSession() = default;

QStringList EngineSession::LoadPlugins() {
    QStringList refusals = macros_->MacroLoad(environment_);
    refusals += filters_->FilterLoad(environment_);
    refusals += archives_->ArcLoad(environment_);
    return refusals;
}

void EngineSession::setProgress(ProgressSink* sink) {
    progress_->setSink(sink);
}

ProgressSink& EngineSession::progress() const {
    return progress_->sink();
}

void EngineSession::setWorkSource(const QString& folderText, bool archiveFlag) {
    if (source_.folderText == folderText && source_.archiveFlag == archiveFlag)
        return;
    source_.folderText = folderText;
    source_.archiveFlag = archiveFlag;
    emit workSourceChanged(folderText, archiveFlag);
}

StepResult EngineSession::ApplyStep(int kind) {
    return driver_->ApplyStep(kind);
}

bool EngineSession::SetUpStep(const ConvertStep& step) {
    switch (step.kind) {
    case StepMacro: {
        macros_->MacroFree(true);
        const MacroFormats formats = MacroFormatsOf(step);
        macros_->MacroParse(formats.name, 0);
        // Without an extension format list 2 keeps every entry's extension.
        if (formats.hasExtension)
            macros_->MacroParse(formats.extension, 1);
        else
            macros_->MacroParse(QString(), 2);
        return true;
    }
    case StepReplace:
        replace_->ReplaceFree(true);
        replace_->ReplaceSet(step.format1, step.format2, ReplaceOptionsFromLetters(step.options));
        return true;
    case StepFilter:
        filters_->FilterFree(true);
        filters_->FilterSet(step.format2, FilterOptionLetters(step.options));
        return true;
    case StepRegular:
        regular_->RegularSet(step.format1, RegularOptionsFromLetters(step.options, step.format1));
        return true;
    case StepScript:
        return script_->ScriptSet(ScriptOptionsFromLetters(step.options), step.format1);
    case StepUnknown:
        break;
    }
    return false;
}

void EngineSession::FreeStep(StepKind kind) {
    if (kind == StepMacro)
        macros_->MacroFree(true);
    else if (kind == StepReplace)
        replace_->ReplaceFree(true);
    else if (kind == StepFilter)
        filters_->FilterFree(true);
}

int EngineSession::ConversionKindOf(const ConvertStep& step) {
    switch (step.kind) {
    case StepMacro:
        return ckMacro;
    case StepReplace:
        return ckReplace;
    case StepFilter:
        return ckFilter;
    case StepRegular:
        return ckRegular;
    case StepScript:
        return ScriptOptionsFromLetters(step.options).batch ? ckScriptBatch : ckScript;
    case StepUnknown:
        break;
    }
    return -1;
}

StepResult EngineSession::ApplyStep(const ConvertStep& step) {
    if (!SetUpStep(step)) {
        if (step.kind == StepScript)
            return StepResult{false, QString::fromUtf16(ScriptStatusScriptError)};
        return StepResult{false, {}};
    }
    // The converter is emptied also when the step throws.
    const auto free = qScopeGuard([this, &step] { FreeStep(step.kind); });
    return driver_->ApplyStep(ConversionKindOf(step));
}

ExecCheckResult EngineSession::Check(ExecOptions options, const ExecArcWait& wait) {
    checkedRevision_.reset();
    options.folderText = source_.folderText;
    const ExecCheckResult result = ExecCheck(*exec_, *work_, options, progress(), archives_.get(), wait);
    if (result.outcome == ExecCheckOutcome::Passed)
        checkedRevision_ = work_->revision();
    return result;
}

ExecRunResult EngineSession::Execute(const ExecTargets& targets) {
    checkedRevision_.reset();
    return ExecRun(*exec_, *work_, targets, progress(), archives_.get());
}

bool EngineSession::checkIsCurrent() const {
    return checkedRevision_ && *checkedRevision_ == work_->revision();
}

void EngineSession::ClearCheck() {
    exec_->ExecClear(true);
    checkedRevision_.reset();
}
