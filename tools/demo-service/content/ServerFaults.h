#pragma once

#include <QString>

class Faults;

// The faults of one content server, read from the service's fault settings (--faults and the
// admin route /admin/faults) under the server's name, e.g. "srv2.unavailable=0.5;srv2.slow=20":
//   <server>.unavailable=S   a share S (0 to 1) of its pieces is answered 503
//   <server>.fail=S          a share S (0 to 1) of its pieces fails: half answered 500, half truncated
//   <server>.slow=K          bodies go out at K kilobytes a second
//   <server>.stall=true      requests get no answer for <server>.stallms (default 60000) milliseconds,
//                            then the connection closes; sooner when the client goes away
//   <server>.truncate=true   the connection closes after half of the body
//   <server>.magic=true      the first byte of the body is wrong (a wrapped piece's magic byte)
//   <server>.drop=true       the connection closes after the headers, before any byte of the body
//   <server>.endless=chunked the body never ends: the piece's bytes again and again, chunked, as fast
//                            as the client takes them, until it goes away
//   <server>.endless=length  the same with "Content-Length: 1073741824" declared
//   <server>.times=N         the faults hit its next N pieces only
// They hit only pieces the server would serve; names it does not hold and pieces not made yet answer
// as they always do. These hit every piece request of the server, whatever it names:
//   <server>.hang=true       the request is never answered: the connection closes when the client
//                            goes away (or after 10 minutes)
//   <server>.redirect=loop   answered 302 to its own address
// And this every live piece name of a channel the server carries, made yet or not, of any number:
//   <server>.anypiece=true   answered 200 at once with a piece of the channel's layout that holds 1 MB
//                            and nothing to play
// A stalled or hanging request holds one of the service's workers: past 16 held at once, the
// connection of a further one closes at once.
struct ServerFaults {
    enum class Endless { None, Chunked, Length };
    // Where a request meets its faults: before anything is looked at, once a live piece name is
    // known to be a channel's of this server, or with the body of a piece that is served.
    enum class Stage { Request, LivePiece, Body };

    double unavailableShare = 0;
    double failShare = 0;
    double slowKilobytesPerSecond = 0;
    bool stall = false;
    int stallMs = 60000;
    bool truncate = false;
    bool wrongMagic = false;
    bool drop = false;
    Endless endless = Endless::None;
    bool hang = false;
    bool redirectLoop = false;
    bool anyPiece = false;

    bool any() const;
    // The faults of stage that hit the next request of server (counting it against <server>.times
    // when one is on).
    static ServerFaults takeFor(Faults& faults, const QString& server, Stage stage = Stage::Body);

private:
    static ServerFaults read(const Faults& faults, const QString& server);
    ServerFaults onlyOf(Stage stage) const;
};
