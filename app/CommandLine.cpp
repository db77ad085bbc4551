/*
 * Turns the raw arguments of a launch into a CommandLine value and composes the texts for help,
 * version and a missing display. The list from argumentsOf lacks the program name, and parse takes
 * it in that form, runs it through a parser filled from Options and copies out what was found.
 * helpText builds its own Options, so the names and descriptions it shows are those parse accepts.
 * Nothing is printed and nothing exits here: action and the returned texts leave that to the
 * caller.
 */
#include "CommandLine.h"

#include "BuildConfig.h"

#include <QCommandLineParser>

namespace {
const QString SCHEME_EXAMPLE = QStringLiteral("merovantv://abrir/canal_101");

// The options of the client, and those the Qt application object takes for itself (each with a value),
// so that they are not taken for links.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version.")};
    QCommandLineOption backend{QStringLiteral("backend"),
                               QStringLiteral("Backend address (path /sistema/backend)."),
                               QStringLiteral("URL")};
    QCommandLineOption site{QStringLiteral("site"), QStringLiteral("The service's web address."),
                            QStringLiteral("URL")};
    QCommandLineOption dataDir{QStringLiteral("data-dir"),
                               QStringLiteral("Folder of the settings store; one running client per folder."),
                               QStringLiteral("DIR")};
    QCommandLineOption probe{QStringLiteral("startup-probe"),
                             QStringLiteral("Print the time to the first frame with favourites, then quit.")};
    // Kept apart from the named options: parse accepts these but copies none of their values, and
    // helpText does not list them.
    QList<QCommandLineOption> qtOptions;

    Options() {
        // These take a value. In "-platform offscreen LINK" the word offscreen belongs to the
        // option; without the declared value it would become the first positional argument and be
        // read as the link.
        for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                 "qwindowgeometry", "qwindowicon", "qwindowtitle", "style", "stylesheet"}) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("VALUE"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            qtOptions.append(option);
        }
        // These are plain switches. Declared with a value, "-sync LINK" would swallow the link.
        for (const char* name : {"reverse", "nograb", "dograb", "sync"}) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            qtOptions.append(option);
        }
    }
    void addTo(QCommandLineParser& parser) const {
        // A new option has to be added to this list and to the one in helpText, or it is refused
        // by parse or absent from the help.
        parser.addOptions({help, version, backend, site, dataDir, probe});
        parser.addOptions(qtOptions);
    }
};
} // namespace

QStringList CommandLine::argumentsOf(int argc, char** argv) {
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

CommandLine CommandLine::parse(const QStringList& arguments) {
    // action starts as Run, so a command line with no options at all is a normal start.
    CommandLine line;
    const Options options;
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    options.addTo(parser);
    // The parser skips the first entry as the program name, so one is put in front; otherwise the
    // first real argument would be lost. Unlike process(), parse() returns on an error instead of
    // ending the program.
    if (!parser.parse(QStringList{QStringLiteral("merovantv")} + arguments)) {
        // An unknown option or a missing value wins over everything else: "--help --bogus" is a
        // usage error, and the other fields keep their defaults.
        line.action = Action::UsageError;
        line.error = parser.errorText();
        return line;
    }
    // With both options given, help wins over version. The remaining fields are filled in either
    // way.
    if (parser.isSet(options.help))
        line.action = Action::Help;
    else if (parser.isSet(options.version))
        line.action = Action::Version;
    // No option has a default, so a text left out comes back empty. When one is repeated, the last
    // value counts.
    line.backend = parser.value(options.backend);
    line.site = parser.value(options.site);
    line.dataDir = parser.value(options.dataDir);
    line.startupProbe = parser.isSet(options.probe);
    line.invocation = parser.positionalArguments();
    return line;
}

QString CommandLine::helpText() {
    const Options options;
    QString text =
        QStringLiteral("Usage: merovantv [options] [LINK]\n"
                       "MerovanTV Mobile, the client of the MerovanTV internet television service.\n"
                       "Started with a link (%1, or any text holding /canal_N or /midia_N),\n"
                       "it opens the player on that channel or medium. While a client runs for a data\n"
                       "folder, a new launch hands its link to it and leaves with status 0.\n\nOptions:\n")
            .arg(SCHEME_EXAMPLE);
    for (const QCommandLineOption& option :
         {options.help, options.version, options.backend, options.site, options.dataDir, options.probe}) {
        QStringList names;
        // A one-letter name gets one dash and a longer one two, which gives "-h, --help".
        for (const QString& name : option.names())
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        // The negative width pads on the right to 22 characters, so the descriptions line up. The
        // longest entry, "--startup-probe", has 15; one above 22 would push its description out of
        // the column.
        text += QStringLiteral("  %1 %2\n").arg(left, -22).arg(option.description());
    }
    text += QStringLiteral("\nArguments:\n  %1 %2\n")
                .arg(QStringLiteral("LINK"), -22)
                .arg(QStringLiteral("A link naming a channel or a medium, such as %1.").arg(SCHEME_EXAMPLE));
    text += QStringLiteral("\nWithout a display, run it under xvfb-run or with QT_QPA_PLATFORM=offscreen.\n");
    // The demo's own test account, not a secret of a real service: a new user needs it to try the login.
    text += QStringLiteral("\nAgainst the local demo service (scripts/run, merovantv-demo), the login is\n"
                           "user demo, password demo, unless merovantv-demo was given another with\n"
                           "--login-file or MRV_DEMO_LOGIN.\n");
    return text;
}

QString CommandLine::versionText() {
    return QStringLiteral("merovantv %1\n").arg(QString::fromLatin1(BuildConfig::version));
}

QString CommandLine::noDisplayText() {
    return QStringLiteral(
        "merovantv: no display could be opened.\n"
        "Run it in a graphical session, under a virtual X server (xvfb-run -a merovantv ...), or without\n"
        "a window with the offscreen platform (QT_QPA_PLATFORM=offscreen merovantv ..., or -platform "
        "offscreen).\n");
}
