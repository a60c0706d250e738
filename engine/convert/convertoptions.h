#pragma once

// The options of each converter, as its set-up takes them: what the page
// controls choose and what a step's option letters say (convertstep.h reads
// and writes the letters).

#include "engine/text/paths.h"

#include <QString>

// Where the replace converter works (the item index of the page's position box).
enum ReplacePosition : int {
    ReplaceFromLeft = 0,  // "左方から"
    ReplaceFromRight = 1, // "右方から": the name is scanned from its end
    ReplaceLeftEnd = 2,   // "左端のみ": only a match at the start
    ReplaceRightEnd = 3,  // "右端のみ": only a match at the end
};

struct ReplaceOptions {
    NamePart target = NamePart::Whole;
    bool caseSensitive = false; // "U"
    bool orCondition = false;   // "O": the terms are alternatives of one command
    ReplacePosition position = ReplaceFromLeft;
    // Matches per command left unchanged before the first replacement, and
    // replacements per command (0 without limit); each 0 to 9.
    int skip = 0;
    int count = 0;
};

struct RegularOptions {
    NamePart target = NamePart::Whole;
    // The command is a substitution (s///), else a transliteration (tr///).
    bool substitute = true;
};

// The second argument of the script function.
enum ScriptPathMode : int {
    ScriptNoPath = 0,     // none
    ScriptFullPath = 1,   // the entry's full path
    ScriptFolderPath = 2, // the folder of that path, without a trailing "/"
};

struct ScriptOptions {
    NamePart target = NamePart::Whole;
    // One call for all checked entries (ckScriptBatch), else one per entry.
    bool batch = false;
    ScriptPathMode pathMode = ScriptNoPath;
};
