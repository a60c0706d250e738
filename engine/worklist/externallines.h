#pragma once

// The new names handed to the external editor or an external tool, and the
// edited lines taken back into the work list.

#include <QStringList>

class WorkListState;

// One line per checked entry (state 1), in work-list order: its current
// name; with nameOnly a file's name goes without its extension (the same
// cut as the in-place editor's), a folder's whole.
QStringList WorkExternalLines(const WorkListState& work, bool nameOnly);

// The refusal of a hand-over in which a line holds a line break (CR or LF):
// it would come back as two lines, and every later entry would take its
// neighbour's name. Names the first such line, its breaks shown as "<CR>"
// and "<LF>"; empty when every line is one line.
QString WorkExternalLinesRefusal(const QStringList& lines);

// The count of lines read back against `sent` lines handed over: empty
// lines at the very end beyond the sent ones do not count (an editor may
// end the file with an extra line break).
int ExternalLinesCount(const QStringList& lines, int sent);

// The refusal of a read-back whose count of lines differs from the lines
// handed over: a line added or removed anywhere would give every later
// entry its neighbour's line. Says how many came back and how many went,
// and that `kept` (what the lines would have set) was not changed.
QString ExternalLinesCountRefusal(int received, int sent, const QString& kept);

// What a read-back did.
struct WorkReadBack {
    int expected = 0; // checked entries (lines handed over)
    int received = 0; // lines read back (ExternalLinesCount)
    int changed = 0;  // entries that got a new name
    // The counts differ: nothing was taken.
    bool refused() const { return received != expected; }
};

// Line k goes to the k-th checked entry; with nameOnly a file gets its
// current extension appended again. A result that differs from the current
// name (exact comparison) replaces the current history level in place,
// marked changed, and the entry's status becomes 0; no level is added. With
// more or fewer lines than checked entries no entry is touched. One
// notification for all changes.
WorkReadBack WorkExternalReadBack(WorkListState& work, const QStringList& lines, bool nameOnly);
