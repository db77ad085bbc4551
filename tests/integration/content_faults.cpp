// The content servers' faults, switched by the admin route and by --faults: each does what it says to
// the pieces of the server it names, and only to that server's; switched off, the pieces come whole.
#include "content_demo.h"
#include "content_pieces.h"
#include "tv/player/midia/MidiaPieceName.h"

#include <QTest>
#include <memory>

class TestContentFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faultDoesWhatItSays_data();
    void faultDoesWhatItSays();
    void shareOfUnavailablePieces();
    void faultsForTheNextPiecesOnly();
    void stallOutlastsTheDeadline();
    void onDemandPiecesToo();
    void faultsFromTheCommandLine();

private:
    // The newest piece of channel 104 (small audio pieces) from one of its servers.
    ContentDemo::Fetch fetchPiece(int server, int transferTimeoutMs = 30000) const;
    std::unique_ptr<ContentDemo> m_demo;
    LiveStart m_live;
    QByteArray m_whole;
};

ContentDemo::Fetch TestContentFaults::fetchPiece(int server, int transferTimeoutMs) const {
    return ContentDemo::get(ContentPieces::liveUrl(m_live.servers.at(server), m_live.kind,
                                                   m_live.randomStartId, 104, m_live.startPiece),
                            transferTimeoutMs);
}

void TestContentFaults::initTestCase() {
    m_demo = std::make_unique<ContentDemo>();
    QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
    m_live = ContentPieces::fromAdmin(*m_demo, 104);
    QCOMPARE(m_live.servers.size(), 2);
    const auto whole = fetchPiece(0);
    QCOMPARE(whole.status, 200);
    m_whole = whole.body;
    QCOMPARE(quint8(m_whole.at(0)), quint8(0xF3));
}

void TestContentFaults::faultDoesWhatItSays_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("unavailable") << "unavailable=1";
    QTest::newRow("dropped connection") << "drop=true";
    QTest::newRow("truncated body") << "truncate=true";
    QTest::newRow("wrong magic byte") << "magic=true";
    QTest::newRow("slow body") << "slow=64";
}

void TestContentFaults::faultDoesWhatItSays() {
    QFETCH(QString, fault);
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(server + QLatin1Char('.') + fault));
    const auto hit = fetchPiece(0);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("unavailable")) {
        QCOMPARE(hit.status, 503);
    } else if (tag == QLatin1String("dropped connection")) {
        QVERIFY(hit.error != QNetworkReply::NoError);
        QVERIFY(hit.body.isEmpty());
    } else if (tag == QLatin1String("truncated body")) {
        QVERIFY(hit.error != QNetworkReply::NoError);
        QCOMPARE(hit.declaredLength, m_whole.size());
        QCOMPARE(hit.body, m_whole.left(m_whole.size() / 2));
    } else if (tag == QLatin1String("wrong magic byte")) {
        QCOMPARE(hit.status, 200);
        QVERIFY(quint8(hit.body.at(0)) != 0xF3);
        QCOMPARE(hit.body.mid(1), m_whole.mid(1));
    } else {
        // Paced: the body comes whole, in many small deliveries.
        QCOMPARE(hit.status, 200);
        QCOMPARE(hit.body, m_whole);
        QVERIFY2(hit.progressReports >= 5, qPrintable(QString::number(hit.progressReports)));
    }
    // The channel's other server is not touched, and switching the faults off mends this one.
    QCOMPARE(fetchPiece(1).body, m_whole);
    QVERIFY(m_demo->clearFaults());
    const auto mended = fetchPiece(0);
    QCOMPARE(mended.status, 200);
    QCOMPARE(mended.body, m_whole);
}

void TestContentFaults::shareOfUnavailablePieces() {
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(server + QStringLiteral(".unavailable=0.5")));
    int unavailable = 0;
    int served = 0;
    for (int i = 0; i < 60; ++i) {
        const int status = fetchPiece(0).status;
        QVERIFY(status == 503 || status == 200);
        (status == 503 ? unavailable : served) += 1;
    }
    QVERIFY(m_demo->clearFaults());
    // Sixty draws of a half: both answers come (all alike has odds of 2^-59).
    QVERIFY(unavailable > 0);
    QVERIFY(served > 0);
}

void TestContentFaults::faultsForTheNextPiecesOnly() {
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(QStringLiteral("%1.unavailable=1;%1.times=2").arg(server)));
    QCOMPARE(fetchPiece(0).status, 503);
    QCOMPARE(fetchPiece(0).status, 503);
    QCOMPARE(fetchPiece(0).status, 200);
    QVERIFY(m_demo->clearFaults());
}

void TestContentFaults::stallOutlastsTheDeadline() {
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(QStringLiteral("%1.stall=true;%1.stallms=30000").arg(server)));
    // A deadline of a second, as a downloader sets one, passes with nothing received.
    const auto stalled = fetchPiece(0, 1000);
    QCOMPARE(stalled.error, QNetworkReply::OperationCanceledError);
    QVERIFY(stalled.body.isEmpty());
    QCOMPARE(fetchPiece(1).body, m_whole);
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(fetchPiece(0).body, m_whole);
}

void TestContentFaults::onDemandPiecesToo() {
    // Medium 202 (FLV model) on srv2: its marker byte, then the same piece whole once mended.
    const QString url = m_demo->baseUrl() + "/srv2vod/" + MidiaPieceName::cryptRequestFlv(2020, 1) + ".swf";
    const auto whole = ContentDemo::get(url);
    QCOMPARE(whole.status, 200);
    QCOMPARE(quint8(whole.body.at(0)), quint8(0xF1));
    QVERIFY(m_demo->setFaults(QStringLiteral("srv2.magic=true")));
    const auto hit = ContentDemo::get(url);
    QVERIFY(quint8(hit.body.at(0)) != 0xF1);
    QCOMPARE(hit.body.mid(1), whole.body.mid(1));
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(ContentDemo::get(url).body, whole.body);
}

void TestContentFaults::faultsFromTheCommandLine() {
    const QString server = QUrl(m_live.servers.at(1)).path().mid(1).chopped(4);
    ContentDemo faulty({QStringLiteral("--faults"), server + QStringLiteral(".unavailable=1")});
    QVERIFY2(faulty.isRunning(), qPrintable(faulty.error()));
    const LiveStart live = ContentPieces::fromAdmin(faulty, 104);
    const auto piece = [&](int index) {
        return ContentDemo::get(ContentPieces::liveUrl(live.servers.at(index), live.kind, live.randomStartId,
                                                       104, live.startPiece))
            .status;
    };
    QCOMPARE(piece(1), 503);
    QCOMPARE(piece(0), 200);
    QVERIFY(faulty.clearFaults());
    QCOMPARE(piece(1), 200);
}

QTEST_GUILESS_MAIN(TestContentFaults)
#include "content_faults.moc"
