#include "engine/text/temptextfile.h"

#include "engine/text/textcodec.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileHandle {
public:
    explicit FileHandle(int fd)
        : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Closes now; the result of close().
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool fail(QString* error, const QString& path, const QString& reason) {
    if (error)
        *error = path + QStringLiteral(": ") + reason;
    return false;
}

bool failErrno(QString* error, const QString& path) {
    return fail(error, path, systemErrorText(errno));
}

// Opens the file without following a link and without blocking on a FIFO;
// anything but a regular file is refused. The descriptor, or -1.
int openRegular(const QString& path, int flags, QString* error) {
    FileHandle fd(::open(QFile::encodeName(path).constData(),
                         flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        failErrno(error, path);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        fail(error, path, QStringLiteral("通常のファイルではありません。"));
        return -1;
    }
    return fd.release();
}

} // namespace

bool TempTextFile::save(const QStringList& lines, QString* error) const {
    FileHandle fd(openRegular(path_, O_WRONLY | O_CREAT, error));
    if (!fd.valid())
        return false;
    // A file left by someone else's umask becomes the user's alone.
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || ::ftruncate(fd.get(), 0) != 0)
        return failErrno(error, path_);
    const QByteArray bytes = encodeLines(lines);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failErrno(error, path_);
        }
        data += written;
        left -= written;
    }
    if (fd.close() != 0)
        return failErrno(error, path_);
    return true;
}

bool TempTextFile::readBytes(QByteArray* bytes, QString* error) const {
    FileHandle fd(openRegular(path_, O_RDONLY, error));
    if (!fd.valid())
        return false;
    QByteArray read;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failErrno(error, path_);
        }
        if (got == 0)
            break;
        read.append(buffer, got);
    }
    if (bytes)
        *bytes = read;
    return true;
}

bool TempTextFile::load(QStringList* lines, QString* error) const {
    QByteArray bytes;
    if (!readBytes(&bytes, error))
        return false;
    if (lines)
        *lines = splitLines(decodeText(bytes));
    return true;
}
