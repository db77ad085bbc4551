/*
 * Turns the fault settings of one content server into a ServerFaults value and settles which of
 * them meet a request. takeFor() is the way in: it reads the settings under the server's name,
 * keeps those of the asked stage and, if one of these is on, spends one of the server's uses.
 */
#include "content/ServerFaults.h"

#include "Faults.h"

// stallMs is left out: its default is 60000, so counting it would report a fault for a server that
// has none.
bool ServerFaults::any() const {
    return unavailableShare > 0 || failShare > 0 || slowKilobytesPerSecond > 0 || stall || truncate ||
           wrongMagic || drop || endless != Endless::None || hang || redirectLoop || anyPiece;
}

ServerFaults ServerFaults::read(const Faults& faults, const QString& server) {
    const auto name = [&server](const char* fault) {
        return server + QLatin1Char('.') + QLatin1String(fault);
    };
    ServerFaults found;
    // Shares are clamped to 0 to 1: 1.7 reads as 1 and -0.5 as 0.
    found.unavailableShare = qBound(0.0, faults.number(name("unavailable")), 1.0);
    found.failShare = qBound(0.0, faults.number(name("fail")), 1.0);
    found.slowKilobytesPerSecond = qMax(0.0, faults.number(name("slow")));
    found.stall = faults.isOn(name("stall"));
    found.stallMs = int(qBound(0.0, faults.number(name("stallms"), found.stallMs), 600000.0));
    found.truncate = faults.isOn(name("truncate"));
    found.wrongMagic = faults.isOn(name("magic"));
    found.drop = faults.isOn(name("drop"));
    const QString endless = faults.value(name("endless"));
    found.endless = endless == QLatin1String("chunked")  ? Endless::Chunked
                    : endless == QLatin1String("length") ? Endless::Length
                                                         : Endless::None;
    found.hang = faults.isOn(name("hang"));
    found.redirectLoop = faults.value(name("redirect")) == QLatin1String("loop");
    found.anyPiece = faults.isOn(name("anypiece"));
    return found;
}

ServerFaults ServerFaults::onlyOf(Stage stage) const {
    ServerFaults kept;
    switch (stage) {
    case Stage::Request:
        kept.hang = hang;
        kept.redirectLoop = redirectLoop;
        break;
    case Stage::LivePiece:
        kept.anyPiece = anyPiece;
        break;
    case Stage::Body:
        kept = *this;
        kept.hang = kept.redirectLoop = kept.anyPiece = false;
        break;
    }
    return kept;
}

ServerFaults ServerFaults::takeFor(Faults& faults, const QString& server, Stage stage) {
    const ServerFaults found = read(faults, server).onlyOf(stage);
    // The use is taken last, and only when this stage has a fault on: a server with just slow set
    // spends nothing at Stage::Request.
    if (!found.any() || !faults.takeUse(server))
        return {};
    return found;
}
