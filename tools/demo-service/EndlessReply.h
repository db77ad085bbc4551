#pragma once

#include <QByteArray>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

// A backend reply whose body never ends: chunked, sent as fast as the client takes it, until the
// client goes away or stops taking it (a write then fails after the connection's write time). In the
// call's format: the opening of a reply envelope, then blanks without end; in the binary format a zlib
// stream of stored blocks, valid however far it is read, so that what stops a client is the size of
// the body, not a broken stream.
class EndlessReply {
public:
    static void answer(httplib::Response& response, bool binary, const httplib::Server& server);

private:
    // The opening bytes, and the unit repeated after them.
    static QByteArray opening(bool binary);
    static QByteArray unit(bool binary);
    static QByteArray storedBlock(const QByteArray& data);
};
