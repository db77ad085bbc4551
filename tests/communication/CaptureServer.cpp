/*
 * Plays a scripted HTTP peer on its own event loop. Bytes gather per socket in m_buffers, readFrom
 * cuts whole requests out of them, and respond sends whatever replyTo picks. A request takes its
 * reply as soon as it is complete, so the script must be set before the client sends.
 */
#include "CaptureServer.h"

// The first match wins, in any letter case. An absent header and an empty one both give an empty
// array.
QByteArray CaptureServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

CaptureServer::CaptureServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // m_server has no QObject parent, so without this allWritten() would not find the
            // sockets among the children of this object.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (socket->property("endless").toBool())
                    endlessLeft = true;
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QString CaptureServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/sistema/backend").arg(m_server.serverPort());
}

void CaptureServer::queue(Behaviour behaviour, const QByteArray& reply) {
    m_queue.append({behaviour, reply});
}

void CaptureServer::setDefault(Behaviour behaviour, const QByteArray& reply) {
    m_default = {behaviour, reply};
}

// Gathers bytes until one whole request (header block and Content-Length bytes) is in.
void CaptureServer::readFrom(QTcpSocket* socket) {
    // This reference is held across respond() and received(), so nothing reached from there may
    // remove the socket's entry.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // Without the header this is 0 and the body is empty. With end at 100 and a length of 20,
        // the request needs 124 bytes; until then the buffer stays untouched and is parsed again
        // on the next read.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Bytes of a following request stay in the buffer for the next round of the loop.
        buffer.remove(0, end + 4 + length);
        requests.append(request);
        respond(socket, request);
        emit received();
    }
}

QPair<CaptureServer::Behaviour, QByteArray> CaptureServer::replyTo(const Request& request) {
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    if (m_responder)
        if (std::optional<QByteArray> reply = m_responder(request))
            return {Behaviour::Answer, *reply};
    return m_default;
}

void CaptureServer::respond(QTcpSocket* socket, const Request& request) {
    const QPair<Behaviour, QByteArray> what = replyTo(request);
    switch (what.first) {
    case Behaviour::Answer:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(what.second.size()) + "\r\n\r\n" + what.second);
        break;
    case Behaviour::Close:
        // A reply cut short: the transport fails for this try (a request that got no reply at all
        // would be sent again by the HTTP client itself).
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut");
        socket->flush();
        // Later, so that the buffer being read stays valid.
        QMetaObject::invokeMethod(socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
        break;
    case Behaviour::Hold:
        break;
    // The size is in hex, so 26 bytes are announced as "1a". The reply must not be empty: a chunk
    // of size 0 would end the body.
    case Behaviour::Partial:
        socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      QByteArray::number(what.second.size(), 16) + "\r\n" + what.second + "\r\n");
        break;
    case Behaviour::Endless:
        socket->setProperty("endless", true);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: "
                      "chunked\r\n\r\n");
        // The direct call below fills the socket first; after that, each bytesWritten tops it up.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { writeEndless(socket); });
        writeEndless(socket);
        break;
    }
}

// Keeps a few chunks waiting in the socket, so that the body comes as fast as the peer takes it.
void CaptureServer::writeEndless(QTcpSocket* socket) {
    static const QByteArray chunk = [] {
        const QByteArray data(256 * 1024, 'x');
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }();
    // write() only queues, so without the limit of four chunks (about 1 MiB) this loop would not
    // return while the peer is connected.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size()) {
        socket->write(chunk);
        // Counts body bytes when they are queued, without the chunk framing.
        endlessBytes += 256 * 1024;
    }
}

bool CaptureServer::allWritten() const {
    for (const QTcpSocket* socket : findChildren<QTcpSocket*>())
        if (socket->bytesToWrite() > 0)
            return false;
    return true;
}
