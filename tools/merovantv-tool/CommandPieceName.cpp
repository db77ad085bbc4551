// merovantv-tool piece-name: the names under which the content servers hold live and on-demand pieces.
//   piece-name live --kind mp4|open|closed --channel C --piece P --random-start R [--skip S]
//   piece-name vod-mp4 --file-number F --start B --size N
//   piece-name vod-flv --file-number F --piece N
#include "ToolCommand.h"
#include "tv/player/canal/LivePieceName.h"
#include "tv/player/midia/MidiaPieceName.h"

#include <QHash>
#include <QTextStream>
#include <limits>
#include <optional>

namespace {
const char* const usageText = "usage:\n"
                              "  merovantv-tool piece-name live --kind mp4|open|closed --channel C --piece P "
                              "--random-start R [--skip S]\n"
                              "  merovantv-tool piece-name vod-mp4 --file-number F --start B --size N\n"
                              "  merovantv-tool piece-name vod-flv --file-number F --piece N\n";

// Returns the exit status 2, so that a command function can print the reason and leave in one
// statement.
int usageError(const QString& why) {
    QTextStream(stderr) << "piece-name: " << why << "\n" << usageText;
    return 2;
}

// "--name value" pairs; none when an option is unknown, repeated or lacks its value.
std::optional<QHash<QString, QString>> readOptions(const QStringList& args, const QStringList& known,
                                                   QString* why) {
    QHash<QString, QString> options;
    // Arguments are taken in twos, name then value. For "--piece 7 --channel" the second round
    // finds a name at index 2 with nothing after it and fails. A value is taken as it stands, even
    // if it begins with "--".
    for (qsizetype at = 0; at < args.size(); at += 2) {
        const QString& name = args[at];
        if (!known.contains(name)) {
            *why = QStringLiteral("unknown option ") + name;
            return std::nullopt;
        }
        if (at + 1 >= args.size()) {
            *why = name + QStringLiteral(" needs a value");
            return std::nullopt;
        }
        if (options.contains(name)) {
            *why = name + QStringLiteral(" given twice");
            return std::nullopt;
        }
        options.insert(name, args[at + 1]);
    }
    return options;
}

// A decimal number from 0 to max, or none.
std::optional<qint64> readNumber(const QHash<QString, QString>& options, const QString& name, qint64 max,
                                 QString* why) {
    // On failure `why` holds the message for usageError; on success it is left untouched.
    if (!options.contains(name)) {
        *why = name + QStringLiteral(" is missing");
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = options.value(name).toLongLong(&ok);
    // toLongLong accepts only a text that is a number as a whole, so "12x" fails through ok, as
    // does a value too big for 64 bits. "-1" converts but is refused by the range.
    if (!ok || value < 0 || value > max) {
        *why = name + QStringLiteral(" must be a whole number from 0 to ") + QString::number(max);
        return std::nullopt;
    }
    return value;
}

// The words are case-sensitive. A missing --kind arrives as an empty text and ends in the same
// "none" as an unknown word.
std::optional<LivePieceName::Kind> readKind(const QString& text) {
    if (text == QLatin1String("mp4"))
        return LivePieceName::Kind::Mp4;
    if (text == QLatin1String("open"))
        return LivePieceName::Kind::OpenChannel;
    if (text == QLatin1String("closed"))
        return LivePieceName::Kind::ClosedChannel;
    return std::nullopt;
}

// The limit for values that liveName narrows to qint32: 3000000000 is refused with a message
// instead of changing in the cast.
constexpr qint64 max32 = std::numeric_limits<qint32>::max();
constexpr qint64 max64 = std::numeric_limits<qint64>::max();

// Returns the exit status 0, the counterpart of usageError.
int printName(const QString& name) {
    QTextStream(stdout) << name << "\n";
    return 0;
}

int liveName(const QStringList& args) {
    QString why;
    const auto options =
        readOptions(args, {"--kind", "--channel", "--piece", "--random-start", "--skip"}, &why);
    if (!options)
        return usageError(why);
    const auto kind = readKind(options->value(QStringLiteral("--kind")));
    if (!kind)
        return usageError(QStringLiteral("--kind must be mp4, open or closed"));
    // Each number is read only if the one before it was good. That way `why` keeps the first
    // failure and `start` has a value only when channel and piece have one too.
    const auto channel = readNumber(*options, QStringLiteral("--channel"), max32, &why);
    const auto piece = channel ? readNumber(*options, QStringLiteral("--piece"), max32, &why) : std::nullopt;
    const auto start =
        piece ? readNumber(*options, QStringLiteral("--random-start"), max32, &why) : std::nullopt;
    // --skip is optional and stands at 0 when absent. It becomes empty only when it was given with
    // a bad value, which the test below then reports.
    std::optional<qint64> skip = 0;
    if (start && options->contains(QStringLiteral("--skip")))
        skip = readNumber(*options, QStringLiteral("--skip"), max32, &why);
    if (!start || !skip)
        return usageError(why);
    // The casts lose nothing, since every number was limited to max32 above.
    return printName(
        LivePieceName::cryptRequest(*kind, qint32(*start), qint32(*channel), qint32(*piece), qint32(*skip)));
}

int vodMp4Name(const QStringList& args) {
    QString why;
    const auto options = readOptions(args, {"--file-number", "--start", "--size"}, &why);
    if (!options)
        return usageError(why);
    // The same chain as in liveName: `size` is set only if file and start are, so testing it alone
    // covers all three before they are dereferenced.
    const auto file = readNumber(*options, QStringLiteral("--file-number"), max64, &why);
    const auto start = file ? readNumber(*options, QStringLiteral("--start"), max64, &why) : std::nullopt;
    const auto size = start ? readNumber(*options, QStringLiteral("--size"), max64, &why) : std::nullopt;
    if (!size)
        return usageError(why);
    return printName(MidiaPieceName::cryptRequestMp4(*file, *start, *size));
}

int vodFlvName(const QStringList& args) {
    QString why;
    const auto options = readOptions(args, {"--file-number", "--piece"}, &why);
    if (!options)
        return usageError(why);
    // These numbers go on as 64-bit values, hence the wider limit. Testing `piece` alone is
    // enough, because it stays empty when `file` failed.
    const auto file = readNumber(*options, QStringLiteral("--file-number"), max64, &why);
    const auto piece = file ? readNumber(*options, QStringLiteral("--piece"), max64, &why) : std::nullopt;
    if (!piece)
        return usageError(why);
    return printName(MidiaPieceName::cryptRequestFlv(*file, *piece));
}

int runPieceName(const QStringList& args) {
    // value(0) gives an empty text when there are no arguments, where at(0) would be out of range;
    // the call then ends in the usage error below.
    const QString model = args.value(0);
    const QStringList rest = args.mid(1);
    if (model == QLatin1String("live"))
        return liveName(rest);
    if (model == QLatin1String("vod-mp4"))
        return vodMp4Name(rest);
    if (model == QLatin1String("vod-flv"))
        return vodFlvName(rest);
    return usageError(QStringLiteral("the first word must be live, vod-mp4 or vod-flv"));
}

// A namespace-scope object, constructed at program start: it passes on the command's word, its
// usage line and the function to run, which nothing else here calls.
const ToolCommand::Register
    reg("piece-name",
        "piece-name live --kind mp4|open|closed --channel C --piece P --random-start R "
        "[--skip S] | vod-mp4 --file-number F --start B --size N | vod-flv "
        "--file-number F --piece N",
        runPieceName);
} // namespace
