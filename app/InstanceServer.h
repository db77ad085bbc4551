#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QStringList>

class QLocalSocket;

// The running client's end of the local socket: each later launch connects, hands its arguments
// (InvocationMessage) and gets kAccepted once they were taken. A peer that sends something else is
// dropped at once; one that never finishes, when its deadline passes; past kMaxPeers at once, new peers
// wait unread until a place is free. None of them can block the client.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeerDeadlineMs = 3000;
    static constexpr int kMaxPeers = 32;
    static constexpr int kBacklog = 256;

    explicit InstanceServer(QObject* parent = nullptr);

    // Listens at path (removing a socket that a killed client left there); false with the reason.
    bool listen(const QString& path, QString* error);
    QString path() const { return m_server.fullServerName(); }
    // The peers whose message is still being read.
    int peers() const { return int(m_reading.size()); }

signals:
    // A later launch's arguments (after the options; the first is the link).
    void invoked(const QStringList& arguments);

private:
    void acceptPeers();
    void readFrom(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QStringList& arguments);
    void deadlinePassed(QLocalSocket* socket);
    void acceptLater();
    void drop(QLocalSocket* socket);

    QLocalServer m_server;
    QHash<QLocalSocket*, QByteArray> m_reading; // what each peer sent so far
};
