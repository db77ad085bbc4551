/*
 * Writes the answer to a piece request, bent by whichever faults are switched on. answerFirst()
 * deals with faults that need no piece and tells the caller whether the request is finished;
 * serve() then tries the remaining ones in a fixed order, where the first that answers ends it.
 * Bodies go out through content providers that run after these methods have returned, so they
 * share ownership of the bytes but refer to the server, which must outlive them. Waiting happens
 * on the request's own thread, and one counter limits how many requests hold() keeps at once.
 */
#include "content/PieceResponder.h"

#include "GuardedServer.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <thread>

namespace {
const char* const PIECE_TYPE = "application/octet-stream";
// Both the interval at which hold() looks again and the pause before a chunk of a slow body.
constexpr int TICK_MS = 50;
// A held request (stalled or hanging) keeps one of the service's workers: beyond a few at once the
// service would stop answering anything, the admin route that ends the faults included.
constexpr int MAX_HELD = 16;
// Ten minutes, the longest a hang lasts if neither the client nor the service ends it.
constexpr int HANG_MS = 600000;
// 1 GiB, the length promised for the endless body that is not chunked, which therefore does stop
// there.
constexpr std::size_t ENDLESS_LENGTH = std::size_t(1) << 30;
// Keeps single writes short, so the provider soon returns to its check that the server runs.
constexpr std::size_t ENDLESS_WRITE = 64 * 1024;

std::atomic<int> held{0};

// The bytes of body from offset on, taken round and round, at most count of them.
bool writeRound(httplib::DataSink& sink, const QByteArray& body, std::size_t offset, std::size_t count) {
    // The body must not be empty, since its size divides the offset; streamEndless() sees to that.
    const std::size_t size = std::size_t(body.size());
    const std::size_t at = offset % size;
    // A write stops at the end of the body and the next offset wraps round: for 100 bytes, offset
    // 250 starts at byte 50 and sends at most 50.
    return sink.write(body.constData() + at, std::min({size - at, count, ENDLESS_WRITE}));
}
} // namespace

bool PieceResponder::hold(int milliseconds, const httplib::Server& server) {
    // Counts itself in before comparing, so two requests arriving together cannot both take the
    // last place. The result says only that there was room, not that the full time passed.
    const bool room = ++held <= MAX_HELD;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (room && server.is_running() && !GuardedServer::clientGone() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(TICK_MS));
    --held;
    return room;
}

// The piece may exist at the next try, hence the short Retry-After and the ban on storing this
// answer.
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
    // The provider outlives this call, so the bytes move into a shared pointer that it keeps.
    const auto bytes = std::make_shared<QByteArray>(std::move(body));
    const auto length = std::size_t(bytes->size());
    // The bytes due in one tick: 100 KB/s gives 100 * 1024 * 50 / 1000 = 5120. At least 1, or a
    // very low rate would send nothing.
    const std::size_t chunk =
        kilobytesPerSecond > 0 ? qMax<std::size_t>(1, std::size_t(kilobytesPerSecond * 1024 * TICK_MS / 1000))
                               : length;
    const std::size_t end = std::size_t(qBound<qsizetype>(0, cutAt, bytes->size()));
    // The full length is promised even when end lies before it; that is how the client can tell
    // the body was cut.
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

// A write that the client does not take fails after the connection's write time, so a client that
// stops reading ends it as surely as one that goes away.
void PieceResponder::streamEndless(httplib::Response& response, QByteArray body, ServerFaults::Endless kind,
                                   const httplib::Server& server) {
    // Gives writeRound() something to repeat and a size it can divide by.
    if (body.isEmpty())
        body = QByteArray(qsizetype(ENDLESS_WRITE), '\0');
    const auto bytes = std::make_shared<const QByteArray>(std::move(body));
    // Chunked bodies state no length, so this kind has no end of its own.
    if (kind == ServerFaults::Endless::Chunked) {
        response.set_chunked_content_provider(
            PIECE_TYPE, [bytes, &server](std::size_t offset, httplib::DataSink& sink) {
                return server.is_running() && writeRound(sink, *bytes, offset, ENDLESS_WRITE);
            });
        return;
    }
    response.set_content_provider(
        ENDLESS_LENGTH, PIECE_TYPE,
        [bytes, &server](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return server.is_running() && writeRound(sink, *bytes, offset, length);
        });
}

bool PieceResponder::answerFirst(httplib::Response& response, const ServerFaults& faults,
                                 const QString& ownUrl, const httplib::Server& server) {
    if (faults.hang) {
        // Past the held limit this returns at once and the connection is abandoned all the same.
        hold(HANG_MS, server);
        GuardedServer::abandonConnection();
        return true;
    }
    // A client that follows the redirect to ownUrl asks for the same thing again and, while the
    // fault lasts, gets the same answer.
    if (faults.redirectLoop) {
        response.status = 302;
        response.set_header("Cache-Control", "no-store");
        response.set_header("Location", ownUrl.toStdString());
        return true;
    }
    return false;
}

void PieceResponder::serve(httplib::Response& response, QByteArray body, const ServerFaults& faults,
                           const httplib::Server& server) {
    response.set_header("Cache-Control", "no-store");
    if (faults.stall) {
        // Past the held limit, a stall just drops.
        hold(faults.stallMs, server);
        stream(response, std::move(body), 0, 0, server);
        return;
    }
    // The draw is at least 0 and below 1, so a share of 1 hits all requests that get this far.
    if (faults.unavailableShare > 0 &&
        QRandomGenerator::global()->generateDouble() < faults.unavailableShare) {
        notYet(response);
        return;
    }
    if (faults.failShare > 0) {
        // One draw settles both kinds of failure: with a share of 0.4, below 0.2 answers 500, from
        // 0.2 to 0.4 sends half the body, and the rest go on to the checks below.
        const double draw = QRandomGenerator::global()->generateDouble();
        if (draw < faults.failShare / 2) {
            failed(response, QStringLiteral("piece failed on purpose"));
            return;
        }
        if (draw < faults.failShare) {
            // Read before the call, because the order in which arguments are evaluated is not
            // fixed and body is moved from there.
            const qsizetype half = body.size() / 2;
            stream(response, std::move(body), half, 0, server);
            return;
        }
    }
    if (faults.drop) {
        stream(response, std::move(body), 0, 0, server);
        return;
    }
    // Flips the low four bits of the first byte, so a marker of 0xF1 becomes 0xFE. Writing through
    // the index detaches the array, which leaves other holders of the same bytes unchanged.
    if (faults.wrongMagic && !body.isEmpty())
        body[0] = char(body[0] ^ 0x0F);
    if (faults.endless != ServerFaults::Endless::None) {
        streamEndless(response, std::move(body), faults.endless, server);
        return;
    }
    // Written straight from the piece's own bytes, without a copy into the response.
    const qsizetype cutAt = faults.truncate ? body.size() / 2 : body.size();
    // Truncation and slowness can act together: half the body, at the slow rate.
    stream(response, std::move(body), cutAt, faults.slowKilobytesPerSecond, server);
}
