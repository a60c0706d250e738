#include "mainwindow/singleinstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
constexpr int ConnectWaitMs = 500;
constexpr int WriteWaitMs = 5000;

} // namespace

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
    const QString socketPath = HandoverSocketPath(folder);
    QDeadlineTimer retryDeadline(timing.retryFor);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(ConnectWaitMs)) {
            socket.write(frame);
            while (socket.bytesToWrite() > 0) {
                if (!socket.waitForBytesWritten(WriteWaitMs))
                    break;
            }
            if (socket.bytesToWrite() > 0 || socket.state() != QLocalSocket::ConnectedState) {
                // The first instance went away in the middle: try again.
                socket.abort();
            } else {
                QDeadlineTimer ackDeadline(timing.ackTimeout);
                while (socket.bytesAvailable() < 1 && !ackDeadline.hasExpired()) {
                    if (!socket.waitForReadyRead(int(std::min<qint64>(ackDeadline.remainingTime(), 1000))) &&
                        socket.state() != QLocalSocket::ConnectedState)
                        break;
                }
                char ack = 0;
                if (socket.bytesAvailable() >= 1 && socket.read(&ack, 1) == 1 && ack == HandoverAck)
                    return HandoverResult::Acknowledged;
                return HandoverResult::Sent;
            }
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

HandoverServer::HandoverServer(QObject* parent)
    : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &HandoverServer::accept);
}

HandoverServer::~HandoverServer() {
    server_.close();
}

bool HandoverServer::listen(const QString& folder) {
    const QString path = HandoverSocketPath(folder);
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

QString HandoverServer::errorString() const {
    return server_.errorString();
}

bool HandoverServer::isListening() const {
    return server_.isListening();
}

void HandoverServer::acknowledge(QLocalSocket* reply) {
    if (!reply || reply->state() != QLocalSocket::ConnectedState)
        return;
    reply->write(&HandoverAck, 1);
    reply->flush();
    reply->disconnectFromServer();
}

void HandoverServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void HandoverServer::readFrom(QLocalSocket* socket) {
    QByteArray buffer = socket->property("handoverBuffer").toByteArray();
    buffer.append(socket->readAll());
    qint32 tag = 0;
    QStringList paths;
    qsizetype consumed = 0;
    switch (DecodeHandover(buffer, &tag, &paths, &consumed)) {
    case HandoverDecode::Incomplete:
        socket->setProperty("handoverBuffer", buffer);
        return;
    case HandoverDecode::Invalid:
        socket->setProperty("handoverBuffer", QVariant());
        socket->abort();
        return;
    case HandoverDecode::Complete:
        // One hand-over per connection: whatever follows is ignored.
        socket->setProperty("handoverBuffer", QVariant());
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        emit handover(tag, paths, socket);
        return;
    }
}
