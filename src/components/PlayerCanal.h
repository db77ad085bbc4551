#pragma once

#include "platform/video/VideoStream.h"
#include "tv/player/KeepAlive.h"
#include "tv/player/canal/CanalPiece.h"
#include "tv/util/flv/FLVConverter.h"

#include <QColor>
#include <QDateTime>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class BackendCall;
class StreamDownloader;
class Timer;
class VideoConnection;

// The live channel player: looks the channel up, asks where to start, runs a StreamDownloader and
// appends its pieces in order to the video engine (MP4 pieces through the FLV converter), switches
// streams at a header piece, reconnects after a stall of 15 seconds, reports the viewing every two
// minutes and stops with a message when the viewing limit is reached. It needs no window: everything
// the screen shows is a property or a signal here, and the screen only binds (its video surface shows
// `stream`).
class PlayerCanal : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Status overlay: the text and the loading bar's mode; the surface's opacity and the fill follow it.
    Q_PROPERTY(QString lb_info READ lb_info NOTIFY infoChanged)
    Q_PROPERTY(LoadingMode loadingMode READ loadingMode NOTIFY infoChanged)
    Q_PROPERTY(bool infoVisible READ infoVisible NOTIFY infoChanged)
    Q_PROPERTY(double videoOpacity READ videoOpacity NOTIFY infoChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY infoChanged)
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

    // The engine stream the video surface shows (null while disconnected), whether the surface is
    // shown, and the picture's aspect ratio for the fit.
    Q_PROPERTY(VideoStream* stream READ stream NOTIFY streamChanged)
    Q_PROPERTY(bool videoVisible READ videoVisible NOTIFY videoVisibleChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY aspectChanged)

    // Playback wanted (the connect toggle); the bars' state.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool barraVisible READ barraVisible NOTIFY barraVisibleChanged)

    // Signal indicator: shown between connect and disconnect; level -1 (cleared, as at connect until
    // the first piece is taken) or 0..5 from the speeds (SignalIndicator::level); drawn on the
    // degraded layer gr_nosinal when signalDegraded, else on gr_sinal.
    Q_PROPERTY(bool signalVisible READ signalVisible NOTIFY signalChanged)
    Q_PROPERTY(int signalLevel READ signalLevel NOTIFY signalChanged)
    Q_PROPERTY(bool signalDegraded READ signalDegraded NOTIFY signalChanged)
    Q_PROPERTY(int nominalBitrate READ nominalBitrate NOTIFY signalChanged)
    Q_PROPERTY(int actualBitrate READ actualBitrate NOTIFY signalChanged)

    // Statistics overlay: shown or not (double tap on the information bar) and its seven lines.
    Q_PROPERTY(bool debugVisible READ debugVisible WRITE setDebugVisible NOTIFY debugVisibleChanged)
    Q_PROPERTY(QString lb_debug READ lb_debug NOTIFY refreshed)

    // Counts of this player's life, for the statistics and the viewing report.
    Q_PROPERTY(int stalls READ stalls NOTIFY countsChanged)
    Q_PROPERTY(int reconnects READ reconnects NOTIFY countsChanged)
    Q_PROPERTY(int switches READ switches NOTIFY countsChanged)
    Q_PROPERTY(int keepalives READ keepalives NOTIFY countsChanged)
    // Milliseconds spent stalled after playback had begun (until the buffer filled again).
    Q_PROPERTY(qint64 rebufferMs READ rebufferMs NOTIFY countsChanged)

public:
    enum class LoadingMode { Hidden, Connecting, Buffering, Syncing };
    Q_ENUM(LoadingMode)

    // Status texts.
    static inline const QString SEARCHING = QStringLiteral("Procurando servidor...");
    static inline const QString LOADING = QStringLiteral("Carregando...");
    static inline const QString SYNCING = QStringLiteral("Sincronizando...");
    static inline const QString NO_SERVER =
        QStringLiteral("Nenhum servidor disponível no momento.\nTente mais tarde...");
    static inline const QString ENGINE_ERROR = QStringLiteral("Erro desconhecido.");
    static inline const QString STREAM_FAILED = QStringLiteral("Transmissão não disponível...");
    static inline const QString WAITING_STUDIO = QStringLiteral("( AGUARDANDO TRANSMISSÃO DO ESTÚDIO... )");

    static constexpr qint64 CONNECT_DELAY_MS = 100;
    static constexpr qint64 SETTLE_MS = 500;
    static constexpr qint64 SEEK_SETTLE_MS = 500;
    static constexpr qint64 FEED_MS = 200;
    static constexpr qint64 BUFFER_TIMEOUT_MS = 15000;
    static constexpr qint64 REFRESH_MS = 200;
    static constexpr qint64 BAR_HIDE_MS = 5000;
    // The status ring's class-wide animation settings while a live player runs.
    static constexpr int LOADING_BAR_FPS = 30;
    static constexpr int LOADING_BAR_QUALITY = 25;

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

    // Without window or sound device: the engine presents on the clock (the tool, tests).
    void setHeadless(bool headless) { m_headless = headless; }

    // Starts everything for a channel list item (its cd_canal is read); once, right after creation.
    void tocaCanal(const QDomElement& item);
    // The same for a bare channel code.
    Q_INVOKABLE void tocaCanalCodigo(const QString& cd_canal);
    // Stops everything (the final keep-alive still goes out).
    Q_INVOKABLE void kill();
    // The connect toggle.
    Q_INVOKABLE void bu_conectar_click();
    // A tap or a pointer move over the video or the bars (refreshBarStatus).
    Q_INVOKABLE void userActivity();

    QString lb_info() const { return m_info; }
    LoadingMode loadingMode() const { return m_loadingMode; }
    bool infoVisible() const { return m_loadingMode != LoadingMode::Hidden || !m_info.isEmpty(); }
    double videoOpacity() const { return infoVisible() ? 0.3 : 1.0; }
    QColor fillColor() const;
    double loadingPercent() const { return m_loadingPercent; }
    QString lb_canal() const { return m_canalName; }
    QString lb_produtora() const { return m_produtoraName; }
    QString lb_midia() const { return m_midiaName; }
    QString lb_tempo() const { return m_tempo; }
    bool hasVideo() const { return !m_audioOnly; }
    QString logoUrl() const { return m_logoUrl; }
    VideoStream* stream() const;
    bool videoVisible() const { return m_videoVisible; }
    double aspect() const { return m_aspect; }
    bool isPlaying() const { return m_isPlaying; }
    bool barraVisible() const { return m_barraVisible; }
    bool signalVisible() const { return m_signalVisible; }
    int signalLevel() const { return m_signalLevel; }
    bool signalDegraded() const { return m_signalDegraded; }
    int nominalBitrate() const { return nominalBitrateValue; }
    int actualBitrate() const { return actualBitrateValue; }
    bool debugVisible() const { return m_debugVisible; }
    void setDebugVisible(bool visible);
    QString lb_debug() const { return m_debug; }
    int stalls() const { return m_stalls; }
    int reconnects() const { return m_reconnects; }
    int switches() const { return m_switches; }
    int keepalives() const { return m_keepalives; }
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
    void infoChanged();
    void refreshed();
    void channelChanged();
    void midiaChanged();
    void streamChanged();
    void videoVisibleChanged();
    void aspectChanged();
    void isPlayingChanged();
    void barraVisibleChanged();
    void signalChanged();
    void debugVisibleChanged();
    void countsChanged();
    // Not for the screen: the head piece was appended (after its settle wait the picture comes).
    void headPieceAppended();

private:
    void buscaCanal();
    void canalFound(const QDomElement& canal);
    void videoConnect();
    void netConnectionDone();
    void videoDisconnect();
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
    void onBufferFull();
    void startBufferTimeout();
    void restartBufferTimeout();
    void cancelBufferTimeout();
    void bufferTimeoutFired();
    void setBigBuffer();
    void newBitrate(double lastBitrate);
    void checkPing(bool final);
    void keepAliveAnswered(bool finish, bool active);
    void showError(const QString& text);
    void showInfo(const QString& text, LoadingMode mode);
    void hideInfo();
    void showNewVideo(const CanalPiece& piece);
    void setVideoVisible(bool visible);
    void setVolume(double volume);
    void closeEngine();
    void styleTimerRun();
    std::optional<QDateTime> clockValue() const;
    QString statistics() const;
    void startStyleTimer();
    void setBarraVisible(bool visible);
    void hideBarra();
    void setSignal(bool visible, int level, bool degraded);
    Timer* newTimer(bool singleShot, void (PlayerCanal::*slot)());
    static void useLoadingBarSettings();

    bool m_headless = false;
    QDomElement m_xmlCanal;
    QString m_cdCanal;
    qint64 m_nrMaquina = 0;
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
    bool m_killed = false;
    QList<CanalPiecePtr> m_readyPieces;
    StreamDownloader* m_downloader = nullptr;
    FLVConverter m_flvConverter;
    Timer* m_feedTimer = nullptr;
    Timer* m_bufferTimeout = nullptr;
    Timer* m_styleTimer = nullptr;
    Timer* m_barraTimer = nullptr;
    VideoConnection* m_connection = nullptr;
    VideoStream* m_stream = nullptr;
    QPointer<BackendCall> m_call;
    KeepAlive m_keepAlive;
    // Every connect gets its own number, so that what the previous one left pending is dropped.
    quint64 m_attempt = 0;

    QString m_info;
    LoadingMode m_loadingMode = LoadingMode::Hidden;
    double m_loadingPercent = 0;
    QString m_canalName;
    QString m_produtoraName;
    QString m_midiaName;
    QString m_tempo = QStringLiteral("--:--:--");
    QString m_logoUrl;
    bool m_videoVisible = false;
    double m_aspect = 16.0 / 9.0;
    bool m_barraVisible = true;
    bool m_signalVisible = false;
    int m_signalLevel = -1; // cleared
    bool m_signalDegraded = false;
    bool m_debugVisible = false;
    QString m_debug;
    int m_stalls = 0;
    int m_reconnects = 0;
    int m_switches = 0;
    int m_keepalives = 0;
    // Playback began on this connection (a buffer full after the head piece's settle wait).
    bool m_played = false;
    qint64 m_stallStartMs = -1;
    qint64 m_rebufferMs = 0;
};
