// The on-demand player against merovantv-demo under the content servers' faults: a tenth of the pieces
// answered 503, and a slow server. It plays on.
#include "midia_viewing.h"

#include <QTest>

class TestPlayerMidiaFaults : public MidiaDemoCase {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(m_demo->clearFaults()); }

    void playsOn_data() {
        QTest::addColumn<QString>("cd_midia");
        QTest::addColumn<QString>("faults");
        const QString failing =
            QStringLiteral("srv1.unavailable=0.1;srv2.unavailable=0.1;srv3.unavailable=0.1");
        const QString slow = QStringLiteral("srv1.slow=300;srv2.slow=300;srv3.slow=300");
        QTest::newRow("201, 10 % failing") << "201" << failing;
        QTest::newRow("202, 10 % failing") << "202" << failing;
        QTest::newRow("202, slow server") << "202" << slow;
    }

    void playsOn() {
        QFETCH(QString, cd_midia);
        QFETCH(QString, faults);
        QVERIFY(m_demo->setFaults(faults));
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(cd_midia);
        QVERIFY(viewing.waitFor([&] { return player.hs_time_enabled(); }, 30000));
        QVERIFY(viewing.waitFor([&] { return player.elapsedSeconds() > 12; }, 30000));
        QVERIFY(player.bu_conectar_enabled());
        QVERIFY(player.lb_info().isEmpty() || player.lb_info() == PlayerMidia::LOADING);
        // A seek under the same faults resumes too.
        player.hs_time_change(4);
        QVERIFY(viewing.resumedAt(4, 20000));
    }
};

QTEST_MAIN(TestPlayerMidiaFaults)
#include "player_midia_faults.moc"
