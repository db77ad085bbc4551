#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <httplib.h>

// One accepted connection as the HTTP library reads and writes it, with limits on each request: its
// request line and headers must come whole within a deadline and a size, its body within another
// deadline and size, and no wait for a next byte may last longer than the quiet time. A request that
// passes a limit gets nothing more read (the library then fails it) and ends the connection, so that a
// client dripping bytes, or never ending a body, holds a worker for a bounded time only. Bytes already
// received for the next request (pipelining) stay buffered across requests.
class ConnectionStream : public httplib::Stream {
public:
    struct Limits {
        std::chrono::milliseconds headerTime{10000}; // request line and headers, from their first byte
        std::chrono::milliseconds bodyTime{60000};   // the body, from the end of the headers
        std::chrono::milliseconds quietTime{5000};   // the longest wait for a next byte
        std::chrono::milliseconds writeTime{5000};   // the longest wait until a write can go on
        std::size_t headerBytes = 64 * 1024;
        std::size_t bodyBytes = 32 * 1024 * 1024; // as sent, chunk framing included
    };

    ConnectionStream(int socket, Limits limits);

    // Waits up to timeout for the first byte of a next request, giving up early when stopping() says so.
    bool waitForRequest(std::chrono::milliseconds timeout, const std::function<bool()>& stopping) const;
    // Starts the deadlines and counts of the request whose first byte is here.
    void beginRequest();
    // Whether the connection may carry another request: no limit passed, no failure, nothing refused.
    bool reusable() const { return m_reusable; }
    // The rest of the current request will not be read: the connection ends after the reply.
    void refuseRest() { m_reusable = false; }
    // Ends the connection; after a refused request, what the client is still sending is read and
    // dropped for a moment first, so that it gets the reply instead of a reset.
    void close();
    // Whether the client has closed its end (or the connection failed), seen without reading.
    bool peerGone() const;
    // Ends the connection at once with nothing more sent: the reply's writes fail.
    void abandon();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_socket; }

private:
    using Clock = std::chrono::steady_clock;

    int fill();
    std::size_t takeHeaderBytes(std::size_t available);
    bool waitReadable(std::chrono::milliseconds timeout) const;
    void drainBriefly();

    int m_socket;
    Limits m_limits;
    std::array<char, 16384> m_buffer{};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_inHeaders = true;
    std::uint32_t m_lastFour = 0; // the last four header bytes, to see the blank line that ends them
    std::size_t m_requestBytes = 0;
    Clock::time_point m_deadline;
    bool m_failed = false; // a limit passed, or the connection failed or ended: nothing more is read
    bool m_reusable = true;
};
