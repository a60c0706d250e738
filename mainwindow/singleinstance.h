#pragma once

// One running KALDRO per user. The first instance holds a lock file
// ("KALDROMutex") and, once its window is up, listens on a Unix-domain
// stream socket ("KALDROCommonMemory", user-only), both in the user's runtime
// folder. A later start finds the lock taken, sends its paths through the
// socket and ends; the first instance opens them and acknowledges.
//
// A hand-over is one frame: a quint32 byte count of the rest, then (in
// QDataStream form) the qint32 tag HandoverTag and the list of paths, each
// path with its own length, so any character (line breaks too) survives.
// The reply is one byte, HandoverAck, sent after the paths were opened.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <utility>

class QLockFile;
class QSocketNotifier;

inline constexpr qint32 HandoverTag = -1;
inline constexpr char HandoverAck = 1;
// A frame larger than this is refused (no honest list of paths is).
inline constexpr quint32 HandoverMaxFrame = 64u * 1024u * 1024u;

// The user's runtime folder: $XDG_RUNTIME_DIR, else Qt's private per-user
// folder (created with mode 0700).
QString SingleInstanceFolder();
// The lock file and the socket inside `folder`.
QString SingleInstanceLockPath(const QString& folder);
QString HandoverSocketPath(const QString& folder);

// A command-line argument as a path that stays valid in another process:
// absolute (against the current folder) and cleaned, without a trailing "/"
// (the root stays "/"). An empty argument stays empty.
QString HandoverAbsolutePath(const QString& argument);

// The frame of a hand-over.
QByteArray EncodeHandover(qint32 tag, const QStringList& paths);

enum class HandoverDecode {
    Incomplete, // more bytes are needed
    Complete,   // one frame was read; *consumed bytes belong to it
    Invalid,    // not a hand-over: drop the connection
};
HandoverDecode DecodeHandover(const QByteArray& buffer, qint32* tag, QStringList* paths, qsizetype* consumed);

enum class HandoverResult {
    Acknowledged, // the first instance opened the paths
    Sent,         // sent, but no acknowledgement came in time
    BecameFirst,  // no instance runs any more: this one now holds the lock
    NoInstance,   // nobody took the paths within the retry time
};

struct HandoverTiming {
    // How long a start that finds the lock taken keeps trying to reach the
    // first instance (it may still be starting).
    std::chrono::milliseconds retryFor{5000};
    std::chrono::milliseconds retryInterval{100};
    // How long the sender waits for the acknowledgement.
    std::chrono::milliseconds ackTimeout{60000};
};

// The sender's side: hands `paths` to the running instance, retrying while
// it cannot be reached. When the lock becomes free meanwhile, `lock` is
// taken and BecameFirst returned. Blocking; needs no event loop.
HandoverResult SendHandover(const QString& folder, const QStringList& paths, QLockFile& lock,
                            const HandoverTiming& timing = {});

// Owns a socket's file descriptor.
class SocketHandle {
public:
    explicit SocketHandle(int fd = -1)
        : fd_(fd) {}
    SocketHandle(SocketHandle&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    ~SocketHandle() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset();

private:
    int fd_;
};

// One connection of a later start, on the first instance's side: it reads
// the frame, is handed on with the paths, and sends the acknowledgement when
// told. It closes and deletes itself (later, from the event loop) when the
// peer goes away, when the bytes are not a hand-over, and once it has
// acknowledged.
class HandoverReply : public QObject {
    Q_OBJECT
public:
    HandoverReply(SocketHandle socket, QObject* parent);
    ~HandoverReply() override;

    bool isConnected() const { return socket_.valid(); }
    // Closes the connection without the acknowledgement: the sender learns
    // that its paths were not opened.
    void close();

signals:
    void received(qint32 tag, const QStringList& paths);

private:
    friend class HandoverServer;
    void readAvailable();
    void acknowledge();

    SocketHandle socket_;
    QSocketNotifier* notifier_;
    QByteArray buffer_;
    bool complete_ = false;
};

// The first instance's side: accepts hand-overs and reports each complete
// one. The receiver calls acknowledge() with the reply once it has opened
// the paths (a reply whose peer went away meanwhile is ignored).
class HandoverServer : public QObject {
    Q_OBJECT
public:
    explicit HandoverServer(QObject* parent = nullptr);
    ~HandoverServer() override;

    // Listens in `folder`, user-only. A socket left by an instance that
    // ended is removed first: the caller holds the lock.
    bool listen(const QString& folder);
    QString errorString() const;
    bool isListening() const;

    static void acknowledge(HandoverReply* reply);

signals:
    void handover(qint32 tag, const QStringList& paths, HandoverReply* reply);

private:
    void close();
    void accept();

    SocketHandle listener_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray socketPath_;
    QString error_;
};
