#include "tv/player/midia/MidiaDownloader.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/HttpReply.h"

#include <algorithm>
#include <memory>

MidiaDownloader::MidiaDownloader(HttpGetter& http, JobStarting starting, Received received, QObject* parent)
    : QObject(parent), m_http(http), m_starting(std::move(starting)), m_received(std::move(received)) {}

void MidiaDownloader::enqueue(int number, const Request& request) {
    m_queue.append(Job{number, request, m_epoch});
    m_needsSort = true;
    startThreads();
}

void MidiaDownloader::newEpoch() {
    ++m_epoch;
    m_queue.clear();
    m_needsSort = false;
    m_lastDownloadStart = -1;
    m_backOff.succeeded();
    m_lastFailureSilent = false;
    if (m_outageTimer)
        m_outageTimer->stop();
    m_outage = false;
    // Workers waiting out the old server's back-off take the new queue at once.
    ++m_wakeGeneration;
    const int waiting = m_workers - m_running;
    abortOldJobs();
    for (int i = 0; i < waiting; ++i)
        scheduleWorker(JOB_DELAY_MS);
}

void MidiaDownloader::abortOldJobs() {
    // Their answers would be dropped anyway; aborted now, they give their connections and the link to
    // the new epoch's pieces, and their workers take the new queue.
    const QList<std::function<void()>> aborts = m_inFlight.values();
    for (const std::function<void()>& abort : aborts)
        abort();
}

void MidiaDownloader::startThreads() {
    if (m_workers >= MAX_WORKERS)
        return;
    ++m_workers;
    scheduleWorker(JOB_DELAY_MS);
}

void MidiaDownloader::scheduleWorker(qint64 delayMs) {
    TimeSource::instance().callLater(this, delayMs,
                                     [this, generation = m_wakeGeneration] { runNextJob(generation); });
}

void MidiaDownloader::runNextJob(quint64 wakeGeneration) {
    if (wakeGeneration != m_wakeGeneration)
        return;
    if (m_needsSort && m_queue.size() > 1) {
        std::stable_sort(m_queue.begin(), m_queue.end(),
                         [](const Job& a, const Job& b) { return a.number < b.number; });
        m_needsSort = false;
    }
    if (m_queue.isEmpty()) {
        --m_workers;
        return;
    }
    // A failure of the other worker since this one was scheduled holds it too.
    const qint64 now = TimeSource::instance().elapsedMs();
    if (const qint64 wait = retryWaitMs(now); wait > 0)
        return scheduleWorker(wait);
    // A failing server is asked by one request at a time: a redirect loop or a closed port costs it
    // several network requests for each of ours, and the second worker learns nothing new meanwhile.
    if (m_backOff.failing() && m_running > 0)
        return scheduleWorker(ServerBackOff::FIRST_MS);
    const Job job = m_queue.takeFirst();
    if (m_starting)
        m_starting();
    m_lastDownloadStart = now;
    watchForOutage();
    startJob(job);
}

void MidiaDownloader::startJob(const Job& job) {
    ++m_running;
    HttpReply* reply = m_http.get(job.request.url, job.request.maxBodyBytes, this);
    Timer* timeout = TimeSource::instance().createTimer(reply);
    timeout->setSingleShot(true);
    Timer* deadline = TimeSource::instance().createTimer(reply);
    deadline->setSingleShot(true);
    auto heard = std::make_shared<bool>(false);
    // Bytes received so far; the throughput counts the time from the request on.
    auto received = std::make_shared<qint64>(0);
    m_throughput.transferStarted(TimeSource::instance().elapsedMs());
    // Every ending goes through here once: the reply is aborted on a time-out and says nothing more.
    // requests: the network requests the try cost the server (one, and one more per redirect).
    auto end = [this, job, reply, timeout, deadline, received](bool ok, const QByteArray& body, int requests,
                                                               bool silent) {
        m_inFlight.remove(reply);
        measure(*received, body.size());
        m_throughput.transferEnded(TimeSource::instance().elapsedMs(), body.size());
        timeout->stop();
        deadline->stop();
        reply->disconnect(this);
        reply->deleteLater();
        jobEnded(job, ok, body, requests, silent);
    };
    auto giveUp = [reply, end, heard] {
        reply->abort();
        end(false, {}, 1, !*heard);
    };
    m_inFlight.insert(reply, giveUp);
    connect(reply, &HttpReply::progress, timeout, [this, timeout, heard, received](qint64 loaded, qint64) {
        *heard = true;
        timeout->start(TIMEOUT_MS);
        measure(*received, loaded);
    });
    connect(timeout, &Timer::timeout, this, giveUp);
    connect(deadline, &Timer::timeout, this, giveUp);
    connect(reply, &HttpReply::finished, this, [end](const HttpResult& result) {
        const bool ok = result.outcome == HttpResult::Outcome::Completed &&
                        (result.status < 0 || (result.status >= 200 && result.status < 300));
        end(ok, result.body, 1 + result.redirects, false);
    });
    // A request to a server that is failing is a probe: when it hears nothing at all for a while, the
    // server or the link to it is gone, and the next probe, on a new connection, finds its return
    // sooner than this one would (its handshake is retried ever more seldom).
    timeout->start(m_backOff.failing() ? SILENT_PROBE_MS : TIMEOUT_MS);
    deadline->start(qMax(MIN_DEADLINE_MS, job.request.deadlineMs));
}

void MidiaDownloader::measure(qint64& received, qint64 loaded) {
    m_throughput.bytesArrived(loaded - received);
    received = qMax(received, loaded);
}

void MidiaDownloader::jobEnded(const Job& job, bool ok, const QByteArray& body, int requests, bool silent) {
    --m_running;
    if (job.epoch == m_epoch) {
        if (ok && m_received(job.number, body))
            pieceArrived();
        else
            pieceFailedNow(job, requests, silent);
    }
    const qint64 now = TimeSource::instance().elapsedMs();
    scheduleWorker(qMax(JOB_DELAY_MS, retryWaitMs(now)));
}

qint64 MidiaDownloader::retryWaitMs(qint64 now) const {
    const qint64 wait = m_backOff.waitMs(now);
    // A try that heard nothing has waited out its own time-out already: a silent server is probed
    // again soon, so that its return is seen within seconds; one at a time, so this is no storm.
    if (m_lastFailureSilent)
        return qMin(wait, qMax<qint64>(0, m_silentRetryAtMs - now));
    return wait;
}

void MidiaDownloader::pieceArrived() {
    const bool recovered = m_backOff.failing();
    m_backOff.succeeded();
    m_lastFailureSilent = false;
    // The server answers again: the worker held back while it failed goes at once. (The worker of the
    // job that just ended is scheduled by its ending.)
    if (recovered) {
        ++m_wakeGeneration;
        for (int waiting = m_workers - m_running - 1; waiting > 0; --waiting)
            scheduleWorker(JOB_DELAY_MS);
    }
    if (m_outageTimer)
        m_outageTimer->stop();
    if (m_outage) {
        m_outage = false;
        emit outageChanged(false);
    }
}

void MidiaDownloader::pieceFailedNow(const Job& job, int requests, bool silent) {
    const qint64 now = TimeSource::instance().elapsedMs();
    m_backOff.failed(now, requests);
    m_lastFailureSilent = silent;
    m_silentRetryAtMs = now + SILENT_RETRY_MS;
    emit pieceFailed(job.number);
    m_queue.append(job);
    m_needsSort = true;
}

void MidiaDownloader::watchForOutage() {
    if (m_outage)
        return;
    if (!m_outageTimer) {
        m_outageTimer = TimeSource::instance().createTimer(this);
        m_outageTimer->setSingleShot(true);
        connect(m_outageTimer, &Timer::timeout, this, &MidiaDownloader::outageTimer_run);
    }
    // The wait counts from the first job since the last piece arrived.
    if (!m_outageTimer->isActive())
        m_outageTimer->start(OUTAGE_MS);
}

void MidiaDownloader::outageTimer_run() {
    m_outage = true;
    emit outageChanged(true);
}
