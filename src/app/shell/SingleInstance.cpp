#include "app/shell/SingleInstance.h"

#include "core/common/Log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

#include <sys/socket.h>
#include <unistd.h>

namespace quillon::app {
namespace {

constexpr qint64 kMaxMessageBytes = 64 * 1024;

bool peerIsThisUser(QLocalSocket& socket) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forwardToRunningInstance(const QStringList& urls, int timeoutMs) const {
    if (urls.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(urls.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A name left by a process that died: no one answers on it, so it can go.
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(200)) return false; // another instance is listening
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) {
            core::log::warning("[app] no URL socket: {}", server_->errorString().toStdString());
            return false;
        }
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            core::log::warning("[app] URL socket: refused a peer of another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QString url = QString::fromUtf8(socket->readLine()).trimmed();
                if (!url.isEmpty() && onURL) onURL(url);
            }
            if (socket->bytesAvailable() > kMaxMessageBytes) socket->abort();
        });
    }
}

} // namespace quillon::app
