#pragma once

#include <QStringList>
#include <functional>

// A sub-command of merovantv-tool. Each command's file registers one with a static ToolCommand::Register.
// Exit status: 0 success, 1 failure, 2 usage.
struct ToolCommand {
    using Run = std::function<int(const QStringList& args)>;
    QString name;
    QString usage;
    Run run;

    static QList<ToolCommand>& all();
    struct Register {
        Register(const char* name, const char* usage, Run run);
    };
};
