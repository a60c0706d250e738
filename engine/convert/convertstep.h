#pragma once

// A recorded conversion step (a row of a combined procedure): its kind, its
// two format texts and its option letters, and the one reader and writer of
// those letters. Option texts come plain from stored data and may be short:
// a missing letter reads as "-", a missing digit as 0.

#include "engine/convert/convertoptions.h"

#include <QString>

// The kind of a recorded step, as the data file stores it: 1 to 5, 0 for
// any other stored number.
enum StepKind : int {
    StepUnknown = 0,
    StepMacro = 1,
    StepReplace = 2,
    StepFilter = 3,
    StepRegular = 4,
    StepScript = 5,
};

// One recorded step. Format 1 is the macro's name format, the search text,
// the filter names as shown, the regular-expression command or the script;
// format 2 is "." + the macro's extension format (empty: the extension is
// kept), the replacement text or the filter chain ("KALDRO-03>KALDRO-05").
struct ConvertStep {
    StepKind kind = StepUnknown;
    QString format1;
    QString format2;
    QString options;

    bool operator==(const ConvertStep&) const = default;
};

// How many option letters each kind has.
inline constexpr int ReplaceLetterCount = 6;
inline constexpr int FilterLetterCount = 5;
inline constexpr int ScriptLetterCount = 3;
inline constexpr int RegularLetterCount = 1;

// Replace: target (F, E, else both), "U" case-sensitive, "O" OR condition,
// position (L, R, l, anything else the right end), skip and count digits.
ReplaceOptions ReplaceOptionsFromLetters(const QString& letters);
QString ReplaceOptionLetters(const ReplaceOptions& options);

// Regular expression: the target letter; the command substitutes exactly
// when it begins with "s/".
RegularOptions RegularOptionsFromLetters(const QString& letters, const QString& command);
QString RegularOptionLetters(const RegularOptions& options);

// Script: target, "A" one call for all entries (anything else one call per
// entry; written "A" or "C"), path "P" full, "p" folder, anything else none.
ScriptOptions ScriptOptionsFromLetters(const QString& letters);
QString ScriptOptionLetters(const ScriptOptions& options);

// Filter: the five letters as the filter host and its plug-ins read them
// (target, then "A", "9", "K"/"k", "O"/"o"), completed with "-".
QString FilterOptionLetters(const QString& letters);
