#pragma once

#include "ProcessSample.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimer>

class QQuickItem;
class UiFixture;
class VideoStream;
class VideoSurface;

// The soak's viewer: drives the real client UI by object names against a faulty merovantv-demo for a
// given time (a warm-up with every channel and medium once, then live channels in turn, then on-demand
// media with a seek every 20 seconds and a format change, the player screen opened and left at every
// visit), samples resident memory and descriptors every 10 seconds, and ends failed on a hang (no
// picture or sound for 60 s while something is being watched) or on growth from the end of the
// warm-up to the end, both measured on the home screen with no player, as at the start.
class SoakDriver : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 SAMPLE_MS = 10000;
    static constexpr qint64 HANG_MS = 60000;
    static constexpr qint64 SEEK_EVERY_MS = 20000;
    static constexpr qint64 REARM_STALL_MS = 180000;
    // Longer than an idle pooled thread lives (30 s), so that no worker between jobs is counted.
    static constexpr qint64 SETTLE_MS = 40000;
    static constexpr int CHECKPOINT_READINGS = 5;
    static constexpr qint64 GROWTH_LIMIT_KB = 5 * 1024;
    static constexpr int GROWTH_LIMIT_FDS = 0;
    // Every content server's share of failing pieces, a slow one, and a stall armed again and again.
    static inline const QString FAULTS =
        QStringLiteral("srv1.fail=0.1;srv2.fail=0.1;srv3.fail=0.1;srv2.slow=200");
    static inline const QString STALL = QStringLiteral("srv3.stall=true;srv3.times=2;srv3.fail=0.1");
    // A refusing server first in every channel's list; programme changes often.
    static inline const QString CONTENT = QStringLiteral("refusedFirst=1;programmeSeconds=45");

    SoakDriver(UiFixture& ui, int minutes);

    // Runs the whole soak and prints its figures: 0 passed, 1 failed.
    int run();

private:
    struct Item {
        QString produtora;
        QString produtoraNome;
        QString code;
        QString nome;
        bool canal = true;
        bool formatChange = false;
    };
    struct Checkpoint {
        QString name;
        qint64 atMs = 0;
        ProcessSample sample;
    };

    static const QList<Item>& canais();
    static const QList<Item>& midias();
    static QList<Item> warmUp();

    bool prepare();
    void runPhase(const QString& name, const QList<Item>& items, qint64 untilMs, qint64 visitMs);
    void visit(const Item& item, qint64 forMs);
    bool openProdutora(const Item& item);
    bool openPlayer(const Item& item);
    bool leavePlayer();
    void watchMidia(QObject* midia, qint64 visitStartMs, qint64 forMs, bool formatChange);
    void seekBySlider(QObject* midia);
    void changeFormat(QObject* midia);
    void playAgainIfStopped(QObject* midia);
    bool showBars();
    bool backToHome();
    void checkpoint(const QString& name);
    void keepMemoryMap(const QString& name);

    // Waits, in short slices, keeping the stall armed; false once the soak has failed.
    bool pace(qint64 ms);
    bool waitFor(const std::function<bool()>& condition, qint64 timeoutMs);
    void rearmStall();
    void tick();
    void watchProgress();
    void watchBanner();
    void printSample();
    void printVisit(const Item& item, qint64 ms);
    void fail(const QString& why);
    int report();

    QQuickItem* rowNamed(const QString& text) const;
    QObject* controller() const;
    QObject* player() const;
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    int liveStalls() const;
    int liveReconnects() const;
    void takeCounts();

private slots:
    void playerInfoChanged();

private:
    UiFixture& m_ui;
    const qint64 m_totalMs;
    QElapsedTimer m_clock;
    QTimer m_tick;
    QRandomGenerator m_random{20261224};
    QString m_phase = QStringLiteral("start");
    QStringList m_failures;
    QList<Checkpoint> m_checkpoints;
    qint64 m_nextSampleMs = 0;
    qint64 m_nextStallMs = 0;
    bool m_leaveByKey = false;

    // Watching: something is wanted on the player screen, and when a picture or sound last came.
    bool m_wanted = false;
    qint64 m_lastProgressMs = 0;
    QPointer<VideoSurface> m_surface;
    qint64 m_surfacePictures = 0;
    QPointer<VideoStream> m_stream;
    qint64 m_streamSound = 0;
    bool m_played = false;
    qint64 m_visitPictures = 0;
    qint64 m_visitSound = 0;
    qint64 m_lastSeekMs = -1000000;
    QPointer<QObject> m_watchedPlayer;
    QString m_lastInfo;
    QString m_lastBanner;

    // Counts over the whole run.
    int m_stalls = 0;
    int m_reconnects = 0;
    int m_midiaStalls = 0;
    int m_visits = 0;
    int m_seeks = 0;
    int m_formatChanges = 0;
    int m_playAgain = 0;
    int m_stallsArmed = 0;
    QMap<QString, int> m_errorsShown;
};
