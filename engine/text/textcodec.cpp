#include "engine/text/textcodec.h"

#include "engine/text/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <memory>
#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterClose>;

QString decodeWith(QStringDecoder::Encoding encoding, QByteArrayView bytes) {
    // The byte-order mark was already taken off: a second one is text.
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        qsizetype len;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (qsizetype k = 2; k < len; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

QString decodeShiftJis(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status))
        return QString(bytes.size(), QChar::ReplacementCharacter);
    QString out(bytes.size(), Qt::Uninitialized);
    int32_t written = 0;
    for (;;) {
        status = U_ZERO_ERROR;
        written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                bytes.constData(), int32_t(bytes.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        out.resize(written);
    }
    if (U_FAILURE(status))
        return QString(bytes.size(), QChar::ReplacementCharacter);
    out.truncate(written);
    return out;
}

QString decodeText(const QByteArray& bytes, TextEncoding* detected) {
    TextEncoding encoding;
    QString text;
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        text = decodeWith(QStringDecoder::Utf16LE, view.sliced(2));
    } else if (view.startsWith("\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        text = decodeWith(QStringDecoder::Utf16BE, view.sliced(2));
    } else if (view.startsWith("\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8Bom;
        text = decodeWith(QStringDecoder::Utf8, view.sliced(3));
    } else if (isValidUtf8(view)) {
        encoding = TextEncoding::Utf8;
        text = QString::fromUtf8(view);
    } else {
        encoding = TextEncoding::ShiftJis;
        text = decodeShiftJis(bytes);
    }
    if (detected)
        *detected = encoding;
    return text;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeLines(const QStringList& lines) {
    qsizetype units = 0;
    for (const QString& line : lines)
        units += line.size() + 2;
    QByteArray out;
    out.reserve(2 + units * 2);
    out.append("\xFF\xFE", 2);
    auto appendUnit = [&out](char16_t u) {
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    };
    for (const QString& line : lines) {
        for (const QChar c : line)
            appendUnit(c.unicode());
        appendUnit(u'\r');
        appendUnit(u'\n');
    }
    return out;
}

bool readTextFile(const QString& path, QStringList* lines, QString* error, TextEncoding* detected) {
    QString text;
    if (!readTextFile(path, &text, error, detected))
        return false;
    if (lines)
        *lines = splitLines(text);
    return true;
}

bool readTextFile(const QString& path, QString* text, QString* error, TextEncoding* detected) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    const QString decoded = decodeText(bytes, detected);
    if (text)
        *text = decoded;
    return true;
}

bool writeTextFile(const QString& path, const QStringList& lines, QString* error, const QString& tempName) {
    return writeFileAtomic(path, encodeLines(lines), error, tempName);
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error, const QString& tempName) {
    const QString dir = ParentDir(path);
    const QString tempPath =
        joinPath(dir, tempName.isEmpty() ? fileNamePart(path) + QStringLiteral(".___") : tempName);
    if (tempPath == path) {
        setError(error, path + QStringLiteral(": the temporary file cannot be the file itself"));
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = QFile::encodeName(tempPath);

    // The new file gets the permissions of the file it replaces.
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;

    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        setError(error, tempPath + QStringLiteral(": ") + errnoText(errno));
        return false;
    }
    auto fail = [&](const QString& what, int err) {
        setError(error, what + QStringLiteral(": ") + errnoText(err));
        ::unlink(temp.constData());
        return false;
    };
    auto failOpen = [&](int err) {
        ::close(fd);
        return fail(tempPath, err);
    };
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
        return failOpen(errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failOpen(errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return failOpen(errno);
    if (::close(fd) != 0)
        return fail(tempPath, errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(path, errno);

    // Make the rename itself durable; a failure here no longer risks the data.
    const int dirFd = ::open(QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
