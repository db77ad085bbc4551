#include "ProcessSample.h"

#include <QDir>
#include <QFile>
#include <malloc.h>

namespace {
qint64 statusKb(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int openDescriptors() {
    // The listing holds one more, its own, while it runs.
    const qsizetype entries =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    return entries > 0 ? int(entries) - 1 : -1;
}
} // namespace

ProcessSample ProcessSample::now() {
    const struct mallinfo2 heap = mallinfo2();
    return {statusKb("VmRSS"), openDescriptors(), statusKb("RssAnon"), statusKb("RssFile"),
            qint64((heap.uordblks + heap.hblkhd) / 1024)};
}

ProcessSample ProcessSample::trimmed() {
    malloc_trim(0);
    return now();
}
