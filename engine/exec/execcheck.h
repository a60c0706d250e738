#pragma once

// The check before anything on disk changes: ExecCheck turns the work list
// into the execution list and runs the checks the Rename page's choices need
// (Shift-JIS and NFC, forbidden characters, duplicate targets, forced
// changes, existing names on disk or in the archive, temporary names). Every
// finding is a status and a message on its execution entry; the entries
// that must not run get state -1 and hand their status to their work entry.

#include "engine/exec/execlist.h"

#include <QString>

#include <chrono>
#include <functional>

class ArcHost;
class ProgressSink;
class WorkListState;

enum class ExecCheckOutcome {
    NothingListed, // no entry to execute: the page stays unchecked
    Passed,        // "クリア", focus on "実 行"
    Failed,        // findings: "実 行" only with "エラー無視"
    Cancelled,     // stopped by the user: never passes, never executes
};

// What the page shows after a check.
struct ExecCheckResult {
    ExecCheckOutcome outcome = ExecCheckOutcome::NothingListed;
    // "日時", "属性", "リネーム": enabled, and checked exactly when enabled.
    bool datesEnabled = false;
    bool attributesEnabled = false;
    bool renameEnabled = false;
    // The prefix box "強制変更" is enabled: forced changes are present.
    bool forceEnabled = false;
    // "エラー無視" is enabled: the check failed but some entry can still run.
    bool ignoreEnabled = false;
    // A temporary name is taken: the focus goes to the prefix box (else to
    // the list).
    bool focusPrefix = false;
    // The row to select, centre and point at (-1 none): the first with status
    // 4, else 6, else 7, else 5; set when the check failed or forced changes
    // are present.
    int row = -1;
    // The destination the check used: FolderText when the chosen folder does
    // not exist (the page shows it in the destination box).
    QString copyDestination;
    // The prefix of temporary names the check used (see ExecUsablePrefix).
    QString prefix;
};

// Waits between the tries of a busy archive; the default sleeps while
// letting events through, so that the wait can be cancelled.
using ExecArcWait = std::function<void(std::chrono::milliseconds)>;

// The whole check. `arcHost` serves the archive checks (null: an archive
// contributes no names). The work list's statuses 4 to 7 are reset and the
// findings of entries that will not run copied back to it.
ExecCheckResult ExecCheck(ExecListState& exec, WorkListState& work, const ExecOptions& options,
                          ProgressSink& progress, const ArcHost* arcHost = nullptr,
                          const ExecArcWait& wait = {});
