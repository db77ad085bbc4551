#pragma once

#include "MemoryPeak.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <unistd.h>

// The real client (merovantv from MRV_BIN_DIR) run offscreen by a test against a backend of the test's
// own, with its settings store in a folder of the test's. The test's event loop keeps running while it
// waits, so that a server in the test process goes on answering.
class ClientProcess {
public:
    // launcher: a program (and its arguments) that runs the client, such as one that drops privileges.
    ClientProcess(const QString& backendUrl, const QString& dataDir, const QStringList& launcher = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        QStringList command = launcher;
        command << qEnvironmentVariable("MRV_BIN_DIR") + QStringLiteral("/merovantv")
                << QStringLiteral("--backend") << backendUrl << QStringLiteral("--data-dir") << dataDir;
        m_process.start(command.takeFirst(), command);
        m_process.waitForStarted();
    }

    // Runs a program without the power to read files whatever their permissions (as root has).
    static QStringList withoutFileOverride() {
        if (::geteuid() != 0)
            return {};
        return {QStringLiteral("setpriv"), QStringLiteral("--bounding-set=-dac_override,-dac_read_search")};
    }
    ~ClientProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    qint64 peakKb() const { return MemoryPeak::peakKb(pid()); }
    // What the client has said on standard error so far.
    QString errorOutput() {
        m_stderr += QString::fromUtf8(m_process.readAllStandardError());
        return m_stderr;
    }
    QString exitDescription() const {
        return m_process.exitStatus() == QProcess::CrashExit
                   ? QStringLiteral("crashed")
                   : QStringLiteral("exited %1").arg(m_process.exitCode());
    }

    // Waits until the client has used no processor time for quietMs: it has done all it was given.
    // False when it ends first, or is still busy after timeoutMs.
    bool waitIdle(int quietMs = 1500, int timeoutMs = 60000) {
        QElapsedTimer waited;
        waited.start();
        qint64 last = -1;
        QElapsedTimer quiet;
        quiet.start();
        while (running() && waited.elapsed() < timeoutMs) {
            QTest::qWait(100);
            const qint64 ticks = cpuTicks();
            if (ticks != last) {
                last = ticks;
                quiet.restart();
            } else if (quiet.elapsed() >= quietMs) {
                return true;
            }
        }
        return false;
    }

private:
    // User and system time of the process, in clock ticks.
    qint64 cpuTicks() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }

    QProcess m_process;
    QString m_stderr;
};
