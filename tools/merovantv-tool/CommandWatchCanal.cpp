// merovantv-tool watch canal CODE [--backend URL] [--seconds N] [--report]: plays a live channel with
// the real PlayerCanal and engine, headless, for N seconds; --report prints the viewing's figures.
#include "StreamFollower.h"
#include "WatchReport.h"
#include "components/PlayerCanal.h"
#include "platform/time/TimeSource.h"
#include "platform/video/VideoStream.h"

#include <QTimer>

namespace {
constexpr int POLL_MS = 5;

// Watches one player: when the viewer first sees a picture (or hears sound) after the head piece's
// settle wait, and how many pictures were shown on all its streams.
class CanalViewing : public QObject {
public:
    CanalViewing() : m_follower(m_player, [this](VideoStream& stream) { followStream(stream); }) {
        m_player.setHeadless(true);
        connect(&m_player, &PlayerCanal::headPieceAppended, this, [this] {
            m_headAppended = true;
            noteStep();
        });
        m_poll.setInterval(POLL_MS);
        connect(&m_poll, &QTimer::timeout, this, &CanalViewing::poll);
    }

    void begin(const QString& code) {
        m_startMs = TimeSource::instance().elapsedMs();
        m_poll.start();
        m_player.tocaCodigo(code);
    }

    int end(bool report) {
        m_poll.stop();
        const bool errorShown = m_player.errorShown();
        if (report) {
            Watch::Report lines;
            lines.addFigures({m_joinMs, floorMs(), m_follower.frames(), m_player.stalls(),
                              m_player.rebufferMs(), m_player.reconnects(), m_player.switches(),
                              m_player.keepalives(), m_player.lb_info(),
                              PlayerBase::phaseName(m_player.phase())});
            lines.add("join_steps", joinSteps());
            lines.print();
        }
        m_player.kill();
        return m_joinMs >= 0 && !errorShown ? 0 : 1;
    }

private:
    // The fixed waits on the way to the first picture: the connect delay, the head piece's settle
    // wait, for FLV channels the seek and its wait, and the first feed pass.
    qint64 floorMs() const {
        return PlayerCanal::CONNECT_DELAY_MS + PlayerCanal::SETTLE_MS +
               (m_player.isMp4() ? 0 : PlayerCanal::SEEK_SETTLE_MS) + PlayerCanal::FEED_MS;
    }

    bool settled() const { return m_headAppended && !m_player.loadingHeader(); }

    void joined() {
        if (m_joinMs < 0)
            m_joinMs = TimeSource::instance().elapsedMs() - m_startMs;
    }

    void followStream(VideoStream& stream) {
        connect(&stream, &VideoStream::framePresented, this, [this] {
            if (settled() && m_player.videoVisible() && m_player.hasVideo())
                joined();
        });
    }

    void poll() {
        noteStep();
        pollSound();
    }

    // Where the join's time goes: when each phase of the first attempt began and when the start piece
    // (the first after the head piece) had arrived, in ms from the start.
    void noteStep() {
        if (m_joinMs >= 0)
            return;
        const qint64 at = TimeSource::instance().elapsedMs() - m_startMs;
        const QString phase = PlayerBase::phaseName(m_player.phase());
        if (m_steps.isEmpty() || m_steps.last().first != phase)
            m_steps.append({phase, at});
        if (m_headAppended && !m_startPieceSeen && m_player.downloader() &&
            m_player.downloader()->readyPieceCount() + m_player.readyPieceCount() > 0) {
            m_startPieceSeen = true;
            m_steps.append({QStringLiteral("startPiece"), at});
        }
    }

    QString joinSteps() const {
        QStringList steps;
        for (const auto& [name, at] : m_steps)
            steps << QStringLiteral("%1=%2").arg(name).arg(at);
        if (m_joinMs >= 0)
            steps << QStringLiteral("picture=%1").arg(m_joinMs);
        return steps.join(QLatin1Char(' '));
    }

    void pollSound() {
        if (m_player.hasVideo() || !settled())
            return;
        if (const std::optional<qint64> played = m_follower.soundPlayed(); played && *played > 0)
            joined();
    }

    PlayerCanal m_player;
    StreamFollower m_follower;
    QTimer m_poll;
    qint64 m_startMs = 0;
    qint64 m_joinMs = -1;
    bool m_headAppended = false;
    bool m_startPieceSeen = false;
    QList<std::pair<QString, qint64>> m_steps;
};

int watchCanal(const Watch::Options& options) {
    std::unique_ptr<CanalViewing> viewing;
    return Watch::runHeadless(
        options,
        [&] {
            viewing = std::make_unique<CanalViewing>();
            viewing->begin(options.code);
        },
        [&] { return viewing->end(options.report); });
}

const Watch::Kind::Register reg("canal", "watch canal CODE [--backend URL] [--seconds N] [--report]", {},
                                watchCanal);
} // namespace
