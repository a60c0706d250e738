#pragma once

// The script converter: new names from a VBScript function that the user
// writes. ckScript calls the function once per entry with the entry's name
// part; ckScriptBatch calls it once with arrays of all checked entries' name
// parts and appends the new names to the work list's history itself.

#include "engine/convert/converter.h"
#include "engine/convert/scriptstep.h"
#include "platform/vbscript/scripthost.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class WorkListState;

// The name of a per-entry call that failed.
inline constexpr char16_t ScriptFailedName[] = u"/*NG*/";

// Status texts of a batch run; "" means done.
inline constexpr char16_t ScriptStatusNoFunction[] = u"0";
inline constexpr char16_t ScriptStatusScriptError[] = u"1";
inline constexpr char16_t ScriptStatusOtherError[] = u"2";
inline constexpr char16_t ScriptStatusBadResult[] = u"3";
// The caller's cancel check asked the run to stop.
inline constexpr char16_t ScriptStatusCancelled[] = u"4";

class ScriptConverter {
public:
    ScriptConverter(WorkListState& work, ScriptHost& host);

    // Stores the options, finds the function name (the first word after
    // "Function" and blanks that an opening parenthesis follows; line breaks
    // and tabs count as blanks) and, when one was found, adds the script to
    // the host. Returns false when the host raised an error while adding the
    // code; the error is lastError(), and no function name is kept.
    // The batch flag is kept for the callers only.
    bool ScriptSet(const ScriptOptions& options, const QString& script);

    // The per-entry converter: "" for a negative index, which also starts a
    // new run; for an entry index its new name, the current name when no
    // function name was found, and ScriptFailedName when the call failed.
    // A call that meets the host's step budget or time limit throws its
    // ScriptException instead, so that a step ends at the first entry that
    // runs away (with that entry's error) rather than pay the limit again
    // for every further entry.
    QString ScriptConvert(int index, const QString& folderText, bool archiveFlag);

    // While on, a per-entry call that fails throws a ScriptException (the
    // host's error; Number 0 and no description for a result that is an
    // empty array) instead of giving ScriptFailedName, so that the step
    // driver, which computes every name before it changes the history,
    // leaves the work list as it was. Off by default.
    void setStopOnFailure(bool on) { stopOnFailure_ = on; }
    bool stopOnFailure() const { return stopOnFailure_; }

    // The batch converter. A negative index sets the mode (ConvertResetRun
    // batch, ConvertResetPreview preview) and returns "". In preview mode an
    // entry index returns that entry's new name ("" when the call failed).
    // In batch mode any entry index runs the function once for all checked
    // entries and appends one level to every entry of the work list; it
    // returns "" when done, else a status text (ScriptStatusNoFunction, ...),
    // and then the work list is exactly as it was. The run's step budget and
    // time limit are the host's plus an allowance for each name handed over
    // and for each pair of them, as a script that compares every name with
    // every other one needs (BatchStepsPerName, BatchStepsPerPair, ...).
    // While it runs the cancel check is asked every so many steps; when it
    // answers true the run stops with ScriptStatusCancelled and no error.
    QString ScriptConvertArray(int index);

    // What a batch run may spend for each name and for each pair of names on
    // top of the host's limits.
    static constexpr std::uint64_t BatchStepsPerName = 2'000;
    static constexpr std::uint64_t BatchStepsPerPair = 8;
    static constexpr std::chrono::milliseconds BatchTimePerName{1};
    static constexpr std::chrono::nanoseconds BatchTimePerPair{1'000};

    // What a batch run asks whether the user wants it stopped (the progress
    // display's cancel request); none by default.
    void setCancelCheck(std::function<bool()> cancel) { cancel_ = std::move(cancel); }

    // The name of the function that a script defines: the first word after
    // the first "Function" (case as written) that blanks and, after optional
    // blanks, an opening parenthesis follow; line breaks and tabs count as
    // blanks. "" when there is none.
    static QString ScriptFunctionName(const QString& script);

    // The error of the last call that failed since the last ScriptSet or
    // the start of the last run (Number 0 when none): what the Script page
    // shows after a step. Later calls that succeed do not clear it.
    const ScriptError& lastError() const { return lastError_; }

    const QString& functionName() const { return functionName_; }
    bool batch() const { return batch_; }
    int batchMode() const { return batchMode_; }

private:
    QString previewName(int index);
    QString runBatch();
    QString argumentPath(int index) const;

    WorkListState& work_;
    ScriptHost& host_;
    NamePart target_ = NamePart::Whole;
    bool batch_ = false;
    ScriptPathMode pathMode_ = ScriptNoPath;
    QString functionName_;
    std::u16string function_; // functionName_ as the script engine takes it
    int batchMode_ = ConvertResetPreview;
    bool stopOnFailure_ = false;
    std::function<bool()> cancel_;
    ScriptError lastError_;
    QString nameBuffer_; // where new names are made, one after another
};
