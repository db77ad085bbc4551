#pragma once

#include <QString>
#include <QStringList>

// The client's command line, read before the window system is opened (so --help and --version work
// without a display): its options, and the invocation arguments after them (the first is the link).
class CommandLine {
public:
    enum class Action { Run, Help, Version, UsageError };

    Action action = Action::Run;
    QString error; // for UsageError
    QString backend;
    QString site;
    QString dataDir;
    bool startupProbe = false;
    QStringList invocation;

    static CommandLine parse(const QStringList& arguments);
    // argv as texts (argv[0] left out), decoded as the system encodes file names and arguments; bytes
    // that are not valid text become replacement characters.
    static QStringList argumentsOf(int argc, char** argv);

    static QString helpText();
    static QString versionText();
    // What to do when no display can be opened.
    static QString noDisplayText();
};
