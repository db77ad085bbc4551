// The live piece downloader on a manual clock, every request answered by the test: the order of
// pieces, the back-off gates after a 503, the catch-up estimate, deadlines and their one extension,
// failover, the epoch, the start callback, the speed, and the map staying small.
#include "LivePieceBodies.h"
#include "ScriptedHttpGetter.h"
#include "platform/time/ManualTimeSource.h"
#include "tv/player/canal/StreamDownloader.h"

#include <QTest>
#include <memory>

using Kind = LivePieceName::Kind;
using namespace LivePieceBodies;
Q_DECLARE_METATYPE(LivePieceName::Kind)

class TestStreamDownloader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headThenStartThenOnward();
    void getNextPieceWaitsForTheHead();
    void gatesAfterNotYet();
    void catchUpEstimate_data();
    void catchUpEstimate();
    void deadlines_data();
    void deadlines();
    void deadlineExtendedOnce();
    void failover_data();
    void failover();
    void concurrentTimeoutsMoveOnOnce();
    void otherFailuresRetryOnTheSameServer_data();
    void otherFailuresRetryOnTheSameServer();
    void newEpochDropsOldAnswers();
    void stopCancelsTheStart();
    void pauseStopsNewPieces();
    void speed();
    void mapStaysSmall();

private:
    struct Started {
        int results = 0;
        QStringList faults;
    };
    std::unique_ptr<StreamDownloader> make(Kind kind,
                                           QStringList servers = {"http://s1/live", "http://s2/live"});
    void start(int pieceSeconds, qint32 head, qint32 startPiece);
    static qint32 pieceOf(const ScriptedReply* reply) { return reply->livePiece(); }
    static QString serverOf(const ScriptedReply* reply) { return reply->url.host(); }
    ScriptedReply* openFor(qint32 piece) const;
    QByteArray bodyFor(qint32 piece, double duration = 0, bool header = false) const;
    QList<qint32> openPieces() const;

    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<ScriptedHttpGetter> m_http;
    std::unique_ptr<StreamDownloader> m_downloader;
    std::shared_ptr<Started> m_started;
    Kind m_kind = Kind::ClosedChannel;
};

void TestStreamDownloader::init() {
    m_clock = std::make_unique<ManualTimeSource>();
    TimeSource::setInstance(m_clock.get());
    // The server-empty record counts only with a clock reading above 0.
    m_clock->advance(1000);
    m_http = std::make_unique<ScriptedHttpGetter>();
}

void TestStreamDownloader::cleanup() {
    m_downloader.reset();
    TimeSource::setInstance(nullptr);
    m_http.reset();
    m_clock.reset();
}

std::unique_ptr<StreamDownloader> TestStreamDownloader::make(Kind kind, QStringList servers) {
    m_kind = kind;
    return std::make_unique<StreamDownloader>(servers, 101, kind == Kind::OpenChannel, kind == Kind::Mp4,
                                              m_http.get());
}

void TestStreamDownloader::start(int pieceSeconds, qint32 head, qint32 startPiece) {
    auto started = std::make_shared<Started>();
    m_started = started;
    m_downloader->start(pieceSeconds, 77, head, startPiece,
                        AsyncReturn([started](const AsyncEventPtr& event) {
                            if (event->success())
                                ++started->results;
                            else
                                started->faults << event->errorMessage();
                        }),
                        0);
}

ScriptedReply* TestStreamDownloader::openFor(qint32 piece) const {
    for (ScriptedReply* reply : m_http->open())
        if (pieceOf(reply) == piece)
            return reply;
    return nullptr;
}

QList<qint32> TestStreamDownloader::openPieces() const {
    QList<qint32> pieces;
    for (ScriptedReply* reply : m_http->open())
        pieces << pieceOf(reply);
    return pieces;
}

QByteArray TestStreamDownloader::bodyFor(qint32 piece, double duration, bool header) const {
    const QByteArray payload = QByteArray("payload of ") + QByteArray::number(piece);
    switch (m_kind) {
    case Kind::Mp4:
        return mp4(QByteArray(R"({"duracao":)") + QByteArray::number(duration) + R"(,"isHeader":)" +
                   (header ? "true" : "false") + "}");
    case Kind::OpenChannel:
        return open(header, "0\n" + QByteArray::number(duration) + "\n", payload);
    case Kind::ClosedChannel:
        break;
    }
    return header ? closedHeader(0, 1, "title", payload) : closedData(payload);
}

void TestStreamDownloader::headThenStartThenOnward() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 40, 12);
    QCOMPARE(openPieces(), QList<qint32>{40});
    // No server-empty answer yet: one new piece per tick (a third of a piece), up to three.
    m_clock->advance(999);
    QCOMPARE(openPieces().size(), 1);
    m_clock->advance(1);
    QCOMPARE(openPieces(), (QList<qint32>{40, 12}));
    m_clock->advance(1000);
    QCOMPARE(openPieces(), (QList<qint32>{40, 12, 13}));
    m_clock->advance(5000);
    QCOMPARE(openPieces().size(), 3);
    QCOMPARE(m_downloader->downloadCount(), 3);
    // A success frees a slot and runs the scheduler at once.
    openFor(12)->answer(200, bodyFor(12));
    QCOMPARE(openPieces(), (QList<qint32>{40, 13, 14}));
    QVERIFY(m_http->last()->url.toString().startsWith("http://s1/live/3"));
    QVERIFY(m_http->last()->url.toString().endsWith(".swf"));
}

void TestStreamDownloader::getNextPieceWaitsForTheHead() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 40, 12);
    m_clock->advance(2000);
    openFor(12)->answer(200, bodyFor(12));
    openFor(13)->answer(200, bodyFor(13));
    QVERIFY(!m_downloader->getNextPiece());
    QCOMPARE(m_started->results, 0);
    openFor(40)->answer(200, bodyFor(40, 0, true));
    QCOMPARE(m_started->results, 1);
    const CanalPiecePtr head = m_downloader->getNextPiece();
    QVERIFY(head);
    QCOMPARE(head->number, 40);
    QVERIFY(head->isHeader);
    QCOMPARE(m_downloader->getNextPiece()->number, 12);
    QCOMPARE(m_downloader->getNextPiece()->number, 13);
    QVERIFY(!m_downloader->getNextPiece());
    QVERIFY(!m_downloader->getNextPiece());
    QCOMPARE(m_started->faults, QStringList());
}

void TestStreamDownloader::gatesAfterNotYet() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 10, 11);
    const qint64 t = m_clock->elapsedMs();
    openFor(10)->answer(503);
    // Nothing new for one piece length; then the retry of 10 holds its slot.
    m_clock->advance(2999);
    QCOMPARE(m_http->requests.size(), 1);
    m_clock->advance(1);
    QCOMPARE(openPieces(), QList<qint32>{10});
    // With one in flight no second piece before t + 2L.
    m_clock->advance(t + 5999 - m_clock->elapsedMs());
    QCOMPARE(openPieces(), QList<qint32>{10});
    m_clock->advance(1);
    QCOMPARE(openPieces(), (QList<qint32>{10, 11}));
    // With two in flight no third before t + 4L.
    m_clock->advance(t + 11999 - m_clock->elapsedMs());
    QCOMPARE(openPieces(), (QList<qint32>{10, 11}));
    m_clock->advance(1);
    QCOMPARE(openPieces(), (QList<qint32>{10, 11, 12}));
}

void TestStreamDownloader::catchUpEstimate_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("duration");  // of the piece after the empty one, as it arrived
    QTest::addColumn<qint64>("notBefore"); // after the 503
    // 5-second pieces: 0.95 × (5000 + duration + 5000).
    QTest::newRow("mp4, nominal durations") << int(Kind::Mp4) << 5000.0 << qint64(14250);
    QTest::newRow("mp4, a short piece") << int(Kind::Mp4) << 2000.0 << qint64(11400);
    QTest::newRow("mp4, no duration: nominal") << int(Kind::Mp4) << 0.0 << qint64(14250);
    QTest::newRow("mp4, fraction truncated") << int(Kind::Mp4) << 2000.9 << qint64(11400);
}

void TestStreamDownloader::catchUpEstimate() {
    QFETCH(int, kind);
    QFETCH(double, duration);
    QFETCH(qint64, notBefore);
    m_downloader = make(Kind(kind));
    start(5, 1, 2);
    openFor(1)->answer(200, bodyFor(1, 5000, true));
    m_clock->advance(1667);
    // Pieces 2 and 3 in flight; 2 is not there yet, 3 is.
    QCOMPARE(openPieces(), (QList<qint32>{2, 3}));
    const qint64 t = m_clock->elapsedMs();
    openFor(2)->answer(503);
    openFor(3)->answer(200, bodyFor(3, duration));
    // Piece 4 waits for the estimate, longer than the back-off of two piece lengths.
    m_clock->advance(t + notBefore - 1 - m_clock->elapsedMs());
    QVERIFY(!openPieces().contains(4));
    m_clock->advance(1667);
    QVERIFY(openPieces().contains(4));
}

void TestStreamDownloader::deadlines_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pieceSeconds");
    QTest::addColumn<double>("buffer");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<qint64>("deadline");
    QTest::newRow("3 s, nothing buffered") << int(Kind::ClosedChannel) << 3 << 0.0 << false << qint64(4500);
    QTest::newRow("3 s, 12 s buffered") << int(Kind::ClosedChannel) << 3 << 12.0 << false << qint64(6000);
    QTest::newRow("3 s, 18 s buffered") << int(Kind::ClosedChannel) << 3 << 18.0 << false << qint64(9000);
    QTest::newRow("3 s, 60 s buffered") << int(Kind::ClosedChannel) << 3 << 60.0 << false << qint64(9000);
    QTest::newRow("3 s retry, nothing buffered")
        << int(Kind::ClosedChannel) << 3 << 0.0 << true << qint64(6000);
    QTest::newRow("mp4 5 s, nothing buffered") << int(Kind::Mp4) << 5 << 0.0 << false << qint64(7500);
    QTest::newRow("open 10 s") << int(Kind::OpenChannel) << 10 << 0.0 << false << qint64(12000);
    QTest::newRow("open 10 s, much buffered")
        << int(Kind::OpenChannel) << 10 << 60.0 << false << qint64(12000);
    QTest::newRow("open 10 s retry") << int(Kind::OpenChannel) << 10 << 0.0 << true << qint64(15000);
    QTest::newRow("closed 10 s keeps the buffer rule")
        << int(Kind::ClosedChannel) << 10 << 0.0 << false << qint64(15000);
}

void TestStreamDownloader::deadlines() {
    QFETCH(int, kind);
    QFETCH(int, pieceSeconds);
    QFETCH(double, buffer);
    QFETCH(bool, retry);
    QFETCH(qint64, deadline);
    m_downloader = make(Kind(kind), {"http://s1/live"});
    m_downloader->setAvailableBufferTime(buffer);
    start(pieceSeconds, 1, 2);
    ScriptedReply* measured = openFor(1);
    if (retry) {
        // The first try passes its deadline; the retry starts 100 ms later.
        while (!measured->aborted)
            m_clock->advance(1);
        m_clock->advance(StreamDownloader::TIMEOUT_RETRY_MS);
        measured = openFor(1);
        QVERIFY(measured);
    }
    m_clock->advance(deadline - 1);
    QVERIFY(!measured->aborted);
    m_clock->advance(1);
    QVERIFY(measured->aborted);
}

void TestStreamDownloader::deadlineExtendedOnce() {
    m_downloader = make(Kind::ClosedChannel, {"http://s1/live"});
    start(3, 1, 2);
    ScriptedReply* reply = m_http->last();
    m_clock->advance(3500);
    reply->report(80, 100);
    m_clock->advance(1000);
    // A later report with little time left does not extend it again.
    reply->report(90, 100);
    m_clock->advance(5849 - 4500);
    QVERIFY(!reply->aborted);
    m_clock->advance(1);
    QVERIFY(reply->aborted);
}

void TestStreamDownloader::failover_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("deadline passed") << false;
    QTest::newRow("connection refused") << true;
}

void TestStreamDownloader::failover() {
    QFETCH(bool, refused);
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    ScriptedReply* first = m_http->last();
    QCOMPARE(serverOf(first), QString("s1"));
    if (refused) {
        first->failConnection();
    } else {
        m_clock->advance(4500);
        QVERIFY(first->aborted);
        QCOMPARE(m_downloader->lastBitrate(), 0.0);
    }
    QCOMPARE(m_downloader->indexUrl(), 1);
    // The retry goes 100 ms later to the next server.
    const int before = int(m_http->requests.size());
    m_clock->advance(99);
    QVERIFY(!openFor(1));
    m_clock->advance(1);
    ScriptedReply* retry = openFor(1);
    QVERIFY(retry);
    QCOMPARE(serverOf(retry), QString("s2"));
    QVERIFY(m_http->requests.size() > before);
    // A success brings new requests back to the first server.
    retry->answer(200, bodyFor(1, 0, true));
    QCOMPARE(m_downloader->indexUrl(), 0);
    QCOMPARE(serverOf(m_http->last()), QString("s1"));
    QCOMPARE(m_started->results, 1);
}

void TestStreamDownloader::concurrentTimeoutsMoveOnOnce() {
    // Three requests stuck on the first of two servers: their deadlines move new requests to the
    // second once, not back to the first.
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    m_clock->advance(2000);
    QCOMPARE(openPieces().size(), 3);
    m_clock->advance(4500);
    QCOMPARE(m_downloader->indexUrl(), 1);
    m_clock->advance(100);
    for (ScriptedReply* reply : m_http->open())
        QCOMPARE(serverOf(reply), QString("s2"));
}

void TestStreamDownloader::otherFailuresRetryOnTheSameServer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("afterHeaders");
    QTest::newRow("500") << 500 << QByteArray("error") << false;
    QTest::newRow("404") << 404 << QByteArray() << false;
    QTest::newRow("2-byte body") << 200 << QByteArray("\xF3\x00", 2) << false;
    QTest::newRow("wrong magic") << 200 << QByteArray("\xF1\x00payload", 9) << false;
    QTest::newRow("closed after the headers") << 200 << QByteArray() << true;
}

void TestStreamDownloader::otherFailuresRetryOnTheSameServer() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, afterHeaders);
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    if (afterHeaders)
        m_http->last()->failAfterHeaders();
    else
        m_http->last()->answer(status, body);
    QCOMPARE(m_downloader->indexUrl(), 0);
    QCOMPARE(m_downloader->downloadCount(), 1);
    // Retried after one piece length, on the same server; the tick in between starts piece 2.
    m_clock->advance(2999);
    QVERIFY(!openFor(1));
    m_clock->advance(1);
    QVERIFY(openFor(1));
    QCOMPARE(serverOf(openFor(1)), QString("s1"));
    QCOMPARE(m_started->results, 0);
}

void TestStreamDownloader::newEpochDropsOldAnswers() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    ScriptedReply* old = m_http->last();
    const std::shared_ptr<Started> firstStart = m_started;
    m_clock->advance(1);
    start(3, 50, 51);
    QCOMPARE(firstStart->faults, QStringList{"Stream cancelado"});
    // The old request still holds a slot until it ends.
    QCOMPARE(m_downloader->downloadCount(), 2);
    old->answer(200, bodyFor(1, 0, true));
    QCOMPARE(m_downloader->downloadCount(), 1);
    QVERIFY(!m_downloader->getNextPiece());
    QCOMPARE(m_started->results, 0);
    openFor(50)->answer(200, bodyFor(50, 0, true));
    QCOMPARE(m_started->results, 1);
    QCOMPARE(m_downloader->getNextPiece()->number, 50);
}

void TestStreamDownloader::stopCancelsTheStart() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    ScriptedReply* head = m_http->last();
    m_downloader->stop();
    QCOMPARE(m_started->faults, QStringList{"Stream cancelado"});
    head->answer(200, bodyFor(1, 0, true));
    QCOMPARE(m_started->results, 0);
    QCOMPARE(m_downloader->downloadCount(), 0);
    QVERIFY(!m_downloader->getNextPiece());
    m_clock->advance(10000);
    QCOMPARE(m_http->requests.size(), 1);
    // A second stop answers nothing more.
    m_downloader->stop();
    QCOMPARE(m_started->faults.size(), 1);
}

void TestStreamDownloader::pauseStopsNewPieces() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    m_downloader->pause();
    m_clock->advance(5000);
    QCOMPARE(openPieces(), QList<qint32>{1});
    // The request in flight goes on; its retry too.
    m_http->last()->answer(500);
    m_clock->advance(3000);
    QCOMPARE(openPieces(), QList<qint32>{1});
    m_downloader->resume();
    QCOMPARE(openPieces(), QList<qint32>{1});
    m_clock->advance(1000);
    QCOMPARE(openPieces(), (QList<qint32>{1, 2}));
}

void TestStreamDownloader::speed() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    m_clock->advance(500);
    // A header piece is not measured.
    openFor(1)->answer(200,
                       QByteArray(12800, 'x').replace(0, 2, "\xF3\x01").replace(10, 2, QByteArray(2, 0)));
    QCOMPARE(m_downloader->lastBitrate(), 0.0);
    ScriptedReply* two = openFor(2);
    QVERIFY(two);
    m_clock->advance(1000);
    // 12800 bytes in one second: 100 kbit/s.
    two->answer(200, QByteArray(12800, 'x').replace(0, 2, QByteArray("\xF3\x00", 2)));
    QCOMPARE(m_downloader->lastBitrate(), 100.0);
}

void TestStreamDownloader::mapStaysSmall() {
    m_downloader = make(Kind::ClosedChannel);
    start(3, 0, 1);
    openFor(0)->answer(200, bodyFor(0, 0, true));
    QVERIFY(m_downloader->getNextPiece());
    for (qint32 piece = 1; piece <= 200; ++piece) {
        ScriptedReply* reply = openFor(piece);
        QVERIFY2(reply, qPrintable(QString::number(piece)));
        reply->answer(200, bodyFor(piece));
        const CanalPiecePtr handed = m_downloader->getNextPiece();
        QVERIFY(handed);
        QCOMPARE(handed->number, piece);
        QVERIFY(handed->bytes);
    }
    QVERIFY(m_downloader->storedPieceCount() <=
            StreamDownloader::KEPT_HANDED_OUT + StreamDownloader::MAX_IN_FLIGHT);
    QCOMPARE(m_downloader->readyPieceCount(), 0);
}

QTEST_GUILESS_MAIN(TestStreamDownloader)
#include "tst_streamdownloader.moc"
