// The real-time clock of a live channel: piece numbers by programme, when each piece exists, the live
// edge and the drop-point moment, with even and uneven segment lengths.
#include "content/LiveClock.h"

#include <QTest>

namespace {
constexpr qint64 EPOCH = 1704067200000;

// 64 segments of a second, 5-second pieces, 36 pieces a programme: a programme of three minutes.
LiveClock evenClock() {
    // A programme takes 36 * 5 = 180 segments, so it runs through the 64 twice and 52 into a third
    // loop.
    return LiveClock(EPOCH, 5, 36, QList<double>(64, 1000.0));
}
// Three uneven segments, two per piece, four pieces a programme.
LiveClock unevenClock() {
    // The pieces last 2003, 1997, 2000 and 2003 ms, so they end at 2003, 4000, 6000 and 8003.
    return LiveClock(EPOCH, 2, 4, {1000, 1003, 997});
}
} // namespace

class TestContentLiveClock : public QObject {
    Q_OBJECT
private slots:
    void numbering();
    void availability_data();
    void availability();
    void newestPiece_data();
    void newestPiece();
    void newestAgreesWithAvailability_data();
    void newestAgreesWithAvailability();
    void momentOfTheDropPoint();
    void segmentsWrapRound();
    void unevenSegments();
};

void TestContentLiveClock::numbering() {
    const LiveClock clock = evenClock();
    QCOMPARE(clock.programmeMs(), 180000.0);
    // A programme takes 37 numbers, its header and 36 data pieces: programme 3 has header 111 and
    // data pieces 112 to 147, whose indexes count from 0.
    QCOMPARE(clock.headerOf(3), qint64(3 * 37));
    QVERIFY(clock.isHeader(111));
    QVERIFY(!clock.isHeader(112));
    QCOMPARE(clock.programmeOf(111), qint64(3));
    QCOMPARE(clock.programmeOf(147), qint64(3));
    QCOMPARE(clock.programmeOf(148), qint64(4));
    QCOMPARE(clock.dataIndexOf(112), 0);
    QCOMPARE(clock.dataIndexOf(147), 35);
}

void TestContentLiveClock::availability_data() {
    QTest::addColumn<qint64>("piece");
    QTest::addColumn<double>("availableAt");
    const double programme3 = double(EPOCH) + 3 * 180000.0;
    QTest::newRow("header: at its programme's start") << qint64(111) << programme3;
    QTest::newRow("first data piece: when its five seconds end") << qint64(112) << programme3 + 5000;
    // The 36th piece ends at 36 * 5000 = 180000 ms, the very moment the next programme begins.
    QTest::newRow("last data piece: with the next header") << qint64(147) << programme3 + 180000;
    QTest::newRow("next header") << qint64(148) << programme3 + 180000;
}

void TestContentLiveClock::availability() {
    QFETCH(qint64, piece);
    QFETCH(double, availableAt);
    QCOMPARE(evenClock().availableAtMs(piece), availableAt);
}

void TestContentLiveClock::newestPiece_data() {
    QTest::addColumn<double>("offsetMs");
    QTest::addColumn<qint64>("newest");
    QTest::newRow("programme start: its header") << 0.0 << qint64(111);
    QTest::newRow("just before the first data piece") << 4999.0 << qint64(111);
    QTest::newRow("the first data piece") << 5000.0 << qint64(112);
    // 35 pieces have ended by now, which gives 146. Piece 147 is never the newest: it appears
    // together with header 148, which has the higher number.
    QTest::newRow("the programme's last millisecond") << 179999.0 << qint64(111 + 35);
    QTest::newRow("the next programme") << 180000.0 << qint64(148);
}

void TestContentLiveClock::newestPiece() {
    QFETCH(double, offsetMs);
    QFETCH(qint64, newest);
    QCOMPARE(evenClock().newestAt(double(EPOCH) + 3 * 180000.0 + offsetMs), newest);
}

void TestContentLiveClock::newestAgreesWithAvailability_data() {
    QTest::addColumn<bool>("uneven");
    QTest::addColumn<double>("offsetMs");
    // The offsets lie on and just before the uneven clock's piece ends. The last one is 15 whole
    // uneven programmes and 3411 ms on, but still inside one even programme.
    for (const double offset : {0.0, 1.0, 2002.0, 2003.0, 3999.5, 6000.0, 8002.0, 8003.0, 123456.0})
        for (const bool uneven : {false, true})
            QTest::addRow("%s, %.1f ms", uneven ? "uneven" : "even", offset) << uneven << offset;
}

void TestContentLiveClock::newestAgreesWithAvailability() {
    QFETCH(bool, uneven);
    QFETCH(double, offsetMs);
    const LiveClock clock = uneven ? unevenClock() : evenClock();
    // A thousand programmes in, a small error in the programme's length would have added up to a
    // visible one.
    const double now = double(EPOCH) + 1000 * clock.programmeMs() + offsetMs;
    const qint64 newest = clock.newestAt(now);
    QVERIFY(clock.availableAtMs(newest) <= now);
    // Together the two checks pin down one piece. Where a last data piece and the next header
    // share a moment, as at 8003 ms on the uneven clock, only the header passes.
    QVERIFY(clock.availableAtMs(newest + 1) > now);
}

void TestContentLiveClock::momentOfTheDropPoint() {
    const LiveClock clock = evenClock();
    const double programme3 = double(EPOCH) + 3 * 180000.0;
    // 7500 ms lies in the second data piece, which covers 5000 to 10000. That piece is still being
    // filled: the newest one available is 112.
    const LiveClock::Moment inside = clock.momentAt(programme3 + 7500);
    QCOMPARE(inside.piece, qint64(113));
    QCOMPARE(inside.offsetMs, 2500.0);
    // While only the header exists, the moment is in the first data piece.
    QCOMPARE(clock.momentAt(programme3).piece, qint64(112));
    QCOMPARE(clock.momentAt(programme3 + 179999).piece, qint64(147));
}

void TestContentLiveClock::segmentsWrapRound() {
    const LiveClock clock = evenClock();
    // Data piece 12 holds segments 60-64: the last four of the loop and its first.
    QCOMPARE(clock.firstSegmentOf(111 + 1 + 12), 60);
    // 13 * 5 = 65 segments come before this piece, and 65 - 64 = 1. The count starts afresh with
    // the programme; the 540 segments of the three before it don't shift it.
    QCOMPARE(clock.firstSegmentOf(111 + 1 + 13), 1);
    // Media time doesn't wrap with the segments: it runs on to 65000 ms.
    QCOMPARE(clock.mediaStartMs(111 + 1 + 13), 65000.0);
}

void TestContentLiveClock::unevenSegments() {
    const LiveClock clock = unevenClock();
    // Eight segments: two loops of 3000 ms and the first two again.
    QCOMPARE(clock.programmeMs(), 8003.0);
    QCOMPARE(clock.mediaStartMs(2), 2003.0);
    // Piece 2 takes the third segment and, wrapping round, the first: 997 + 1000.
    QCOMPARE(clock.durationMs(2), 1997.0);
    double total = 0;
    for (qint64 piece = 1; piece <= 4; ++piece) {
        // Each piece must start exactly where the one before it ended, with no gap or overlap.
        QCOMPARE(clock.mediaStartMs(piece), total);
        total += clock.durationMs(piece);
    }
    QCOMPARE(total, clock.programmeMs());
    // The header takes a number but no media time, so the sum above leaves it out.
    QCOMPARE(clock.durationMs(0), 0.0);
}

// No application object is needed: the tests pass in each moment as a number and wait for no
// events.
QTEST_APPLESS_MAIN(TestContentLiveClock)
#include "content_liveclock.moc"
