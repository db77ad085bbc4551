#pragma once

#include "ConnectionStream.h"

#include <QByteArray>
#include <functional>
#include <httplib.h>
#include <optional>
#include <set>
#include <string>

// The HTTP server of the demo service: cpp-httplib's, with every connection read through a
// ConnectionStream (deadlines and sizes for a whole request, not per byte) by a pool with room for
// many slow clients besides the ordinary ones. Bodies that the library would take in whole (chunked,
// or inflated from a Content-Encoding, neither checked against its payload limit) are read by the
// routes through postWithBody, which counts what arrives after decoding; anywhere else an encoded
// body is refused before it is read.
class GuardedServer : public httplib::Server {
public:
    static constexpr std::size_t WORKER_THREADS = 256;
    static constexpr std::size_t MAX_BODY_BYTES = 16 * 1024 * 1024;
    // Connections waiting to be accepted; the library's own five would leave clients that connect
    // together waiting seconds for the kernel to retry their handshakes.
    static constexpr int LISTEN_BACKLOG = 1024;

    // A POST body: its bytes (decoded), or nothing when it was refused; the response's status then
    // says why (413 past the cap, 415 an encoding or multipart form that is not read, 400 a broken
    // body) and the connection ends after the reply.
    using BodyHandler = std::function<void(const httplib::Request& http, httplib::Response& response,
                                           const std::optional<QByteArray>& body)>;

    GuardedServer();
    // Binds to host and port (0: a free one) and listens; the port, or -1.
    int bindTo(const std::string& host, int port);
    // Serves POST on path (an exact path), its body read up to maxBytes after decoding.
    void postWithBody(const std::string& path, std::size_t maxBytes, BodyHandler handler);

    // For a handler that holds its request: whether the client of the connection it serves has gone
    // away, and the end of that connection without an answer.
    static bool clientGone();
    static void abandonConnection();

private:
    bool process_and_close_socket(socket_t sock) override;
    HandlerResponse refuseEncodedBody(const httplib::Request& http, httplib::Response& response) const;
    static std::optional<QByteArray> readBody(const httplib::Request& http, httplib::Response& response,
                                              const httplib::ContentReader& reader, std::size_t maxBytes);
    static void endConnectionAfterReply(httplib::Response& response);

    ConnectionStream::Limits m_limits;
    std::set<std::string> m_bodyPaths;
};
