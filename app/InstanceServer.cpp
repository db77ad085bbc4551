#include "InstanceServer.h"

#include "InvocationMessage.h"
#include "platform/time/TimeSource.h"

#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Only this user's launches may hand links to the client (the runtime folder keeps others out too).
bool sameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}
} // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptPeers);
}

bool InstanceServer::listen(const QString& path, QString* error) {
    // Only this user may hand invocations to the client.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setListenBacklogSize(kBacklog);
    if (m_server.listen(path))
        return true;
    // The caller holds the instance lock: whatever is at the path was left by a client that is gone.
    QLocalServer::removeServer(path);
    if (m_server.listen(path))
        return true;
    *error = m_server.errorString();
    return false;
}

// Peers past kMaxPeers wait their turn in the queue of connections, unread.
void InstanceServer::acceptPeers() {
    while (m_reading.size() < kMaxPeers) {
        QLocalSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            return;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_reading.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        TimeSource::instance().callLater(socket, kPeerDeadlineMs, [this, socket] { deadlinePassed(socket); });
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    auto it = m_reading.find(socket);
    if (it == m_reading.end())
        return;
    it->append(socket->readAll());
    QStringList arguments;
    switch (InvocationMessage::decode(*it, &arguments)) {
    case InvocationMessage::State::Incomplete:
        return;
    case InvocationMessage::State::Invalid:
        drop(socket);
        return;
    case InvocationMessage::State::Complete:
        answer(socket, arguments);
        return;
    }
}

// The peer learns its invocation was taken before the client acts on it, so it can leave at once.
void InstanceServer::answer(QLocalSocket* socket, const QStringList& arguments) {
    m_reading.remove(socket);
    socket->disconnect(this);
    socket->write(QByteArray(1, InvocationMessage::kAccepted));
    socket->disconnectFromServer();
    acceptLater();
    emit invoked(arguments);
}

void InstanceServer::deadlinePassed(QLocalSocket* socket) {
    if (m_reading.contains(socket))
        drop(socket);
    else
        socket->abort(); // answered, but the peer never read the answer
}

void InstanceServer::drop(QLocalSocket* socket) {
    if (!m_reading.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    acceptLater();
}

void InstanceServer::acceptLater() {
    TimeSource::instance().callLater(this, 0, [this] { acceptPeers(); });
}
