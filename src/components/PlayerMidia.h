#pragma once

#include "components/PlayerBase.h"
#include "platform/video/VideoStream.h"
#include "tv/player/KeepAlive.h"
#include "tv/player/midia/AutoFormatRule.h"
#include "tv/player/midia/Midia.h"
#include "tv/player/midia/MidiaPieceSource.h"

#include <QDomElement>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class BackendCall;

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
//
// Pieces come only from http or https servers. A failing server is asked again at its back-off's
// pace; when no piece has come for half a minute the status says the transmission is not available
// and the player goes on asking, taking the picture back when pieces come.
class PlayerMidia : public PlayerBase {
    Q_OBJECT
    QML_ELEMENT

    // --- status overlay (lb_info, loadingBar; the rest is PlayerBase's): engine buffer length ÷
    // buffer time, refreshed every REFRESH_MS.
    Q_PROPERTY(double loadingPercent READ loadingPercent NOTIFY statusRefreshed)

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

    // --- play again (bu_assistirNovamente): shown from the end of the medium, over its last picture,
    // until it plays again
    Q_PROPERTY(bool bu_assistirNovamente_visible READ ended NOTIFY endedChanged)
    // --- start over (bu_comecarInicio): shown for START_OVER_SHOWN_MS of playback after the medium
    // went on where the viewer had left it, until the viewer seeks
    Q_PROPERTY(bool bu_comecarInicio_visible READ bu_comecarInicio_visible NOTIFY startOverChanged)

    // --- format list (dl_formato): the streams' `formato` texts, then AUTOMATIC when there is more
    // than one; the chosen entry (AUTOMATIC's while the player chooses), enabled state
    Q_PROPERTY(QStringList dl_formato READ dl_formato NOTIFY midiaChanged)
    Q_PROPERTY(int formatoIndex READ formatoIndex NOTIFY formatoChanged)
    Q_PROPERTY(bool dl_formato_enabled READ dl_formato_enabled NOTIFY formatListEnabledChanged)
    // The statistics overlay's text while it is shown: the buffer, the format in use, how it was
    // chosen, the throughput estimate, the phase.
    Q_PROPERTY(QString lb_debug READ lb_debug NOTIFY statusRefreshed)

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

    // --- video (vd_tv) and the bars (vg_info, vg_controle): PlayerBase's

    // --- counts of this player's life, for the viewing report (keepalives: PlayerBase's)
    Q_PROPERTY(int seeks READ seeks NOTIFY countsChanged)
    Q_PROPERTY(int piecesFetched READ piecesFetched NOTIFY countsChanged)

    // --- memory
    Q_PROPERTY(qint64 bytesHeld READ bytesHeld NOTIFY bufferChanged)
    Q_PROPERTY(qint64 memoryBudget READ memoryBudget CONSTANT)

public:
    static constexpr qint64 FEED_MS = 300;
    static constexpr qint64 SEEK_DELAY_MS = 200;
    static constexpr qint64 FORMAT_DELAY_MS = 100;
    static constexpr qint64 BIG_PIECE_BYTES = 35000;
    static constexpr qint64 START_OVER_SHOWN_MS = 10000;
    // While it plays, the place is kept this often: an application killed in the background (or a
    // battery that runs out) loses no more of it than that.
    static constexpr qint64 PLACE_KEPT_EVERY_MS = 30000;
    static constexpr qint64 DEFAULT_MEMORY_BUDGET = 128LL * 1024 * 1024;
    // The preferred format code: 0, which nothing changes.
    static constexpr int PREFERRED_FORMAT = 0;
    // The format list's last entry, where there is a choice: the player chooses from the throughput.
    static inline const QString AUTOMATIC = QStringLiteral("Automático");
    // The settings store key that keeps whether the viewer left the choice to the player ("true").
    static inline const QString AUTOMATIC_KEY = QStringLiteral("formatoAutomatico");

    explicit PlayerMidia(QObject* parent = nullptr);
    ~PlayerMidia() override;

    // Class-wide: the bytes of fetched pieces every on-demand player may keep (default 128 MB).
    static qint64 memoryBudget() { return s_memoryBudget; }
    static void setMemoryBudget(qint64 bytes);
    // Class-wide, from one on-demand player to the next: the keep-alive state.
    static inline KeepAlive::State keepAliveState;

    // --- operations
    // For a medium's item (its cd_midia is read).
    void toca(const QDomElement& item) override;
    // The play toggle.
    Q_INVOKABLE void bu_conectar_click();
    // A new choice in the format list: the stream is reopened with it 100 ms later and goes on from
    // the time that was playing (formatChangeTime), through the seek below; it plays, paused or not,
    // as after any seek. After the end it plays from the start.
    Q_INVOKABLE void dl_formato_change(int index);
    // Plays the medium again from the start, after its end.
    Q_INVOKABLE void bu_assistirNovamente_click();
    // Seeks to the start of a medium that went on where the viewer had left it.
    Q_INVOKABLE void bu_comecarInicio_click();
    // The slider released at seconds: seek, pause when playing, seek again; playing resumes after the
    // engine's seek done.
    Q_INVOKABLE void hs_time_change(double seconds);
    // A jump of `seconds` (back when negative) from the time shown, kept within the slider's range, as
    // the slider would seek there; nothing while the slider may not be used.
    Q_INVOKABLE void seekBy(double seconds);
    // Whether piece `number`'s bytes are in memory (the buffer marks).
    Q_INVOKABLE bool pieceArrived(int number) const;
    // The buffer marks on a track width x height (redrawBuffer): rectangles (QRectF) of the pieces
    // whose bytes have arrived, in the stream's piece model; none while no stream is open.
    Q_INVOKABLE QVariantList bufferMarks(double width, double height) const;

    // --- readings
    double loadingPercent() const { return m_loadingPercent; }
    QString lb_midia() const;
    QString lb_produtora() const;
    bool isMp4() const { return m_isMp4; }
    double duracao() const;
    QString logoUrl() const;
    bool logoVisible() const { return m_formato && !m_formato->hasVideo; }
    bool hasVideo() const override { return !m_formato || m_formato->hasVideo; }
    bool bu_conectar_enabled() const { return m_playEnabled; }
    bool isPlaying() const override { return m_isPlaying; }
    // The medium played to its end and waits, its last picture shown.
    bool ended() const { return m_ended; }
    bool bu_comecarInicio_visible() const { return m_startOverVisible; }
    Phase phase() const override;
    QStringList dl_formato() const;
    // The list entry chosen: the stream's, or AUTOMATIC's while the player chooses.
    int formatoIndex() const { return m_automatic ? automaticIndex() : m_formatoIndex; }
    // The stream in use, whoever chose it.
    int streamIndex() const { return m_formatoIndex; }
    bool automatic() const { return m_automatic; }
    // AUTOMATIC's entry in the list, or -1 when the medium has one format only.
    int automaticIndex() const;
    int switchesUp() const { return m_switchesUp; }
    int switchesDown() const { return m_switchesDown; }
    // The throughput the pieces came at, kbit/s (0 until measured).
    double estimateKbps() const;
    QString lb_debug() const { return m_debug; }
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
    int seeks() const { return m_seeks; }
    int piecesFetched() const { return m_piecesFetched; }
    qint64 bytesHeld() const { return m_pieces->table().bytesHeld(); }

    // The descriptor (null until looked up) and the stream playing (null while none).
    const Midia* midia() const { return m_midia.get(); }
    const MidiaStream* formato() const { return m_formato; }
    // For the tool and tests: the playback's inner figures.
    int playedPiece() const { return m_playedPiece; }
    bool ending() const { return m_ending; }
    int downloadWorkers() const;
    bool feeding() const { return m_feedTimer != nullptr; }
    const MidiaPieceTable& pieceTable() const { return m_pieces->table(); }

    // Where the viewer is in the medium: the time playing, or the one a seek or an opening stream is
    // headed for.
    double viewerPosition() const;
    // The time a new format goes on from.
    double formatChangeTime() const { return m_ended ? 0 : viewerPosition(); }
    // Whether the place in the medium is kept in the settings store (PosicoesMidia) when the viewer
    // pauses or leaves, and taken up when the medium is opened again: the player screen's viewings
    // do, the tool's measured ones do not.
    void setKeepsPosition(bool keeps) { m_keepsPosition = keeps; }
    // Whether the choice of AUTOMATIC is read from and kept in the settings store: the player
    // screen's viewings do, the tool's (which say what they want) do not.
    void setRemembersAutomatic(bool remembers) { m_remembersAutomatic = remembers; }

signals:
    void statusRefreshed();
    void midiaChanged();
    void formatoChanged();
    void playStateChanged();
    void endedChanged();
    void startOverChanged();
    void formatListEnabledChanged();
    void sliderEnabledChanged();
    void changingChanged();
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
    std::optional<QString> firstUsableServer() const;
    void setSeekPoints();
    void videoConnect();
    void netConnectionDone() override;
    void engineError() override;
    void streamFailed() override;
    void viewingLimitReached() override;
    void pictureResized() override;
    QString codeAttribute() const override { return QStringLiteral("cd_midia"); }
    void stopPlayback() override;
    void videoDisconnect();
    void showError(const QString& text, bool disablePlay = true);
    void startFeed();
    void stopFeed();
    void showLoading();
    void pieceOutageChanged(bool outage);
    void feedTimer_run();
    bool appendPiece(int n, qint64* appendedSize);
    double feedTarget() const;
    void fetchAhead();
    void pieceStored();
    void seekTo(double seconds);
    bool atEnd() const;
    void refreshStatus() override;
    void connectStream();
    void onBufferFull() override;
    void onBufferEmpty();
    void setPlayEnabled(bool enabled);
    void setPlaying(bool playing);
    void togglePlay();
    void goOnFromStartTime();
    void setEnded(bool ended);
    void showStartOver(bool shown);
    void hideStartOver() { showStartOver(false); }
    void takeUpPosition();
    void rememberPosition();
    void rememberPositionWhilePlaying();
    void setFormatListEnabled(bool enabled);
    // The chosen stream opened FORMAT_DELAY_MS later, going on from the time playing.
    void goOnInChosenFormat();
    void chooseAutomatically(bool on);
    void startAutomaticChoice();
    void followThroughput();
    AutoFormatRule::Situation situationNow() const;
    void switchFormat(int index);
    QString statistics() const;
    void keepWithinBudget();

    static inline qint64 s_memoryBudget = DEFAULT_MEMORY_BUDGET;

    QString m_cdMidia;
    std::shared_ptr<const Midia> m_midia;
    bool m_isMp4 = false;
    const MidiaStream* m_formato = nullptr;
    int m_formatoIndex = -1;
    int m_chosenIndex = -1;
    bool m_isPlaying = false;
    MidiaPieceSource* m_pieces = nullptr;
    int m_playedPiece = -1;
    qint64 m_nextSkip = -1;
    double m_playTimeOffset = 0;
    bool m_ending = false;
    bool m_ended = false;
    // The time the stream being opened starts at (0: its start), and the one a seek is headed for.
    double m_startAt = 0;
    std::optional<double> m_pendingSeek;
    bool m_keepsPosition = false;
    bool m_remembersAutomatic = false;
    bool m_automatic = false;
    AutoFormatRule m_autoRule;
    int m_switchesUp = 0;
    int m_switchesDown = 0;
    QString m_debug;
    // The opening stream goes on where the viewer left the medium last time.
    bool m_resuming = false;
    // When the place was last kept, or playback last started (-1: not yet).
    qint64 m_placeKeptMs = -1;
    bool m_startOverVisible = false;
    Timer* m_startOverTimer = nullptr;
    Timer* m_feedTimer = nullptr;
    QPointer<BackendCall> m_lookup;
    int m_seeks = 0;
    int m_piecesFetched = 0;

    double m_loadingPercent = 0;
    bool m_playEnabled = false;
    bool m_formatListEnabled = false;
    double m_sliderMaximum = 0;
    double m_sliderValue = 0;
    QVariantList m_snapArray;
    bool m_sliderEnabled = false;
    bool m_changing = false;
    double m_elapsed = 0;
};
