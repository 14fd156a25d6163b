// One running Folioquell per user and settings file, reached over a local socket in the runtime folder.
// The lock beside the socket decides which process runs; the socket carries the file names of later starts.
#include "core/shell/instance_link.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kMagic = 0x46514f50; // "FQOP"
constexpr qint32 kVersion = 1;
// A start hands over a file manager's selection; anything larger is not from one.
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
constexpr char kAck = 'K';

// Only a process of the same user may hand files over (the runtime folder is private already; this holds
// also where it is not).
bool PeerIsThisUser(const QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

} // namespace

xInstanceLink::xInstanceLink(const QString &settings_path, QObject *parent)
    : QObject(parent), path_(SocketPath(settings_path))
{
}

xInstanceLink::~xInstanceLink()
{
    if (server_)
        server_->close();
}

QString xInstanceLink::SocketPath(const QString &settings_path)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(QFileInfo(settings_path).absoluteFilePath().toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    return runtime + u"/folioquell-"_s + QString::fromLatin1(digest) + u".socket"_s;
}

bool xInstanceLink::Claim()
{
    if (claimed_)
        return true;
    lock_ = std::make_unique<QLockFile>(path_ + u".lock"_s);
    // Only a lock whose process is gone is stale, however long the running one has been up.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    claimed_ = true;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path_); // left by a run that ended without closing it
    if (!server_->listen(path_)) {
        qWarning("Folioquell: cannot listen on %s (%s); later starts open windows of their own.",
                 qPrintable(path_), qPrintable(server_->errorString()));
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, &xInstanceLink::Accept);
    return true;
}

void xInstanceLink::Accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void xInstanceLink::Read(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    quint32 magic = 0;
    qint32 version = 0;
    QStringList files;
    in >> magic >> version;
    if (in.status() == QDataStream::Ok && (magic != kMagic || version != kVersion)) {
        socket->abort();
        return;
    }
    in >> files;
    if (!in.commitTransaction())
        return; // the rest is still on its way
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit FilesHandedOver(files);
}

bool xInstanceLink::HandOver(const QStringList &files, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    QLocalSocket socket;
    // The running process may be between taking the lock and listening: try again until the deadline.
    while (true) {
        socket.connectToServer(path_);
        if (socket.waitForConnected(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000)))))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << kVersion << files;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    char ack = 0;
    return socket.read(&ack, 1) == 1 && ack == kAck;
}
