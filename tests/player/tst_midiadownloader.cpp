// The on-demand download jobs on a manual clock, every request answered by the test: two workers over
// a queue sorted by piece number, the 5000 ms time-out restarted by progress, retries without limit,
// refused pieces, and a new epoch while two jobs run.
#include "ScriptedHttpGetter.h"
#include "platform/time/ManualTimeSource.h"
#include "tv/player/midia/MidiaDownloader.h"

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
    void failuresRetriedWithoutLimit_data();
    void failuresRetriedWithoutLimit();
    void refusedPieceQueuedAgain();
    void newEpochDropsRunningJobs();
    void jobStartRunsTheCheckAndStamps();

private:
    static int pieceOf(const ScriptedReply* reply) { return reply->url.path().mid(1).toInt(); }
    QList<int> openPieces() const;
    ScriptedReply* openFor(int piece) const;
    void enqueue(int piece) { m_downloader->enqueue(piece, QUrl(QStringLiteral("http://s/%1").arg(piece))); }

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
    // Queued again, and asked for again by the same worker.
    m_clock->advance(10);
    QCOMPARE(openPieces(), QList<int>{2});
    QVERIFY(openFor(2) != first);
    openFor(2)->answer(200);
    QCOMPARE(m_received, QList<int>{2});
}

void TestMidiaDownloader::failuresRetriedWithoutLimit_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("503") << 0;
    QTest::newRow("404") << 1;
    QTest::newRow("connection failed") << 2;
    QTest::newRow("cut after the headers") << 3;
    QTest::newRow("timed out") << 4;
}

void TestMidiaDownloader::failuresRetriedWithoutLimit() {
    QFETCH(int, how);
    QSignalSpy failed(m_downloader.get(), &MidiaDownloader::pieceFailed);
    enqueue(9);
    for (int attempt = 0; attempt < 20; ++attempt) {
        m_clock->advance(10);
        ScriptedReply* reply = openFor(9);
        QVERIFY(reply);
        switch (how) {
        case 0:
            reply->answer(503, "not yet");
            break;
        case 1:
            reply->answer(404);
            break;
        case 2:
            reply->failConnection();
            break;
        case 3:
            reply->failAfterHeaders();
            break;
        default:
            m_clock->advance(MidiaDownloader::TIMEOUT_MS);
        }
    }
    QCOMPARE(failed.size(), 20);
    QVERIFY(m_received.isEmpty());
    m_clock->advance(10);
    openFor(9)->answer(200);
    QCOMPARE(m_received, QList<int>{9});
}

void TestMidiaDownloader::refusedPieceQueuedAgain() {
    m_refuse = true;
    enqueue(0);
    m_clock->advance(10);
    openFor(0)->answer(200, "refused");
    QVERIFY(m_received.isEmpty());
    m_clock->advance(10);
    m_refuse = false;
    openFor(0)->answer(200, "taken");
    QCOMPARE(m_received, QList<int>{0});
}

void TestMidiaDownloader::newEpochDropsRunningJobs() {
    enqueue(10);
    enqueue(11);
    enqueue(12);
    m_clock->advance(10);
    QCOMPARE(openPieces(), (QList<int>{10, 11}));
    m_downloader->newEpoch();
    QCOMPARE(m_downloader->queued(), 0);
    QCOMPARE(m_downloader->lastDownloadStart(), qint64(-1));
    enqueue(0);
    enqueue(1);
    // Both workers still run their old jobs: no third one starts.
    QCOMPARE(m_downloader->workers(), 2);
    openFor(10)->answer(200);
    openFor(11)->failConnection();
    QVERIFY(m_received.isEmpty());
    m_clock->advance(10);
    // The old jobs' workers carry on with the new queue; nothing of the old one is asked again.
    QCOMPARE(openPieces(), (QList<int>{0, 1}));
    QCOMPARE(m_downloader->workers(), 2);
    openFor(0)->answer(200);
    openFor(1)->answer(200);
    QCOMPARE(m_received, (QList<int>{0, 1}));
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

QTEST_GUILESS_MAIN(TestMidiaDownloader)
#include "tst_midiadownloader.moc"
