/*
 * Keeps one process-wide list of codes, free of empty entries and duplicates, in the order they
 * were added, so the oldest are reported first.
 */
#include "communication/ClosedCallCodes.h"

namespace {
QStringList& registry() {
    static QStringList codes;
    return codes;
}
} // namespace

void ClosedCallCodes::add(const QString& code) {
    if (!code.isEmpty() && !registry().contains(code))
        registry().append(code);
}

void ClosedCallCodes::remove(const QStringList& codes) {
    registry().removeIf([&codes](const QString& code) { return codes.contains(code); });
}

QStringList ClosedCallCodes::reportable() {
    QStringList picked;
    qsizetype length = 0;
    for (const QString& code : registry()) {
        // Tested before appending, separators counted: codes of 200 and 50 characters make 251, so
        // a third stays for a later request.
        if (length > LIST_LIMIT)
            break;
        length += (picked.isEmpty() ? 0 : 1) + code.size();
        picked.append(code);
    }
    return picked;
}

QStringList ClosedCallCodes::all() {
    return registry();
}

void ClosedCallCodes::clear() {
    registry().clear();
}
