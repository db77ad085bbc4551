#pragma once

#include "components/PlayerBase.h"
#include "platform/video/VideoStream.h"
#include "tv/player/KeepAlive.h"
#include "tv/player/canal/CanalPiece.h"
#include "tv/player/canal/StreamDownloader.h"

#include <QDateTime>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class BackendCall;

// The live channel player: looks the channel up, asks where to start, runs a StreamDownloader and
// appends its pieces in order to the video engine (MP4 pieces through the FLV converter), switches
// streams at a header piece, reconnects after a stall of 15 seconds, reports the viewing every two
// minutes and stops with a message when the viewing limit is reached. It needs no window: everything
// the screen shows is a property or a signal here, and the screen only binds (its video surface shows
// `stream`).
class PlayerCanal : public PlayerBase {
    Q_OBJECT
    QML_ELEMENT

    // The loading bar's percent in buffering mode: buffer length / buffer time.
    Q_PROPERTY(double loadingPercent READ loadingPercent NOTIFY refreshed)

    // Channel, producer and the title on air (the screen animates a change of lb_midia).
    Q_PROPERTY(QString lb_canal READ lb_canal NOTIFY channelChanged)
    Q_PROPERTY(QString lb_produtora READ lb_produtora NOTIFY channelChanged)
    Q_PROPERTY(QString lb_midia READ lb_midia NOTIFY midiaChanged)
    // Clock of the picture on screen, "JJ:NN:SS" or "--:--:--".
    Q_PROPERTY(QString lb_tempo READ lb_tempo NOTIFY refreshed)
    // Audio-only channels: the logo shown in im_fundo and im_centro ("" none).
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY channelChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY channelChanged)

    // Playback wanted (the connect toggle).
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)

    // Signal indicator: shown between connect and disconnect; level -1 (cleared, as at connect until
    // the first piece is taken) or 0..5 from the speeds (SignalIndicator::level); drawn on the
    // degraded layer gr_nosinal when signalDegraded, else on gr_sinal.
    Q_PROPERTY(bool signalVisible READ signalVisible NOTIFY signalChanged)
    Q_PROPERTY(int signalLevel READ signalLevel NOTIFY signalChanged)
    Q_PROPERTY(bool signalDegraded READ signalDegraded NOTIFY signalChanged)
    Q_PROPERTY(int nominalBitrate READ nominalBitrate NOTIFY signalChanged)
    Q_PROPERTY(int actualBitrate READ actualBitrate NOTIFY signalChanged)

    // Statistics overlay: shown or not (double tap on the information bar) and its seven lines.
    Q_PROPERTY(QString lb_debug READ lb_debug NOTIFY refreshed)

    // Counts of this player's life, for the statistics and the viewing report.
    Q_PROPERTY(int stalls READ stalls NOTIFY countsChanged)
    Q_PROPERTY(int reconnects READ reconnects NOTIFY countsChanged)
    Q_PROPERTY(int switches READ switches NOTIFY countsChanged)
    // Milliseconds spent stalled after playback had begun (until the buffer filled again).
    Q_PROPERTY(qint64 rebufferMs READ rebufferMs NOTIFY countsChanged)

public:
    // Status texts of the live player alone (the shared ones are PlayerBase's).
    static inline const QString SEARCHING = QStringLiteral("Procurando servidor...");
    static inline const QString SYNCING = QStringLiteral("Sincronizando...");
    static inline const QString WAITING_STUDIO = QStringLiteral("( AGUARDANDO TRANSMISSÃO DO ESTÚDIO... )");

    static constexpr qint64 CONNECT_DELAY_MS = 100;
    static constexpr qint64 SETTLE_MS = 500;
    static constexpr qint64 SEEK_SETTLE_MS = 500;
    static constexpr qint64 FEED_MS = 200;
    static constexpr qint64 BUFFER_TIMEOUT_MS = 15000;
    // The range of the channel's buffer times that the player plays with, in seconds.
    static constexpr double MIN_BUFFER_SECONDS = 0.5;
    static constexpr double MAX_BUFFER_SECONDS = StreamDownloader::MAX_BUFFER_SECONDS;

    // Class-wide: held once for all live players, from one to the next.
    static inline double minBufferTime = 0;
    static inline double medBufferTime = 0;
    static inline double maxBufferTime = 0;
    static inline qint32 nominalBitrateValue = 0;
    static inline qint32 actualBitrateValue = 0;
    static inline QDateTime startTimestamp;
    static inline qint32 headPiece = 0;
    static inline qint32 startPiece = 0;
    static inline qint32 startPosition = 0;
    static inline qint32 randomStartId = 0;
    static inline bool useBigBuffer = false;
    static inline CanalPiecePtr lastAddedPiece;
    static inline KeepAlive::State keepAliveState;

    explicit PlayerCanal(QObject* parent = nullptr);
    ~PlayerCanal() override;

    // For a channel's item (its cd_canal is read).
    void toca(const QDomElement& item) override;
    // The connect toggle.
    Q_INVOKABLE void bu_conectar_click();

    double loadingPercent() const { return m_loadingPercent; }
    QString lb_canal() const { return m_canalName; }
    QString lb_produtora() const { return m_produtoraName; }
    QString lb_midia() const { return m_midiaName; }
    QString lb_tempo() const { return m_tempo; }
    bool hasVideo() const override { return !m_audioOnly; }
    QString logoUrl() const { return m_logoUrl; }
    bool isPlaying() const override { return m_isPlaying; }
    Phase phase() const override;
    bool signalVisible() const { return m_signalVisible; }
    int signalLevel() const { return m_signalLevel; }
    bool signalDegraded() const { return m_signalDegraded; }
    int nominalBitrate() const { return nominalBitrateValue; }
    int actualBitrate() const { return actualBitrateValue; }
    QString lb_debug() const { return m_debug; }
    int stalls() const { return m_stalls; }
    int reconnects() const { return m_reconnects; }
    int switches() const { return m_switches; }
    qint64 rebufferMs() const;

    // Readings for the tool and tests.
    bool isMp4() const { return m_isMp4; }
    bool isOpenChannel() const { return m_canalAberto; }
    int tempoPacote() const { return m_tempoPacote; }
    const QStringList& streamUrl() const { return m_streamUrl; }
    StreamDownloader* downloader() const { return m_downloader; }
    int readyPieceCount() const { return int(m_readyPieces.size()); }
    bool loadingHeader() const { return m_loadingHeader; }
    bool waitForEmpty() const { return m_waitForEmpty; }
    bool readyForHeader() const { return m_readyForHeader; }
    bool bufferTimeoutPending() const;
    bool feeding() const { return m_feedTimer != nullptr; }

signals:
    void refreshed();
    void channelChanged();
    void midiaChanged();
    void isPlayingChanged();
    void signalChanged();
    // Not for the screen: the head piece was appended (after its settle wait the picture comes).
    void headPieceAppended();

private:
    void buscaCanal();
    void canalFound(const QDomElement& canal);
    void setBufferTimes(double min, double med, double max);
    QStringList contentServers(const QDomElement& config) const;
    void videoConnect();
    void netConnectionDone() override;
    void engineError() override;
    void streamFailed() override;
    void viewingLimitReached() override;
    QString codeAttribute() const override { return QStringLiteral("cd_canal"); }
    void stopPlayback() override;
    void videoDisconnect();
    Phase feedPhase() const;
    void startFeed();
    void dropPointFound(const BackendResponsePtr& response);
    void startDownloader();
    void startDone(quint64 attempt);
    void settleDone();
    void seekDone();
    void feedTimer_run();
    bool appendPiece(const CanalPiecePtr& piece);
    bool appendBytesOf(const CanalPiece& piece);
    void takeNextPiece();
    void emptyDone();
    void endStall();
    void onBufferFull() override;
    void startBufferTimeout();
    void restartBufferTimeout();
    void cancelBufferTimeout();
    void bufferTimeoutFired();
    void setBigBuffer();
    void newBitrate(double lastBitrate);
    void showError(const QString& text);
    void showNewVideo(const CanalPiece& piece);
    void setVolume(double volume);
    void refreshStatus() override;
    std::optional<QDateTime> clockValue() const;
    QString statistics() const;
    void setSignal(bool visible, int level, bool degraded);

    QDomElement m_xmlCanal;
    QString m_cdCanal;
    bool m_audioOnly = false;
    bool m_isMp4 = true;
    bool m_canalAberto = false;
    int m_tempoPacote = 3;
    QStringList m_streamUrl;
    bool m_isPlaying = false;
    bool m_firstVideo = true;
    bool m_loadingHeader = false;
    bool m_waitForEmpty = false;
    bool m_readyForHeader = false;
    QList<CanalPiecePtr> m_readyPieces;
    StreamDownloader* m_downloader = nullptr;
    // Kept from one downloader to the next: a server that failed is not asked at once after a reconnection.
    std::shared_ptr<StreamDownloader::ServerBackOffs> m_serverBackOffs =
        std::make_shared<StreamDownloader::ServerBackOffs>();
    Timer* m_feedTimer = nullptr;
    Timer* m_bufferTimeout = nullptr;
    QPointer<BackendCall> m_call;

    double m_loadingPercent = 0;
    QString m_canalName;
    QString m_produtoraName;
    QString m_midiaName;
    QString m_tempo = QStringLiteral("--:--:--");
    QString m_logoUrl;
    bool m_signalVisible = false;
    int m_signalLevel = -1; // cleared
    bool m_signalDegraded = false;
    QString m_debug;
    int m_stalls = 0;
    int m_reconnects = 0;
    int m_switches = 0;
    // Playback began on this connection (a buffer full after the head piece's settle wait).
    bool m_played = false;
    qint64 m_stallStartMs = -1;
    qint64 m_rebufferMs = 0;
};
