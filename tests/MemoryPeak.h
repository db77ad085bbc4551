#pragma once

#include <QFile>
#include <QString>

// The peak resident memory of a process (VmHWM of /proc/PID/status), and resetting one's own peak so
// that a test measures one step at a time.
struct MemoryPeak {
    // Kibibytes; -1 when the process is gone or the kernel does not say.
    static qint64 peakKb(qint64 pid = 0) {
        QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid)
                             : QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    // Starts a new peak at the present resident size (Linux "clear_refs" 5); false when not possible.
    static bool resetOwn() {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

    static constexpr qint64 ceilingKb = 200 * 1024;
};
