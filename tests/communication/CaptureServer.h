#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>

// A loopback HTTP peer that keeps every request exactly as it came (header lines in order, body) and
// answers as the test tells it: with a reply body, never (held), by closing the connection, with a chunked
// body that starts and then stops coming (partial), or with a chunked body that never ends (endless: it
// is written as fast as the peer reads, until the peer goes away).
class CaptureServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour { Answer, Hold, Close, Partial, Endless };

    struct Request {
        QByteArray method, path;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };

    CaptureServer();
    QString url() const;

    // What the next requests get, in order; when the list is used up, every request gets the default.
    void queue(Behaviour behaviour, const QByteArray& reply = {});
    void setDefault(Behaviour behaviour, const QByteArray& reply = {});
    // A peer that answers by what was asked: when the queue is used up, a request the responder has
    // a reply for gets it, any other the default.
    using Responder = std::function<std::optional<QByteArray>(const Request& request)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    QList<Request> requests;
    // Body bytes written by endless answers; whether a peer left in the middle of one.
    qint64 endlessBytes = 0;
    bool endlessLeft = false;
    // Whether everything answered so far has left this side.
    bool allWritten() const;

signals:
    void received();

private:
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);
    QPair<Behaviour, QByteArray> replyTo(const Request& request);
    void writeEndless(QTcpSocket* socket);

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QList<QPair<Behaviour, QByteArray>> m_queue;
    QPair<Behaviour, QByteArray> m_default{Behaviour::Hold, {}};
    Responder m_responder;
};
