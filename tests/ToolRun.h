/*
 * Starts a program, waits for it to end and hands back its exit status and output as one value, so
 * that a test compares plain fields. The call blocks its thread until the program ends or the time
 * is up.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// merovantv-tool (or another program of MRV_BIN_DIR) run by a black-box test: exit status (-1 when it
// did not finish normally in time) and what it printed.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;

    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    static QString program(const QString& name = QStringLiteral("merovantv-tool")) {
        return qEnvironmentVariable("MRV_BIN_DIR") + QLatin1Char('/') + name;
    }

    static ToolRun run(const QStringList& args, int timeoutMs = 60000) {
        return runProgram(program(), args, QProcessEnvironment::systemEnvironment(), timeoutMs);
    }

    static ToolRun runProgram(const QString& path, const QStringList& args,
                              const QProcessEnvironment& environment, int timeoutMs = 60000) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(path, args);
        ToolRun result;
        // A program that could not be started also lands here: the result keeps status -1 and both
        // texts stay empty.
        if (!tool.waitForFinished(timeoutMs)) {
            tool.kill();
            tool.waitForFinished();
            return result;
        }
        // After a crash the status stays -1, but what was printed is still collected.
        if (tool.exitStatus() == QProcess::NormalExit)
            result.status = tool.exitCode();
        result.out = QString::fromUtf8(tool.readAllStandardOutput());
        result.err = QString::fromUtf8(tool.readAllStandardError());
        return result;
    }
};
