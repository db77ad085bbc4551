#pragma once

#include <QtGlobal>

// This process's resident memory and open file descriptors, read from /proc.
struct ProcessSample {
    qint64 rssKb = -1;
    int fds = -1;

    static ProcessSample now();
    // The same after the heap has given its free pages back to the system, so that memory freed by
    // code that has finished is not counted as held.
    static ProcessSample trimmed();
};
