// The on-demand player against a content server that never gives a piece: a redirect loop, or a
// closed port. The requests come at the server's back-off's pace, and the player goes on asking
// without an error.
#include "midia_viewing.h"

#include <QTcpServer>
#include <QTest>

namespace {
// A loopback port nothing listens on.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}
} // namespace

class TestPlayerMidiaStorm : public MidiaDemoCase {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(m_demo->clearFaults()); }

    void failingServerAskedAtItsPace_data() {
        QTest::addColumn<QString>("faults");
        QTest::addColumn<int>("least");
        // A redirect loop costs the server four requests for each of ours, and the back-off counts
        // them: 800 ms, then 5 s, so three tries in 8 s.
        QTest::newRow("redirect loop") << onEveryContentServer("redirect=loop") << 2;
        QTest::newRow("closed port")
            << QStringLiteral("reply.servidor.url=%1")
                   .arg(QString::fromLatin1(
                       QUrl::toPercentEncoding(QStringLiteral("http://127.0.0.1:%1/gone").arg(closedPort()))))
            << 4;
    }

    void failingServerAskedAtItsPace() {
        QFETCH(QString, faults);
        QFETCH(int, least);
        QVERIFY(m_demo->setFaults(faults));
        CountingHttpGetter counting;
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(QStringLiteral("202"));
        QVERIFY(viewing.waitFor([&] { return counting.requests() > 0; }, 20000));
        viewing.run(8000);
        qInfo("%d requests in 8 s", counting.requests());
        // One piece wanted, asked again after 100 ms doubling to 5 s: 7 requests in 8 s (10 in 20 s),
        // a few more if the fetch ahead joins in; without the back-off, hundreds a second.
        QVERIFY2(counting.requests() <= 20, qPrintable(QString::number(counting.requests())));
        QVERIFY2(counting.requests() >= least, qPrintable(QString::number(counting.requests())));
        QCOMPARE(player.piecesFetched(), 0);
        QVERIFY(player.bu_conectar_enabled());
        QVERIFY(player.stream());
    }
};

QTEST_MAIN(TestPlayerMidiaStorm)
#include "player_midia_storm.moc"
