#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// merovantv-tool (from MRV_BIN_DIR) run by a black-box test: exit status (-1 when it did not finish
// normally in time) and what it printed.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;

    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    static QString program() {
        return qEnvironmentVariable("MRV_BIN_DIR") + QStringLiteral("/merovantv-tool");
    }

    static ToolRun run(const QStringList& args, int timeoutMs = 60000) {
        QProcess tool;
        tool.start(program(), args);
        ToolRun result;
        if (!tool.waitForFinished(timeoutMs)) {
            tool.kill();
            tool.waitForFinished();
            return result;
        }
        if (tool.exitStatus() == QProcess::NormalExit)
            result.status = tool.exitCode();
        result.out = QString::fromUtf8(tool.readAllStandardOutput());
        result.err = QString::fromUtf8(tool.readAllStandardError());
        return result;
    }
};
