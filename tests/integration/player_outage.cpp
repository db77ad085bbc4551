// Every content server of channel 101 dead for forty seconds: the player shows "Carregando...", then
// reconnects ("Procurando servidor...") every fifteen seconds, without a crash and without growing;
// when the servers come back it plays again.
#include "content_demo.h"
#include "player_viewing.h"

#include <QFile>
#include <QTest>

namespace {
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}
} // namespace

class TestPlayerOutage : public QObject {
    Q_OBJECT
private slots:
    void reconnectsUntilTheServersComeBack();
};

void TestPlayerOutage::reconnectsUntilTheServersComeBack() {
    ContentDemo demo;
    QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
    QVERIFY(!demo.channel(101).isEmpty());
    LiveViewing::useBackend(demo.baseUrl() + QStringLiteral("/sistema/backend"));
    LiveViewing viewing(QStringLiteral("101"));
    LiveViewing::runFor(8000, {&viewing});
    QVERIFY2(viewing.joined(), qPrintable(viewing.describe()));

    // Dead: every connection to either server closes without an answer.
    QVERIFY(demo.setFaults(QStringLiteral("srv1.drop=true;srv2.drop=true")));
    const qint64 before = viewing.player.reconnects();
    const int searching = viewing.countStatus(PlayerCanal::SEARCHING);
    LiveViewing::runFor(15000, {&viewing});
    const qint64 residentThen = residentKb();
    LiveViewing::runFor(30000, {&viewing});
    const QString what = viewing.describe();
    QVERIFY2(viewing.player.stalls() >= 1, qPrintable(what));
    // The stall comes after what was buffered ran out; from then on a reconnection every 15 seconds.
    QVERIFY2(viewing.player.reconnects() - before >= 2, qPrintable(what));
    QVERIFY2(viewing.countStatus(PlayerCanal::SEARCHING) - searching >= 2, qPrintable(what));
    QVERIFY2(viewing.countStatus(PlayerCanal::LOADING) >= 2, qPrintable(what));
    QVERIFY2(viewing.player.lb_info() == PlayerCanal::LOADING ||
                 viewing.player.lb_info() == PlayerCanal::SEARCHING,
             qPrintable(what));
    // Two reconnections later the process has not grown by more than a few megabytes.
    QVERIFY2(residentKb() - residentThen < 20000,
             qPrintable(QStringLiteral("%1 kB then %2 kB").arg(residentThen).arg(residentKb())));

    QVERIFY(demo.clearFaults());
    const qint64 presentedThen = viewing.presented();
    LiveViewing::runFor(25000, {&viewing});
    QVERIFY2(viewing.presented() > presentedThen + 100, qPrintable(viewing.describe()));
    QVERIFY2(viewing.player.lb_info().isEmpty(), qPrintable(viewing.describe()));
}

QTEST_GUILESS_MAIN(TestPlayerOutage)
#include "player_outage.moc"
