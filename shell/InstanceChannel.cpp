/*
 * The lock and socket name is a hash of the user id and the program path. CheckInstance either
 * takes the lock file and starts a local server, or sends this start's file to the copy that holds
 * it. Each request is framed as a 4-byte length followed by a QDataStream body, which holds a flag
 * and the name as text or as bytes. On the listening side, each socket keeps its partial frame
 * between reads. Decoded requests wait in pending until SetInstanceWindow installs the handlers.
 */
#include "shell/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>

#include <filesystem>

#include "common/Paths.h"

namespace {
// This is the wait for a single connect, write or disconnect step. The overall connect budget is
// the separate connectMs argument.
constexpr int kConnectMs = 1000;
// This caps the body length at 1 MiB. A larger length prefix is taken as foreign data.
constexpr quint32 kMaxRequest = 1 << 20;
// The request's first byte: 0 no file, 1 the name as text, 2 the name as bytes.
constexpr quint8 kNoFile = 0;
constexpr quint8 kFileText = 1;
constexpr quint8 kFileBytes = 2;
}  // namespace

// The lock file lies in the temporary folder and is named after the socket, with a .lock suffix.
InstanceChannel::InstanceChannel(const QString& programPath, QObject* parent)
    : QObject(parent), name(NameFor(programPath)) {
    lockPath = QDir(QDir::tempPath()).filePath(name + ".lock");
}

// Destroying the channel gives up the socket and the lock.
InstanceChannel::~InstanceChannel() { ReleaseInstance(); }

// canonicalFilePath is empty when the file does not exist, so the absolute path is used instead.
// The key is the user id, a newline, and the path as UTF-8. Only the first 20 hex digits of its
// SHA-1 are kept, after a fixed prefix.
QString InstanceChannel::NameFor(const QString& programPath) {
    QString path = QFileInfo(programPath).canonicalFilePath();
    if (path.isEmpty()) path = QFileInfo(programPath).absoluteFilePath();
    const QByteArray key = QString::number(getuid()).toUtf8() + '\n' + path.toUtf8();
    return QStringLiteral("orvik-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
}

// The body is a flag byte plus either a QString or a QByteArray. A request with no file still
// carries an empty QString. The text form is used when DisplayedPath returns the bytes unchanged.
QByteArray InstanceChannel::EncodeRequest(bool hasFile, const QByteArray& path) {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        // The stream version is pinned here and in DecodeRequest so that both sides serialize
        // strings and byte arrays the same way.
        out.setVersion(QDataStream::Qt_6_0);
        const std::string bytes = path.toStdString();
        if (!hasFile)
            out << kNoFile << QString();
        else if (DisplayedPath(bytes) == bytes)
            out << kFileText << QString::fromUtf8(path);
        else
            out << kFileBytes << path;
    }
    // The body's stream ends with its scope above, so body.size() is final here. The length goes
    // first as a big-endian quint32, which is the QDataStream default.
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(body.size());
    frame.append(body);
    return frame;
}

// The buffer is left untouched until the 4-byte length and the whole body have arrived. For
// example, with 14 bytes buffered and a size of 10, the 10-byte body is taken and the buffer is
// left empty. A malformed body is still consumed but returns false.
bool InstanceChannel::DecodeRequest(QByteArray& buffer, bool& hasFile, QByteArray& path) {
    if (buffer.size() < 4) return false;
    quint32 size = 0;
    {
        QDataStream in(buffer.left(4));
        in >> size;
    }
    // Clearing the buffer also drops anything buffered after the bad prefix.
    if (size > kMaxRequest) {  // not one of ours: drop it
        buffer.clear();
        return false;
    }
    if (buffer.size() < qsizetype(4 + size)) return false;
    const QByteArray body = buffer.mid(4, size);
    buffer.remove(0, 4 + size);
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    quint8 flag = 0;
    in >> flag;
    QByteArray name;
    if (flag == kFileBytes) {
        in >> name;
    } else {
        QString text;
        in >> text;
        // Flag 0, or any unknown flag, leaves name empty, so the request only activates the
        // window.
        if (flag == kFileText) name = text.toUtf8();
    }
    if (in.status() != QDataStream::Ok) return false;
    // Because hasFile comes from the name itself, a text request with an empty string also counts
    // as having no file.
    hasFile = !name.isEmpty();
    path = name;
    return true;
}

// Each attempt waits up to kConnectMs, then pauses 50 ms, until connectMs has passed. With the
// default of 5000, attempts run for about five seconds. True means a connection was made and the
// frame was handed to the socket.
bool InstanceChannel::Send(const QString& serverName, bool hasFile, const QByteArray& path, int connectMs) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // The first copy takes the lock before it listens, so its socket may not
    // be there yet: keep trying for a while.
    for (;;) {
        socket.connectToServer(serverName);
        if (socket.waitForConnected(kConnectMs)) break;
        socket.abort();
        if (clock.elapsed() >= connectMs) return false;
        QThread::msleep(50);
    }
    socket.write(EncodeRequest(hasFile, path));
    socket.flush();
    // Pending bytes are drained, with each wait bounded by kConnectMs. The loop stops once nothing
    // is left or a wait fails.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kConnectMs)) {
    }
    socket.disconnectFromServer();
    // Waiting for the disconnect gives the peer time to take the bytes before this process ends.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
    return true;
}

// A relative name is resolved against this start's working folder, because the first copy's folder
// may differ. lexically_normal drops "." and ".." without touching the disk. For example,
// a/../t.psn under /home/u becomes /home/u/t.psn.
bool InstanceChannel::CheckInstance(const QByteArray& file, const QByteArray& workingDir, int connectMs) {
    const bool hasFile = !file.isEmpty();
    QByteArray path;
    if (hasFile) {
        const std::filesystem::path name(file.toStdString());
        path = QByteArray::fromStdString(
            (name.is_absolute() ? name : std::filesystem::path(workingDir.toStdString()) / name)
                .lexically_normal()
                .string());
    }
    // There are at most three rounds of either taking the lock or handing the request over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto candidate = std::make_unique<QLockFile>(lockPath);
        // Only a lock whose owner process is gone counts as stale, never an old one.
        candidate->setStaleLockTime(0);
        if (candidate->tryLock(0)) {
            // First copy. A socket file left by a crashed copy is removed.
            lock = std::move(candidate);
            // removeServer clears a leftover socket file so that listen can use the name.
            QLocalServer::removeServer(name);
            server = new QLocalServer(this);
            // UserAccessOption limits connections to the same user.
            server->setSocketOptions(QLocalServer::UserAccessOption);
            if (server->listen(name)) {
                connect(server, &QLocalServer::newConnection, this, &InstanceChannel::OnNewConnection);
            } else {
                delete server;  // runs without the channel, still the only copy
                server = nullptr;
            }
            // False is returned whether or not listen worked, so this process always continues as
            // the first copy.
            return false;
        }
        if (candidate->error() != QLockFile::LockFailedError) return false;  // no lock possible: run
        // Another copy holds the lock: hand the file over and end.
        if (Send(name, hasFile, path, connectMs)) return true;
        // The holder does not answer; it may have just ended: try the lock again.
    }
    return true;  // a copy holds the lock but never answered: end quietly
}

// Every pending connection is taken. The call to OnReadable right away picks up data that arrived
// before readyRead was connected. On disconnect, the last bytes are read before the socket is
// deleted.
void InstanceChannel::OnNewConnection() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            OnReadable(socket);
            socket->deleteLater();
        });
        OnReadable(socket);
    }
}

// A partial frame is stored in the socket's own property between calls, so each connection keeps
// its own remainder. Several frames in one read are all delivered, in order.
void InstanceChannel::OnReadable(QLocalSocket* socket) {
    QByteArray buffer = socket->property("orvikBuffer").toByteArray();
    buffer.append(socket->readAll());
    bool hasFile = false;
    QByteArray path;
    while (DecodeRequest(buffer, hasFile, path)) Deliver(hasFile, path);
    socket->setProperty("orvikBuffer", buffer);
}

// Before SetInstanceWindow is called, requests are queued in arrival order. Afterwards, each one
// activates the window first and then opens its file, if it has one.
void InstanceChannel::Deliver(bool hasFile, const QByteArray& path) {
    if (!ready) {
        pending.append({hasFile, path});
        return;
    }
    if (onActivate) onActivate();
    if (hasFile && onOpen) onOpen(path);
}

// ready is set before the replay, so the queued requests go straight to the new handlers. A later
// call replaces the handlers, and by then pending is empty.
void InstanceChannel::SetInstanceWindow(ActivateHandler activate, OpenHandler open) {
    onActivate = std::move(activate);
    onOpen = std::move(open);
    ready = true;
    const QList<Request> queued = pending;
    pending.clear();
    for (const Request& r : queued) Deliver(r.hasFile, r.path);
}

// The server is closed before the lock is released. A second call does nothing, since both members
// are null after the first.
void InstanceChannel::ReleaseInstance() {
    if (server) {
        server->close();
        delete server;
        server = nullptr;
    }
    if (lock) {
        lock->unlock();
        lock.reset();
    }
}
