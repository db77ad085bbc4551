#include "content/PieceResponder.h"

#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <thread>

namespace {
const char* const PIECE_TYPE = "application/octet-stream";
constexpr int TICK_MS = 50;
constexpr int MAX_STALLS = 16;
} // namespace

void PieceResponder::waitWhileRunning(int milliseconds, const httplib::Server& server) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(TICK_MS));
}

void PieceResponder::notYet(httplib::Response& response) {
    response.status = 503;
    response.set_header("Cache-Control", "no-store");
    response.set_header("Retry-After", "1");
    response.set_content("piece not made yet\n", "text/plain");
}

void PieceResponder::unknown(httplib::Response& response) {
    response.status = 404;
    response.set_content("no such piece\n", "text/plain");
}

void PieceResponder::failed(httplib::Response& response, const QString& why) {
    response.status = 500;
    response.set_content(why.toStdString() + "\n", "text/plain");
}

void PieceResponder::stream(httplib::Response& response, QByteArray body, qsizetype cutAt,
                            double kilobytesPerSecond, const httplib::Server& server) {
    const auto bytes = std::make_shared<QByteArray>(std::move(body));
    const auto length = std::size_t(bytes->size());
    const std::size_t chunk =
        kilobytesPerSecond > 0 ? qMax<std::size_t>(1, std::size_t(kilobytesPerSecond * 1024 * TICK_MS / 1000))
                               : length;
    const std::size_t end = std::size_t(qBound<qsizetype>(0, cutAt, bytes->size()));
    response.set_content_provider(length, PIECE_TYPE,
                                  [bytes, chunk, end, kilobytesPerSecond,
                                   &server](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset >= end || !server.is_running())
                                          return false; // closes the connection short of the promised length
                                      if (kilobytesPerSecond > 0)
                                          std::this_thread::sleep_for(std::chrono::milliseconds(TICK_MS));
                                      const std::size_t count = std::min(chunk, end - offset);
                                      return sink.write(bytes->constData() + offset, count);
                                  });
}

void PieceResponder::serve(httplib::Response& response, QByteArray body, const ServerFaults& faults,
                           const httplib::Server& server) {
    response.set_header("Cache-Control", "no-store");
    if (faults.stall) {
        // A stall holds a worker thread: beyond a few at once the service would stop answering
        // anything (the admin route that ends the stalls included), so later ones just drop.
        static std::atomic<int> stalled{0};
        if (++stalled <= MAX_STALLS)
            waitWhileRunning(faults.stallMs, server);
        --stalled;
        stream(response, std::move(body), 0, 0, server);
        return;
    }
    if (faults.unavailableShare > 0 &&
        QRandomGenerator::global()->generateDouble() < faults.unavailableShare) {
        notYet(response);
        return;
    }
    if (faults.failShare > 0) {
        const double draw = QRandomGenerator::global()->generateDouble();
        if (draw < faults.failShare / 2) {
            failed(response, QStringLiteral("piece failed on purpose"));
            return;
        }
        if (draw < faults.failShare) {
            const qsizetype half = body.size() / 2;
            stream(response, std::move(body), half, 0, server);
            return;
        }
    }
    if (faults.drop) {
        stream(response, std::move(body), 0, 0, server);
        return;
    }
    if (faults.wrongMagic && !body.isEmpty())
        body[0] = char(body[0] ^ 0x0F);
    // Written straight from the piece's own bytes, without a copy into the response.
    const qsizetype cutAt = faults.truncate ? body.size() / 2 : body.size();
    stream(response, std::move(body), cutAt, faults.slowKilobytesPerSecond, server);
}
