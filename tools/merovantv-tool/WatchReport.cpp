// merovantv-tool watch KIND CODE [--backend URL] [--seconds N] [--report] [KIND'S OPTIONS]: runs the
// real player of a live channel or a medium headless against a backend.
#include "WatchReport.h"

#include "Brivane.h"
#include "BuildConfig.h"
#include "CountingHttpGetter.h"
#include "LoopWatch.h"
#include "ToolCommand.h"
#include "communication/BackendCall.h"
#include "communication/Conteudo.h"
#include "components/PlayerBase.h"
#include "framework/util/FileAddress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace Watch {
namespace {
// Time the event loop keeps running after the viewing has ended.
constexpr int GRACE_MS = 500;

// A function-local static, built on first use: the kinds register from static objects in other
// source files, whose order of initialisation against this one is not fixed.
QList<Kind>& kinds() {
    static QList<Kind> all;
    return all;
}

// These three point at locals of runHeadless() and are null outside a run, so each use checks for
// null first.
QEventLoop* running = nullptr;
// Of the run in progress: the event loop's longest hold and the piece requests made.
LoopWatch* loopWatch = nullptr;
CountingHttpGetter* counting = nullptr;

// Gives "server=count" pairs separated by spaces, in key order, or "-" when no request was made,
// so the report line is never blank.
QString requestsByServer() {
    QStringList servers;
    if (counting)
        for (auto it = counting->requestsByServer().cbegin(); it != counting->requestsByServer().cend(); ++it)
            servers << it.key() + QLatin1Char('=') + QString::number(it.value());
    return servers.isEmpty() ? QStringLiteral("-") : servers.join(QLatin1Char(' '));
}

int usage() {
    QTextStream err(stderr);
    err << "usage:\n";
    for (const Kind& kind : kinds())
        err << "  merovantv-tool " << kind.usage << "\n";
    return 2;
}

// Options other than --report take the following argument as their value, and a missing one
// refuses the whole line. The single bare argument is the code; a second one is refused.
std::optional<Options> parse(const Kind& kind, const QStringList& args) {
    Options options;
    options.backend = QString::fromLatin1(BuildConfig::backendUrl);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--report")) {
            options.report = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            if (i + 1 >= args.size())
                return std::nullopt;
            const QString value = args.at(++i);
            if (arg == QLatin1String("--backend")) {
                options.backend = value;
            } else if (arg == QLatin1String("--seconds")) {
                bool ok = false;
                options.seconds = value.toInt(&ok);
                if (!ok || options.seconds <= 0)
                    return std::nullopt;
            } else if (kind.extraOptions.contains(arg)) {
                // Kept in the order given and with repeats, so a kind can accept the same option
                // several times, as midia does with --seek. The values are checked by the kind,
                // not here.
                options.extra.append({arg, value});
            } else {
                return std::nullopt;
            }
        } else if (options.code.isEmpty()) {
            options.code = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.code.isEmpty())
        return std::nullopt;
    return options;
}

// The first argument picks the kind and the rest go to parse(). The kind's own return value
// becomes the exit status; a missing or unknown kind, or arguments that don't parse, give the
// usage and 2.
int runWatch(const QStringList& args) {
    if (args.isEmpty())
        return usage();
    for (const Kind& kind : kinds()) {
        if (kind.name != args.first())
            continue;
        const std::optional<Options> options = parse(kind, args.mid(1));
        return options ? kind.run(*options) : usage();
    }
    return usage();
}

const ToolCommand::Register
    reg("watch", "watch canal|midia CODE [--backend URL] [--seconds N] [--report] [...]", runWatch);
} // namespace

Kind::Register::Register(const char* name, const char* usage, QStringList extraOptions, Run run) {
    kinds().append(
        Kind{QString::fromUtf8(name), QString::fromUtf8(usage), std::move(extraOptions), std::move(run)});
}

void Report::add(const QString& name, const QString& value) {
    m_lines.append({name, value});
}

// Joins the viewing's figures with those of the run itself. It has to be called while the run is
// in progress, as both viewings do from end(); afterwards the loop and request figures would read
// 0.
void Report::addFigures(const Figures& figures) {
    add("join_ms", figures.joinMs);
    add("floor_ms", figures.floorMs);
    add("frames", figures.frames);
    add("stalls", figures.stalls);
    add("rebuffer_ms", figures.rebufferMs);
    add("reconnects", figures.reconnects);
    add("switches", figures.switches);
    add("keepalives", figures.keepalives);
    add("peak_rss_kb", peakRssKb());
    add("loop_held_ms", loopWatch ? loopWatch->longestHeldMs() : 0);
    add("piece_requests", counting ? counting->requests() : 0);
    add("piece_requests_by_server", requestsByServer());
    add("status", figures.status.isEmpty() ? QStringLiteral("playing") : figures.status);
    add("phase", figures.phase);
}

// Line breaks inside a value are written as a backslash and an n, so each entry stays on one line.
// The copy is needed because replace() changes the string in place.
void Report::print() const {
    QTextStream out(stdout);
    for (const auto& [name, value] : m_lines)
        out << name << ": " << QString(value).replace(QLatin1Char('\n'), QLatin1String("\\n")) << "\n";
}

// From "VmHWM:   51200 kB" the label's 6 characters are cut, the rest is trimmed and the first
// word gives 51200. Returns 0 where the file or the line does not exist.
qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Ends the watching early, before the seconds are up. It does nothing once the main loop has
// returned, because running is cleared before end() is called.
void finish() {
    if (running)
        running->quit();
}

int runHeadless(const Options& options, const std::function<void()>& begin, const std::function<int()>& end) {
    static int argc = 1;
    static char name[] = "merovantv-tool";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Brivane::carregaVersao();
    Conteudo::setIdentitySource(&Brivane::backendIdentity);
    BackendCall::url = options.backend;
    BackendCall::subPackage = QStringLiteral("mobile");
    FileAddress::backendUrl = options.backend;
    // Takes the getter installed so far as the inner one, so it must be built before setInstance()
    // replaces it, and both must happen before begin() starts the player.
    CountingHttpGetter getter(HttpGetter::instance());
    HttpGetter::setInstance(&getter);
    counting = &getter;
    LoopWatch watch;
    loopWatch = &watch;
    QEventLoop loop;
    running = &loop;
    begin();
    // The seconds count from the moment begin() has returned.
    QTimer::singleShot(options.seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    running = nullptr;
    // Called while loopWatch and counting are still set, because the report printed there reads
    // them.
    const int status = end();
    // The last reports of the player (a final keep-alive) go out before the process ends.
    QEventLoop grace;
    QTimer::singleShot(GRACE_MS, &grace, &QEventLoop::quit);
    grace.exec();
    loopWatch = nullptr;
    counting = nullptr;
    // The getter is a local, so it is uninstalled before it is destroyed, but only after the grace
    // period, in which requests may still go through it.
    HttpGetter::setInstance(nullptr);
    return status;
}

} // namespace Watch
