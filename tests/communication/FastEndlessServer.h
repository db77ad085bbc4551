#pragma once

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A loopback HTTP peer on a thread of its own that answers one request with a chunked body that never
// ends, written as fast as the socket takes it: unlike a peer on the test's own event loop, it does not
// wait for the client to read. It stops when the client goes away or after limitBytes of body.
class FastEndlessServer {
public:
    explicit FastEndlessServer(qint64 limitBytes) : m_limit(limitBytes) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FastEndlessServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/sistema/backend").arg(m_port); }
    // Body bytes written so far; whether the answer is over (the client left or the limit was reached).
    qint64 bytesWritten() const { return m_written; }
    bool done() const { return m_done; }
    // Whether the first body bytes have gone out.
    bool started() const { return m_written > 0; }

private:
    void serve() {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer >= 0) {
            readRequest(peer);
            writeEndless(peer);
            ::close(peer);
        }
        m_done = true;
    }

    // The header block and the Content-Length bytes after it.
    static void readRequest(int peer) {
        QByteArray request;
        char buffer[4096];
        for (;;) {
            const qsizetype end = request.indexOf("\r\n\r\n");
            if (end >= 0) {
                const qsizetype at = request.toLower().indexOf("content-length:");
                const qint64 length =
                    at < 0 ? 0 : request.mid(at + 15, 20).split('\r').value(0).trimmed().toLongLong();
                if (request.size() >= end + 4 + length)
                    return;
            }
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, got);
        }
    }

    void writeEndless(int peer) {
        static const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n";
        const QByteArray data(256 * 1024, 'x');
        const QByteArray chunk = QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        if (!sendAll(peer, head))
            return;
        while (m_written < m_limit && sendAll(peer, chunk))
            m_written += data.size();
    }

    static bool sendAll(int peer, const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(peer, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    qint64 m_limit;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_written{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
