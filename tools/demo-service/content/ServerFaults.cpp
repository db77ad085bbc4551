#include "content/ServerFaults.h"

#include "Faults.h"

bool ServerFaults::any() const {
    return unavailableShare > 0 || failShare > 0 || slowKilobytesPerSecond > 0 || stall || truncate ||
           wrongMagic || drop;
}

ServerFaults ServerFaults::takeFor(Faults& faults, const QString& server) {
    const auto name = [&server](const char* fault) {
        return server + QLatin1Char('.') + QLatin1String(fault);
    };
    ServerFaults found;
    found.unavailableShare = qBound(0.0, faults.number(name("unavailable")), 1.0);
    found.failShare = qBound(0.0, faults.number(name("fail")), 1.0);
    found.slowKilobytesPerSecond = qMax(0.0, faults.number(name("slow")));
    found.stall = faults.isOn(name("stall"));
    found.stallMs = int(qBound(0.0, faults.number(name("stallms"), found.stallMs), 600000.0));
    found.truncate = faults.isOn(name("truncate"));
    found.wrongMagic = faults.isOn(name("magic"));
    found.drop = faults.isOn(name("drop"));
    if (!found.any() || !faults.takeUse(server))
        return {};
    return found;
}
