#include "mainwindow/singleinstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
constexpr int ConnectWaitMs = 500;
constexpr int WriteWaitMs = 5000;
constexpr int ListenBacklog = 50;
constexpr int ReadChunk = 64 * 1024;

QString systemError(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what), qt_error_string(code));
}

// The address of the socket at `path`; false when the path does not fit.
bool socketAddress(const QByteArray& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until `fd` is ready for `events`; false on timeout or error.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A connection to the socket at `path`, waiting at most ConnectWaitMs for a
// place in its queue; invalid when nobody listens there.
SocketHandle connectTo(const QByteArray& path) {
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return SocketHandle();
    SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return socket;
    // A full queue makes connect wait; the send timeout bounds that.
    const timeval wait{ConnectWaitMs / 1000, (ConnectWaitMs % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int result;
    do
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return SocketHandle();
    const timeval none{};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return socket;
}

// Writes all of `bytes`, each wait for room at most WriteWaitMs; false when
// the peer went away or stopped reading.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (step > 0) {
            written += step;
        } else if (step < 0 && errno == EINTR) {
            continue;
        } else if (step < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, WriteWaitMs))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads the acknowledgement: true when the byte HandoverAck came before the
// deadline.
bool readAck(int fd, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    for (;;) {
        if (!waitFor(fd, POLLIN, int(std::min<qint64>(deadline.remainingTime(), 1000)))) {
            if (deadline.hasExpired())
                return false;
            continue;
        }
        char ack = 0;
        const ssize_t got = ::recv(fd, &ack, 1, MSG_DONTWAIT);
        if (got == 1)
            return ack == HandoverAck;
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return false; // the first instance closed without answering
    }
}

} // namespace

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void SocketHandle::reset() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

QString SingleInstanceFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstanceLockPath(const QString& folder) {
    return folder + QStringLiteral("/KALDROMutex");
}

QString HandoverSocketPath(const QString& folder) {
    return folder + QStringLiteral("/KALDROCommonMemory");
}

QString HandoverAbsolutePath(const QString& argument) {
    if (argument.isEmpty())
        return argument;
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QByteArray EncodeHandover(qint32 tag, const QStringList& paths) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        out << tag << quint32(paths.size());
        for (const QString& path : paths)
            out << path;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << quint32(payload.size());
    frame.append(payload);
    return frame;
}

HandoverDecode DecodeHandover(const QByteArray& buffer, qint32* tag, QStringList* paths,
                              qsizetype* consumed) {
    if (buffer.size() < 4)
        return HandoverDecode::Incomplete;
    quint32 size = 0;
    {
        QDataStream in(buffer);
        in.setVersion(StreamVersion);
        in >> size;
    }
    if (size > HandoverMaxFrame || size < 8)
        return HandoverDecode::Invalid;
    if (buffer.size() - 4 < qsizetype(size))
        return HandoverDecode::Incomplete;

    const QByteArray payload = buffer.mid(4, size);
    QDataStream in(payload);
    in.setVersion(StreamVersion);
    qint32 readTag = 0;
    quint32 count = 0;
    in >> readTag >> count;
    // Every path takes at least its four-byte length.
    if (count > (size - 8) / 4)
        return HandoverDecode::Invalid;
    QStringList readPaths;
    readPaths.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        in >> path;
        if (in.status() != QDataStream::Ok)
            return HandoverDecode::Invalid;
        readPaths.append(path);
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return HandoverDecode::Invalid;
    *tag = readTag;
    *paths = readPaths;
    *consumed = 4 + qsizetype(size);
    return HandoverDecode::Complete;
}

HandoverResult SendHandover(const QString& folder, const QStringList& paths, QLockFile& lock,
                            const HandoverTiming& timing) {
    const QByteArray frame = EncodeHandover(HandoverTag, paths);
    const QByteArray socketPath = QFile::encodeName(HandoverSocketPath(folder));
    QDeadlineTimer retryDeadline(timing.retryFor);
    for (;;) {
        const SocketHandle socket = connectTo(socketPath);
        if (socket.valid()) {
            // When the first instance goes away in the middle, try again.
            if (writeAll(socket.get(), frame))
                return readAck(socket.get(), timing.ackTimeout) ? HandoverResult::Acknowledged
                                                                : HandoverResult::Sent;
        }
        // Nobody listens (yet). The first instance may still be starting, or
        // it may have ended: then this start becomes the first.
        if (lock.tryLock(0))
            return HandoverResult::BecameFirst;
        if (retryDeadline.hasExpired())
            return HandoverResult::NoInstance;
        QThread::msleep(static_cast<unsigned long>(timing.retryInterval.count()));
    }
}

HandoverReply::HandoverReply(SocketHandle socket, QObject* parent)
    : QObject(parent)
    , socket_(std::move(socket))
    , notifier_(new QSocketNotifier(socket_.get(), QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &HandoverReply::readAvailable);
}

HandoverReply::~HandoverReply() {
    notifier_->setEnabled(false);
}

void HandoverReply::readAvailable() {
    for (;;) {
        char chunk[ReadChunk];
        const ssize_t got = ::recv(socket_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0) {
            // The peer went away (or the connection broke).
            close();
            return;
        }
        // One hand-over per connection: whatever follows is ignored.
        if (!complete_)
            buffer_.append(chunk, got);
    }
    if (complete_)
        return;
    qint32 tag = 0;
    QStringList paths;
    qsizetype consumed = 0;
    switch (DecodeHandover(buffer_, &tag, &paths, &consumed)) {
    case HandoverDecode::Incomplete:
        return;
    case HandoverDecode::Invalid:
        close();
        return;
    case HandoverDecode::Complete:
        complete_ = true;
        buffer_.clear();
        emit received(tag, paths);
        return;
    }
}

void HandoverReply::acknowledge() {
    if (!isConnected())
        return;
    ::send(socket_.get(), &HandoverAck, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    close();
}

void HandoverReply::close() {
    notifier_->setEnabled(false);
    socket_.reset();
    buffer_.clear();
    deleteLater();
}

HandoverServer::HandoverServer(QObject* parent)
    : QObject(parent) {}

HandoverServer::~HandoverServer() {
    close();
}

bool HandoverServer::listen(const QString& folder) {
    close();
    const QByteArray path = QFile::encodeName(HandoverSocketPath(folder));
    sockaddr_un address;
    if (!socketAddress(path, &address)) {
        error_ = QStringLiteral("HandoverServer::listen: name error");
        return false;
    }
    SocketHandle listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid()) {
        error_ = systemError("HandoverServer::listen", errno);
        return false;
    }
    // The socket is made in a folder of its own (0700), made user-only there
    // and then moved into place, so that it is never reachable with wider
    // rights. A socket left by an instance that ended is replaced by it.
    QByteArray scratch = path + ".XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        error_ = systemError("HandoverServer::listen", errno);
        return false;
    }
    const QByteArray made = scratch + "/s";
    sockaddr_un madeAddress;
    bool placed = false;
    if (!socketAddress(made, &madeAddress))
        errno = ENAMETOOLONG;
    else
        placed = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&madeAddress),
                        sizeof madeAddress) == 0 &&
                 ::chmod(made.constData(), S_IRWXU) == 0 && ::listen(listener.get(), ListenBacklog) == 0 &&
                 ::rename(made.constData(), path.constData()) == 0;
    const int code = errno;
    ::unlink(made.constData());
    ::rmdir(scratch.constData());
    if (!placed) {
        error_ = systemError("HandoverServer::listen", code);
        return false;
    }
    listener_ = std::move(listener);
    socketPath_ = path;
    notifier_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HandoverServer::accept);
    error_.clear();
    return true;
}

QString HandoverServer::errorString() const {
    return error_;
}

bool HandoverServer::isListening() const {
    return listener_.valid();
}

void HandoverServer::acknowledge(HandoverReply* reply) {
    if (reply)
        reply->acknowledge();
}

void HandoverServer::close() {
    if (!listener_.valid())
        return;
    delete std::exchange(notifier_, nullptr);
    listener_.reset();
    // The socket file goes with the server.
    ::unlink(socketPath_.constData());
    socketPath_.clear();
}

void HandoverServer::accept() {
    for (;;) {
        SocketHandle socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto* reply = new HandoverReply(std::move(socket), this);
        connect(reply, &HandoverReply::received, this,
                [this, reply](qint32 tag, const QStringList& paths) { emit handover(tag, paths, reply); });
    }
}
