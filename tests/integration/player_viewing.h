#pragma once

#include "components/PlayerCanal.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

// One live viewing with the real PlayerCanal and engine, headless, on the real clock: what it
// presented (pictures, or sound blocks for audio-only channels) second by second, and every status text
// it showed, with the time it showed it.
class LiveViewing : public QObject {
public:
    explicit LiveViewing(const QString& cd_canal);
    ~LiveViewing() override;

    PlayerCanal player;

    // Pictures and sound blocks presented so far, on all the player's streams.
    qint64 presented() const;
    // Taken once a second by runFor.
    void sample();
    // The longest run of whole seconds without anything presented, after the first presentation.
    int longestSilence() const;
    bool joined() const;
    // Status texts in the order shown, each with the milliseconds since the start.
    QList<QPair<qint64, QString>> statusLog;
    int countStatus(const QString& text) const;
    QString describe() const;

    // Points the backend calls at the demo's backend.
    static void useBackend(const QString& backendUrl);
    // Runs the event loop for ms, sampling every viewing once a second.
    static void runFor(qint64 ms, const QList<LiveViewing*>& viewings);
    // Waits in real time (the event loop turning) until condition holds; false after maxMs.
    static bool waitUntil(const std::function<bool()>& condition, int maxMs = 20000);
    // Runs the event loop until the player asked where to start and runs its downloader; false after
    // maxMs.
    bool runUntilFeeding(qint64 maxMs);

private:
    void followStream();

    QPointer<VideoStream> m_stream;
    qint64 m_before = 0; // presented on the streams before this one
    qint64 m_startMs = 0;
    QList<qint64> m_samples;
};
