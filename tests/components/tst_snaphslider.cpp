/*
 * Tests the slider model alone, without QML or a window: how a raw value is snapped or clamped,
 * and how a drag turns into a value. During a drag the thumb moves apart from the value, and
 * endDrag brings the two together again. Setters are called directly, and signal spies count what
 * the owner would hear.
 */
#include "components/SnapHSlider.h"

#include <QSignalSpy>
#include <QtTest>

class TestSnapHSlider : public QObject {
    Q_OBJECT
private slots:
    // Rows run against a range of 0 to 100. Dragging picks the nearest snap point: 14.9 is 4.9
    // from 10 and 5.1 from 20. At 15 the distances tie, and a later point has to be strictly
    // nearer to win. Snap points may lie outside the range, so 110 goes to 120. Unordered points
    // mean the search can't stop early.
    void nearestValidValue_data() {
        QTest::addColumn<QList<double>>("snap");
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        const QList<double> points{0, 10, 20};
        QTest::newRow("dragged below the middle") << points << true << 14.9 << 10.0;
        QTest::newRow("dragged to the middle: the earlier point") << points << true << 15.0 << 10.0;
        QTest::newRow("dragged past the middle") << points << true << 16.0 << 20.0;
        QTest::newRow("dragged before the first") << points << true << -3.0 << 0.0;
        QTest::newRow("dragged past the range: not clamped")
            << QList<double>{0, 50, 120} << true << 110.0 << 120.0;
        QTest::newRow("dragged, unordered points") << QList<double>{50, 0, 20} << true << 30.0 << 20.0;
        QTest::newRow("dragged without points: clamped") << QList<double>{} << true << 130.0 << 100.0;
        QTest::newRow("released below the minimum") << points << false << -3.0 << 0.0;
        QTest::newRow("released: no step snapping") << points << false << 14.9 << 14.9;
        QTest::newRow("released above the maximum") << points << false << 250.0 << 100.0;
    }
    void nearestValidValue() {
        QFETCH(QList<double>, snap);
        QFETCH(bool, dragging);
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(SnapHSlider::nearestValidValue(value, dragging, snap, 0, 100), expected);
    }

    // The thumb snaps while dragged; the value is taken, clamped, when the drag ends.
    void dragCommitsOnRelease() {
        SnapHSlider slider;
        slider.setMaximum(100);
        slider.setSnapArray({-3, 10, 20});
        slider.setValue(42);
        // The spies are made after the first setValue, so that call is not counted.
        QSignalSpy changes(&slider, &SnapHSlider::change);
        QSignalSpy values(&slider, &SnapHSlider::valueChanged);

        slider.beginDrag();
        QVERIFY(slider.changing());
        // 0.149 of the range is 14.9, which snaps to 10.
        slider.dragTo(slider.valueAt(0.149));
        QCOMPARE(slider.thumbValue(), 10.0);
        QCOMPARE(slider.value(), 42.0);
        // The owner's refresh does not move the thumb under the finger.
        slider.setValue(43);
        QCOMPARE(slider.thumbValue(), 10.0);
        slider.dragTo(-40);
        // -3 is nearest to -40 and is below the range, yet the thumb may stand there until
        // release.
        QCOMPARE(slider.thumbValue(), -3.0);
        QCOMPARE(changes.count(), 0);

        slider.endDrag();
        QVERIFY(!slider.changing());
        // Release clamps the thumb's -3 to the minimum, 0, and the thumb follows.
        QCOMPARE(slider.value(), 0.0);
        QCOMPARE(slider.thumbValue(), 0.0);
        QCOMPARE(changes.count(), 1);
        // One for the owner's 43 and one for the release; the drag steps add none.
        QCOMPARE(values.count(), 2);
        // A second endDrag without a drag must not report another change.
        slider.endDrag();
        QCOMPARE(changes.count(), 1);
    }

    void ownerValuesAndRange() {
        SnapHSlider slider;
        slider.setMaximum(200);
        slider.setValue(150);
        QCOMPARE(slider.thumbPosition(), 0.75);
        // NaN is ignored and the old value kept.
        slider.setValue(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(slider.value(), 150.0);
        // A shorter range takes the value in.
        slider.setMaximum(100);
        QCOMPARE(slider.value(), 100.0);
        slider.setValue(-5);
        QCOMPARE(slider.value(), 0.0);
        // An empty range puts the thumb at the start.
        slider.setMaximum(0);
        // With maximum equal to minimum, a plain division would be 0 / 0.
        QCOMPARE(slider.thumbPosition(), 0.0);
    }

    // The whole begin, move and end sequence must leave the value at its starting 0.
    void disabledSliderIgnoresDrags() {
        SnapHSlider slider;
        slider.setEnabled(false);
        slider.beginDrag();
        slider.dragTo(5);
        slider.endDrag();
        QVERIFY(!slider.changing());
        QCOMPARE(slider.value(), 0.0);
    }

    void dataTipShowsTheThumb() {
        SnapHSlider slider;
        slider.setMaximum(100);
        slider.setSnapArray({0, 75});
        slider.setDataTipFormat([](double v) { return QStringLiteral("t=%1").arg(v); });
        slider.beginDrag();
        slider.dragTo(70);
        // 70 snaps to 75, and the formatter receives that thumb value, not the raw position.
        QCOMPARE(slider.dataTip(), QStringLiteral("t=75"));
    }
};

QTEST_MAIN(TestSnapHSlider)
#include "tst_snaphslider.moc"
