#pragma once

#include "content/ServerFaults.h"

#include <QByteArray>
#include <QString>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

// Answers a piece request of a content server: the body as it is, or as the server's faults make it.
// Waits (stalls, hangs, slow bodies, endless bodies) end early when the service stops or the client
// goes away.
class PieceResponder {
public:
    static void serve(httplib::Response& response, QByteArray body, const ServerFaults& faults,
                      const httplib::Server& server);
    // Answers by the faults that hit a request before its piece is looked at (a hang, a redirect to
    // ownUrl); false when none does.
    static bool answerFirst(httplib::Response& response, const ServerFaults& faults, const QString& ownUrl,
                            const httplib::Server& server);
    // The answer for a piece that does not exist yet.
    static void notYet(httplib::Response& response);
    static void unknown(httplib::Response& response);
    // The server cannot make what it should hold (its media failed).
    static void failed(httplib::Response& response, const QString& why);

private:
    // Headers promising length bytes, then `cutAt` of body paced by rate (0 = at once), then the
    // connection closes if it fell short.
    static void stream(httplib::Response& response, QByteArray body, qsizetype cutAt,
                       double kilobytesPerSecond, const httplib::Server& server);
    // The body over and over, as fast as the client takes it.
    static void streamEndless(httplib::Response& response, QByteArray body, ServerFaults::Endless kind,
                              const httplib::Server& server);
    // Holds the request for up to milliseconds, while the service runs and the client stays; false at
    // once when as many requests are held already.
    static bool hold(int milliseconds, const httplib::Server& server);
};
