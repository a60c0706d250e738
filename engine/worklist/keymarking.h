#pragma once

// Automatic group marks: every work entry whose key (a part of its path,
// size, one of its times or its current name) differs from the key of the
// group before it starts a new group (group mark 3).

#include <QString>

class WorkListState;

// The text a key is taken from.
enum class KeySource { Path, Size, Created, Modified, Accessed, Name };

// How the key is cut from that text.
enum class KeyMode {
    Part,         // KeyPart(text, start, length)
    ParentPath,   // the folder of a path (ParentDir)
    ParentName,   // the last component of that folder
    Date,         // characters 1 to 10 of a time text
    Time,         // characters 12 to 19 of a time text
    BaseName,     // a name without its extension
    Extension,    // the extension of a name, without its dot
};

struct KeyChoice {
    KeySource source = KeySource::Path;
    KeyMode mode = KeyMode::Part;
    int start = 0;  // Part: first character, from the end when negative
    int length = 0; // Part: 0 to the end, negative leaves that many out at the end
};

// The part of `text` that a start and a length choose: the first
// character is at `start` (0-based), or `start` characters from the end
// when negative; `length` 0 takes the rest, a negative length leaves that
// many characters out at the end, a positive one takes at most that many.
// A start before the first character reads from the first one; an empty
// text comes back when nothing is left.
QString KeyPart(const QString& text, int start, int length);

// The key of one text.
QString KeyOf(const QString& text, const KeyChoice& choice);

// The text of `source` of work entry `index` (the current name for Name).
QString KeySourceText(const WorkListState& work, int index, KeySource source);

// Marks the groups of the whole work list in list order, ticked or not:
// an entry whose key differs (exactly) from the previous group's key gets
// the mark 3 and starts the next group; otherwise its mark becomes -1, or
// stays as it was when `add` is set. Entry 0 starts the first group by its
// position and never gets 3 (without `add` its mark is reset). Returns the
// number of entries marked 3.
int MarkGroups(WorkListState& work, const KeyChoice& choice, bool add);
