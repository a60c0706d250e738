#pragma once

// Helpers of the Script page's editor that work on text alone: the check
// that a script holds a Function with the number of arguments the page
// passes, the caret column, where an error of the script host lies in the
// editor's text, the trimming of a double-click selection, the Shift+Down
// correction of a line selection, and the option letters of a script.
//
// Positions count one character per line break, as the editor does.

#include "engine/text/paths.h"

#include <QString>
#include <QStringView>

// Whether the script defines a Function that the page can call: after
// line breaks and tabs became blanks, the text holds "Function", blanks,
// a name, optional blanks, "(", the arguments, ")", then somewhere later a
// blank and "End", blanks and "Function" (both words with that case). The
// arguments are one name, or two separated by "," when `twoArguments`;
// blanks may stand around each name, and "ByVal" or "ByRef" with blanks
// (in any case) may stand before it. Runs in time linear in the text's
// length; `work`, when given, receives the number of steps it took.
bool ScriptFunctionCheck(QStringView script, bool twoArguments, qsizetype* work = nullptr);

// The caret column the page shows, counted from 1, for the text of the
// caret's line before the caret: every tab widens to the next multiple of
// four columns.
int ScriptCaretColumn(QStringView lineBeforeCaret);

// The position in `text` (lines separated by "\n") of an error at `line`
// (from 1) and `column` (from 0): the lengths of the lines before it, each
// with its line break, plus the column; kept inside the text.
int ScriptErrorOffset(const QString& text, int line, int column);

// The length of a selected text without its trailing blanks and control
// characters (a double click selects a word with the blanks after it).
int ScriptTrimmedLength(QStringView selected);

// The Shift+Down correction of a selection that ends at `end` in `text`
// ("\n" between lines): when the two characters before the end are both
// line breaks, the end moves back by one where the line-selection would
// otherwise swallow a line too many. `toggle` is the page's state between
// corrections. Returns the new end and toggle.
struct ScriptSelectionEnd {
    int end = 0;
    bool toggle = false;
    bool operator==(const ScriptSelectionEnd&) const = default;
};
ScriptSelectionEnd ScriptSelDownFix(QStringView text, int end, bool toggle);
