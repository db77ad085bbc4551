#pragma once

#include "platform/video/VideoStream.h"
#include "tv/player/KeepAlive.h"
#include "tv/player/midia/Midia.h"
#include "tv/player/midia/MidiaPieceTable.h"

#include <QColor>
#include <QDomElement>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class BackendCall;
class FLVConverter;
class MidiaDownloader;
class Timer;
class VideoConnection;

// The on-demand player: looks a medium up (selectMidia), opens one of its formats on the first content
// server, fetches the pieces with at most two download jobs, appends them in order to the video engine
// (MP4 pieces converted to FLV) every 300 ms while the engine's buffer is short, fetches further pieces
// ahead at the stream's low-priority pace, seeks to the nearest piece or key, plays again from the
// start after the end, and reports the viewing (keep-alive). It needs no window: the screen binds to
// its properties, shows the engine's stream through `videoStream`, and calls its operations.
//
// Fetched pieces are kept up to a memory budget (`memoryBudget`, class-wide): beyond it the bytes of
// pieces behind the one last appended go first, farthest behind first, and are fetched again when a
// seek goes back to them. Pieces ahead are never dropped.
class PlayerMidia : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // --- status overlay (lb_info, loadingBar)
    Q_PROPERTY(QString lb_info READ lb_info NOTIFY infoChanged)
    Q_PROPERTY(LoadingMode loadingMode READ loadingMode NOTIFY infoChanged)
    Q_PROPERTY(bool infoVisible READ infoVisible NOTIFY infoChanged)
    // Engine buffer length ÷ buffer time, refreshed every 200 ms.
    Q_PROPERTY(double loadingPercent READ loadingPercent NOTIFY statusRefreshed)
    // 0.3 while a status shows, else 1; the fill behind the video: 0x202020 while a status shows, else
    // black.
    Q_PROPERTY(double videoOpacity READ videoOpacity NOTIFY infoChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY infoChanged)

    // --- the medium (lb_midia, lb_produtora) and the images of an audio-only stream (im_fundo,
    // im_centro)
    Q_PROPERTY(QString lb_midia READ lb_midia NOTIFY midiaChanged)
    Q_PROPERTY(QString lb_produtora READ lb_produtora NOTIFY midiaChanged)
    Q_PROPERTY(bool isMp4 READ isMp4 NOTIFY midiaChanged)
    Q_PROPERTY(double duracao READ duracao NOTIFY midiaChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY formatoChanged)
    Q_PROPERTY(bool logoVisible READ logoVisible NOTIFY formatoChanged)
    // True while no stream is chosen, else the stream's.
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY formatoChanged)

    // --- play button (bu_conectar)
    Q_PROPERTY(bool bu_conectar_enabled READ bu_conectar_enabled NOTIFY playStateChanged)
    // The button shows the pause icon while playing, the play icon otherwise.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playStateChanged)

    // --- format list (dl_formato): the streams' `formato` texts, the chosen one, enabled state
    Q_PROPERTY(QStringList dl_formato READ dl_formato NOTIFY midiaChanged)
    Q_PROPERTY(int formatoIndex READ formatoIndex NOTIFY formatoChanged)
    Q_PROPERTY(bool dl_formato_enabled READ dl_formato_enabled NOTIFY formatListEnabledChanged)

    // --- time slider (hs_time) and time labels (lb_tempo, lb_duracao as seconds)
    Q_PROPERTY(double hs_time_minimum READ hs_time_minimum NOTIFY statusRefreshed)
    Q_PROPERTY(double hs_time_maximum READ hs_time_maximum NOTIFY statusRefreshed)
    Q_PROPERTY(double hs_time_value READ hs_time_value NOTIFY statusRefreshed)
    Q_PROPERTY(double hs_time_stepSize READ hs_time_stepSize NOTIFY statusRefreshed)
    // The seek points (snapArray), in seconds, set each time a stream is opened.
    Q_PROPERTY(QVariantList snapArray READ snapArray NOTIFY formatoChanged)
    Q_PROPERTY(bool hs_time_enabled READ hs_time_enabled NOTIFY sliderEnabledChanged)
    // Set by the screen while the user drags the slider: the refresh then leaves the slider alone.
    Q_PROPERTY(bool changing READ changing WRITE setChanging NOTIFY changingChanged)
    // playTimeOffset + the engine's playhead, and duracao; the screen formats them (hs_time_format).
    Q_PROPERTY(double elapsedSeconds READ elapsedSeconds NOTIFY statusRefreshed)
    Q_PROPERTY(double playTimeOffset READ playTimeOffset NOTIFY statusRefreshed)

    // --- video (vd_tv): the engine's stream for the surface (null while none), whether it shows, and
    // the picture's aspect ratio (16:9 until the engine reports a size)
    Q_PROPERTY(VideoStream* stream READ stream NOTIFY streamChanged)
    Q_PROPERTY(bool videoVisible READ videoVisible NOTIFY videoVisibleChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY aspectChanged)
    // The bars (vg_info, vg_controle): hidden 5000 ms after the last activity while a video plays.
    Q_PROPERTY(bool barraVisible READ barraVisible NOTIFY barraVisibleChanged)

    // --- counts of this player's life, for the viewing report
    Q_PROPERTY(int keepalives READ keepalives NOTIFY countsChanged)
    Q_PROPERTY(int seeks READ seeks NOTIFY countsChanged)
    Q_PROPERTY(int piecesFetched READ piecesFetched NOTIFY countsChanged)

    // --- memory
    Q_PROPERTY(qint64 bytesHeld READ bytesHeld NOTIFY bufferChanged)
    Q_PROPERTY(qint64 memoryBudget READ memoryBudget CONSTANT)

public:
    enum class LoadingMode { Hidden, Connecting, Buffering, Syncing };
    Q_ENUM(LoadingMode)

    static constexpr qint64 FEED_MS = 300;
    static constexpr qint64 STYLE_MS = 200;
    static constexpr qint64 SEEK_DELAY_MS = 200;
    static constexpr qint64 FORMAT_DELAY_MS = 100;
    static constexpr qint64 BAR_HIDE_MS = 5000;
    static constexpr qint64 BIG_PIECE_BYTES = 35000;
    static constexpr qint64 DEFAULT_MEMORY_BUDGET = 128LL * 1024 * 1024;
    // The preferred format code: 0, which nothing changes.
    static constexpr int PREFERRED_FORMAT = 0;
    // The status ring's class-wide animation settings while an on-demand player runs.
    static constexpr int LOADING_BAR_FPS = 30;
    static constexpr int LOADING_BAR_QUALITY = 25;

    static inline const QString CARREGANDO = QStringLiteral("Carregando...");
    static inline const QString NENHUM_SERVIDOR =
        QStringLiteral("Nenhum servidor disponível no momento.\nTente mais tarde...");
    static inline const QString ERRO_DESCONHECIDO = QStringLiteral("Erro desconhecido.");
    static inline const QString TRANSMISSAO_INDISPONIVEL = QStringLiteral("Transmissão não disponível...");

    explicit PlayerMidia(QObject* parent = nullptr);
    ~PlayerMidia() override;

    // Class-wide: the bytes of fetched pieces every on-demand player may keep (default 128 MB).
    static qint64 memoryBudget() { return s_memoryBudget; }
    static void setMemoryBudget(qint64 bytes);
    // Class-wide, from one on-demand player to the next: the keep-alive state.
    static inline KeepAlive::State keepAliveState;

    // Without window or sound device: the engine presents on the clock (the tool, tests).
    void setHeadless(bool headless) { m_headless = headless; }

    // --- operations
    // Starts everything for an item element holding cd_midia (a channel-or-medium record's xml).
    void tocaMidia(const QDomElement& item);
    // The same for a bare medium code.
    Q_INVOKABLE void tocaMidiaCodigo(const QString& cd_midia);
    // Stops everything; called when the screen goes away.
    Q_INVOKABLE void kill();
    // The play toggle.
    Q_INVOKABLE void bu_conectar_click();
    // A new choice in the format list: the stream is reopened with it 100 ms later.
    Q_INVOKABLE void dl_formato_change(int index);
    // The slider released at seconds: seek, pause when playing, seek again; playing resumes after the
    // engine's seek done.
    Q_INVOKABLE void hs_time_change(double seconds);
    // A tap or a pointer move over the video or the bars (refreshBarStatus).
    Q_INVOKABLE void userActivity();
    // Whether piece `number`'s bytes are in memory (the buffer marks).
    Q_INVOKABLE bool pieceArrived(int number) const;
    // The buffer marks on a track width x height (redrawBuffer): rectangles (QRectF) of the pieces
    // whose bytes have arrived, in the stream's piece model; none while no stream is open.
    Q_INVOKABLE QVariantList bufferMarks(double width, double height) const;

    // --- readings
    QString lb_info() const { return m_info; }
    LoadingMode loadingMode() const { return m_loadingMode; }
    bool infoVisible() const { return m_loadingMode != LoadingMode::Hidden || !m_info.isEmpty(); }
    double loadingPercent() const { return m_loadingPercent; }
    double videoOpacity() const { return infoVisible() ? 0.3 : 1.0; }
    QColor fillColor() const;
    QString lb_midia() const;
    QString lb_produtora() const;
    bool isMp4() const { return m_isMp4; }
    double duracao() const;
    QString logoUrl() const;
    bool logoVisible() const { return m_formato && !m_formato->hasVideo; }
    bool hasVideo() const { return !m_formato || m_formato->hasVideo; }
    bool bu_conectar_enabled() const { return m_playEnabled; }
    bool isPlaying() const { return m_isPlaying; }
    QStringList dl_formato() const;
    int formatoIndex() const { return m_formatoIndex; }
    bool dl_formato_enabled() const { return m_formatListEnabled; }
    double hs_time_minimum() const { return 0; }
    double hs_time_maximum() const { return m_sliderMaximum; }
    double hs_time_value() const { return m_sliderValue; }
    double hs_time_stepSize() const { return 0.25; }
    QVariantList snapArray() const { return m_snapArray; }
    bool hs_time_enabled() const { return m_sliderEnabled; }
    bool changing() const { return m_changing; }
    void setChanging(bool changing);
    double elapsedSeconds() const { return m_elapsed; }
    double playTimeOffset() const { return m_playTimeOffset; }
    VideoStream* stream() const;
    bool videoVisible() const { return m_videoVisible; }
    double aspect() const { return m_aspect; }
    bool barraVisible() const { return m_barraVisible; }
    int keepalives() const { return m_keepalives; }
    int seeks() const { return m_seeks; }
    int piecesFetched() const { return m_piecesFetched; }
    qint64 bytesHeld() const { return m_table.bytesHeld(); }

    // The descriptor (null until looked up) and the stream playing (null while none).
    const Midia* midia() const { return m_midia.get(); }
    const MidiaStream* formato() const { return m_formato; }
    // For the tool and tests: the playback's inner figures.
    int playedPiece() const { return m_playedPiece; }
    bool ending() const { return m_ending; }
    int downloadWorkers() const;
    bool feeding() const { return m_feedTimer != nullptr; }
    qint64 nr_maquina() const { return m_nr_maquina; }
    const MidiaPieceTable& pieceTable() const { return m_table; }

signals:
    void infoChanged();
    void statusRefreshed();
    void midiaChanged();
    void formatoChanged();
    void playStateChanged();
    void formatListEnabledChanged();
    void sliderEnabledChanged();
    void changingChanged();
    void streamChanged();
    void barraVisibleChanged();
    void countsChanged();
    void videoVisibleChanged();
    void aspectChanged();
    // redrawBuffer: a piece arrived or was dropped.
    void bufferChanged();
    // adjustVideo: the video surface must be fitted again (at connect, on a new video size).
    void adjustVideo();
    // Not for the screen: the feed appended a piece; the engine was asked to seek (the slider or play
    // again from the start).
    void pieceAppended(int number);
    void seekAsked(double seconds);

private:
    // --- steps, named as the behaviour they implement
    void buscaMidia();
    void buscaMidiaResult(const BackendResponsePtr& response);
    void reloadFormato();
    void setSeekPoints();
    void videoConnect();
    void netConnectionDone();
    void videoDisconnect();
    void showError(const QString& text, bool disablePlay = true);
    void showInfo(const QString& text, LoadingMode mode);
    void hideInfo();
    void startFeed();
    void stopFeed();
    void feedTimer_run();
    bool appendPiece(int n, qint64* appendedSize);
    double feedTarget() const;
    void fetchAhead();
    void downloadPiece(int n);
    bool pieceReceived(int n, const QByteArray& body);
    QString pieceUrl(int n) const;
    void seekTo(double seconds);
    bool atEnd() const;
    void checkPing(bool final);
    void keepAliveAnswered(bool final, bool active);
    void styleTimerRun();
    void startStyleTimer();
    void stopStyleTimer();
    void connectStream();
    void onBufferFull();
    void onBufferEmpty();
    void onVideoSize();
    void setPlayEnabled(bool enabled);
    void setPlaying(bool playing);
    void setFormatListEnabled(bool enabled);
    void setVideoVisible(bool visible);
    void refreshBarStatus();
    void hideBarra();
    void setBarraVisible(bool visible);
    void keepWithinBudget();
    void closeEngine();
    Timer* newTimer(bool singleShot, void (PlayerMidia::*slot)());
    static void useLoadingBarSettings();

    static inline qint64 s_memoryBudget = DEFAULT_MEMORY_BUDGET;

    bool m_headless = false;
    bool m_killed = false;
    QString m_cd_midia;
    qint64 m_nr_maquina = 0;
    std::shared_ptr<const Midia> m_midia;
    bool m_isMp4 = false;
    const MidiaStream* m_formato = nullptr;
    int m_formatoIndex = -1;
    int m_chosenIndex = -1;
    QString m_streamUrl;
    bool m_isPlaying = false;
    MidiaPieceTable m_table;
    MidiaDownloader* m_downloader = nullptr;
    int m_playedPiece = -1;
    qint64 m_nextSkip = -1;
    double m_playTimeOffset = 0;
    bool m_ending = false;
    Timer* m_feedTimer = nullptr;
    Timer* m_styleTimer = nullptr;
    Timer* m_barraTimer = nullptr;
    std::unique_ptr<FLVConverter> m_flvConverter;
    KeepAlive m_keepAlive;
    QPointer<BackendCall> m_lookup;
    // Every connect gets its own number, so that a seek delay or a format change left pending by the
    // previous one is dropped.
    quint64 m_attempt = 0;
    int m_keepalives = 0;
    int m_seeks = 0;
    int m_piecesFetched = 0;

    VideoConnection* m_connection = nullptr;
    VideoStream* m_stream = nullptr;

    QString m_info;
    LoadingMode m_loadingMode = LoadingMode::Hidden;
    double m_loadingPercent = 0;
    bool m_playEnabled = false;
    bool m_formatListEnabled = false;
    double m_sliderMaximum = 0;
    double m_sliderValue = 0;
    QVariantList m_snapArray;
    bool m_sliderEnabled = false;
    bool m_changing = false;
    double m_elapsed = 0;
    bool m_videoVisible = false;
    double m_aspect = 16.0 / 9.0;
    bool m_barraVisible = true;
};
