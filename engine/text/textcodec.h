#pragma once

// Reading and writing of the program's text files (settings, data, script
// and temporary files).
//
// Written files are UTF-16LE with a byte-order mark and CR LF after every
// line. Read files are decoded by their byte-order mark (UTF-16LE, UTF-16BE
// or UTF-8); without one, as UTF-16 when NUL bytes fall in the pattern of
// UTF-16 text (a file that lost its mark), else as UTF-8 when the bytes are
// UTF-8, else as Shift-JIS (CP932). Line ends CR LF, LF and CR are all
// accepted.
//
// Reading never gives up on a damaged file: what cannot be read is left out
// or replaced, the rest comes through, and the caller learns that the file
// was damaged. In UTF-16 a byte lost or added in the middle shifts only the
// line it happened in: each line is read from the line end before it.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TextEncoding {
    Utf16LE,       // byte-order mark FF FE
    Utf16BE,       // byte-order mark FE FF
    Utf16LENoMark, // no byte-order mark; NUL bytes at odd offsets
    Utf16BENoMark, // no byte-order mark; NUL bytes at even offsets
    Utf8Bom,       // byte-order mark EF BB BF
    Utf8,          // no byte-order mark, UTF-8 (in most lines when damaged)
    ShiftJis,      // no byte-order mark, not UTF-8: CP932
};

// The text of a file's bytes; `detected` receives the encoding used and
// `damaged` whether parts could not be read: UTF-16 units out of step, NUL
// characters (left out), other control characters or bytes without a
// character (U+FFFD in their place).
QString decodeText(const QByteArray& bytes, TextEncoding* detected = nullptr, bool* damaged = nullptr);

// Shift-JIS (CP932) bytes as text; bytes without a mapping become U+FFFD.
QString decodeShiftJis(const QByteArray& bytes);

// The lines of a text, split at CR LF, LF or a lone CR. A line end at the
// very end of the text does not start another line; "" has no lines.
QStringList splitLines(const QString& text);

// The bytes of a file holding the lines: UTF-16LE, byte-order mark, CR LF
// after every line (also after the last one).
QByteArray encodeLines(const QStringList& lines);

// The largest file readTextFile reads: far beyond any file of the program's
// (a heavy user's data file holds some tens of megabytes).
inline constexpr qint64 TextFileSizeLimit = qint64(256) << 20;

// Whether `path` (through its links) names something other than a regular
// file: a folder, a FIFO, a device or a socket. The program neither reads
// its files from such a thing nor writes them into it. A missing path is no
// such thing.
bool isSpecialFile(const QString& path);

// Reads and decodes a whole file into lines. On failure returns false and
// sets `error` (when given) to the path and the reason in Japanese. Only a
// regular file of at most TextFileSizeLimit bytes is read: anything else
// (isSpecialFile) fails at once, without waiting or reading on.
bool readTextFile(const QString& path, QStringList* lines, QString* error = nullptr,
                  TextEncoding* detected = nullptr, bool* damaged = nullptr);
// The same, into the whole text.
bool readTextFile(const QString& path, QString* text, QString* error = nullptr,
                  TextEncoding* detected = nullptr, bool* damaged = nullptr);

// Writes the lines as encodeLines() does, atomically (see writeFileAtomic).
bool writeTextFile(const QString& path, const QStringList& lines, QString* error = nullptr,
                   const QString& tempName = QString());

// Where the file at `path` lies: the target of the symbolic links it is
// reached through (followed one after the other; the target need not exist
// yet), else `path` itself. The empty text, with `error` (when given) set to
// the errno value, for a loop of links or a link that cannot be read.
QString fileTargetPath(const QString& path, int* error = nullptr);

// Replaces the file at `path` with `bytes` as one step: the bytes go to a
// temporary file in the same folder (`tempName`, a bare file name; by default
// the file's own name + ".___"), are flushed to disk, and the temporary file
// is renamed over the old one. A file reached through a symbolic link is
// replaced where it lies (fileTargetPath), in the target's folder and under
// the target's name; the link stays. Only a regular file (or none) is
// replaced: a folder, a FIFO or a device in its place (isSpecialFile) is
// left as it is and the write fails. When any step fails the old file is left as
// it was, the temporary file is removed, false is returned and `error` (when
// given) names the file (never the temporary one) and gives the reason in
// Japanese.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     const QString& tempName = QString());

// The reason of a failed system call (an errno value) in Japanese.
QString systemErrorText(int error);
