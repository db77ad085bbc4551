// The live piece downloader on a manual clock, every request answered by the test: the order of
// pieces, the back-off gates after a 503, the catch-up estimate, deadlines and their one extension,
// failover, the epoch, the start callback, the speed, and the map staying small; and what holds under
// servers that fail or misbehave: the body cap, the window of pieces not handed out, piece numbers at
// the top of their range, the back-off per server and the requests staying on the server that answers.
#include "LivePieceBodies.h"
#include "ScriptedHttpGetter.h"
#include "platform/time/ManualTimeSource.h"
#include "tv/player/canal/StreamDownloader.h"

#include <QSet>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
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
    void bodyCap_data();
    void bodyCap();
    void windowBoundsPiecesNotHandedOut_data();
    void windowBoundsPiecesNotHandedOut();
    void catchUpOverAFarRange_data();
    void catchUpOverAFarRange();
    void numbersAtTheTopOfTheRange();
    void failedServerIsNotAskedFirst_data();
    void failedServerIsNotAskedFirst();
    void failingServersAreAskedSeldom_data();
    void failingServersAreAskedSeldom();
    void serverBackOffsKeptByAddress();
    void refusedServerStaysOutWhileOthersAnswer();
    void leftServerPieceGoesToTheNextAtOnce_data();
    void leftServerPieceGoesToTheNextAtOnce();
    void silentCutMovesEveryRequestAtTheFirstDeadline();
    void reconnectionStartsOnTheServerThatAnswered();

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
    // The same, in any order: requests moved off a server that stopped answering go out before the
    // retry of the one whose deadline passed.
    QSet<qint32> openPieceSet() const;
    // Moves the clock in 10 ms steps, handing every open request to serve first.
    void pump(qint64 ms, const std::function<void(ScriptedReply*)>& serve);
    void serveEveryPiece(ScriptedReply* reply) { reply->answer(200, bodyFor(pieceOf(reply))); }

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

QSet<qint32> TestStreamDownloader::openPieceSet() const {
    const QList<qint32> pieces = openPieces();
    return QSet<qint32>(pieces.cbegin(), pieces.cend());
}

void TestStreamDownloader::pump(qint64 ms, const std::function<void(ScriptedReply*)>& serve) {
    for (qint64 done = 0; done < ms; done += 10) {
        for (ScriptedReply* reply : m_http->open())
            serve(reply);
        m_clock->advance(10);
    }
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
    QCOMPARE(openPieceSet(), (QSet<qint32>{40, 13, 14}));
    // The first tries passed their deadlines on s1; the retries answered on s2, where new ones stay.
    QVERIFY2(m_http->last()->url.toString().startsWith("http://s2/live/3"),
             qPrintable(m_http->last()->url.toString()));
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
    QCOMPARE(openPieceSet(), (QSet<qint32>{10, 11}));
    m_clock->advance(1);
    QCOMPARE(openPieceSet(), (QSet<qint32>{10, 11, 12}));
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
    const int before = int(m_http->requests.size());
    if (refused) {
        first->failConnection();
    } else {
        m_clock->advance(4500);
        QVERIFY(first->aborted);
        QCOMPARE(m_downloader->lastBitrate(), 0.0);
    }
    QCOMPARE(m_downloader->indexUrl(), 1);
    // The retry goes at once to the next server.
    m_clock->advance(0);
    ScriptedReply* retry = openFor(1);
    QVERIFY(retry);
    QCOMPARE(serverOf(retry), QString("s2"));
    QVERIFY(m_http->requests.size() > before);
    // A success keeps new requests on the server that answered.
    retry->answer(200, bodyFor(1, 0, true));
    QCOMPARE(m_downloader->indexUrl(), 1);
    QCOMPARE(serverOf(m_http->last()), QString("s2"));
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

void TestStreamDownloader::bodyCap_data() {
    QTest::addColumn<int>("pieceSeconds");
    QTest::addColumn<qint32>("kbps");
    QTest::addColumn<qint64>("cap");
    const qint64 mib = qint64(1) << 20;
    // Eight times the largest piece: the nominal rate over a piece, never below 2 MiB; at most 32 MiB.
    QTest::newRow("no bit rate: the floor") << 3 << 0 << 16 * mib;
    QTest::newRow("a negative bit rate: the floor") << 3 << -800 << 16 * mib;
    QTest::newRow("1.5 Mbit/s, 10 s pieces: the floor holds them") << 10 << 1536 << 16 * mib;
    QTest::newRow("2.5 Mbit/s, 10 s pieces") << 10 << 2560 << qint64(8) * 2560 * 128 * 10;
    QTest::newRow("8 Mbit/s: at most 32 MiB") << 10 << 8192 << 32 * mib;
    QTest::newRow("the largest bit rate: at most 32 MiB")
        << 10 << std::numeric_limits<qint32>::max() << 32 * mib;
}

void TestStreamDownloader::bodyCap() {
    QFETCH(int, pieceSeconds);
    QFETCH(qint32, kbps);
    QFETCH(qint64, cap);
    m_downloader = make(Kind::ClosedChannel);
    m_downloader->setNominalBitrate(kbps);
    start(pieceSeconds, 1, 2);
    // Every request carries it: the first tries and the retry after a body past the cap.
    m_http->last()->failTooLarge();
    // The piece is tried again at once, on the next server, as after a passed deadline.
    pump(StreamDownloader::TIMEOUT_RETRY_MS, [](ScriptedReply*) {});
    QVERIFY(openFor(1));
    QCOMPARE(serverOf(openFor(1)), QString("s2"));
    pump(qint64(pieceSeconds) * 1000, [](ScriptedReply*) {});
    QVERIFY(m_http->requests.size() >= 3);
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        QCOMPARE(reply->maxBodyBytes, cap);
    QCOMPARE(m_downloader->downloadCount(), 3);
    QCOMPARE(serverOf(openFor(1)), QString("s2"));
    QCOMPARE(m_downloader->indexUrl(), 1);
}

void TestStreamDownloader::windowBoundsPiecesNotHandedOut_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pieceSeconds");
    QTest::addColumn<double>("maxBufferTime");
    QTest::addColumn<int>("window");
    // The player's maximum buffer in pieces, plus 3; at least 4.
    QTest::newRow("3 s pieces, no buffer") << int(Kind::ClosedChannel) << 3 << 0.0 << 4;
    QTest::newRow("3 s pieces, 18 s") << int(Kind::ClosedChannel) << 3 << 18.0 << 9;
    QTest::newRow("3 s pieces, 19 s: a started piece counts") << int(Kind::ClosedChannel) << 3 << 19.0 << 10;
    QTest::newRow("mp4, 15 s") << int(Kind::Mp4) << 5 << 15.0 << 6;
    QTest::newRow("open 10 s pieces, 1e9 s: 60 s at most") << int(Kind::OpenChannel) << 10 << 1e9 << 9;
    QTest::newRow("not a number") << int(Kind::ClosedChannel) << 3 << std::nan("") << 4;
}

void TestStreamDownloader::windowBoundsPiecesNotHandedOut() {
    QFETCH(int, kind);
    QFETCH(int, pieceSeconds);
    QFETCH(double, maxBufferTime);
    QFETCH(int, window);
    m_downloader = make(Kind(kind));
    m_downloader->setMaxBufferTime(maxBufferTime);
    start(pieceSeconds, 1, 2);
    // A server that has every piece at once; nobody takes them.
    const auto serve = [this](ScriptedReply* reply) { serveEveryPiece(reply); };
    pump(120000, serve);
    QSet<qint32> asked;
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        asked << pieceOf(reply);
    QCOMPARE(int(m_http->requests.size()), window);
    QCOMPARE(int(asked.size()), window);
    QCOMPARE(m_downloader->readyPieceCount(), window);
    // Each piece handed out lets one more start.
    QCOMPARE(m_downloader->getNextPiece()->number, 1);
    QCOMPARE(m_downloader->getNextPiece()->number, 2);
    pump(qint64(pieceSeconds) * 1000, serve);
    QCOMPARE(int(m_http->requests.size()), window + 2);
    QCOMPARE(m_downloader->readyPieceCount(), window);
}

void TestStreamDownloader::catchUpOverAFarRange_data() {
    QTest::addColumn<qint32>("startPiece");
    QTest::newRow("a million pieces after the head") << qint32(1000000);
    QTest::newRow("near the top of the range") << qint32(2147483000);
}

void TestStreamDownloader::catchUpOverAFarRange() {
    // The head piece is not there yet and the start piece lies far beyond it: by the estimate the start
    // piece exists only after 0.95 × 5 s for every piece between them, ages away. It is computed at
    // once, and it holds (no number wraps round to a time already passed).
    QFETCH(qint32, startPiece);
    m_downloader = make(Kind::Mp4);
    start(5, 1, startPiece);
    m_http->last()->answer(503);
    pump(60000, [this](ScriptedReply* reply) { reply->answer(200, bodyFor(pieceOf(reply), 5000, true)); });
    QCOMPARE(m_started->results, 1);
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        QCOMPARE(pieceOf(reply), 1);
}

void TestStreamDownloader::numbersAtTheTopOfTheRange() {
    // The numbering ends at the largest 32-bit piece: nothing after it is asked for or handed out.
    const qint32 top = std::numeric_limits<qint32>::max();
    m_downloader = make(Kind::ClosedChannel);
    m_downloader->setMaxBufferTime(60);
    start(3, top - 2, top - 1);
    QList<qint32> handed;
    pump(30000, [&](ScriptedReply* reply) {
        serveEveryPiece(reply);
        while (const CanalPiecePtr piece = m_downloader->getNextPiece())
            handed << piece->number;
    });
    while (const CanalPiecePtr piece = m_downloader->getNextPiece())
        handed << piece->number;
    QCOMPARE(handed, (QList<qint32>{top - 2, top - 1, top}));
    QCOMPARE(m_http->requests.size(), 3);
    QVERIFY(!m_downloader->getNextPiece());
}

void TestStreamDownloader::failedServerIsNotAskedFirst_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("refused") << "refused";
    QTest::newRow("hanging: the deadline passes") << "hang";
    QTest::newRow("a body past the cap") << "too large";
}

void TestStreamDownloader::failedServerIsNotAskedFirst() {
    // The first server fails once; the second answers, and every new piece goes to it from then on,
    // never first to the server that failed.
    QFETCH(QString, failure);
    m_downloader = make(Kind::ClosedChannel);
    m_downloader->setMaxBufferTime(30);
    start(3, 1, 2);
    pump(30000, [&](ScriptedReply* reply) {
        if (serverOf(reply) == QLatin1String("s2"))
            serveEveryPiece(reply);
        else if (failure == QLatin1String("refused"))
            reply->failConnection();
        else if (failure == QLatin1String("too large"))
            reply->failTooLarge();
        while (m_downloader->getNextPiece()) {
        }
    });
    int toFirst = 0;
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        toFirst += serverOf(reply) == QLatin1String("s1") ? 1 : 0;
    QVERIFY2(toFirst <= StreamDownloader::MAX_IN_FLIGHT, qPrintable(QString::number(toFirst)));
    QCOMPARE(m_downloader->indexUrl(), 1);
    // The second server serves on.
    QVERIFY(m_http->requests.size() - toFirst >= 20);
}

void TestStreamDownloader::failingServersAreAskedSeldom_data() {
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QString>("failure");
    QTest::newRow("one server, refused") << QStringList{"http://s1/live"} << "refused";
    QTest::newRow("two servers, both refused")
        << QStringList{"http://s1/live", "http://s2/live"} << "refused";
    QTest::newRow("one server, bodies past the cap") << QStringList{"http://s1/live"} << "too large";
    QTest::newRow("one server, hanging") << QStringList{"http://s1/live"} << "hang";
}

void TestStreamDownloader::failingServersAreAskedSeldom() {
    // However fast a server fails, it is asked under twice a second on average over 20 s; and the
    // downloader goes on trying at that pace.
    QFETCH(QStringList, servers);
    QFETCH(QString, failure);
    m_downloader = make(Kind::ClosedChannel, servers);
    start(3, 1, 2);
    const auto fail = [&](ScriptedReply* reply) {
        if (failure == QLatin1String("refused"))
            reply->failConnection();
        else if (failure == QLatin1String("too large"))
            reply->failTooLarge();
    };
    pump(20000, fail);
    const qsizetype in20s = m_http->requests.size();
    QVERIFY2(in20s < 2 * 20 * QSet<QString>(servers.cbegin(), servers.cend()).size(),
             qPrintable(QString::number(in20s)));
    pump(10000, fail);
    QVERIFY(m_http->requests.size() > in20s);
}

void TestStreamDownloader::serverBackOffsKeptByAddress() {
    // One address listed twice is one server; and the table handed to the next downloader (after a
    // reconnection) keeps what it waits.
    auto backOffs = std::make_shared<StreamDownloader::ServerBackOffs>();
    m_downloader = make(Kind::ClosedChannel, {"http://s1/live", "http://s1/live"});
    m_downloader->shareServerBackOffs(backOffs);
    start(3, 1, 2);
    pump(3000, [](ScriptedReply* reply) { reply->failConnection(); });
    // At 0, 100, 300 and 700 ms, then the head and the start piece together at 1500 ms: the waits of
    // one server, not of two.
    const qsizetype asked = m_http->requests.size();
    QCOMPARE(asked, 6);
    const qint64 wait = backOffs->value("http://s1/live").waitMs(m_clock->elapsedMs());
    QVERIFY(wait > 0);
    m_downloader = make(Kind::ClosedChannel, {"http://s1/live"});
    m_downloader->shareServerBackOffs(backOffs);
    start(3, 1, 2);
    QCOMPARE(m_http->requests.size(), asked);
    m_clock->advance(wait - 1);
    QCOMPARE(m_http->requests.size(), asked);
    m_clock->advance(1);
    QVERIFY(m_http->requests.size() > asked);
}

void TestStreamDownloader::refusedServerStaysOutWhileOthersAnswer() {
    // The first server listed refuses every connection; the two others answer, but every fourth
    // request to each hangs until its deadline, so that requests move from one to the other and round
    // the list. The refused server is asked at the start only, not whenever its back-off runs out.
    m_downloader = make(Kind::ClosedChannel, {"http://s0/live", "http://s1/live", "http://s2/live"});
    m_downloader->setMaxBufferTime(30);
    start(3, 1, 2);
    QHash<ScriptedReply*, bool> hangs;
    QHash<QString, int> asked;
    pump(60000, [&](ScriptedReply* reply) {
        const QString server = serverOf(reply);
        if (server == QLatin1String("s0"))
            return reply->failConnection();
        if (!hangs.contains(reply))
            hangs[reply] = ++asked[server] % 4 == 0;
        if (!hangs[reply])
            serveEveryPiece(reply);
        while (m_downloader->getNextPiece()) {
        }
    });
    int toRefused = 0;
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        toRefused += reply && serverOf(reply) == QLatin1String("s0") ? 1 : 0;
    QVERIFY2(toRefused <= StreamDownloader::MAX_IN_FLIGHT, qPrintable(QString::number(toRefused)));
    QVERIFY(asked.value("s1") >= 4 && asked.value("s2") >= 4);
}

void TestStreamDownloader::leftServerPieceGoesToTheNextAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QString>("retriedOn");
    QTest::addColumn<qint64>("afterMs");
    const QStringList two{"http://s1/live", "http://s2/live"};
    // (A refused server and a passed deadline: failover.)
    QTest::newRow("too large, next server") << "too large" << two << "s2" << qint64(0);
    // With no other server, the same one is asked again only after the pause.
    QTest::newRow("refused, one server")
        << "refused" << QStringList{"http://s1/live"} << "s1" << StreamDownloader::TIMEOUT_RETRY_MS;
}

void TestStreamDownloader::leftServerPieceGoesToTheNextAtOnce() {
    QFETCH(QString, how);
    QFETCH(QStringList, servers);
    QFETCH(QString, retriedOn);
    QFETCH(qint64, afterMs);
    m_downloader = make(Kind::ClosedChannel, servers);
    start(3, 1, 2);
    ScriptedReply* head = openFor(1);
    QVERIFY(head);
    if (how == QLatin1String("refused"))
        head->failConnection();
    else
        head->failTooLarge();
    if (afterMs > 0) {
        m_clock->advance(afterMs - 1);
        QVERIFY(!openFor(1));
        m_clock->advance(1);
    } else {
        m_clock->advance(0);
    }
    QVERIFY(openFor(1));
    QCOMPARE(serverOf(openFor(1)), retriedOn);
}

void TestStreamDownloader::silentCutMovesEveryRequestAtTheFirstDeadline() {
    // The player takes a piece every piece length; the server in use stops answering without a word.
    // When the first request to it passes its deadline, the other one in flight there is asked on the
    // second server at once instead of waiting out its own deadline, and the first server is left.
    m_downloader = make(Kind::ClosedChannel);
    start(3, 1, 2);
    bool cut = false;
    qint64 nextTake = m_clock->elapsedMs();
    const auto step = [&] {
        for (ScriptedReply* reply : m_http->open())
            if (!cut || serverOf(reply) == QLatin1String("s2"))
                serveEveryPiece(reply);
        if (m_clock->elapsedMs() >= nextTake && m_downloader->getNextPiece())
            nextTake += 3000;
        m_clock->advance(10);
    };
    while (m_clock->elapsedMs() < 20000)
        step();
    cut = true;
    const auto abortedOnFirst = [&] {
        for (const QPointer<ScriptedReply>& reply : m_http->requests)
            if (reply && reply->aborted && serverOf(reply) == QLatin1String("s1"))
                return true;
        return false;
    };
    while (m_clock->elapsedMs() < 40000 && !abortedOnFirst())
        step();
    QVERIFY(abortedOnFirst());
    QVERIFY(!m_http->open().isEmpty());
    for (ScriptedReply* reply : m_http->open())
        QCOMPARE(serverOf(reply), QString("s2"));
    // The piece whose deadline passed follows 100 ms later, to the second server too.
    m_clock->advance(StreamDownloader::TIMEOUT_RETRY_MS);
    for (ScriptedReply* reply : m_http->open())
        QCOMPARE(serverOf(reply), QString("s2"));
}

void TestStreamDownloader::reconnectionStartsOnTheServerThatAnswered() {
    // The table handed over says the first server listed failed again and again and the second one
    // answered: the next downloader starts on the second, even once the first one's wait is over.
    auto backOffs = std::make_shared<StreamDownloader::ServerBackOffs>();
    for (int failure = 0; failure < 8; ++failure)
        (*backOffs)["http://s1/live"].failed(m_clock->elapsedMs());
    (*backOffs)["http://s2/live"].succeeded();
    m_clock->advance(ServerBackOff::MAX_MS);
    m_downloader = make(Kind::ClosedChannel);
    m_downloader->shareServerBackOffs(backOffs);
    start(3, 1, 2);
    QCOMPARE(serverOf(m_http->last()), QString("s2"));
    QCOMPARE(m_downloader->indexUrl(), 1);
}

QTEST_GUILESS_MAIN(TestStreamDownloader)
#include "tst_streamdownloader.moc"
