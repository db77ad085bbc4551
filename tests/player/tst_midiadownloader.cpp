// The on-demand download jobs on a manual clock, every request answered by the test: two workers over
// a queue sorted by piece number, the 5000 ms time-out restarted by progress and the overall deadline
// that progress does not restart, failures of every kind retried without limit at the server's
// back-off, the request rate to a failing server and the probes of a silent one, the outage after 30 s
// without a piece, refused pieces, and a new epoch while two jobs run (aborted) or wait.
#include "ScriptedHttpGetter.h"
#include "platform/time/ManualTimeSource.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/midia/MidiaDownloader.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TestMidiaDownloader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoWorkersInPieceOrder();
    void timeoutRestartedByProgress();
    void deadlineNotRestartedByProgress_data();
    void deadlineNotRestartedByProgress();
    void failuresRetriedAfterTheBackOff_data();
    void failuresRetriedAfterTheBackOff();
    void requestRateToAFailingServer();
    void silentServerProbedUntilItAnswers();
    void redirectsCountInTheBackOff();
    void outageAfterThirtySecondsWithoutAPiece();
    void refusedPieceQueuedAgain();
    void newEpochAbortsRunningJobs();
    void newEpochClearsTheBackOff();
    void jobStartRunsTheCheckAndStamps();
    void throughputFromTheBusyTime();

private:
    static int pieceOf(const ScriptedReply* reply) { return reply->url.path().mid(1).toInt(); }
    QList<int> openPieces() const;
    ScriptedReply* openFor(int piece) const;
    void enqueue(int piece, qint64 deadlineMs = 0) {
        m_downloader->enqueue(piece, {QUrl(QStringLiteral("http://s/%1").arg(piece)), 0, deadlineMs});
    }
    // Fails the piece's open request in the way `how` names (a row of failuresRetriedAfterTheBackOff).
    void failAs(const QString& how, int piece);

    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<ScriptedHttpGetter> m_http;
    std::unique_ptr<MidiaDownloader> m_downloader;
    QList<int> m_received;
    int m_jobStarts = 0;
    bool m_refuse = false;
};

void TestMidiaDownloader::init() {
    m_clock = std::make_unique<ManualTimeSource>();
    TimeSource::setInstance(m_clock.get());
    m_clock->advance(1000);
    m_http = std::make_unique<ScriptedHttpGetter>();
    m_received.clear();
    m_jobStarts = 0;
    m_refuse = false;
    m_downloader = std::make_unique<MidiaDownloader>(
        *m_http, [this] { ++m_jobStarts; },
        [this](int number, const QByteArray&) {
            if (m_refuse)
                return false;
            m_received << number;
            return true;
        });
}

void TestMidiaDownloader::cleanup() {
    m_downloader.reset();
    TimeSource::setInstance(nullptr);
    m_http.reset();
    m_clock.reset();
}

QList<int> TestMidiaDownloader::openPieces() const {
    QList<int> pieces;
    for (ScriptedReply* reply : m_http->open())
        pieces << pieceOf(reply);
    return pieces;
}

ScriptedReply* TestMidiaDownloader::openFor(int piece) const {
    for (ScriptedReply* reply : m_http->open())
        if (pieceOf(reply) == piece)
            return reply;
    return nullptr;
}

void TestMidiaDownloader::twoWorkersInPieceOrder() {
    enqueue(7);
    enqueue(3);
    enqueue(5);
    enqueue(4);
    QCOMPARE(m_downloader->workers(), 2);
    QVERIFY(openPieces().isEmpty()); // a worker's first job comes 10 ms later
    m_clock->advance(10);
    QCOMPARE(openPieces(), (QList<int>{3, 4}));
    openFor(4)->answer(200, "four");
    QCOMPARE(m_received, QList<int>{4});
    m_clock->advance(10);
    QCOMPARE(openPieces(), (QList<int>{3, 5}));
    // A piece queued while two run waits for a free worker, in its place by number.
    enqueue(1);
    QCOMPARE(m_downloader->workers(), 2);
    openFor(3)->answer(200);
    m_clock->advance(10);
    QCOMPARE(openPieces(), (QList<int>{5, 1}));
    openFor(5)->answer(200);
    openFor(1)->answer(200);
    m_clock->advance(10);
    QCOMPARE(openPieces(), QList<int>{7});
    // The other worker found the queue empty and ended.
    QCOMPARE(m_downloader->workers(), 1);
    openFor(7)->answer(200);
    m_clock->advance(10);
    // The queue is empty: both workers end.
    QCOMPARE(m_downloader->workers(), 0);
    QCOMPARE(m_received, (QList<int>{4, 3, 5, 1, 7}));
}

void TestMidiaDownloader::timeoutRestartedByProgress() {
    enqueue(2);
    m_clock->advance(10);
    ScriptedReply* first = openFor(2);
    m_clock->advance(4000);
    first->report(100, 1000);
    m_clock->advance(4999);
    QVERIFY(!first->aborted);
    m_clock->advance(1);
    QVERIFY(first->aborted);
    // Queued again, and asked for again by the same worker once the server's back-off has passed.
    m_clock->advance(ServerBackOff::FIRST_MS);
    QCOMPARE(openPieces(), QList<int>{2});
    QVERIFY(openFor(2) != first);
    openFor(2)->answer(200);
    QCOMPARE(m_received, QList<int>{2});
}

void TestMidiaDownloader::deadlineNotRestartedByProgress_data() {
    QTest::addColumn<qint64>("deadlineMs");
    QTest::addColumn<qint64>("abortedAtMs");
    QTest::newRow("the piece's own deadline") << qint64(14000) << qint64(14000);
    QTest::newRow("never under the minimum") << qint64(2000) << MidiaDownloader::MIN_DEADLINE_MS;
}

void TestMidiaDownloader::deadlineNotRestartedByProgress() {
    QFETCH(qint64, deadlineMs);
    QFETCH(qint64, abortedAtMs);
    enqueue(2, deadlineMs);
    m_clock->advance(10);
    ScriptedReply* reply = openFor(2);
    // A byte a second keeps the progress time-out from firing, not the deadline.
    for (qint64 t = 1000; t < abortedAtMs; t += 1000) {
        m_clock->advance(1000);
        QVERIFY2(!reply->aborted, qPrintable(QString::number(t)));
        reply->report(t / 1000, 1 << 30);
    }
    m_clock->advance(abortedAtMs % 1000 ? abortedAtMs % 1000 - 1 : 999);
    QVERIFY(!reply->aborted);
    m_clock->advance(1);
    QVERIFY(reply->aborted);
    m_clock->advance(ServerBackOff::FIRST_MS);
    QCOMPARE(openPieces(), QList<int>{2});
}

void TestMidiaDownloader::failAs(const QString& how, int piece) {
    ScriptedReply* reply = openFor(piece);
    QVERIFY(reply);
    if (how == QLatin1String("503"))
        reply->answer(503, "not yet");
    else if (how == QLatin1String("404"))
        reply->answer(404);
    else if (how == QLatin1String("401"))
        reply->answer(401);
    else if (how == QLatin1String("500"))
        reply->answer(500);
    else if (how == QLatin1String("redirect loop"))
        reply->failAfterHeaders(); // what the getter answers past its redirects: a failed request
    else if (how == QLatin1String("connection refused"))
        reply->failConnection();
    else if (how == QLatin1String("reset after the headers"))
        reply->failAfterHeaders();
    else if (how == QLatin1String("too large"))
        reply->failTooLarge();
    else if (how == QLatin1String("wrong marker")) {
        m_refuse = true;
        reply->answer(200, "no marker");
        m_refuse = false;
    } else if (how == QLatin1String("timed out")) {
        // Nothing heard: 5 s at first, a shorter silence once the server is failing.
        for (qint64 t = 0; t < MidiaDownloader::TIMEOUT_MS && !reply->aborted; ++t)
            m_clock->advance(1);
    } else if (how == QLatin1String("past its deadline")) {
        for (qint64 t = 0; t < MidiaDownloader::MIN_DEADLINE_MS; t += 1000) {
            reply->report(t / 1000, 1 << 30);
            m_clock->advance(1000);
        }
    }
    QVERIFY(reply->done || reply->aborted);
}

void TestMidiaDownloader::failuresRetriedAfterTheBackOff_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<qint64>>("waits");
    // Asked again after 100 ms, then twice as long after each failure, up to 5 s, without limit...
    const QList<qint64> doubling{100, 200, 400, 800, 1600, 3200, 5000, 5000, 5000};
    for (const char* how : {"503", "404", "401", "500", "redirect loop", "connection refused",
                            "reset after the headers", "too large", "wrong marker", "past its deadline"})
        QTest::newRow(how) << QString::fromLatin1(how) << doubling;
    // ...but a server that says nothing is probed again within a second.
    QTest::newRow("timed out") << QStringLiteral("timed out")
                               << QList<qint64>{100, 200, 400, 800, 1000, 1000, 1000, 1000, 1000};
}

void TestMidiaDownloader::failuresRetriedAfterTheBackOff() {
    QFETCH(QString, how);
    QFETCH(QList<qint64>, waits);
    QSignalSpy failed(m_downloader.get(), &MidiaDownloader::pieceFailed);
    enqueue(9);
    m_clock->advance(10);
    for (qint64 wait : waits) {
        failAs(how, 9);
        QVERIFY(openPieces().isEmpty());
        m_clock->advance(wait - 1);
        QVERIFY2(openPieces().isEmpty(), qPrintable(QString::number(wait)));
        m_clock->advance(1);
        QCOMPARE(openPieces(), QList<int>{9});
    }
    QCOMPARE(failed.size(), waits.size());
    QVERIFY(m_received.isEmpty());
    // A success clears the back-off: the next failure waits 100 ms again.
    openFor(9)->answer(200);
    QCOMPARE(m_received, QList<int>{9});
    enqueue(10);
    m_clock->advance(10);
    failAs(how, 10);
    m_clock->advance(ServerBackOff::FIRST_MS);
    QCOMPARE(openPieces(), QList<int>{10});
}

void TestMidiaDownloader::redirectsCountInTheBackOff() {
    enqueue(9);
    m_clock->advance(10);
    // Each redirect followed was a request to the server: three of them and the first one double the
    // wait four times.
    const QList<qint64> waits{800, 5000, 5000};
    for (qint64 wait : waits) {
        openFor(9)->failRedirected(3);
        m_clock->advance(wait - 1);
        QVERIFY2(openPieces().isEmpty(), qPrintable(QString::number(wait)));
        m_clock->advance(1);
        QCOMPARE(openPieces(), QList<int>{9});
    }
}

void TestMidiaDownloader::requestRateToAFailingServer() {
    // Two workers over six pieces, every request ending after 50 ms in a redirect loop: the getter
    // gave up past its three redirects, four network requests in all.
    for (int piece = 0; piece < 6; ++piece)
        enqueue(piece);
    int requests = 0;
    int mostOpenWhileFailing = 0;
    bool failed = false;
    QMap<ScriptedReply*, qint64> openedAt;
    for (qint64 t = 0; t < 20000; ++t) {
        m_clock->advance(1);
        const QList<ScriptedReply*> open = m_http->open();
        if (failed)
            mostOpenWhileFailing = std::max(mostOpenWhileFailing, int(open.size()));
        for (ScriptedReply* reply : open) {
            if (!openedAt.contains(reply)) {
                openedAt.insert(reply, t);
                ++requests;
            }
            if (t - openedAt.value(reply) >= 50) {
                reply->failRedirected(HttpGetter::MAX_REDIRECTS);
                failed = true;
            }
        }
    }
    // Under two network requests a second on average, one at a time once failing, and still asking.
    QVERIFY2(4 * requests < 40, qPrintable(QString::number(requests)));
    QVERIFY2(requests >= 5, qPrintable(QString::number(requests)));
    QCOMPARE(mostOpenWhileFailing, 1);
    QCOMPARE(m_downloader->workers(), 2);
}

void TestMidiaDownloader::silentServerProbedUntilItAnswers() {
    // The server's host is cut off for 60 s: no request hears anything. Then its link returns.
    enqueue(1);
    enqueue(2);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    const qint64 cutFrom = m_clock->elapsedMs();
    const qint64 cutTo = cutFrom + 60000;
    QList<qint64> madeAt;
    QSet<ScriptedReply*> seen;
    int mostOpenOnceFailing = 0;
    while (m_clock->elapsedMs() < cutTo) {
        m_clock->advance(1);
        const QList<ScriptedReply*> open = m_http->open();
        if (m_clock->elapsedMs() > cutFrom + MidiaDownloader::TIMEOUT_MS)
            mostOpenOnceFailing = std::max(mostOpenOnceFailing, int(open.size()));
        for (ScriptedReply* reply : open)
            if (!seen.contains(reply)) {
                seen.insert(reply);
                madeAt << m_clock->elapsedMs();
            }
    }
    // One probe at a time, under one a second, and never more than 3 s apart: the return of the link
    // is found within 3 s, not after a back-off of 5 s on top of a 5 s time-out.
    QCOMPARE(mostOpenOnceFailing, 1);
    QVERIFY2(madeAt.size() <= 30, qPrintable(QString::number(madeAt.size())));
    // (The first two went at once and heard nothing for the full 5 s.)
    qint64 longestGap = 0;
    for (int i = 3; i < madeAt.size(); ++i)
        longestGap = std::max(longestGap, madeAt[i] - madeAt[i - 1]);
    QVERIFY2(longestGap <= MidiaDownloader::SILENT_PROBE_MS + MidiaDownloader::SILENT_RETRY_MS,
             qPrintable(QString::number(longestGap)));
    // The link is back: the probe made during the cut is lost, the next one is answered, and the other
    // piece goes at once on the second worker.
    const QList<ScriptedReply*> lost = m_http->open();
    ScriptedReply* probe = nullptr;
    qint64 waited = 0;
    for (; !probe && waited < 5000; ++waited) {
        m_clock->advance(1);
        for (ScriptedReply* reply : m_http->open())
            if (!lost.contains(reply))
                probe = reply;
    }
    QVERIFY(probe);
    QVERIFY2(waited <= MidiaDownloader::SILENT_PROBE_MS + MidiaDownloader::SILENT_RETRY_MS,
             qPrintable(QString::number(waited)));
    probe->answer(200);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    QCOMPARE(m_http->open().size(), 1);
    m_http->open().first()->answer(200);
    QCOMPARE(m_received.size(), 2);
}

void TestMidiaDownloader::outageAfterThirtySecondsWithoutAPiece() {
    QSignalSpy outage(m_downloader.get(), &MidiaDownloader::outageChanged);
    // Every request fails (an error status or, unanswered, its time-out) until `until`.
    auto failUntil = [&](qint64 until) {
        while (m_clock->elapsedMs() < until) {
            m_clock->advance(1);
            for (ScriptedReply* reply : m_http->open())
                reply->answer(500);
        }
    };
    auto answerNext = [&] {
        for (qint64 t = 0; t <= ServerBackOff::MAX_MS && m_http->open().isEmpty(); ++t)
            m_clock->advance(1);
        QVERIFY(!m_http->open().isEmpty());
        m_http->open().first()->answer(200);
    };
    // Failures for 20 s, then a piece: no outage, and the wait starts again with the next job.
    enqueue(1);
    m_clock->advance(10);
    failUntil(m_clock->elapsedMs() + 20000);
    answerNext();
    QVERIFY(!m_http->requests.isEmpty());
    enqueue(2);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    QVERIFY(openFor(2));
    const qint64 jobStart = m_clock->elapsedMs();
    failUntil(jobStart + MidiaDownloader::OUTAGE_MS - 1);
    QVERIFY(outage.isEmpty());
    QVERIFY(!m_downloader->outage());
    failUntil(jobStart + MidiaDownloader::OUTAGE_MS);
    QVERIFY(m_downloader->outage());
    QCOMPARE(outage.size(), 1);
    QCOMPARE(outage[0][0].toBool(), true);
    // The downloader goes on asking, at the back-off's pace, and the next piece ends the outage.
    const int before = int(m_http->requests.size());
    failUntil(m_clock->elapsedMs() + 20000);
    QVERIFY2(m_http->requests.size() >= before + 3, qPrintable(QString::number(m_http->requests.size())));
    QVERIFY2(m_http->requests.size() <= before + 5, qPrintable(QString::number(m_http->requests.size())));
    answerNext();
    QVERIFY(!m_downloader->outage());
    QCOMPARE(outage.size(), 2);
    QCOMPARE(outage[1][0].toBool(), false);
}

void TestMidiaDownloader::refusedPieceQueuedAgain() {
    m_refuse = true;
    enqueue(0);
    m_clock->advance(10);
    openFor(0)->answer(200, "refused");
    QVERIFY(m_received.isEmpty());
    m_clock->advance(ServerBackOff::FIRST_MS);
    m_refuse = false;
    openFor(0)->answer(200, "taken");
    QCOMPARE(m_received, QList<int>{0});
}

void TestMidiaDownloader::newEpochAbortsRunningJobs() {
    enqueue(10);
    enqueue(11);
    enqueue(12);
    m_clock->advance(10);
    QCOMPARE(openPieces(), (QList<int>{10, 11}));
    QPointer<ScriptedReply> old10 = openFor(10);
    ScriptedReply* old11 = openFor(11);
    QSignalSpy failed(m_downloader.get(), &MidiaDownloader::pieceFailed);
    m_downloader->newEpoch();
    QCOMPARE(m_downloader->queued(), 0);
    QCOMPARE(m_downloader->lastDownloadStart(), qint64(-1));
    // The old pieces give up their connections at once: nothing of them is awaited, none counts as
    // the server's failure.
    QVERIFY(old10->aborted);
    QVERIFY(old11->aborted);
    QVERIFY(openPieces().isEmpty());
    QVERIFY(failed.isEmpty());
    QCOMPARE(m_downloader->backOff().currentMs(), qint64(0));
    enqueue(0);
    enqueue(1);
    // The old jobs' workers take the new queue: no third one starts.
    QCOMPARE(m_downloader->workers(), 2);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    QCOMPARE(openPieces(), (QList<int>{0, 1}));
    QCOMPARE(m_downloader->workers(), 2);
    // Nothing of the old queue is asked again, and a late word of an aborted reply is not heard.
    if (old10)
        old10->answer(200);
    QVERIFY(m_received.isEmpty());
    openFor(0)->answer(200);
    openFor(1)->answer(200);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    QCOMPARE(m_received, (QList<int>{0, 1}));
    QVERIFY(openPieces().isEmpty());
    QCOMPARE(m_downloader->workers(), 0);
}

void TestMidiaDownloader::newEpochClearsTheBackOff() {
    enqueue(4);
    m_clock->advance(10);
    for (qint64 wait : {100, 200, 400, 800, 1600}) {
        openFor(4)->failConnection();
        m_clock->advance(wait);
    }
    openFor(4)->failConnection();
    QCOMPARE(m_downloader->backOff().currentMs(), qint64(3200));
    // The worker waiting out the old stream's server takes the new queue at once.
    m_downloader->newEpoch();
    enqueue(0);
    QCOMPARE(m_downloader->workers(), 2);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    QCOMPARE(openPieces(), QList<int>{0});
    m_clock->advance(10);
    QCOMPARE(openPieces(), QList<int>{0});
    QCOMPARE(m_downloader->workers(), 1);
}

void TestMidiaDownloader::jobStartRunsTheCheckAndStamps() {
    m_clock->advance(500);
    enqueue(1);
    enqueue(2);
    QCOMPARE(m_downloader->lastDownloadStart(), qint64(-1));
    m_clock->advance(10);
    QCOMPARE(m_jobStarts, 2);
    QCOMPARE(m_downloader->lastDownloadStart(), qint64(1510));
}

void TestMidiaDownloader::throughputFromTheBusyTime() {
    enqueue(1);
    enqueue(2);
    m_clock->advance(10);
    // Both wait 500 ms for their first bytes, then share the link for 1 s: 2 × 62 500 bytes in 1.5 s
    // from the requests, 667 kbit/s, though each download alone went at half that.
    m_clock->advance(500);
    for (qint64 loaded : {1000, 31250, 62500}) {
        openFor(1)->report(loaded, 62500);
        openFor(2)->report(loaded, 62500);
        if (loaded < 62500)
            m_clock->advance(500);
    }
    openFor(1)->answer(200, QByteArray(62500, 'a'));
    openFor(2)->answer(200, QByteArray(62500, 'b'));
    QCOMPARE(qRound(m_downloader->throughput().kbps()), 667);

    // A job cut by its time-out after 20 000 bytes: its 5 s of receiving count (the server brought too
    // little in them), the minute of idle link after it does not.
    enqueue(3);
    m_clock->advance(20);
    openFor(3)->report(20000, 62500);
    m_clock->advance(MidiaDownloader::TIMEOUT_MS);
    QVERIFY(!openFor(3));
    m_downloader->newEpoch();
    m_clock->advance(60000);
    enqueue(4);
    m_clock->advance(20);
    openFor(4)->report(125000, 125000);
    m_clock->advance(1000);
    openFor(4)->answer(200, QByteArray(125000, 'c'));
    // 145 000 bytes in 6 s is 193 kbit/s; with the idle minute counted it would be 18.
    const double kbps = m_downloader->throughput().kbps();
    QVERIFY2(kbps > 150 && kbps < 400, qPrintable(QString::number(kbps)));
}

QTEST_GUILESS_MAIN(TestMidiaDownloader)
#include "tst_midiadownloader.moc"
