/*
 * Plays a channel through a real PlayerCanal with no window and turns what it does into numbers
 * and a log that tests can check. Stream changes reach followStream, which banks the counts of the
 * stream being left, so presented() goes on rising across reconnections. The timer in runFor
 * stores presented() once a second, and longestSilence works from those samples. The backend
 * settings are static and shared by all viewings, so useBackend has to come before a viewing is
 * constructed: the constructor starts playing at once.
 */
#include "player_viewing.h"

#include "Brivane.h"
#include "communication/BackendCall.h"
#include "communication/Conteudo.h"
#include "framework/util/FileAddress.h"
#include "platform/time/TimeSource.h"
#include "platform/video/VideoStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

LiveViewing::LiveViewing(const QString& cd_canal) {
    player.setHeadless(true);
    m_startMs = TimeSource::instance().elapsedMs();
    connect(&player, &PlayerCanal::streamChanged, this, &LiveViewing::followStream);
    connect(&player, &PlayerCanal::infoChanged, this, [this] {
        statusLog.append({TimeSource::instance().elapsedMs() - m_startMs, player.lb_info()});
    });
    // Last on purpose: a status or stream signal raised during this call is caught only if both
    // connections and m_startMs are already in place.
    player.tocaCodigo(cd_canal);
}

// The player is declared before the log and the samples, so it is destroyed after them; it is
// stopped here while what its signals write to still exists.
LiveViewing::~LiveViewing() {
    player.kill();
}

qint64 LiveViewing::presented() const {
    return m_before + (m_stream ? m_stream->framesPresented() + m_stream->soundBlocksPlayed() : 0);
}

void LiveViewing::followStream() {
    // Banked before m_stream moves on: with 300 presented on the old stream and 20 on the new one,
    // presented() gives 320 and not 20.
    if (m_stream)
        m_before += m_stream->framesPresented() + m_stream->soundBlocksPlayed();
    m_stream = player.stream();
}

void LiveViewing::sample() {
    m_samples.append(presented());
}

bool LiveViewing::joined() const {
    return presented() > 0;
}

int LiveViewing::longestSilence() const {
    int longest = 0;
    int run = 0;
    for (qsizetype i = 1; i < m_samples.size(); ++i) {
        // Seconds before the first presentation are joining time, not silence. Samples 0 0 5 5 5 9
        // give runs of 1, 2 and then 0, so the answer is 2.
        if (m_samples[i - 1] == 0)
            continue;
        run = m_samples[i] == m_samples[i - 1] ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}

int LiveViewing::countStatus(const QString& text) const {
    int count = 0;
    for (const auto& [at, shown] : statusLog)
        count += shown == text;
    return count;
}

QString LiveViewing::describe() const {
    QStringList lines;
    lines << QStringLiteral("presented %1, stalls %2, reconnects %3, switches %4, status \"%5\"")
                 .arg(presented())
                 .arg(player.stalls())
                 .arg(player.reconnects())
                 .arg(player.switches())
                 .arg(player.lb_info());
    for (const auto& [at, shown] : statusLog)
        lines << QStringLiteral("  %1 ms: %2").arg(at).arg(shown);
    QStringList samples;
    for (qint64 s : m_samples)
        samples << QString::number(s);
    lines << QStringLiteral("  per second: ") + samples.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

void LiveViewing::useBackend(const QString& backendUrl) {
    Brivane::carregaVersao();
    Conteudo::setIdentitySource(&Brivane::backendIdentity);
    BackendCall::url = backendUrl;
    BackendCall::subPackage = QStringLiteral("mobile");
    FileAddress::backendUrl = backendUrl;
}

void LiveViewing::runFor(qint64 ms, const QList<LiveViewing*>& viewings) {
    QEventLoop loop;
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, [&] {
        for (LiveViewing* viewing : viewings)
            viewing->sample();
    });
    second.start(1000);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool LiveViewing::runUntilFeeding(qint64 maxMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (player.downloader())
            loop.quit();
    });
    poll.start(20);
    // The loop is the receiver, so when feeding starts early and the loop is destroyed, the
    // pending timeout goes with it.
    QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    loop.exec();
    return player.downloader() != nullptr;
}

bool LiveViewing::waitUntil(const std::function<bool()>& condition, int maxMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < maxMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that came true during the last turn of the event loop still
    // counts.
    return condition();
}
