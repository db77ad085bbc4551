#include "InstanceServer.h"

#include "InvocationMessage.h"
#include "platform/time/TimeSource.h"

#include <QFile>
#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/stat.h>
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

// The peers still being read go with the server, and as they close they must no longer reach it.
InstanceServer::~InstanceServer() {
    for (QLocalSocket* socket : m_reading.keys())
        socket->disconnect(this);
}

bool InstanceServer::occupiedByOther(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISSOCK(status.st_mode);
}

bool InstanceServer::listen(const QString& path, QString* error) {
    // Only this user may hand invocations to the client.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setListenBacklogSize(kBacklog);
    // Listening with an access option puts the new socket in place by renaming it over the path, which
    // would replace whatever file is there.
    if (occupiedByOther(path)) {
        *error = QStringLiteral("%1 is not a socket").arg(path);
        return false;
    }
    if (m_server.listen(path))
        return true;
    // The caller holds the instance lock: a socket at the path was left by a client that is gone.
    QLocalServer::removeServer(path);
    if (m_server.listen(path))
        return true;
    *error = m_server.errorString();
    return false;
}

// Every waiting peer is taken at once, so that the queue of connections a launch waits in never fills.
// A launch sends its message as it connects and is read when taken or at its first bytes, long before
// kMaxPeers newer peers could push it out.
void InstanceServer::acceptPeers() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_reading.size() >= kMaxPeers)
            dropLongestIdle();
        startReading(socket);
    }
}

void InstanceServer::startReading(QLocalSocket* socket) {
    m_reading.insert(socket, Peer{QByteArray(), ++m_heardTurn});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    TimeSource::instance().callLater(socket, kPeerDeadlineMs, [this, socket] { deadlinePassed(socket); });
    readFrom(socket);
}

void InstanceServer::dropLongestIdle() {
    auto longest = m_reading.begin();
    for (auto it = m_reading.begin(); it != m_reading.end(); ++it)
        if (it->heardAt < longest->heardAt)
            longest = it;
    if (longest != m_reading.end())
        drop(longest.key());
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    auto it = m_reading.find(socket);
    if (it == m_reading.end())
        return;
    const QByteArray bytes = socket->readAll();
    if (bytes.isEmpty())
        return;
    it->received.append(bytes);
    it->heardAt = ++m_heardTurn;
    QStringList arguments;
    switch (InvocationMessage::decode(it->received, &arguments)) {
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
}
