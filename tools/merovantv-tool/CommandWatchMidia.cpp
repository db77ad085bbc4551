// merovantv-tool watch midia CODE [--backend URL] [--seconds N] [--format CODE] [--seek S@AT]... [--report]:
// plays a medium with the real PlayerMidia and engine, headless, for N seconds; --format picks the
// stream by its format code, --seek S@AT seeks to S seconds once AT seconds have been watched, and
// --report prints the viewing's figures.
#include "WatchReport.h"
#include "components/PlayerMidia.h"
#include "platform/time/TimeSource.h"
#include "platform/video/VideoStream.h"
#include "tv/player/midia/MidiaDownloader.h"

#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
constexpr int POLL_MS = 5;
// A picture within this of the time asked for is the one a seek resumes at.
constexpr double RESUME_WINDOW_S = 5;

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
    MidiaViewing(QList<SeekAsk> seeks, std::optional<int> formatCode)
        : m_seeks(std::move(seeks)), m_formatCode(formatCode) {
        m_player.setHeadless(true);
        connect(&m_player, &PlayerMidia::streamChanged, this, &MidiaViewing::followStream);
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
        m_player.tocaMidiaCodigo(code);
    }

    int end(bool report) {
        m_poll.stop();
        const QString status = m_player.lb_info();
        const bool errorShown =
            !status.isEmpty() && m_player.loadingMode() == PlayerMidia::LoadingMode::Hidden;
        if (m_stalledAtMs >= 0)
            m_rebufferMs += now() - m_stalledAtMs;
        if (report)
            printReport(status);
        m_player.kill();
        return m_joinMs >= 0 && !errorShown ? 0 : 1;
    }

private:
    static qint64 now() { return TimeSource::instance().elapsedMs(); }

    void printReport(const QString& status) const {
        Watch::Report lines;
        lines.add("join_ms", m_joinMs);
        lines.add("floor_ms", startFloorMs());
        lines.add("frames", m_frames + (m_stream ? m_stream->framesPresented() : 0));
        lines.add("stalls", m_stalls);
        lines.add("rebuffer_ms", m_rebufferMs);
        lines.add("reconnects", 0);
        lines.add("switches", m_switches);
        lines.add("keepalives", m_player.keepalives());
        lines.add("peak_rss_kb", Watch::peakRssKb());
        lines.add("status", status.isEmpty() ? QStringLiteral("playing") : status);
        lines.add("seeks", m_seeksDone);
        lines.add("seek_resume_ms", m_seekResumeMs);
        lines.add("seek_floor_ms", PlayerMidia::SEEK_DELAY_MS + PlayerMidia::FEED_MS);
        lines.add("ended", m_ended ? QStringLiteral("yes") : QStringLiteral("no"));
        lines.add("pieces_fetched", m_player.piecesFetched());
        lines.add("bytes_held_max", m_bytesHeldMax);
        lines.print();
    }

    // The fixed waits on the way to the first picture: a feed pass for each piece appended before
    // it and one for the request of the first, and a worker's first job delay.
    qint64 startFloorMs() const {
        return PlayerMidia::FEED_MS * (m_piecesBeforeJoin + 1) + MidiaDownloader::JOB_DELAY_MS;
    }

    void chooseFormat() {
        const MidiaStream* chosen = nullptr;
        for (const MidiaStream& stream : m_player.midia()->streams)
            if (m_formatCode && stream.cd_formato_stream == *m_formatCode)
                chosen = &stream;
        if (chosen)
            m_player.dl_formato_change(int(chosen - m_player.midia()->streams.data()));
        else if (m_formatCode)
            QTextStream(stderr) << "no format " << *m_formatCode << "; playing the first\n";
    }

    void followStream() {
        if (m_stream)
            m_frames += m_stream->framesPresented();
        m_stream = m_player.stream();
        m_soundBaseline = -1;
        if (!m_stream)
            return;
        connect(m_stream, &VideoStream::framePresented, this, [this] {
            if (m_player.hasVideo())
                pictureShown();
        });
        connect(m_stream, &VideoStream::bufferEmpty, this, &MidiaViewing::bufferRanDry);
        connect(m_stream, &VideoStream::bufferFull, this, [this] {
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
        if (m_stream && !m_player.hasVideo()) {
            if (m_soundBaseline < 0)
                m_soundBaseline = m_stream->soundBlocksPlayed();
            else if (m_stream->soundBlocksPlayed() > m_soundBaseline || m_stream->time() > 0)
                pictureShown();
        }
        m_bytesHeldMax = qMax(m_bytesHeldMax, m_player.bytesHeld());
        // The end pauses and hides the picture; a seek's own pause does neither.
        if (m_player.ending() && !m_player.isPlaying() && !m_player.videoVisible() && m_seekAskedMs < 0)
            m_ended = true;
        if (m_player.formatoIndex() != m_lastFormat && m_lastFormat >= 0 && m_joinMs >= 0)
            ++m_switches;
        m_lastFormat = m_player.formatoIndex();
        askNextSeek();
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
    QList<SeekAsk> m_seeks;
    std::optional<int> m_formatCode;
    QPointer<VideoStream> m_stream;
    QTimer m_poll;
    qint64 m_startMs = 0;
    qint64 m_joinMs = -1;
    qint64 m_watchStartMs = -1;
    qint64 m_frames = 0;
    qint64 m_soundBaseline = -1;
    int m_piecesBeforeJoin = 0;
    int m_stalls = 0;
    qint64 m_stalledAtMs = -1;
    qint64 m_rebufferMs = 0;
    int m_switches = 0;
    int m_lastFormat = -1;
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
    std::optional<int> formatCode;
    for (const auto& [name, value] : options.extra) {
        if (name == QLatin1String("--seek")) {
            const std::optional<SeekAsk> ask = seekOf(value);
            if (!ask) {
                QTextStream(stderr) << "bad --seek " << value << " (SECONDS@AT)\n";
                return 2;
            }
            seeks.append(*ask);
        } else if (name == QLatin1String("--format")) {
            bool ok = false;
            formatCode = value.toInt(&ok);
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
            viewing = std::make_unique<MidiaViewing>(seeks, formatCode);
            viewing->begin(options.code);
        },
        [&] { return viewing->end(options.report); });
}

const Watch::Kind::Register reg("midia",
                                "watch midia CODE [--backend URL] [--seconds N] [--format CODE] "
                                "[--seek S@AT]... [--report]",
                                {QStringLiteral("--format"), QStringLiteral("--seek")}, watchMidia);
} // namespace
