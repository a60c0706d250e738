#pragma once

// Helpers shared by the host tests: writing texts the way a plug-in does,
// and a plug-in folder in a fresh temporary directory.

#include "tests/support/tempfolder.h"
#include "tests/support/printers.h"
#include "kaldroplugin.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

// Readable QString values in failure messages.
// Copies a text into a host buffer, cut to fit, as a careful plug-in does.
inline void writeText(char16_t* buffer, std::size_t units, std::u16string_view text) {
    const std::size_t length = text.size() < units ? text.size() : units - 1;
    text.copy(buffer, length);
    buffer[length] = 0;
}

inline QString fromPlugin(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// A text a fake plug-in returns: kept until its next call.
inline const char16_t* returned(const QString& text) {
    static QString kept;
    kept = text;
    return reinterpret_cast<const char16_t*>(kept.utf16());
}

// A temporary plug-in folder.
class PluginFolder {
public:
    QString path() const { return dir_.folder(); }

    // Copies `source` into the folder as `fileName`.
    void copy(const QString& source, const QString& fileName) {
        ASSERT_TRUE(QFile::copy(source, dir_.path(fileName))) << qPrintable(source);
    }
    // Copies a built plug-in of the program's folder under its own name.
    void copyBuilt(const QString& fileName) { copy(QStringLiteral(KALDRO_BIN_DIR "/") + fileName, fileName); }
    void write(const QString& fileName, const QByteArray& bytes) {
        QFile file(dir_.path(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString filePath(const QString& fileName) const { return dir_.path(fileName); }

private:
    TempTree dir_;
};
