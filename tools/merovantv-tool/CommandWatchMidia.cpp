// merovantv-tool watch midia CODE [--backend URL] [--seconds N] [--format CODE|auto] [--seek S@AT]...
// [--budget MB] [--report]: plays a medium with the real PlayerMidia and engine, headless, for N
// seconds; --format picks the stream by its format code, or "auto" leaves the choice to the player
// (its "Automático" entry), --seek S@AT seeks to S seconds once AT
// seconds have been watched, --budget sets the memory budget of fetched pieces, and --report prints
// the viewing's figures.
#include "StreamFollower.h"
#include "WatchReport.h"
#include "components/PlayerMidia.h"
#include "platform/time/TimeSource.h"
#include "platform/video/VideoStream.h"
#include "tv/player/midia/MidiaDownloader.h"

#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
constexpr int POLL_MS = 5;
// A picture within this of the time asked for is the one a seek resumes at.
constexpr double RESUME_WINDOW_S = 5;

// What --format asked for: a format code, the player's own choice, or nothing.
struct FormatAsk {
    std::optional<int> code;
    bool automatic = false;
};

struct SeekAsk {
    double to = 0;
    double atSeconds = 0;
};

std::optional<SeekAsk> seekOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('@'));
    bool toOk = false, atOk = false;
    const SeekAsk ask{parts.value(0).toDouble(&toOk), parts.value(1).toDouble(&atOk)};
    if (parts.size() != 2 || !toOk || !atOk || !std::isfinite(ask.to) || !std::isfinite(ask.atSeconds) ||
        ask.to < 0 || ask.atSeconds < 0)
        return std::nullopt;
    return ask;
}

// Watches one player: when the viewer first sees a picture (or hears sound), the stalls while it
// plays, the seeks asked for and how long each took to show a picture again.
class MidiaViewing : public QObject {
public:
    MidiaViewing(QList<SeekAsk> seeks, FormatAsk format)
        : m_follower(m_player, [this](VideoStream& stream) { followStream(stream); }),
          m_seeks(std::move(seeks)), m_format(format) {
        m_player.setHeadless(true);
        connect(&m_player, &PlayerMidia::midiaChanged, this, &MidiaViewing::chooseFormat);
        connect(&m_player, &PlayerMidia::pieceAppended, this, [this] {
            if (m_joinMs < 0)
                ++m_piecesBeforeJoin;
        });
        m_poll.setInterval(POLL_MS);
        connect(&m_poll, &QTimer::timeout, this, &MidiaViewing::poll);
    }

    void begin(const QString& code) {
        m_startMs = now();
        m_poll.start();
        m_player.tocaCodigo(code);
    }

    int end(bool report) {
        m_poll.stop();
        const bool errorShown = m_player.errorShown();
        if (m_stalledAtMs >= 0)
            m_rebufferMs += now() - m_stalledAtMs;
        if (report)
            printReport();
        m_player.kill();
        return m_joinMs >= 0 && !errorShown ? 0 : 1;
    }

private:
    static qint64 now() { return TimeSource::instance().elapsedMs(); }

    void printReport() const {
        Watch::Report lines;
        lines.addFigures({m_joinMs, startFloorMs(), m_follower.frames(), m_stalls, m_rebufferMs, 0,
                          m_switches, m_player.keepalives(), m_player.lb_info(),
                          PlayerBase::phaseName(m_player.phase())});
        lines.add("seeks", m_seeksDone);
        lines.add("seek_resume_ms", m_seekResumeMs);
        lines.add("seek_floor_ms", PlayerMidia::SEEK_DELAY_MS + PlayerMidia::FEED_MS);
        lines.add("ended", m_ended ? QStringLiteral("yes") : QStringLiteral("no"));
        lines.add("pieces_fetched", m_player.piecesFetched());
        lines.add("bytes_held_max", m_bytesHeldMax);
        lines.add("budget_bytes", PlayerMidia::memoryBudget());
        lines.add("switches_up", m_player.switchesUp());
        lines.add("switches_down", m_player.switchesDown());
        lines.add("estimate_kbps", qRound(m_player.estimateKbps()));
        lines.add("format_switches",
                  m_switchLog.isEmpty() ? QStringLiteral("none") : m_switchLog.join(QStringLiteral(", ")));
        lines.print();
    }

    // The fixed waits on the way to the first picture: a feed pass for each piece appended before
    // it and one for the request of the first, and a worker's first job delay.
    qint64 startFloorMs() const {
        return PlayerMidia::FEED_MS * (m_piecesBeforeJoin + 1) + MidiaDownloader::JOB_DELAY_MS;
    }

    void chooseFormat() {
        if (m_format.automatic) {
            if (m_player.automaticIndex() >= 0)
                m_player.dl_formato_change(m_player.automaticIndex());
            else
                QTextStream(stderr) << "one format only: nothing to choose automatically\n";
            return;
        }
        const MidiaStream* chosen = nullptr;
        for (const MidiaStream& stream : m_player.midia()->streams)
            if (m_format.code && stream.cd_formato_stream == *m_format.code)
                chosen = &stream;
        if (chosen)
            m_player.dl_formato_change(int(chosen - m_player.midia()->streams.data()));
        else if (m_format.code)
            QTextStream(stderr) << "no format " << *m_format.code << "; playing the first\n";
    }

    void followStream(VideoStream& stream) {
        connect(&stream, &VideoStream::framePresented, this, [this] {
            if (m_player.hasVideo())
                pictureShown();
        });
        connect(&stream, &VideoStream::bufferEmpty, this, &MidiaViewing::bufferRanDry);
        connect(&stream, &VideoStream::bufferFull, this, [this] {
            if (m_stalledAtMs >= 0)
                m_rebufferMs += now() - m_stalledAtMs;
            m_stalledAtMs = -1;
        });
    }

    void bufferRanDry() {
        if (m_player.ending() || m_seekAskedMs >= 0 || m_joinMs < 0)
            return;
        ++m_stalls;
        m_stalledAtMs = now();
    }

    void pictureShown() {
        if (m_joinMs < 0) {
            m_joinMs = now() - m_startMs;
            m_watchStartMs = now();
        }
        if (m_seekAskedMs >= 0 && std::fabs(m_player.elapsedSeconds() - m_seekTo) < RESUME_WINDOW_S) {
            m_seekResumeMs = qMax(m_seekResumeMs, now() - m_seekAskedMs);
            m_seekAskedMs = -1;
        }
    }

    void poll() {
        if (!m_player.hasVideo()) {
            const std::optional<qint64> played = m_follower.soundPlayed();
            if (played && (*played > 0 || m_follower.stream()->time() > 0))
                pictureShown();
        }
        m_bytesHeldMax = qMax(m_bytesHeldMax, m_player.bytesHeld());
        // The end pauses and says so; a seek's own pause does neither.
        if (m_player.ended() && m_seekAskedMs < 0)
            m_ended = true;
        if (m_player.streamIndex() != m_lastFormat && m_lastFormat >= 0 && m_joinMs >= 0)
            switchSeen(m_lastFormat, m_player.streamIndex());
        m_lastFormat = m_player.streamIndex();
        askNextSeek();
    }

    // When each switch came (seconds from the tap) and where it went: "12.4s up 910kbps".
    void switchSeen(int from, int to) {
        ++m_switches;
        if (!m_player.midia())
            return;
        const QList<MidiaStream>& streams = m_player.midia()->streams;
        if (from >= streams.size() || to < 0 || to >= streams.size())
            return;
        const int bitrate = streams.at(to).bitrate;
        m_switchLog.append(
            QString::number((now() - m_startMs) / 1000.0, 'f', 1) + QStringLiteral("s ") +
            (bitrate > streams.at(from).bitrate ? QStringLiteral("up ") : QStringLiteral("down ")) +
            QString::number(bitrate) + QStringLiteral("kbps"));
    }

    void askNextSeek() {
        if (m_watchStartMs < 0 || m_seekAskedMs >= 0 || m_nextSeek >= m_seeks.size())
            return;
        const SeekAsk& ask = m_seeks.at(m_nextSeek);
        if (now() - m_watchStartMs < ask.atSeconds * 1000)
            return;
        ++m_nextSeek;
        ++m_seeksDone;
        m_seekTo = ask.to;
        m_seekAskedMs = now();
        m_player.hs_time_change(ask.to);
    }

    PlayerMidia m_player;
    StreamFollower m_follower;
    QList<SeekAsk> m_seeks;
    FormatAsk m_format;
    QTimer m_poll;
    qint64 m_startMs = 0;
    qint64 m_joinMs = -1;
    qint64 m_watchStartMs = -1;
    int m_piecesBeforeJoin = 0;
    int m_stalls = 0;
    qint64 m_stalledAtMs = -1;
    qint64 m_rebufferMs = 0;
    int m_switches = 0;
    int m_lastFormat = -1;
    QStringList m_switchLog;
    qsizetype m_nextSeek = 0;
    int m_seeksDone = 0;
    double m_seekTo = 0;
    qint64 m_seekAskedMs = -1;
    qint64 m_seekResumeMs = 0;
    qint64 m_bytesHeldMax = 0;
    bool m_ended = false;
};

int watchMidia(const Watch::Options& options) {
    QList<SeekAsk> seeks;
    FormatAsk format;
    for (const auto& [name, value] : options.extra) {
        if (name == QLatin1String("--seek")) {
            const std::optional<SeekAsk> ask = seekOf(value);
            if (!ask) {
                QTextStream(stderr) << "bad --seek " << value << " (SECONDS@AT)\n";
                return 2;
            }
            seeks.append(*ask);
        } else if (name == QLatin1String("--budget")) {
            bool ok = false;
            const double megabytes = value.toDouble(&ok);
            if (!ok || !(megabytes >= 0)) {
                QTextStream(stderr) << "bad --budget " << value << " (megabytes)\n";
                return 2;
            }
            PlayerMidia::setMemoryBudget(qint64(megabytes * 1024 * 1024));
        } else if (name == QLatin1String("--format") && value == QLatin1String("auto")) {
            format.automatic = true;
        } else if (name == QLatin1String("--format")) {
            bool ok = false;
            format.code = value.toInt(&ok);
            if (!ok) {
                QTextStream(stderr) << "bad --format " << value << "\n";
                return 2;
            }
        }
    }
    std::stable_sort(seeks.begin(), seeks.end(),
                     [](const SeekAsk& a, const SeekAsk& b) { return a.atSeconds < b.atSeconds; });
    std::unique_ptr<MidiaViewing> viewing;
    return Watch::runHeadless(
        options,
        [&] {
            viewing = std::make_unique<MidiaViewing>(seeks, format);
            viewing->begin(options.code);
        },
        [&] { return viewing->end(options.report); });
}

const Watch::Kind::Register
    reg("midia",
        "watch midia CODE [--backend URL] [--seconds N] [--format CODE|auto] "
        "[--seek S@AT]... [--budget MB] [--report]",
        {QStringLiteral("--format"), QStringLiteral("--seek"), QStringLiteral("--budget")}, watchMidia);
} // namespace
