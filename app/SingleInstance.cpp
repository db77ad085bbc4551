#include "SingleInstance.h"

#include "InstanceServer.h"
#include "InvocationMessage.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A socket descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready > 0)
            return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A local connect completes or fails at once (ECONNREFUSED: no one listens, a stale socket; ENOENT: no
// socket); while the client's queue of connections is full it is tried again until the deadline.
bool connectTo(int fd, const sockaddr_un& address, const QDeadlineTimer& deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return true;
        if (errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired()) {
            errno = ETIMEDOUT;
            return false;
        }
        ::usleep(5000);
    }
}

bool sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& dataDir) : m_path(socketPathFor(dataDir)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPathFor(const QString& dataDir) {
    // The same folder by any path is the same client.
    const QDir dir(dataDir);
    const QString canonical = dir.canonicalPath();
    const QByteArray folder = (canonical.isEmpty() ? dir.absolutePath() : canonical).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/merovantv-") +
           QString::fromLatin1(digest);
}

QString SingleInstance::linksSocketPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/merovantv-links");
}

SingleInstance::HandOff SingleInstance::handOff(const QString& path, const QStringList& arguments,
                                                int waitMs) {
    const QByteArray message = InvocationMessage::encode(arguments);
    if (message.isEmpty())
        return HandOff::TooLong;
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.size() >= qsizetype(sizeof(address.sun_path)))
        return HandOff::NoClient;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));

    Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (socket.fd < 0)
        return HandOff::NoClient;
    const QDeadlineTimer deadline(waitMs);
    if (!connectTo(socket.fd, address, deadline)) {
        if (errno != ECONNREFUSED && errno != ENOENT && errno != ENOTSOCK)
            return HandOff::NoAnswer;
        return InstanceServer::occupiedByOther(path) ? HandOff::NotASocket : HandOff::NoClient;
    }
    if (!sendAll(socket.fd, message, deadline))
        return HandOff::NoAnswer;
    while (waitFor(socket.fd, POLLIN, deadline)) {
        char answer = 0;
        const ssize_t n = ::recv(socket.fd, &answer, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return n == 1 && answer == InvocationMessage::kAccepted ? HandOff::Accepted : HandOff::NoAnswer;
    }
    return HandOff::NoAnswer;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments, QString* error) {
    // Only the first argument is the link: when all of them are too many to hand over, it goes alone.
    const QStringList invocation =
        InvocationMessage::encode(arguments).isEmpty() ? arguments.mid(0, 1) : arguments;
    // A running client is reached without the lock, so that a burst of launches does not queue on it.
    HandOff handed = handOff(m_path, invocation, kAnswerWaitMs);
    if (handed == HandOff::NoClient && m_linkFallback && !invocation.isEmpty() &&
        handOff(linksSocketPath(), invocation, kAnswerWaitMs) == HandOff::Accepted)
        return Claim::HandedOver;
    if (handed == HandOff::NoClient) {
        m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
        // A lock whose owner is gone is taken over at once; a live owner is starting and will listen.
        if (!m_lock->tryLock(kLockWaitMs)) {
            *error = QStringLiteral("another merovantv is starting with this data folder and does not "
                                    "finish (lock %1)")
                         .arg(m_lock->fileName());
            m_lock.reset();
            return Claim::Failed;
        }
        handed = handOff(m_path, invocation, kAnswerWaitMs);
        if (handed == HandOff::NoClient)
            return Claim::Primary;
        m_lock.reset();
    }
    switch (handed) {
    case HandOff::Accepted:
        return Claim::HandedOver;
    case HandOff::NoAnswer:
        *error = QStringLiteral("the running merovantv (%1) did not take the invocation").arg(m_path);
        break;
    case HandOff::TooLong:
        *error = QStringLiteral("the arguments are too long to hand to the running merovantv");
        break;
    case HandOff::NotASocket:
        *error = QStringLiteral("%1 is in the way of this data folder's instance socket: it is not a socket, "
                                "so the client cannot make sure it runs only once there; remove it")
                     .arg(m_path);
        break;
    case HandOff::NoClient:
        break;
    }
    return Claim::Failed;
}

// A client that answers there keeps the socket: a connection that sends nothing is only dropped.
InstanceServer* SingleInstance::listenForLinks(QObject* parent) {
    const QString path = linksSocketPath();
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.size() >= qsizetype(sizeof(address.sun_path)))
        return nullptr;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    Descriptor probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (probe.fd < 0 ||
        ::connect(probe.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return nullptr;
    auto* server = new InstanceServer(parent);
    QString error;
    if (server->listen(path, &error))
        return server;
    delete server;
    return nullptr;
}

InstanceServer* SingleInstance::listen(QObject* parent, QString* error) {
    auto* server = new InstanceServer(parent);
    const bool listening = server->listen(m_path, error);
    m_lock.reset();
    if (listening)
        return server;
    delete server;
    return nullptr;
}
