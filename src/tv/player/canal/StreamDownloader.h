#pragma once

#include "framework/async/AsyncReturn.h"
#include "tv/player/ServerBackOff.h"
#include "tv/player/canal/CanalPiece.h"
#include "tv/player/canal/LivePieceName.h"
#include "tv/player/canal/PieceFetch.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class HttpGetter;
class Timer;

// Fetches the numbered pieces of one live channel from its content servers and hands them out
// strictly in order: at most three requests in flight and a bounded window of pieces not handed out
// yet, a back-off after the server says a piece does not exist yet, a deadline and a body cap per
// request, the next server when a deadline passes or a server cannot be reached, and a back-off per
// server after it failed. A failed piece is retried until it arrives or the downloader stops; the
// player only finds that the next piece is not there yet.
class StreamDownloader : public QObject {
    Q_OBJECT
public:
    // Failures of one try, kept inside the downloader.
    static inline const QString TIMEOUT = QStringLiteral("T");
    static inline const QString NOT_YET = QStringLiteral("E");
    static inline const QString UNKNOWN = QStringLiteral("[desconhecido]");
    static inline const QString UNREACHABLE = QStringLiteral("[sem conexão]");
    static inline const QString CANCELLED = QStringLiteral("Stream cancelado");

    // The back-off of each content server, by its address: one address listed twice is one server,
    // and a player hands the same table to each downloader it makes, so that a reconnection does not
    // start asking a failing server at full pace again.
    using ServerBackOffs = QHash<QString, ServerBackOff>;

    static constexpr int MAX_IN_FLIGHT = 3;
    static constexpr qint64 TIMEOUT_RETRY_MS = 100;
    // Handed-out pieces whose number and duration stay for the catch-up estimate.
    static constexpr int KEPT_HANDED_OUT = 8;
    // The window of pieces scheduled and not handed out yet: the player's maximum buffer in pieces
    // plus this many, and never fewer than MIN_WINDOW.
    static constexpr int WINDOW_SLACK = 3;
    static constexpr int MIN_WINDOW = 4;
    // The most buffer, in seconds, that a channel may ask the players to hold.
    static constexpr double MAX_BUFFER_SECONDS = 60;
    // The body cap of a request: CAP_PIECES times the largest piece the stream can need, at most
    // MAX_BODY_BYTES; the largest piece is never taken below PIECE_FLOOR_BYTES (see maxBodyBytes).
    static constexpr qint64 CAP_PIECES = 8;
    static constexpr qint64 PIECE_FLOOR_BYTES = qint64(2) << 20;
    static constexpr qint64 MAX_BODY_BYTES = qint64(32) << 20;

    // http: the getter to use (the installed one when null).
    StreamDownloader(QStringList streamUrl, qint32 cd_canal, bool canalAberto, bool isMp4,
                     HttpGetter* http = nullptr, QObject* parent = nullptr);
    ~StreamDownloader() override;

    // Set before start: the channel's nominal bit rate in kbit/s sizes the body cap, and the most
    // playback the player holds (its maxBufferTime, seconds) sizes the window.
    void setNominalBitrate(qint32 kbps) { m_nominalKbps = kbps; }
    void setMaxBufferTime(double seconds) { m_maxBufferSeconds = seconds; }
    void shareServerBackOffs(std::shared_ptr<ServerBackOffs> backOffs) {
        m_serverBackOffs = std::move(backOffs);
    }
    // Pieces that may be scheduled and not handed out yet, for a player holding at most
    // maxBufferSeconds of pieces of pieceSeconds each.
    static int windowFor(double maxBufferSeconds, int pieceSeconds);
    // Whether a start piece leaves a whole window of piece numbers after it (the numbering ends at the
    // largest 32-bit one).
    static bool leavesRoomAfter(qint32 startPiece, double maxBufferSeconds, int pieceSeconds);

    void start(int pieceSeconds, qint32 randomStartId, qint32 headPiece, qint32 startPiece,
               AsyncReturn startReturn, qint32 startPosition = 0);
    void stop();
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused; }

    // The next piece in order, or null when it is not there yet.
    CanalPiecePtr getNextPiece();

    double lastBitrate() const { return m_lastBitrate; }
    double availableBufferTime() const { return m_availableBufferTime; }
    void setAvailableBufferTime(double seconds) { m_availableBufferTime = seconds; }

    // Readings for the statistics and for tests.
    LivePieceName::Kind kind() const { return m_kind; }
    const QStringList& streamUrl() const { return m_streamUrl; }
    int indexUrl() const { return m_indexUrl; }
    int downloadCount() const { return m_downloadCount; }
    qint64 downloadSession() const { return m_downloadSession; }
    // Pieces that arrived and were not handed out yet.
    int readyPieceCount() const;
    // Entries of the piece map, handed out or not.
    int storedPieceCount() const { return int(m_pieces.size()); }
    int window() const { return windowFor(m_maxBufferSeconds, m_pieceSeconds); }
    qint64 maxBodyBytes() const;
    // Whether a server may be asked now, or still waits out its last failure.
    bool serverAllows(int serverIndex) const;

private:
    qint64 pieceLengthMs() const { return qint64(m_pieceSeconds) * 1000; }
    void onTick();
    void armTick();
    void downloadNextPiece();
    bool mayStartPiece() const;
    bool backOffAllows(qint64 sinceEmptyMs) const;
    bool catchUpAllows() const;
    double catchUpDueMs() const;
    bool windowAllows() const;
    qint64 piecesNotHandedOut() const;
    void startDownload(qint32 piece, qint64 epoch, bool retry);
    std::optional<int> serverToAsk() const;
    std::optional<int> leastFailing(int from, int servers, bool mayAskNow) const;
    void waitForServer(qint32 piece, qint64 epoch, bool retry);
    qint64 deadlineMs(bool retry) const;
    QString pieceUrl(int serverIndex, qint32 piece, qint32 skip) const;
    void downloadPiece(qint32 piece, int serverIndex, qint64 deadlineMs, qint32 skip, qint64 epoch);
    void pieceAnswered(qint32 piece, qint64 epoch, int serverIndex, const PieceFetch::Answer& answer);
    qint64 leftServerRetryMs(int serverIndex) const;
    void retryLater(qint32 piece, qint64 epoch, qint64 delayMs);
    void serverEmpty(qint32 piece);
    void pieceArrived(const CanalPiecePtr& piece);
    void measureSpeed(qint64 bytes, qint64 elapsedMs);
    void serverFailed(int serverIndex, bool leave);
    void moveOffServer(int serverIndex, qint64 epoch);
    void serverAnswered(int serverIndex);
    void leaveServer(int serverIndex);
    void forgetHandedOut(qint64 below);

    const QStringList m_streamUrl;
    const qint32 m_cdCanal;
    const bool m_canalAberto;
    const bool m_isMp4;
    const LivePieceName::Kind m_kind;
    HttpGetter& m_http;

    int m_pieceSeconds = 3;
    qint32 m_randomStartId = 0;
    qint32 m_headPiece = 0;
    qint32 m_startPiece = 0;
    qint32 m_startPosition = 0;
    std::optional<AsyncReturn> m_startReturn;

    qint32 m_nominalKbps = 0;
    double m_maxBufferSeconds = 0;

    QMap<qint32, CanalPiecePtr> m_pieces;
    // The requests of this epoch in flight, by piece, with the server each went to.
    struct InFlight {
        PieceFetch* fetch = nullptr;
        int serverIndex = 0;
    };
    QHash<qint32, InFlight> m_inFlight;
    int m_indexUrl = 0;
    std::shared_ptr<ServerBackOffs> m_serverBackOffs = std::make_shared<ServerBackOffs>();
    int m_downloadCount = 0;
    // 64-bit, so that the numbers after the last 32-bit piece neither wrap nor overflow: no piece
    // past it is ever scheduled or handed out.
    qint64 m_nextDownloadPiece = -1;
    qint64 m_nextReturnPiece = -1;
    qint64 m_downloadSession = -1;
    qint64 m_lastEpoch = -1;
    Timer* m_downloadTimer = nullptr;
    qint64 m_ticks = 0;
    bool m_paused = false;
    qint64 m_lastServerEmpty = -1;
    qint32 m_pieceServerEmpty = -1;
    double m_lastBitrate = 0;
    double m_availableBufferTime = 0;
};
