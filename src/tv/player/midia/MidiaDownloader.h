#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

class HttpGetter;
struct HttpResult;

// The download jobs of the on-demand player (`startThreads`): at most two workers take pieces from a
// queue sorted by piece number, each GET under a time-out of 5000 ms restarted at every progress
// report. A piece that fails, times out or is refused is queued again, without limit. A new epoch
// (the player disconnected) empties the queue; a job of an earlier epoch is dropped when it ends, and
// its worker goes on with the next queued job, so the worker count stays right.
class MidiaDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_WORKERS = 2;
    static constexpr qint64 JOB_DELAY_MS = 10;
    static constexpr qint64 TIMEOUT_MS = 5000;

    // Run at the start of every job (the regular keep-alive check).
    using JobStarting = std::function<void()>;
    // A piece of the current epoch arrived with status 200; false refuses it (queued again).
    using Received = std::function<bool(int number, const QByteArray& body)>;

    MidiaDownloader(HttpGetter& http, JobStarting starting, Received received, QObject* parent = nullptr);

    // Queues a piece (to the end, the queue to be sorted) and starts a worker when fewer than two run.
    void enqueue(int number, const QUrl& url);
    // A new download epoch: the queue is emptied; the jobs running belong to the old one.
    void newEpoch();

    int workers() const { return m_workers; }
    int queued() const { return int(m_queue.size()); }
    // When the last job started (ms clock); -1 when none. The fetch ahead clears it.
    qint64 lastDownloadStart() const { return m_lastDownloadStart; }
    void setLastDownloadStart(qint64 ms) { m_lastDownloadStart = ms; }

signals:
    // For tests and the tool: a job of the current epoch ended without its piece.
    void pieceFailed(int number);

private:
    struct Job {
        int number = 0;
        QUrl url;
        quint64 epoch = 0;
    };

    void startThreads();
    void runNextJob();
    void startJob(const Job& job);
    void jobEnded(const Job& job, bool ok, const QByteArray& body);
    void requeue(const Job& job);

    HttpGetter& m_http;
    JobStarting m_starting;
    Received m_received;
    QList<Job> m_queue;
    bool m_needsSort = false;
    int m_workers = 0;
    quint64 m_epoch = 0;
    qint64 m_lastDownloadStart = -1;
};
