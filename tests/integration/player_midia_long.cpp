// A two-hour medium of the demo in each piece model, watched with 20 seeks spread over its length:
// every seek resumes, the bytes of the pieces held stay within the player's budget (but for pieces
// ahead of the playing one), and the process's resident memory stays below the budget plus 80 MB.
#include "midia_viewing.h"

#include <QRandomGenerator>
#include <QTest>

class TestPlayerMidiaLong : public MidiaDemoCase {
    Q_OBJECT

private slots:

    void twentySeeks_data() {
        QTest::addColumn<QString>("cd_midia");
        QTest::newRow("204 MP4 model") << "204";
        QTest::newRow("205 FLV model") << "205";
    }

    void twentySeeks() {
        QFETCH(QString, cd_midia);
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(cd_midia);
        QVERIFY(viewing.waitFor([&] { return player.hs_time_enabled(); }, 30000));
        QCOMPARE(player.duracao(), 7200.0);
        QList<double> targets;
        for (int i = 0; i < 20; ++i)
            targets << 180 + i * 350;
        // Spread over the length, in an order that goes back and forth.
        std::shuffle(targets.begin(), targets.end(), *QRandomGenerator::global());
        qint64 peakHeld = 0;
        for (double to : targets) {
            player.hs_time_change(to);
            QVERIFY2(viewing.resumedAt(to, 15000),
                     qPrintable(QStringLiteral("seek to %1: at %2").arg(to).arg(player.elapsedSeconds())));
            viewing.run(500);
            peakHeld = qMax(peakHeld, player.bytesHeld());
        }
        QVERIFY(peakHeld <= PlayerMidia::memoryBudget());
        const qint64 limitKb = (PlayerMidia::memoryBudget() + 80LL * 1024 * 1024) / 1024;
        const qint64 peakKb = MidiaViewing::residentKb("VmHWM:");
        qInfo("pieces fetched %d, bytes held at most %lld, peak resident %lld kB (limit %lld kB)",
              player.piecesFetched(), peakHeld, peakKb, limitKb);
        QVERIFY(peakKb > 0 && peakKb < limitKb);
    }
};

QTEST_MAIN(TestPlayerMidiaLong)
#include "player_midia_long.moc"
