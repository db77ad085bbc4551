// merovantv-tool: the command-line tool for the people who keep the service and the client running.
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QTextStream>

// Turns the first command-line word into a registered command and answers its exit status.
// Register objects append commands to the one list held here; main() takes the first word off the
// arguments, looks it up there and hands the remaining words to that command's run function. The
// word help is handled apart, from the same list plus the longer texts in HELP. The list is a
// local static, built on the first call, so a Register object constructed before main() finds it
// ready whatever the order in which source files are initialised.
QList<ToolCommand>& ToolCommand::all() {
    static QList<ToolCommand> commands;
    return commands;
}

// Appends without checking for a name already present. With two commands of one name, both show in
// the listings, but commandNamed() answers the one registered first.
ToolCommand::Register::Register(const char* name, const char* usage, Run run) {
    all().append(ToolCommand{QString::fromUtf8(name), QString::fromUtf8(usage), std::move(run)});
}

namespace {
// What `merovantv-tool help COMMAND` says of each command beyond its usage line; a new command adds its
// entry here.
struct CommandHelp {
    const char* name;
    const char* text;
};
const CommandHelp HELP[] = {
    {"md5", "Prints the MD5 hex digest of TEXT (UTF-8), as the client stores and sends a login's\n"
            "password."},
    {"piece-name",
     "Prints the scrambled name under which a content server holds a piece:\n"
     "  live      a live piece of channel C: --kind mp4|open|closed, --piece P, --random-start R (the\n"
     "            start point's randomStartId or sessionId), --skip S for closed channels;\n"
     "  vod-mp4   an on-demand MP4-model piece: byte --start B and --size N of file F;\n"
     "  vod-flv   an on-demand FLV-model piece number N of file F."},
    {"boxes", "Prints the box tree of an MP4 piece, one box a line, indented, with what the client's\n"
              "box reader makes of the boxes it knows (track IDs, time scales, runs, configurations).\n"
              "A malformed piece ends with the reader's error; exit status 1."},
    {"convert", "Converts fragmented MP4 pieces, in order and the first holding the movie box, through\n"
                "one converter as a player feeds them, into the FLV file OUT.flv."},
    {"call", "Sends one backend call of the class Conteudo (ACTION, with NAME=VALUE fields) to --backend\n"
             "URL (the build's backend address by default), with --timeout S seconds a try and --tries N\n"
             "(0: until answered); --text sends the text request format instead of the binary one.\n"
             "Prints \"ok\" and the reply's compact XML, or \"error CODE: MESSAGE\" and the extra\n"
             "information; exit status 0 success, 1 failure, 2 usage."},
    {"play", "Feeds an FLV file through the video engine in chunks of --chunk BYTES (65536), in a window\n"
             "with sound, or --headless on a manual clock as fast as decoding goes. --report prints what\n"
             "the engine reported (notifications in order, frames, video size, final buffer length) as\n"
             "key: value lines."},
    {"watch", "Plays a live channel (canal CODE) or an on-demand medium (midia CODE) headless with the\n"
              "client's own player and video engine, against --backend URL, for --seconds N (30).\n"
              "For media, --format CODE picks the stream (auto: the player chooses from the measured\n"
              "throughput), --seek S@AT seeks to S seconds once AT seconds\n"
              "have been watched (repeatable), --budget MB bounds the fetched pieces held. --report\n"
              "prints the viewing's figures as name: value lines (join_ms, floor_ms, frames, stalls,\n"
              "rebuffer_ms, reconnects, switches, keepalives, peak_rss_kb, loop_held_ms (the longest\n"
              "time the event loop was held), piece_requests, piece_requests_by_server, status; for\n"
              "channels also join_steps, when each phase of the join began; for media also seeks,\n"
              "seek_resume_ms, ended, pieces_fetched, switches_up, switches_down, estimate_kbps and\n"
              "format_switches, when each switch came and where it went). Exit status 0 when it played\n"
              "and ended without an error text, 1 otherwise."},
    {"help", "Lists the commands, or explains COMMAND."},
};

// The match is exact and case-sensitive. The pointer leads into the shared list, so it holds only
// while nothing more is appended.
const ToolCommand* commandNamed(const QString& name) {
    for (const ToolCommand& command : ToolCommand::all())
        if (command.name == name)
            return &command;
    return nullptr;
}

// Goes to standard error and answers 2, the usage status, so a caller can return the result
// directly.
int usage() {
    QTextStream err(stderr);
    err << "usage:\n";
    for (const ToolCommand& command : ToolCommand::all())
        err << "  merovantv-tool " << command.usage << "\n";
    err << "  merovantv-tool help [COMMAND]\n";
    return 2;
}

// Looks only at the first argument; further ones are ignored. The listing and the explanations go
// to standard output with status 0, while an unknown name gives the usage text and status 2.
int help(const QStringList& args) {
    if (args.isEmpty()) {
        QTextStream out(stdout);
        out << "merovantv-tool: the command-line tool of MerovanTV Mobile. Commands:\n";
        for (const ToolCommand& command : ToolCommand::all())
            out << "  merovantv-tool " << command.usage << "\n";
        out << "  merovantv-tool help [COMMAND]\n"
            << "Exit status: 0 success, 1 failure, 2 usage. merovantv-tool help COMMAND explains one.\n";
        return 0;
    }
    const QString name = args.first();
    const ToolCommand* command = commandNamed(name);
    // "help" is not looked up as a registered command, so `help help` arrives here with a null
    // pointer and must be let through.
    if (!command && name != QLatin1String("help")) {
        // The temporary stream flushes when the statement ends, so this line comes out before the
        // text usage() writes through its own stream.
        QTextStream(stderr) << "merovantv-tool: no command " << name << "\n";
        return usage();
    }
    QTextStream out(stdout);
    out << "usage: merovantv-tool " << (command ? command->usage : QStringLiteral("help [COMMAND]")) << "\n";
    for (const CommandHelp& entry : HELP)
        if (name == QLatin1String(entry.name))
            out << "\n" << entry.text << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    // Commands that need a GUI (play in a window) make their own application object.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty())
        return usage();
    // Removes the name, so `md5 abc` runs md5 with just "abc".
    const QString name = args.takeFirst();
    // Tested before the lookup, so a command registered under one of these names would never run.
    // Only the first word counts: in `md5 --help` the option goes to md5.
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h"))
        return help(args);
    if (const ToolCommand* command = commandNamed(name))
        return command->run(args);
    return usage();
}
