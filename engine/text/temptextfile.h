#pragma once

// The temporary text file ~KALDRO~.txt in the data folder: the lines handed
// to the external editor or a tool and read back after it ended.
//
// The file is written as every text file of the program (UTF-16LE with a
// byte-order mark, CR LF after every line; no lines give the mark alone)
// and read back with the program's decoder: a byte-order mark (UTF-16LE,
// UTF-16BE, UTF-8) decides, else UTF-8 when the bytes are valid UTF-8, else
// Shift-JIS (CP932). It is never deleted; each use overwrites it.
//
// It lives in the user's own data folder under a fixed name, so it is
// opened without following a symbolic link, only as a regular file, and
// kept readable and writable by the user alone (mode 0600).

#include <QByteArray>
#include <QString>
#include <QStringList>

class TempTextFile {
public:
    explicit TempTextFile(const QString& path)
        : path_(path) {}

    const QString& path() const { return path_; }

    // Overwrites the file with the lines. False with the reason in `error`.
    bool save(const QStringList& lines, QString* error = nullptr) const;
    // The file's lines (a final line break adds no empty line).
    bool load(QStringList* lines, QString* error = nullptr) const;
    // The file's bytes as they are on disk.
    bool readBytes(QByteArray* bytes, QString* error = nullptr) const;

private:
    QString path_;
};
