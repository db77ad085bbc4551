#pragma once

#include "platform/time/Timer.h"
#include "platform/video/VideoStream.h"
#include "tv/player/KeepAlive.h"

#include <QColor>
#include <QDomElement>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class FLVConverter;
class PointerIdle;
class VideoConnection;

// What the live and the on-demand player share: the status overlay, the engine connection and stream
// (its surface, visibility and fit), the bars that hide after a while of no activity, and the viewing
// report (keep-alive). Each kind keeps its own class-wide keep-alive state and hands it in.
class PlayerBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    // Status overlay: the text and the loading bar's mode; the surface's opacity (0.3 while a status
    // shows, else 1) and the fill behind the video (0x202020 while a status shows, else black) follow it.
    Q_PROPERTY(QString lb_info READ lb_info NOTIFY infoChanged)
    Q_PROPERTY(LoadingMode loadingMode READ loadingMode NOTIFY infoChanged)
    Q_PROPERTY(bool infoVisible READ infoVisible NOTIFY infoChanged)
    // The status is an error (a screen reader hears it as an alert), not a wait.
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY infoChanged)
    Q_PROPERTY(double videoOpacity READ videoOpacity NOTIFY infoChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY infoChanged)

    // The engine stream the video surface shows (null while none), whether the surface is shown, and
    // the picture's aspect ratio for the fit (16:9 until the engine reports a size).
    Q_PROPERTY(VideoStream* stream READ stream NOTIFY streamChanged)
    Q_PROPERTY(bool videoVisible READ videoVisible NOTIFY videoVisibleChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY aspectChanged)
    // The bars: hidden BAR_HIDE_MS after the last activity while a video plays, but never while an
    // error is shown (the back control stays at hand) nor while a control is in use (controlInUse).
    Q_PROPERTY(bool barraVisible READ barraVisible NOTIFY barraVisibleChanged)
    // The name of what plays, shown with the status: the selected item's until the lookup answers with
    // its own.
    Q_PROPERTY(QString lb_nome READ lb_nome NOTIFY nomeChanged)

    // The statistics overlay (lb_debug of each kind), toggled by a double tap on the information bar.
    Q_PROPERTY(bool debugVisible READ debugVisible WRITE setDebugVisible NOTIFY debugVisibleChanged)

    // Viewing reports sent by this player.
    Q_PROPERTY(int keepalives READ keepalives NOTIFY countsChanged)
    // The pointer over the player is hidden: it has not moved for a while during playback.
    Q_PROPERTY(bool cursorHidden READ cursorHidden NOTIFY cursorHiddenChanged)

public:
    enum class LoadingMode { Hidden, Connecting, Buffering, Syncing };
    Q_ENUM(LoadingMode)

    // Where a player is in its life. Read from the state the rules already keep (nothing sets it), for
    // the statistics, the tool's report and tests; no rule looks at it.
    enum class Phase {
        LookingUp,       // the channel or medium is asked for
        Connecting,      // the engine connection of an attempt is being opened
        WaitingForStart, // the live start point or its head piece is awaited
        Settling,        // the live head piece is appended; the engine settles on it
        Filling,         // pieces are fed; the engine gathers its buffer
        Playing,
        Switching, // the live stream changes at a header piece
        Stalled,   // playback ran and stopped for want of pieces
        Ended,     // the medium played to its end
        Failed,    // an error is shown and nothing plays
        Stopped,   // nothing plays: stopped, paused, or killed
    };
    Q_ENUM(Phase)
    // The phase's name as the enum spells it ("Playing").
    static QString phaseName(Phase phase);

    // Status texts both kinds show.
    static inline const QString LOADING = QStringLiteral("Carregando...");
    static inline const QString NO_SERVER =
        QStringLiteral("Nenhum servidor disponível no momento.\nTente mais tarde...");
    static inline const QString ENGINE_ERROR = QStringLiteral("Erro desconhecido.");
    static inline const QString STREAM_FAILED = QStringLiteral("Transmissão não disponível...");

    static constexpr qint64 BAR_HIDE_MS = 5000;
    // How often the status readings (loading percent, clock, slider, statistics) are refreshed.
    static constexpr qint64 REFRESH_MS = 200;
    // The status ring's class-wide animation settings while a player runs.
    static constexpr int LOADING_BAR_FPS = 30;
    static constexpr int LOADING_BAR_QUALITY = 25;

    // Without window or sound device: the engine presents on the clock (the tool, tests).
    void setHeadless(bool headless) { m_headless = headless; }

    // The attribute of an item that names what the kind plays ("cd_canal", "cd_midia").
    virtual QString codeAttribute() const = 0;
    // Starts everything for a list item holding the kind's code (codeAttribute); once, right after
    // creation.
    virtual void toca(const QDomElement& item) = 0;
    // The same for a bare code: an item holding it alone.
    Q_INVOKABLE void tocaCodigo(const QString& code);
    // Stops everything, once; called when the screen goes away. What a viewing sends at its end
    // (the final keep-alive) still goes out.
    Q_INVOKABLE void kill();

    // A tap or a pointer move over the video or the bars (refreshBarStatus).
    Q_INVOKABLE void userActivity();
    // The pointer moved over the player: user activity, and the pointer shows again.
    Q_INVOKABLE void pointerMoved();
    bool cursorHidden() const;
    // A control of the bars starts or stops being used (a list open, a slider dragged, a button held),
    // named so that a repeated report counts once. The bars stay while any is; its end is activity.
    Q_INVOKABLE void controlInUse(const QString& control, bool inUse);

    QString lb_info() const { return m_info; }
    LoadingMode loadingMode() const { return m_loadingMode; }
    bool infoVisible() const { return m_loadingMode != LoadingMode::Hidden || !m_info.isEmpty(); }
    double videoOpacity() const { return infoVisible() ? 0.3 : 1.0; }
    QColor fillColor() const;
    VideoStream* stream() const { return m_stream; }
    bool videoVisible() const { return m_videoVisible; }
    double aspect() const { return m_aspect; }
    bool barraVisible() const { return m_barraVisible; }
    QString lb_nome() const { return m_nome; }
    // A status text without the ring says what went wrong and that nothing plays.
    bool errorShown() const { return !m_info.isEmpty() && m_loadingMode == LoadingMode::Hidden; }
    int keepalives() const { return m_keepalives; }
    bool debugVisible() const { return m_debugVisible; }
    // Shown, the statistics are read at once and then with every refresh.
    void setDebugVisible(bool visible);
    // The number this viewing reports itself under, drawn at its start (0 before).
    qint64 nr_maquina() const { return m_nrMaquina; }

    virtual bool isPlaying() const = 0;
    virtual Phase phase() const = 0;
    virtual bool hasVideo() const = 0;

signals:
    void infoChanged();
    void streamChanged();
    void videoVisibleChanged();
    void aspectChanged();
    void barraVisibleChanged();
    void nomeChanged();
    void countsChanged();
    void debugVisibleChanged();
    void cursorHiddenChanged();

protected:
    // `live` tells the keep-alive which kind of viewing it reports.
    PlayerBase(KeepAlive::State& keepAliveState, bool live, QObject* parent);
    ~PlayerBase() override;

    // --- steps the kinds implement
    // Everything the kind runs stops and its engine closes (kill, before the refresh and the bars stop).
    virtual void stopPlayback() = 0;
    // The engine connection of the current attempt is up.
    virtual void netConnectionDone() = 0;
    virtual void onBufferFull() = 0;
    // The engine or its connection reported an error; the stream could not be played.
    virtual void engineError() = 0;
    virtual void streamFailed() = 0;
    // The viewing may not go on (the keep-alive was refused).
    virtual void viewingLimitReached() = 0;
    // The engine reported a new picture size (the aspect is already set).
    virtual void pictureResized() {}
    // Every REFRESH_MS once the refresh runs: the readings the screen shows are taken again.
    virtual void refreshStatus() = 0;

    // A new engine connection for a new attempt (what the previous one left pending is dropped);
    // its connect is up to the caller.
    void openConnection();
    // The engine stream over the open connection, with its buffer times and its common notifications
    // wired; the caller wires the rest and then announces it (streamChanged).
    void openStream(double bufferTime, double bufferTimeMax);
    // An MP4 piece (the bytes of mp4 from `from` on, read where they lie) appended to the stream as FLV,
    // through the converter this player keeps from piece to piece. False, with nothing appended, when it
    // does not convert.
    bool appendConverted(const QByteArray& mp4, qsizetype from = 0);
    // Closes the stream and the connection (if any) and hides the surface.
    void closeEngine();

    // The start of a viewing for a list item: its number drawn, the device kept awake, and the ring
    // with "Carregando..." and the item's name shown at once, before the lookup answers.
    void beginViewing(const QDomElement& item);
    void setNome(const QString& nome);
    void showInfo(const QString& text, LoadingMode mode);
    void hideInfo();
    void setVideoVisible(bool visible);
    void setBarraVisible(bool visible);
    void refreshBarStatus();
    // The loading bar's percent in buffering mode: buffer length / buffer time (0 without a stream).
    double bufferFill() const;
    // The regular keep-alive, or the final one at the end of a viewing.
    void checkPing(bool final);
    // The player's own share of the sound (0 while it settles on a stream, else 1), times the viewer's
    // level (PlayerVolume); the engine gets the square of the product.
    void setPlayerVolume(double volume);
    // Device stays awake while a player plays on screen.
    void keepAwake(bool awake);
    static void useLoadingBarSettings();
    // The status refresh, from now until stopped (a second start changes nothing).
    void startRefreshTimer();
    void stopRefreshTimer();
    // A new viewing's number: any positive 32-bit value, 2147483647 included.
    void drawNrMaquina();

    template <class Owner> Timer* newTimer(bool singleShot, void (Owner::*slot)()) {
        Timer* timer = createTimer(singleShot);
        connect(timer, &Timer::timeout, static_cast<Owner*>(this), slot);
        return timer;
    }

    bool m_headless = false;
    bool m_killed = false;
    // Every connect gets its own number, so that what the previous one left pending is dropped.
    quint64 m_attempt = 0;
    qint64 m_nrMaquina = 0;
    VideoConnection* m_connection = nullptr;
    VideoStream* m_stream = nullptr;
    KeepAlive m_keepAlive;
    Timer* m_barraTimer = nullptr;
    Timer* m_refreshTimer = nullptr;

private:
    Timer* createTimer(bool singleShot);
    void keepAliveAnswered(bool final, bool active);
    void onVideoSize();
    void hideBarra();
    void applyVolume();
    bool barsMayHide() const;

    QString m_info;
    QString m_nome;
    QSet<QString> m_controlsInUse;
    LoadingMode m_loadingMode = LoadingMode::Hidden;
    bool m_videoVisible = false;
    double m_aspect = 16.0 / 9.0;
    bool m_barraVisible = true;
    int m_keepalives = 0;
    bool m_debugVisible = false;
    std::unique_ptr<FLVConverter> m_flvConverter;
    PointerIdle* m_pointer = nullptr;
    double m_playerVolume = 1.0;
};
