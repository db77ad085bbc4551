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

    // The anonymous resident memory by where it lies (/proc/self/smaps): the main heap and the other
    // malloc arenas, thread stacks, other anonymous mappings (the QML engine's own heap, large
    // blocks), and private copies of the libraries' data.
    static QString anonymousByKind();

    // The open descriptors by what they are: sockets, pipes, event descriptors, devices, files.
    static QString descriptorsByKind();

    static ProcessSample now();
    // The same after the heap has given its free pages back to the system, so that memory freed by
    // code that has finished is not counted as held.
    static ProcessSample trimmed();
};
