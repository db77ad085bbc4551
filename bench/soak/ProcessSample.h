#pragma once

#include <QtGlobal>

// This process's resident memory and open file descriptors, read from /proc.
struct ProcessSample {
    qint64 rssKb = -1;
    int fds = -1;
    // What the resident memory is made of: anonymous pages (the heap, thread stacks) and pages of
    // files (the libraries' code, touched as it first runs); and what the heap holds in use.
    qint64 anonKb = -1;
    qint64 fileKb = -1;
    qint64 heapKb = -1;

    static ProcessSample now();
    // The same after the heap has given its free pages back to the system, so that memory freed by
    // code that has finished is not counted as held.
    static ProcessSample trimmed();
};
