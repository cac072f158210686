#include "platform/SingleInstanceGuard.h"

#include "platform/PlatformLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr char activationMessage[] = "activate\n";

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& name, QObject* parent)
    : QObject(parent)
{
    // One instance per home folder: the runtime folder is per user already, and a user who runs
    // the application with another home (a test, a second profile) gets a separate instance.
    const QByteArray home = QDir::homePath().toUtf8();
    const QString suffix = QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16));
    const QDir folder(runtimeFolder());
    m_lockPath = folder.filePath(QStringLiteral("%1-%2.lock").arg(name, suffix));
    m_serverName = folder.filePath(QStringLiteral("%1-%2.socket").arg(name, suffix));
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstanceGuard::claim()
{
    if (m_lock && m_lock->isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error == QLockFile::LockFailedError) {
            notifyRunningInstance();
            return false;
        }
        // The runtime folder cannot hold the lock: run rather than refuse to start.
        qCWarning(lcPlatform) << "Single instance: the lock file" << m_lockPath << "cannot be written; starting without the check";
        return true;
    }

    // The lock is ours, so a socket left at the name belongs to an instance that died.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName))
        qCWarning(lcPlatform) << "Single instance: cannot listen at" << m_serverName << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate"))
                    emit activationRequested();
            });
        }
    });
    return true;
}

void SingleInstanceGuard::notifyRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // The process ends right after this; a short wait does not hold up any screen.
    if (!socket.waitForConnected(1000))
        return;
    socket.write(activationMessage);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

#include "moc_SingleInstanceGuard.cpp"
