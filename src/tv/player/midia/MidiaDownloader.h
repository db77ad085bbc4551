#pragma once

#include "tv/player/ServerBackOff.h"
#include "tv/player/midia/ThroughputMeter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

class HttpGetter;
class HttpReply;
class Timer;
struct HttpResult;

// The download jobs of the on-demand player (`startThreads`): at most two workers take pieces from a
// queue sorted by piece number. Every GET has a body cap, a time-out of 5000 ms restarted at every
// progress report and an overall deadline that progress does not restart, so that a server sending a
// byte now and then cannot hold a worker for ever.
//
// A piece that fails in any way (no connection, an error status, a cut or oversized body, a time-out,
// a piece refused by the player) is queued again, without limit, but the medium's one server is then
// asked again only after its back-off (100 ms doubling to 5 s, cleared by a success): a failing server
// is not hammered by every client at once. A server that says nothing at all (its host or the link cut
// off) is probed, one request at a time, every 3 s at most (a 2 s silence, then at most 1 s), so that
// playback comes back within seconds of the link; its first answer frees the other worker at once. When no
// piece at all has arrived for OUTAGE_MS since a job started, the downloader reports an outage, and reports
// its end with the next piece that arrives.
//
// A new epoch (the player disconnected) empties the queue and starts afresh; the jobs of the earlier
// epoch still running are aborted, so that they hold no connection or bandwidth the new pieces need,
// and their workers go on with the next queued job, so the worker count stays right.
class MidiaDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_WORKERS = 2;
    static constexpr qint64 JOB_DELAY_MS = 10;
    static constexpr qint64 TIMEOUT_MS = 5000;
    // While the server is failing, a request that hears nothing for this long gives up...
    static constexpr qint64 SILENT_PROBE_MS = 2000;
    // ...and the next one goes at most this long later, whatever the back-off has grown to.
    static constexpr qint64 SILENT_RETRY_MS = 1000;
    static constexpr qint64 OUTAGE_MS = 30000;
    // The shortest overall deadline of a piece, whatever its size.
    static constexpr qint64 MIN_DEADLINE_MS = 10000;

    // How one piece is asked for: its address, the most bytes its body may have (0: no cap), and how
    // long the whole transfer may take (never less than MIN_DEADLINE_MS).
    struct Request {
        QUrl url;
        qint64 maxBodyBytes = 0;
        qint64 deadlineMs = 0;
    };

    // Run at the start of every job (the regular keep-alive check).
    using JobStarting = std::function<void()>;
    // A piece of the current epoch arrived with status 200; false refuses it (a failed piece).
    using Received = std::function<bool(int number, const QByteArray& body)>;

    MidiaDownloader(HttpGetter& http, JobStarting starting, Received received, QObject* parent = nullptr);

    // Queues a piece (to the end, the queue to be sorted) and starts a worker when fewer than two run.
    void enqueue(int number, const Request& request);
    // A new download epoch: the queue is emptied, the back-off and the outage cleared, and the jobs
    // running for the old one aborted.
    void newEpoch();

    int workers() const { return m_workers; }
    int queued() const { return int(m_queue.size()); }
    // When the last job started (ms clock); -1 when none. The fetch ahead clears it.
    qint64 lastDownloadStart() const { return m_lastDownloadStart; }
    void setLastDownloadStart(qint64 ms) { m_lastDownloadStart = ms; }
    // No piece has arrived for OUTAGE_MS while jobs ran.
    bool outage() const { return m_outage; }
    const ServerBackOff& backOff() const { return m_backOff; }
    // How fast the link brought the pieces, over every epoch: the link stays when the format changes.
    const ThroughputMeter& throughput() const { return m_throughput; }

signals:
    // For tests and the tool: a job of the current epoch ended without its piece.
    void pieceFailed(int number);
    // The outage began (true) or a piece came after it (false).
    void outageChanged(bool outage);

private:
    struct Job {
        int number = 0;
        Request request;
        quint64 epoch = 0;
    };

    void startThreads();
    void scheduleWorker(qint64 delayMs);
    void runNextJob(quint64 wakeGeneration);
    void startJob(const Job& job);
    void abortOldJobs();
    // A progress report of a job that has received `received` bytes so far.
    void measure(qint64& received, qint64 loaded);
    void jobEnded(const Job& job, bool ok, const QByteArray& body, int requests, bool silent);
    qint64 retryWaitMs(qint64 now) const;
    void pieceArrived();
    void pieceFailedNow(const Job& job, int requests, bool silent);
    void watchForOutage();
    void outageTimer_run();

    HttpGetter& m_http;
    JobStarting m_starting;
    Received m_received;
    QList<Job> m_queue;
    bool m_needsSort = false;
    // Workers alive: those whose job is in flight and those waiting to take the next one.
    int m_workers = 0;
    int m_running = 0;
    // How to give up each job in flight, by its reply.
    QHash<HttpReply*, std::function<void()>> m_inFlight;
    // Waiting workers are woken by calls of this generation only (a new epoch wakes them anew).
    quint64 m_wakeGeneration = 0;
    quint64 m_epoch = 0;
    qint64 m_lastDownloadStart = -1;
    ServerBackOff m_backOff;
    // The last failure was a try that heard nothing (a silent server or a cut link), and when the
    // next probe may go.
    bool m_lastFailureSilent = false;
    qint64 m_silentRetryAtMs = 0;
    ThroughputMeter m_throughput;
    Timer* m_outageTimer = nullptr;
    bool m_outage = false;
};
