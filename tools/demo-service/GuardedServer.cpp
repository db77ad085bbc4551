#include "GuardedServer.h"

#include <sys/socket.h>

namespace {
// The connection a worker serves, for the handlers that refuse the rest of its request.
thread_local ConnectionStream* servedConnection = nullptr;

bool hasEncoding(const httplib::Request& http) {
    const std::string encoding = http.get_header_value("Content-Encoding");
    return !encoding.empty() && encoding != "identity";
}
} // namespace

GuardedServer::GuardedServer() {
    new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
    set_payload_max_length(MAX_BODY_BYTES);
    // Chunk framing may add to a body; twice the cap leaves room for any sane framing.
    m_limits.bodyBytes = 2 * MAX_BODY_BYTES;
    set_pre_routing_handler([this](const httplib::Request& http, httplib::Response& response) {
        return refuseEncodedBody(http, response);
    });
}

int GuardedServer::bindTo(const std::string& host, int port) {
    if (port == 0)
        port = bind_to_any_port(host);
    else if (!bind_to_port(host, port))
        return -1;
    // Listening again on the bound socket only changes its backlog.
    if (port <= 0 || ::listen(svr_sock_, LISTEN_BACKLOG) != 0)
        return -1;
    return port;
}

void GuardedServer::postWithBody(const std::string& path, std::size_t maxBytes, BodyHandler handler) {
    m_bodyPaths.insert(path);
    Post(path,
         [maxBytes, handler = std::move(handler)](const httplib::Request& http, httplib::Response& response,
                                                  const httplib::ContentReader& reader) {
             const std::optional<QByteArray> body = readBody(http, response, reader, maxBytes);
             handler(http, response, body);
         });
}

bool GuardedServer::clientGone() {
    return servedConnection && servedConnection->peerGone();
}

void GuardedServer::abandonConnection() {
    if (servedConnection)
        servedConnection->abandon();
}

// The library's own keep-alive loop, with the connection read through a ConnectionStream.
bool GuardedServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, m_limits);
    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    const std::chrono::seconds keepAlive(keep_alive_timeout_sec_);
    bool served = false;
    for (std::size_t left = keep_alive_max_count_; left > 0 && !stopping(); --left) {
        if (!stream.waitForRequest(keepAlive, stopping))
            break;
        stream.beginRequest();
        bool closedByClient = false;
        servedConnection = &stream;
        served = process_request(stream, left == 1, closedByClient, nullptr);
        servedConnection = nullptr;
        if (!served || closedByClient || !stream.reusable())
            break;
    }
    stream.close();
    return served;
}

// Outside the routes that count decoded bytes, the library would inflate an encoded body without
// limit: such a body is refused unread.
httplib::Server::HandlerResponse GuardedServer::refuseEncodedBody(const httplib::Request& http,
                                                                  httplib::Response& response) const {
    if (!hasEncoding(http) || (http.method == "POST" && m_bodyPaths.count(http.path) > 0))
        return HandlerResponse::Unhandled;
    response.status = 415;
    response.set_content("encoded bodies are not read here\n", "text/plain");
    endConnectionAfterReply(response);
    return HandlerResponse::Handled;
}

std::optional<QByteArray> GuardedServer::readBody(const httplib::Request& http, httplib::Response& response,
                                                  const httplib::ContentReader& reader,
                                                  std::size_t maxBytes) {
    if (http.is_multipart_form_data()) {
        response.status = 415;
        endConnectionAfterReply(response);
        return std::nullopt;
    }
    QByteArray body;
    bool tooLarge = false;
    const bool whole = reader([&](const char* data, std::size_t length) {
        if (std::size_t(body.size()) + length > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, qsizetype(length));
        return true;
    });
    if (whole)
        return body;
    // The library has set 413 for a declared length past the cap, 415 for an encoding it cannot
    // decode, 400 for the rest.
    response.status = tooLarge ? 413 : (response.status >= 400 ? response.status : 400);
    endConnectionAfterReply(response);
    return std::nullopt;
}

void GuardedServer::endConnectionAfterReply(httplib::Response& response) {
    response.set_header("Connection", "close");
    if (servedConnection)
        servedConnection->refuseRest();
}
