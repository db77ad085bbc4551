#pragma once

#include <QStringList>

// The class-wide registry of call codes whose calls have finished on the client and whose end the
// backend has not yet acknowledged. Codes are reported in the headers of later requests and leave the
// registry only when a request that reported them succeeds.
class ClosedCallCodes {
public:
    static constexpr int LIST_LIMIT = 250;

    // Adds a code at the end (once).
    static void add(const QString& code);
    // Removes codes that a successful request reported.
    static void remove(const QStringList& codes);
    // The codes a request reports: from the start, a code is appended while the list so far is at most
    // LIST_LIMIT characters long (so the list may end one separator and one code past the limit).
    static QStringList reportable();
    static QStringList all();
    static void clear();
};
