/*
 * Decides at start whether this process is the one instance for a data folder, using a lock file
 * and a local socket whose path comes from a hash of the folder's absolute path. The first process
 * holds the lock and listens; a later one connects, writes its arguments as NUL-ended UTF-8 texts
 * and closes. The first process buffers each connection's bytes in received_ until it disconnects,
 * then emits startedAgain for an empty hand-over or callbackReceived for each argument in the
 * callback scheme.
 */
#include "app/shell/SingleInstance.h"

#include "core/support/Logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;

PELLANS_LOG(lcInstance, "instance")

namespace pellans::shell {

namespace {

// A hand-over is a few arguments; anything larger is not one of ours.
constexpr qsizetype maxHandOverBytes = 64 * 1024;
// A start that finds the lock taken waits this long for the first instance to listen.
constexpr int connectAttempts = 20;
// Twenty attempts with 100 ms pauses give the first instance about two seconds to start listening
// when connecting fails at once; each connect and each write may also wait up to socketWaitMs.
constexpr int connectPauseMs = 100;
constexpr int socketWaitMs = 2000;

// Only the first 16 hex digits of the SHA-256 are used, keeping the path short; hashing the
// absolute path gives one name whether the folder was given relative or absolute.
QString socketPath(const QString& dataFolder, QString runtimeFolder) {
    if (runtimeFolder.isEmpty())
        runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray digest = QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QDir(runtimeFolder)
        .filePath(QLatin1StringView(bundleIdentifier) + u'.' +
                  QString::fromLatin1(digest.toHex().left(16)));
}

// Arguments travel as UTF-8 texts, each ended by a NUL (which no argument can hold).
QByteArray encodeArguments(const QStringList& arguments) {
    // For example ["a", "b"] encodes as a, NUL, b, NUL, four bytes; an empty list gives no bytes,
    // which the receiver reads as a start without arguments.
    QByteArray bytes;
    for (const QString& argument : arguments) {
        bytes += argument.toUtf8();
        bytes += '\0';
    }
    return bytes;
}

QStringList decodeArguments(const QByteArray& bytes) {
    QStringList arguments;
    qsizetype start = 0;
    // Each argument ends at the next NUL, so bytes "a", NUL, "b" decode to just ["a"].
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            break; // an unfinished argument is dropped
        arguments.append(QString::fromUtf8(bytes.mid(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

bool isCallback(const QString& argument) {
    // StrictMode rejects loosely formed addresses; the scheme is compared without regard to case,
    // so an uppercase scheme still counts.
    const QUrl url(argument, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1StringView(SingleInstance::callbackScheme),
                                                 Qt::CaseInsensitive) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QString runtimeFolder, QObject* parent)
    : QObject(parent)
    , serverName_(socketPath(dataFolder, std::move(runtimeFolder)))
    , lock_(serverName_ + u".lock"_s) {
    // Held for the life of the process; only a lock whose process is gone is stale.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
    server_.close();
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments) {
    // tryLock(0) does not wait; LockFailedError means another live process holds the lock, and any
    // other error means the lock could not be made at all.
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError)
            return handOver(arguments);
        // A runtime folder that cannot hold the lock should not keep Pellans from starting.
        qCWarning(lcInstance) << "Could not take the one-instance lock, so another instance"
                              << "could start:" << lock_.fileName();
        return Role::first;
    }
    // A socket left by an instance that crashed would keep the server from listening.
    QLocalServer::removeServer(serverName_);
    // UserAccessOption limits the socket to the current user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen still gives Role::first: this process runs, but later starts cannot reach
    // it.
    if (!server_.listen(serverName_)) {
        qCWarning(lcInstance) << "Could not listen for later starts, so callbacks from the"
                              << "browser cannot arrive:" << server_.errorString();
    }
    return Role::first;
}

SingleInstance::Role SingleInstance::handOver(const QStringList& arguments) {
    const QByteArray bytes = encodeArguments(arguments);
    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(connectPauseMs); // the first instance may not listen yet
        QLocalSocket socket;
        // WriteOnly, since the running instance sends nothing back.
        socket.connectToServer(serverName_, QIODevice::WriteOnly);
        if (!socket.waitForConnected(socketWaitMs))
            continue;
        socket.write(bytes);
        // With no event loop running, bytes leave only while waitForBytesWritten blocks, so the
        // loop drains everything queued; a stall of socketWaitMs fails the hand-over.
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(socketWaitMs)) {
                qCWarning(lcInstance) << "Could not hand the arguments to the running instance:"
                                      << socket.errorString();
                return Role::failed;
            }
        }
        socket.disconnectFromServer();
        return Role::handedOver;
    }
    qCWarning(lcInstance) << "Another instance runs, but it does not answer at" << serverName_;
    return Role::failed;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Each connection gets an empty buffer first, so finishConnection can tell a hand-over of
        // zero bytes from a socket already dropped.
        received_.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const auto entry = received_.find(socket);
            if (entry == received_.end())
                return;
            *entry += socket->readAll();
            // The size is checked on each read, so a sender that never closes cannot grow the
            // buffer much past 64 KiB; erasing the entry makes the later disconnected call return
            // early.
            if (entry->size() > maxHandOverBytes) {
                qCWarning(lcInstance)
                    << "Dropped a hand-over of more than" << maxHandOverBytes << "bytes";
                received_.erase(entry);
                socket->abort();
                socket->deleteLater();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { finishConnection(socket); });
        // A client that wrote and closed before this ran may already be unconnected, its
        // disconnected signal gone by, so it is finished here.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finishConnection(socket);
    }
}

void SingleInstance::finishConnection(QLocalSocket* socket) {
    const auto entry = received_.find(socket);
    if (entry == received_.end())
        return;
    // Bytes still unread at the disconnect are added before decoding.
    QByteArray bytes = std::move(*entry) + socket->readAll();
    received_.erase(entry);
    socket->deleteLater();
    // The limit is checked again because this last read did not go through readyRead.
    if (bytes.size() > maxHandOverBytes)
        return;
    // Zero bytes means a start without arguments; a single empty argument still arrives as one NUL
    // byte and does not count as one.
    if (bytes.isEmpty()) {
        Q_EMIT startedAgain();
        return;
    }
    const QStringList arguments = decodeArguments(bytes);
    // Arguments outside the callback scheme are ignored.
    for (const QString& argument : arguments) {
        if (isCallback(argument))
            Q_EMIT callbackReceived(argument);
    }
}

} // namespace pellans::shell
