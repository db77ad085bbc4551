// The on-demand player against content servers that never end a piece: a chunked body sent as fast
// as it is taken, or a declared length of 1 GiB. Each piece is given up once past its cap, so the
// process's memory stays bounded, and the failed pieces are asked again at the server's back-off.
#include "midia_viewing.h"

#include <QTest>

class TestPlayerMidiaEndless : public MidiaDemoCase {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(m_demo->clearFaults()); }

    void endlessPieceBounded_data() {
        QTest::addColumn<QString>("cd_midia");
        QTest::addColumn<QString>("faults");
        QTest::newRow("201 MP4, chunked for ever") << "201" << onEveryContentServer("endless=chunked");
        QTest::newRow("202 FLV, chunked for ever") << "202" << onEveryContentServer("endless=chunked");
        QTest::newRow("202 FLV, 1 GiB declared") << "202" << onEveryContentServer("endless=length");
    }

    void endlessPieceBounded() {
        QFETCH(QString, cd_midia);
        QFETCH(QString, faults);
        QVERIFY(m_demo->setFaults(faults));
        CountingHttpGetter counting;
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(cd_midia);
        QVERIFY(viewing.waitFor([&] { return counting.requests() > 0; }, 20000));
        viewing.run(4000);
        // Each piece is given up once past its cap, so nothing big is ever held.
        const qint64 peakKb = MidiaViewing::residentKb("VmHWM:");
        qInfo("%d requests, peak resident %lld kB", counting.requests(), peakKb);
        QVERIFY2(peakKb > 0 && peakKb < 250 * 1024, qPrintable(QString::number(peakKb)));
        QCOMPARE(player.piecesFetched(), 0);
        QVERIFY(player.bu_conectar_enabled());
        QVERIFY(player.stream());
        // Failed pieces wait for the server's back-off: well under a request every 10 ms.
        QVERIFY2(counting.requests() < 40, qPrintable(QString::number(counting.requests())));
    }
};

QTEST_MAIN(TestPlayerMidiaEndless)
#include "player_midia_endless.moc"
