/*
 * Checks a ring-shaped loading indicator against exact numbers by putting a hand-driven clock in
 * place of real time. A fresh clock and fixed frame rate and quality are set up before each test
 * and taken down afterwards, because these are static settings shared by every bar. The geometry
 * and colour functions are compared with tables. The other tests set a mode on a bar, advance the
 * clock so that its timer ticks, then read back angle, arc and segments, or paint into an image
 * and sample pixels.
 */
#include "components/LoadingBar.h"
#include "platform/time/ManualTimeSource.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// The tolerance is absolute, which suits the small values compared here; a NaN on either side
// makes the comparison false.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-9;
}
// Points computed with sine and cosine can miss whole coordinates by a rounding error, so each
// axis gets a tolerance.
bool nearPoint(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}
} // namespace

class TestLoadingBar : public QObject {
    Q_OBJECT
    ManualTimeSource* clock = nullptr;

private slots:
    // Qt Test runs this before every data row too, so no row inherits elapsed time. The
    // expectations below depend on both settings: 30 fps gives a tick of 1000 / 30 = 33 ms, and
    // quality 25 gives 0.33 * 25 = 8.25, cut to 8 segments.
    void init() {
        clock = new ManualTimeSource;
        TimeSource::setInstance(clock);
        LoadingBar::setFps(30);
        LoadingBar::setQuality(25);
    }
    void cleanup() {
        // The clock is unregistered before it is deleted, so the shared instance does not point at
        // freed memory.
        TimeSource::setInstance(nullptr);
        delete clock;
        LoadingBar::setFps(LoadingBar::kDefaultFps);
        LoadingBar::setQuality(LoadingBar::kDefaultQuality);
    }

    // Position 0 is at the top, angles grow clockwise; inner edge forwards, outer edge backwards.
    void ringSector_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("arc");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QList<QPointF>>("points");
        // Size 100 means centre (50, 50), outer radius 50 and inner radius 25. Each edge has
        // segments + 1 points and the first point is repeated to close the shape: 5 points for one
        // segment, 7 for two.
        QTest::newRow("quarter from the top")
            << 0.0 << 0.25 << 1 << QList<QPointF>{{50, 25}, {75, 50}, {100, 50}, {50, 0}, {50, 25}};
        QTest::newRow("half in two segments")
            << 0.0 << 0.5 << 2
            << QList<QPointF>{{50, 25}, {75, 50}, {50, 75}, {50, 100}, {100, 50}, {50, 0}, {50, 25}};
        QTest::newRow("from three o'clock")
            << 0.25 << 0.25 << 1 << QList<QPointF>{{75, 50}, {50, 75}, {50, 100}, {100, 50}, {75, 50}};
        QTest::newRow("negative position goes back from the top")
            << -0.25 << 0.25 << 1 << QList<QPointF>{{25, 50}, {50, 25}, {50, 0}, {0, 50}, {25, 50}};
    }
    void ringSector() {
        QFETCH(double, position);
        QFETCH(double, arc);
        QFETCH(int, segments);
        QFETCH(QList<QPointF>, points);
        const QPolygonF polygon = LoadingBar::ringSector(100, position, arc, segments);
        // A wrong size ends the test here, before the loop could index past the end of the
        // polygon.
        QCOMPARE(polygon.size(), points.size());
        for (int i = 0; i < points.size(); ++i)
            QVERIFY2(
                nearPoint(polygon[i], points[i]),
                qPrintable(QStringLiteral("point %1: %2,%3").arg(i).arg(polygon[i].x()).arg(polygon[i].y())));
    }

    void colours_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("connecting at a whole second")
            << int(LoadingBar::CONNECTING) << qint64(3000) << QColor(127, 204, 255);
        QTest::newRow("connecting at half a second")
            << int(LoadingBar::CONNECTING) << qint64(1500) << QColor(50, 80, 100);
        // The three connecting rows fit a linear fade: 33 ms is 6.6 % of the way to the half
        // second, so green is 204 - 0.066 * 124 = 195.8, cut to 195.
        QTest::newRow("connecting at 33 ms")
            << int(LoadingBar::CONNECTING) << qint64(33) << QColor(122, 195, 244);
        // 1500 ms is where connecting is at its darkest, so a pulse in these steady modes would
        // show.
        QTest::newRow("buffering") << int(LoadingBar::BUFFERING) << qint64(1500) << QColor(127, 204, 255);
        QTest::newRow("syncing") << int(LoadingBar::SYNCING) << qint64(1500) << QColor(127, 204, 255);
    }
    void colours() {
        QFETCH(int, mode);
        QFETCH(qint64, now);
        QFETCH(QColor, colour);
        QCOMPARE(LoadingBar::modeColor(mode, now), colour);
    }

    // Connecting: a third of a ring turning back 0.3 turns a second, a tick every 1000 / fps ms.
    void connectingTurnsBackwards() {
        LoadingBar bar;
        bar.setWidth(100);
        QVERIFY(!bar.isAnimating());
        bar.setMode(LoadingBar::CONNECTING);
        QVERIFY(bar.isAnimating());
        QCOMPARE(bar.timerInterval(), 33);
        // Setting the mode only starts the timer; the first tick produces the sector.
        QVERIFY(!bar.hasDrawing());
        clock->advance(33);
        QVERIFY(bar.hasDrawing());
        QVERIFY(near(bar.softSize(), 0.33));
        QVERIFY(near(bar.position(), -33 / (1000 / 0.3)));
        QCOMPARE(bar.segments(), 8);
        QCOMPARE(bar.color(), QColor(122, 195, 244));
        QCOMPARE(bar.sector(), LoadingBar::ringSector(100, bar.position(), 0.33, 8));
        // Past one period (3333.3 ms) the position has wrapped round.
        clock->advance(33 * 101);
        const double period = 1000 / 0.3;
        const double expected = -std::fmod(double(clock->elapsedMs()), period) / period;
        QVERIFY(near(bar.position(), expected));
    }

    // Buffering: the arc follows the buffer fill with smoothing, between 0.08 and 0.92 of a ring.
    void bufferingFollowsThePercent_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("arc");
        QTest::addColumn<int>("segments");
        // The limits apply to the arc, not to the percent. Segments are the arc times 25, cut to a
        // whole number: 23, 2 and 12 (from 12.5).
        QTest::newRow("full twice over") << 2.0 << 0.92 << 23;
        QTest::newRow("empty") << 0.0 << 0.08 << 2;
        QTest::newRow("half") << 0.5 << 0.5 << 12;
    }
    void bufferingFollowsThePercent() {
        QFETCH(double, percent);
        QFETCH(double, arc);
        QFETCH(int, segments);
        LoadingBar bar;
        bar.setWidth(100);
        bar.setPercent(percent);
        bar.setMode(LoadingBar::BUFFERING);
        // For the half row this tick gives (15 * 0.33 + 0.5) / 16 = 0.340625.
        clock->advance(33);
        // One tick: (f * 0.33 + target) / (f + 1), with f = fps / 2.
        QVERIFY(near(bar.softSize(), (15 * 0.33 + percent) / 16));
        QVERIFY(near(bar.position(), 33 / 1000.0));
        // Each tick leaves 15/16 of the distance to the target, so after 400 more the rest is far
        // below 1e-6.
        clock->advance(33 * 400);
        QVERIFY(std::abs(bar.arc() - arc) < 1e-6);
        QCOMPARE(bar.segments(), segments);
        QVERIFY(bar.softSize() >= 0);
    }

    void nanPercentIsIgnored() {
        LoadingBar bar;
        bar.setPercent(0.7);
        // Smoothing feeds the old size into the new one, so a NaN let in here would never leave
        // it.
        bar.setPercent(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(bar.percent(), 0.7);
    }

    // Between visible modes the timer stays and the arc goes on from its angle; hiding clears all.
    void modeChanges() {
        LoadingBar bar;
        bar.setWidth(100);
        QSignalSpy modes(&bar, &LoadingBar::modeChanged);
        bar.setMode(LoadingBar::CONNECTING);
        // 990 ms is exactly 30 ticks, so the position read next is up to date: -990 / 3333.3 =
        // -0.297.
        clock->advance(990);
        const double before = bar.position();
        QVERIFY(before < 0);
        bar.setMode(LoadingBar::BUFFERING);
        QCOMPARE(bar.timerInterval(), 33);
        // 990 % 33 is 0, so this is one whole tick, and buffering turns forwards by 0.033.
        clock->advance(33 - 990 % 33);
        const qint64 sinceChange = 33 - 990 % 33;
        QVERIFY(near(bar.position(), before + sinceChange / 1000.0));
        // Setting the current mode again emits nothing, so the count stays at 2.
        bar.setMode(LoadingBar::BUFFERING);
        QCOMPARE(modes.count(), 2);

        // 100 ticks towards a full ring move the size well away from 0.33, so the reset on hiding
        // can be seen.
        bar.setPercent(1);
        clock->advance(3300);
        bar.setMode(LoadingBar::HIDE);
        QVERIFY(!bar.isAnimating());
        QVERIFY(!bar.hasDrawing());
        QVERIFY(bar.sector().isEmpty());
        QVERIFY(near(bar.softSize(), 0.33));
        QCOMPARE(bar.position(), 0.0);
        clock->advance(1000);
        QVERIFY(!bar.hasDrawing());

        // The next visible mode starts at the top with a third of a ring.
        bar.setMode(LoadingBar::SYNCING);
        // Read before the clock moves, so it equals the moment the mode was set.
        const qint64 start = clock->elapsedMs();
        clock->advance(33);
        QVERIFY(near(bar.softSize(), 0.33));
        QVERIFY(near(bar.position(), -double(clock->elapsedMs() - start) / (1000 / 0.3)));
    }

    void fpsIsReadWhenTheTimerIsMade() {
        LoadingBar bar;
        bar.setMode(LoadingBar::CONNECTING);
        LoadingBar::setFps(10);
        // Going from one visible mode to another keeps the running timer, and with it the old 33
        // ms.
        bar.setMode(LoadingBar::BUFFERING);
        QCOMPARE(bar.timerInterval(), 33);
        // Hiding drops the timer, so the next visible mode makes one at 1000 / 10 = 100 ms.
        bar.setMode(LoadingBar::HIDE);
        bar.setMode(LoadingBar::CONNECTING);
        QCOMPARE(bar.timerInterval(), 100);
        // Zero is raised to 1, which keeps 1000 / fps from dividing by zero.
        LoadingBar::setFps(0);
        QCOMPARE(LoadingBar::fps(), 1);
    }

    // The sector is filled at 60 % and outlined at 30 % of the colour; nothing outside it.
    void paintsTheSector() {
        LoadingBar bar;
        bar.setWidth(100);
        // The ring takes its diameter from the width: a point sampled below, at y = 57, is painted
        // despite the height of 40.
        bar.setHeight(40);
        bar.setMode(LoadingBar::SYNCING);
        clock->advance(33);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            bar.paint(&painter);
        }
        // Clockwise from the top, between the radii: inside; counter-clockwise, or in the hole: outside.
        const QColor inside = image.pixelColor(60, 12);
        // (premultiplied storage rounds the channels by one)
        QVERIFY(std::abs(inside.red() - 127) <= 1);
        QVERIFY(std::abs(inside.green() - 204) <= 1);
        QVERIFY(std::abs(inside.blue() - 255) <= 1);
        QVERIFY(std::abs(inside.alphaF() - 0.6) < 0.02);
        QCOMPARE(image.pixelColor(30, 12).alpha(), 0);
        QCOMPARE(image.pixelColor(50, 50).alpha(), 0);
        // A point just past the end of the third of a ring (0.33 turns = 118.8 degrees from the top).
        QCOMPARE(image
                     .pixelColor(50 + int(38 * std::sin(2 * M_PI * 0.37)),
                                 50 - int(38 * std::cos(2 * M_PI * 0.37)))
                     .alpha(),
                 0);
        // Radius 38 lies well between 25 and 50. After one tick the arc runs from about -0.01 to
        // 0.32 turns, so 0.28 is inside and 0.37 outside.
        QVERIFY(image
                    .pixelColor(50 + int(38 * std::sin(2 * M_PI * 0.28)),
                                50 - int(38 * std::cos(2 * M_PI * 0.28)))
                    .alpha() > 0);

        // The bar has already drawn once, so this shows that hiding also discards the old sector.
        bar.setMode(LoadingBar::HIDE);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            bar.paint(&painter);
        }
        QCOMPARE(image.pixelColor(60, 12).alpha(), 0);
    }
};

QTEST_MAIN(TestLoadingBar)
#include "tst_loadingbar.moc"
