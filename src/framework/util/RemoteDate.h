#pragma once

#include <QDateTime>

// "Now" in the backend's time: the difference between the server's clock and the process's monotonic
// clock, taken from the server times that replies carry. Later changes of the device's date setting do
// not move it.
class RemoteDate {
public:
    // Takes a server time; an invalid date is ignored. The stored offset is replaced when none is
    // stored yet or when the new one differs from it by more than toleranceMs.
    static void setDate(const QDateTime& date, double toleranceMs = 5000);
    // The current date and time in server time; the device's own time before any setDate.
    static QDateTime getDate();

    // Forgets the offset (for tests: the process's state at start).
    static void reset();
};
