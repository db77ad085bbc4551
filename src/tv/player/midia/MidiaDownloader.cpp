#include "tv/player/midia/MidiaDownloader.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/HttpReply.h"

#include <algorithm>
#include <memory>

MidiaDownloader::MidiaDownloader(HttpGetter& http, JobStarting starting, Received received, QObject* parent)
    : QObject(parent), m_http(http), m_starting(std::move(starting)), m_received(std::move(received)) {}

void MidiaDownloader::enqueue(int number, const QUrl& url) {
    m_queue.append(Job{number, url, m_epoch});
    m_needsSort = true;
    startThreads();
}

void MidiaDownloader::newEpoch() {
    ++m_epoch;
    m_queue.clear();
    m_needsSort = false;
    m_lastDownloadStart = -1;
}

void MidiaDownloader::startThreads() {
    if (m_workers >= MAX_WORKERS)
        return;
    ++m_workers;
    TimeSource::instance().callLater(this, JOB_DELAY_MS, [this] { runNextJob(); });
}

void MidiaDownloader::runNextJob() {
    if (m_needsSort && m_queue.size() > 1) {
        std::stable_sort(m_queue.begin(), m_queue.end(),
                         [](const Job& a, const Job& b) { return a.number < b.number; });
        m_needsSort = false;
    }
    if (m_queue.isEmpty()) {
        --m_workers;
        return;
    }
    const Job job = m_queue.takeFirst();
    if (m_starting)
        m_starting();
    m_lastDownloadStart = TimeSource::instance().elapsedMs();
    startJob(job);
}

void MidiaDownloader::startJob(const Job& job) {
    HttpReply* reply = m_http.get(job.url, 0, this);
    Timer* timeout = TimeSource::instance().createTimer(reply);
    timeout->setSingleShot(true);
    // Both endings go through here once: the reply is aborted on a time-out and says nothing more.
    auto end = [this, job, reply](bool ok, const QByteArray& body) {
        reply->disconnect(this);
        reply->deleteLater();
        jobEnded(job, ok, body);
    };
    connect(reply, &HttpReply::progress, timeout, [timeout] { timeout->start(TIMEOUT_MS); });
    connect(timeout, &Timer::timeout, this, [reply, end] {
        reply->abort();
        end(false, {});
    });
    connect(reply, &HttpReply::finished, this, [end, timeout](const HttpResult& result) {
        timeout->stop();
        const bool ok = result.outcome == HttpResult::Outcome::Completed &&
                        (result.status < 0 || (result.status >= 200 && result.status < 300));
        end(ok, result.body);
    });
    timeout->start(TIMEOUT_MS);
}

void MidiaDownloader::jobEnded(const Job& job, bool ok, const QByteArray& body) {
    if (job.epoch == m_epoch) {
        if (!ok || !m_received(job.number, body)) {
            emit pieceFailed(job.number);
            requeue(job);
        }
    }
    TimeSource::instance().callLater(this, JOB_DELAY_MS, [this] { runNextJob(); });
}

void MidiaDownloader::requeue(const Job& job) {
    m_queue.append(job);
    m_needsSort = true;
}
