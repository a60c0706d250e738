#pragma once

// The files of registered scripts (ScriptFile): one file per script in the
// data folder, named by a plain file name (normally the registered name +
// ".vbs"). Written as UTF-16LE with a byte-order mark and CR LF after every
// line; read by the byte-order mark, else as UTF-8 when valid, else as
// Shift-JIS. Line 1 is a VBScript comment that names the call mode and the
// second argument:
//   "'KALDROスクリプト(" + "個別/" or "一括/" + "ファイルパス)",
//   "ディレクトリパス)" or "ファイル名)"
// and the script follows it line by line. A file name must be a plain
// name inside the folder (ScriptFileNameValid).

#include "engine/reglists/regsections.h"

#include <QChar>
#include <QString>

#include <functional>

// The text every header line begins with.
extern const QString ScriptHeaderStart;

// The header line of a script called per entry or for all entries, with
// the path mode of its second argument (0 none, 1 path, 2 folder).
QString ScriptFileHeader(bool batch, int pathMode);
// Whether a first line is a header.
bool IsScriptFileHeader(const QString& line);

// The letters a header gives: the call mode "A" (it names "一括") or "C"
// ("個別"), and the argument "P" ("ファイルパス"), "p" ("ディレクトリパス")
// or "-" ("ファイル名"), in that order of precedence; a null QChar for one
// it does not name or a line that is no header.
struct ScriptHeaderLetters {
    QChar call;
    QChar argument;
};
ScriptHeaderLetters ReadScriptHeaderLetters(const QString& line);

// A script file as read: its first line, and the script without a header.
struct ScriptFileText {
    QString firstLine;
    QString script; // lines joined by "\n"
};

// Reads a script file. A file that is too large or holds control
// characters other than tabs and line ends (a binary file) is refused:
// false, and `error` says why.
bool ReadScriptFile(const QString& path, ScriptFileText* text, QString* error);

// Writes the header line and then the script's lines ("\n", "\r\n" or "\r"
// between them), atomically. A script that ends with a line break gets an
// empty last line, so that reading gives back the same text.
bool WriteScriptFile(const QString& path, const QString& header, const QString& script, QString* error);

// Copies a script file chosen elsewhere into `folder` under its own file
// name; `fileName` receives that name. A file of that name with other
// content is replaced only when `confirmReplace` answers true. A file that
// already is the one in the folder is left alone. False with `error` empty
// when the user declined, with `error` set when the copy failed.
bool ImportScriptFile(const QString& source, const QString& folder,
                      const std::function<bool(const QString& fileName)>& confirmReplace, QString* fileName,
                      QString* error);
