#include "engine/text/textcodec.h"

#include "engine/text/paths.h"
#include "platform/files/linktarget.h"

#include <QFile>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unicode/ucnv.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterClose>;

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd)
        : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Closes now; the result of close().
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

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

// Whether bytes without a byte-order mark are UTF-16 text: NUL bytes, which
// 8-bit text never holds, are frequent (the high bytes of the ASCII that keys
// and section names are written in). Which side of the units they fall on
// near the start of the file, before any damage could shift them, gives the
// byte order. 1 little endian, -1 big endian, 0 not UTF-16.
int utf16Order(QByteArrayView bytes) {
    const qsizetype nuls = std::count(bytes.begin(), bytes.end(), '\0');
    if (nuls < std::max<qsizetype>(2, bytes.size() / 16))
        return 0;
    // The first line (at most 256 bytes), ended by CR LF in either order.
    qsizetype start = std::min<qsizetype>(bytes.size(), 256);
    const qsizetype lineEnd = bytes.indexOf(QByteArrayView("\0\r\0\n", 4));
    if (lineEnd >= 0)
        start = std::min(start, lineEnd + 1);
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < start; ++i) {
        if (bytes[i] == '\0')
            ++(i % 2 ? odd : even);
    }
    return odd >= even ? 1 : -1;
}

// UTF-16 units as they stand, two bytes each.
QString utf16Units(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.data(), size_t(text.size()) * 2);
    if (bigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian)) {
        for (QChar& c : text)
            c = QChar(char16_t(c.unicode() << 8 | c.unicode() >> 8));
    }
    return text;
}

// UTF-16 text. Bytes of an even number are read unit by unit as they stand.
// An odd number means a byte was lost or added somewhere: then each line is
// read from right after the CR LF before it, wherever that lies, so that the
// damage shifts only its own line out of step (a line of an odd number of
// bytes is the damaged one). Intact text is never read this way, as units
// such as U+0D05 U+0A00 hold the bytes of a line end across their border.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian, bool& damaged) {
    if (bytes.size() % 2 == 0)
        return utf16Units(bytes, bigEndian);
    damaged = true;
    const QByteArrayView lineEnd = bigEndian ? QByteArrayView("\0\r\0\n", 4) : QByteArrayView("\r\0\n\0", 4);
    QString text;
    text.reserve(bytes.size() / 2);
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf(lineEnd, pos);
        qsizetype length = (end < 0 ? bytes.size() : end) - pos;
        length -= length % 2;
        text.append(utf16Units(bytes.sliced(pos, length), bigEndian));
        if (end < 0)
            break;
        text.append(QStringLiteral("\r\n"));
        pos = end + lineEnd.size();
    }
    return text;
}

// Bytes that are not UTF-8 as a whole but whose lines with other than ASCII
// are UTF-8 more often than not: a UTF-8 file with some damaged lines, which
// read as Shift-JIS would lose every line.
bool mostlyUtf8(QByteArrayView bytes) {
    qsizetype valid = 0;
    qsizetype invalid = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            ++(isValidUtf8(line) ? valid : invalid);
        start = end + 1;
    }
    return valid > invalid;
}

// Whether the unit at `at` is half of a character without its other half
// (a surrogate that is not part of a pair): what a file cut or damaged in
// the middle of a character leaves.
bool loneSurrogate(const QChar* units, qsizetype n, qsizetype at) {
    const char16_t unit = units[at].unicode();
    if (QChar::isHighSurrogate(unit))
        return at + 1 == n || !units[at + 1].isLowSurrogate();
    return QChar::isLowSurrogate(unit) && (at == 0 || !units[at - 1].isHighSurrogate());
}

// Leaves out NUL characters, puts U+FFFD in place of halves of characters,
// and tells whether the text holds what no intact file of ours holds: NUL
// and other control characters, U+FFFD, halves of characters.
bool dropUnreadable(QString& text) {
    const qsizetype n = text.size();
    auto unreadable = [&text, n](qsizetype i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isSurrogate(unit))
            return loneSurrogate(text.constData(), n, i);
        return (unit < 0x20 && unit != u'\t' && unit != u'\r' && unit != u'\n') || unit == 0x7F ||
               unit == QChar::ReplacementCharacter;
    };
    // Intact text (nearly every file) is only looked at.
    qsizetype first = 0;
    while (first < n && !unreadable(first))
        ++first;
    if (first == n)
        return false;
    QChar* units = text.data();
    // A half is replaced where it stands; replacing one never makes another
    // look whole or cut, so the text can change as it is walked.
    for (qsizetype i = first; i < n; ++i) {
        if (units[i].isSurrogate() && loneSurrogate(units, n, i))
            units[i] = QChar::ReplacementCharacter;
    }
    qsizetype kept = first;
    for (qsizetype i = first; i < n; ++i) {
        if (units[i].unicode() != 0)
            units[kept++] = units[i];
    }
    text.truncate(kept);
    return true;
}

const QString NotRegularFileText =
    QStringLiteral("通常のファイルではありません（フォルダ、名前付きパイプ、デバイスなど）。");

// "path: reason" for the user.
QString fileError(const QString& path, int err) {
    return path + QStringLiteral(": ") + systemErrorText(err);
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

QString decodeText(const QByteArray& bytes, TextEncoding* detected, bool* damaged) {
    TextEncoding encoding;
    QString text;
    bool lost = false;
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        text = decodeUtf16(view.sliced(2), false, lost);
    } else if (view.startsWith("\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        text = decodeUtf16(view.sliced(2), true, lost);
    } else if (view.startsWith("\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8Bom;
        text = decodeWith(QStringDecoder::Utf8, view.sliced(3));
    } else if (const int order = utf16Order(view); order != 0) {
        encoding = order > 0 ? TextEncoding::Utf16LENoMark : TextEncoding::Utf16BENoMark;
        text = decodeUtf16(view, order < 0, lost);
    } else if (isValidUtf8(view) || mostlyUtf8(view)) {
        encoding = TextEncoding::Utf8;
        text = QString::fromUtf8(view);
    } else {
        encoding = TextEncoding::ShiftJis;
        text = decodeShiftJis(bytes);
    }
    lost = dropUnreadable(text) || lost;
    if (detected)
        *detected = encoding;
    if (damaged)
        *damaged = lost;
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

bool readTextFile(const QString& path, QStringList* lines, QString* error, TextEncoding* detected,
                  bool* damaged) {
    QString text;
    if (!readTextFile(path, &text, error, detected, damaged))
        return false;
    if (lines)
        *lines = splitLines(text);
    return true;
}

bool readTextFile(const QString& path, QString* text, QString* error, TextEncoding* detected, bool* damaged) {
    // Only a regular file is opened: opening a FIFO waits for a writer, and
    // a device may act when opened or never end.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (::stat(encoded.constData(), &st) != 0) {
        setError(error, fileError(path, errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, path + QStringLiteral(": ") + NotRegularFileText);
        return false;
    }
    const UniqueFd fd(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        setError(error, fileError(path, errno));
        return false;
    }
    // Swapped for something else since it was looked at.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, path + QStringLiteral(": ") + NotRegularFileText);
        return false;
    }
    auto tooLarge = [&] {
        setError(error, path + QStringLiteral(": ファイルが大きすぎます。"));
        return false;
    };
    if (st.st_size > TextFileSizeLimit)
        return tooLarge();
    // Read into room for the whole file at once: appending piece by piece
    // would copy a large file over and over. The room is that of a text, so
    // that a file in the form the program writes (UTF-16 little endian with
    // its mark) becomes the text where it lies, without a second copy.
    QString room(qsizetype(st.st_size) / 2 + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == room.size() * 2) {
            // The file grew while it was read.
            if (filled > TextFileSizeLimit)
                return tooLarge();
            room.resize(room.size() * 2);
        }
        char* const bytes = reinterpret_cast<char*>(room.data());
        const ssize_t got = ::read(fd.get(), bytes + filled, size_t(room.size() * 2 - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            setError(error, fileError(path, errno));
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > TextFileSizeLimit)
        return tooLarge();
    const char* const bytes = reinterpret_cast<const char*>(room.constData());
    QString decoded;
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian && filled >= 2 && filled % 2 == 0 &&
        bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        // Read as decodeText reads it: the units after the mark as they stand.
        std::memmove(room.data(), room.constData() + 1, size_t(filled - 2));
        room.truncate(filled / 2 - 1);
        const bool lost = dropUnreadable(room);
        if (detected)
            *detected = TextEncoding::Utf16LE;
        if (damaged)
            *damaged = lost;
        decoded = std::move(room);
    } else {
        decoded = decodeText(QByteArray::fromRawData(bytes, filled), detected, damaged);
    }
    if (text)
        *text = std::move(decoded);
    return true;
}

bool writeTextFile(const QString& path, const QStringList& lines, QString* error, const QString& tempName) {
    return writeFileAtomic(path, encodeLines(lines), error, tempName);
}

bool isSpecialFile(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QString fileTargetPath(const QString& path, int* error) {
    const std::optional<std::string> resolved = linkTargetPath(QFile::encodeName(path).toStdString(), error);
    return resolved ? QFile::decodeName(QByteArray::fromStdString(*resolved)) : QString();
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error, const QString& tempName) {
    // A file reached through a symbolic link is replaced where it lies: the
    // temporary file goes beside the link's target and is renamed over it,
    // so the link stays a link. Every failure names the file the user knows,
    // not the target or the temporary one.
    int linkError = 0;
    const QString real = fileTargetPath(path, &linkError);
    if (real.isEmpty()) {
        setError(error, fileError(path, linkError));
        return false;
    }
    const QString dir = ParentDir(real);
    const QString tempPath =
        joinPath(dir, tempName.isEmpty() ? fileNamePart(real) + QStringLiteral(".___") : tempName);
    if (tempPath == real) {
        setError(error, path + QStringLiteral(": 一時ファイルの名前がファイル自身と同じです。"));
        return false;
    }
    const QByteArray target = QFile::encodeName(real);
    const QByteArray temp = QFile::encodeName(tempPath);

    // The new file gets the permissions of the file it replaces; only a
    // regular file is replaced.
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        setError(error, path + QStringLiteral(": ") + NotRegularFileText);
        return false;
    }

    UniqueFd fd(::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid()) {
        setError(error,
                 path + QStringLiteral(": 保存用の一時ファイルを作成できません。") + systemErrorText(errno));
        return false;
    }
    auto fail = [&](int err) {
        setError(error, fileError(path, err));
        fd.reset();
        ::unlink(temp.constData());
        return false;
    };
    if (replacing && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        return fail(errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (fd.close() != 0)
        return fail(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);

    // Make the rename itself durable; a failure here no longer risks the data.
    const UniqueFd dirFd(::open(QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.valid())
        ::fsync(dirFd.get());
    return true;
}

QString systemErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限に達しています。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが許可されていません。");
    case EROFS:
        return QStringLiteral("読み取り専用の場所には書き込めません。");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case ENOTDIR:
        return QStringLiteral("パスの途中がフォルダではありません。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダがあります。");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます。");
    case EIO:
        return QStringLiteral("入出力エラーが発生しました。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルが使用中です。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクをたどれません。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます。");
    default:
        break;
    }
    return QStringLiteral("システムエラー %1 が発生しました。").arg(error);
}
