/*
 * Carries HTTP requests and replies over a connected socket, within limits of time and size.
 * beginRequest() starts the header phase; read() hands out buffered bytes, refills through fill()
 * when the buffer is empty, and moves to the body's own limits after the blank line. A failed read
 * marks the stream as failed and not reusable, so later reads return -1 and close() drains the
 * socket first.
 */
#include "ConnectionStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::uint32_t END_OF_HEADERS = 0x0d0a0d0a; // the blank line: "\r\n\r\n"
constexpr auto LINGER_TIME = std::chrono::milliseconds(1000);
constexpr auto STOP_CHECK = std::chrono::milliseconds(100);

using std::chrono::milliseconds;

int pollFor(int socket, short events, milliseconds timeout) {
    pollfd entry{socket, events, 0};
    for (;;) {
        // A negative timeout is raised to 0, because poll() would take it as a wait without end.
        const int ready = ::poll(&entry, 1, int(std::max<milliseconds::rep>(0, timeout.count())));
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

void addressOf(int socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    // On failure ip and port keep the values the caller gave them.
    if ((peer ? ::getpeername(socket, raw, &length) : ::getsockname(socket, raw, &length)) != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}
} // namespace

ConnectionStream::ConnectionStream(int socket, Limits limits) : m_socket(socket), m_limits(limits) {
    beginRequest();
}

bool ConnectionStream::waitForRequest(milliseconds timeout, const std::function<bool()>& stopping) const {
    // Bytes of a next request may already be in the buffer, and poll() would not report those.
    if (m_begin < m_end)
        return true;
    const Clock::time_point end = Clock::now() + timeout;
    while (!stopping()) {
        const milliseconds left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        // The wait is sliced so that stopping() is asked at least every 100 ms or so: a timeout of
        // 250 ms becomes waits of about 100, 100 and 50.
        const int ready = pollFor(m_socket, POLLIN, std::min(left, STOP_CHECK));
        if (ready != 0)
            return ready > 0; // an end of the connection is readable too: the first read tells it
    }
    return false;
}

void ConnectionStream::beginRequest() {
    m_inHeaders = true;
    m_lastFour = 0;
    m_requestBytes = 0;
    m_deadline = Clock::now() + m_limits.headerTime;
}

void ConnectionStream::close() {
    // Closing a socket with unread input can make TCP send a reset, which may destroy the reply
    // before the client has read it.
    if (!m_reusable)
        drainBriefly();
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
}

bool ConnectionStream::peerGone() const {
    pollfd entry{m_socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    if (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
        return true;
    // Readable: either a next request (pipelined) or the end of the connection.
    char byte = 0;
    // Peeking leaves the byte in place for the next read(). A result of 0 is the end of the
    // connection; having nothing to read yet does not count as gone.
    const ssize_t got = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Only shuts the connection down; the descriptor stays open until close() releases it.
void ConnectionStream::abandon() {
    ::shutdown(m_socket, SHUT_RDWR);
    m_failed = true;
    m_reusable = false;
}

bool ConnectionStream::waitReadable(milliseconds timeout) const {
    return pollFor(m_socket, POLLIN, timeout) > 0;
}

bool ConnectionStream::is_readable() const {
    return m_begin < m_end || waitReadable(m_limits.quietTime);
}

bool ConnectionStream::is_writable() const {
    return pollFor(m_socket, POLLOUT, m_limits.writeTime) > 0;
}

// Waits for more bytes within the current deadline and the quiet time: 1 with bytes in the buffer,
// 0 at the end of the connection, -1 when the time is up or the connection failed.
int ConnectionStream::fill() {
    // Resetting both marks loses nothing, because read() calls this only with an empty buffer.
    m_begin = m_end = 0;
    for (;;) {
        const milliseconds left = std::chrono::duration_cast<milliseconds>(m_deadline - Clock::now());
        // The deadline covers the whole phase and is not extended by arriving bytes, so a client
        // that trickles data still runs out of time; the quiet time limits each single gap.
        if (left.count() <= 0 || !waitReadable(std::min(left, m_limits.quietTime)))
            return -1;
        const ssize_t got = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0);
        if (got > 0) {
            m_end = std::size_t(got);
            return 1;
        }
        if (got == 0)
            return 0;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
    }
}

// How many of the next available bytes still belong to the headers; switches to the body after the
// blank line that ends them.
std::size_t ConnectionStream::takeHeaderBytes(std::size_t available) {
    for (std::size_t i = 0; i < available; ++i) {
        // The last four bytes slide through one integer that outlives the call, so a blank line
        // split between two reads is still found: after "\r\n\r" it holds 0x000d0a0d, and the "\n"
        // makes it 0x0d0a0d0a.
        m_lastFour = (m_lastFour << 8) | std::uint8_t(m_buffer[m_begin + i]);
        if (m_lastFour == END_OF_HEADERS) {
            m_inHeaders = false;
            return i + 1;
        }
    }
    return available;
}

ssize_t ConnectionStream::read(char* ptr, std::size_t size) {
    if (m_failed)
        return -1;
    if (m_begin == m_end) {
        const int got = fill();
        if (got <= 0) {
            m_failed = true;
            m_reusable = false;
            // The end of the connection is returned as 0 once; reads after it give -1.
            return got;
        }
    }
    std::size_t count = std::min(size, m_end - m_begin);
    bool withinLimit = true;
    if (m_inHeaders) {
        // The count shrinks to end at the blank line, so body bytes received along with the
        // headers stay buffered and are counted against the body limit by the next read.
        count = takeHeaderBytes(count);
        m_requestBytes += count;
        withinLimit = m_requestBytes <= m_limits.headerBytes;
        if (!m_inHeaders) {
            m_requestBytes = 0;
            m_deadline = Clock::now() + m_limits.bodyTime;
        }
    } else {
        m_requestBytes += count;
        withinLimit = m_requestBytes <= m_limits.bodyBytes;
    }
    // Exactly the limit passes; one byte more fails, and the bytes of that read are not handed
    // over.
    if (!withinLimit) {
        m_failed = true;
        m_reusable = false;
        return -1;
    }
    std::memcpy(ptr, m_buffer.data() + m_begin, count);
    m_begin += count;
    return ssize_t(count);
}

ssize_t ConnectionStream::write(const char* ptr, std::size_t size) {
    for (;;) {
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that could end the process. Fewer than size bytes may go out, so the caller has
        // to send the rest.
        const ssize_t sent = ::send(m_socket, ptr, size, MSG_NOSIGNAL);
        if (sent >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return sent;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    addressOf(m_socket, true, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    addressOf(m_socket, false, ip, port);
}

// Reads and drops what the client still sends, for a moment, after the reply went out.
void ConnectionStream::drainBriefly() {
    ::shutdown(m_socket, SHUT_WR);
    // The end is fixed once, so a client that keeps sending cannot hold the connection here for
    // longer than about a second.
    const Clock::time_point end = Clock::now() + LINGER_TIME;
    for (;;) {
        const milliseconds left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !waitReadable(left))
            return;
        if (::recv(m_socket, m_buffer.data(), m_buffer.size(), 0) <= 0)
            return;
    }
}
