/*
 * Drives timers and deferred calls by hand: a test creates them on a ManualTimeSource, and
 * advance() moves its clock and runs what falls due on the way, so no real time passes. The
 * handlers note clock.elapsedMs() to prove both order and moment. The last two tests turn to the
 * installed instance and, with nullptr installed, to the real source, whose timer needs a running
 * event loop.
 */
#include "platform/time/ManualTimeSource.h"
#include "platform/time/Timer.h"

#include <QtTest>

class TestTimeSource : public QObject {
    Q_OBJECT
private slots:
    void dueTimersFireInOrderAtTheirOwnTime() {
        ManualTimeSource clock;
        QObject owner;
        QStringList log;
        Timer* repeating = clock.createTimer(&owner);
        Timer* once = clock.createTimer(&owner);
        once->setSingleShot(true);
        QObject::connect(repeating, &Timer::timeout, [&] { log << QStringLiteral("r%1").arg(clock.elapsedMs()); });
        QObject::connect(once, &Timer::timeout, [&] { log << QStringLiteral("o%1").arg(clock.elapsedMs()); });
        repeating->start(200);
        once->start(500);
        clock.callLater(&owner, 300, [&] { log << QStringLiteral("c%1").arg(clock.elapsedMs()); });
        clock.advance(1000);
        // One advance of 1000 stops at each due time: handlers read 200, 300, 400 and so on, not
        // the final 1000. The timer due exactly at the end still fires.
        QCOMPARE(log, (QStringList{"r200", "c300", "r400", "o500", "r600", "r800", "r1000"}));
        QVERIFY(!once->isActive());
        QVERIFY(repeating->isActive());
        QCOMPARE(clock.elapsedMs(), 1000);
    }

    void stopRestartAndDestroyedOwners() {
        ManualTimeSource clock;
        int fired = 0;
        auto* owner = new QObject;
        Timer* t = clock.createTimer(owner);
        QObject::connect(t, &Timer::timeout, [&] { ++fired; });
        t->start(100);
        clock.advance(50);
        t->start(100); // restart: due at 150
        // The clock reads 110, past the first due time of 100 but before 150. The next step of 40
        // reaches 150 exactly.
        clock.advance(60);
        QCOMPARE(fired, 0);
        clock.advance(40);
        QCOMPARE(fired, 1);
        t->stop();
        clock.advance(1000);
        QCOMPARE(fired, 1);

        // A deferred call whose context is gone is dropped; a destroyed timer never fires.
        bool called = false;
        clock.callLater(owner, 10, [&] { called = true; });
        t->start(5);
        delete owner;
        clock.advance(100);
        QVERIFY(!called);
        QCOMPARE(fired, 1);
    }

    void timerStartedInsideATimeoutFiresLater() {
        ManualTimeSource clock;
        QObject owner;
        Timer* t = clock.createTimer(&owner);
        t->setSingleShot(true);
        QList<qint64> at;
        // start(0) inside the handler makes the timer due again at 10, within the same advance().
        // The size check ends the chain after three rounds; without it, advance(10) would never
        // run out of due timers.
        QObject::connect(t, &Timer::timeout, [&] {
            at << clock.elapsedMs();
            if (at.size() < 3)
                t->start(0);
        });
        t->start(10);
        clock.advance(10);
        QCOMPARE(at, (QList<qint64>{10, 10, 10}));
    }

    void installedSourceIsTheInstance() {
        ManualTimeSource clock(1000);
        TimeSource::setInstance(&clock);
        QCOMPARE(&TimeSource::instance(), static_cast<TimeSource*>(&clock));
        QCOMPARE(TimeSource::instance().wallClockMs(), 1000);
        // Must come before `clock` is destroyed, or the instance would point at a dead object.
        TimeSource::setInstance(nullptr);
        QVERIFY(&TimeSource::instance() != static_cast<TimeSource*>(&clock));
    }

    void realTimerFires() {
        QObject owner;
        Timer* t = TimeSource::instance().createTimer(&owner);
        t->setSingleShot(true);
        QSignalSpy spy(t, &Timer::timeout);
        t->start(1);
        QVERIFY(spy.wait(2000));
        QVERIFY(!t->isActive());
    }
};

QTEST_GUILESS_MAIN(TestTimeSource)
#include "tst_timesource.moc"
