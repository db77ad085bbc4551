#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QStringList>

class QLocalSocket;

// The running client's end of the local socket: each later launch connects, hands its arguments
// (InvocationMessage) and gets kAccepted once they were taken. A peer that sends something else is
// dropped at once; one that never finishes, when its deadline passes. Past kMaxPeers at once, the peer
// heard from longest ago makes room for the new one: a launch sends its whole message as it connects,
// so idle peers, however many, cannot keep it out. None of them can block the client.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeerDeadlineMs = 3000;
    // As many as a burst of launches on a busy machine may hold connected before their messages come in
    // (a launch connects, then writes), and still a small share of the descriptors a process has.
    static constexpr int kMaxPeers = 256;
    static constexpr int kBacklog = 256;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at path (removing a socket that a killed client left there); false with the reason, also
    // when something other than a socket is at path.
    bool listen(const QString& path, QString* error);
    // Whether path holds a file that is not a socket (a folder, a plain file, a link): then no client
    // can listen there, and taking the path over would delete what someone put there.
    static bool occupiedByOther(const QString& path);
    QString path() const { return m_server.fullServerName(); }
    // The peers whose message is still being read.
    int peers() const { return int(m_reading.size()); }

signals:
    // A later launch's arguments (after the options; the first is the link).
    void invoked(const QStringList& arguments);

private:
    struct Peer {
        QByteArray received; // what the peer sent so far
        quint64 heardAt = 0; // when it last sent something, in turns of heardTurn
    };

    void acceptPeers();
    void startReading(QLocalSocket* socket);
    void dropLongestIdle();
    void readFrom(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QStringList& arguments);
    void deadlinePassed(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    QLocalServer m_server;
    QHash<QLocalSocket*, Peer> m_reading;
    quint64 m_heardTurn = 0; // counts what the peers sent, to order them by when they were last heard
};
