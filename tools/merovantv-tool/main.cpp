// merovantv-tool: the command-line tool for the people who keep the service and the client running.
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QTextStream>

QList<ToolCommand>& ToolCommand::all() {
    static QList<ToolCommand> commands;
    return commands;
}

ToolCommand::Register::Register(const char* name, const char* usage, Run run) {
    all().append(ToolCommand{QString::fromUtf8(name), QString::fromUtf8(usage), std::move(run)});
}

namespace {
int usage() {
    QTextStream err(stderr);
    err << "usage:\n";
    for (const ToolCommand& command : ToolCommand::all())
        err << "  merovantv-tool " << command.usage << "\n";
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // Commands that need a GUI (play in a window) make their own application object.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const ToolCommand& command : ToolCommand::all())
        if (command.name == name)
            return command.run(args);
    return usage();
}
