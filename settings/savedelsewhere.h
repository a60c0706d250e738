#pragma once

// The files of a close saved outside the data folder.
//
// A close that cannot save the settings file and the data file where the
// program reads them, with nobody there to ask (the session ends, the
// program was told to end), saves them in the fallback data folder and
// leaves a note there; the next start shows where they are and removes the
// note. A close that saved them in a folder the user chose says so at once.

#include <QString>

// The note "KALDRO.saved" in `folder`.
QString savedElsewhereNotePath(const QString& folder);

// Leaves the note in `folder`, which now holds the files that could not be
// saved in `dataFolder`. False (with `error` set) when it cannot be written.
bool writeSavedElsewhereNote(const QString& folder, const QString& dataFolder, QString* error = nullptr);

// The start's word on a note in `fallbackFolder` (the empty text when there
// is none), given the folder the program reads its files from now; the
// note is removed.
QString takeSavedElsewhereNote(const QString& fallbackFolder, const QString& dataFolder);

// What the close says after it saved the files in `folder` at the user's
// choice, given the folder the next start reads them from.
QString savedElsewhereText(const QString& folder, const QString& dataFolder);
