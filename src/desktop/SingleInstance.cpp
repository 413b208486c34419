/*
 * Lets one process per data directory own the window. The first takes the directory's window lock
 * and listens on a local socket named from the directory; a later start connects and sends a show
 * request. Each accepted connection calls the raise callback once.
 */
#include "desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace tessaro::desktop {

namespace {

// The socket's name: one per data directory, the same for every process
// that names that directory.
QString socketName(const std::filesystem::path& dataDir)
{
    // The absolute, normalised path makes different spellings of one directory give one name; its
    // SHA-256 hex, cut to 24 characters, keeps the name short.
    const std::string path = std::filesystem::absolute(dataDir).lexically_normal().string();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("tessaro-") + QString::fromLatin1(digest);
}

void askFirstToShow(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    // With no listener within 2 s the request is dropped without a word.
    if (!socket.waitForConnected(2000))
        return;
    socket.write("show\n");
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
}

} // namespace

SingleInstance::SingleInstance(const std::filesystem::path& dataDir, QObject* parent)
    : QObject(parent), lock_(platform::DataDirectoryLock::tryTake(dataDir, platform::DataDirectoryLock::WindowRole))
{
    const QString name = socketName(dataDir);
    if (!lock_) {
        askFirstToShow(name);
        return;
    }
    server_ = new QLocalServer(this);
    // Only the same user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A name left by a program that was killed: the lock says none runs.
    QLocalServer::removeServer(name);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            // Nothing is read from the socket: any connection counts as a show request, and the
            // socket deletes itself once the peer disconnects.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (raise_)
                raise_();
        }
    });
}

void SingleInstance::release()
{
    if (server_)
        server_->close();
    lock_.reset();
}

} // namespace tessaro::desktop
