/*
 * Reads the process's own memory and descriptor figures from /proc and from glibc's allocator.
 * now() gathers them into one sample, and trimmed() does the same after asking the allocator to
 * release its free pages. The two ByKind methods split the same figures up and return one line of
 * text for a log. Nothing is kept between calls, and the figures of a sample are read one after
 * another, not at one instant.
 */
#include "ProcessSample.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <malloc.h>

namespace {
// Finds a line such as "VmRSS:  12345 kB" and returns 12345; -1 means that the file did not open
// or has no such key.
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

QString ProcessSample::anonymousByKind() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    // glibc's arenas other than the main one start on a 64 MiB boundary; a thread's stack is 8 MiB.
    constexpr quint64 ARENA_ALIGN = 64ULL * 1024 * 1024;
    constexpr qint64 STACK_KB = 8 * 1024;
    qint64 heap = 0, arenas = 0, stacks = 0, other = 0, libraries = 0;
    qint64 sizeKb = 0;
    bool arenaAligned = false;
    QByteArray path;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A mapping's header line sets the size, alignment and path under which its later
        // "Anonymous:" line is booked. With no path, 7f1200400000-7f1200c00000 is 8192 kB and not
        // on a 64 MiB boundary, so it counts as a stack.
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            const QList<QByteArray> range = fields[0].split('-');
            const quint64 start = range[0].toULongLong(nullptr, 16);
            sizeKb = qint64((range[1].toULongLong(nullptr, 16) - start) / 1024);
            arenaAligned = start % ARENA_ALIGN == 0;
            path = fields.size() > 5 ? fields[5] : QByteArray();
        } else if (fields.size() >= 2 && fields[0] == "Anonymous:") {
            const qint64 kb = fields[1].toLongLong();
            if (path == "[heap]")
                heap += kb;
            else if (path.startsWith('['))
                stacks += kb;
            else if (!path.isEmpty())
                libraries += kb;
            else if (arenaAligned)
                arenas += kb;
            else if (sizeKb == STACK_KB)
                stacks += kb;
            else
                other += kb;
        }
    }
    const struct mallinfo2 blocks = mallinfo2();
    // arg() fills the lowest marker left, so the sixth value lands in %6 although the text shows
    // %6 before %5.
    return QStringLiteral(
               "main heap %1 kB, arenas %2 kB, stacks %3 kB, other anonymous %4 kB (of which %6 kB "
               "mapped blocks of the allocator), library data %5 kB")
        .arg(heap)
        .arg(arenas)
        .arg(stacks)
        .arg(other)
        .arg(libraries)
        .arg(qint64(blocks.hblkhd / 1024));
}

QString ProcessSample::descriptorsByKind() {
    QMap<QString, int> kinds;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::System)) {
        QString target = entry.symLinkTarget();
        if (target.isEmpty())
            target = QFile::symLinkTarget(entry.absoluteFilePath());
        // "socket:[123]" and "pipe:[456]" by their kind, files by their name.
        const qsizetype colon = target.indexOf(QLatin1String(":["));
        // Cutting at ":[" drops the number, so that different sockets add to one count.
        kinds[colon > 0 ? target.left(colon) : target] += 1;
    }
    QStringList parts;
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    return parts.join(QStringLiteral(", "));
}

ProcessSample ProcessSample::now() {
    // uordblks leaves out the blocks that malloc mapped on their own; hblkhd adds them.
    const struct mallinfo2 heap = mallinfo2();
    return {statusKb("VmRSS"), openDescriptors(), statusKb("RssAnon"), statusKb("RssFile"),
            qint64((heap.uordblks + heap.hblkhd) / 1024)};
}

ProcessSample ProcessSample::trimmed() {
    malloc_trim(0);
    return now();
}
