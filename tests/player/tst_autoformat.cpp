// The automatic format choice of the on-demand player: the throughput measured from the downloads, and
// the rule that moves between formats from it and the buffer.
#include "tv/player/midia/AutoFormatRule.h"
#include "tv/player/midia/ThroughputMeter.h"

#include <QTest>

namespace {

// One download of `bytes` receiving from startMs to endMs, its bytes in one progress report.
void download(ThroughputMeter& meter, qint64 startMs, qint64 endMs, qint64 bytes) {
    meter.transferStarted(startMs);
    meter.bytesArrived(bytes);
    meter.transferEnded(endMs, bytes);
}

// A link of kbps kbit/s bringing 64 KB pieces back to back from startMs for seconds.
qint64 steadyLink(ThroughputMeter& meter, qint64 startMs, double kbps, int seconds) {
    const qint64 bytes = 64 * 1024;
    const qint64 pieceMs = qint64(bytes * 8.0 / kbps);
    qint64 now = startMs;
    while (now < startMs + seconds * 1000) {
        download(meter, now, now + pieceMs, bytes);
        now += pieceMs;
    }
    return now;
}

} // namespace

class TestAutoFormat : public QObject {
    Q_OBJECT
private slots:
    void meterMeasuresTheLinkNotOneDownload();
    void meterLeavesSmallPiecesOut();
    void meterFallsFastAndRisesSlowly();
    void meterIgnoresAnEndWithoutAStart();
    void fittingFormatHasHeadroom_data();
    void fittingFormatHasHeadroom();
    void goesDownAtOnce_data();
    void goesDownAtOnce();
    void goesUpOnlyAfterTheHoldWithAFullBuffer();
    void neverTwoSwitchesWithinTheGap();
    void formatJustLeftNeedsALongerHold();
    void nothingDuringASeekOrWithoutAnEstimate();
    void bufferFallCountsOnlyAfterItFilled();

private:
    // Formats of 400, 800 and 1600 kbit/s, listed out of order as a descriptor may list them.
    static AutoFormatRule rule() {
        AutoFormatRule r;
        r.setBitrates({800, 400, 1600});
        return r;
    }
    static AutoFormatRule::Situation at(qint64 nowMs, double kbps, double buffer) {
        AutoFormatRule::Situation s;
        s.nowMs = nowMs;
        s.hasEstimate = true;
        s.estimateKbps = kbps;
        s.bufferSeconds = buffer;
        s.minBufferTime = 3;
        s.medBufferTime = 10;
        s.pieceSeconds = 2;
        return s;
    }
};

void TestAutoFormat::meterMeasuresTheLinkNotOneDownload() {
    // Two workers share a 1000 kbit/s link: each download takes twice as long as alone, but the link
    // brought 2 × 125 000 bytes in 2 s of receiving time.
    ThroughputMeter meter;
    meter.transferStarted(0);
    meter.transferStarted(0);
    meter.bytesArrived(125000);
    meter.bytesArrived(125000);
    meter.transferEnded(2000, 125000);
    meter.transferEnded(2000, 125000);
    QCOMPARE(qRound(meter.kbps()), 1000);

    // An idle link is no slowness: 125 000 bytes in 1 s after 3 s with nothing asked for.
    ThroughputMeter idleFirst;
    idleFirst.transferStarted(3000);
    idleFirst.bytesArrived(125000);
    idleFirst.transferEnded(4000, 125000);
    QCOMPARE(qRound(idleFirst.kbps()), 1000);
}

void TestAutoFormat::meterLeavesSmallPiecesOut() {
    ThroughputMeter meter;
    download(meter, 0, 1, 1000);
    QVERIFY(!meter.hasEstimate());
    QCOMPARE(meter.kbps(), 0.0);
    // The small piece's bytes and time go into the next sample instead of making a sample of their own
    // at a rate that says more about latency than about the link.
    download(meter, 1, 1000, 124000);
    QCOMPARE(meter.samples(), 1);
    QCOMPARE(qRound(meter.kbps()), 1000);
}

void TestAutoFormat::meterFallsFastAndRisesSlowly() {
    ThroughputMeter meter;
    qint64 now = steadyLink(meter, 0, 4000, 30);
    QVERIFY2(qAbs(meter.kbps() - 4000) < 40, qPrintable(QString::number(meter.kbps())));

    // The link drops to 1000: within 5 s of it the estimate is below 1600 (the fast average leads).
    now = steadyLink(meter, now, 1000, 5);
    QVERIFY2(meter.kbps() < 1600, qPrintable(QString::number(meter.kbps())));

    // Back to 4000 for 4 s: the slow average still holds the estimate well under it.
    steadyLink(meter, now + 20000, 1000, 20);
    now = steadyLink(meter, now + 40000, 4000, 4);
    QVERIFY2(meter.kbps() < 2500, qPrintable(QString::number(meter.kbps())));
}

void TestAutoFormat::meterIgnoresAnEndWithoutAStart() {
    ThroughputMeter meter;
    meter.bytesArrived(100000);
    meter.transferEnded(1000, 100000);
    QVERIFY(!meter.hasEstimate());
    meter.reset();
    download(meter, 5000, 5000, 20000);
    QVERIFY(meter.hasEstimate());
    QVERIFY(std::isfinite(meter.kbps()));
}

void TestAutoFormat::fittingFormatHasHeadroom_data() {
    QTest::addColumn<double>("estimate");
    QTest::addColumn<int>("bitrate");
    QTest::newRow("nothing fits: the lowest") << 300.0 << 400;
    QTest::newRow("the lowest with headroom") << 500.0 << 400;
    QTest::newRow("just short of 800 × 1.25") << 999.0 << 400;
    QTest::newRow("800 × 1.25 exactly") << 1000.0 << 800;
    QTest::newRow("the highest") << 2000.0 << 1600;
}

void TestAutoFormat::fittingFormatHasHeadroom() {
    QFETCH(double, estimate);
    QFETCH(int, bitrate);
    const QList<int> bitrates{800, 400, 1600};
    const AutoFormatRule r = rule();
    QCOMPARE(bitrates[r.fittingIndex(estimate)], bitrate);
    QCOMPARE(bitrates[r.startIndex()], 400);
}

void TestAutoFormat::goesDownAtOnce_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("estimate");
    QTest::addColumn<double>("buffer");
    QTest::addColumn<int>("expected");
    // Indexes: 0 = 800, 1 = 400, 2 = 1600 kbit/s.
    QTest::newRow("estimate under the bitrate in use: to what fits") << 2 << 1100.0 << 12.0 << 0;
    QTest::newRow("estimate far under: straight to the lowest") << 2 << 300.0 << 12.0 << 1;
    QTest::newRow("buffer under min + one piece: one step down") << 2 << 2500.0 << 4.9 << 0;
    QTest::newRow("buffer low on the lowest: stays") << 1 << 2500.0 << 1.0 << -1;
    QTest::newRow("estimate between bitrate and headroom: stays") << 0 << 900.0 << 12.0 << -1;
}

void TestAutoFormat::goesDownAtOnce() {
    QFETCH(int, current);
    QFETCH(double, estimate);
    QFETCH(double, buffer);
    QFETCH(int, expected);
    AutoFormatRule r = rule();
    r.switched(0);
    // The buffer has filled, on a link that fits every format: nothing to do yet.
    QCOMPARE(r.decide(current, at(20000, 2500, 12)), -1);
    QCOMPARE(r.decide(current, at(20100, estimate, buffer)), expected);
}

void TestAutoFormat::goesUpOnlyAfterTheHoldWithAFullBuffer() {
    AutoFormatRule r = rule();
    r.switched(0);
    // A fast link, but the buffer is more than a piece (2 s) under medBufferTime: no hold starts.
    QCOMPARE(r.decide(1, at(2000, 3000, 6)), -1);
    QCOMPARE(r.decide(1, at(12000, 3000, 7.9)), -1);
    // The buffer is kept full from 13 s (the player tops it up a piece at a time): the hold runs from
    // there for 10 s.
    QCOMPARE(r.decide(1, at(13000, 3000, 8)), -1);
    QCOMPARE(r.decide(1, at(22999, 3000, 11)), -1);
    QCOMPARE(r.decide(1, at(23000, 3000, 11)), 2);

    // A dip during the hold to an estimate that fits only 800: the link held 800 for 10 s, not 1600.
    AutoFormatRule dip = rule();
    dip.switched(0);
    QCOMPARE(dip.decide(1, at(11000, 3000, 10)), -1);
    QCOMPARE(dip.decide(1, at(16000, 1500, 10)), -1);
    QCOMPARE(dip.decide(1, at(21000, 3000, 10)), 0);
    // A dip to nothing higher breaks the hold, which starts again.
    AutoFormatRule broken = rule();
    broken.switched(0);
    QCOMPARE(broken.decide(1, at(11000, 3000, 10)), -1);
    QCOMPARE(broken.decide(1, at(16000, 450, 10)), -1);
    QCOMPARE(broken.decide(1, at(17000, 3000, 10)), -1);
    QCOMPARE(broken.decide(1, at(26999, 3000, 10)), -1);
    QCOMPARE(broken.decide(1, at(27000, 3000, 10)), 2);
}

void TestAutoFormat::neverTwoSwitchesWithinTheGap() {
    AutoFormatRule r = rule();
    r.switched(50000);
    // The link collapses 2 s after a switch: the rule waits out the gap, then goes down.
    QCOMPARE(r.decide(2, at(52000, 300, 12)), -1);
    QCOMPARE(r.decide(2, at(59999, 300, 12)), -1);
    QCOMPARE(r.decide(2, at(60000, 300, 12)), 1);
    // A plainly fast link counts its hold through the gap: up as soon as the gap ends.
    AutoFormatRule up = rule();
    up.switched(0);
    QCOMPARE(up.decide(1, at(100, 3000, 10)), -1);
    QCOMPARE(up.decide(1, at(10100, 3000, 10)), 2);
}

void TestAutoFormat::formatJustLeftNeedsALongerHold() {
    AutoFormatRule r = rule();
    r.switched(0);
    QCOMPARE(r.decide(2, at(20000, 1100, 12)), 0); // 1600 to 800
    r.switched(20000);
    // The link is fast again: back to 1600 only after 30 s of it, not 10.
    QCOMPARE(r.decide(0, at(30000, 3000, 10)), -1);
    QCOMPARE(r.decide(0, at(59999, 3000, 10)), -1);
    QCOMPARE(r.decide(0, at(60000, 3000, 10)), 2);
    // A minute after the fall, the usual hold again.
    AutoFormatRule later = rule();
    later.switched(0);
    QCOMPARE(later.decide(2, at(20000, 1100, 12)), 0);
    later.switched(20000);
    QCOMPARE(later.decide(0, at(80000, 3000, 10)), -1);
    QCOMPARE(later.decide(0, at(90000, 3000, 10)), 2);
}

void TestAutoFormat::nothingDuringASeekOrWithoutAnEstimate() {
    AutoFormatRule r = rule();
    r.switched(0);
    AutoFormatRule::Situation seeking = at(30000, 300, 0.5);
    seeking.seeking = true;
    QCOMPARE(r.decide(2, seeking), -1);
    AutoFormatRule::Situation unmeasured = at(30000, 0, 12);
    unmeasured.hasEstimate = false;
    QCOMPARE(r.decide(2, unmeasured), -1);
    QCOMPARE(r.decide(-1, at(30000, 300, 12)), -1);
    QCOMPARE(r.decide(3, at(30000, 300, 12)), -1);
    AutoFormatRule none;
    QCOMPARE(none.startIndex(), -1);
    QCOMPARE(none.decide(0, at(30000, 300, 12)), -1);
}

void TestAutoFormat::bufferFallCountsOnlyAfterItFilled() {
    // At the start, and after a switch or a seek, the buffer is empty and filling: that is no fall.
    AutoFormatRule r = rule();
    r.switched(0);
    QCOMPARE(r.decide(2, at(11000, 2500, 1)), -1);
    QCOMPARE(r.decide(2, at(12000, 2500, 6)), -1);
    QCOMPARE(r.decide(2, at(13000, 2500, 4)), 0);
    r.switched(13000);
    QCOMPARE(r.decide(0, at(24000, 2500, 2)), -1);
}

QTEST_GUILESS_MAIN(TestAutoFormat)
#include "tst_autoformat.moc"
