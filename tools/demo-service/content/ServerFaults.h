#pragma once

#include <QString>

class Faults;

// The faults of one content server, read from the service's fault settings (--faults and the
// admin route /admin/faults) under the server's name, e.g. "srv2.unavailable=0.5;srv2.slow=20":
//   <server>.unavailable=S   a share S (0 to 1) of its pieces is answered 503
//   <server>.fail=S          a share S (0 to 1) of its pieces fails: half answered 500, half truncated
//   <server>.slow=K          bodies go out at K kilobytes a second
//   <server>.stall=true      requests get no answer for <server>.stallms (default 60000) milliseconds,
//                            then the connection closes (past 16 stalled at once, the connection
//                            closes at once: a stalled request holds one of the service's workers)
//   <server>.truncate=true   the connection closes after half of the body
//   <server>.magic=true      the first byte of the body is wrong (a wrapped piece's magic byte)
//   <server>.drop=true       the connection closes after the headers, before any byte of the body
//   <server>.times=N         the faults hit its next N pieces only
// They hit only pieces the server would serve; names it does not hold and pieces not made yet answer
// as they always do.
struct ServerFaults {
    double unavailableShare = 0;
    double failShare = 0;
    double slowKilobytesPerSecond = 0;
    bool stall = false;
    int stallMs = 60000;
    bool truncate = false;
    bool wrongMagic = false;
    bool drop = false;

    bool any() const;
    // The faults that hit the next piece of server (counting it against <server>.times).
    static ServerFaults takeFor(Faults& faults, const QString& server);
};
