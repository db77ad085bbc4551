/*
 * Checks the values behind the player's readouts: signal bars, clock text, statistics lines, time
 * text and buffer marks. Nearly all the checks call static functions with fixed inputs and compare
 * what they return, so no player or stream is needed; signalDrawing also paints into an image and
 * reads pixels back. Tables come from the _data slots, and one row is one run of the slot of the
 * same name. Buffer marks go through sameMarks, which allows for rounding, and describe, which
 * puts the marks received into the failure text.
 */
#include "components/BufferMarks.h"
#include "components/MidiaTimeFormat.h"
#include "components/PlayerClock.h"
#include "components/PlayerStatistics.h"
#include "components/SignalIndicator.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using Marks = QList<QRectF>;

namespace {
// 2026-12-23 15:04:05.700 at UTC-3 (the test's zone).
const qint64 kPieceTimestamp =
    QDateTime(QDate(2026, 12, 23), QTime(18, 4, 5, 700), Qt::UTC).toMSecsSinceEpoch();

// Compares the edges with a tolerance because expected marks are built from thirds and other
// fractions that doubles can't hold exactly. The tolerance must stay under the narrowest mark
// tested, about 2.3e-8 pixels in the huge FLV rows, or one piece and three pieces would compare
// equal.
bool sameMarks(const Marks& a, const Marks& b) {
    // Must come before the loop, which indexes b by the size of a.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QRectF& x = a[i];
        const QRectF& y = b[i];
        if (std::abs(x.left() - y.left()) > 1e-9 || std::abs(x.right() - y.right()) > 1e-9 ||
            std::abs(x.top() - y.top()) > 1e-9 || std::abs(x.bottom() - y.bottom()) > 1e-9)
            return false;
    }
    return true;
}
// Prints the left and right edges; top and bottom are compared by sameMarks but are not in this
// text.
QString describe(const Marks& marks) {
    QStringList out;
    for (const QRectF& r : marks)
        out << QStringLiteral("[%1..%2]").arg(r.left()).arg(r.right());
    return out.join(QLatin1Char(' '));
}
} // namespace

// Qt Test pairs a slot with its table by name: X_data fills the rows and X runs once for each, so
// the two must be renamed together. Columns are fetched by name and type, so a double column needs
// 499.0, not 499.
class TestPlayerReadouts : public QObject {
    Q_OBJECT
private slots:
    // The rates are read against the nominal 1000 that signalLevel passes. Pairs such as 499 and
    // 500, or 1499 and 1500, stand on both sides of a step and fix the step itself in the higher
    // level. Levels 0 and 1 are red, 2 and 3 yellow, 4 and 5 grey.
    void signalLevel_data() {
        QTest::addColumn<double>("actual");
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("cross");
        QTest::newRow("499") << 499.0 << 0 << QColor(0xFF0000) << true;
        QTest::newRow("500") << 500.0 << 1 << QColor(0xFF0000) << false;
        QTest::newRow("1499") << 1499.0 << 1 << QColor(0xFF0000) << false;
        QTest::newRow("1500") << 1500.0 << 2 << QColor(0xFFFF00) << false;
        QTest::newRow("2000") << 2000.0 << 3 << QColor(0xFFFF00) << false;
        QTest::newRow("2500") << 2500.0 << 4 << QColor(0xB0B0B0) << false;
        QTest::newRow("4000") << 4000.0 << 5 << QColor(0xB0B0B0) << false;
        QTest::newRow("0, the last fetch timed out") << 0.0 << 0 << QColor(0xFF0000) << true;
    }
    void signalLevel() {
        QFETCH(double, actual);
        QFETCH(int, level);
        QFETCH(QColor, colour);
        QFETCH(bool, cross);
        QCOMPARE(SignalIndicator::level(actual, 1000), level);
        QCOMPARE(SignalIndicator::levelColor(level), colour);
        // The cross is two lines at level 0 and an empty list at the other levels.
        QCOMPARE(SignalIndicator::cross(level, QSizeF(70, 50)).size(), cross ? 2 : 0);
    }

    // Both conditions must hold: a rate up to 1.5 times the nominal 1000, and a buffer no longer
    // than its time of 3.0. Both limits are inclusive, so 1500 still counts as slow and 1501 does
    // not, and 3.0 still counts as short.
    void signalLayer_data() {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("bufferLength");
        QTest::addColumn<bool>("noSignal");
        QTest::newRow("slow, buffer short") << 1500.0 << 2.0 << true;
        QTest::newRow("slow, buffer at its time") << 1000.0 << 3.0 << true;
        QTest::newRow("slow, buffer past its time") << 1000.0 << 3.5 << false;
        QTest::newRow("fast, buffer short") << 1501.0 << 1.0 << false;
    }
    void signalLayer() {
        QFETCH(double, actual);
        QFETCH(double, bufferLength);
        QFETCH(bool, noSignal);
        QCOMPARE(SignalIndicator::drawsOnNoSignal(actual, 1000, bufferLength, 3.0), noSignal);
    }

    // In a box W x H: bars W / 7 wide at 1.5 i w, rising to (i + 1) / 5 of H; lit below the level.
    void signalDrawing() {
        // With 70 x 50 the unit w is 10. Bar 2 starts at 1.5 * 2 * 10 = 30 and is 3/5 of 50 = 30
        // high, so its top is at 20; bar 4 ends at 60 + 10 = 70, the full width.
        const QSizeF box(70, 50);
        const auto bars = SignalIndicator::bars(3, box);
        QCOMPARE(bars.size(), 5);
        QCOMPARE(bars[0].rect, QRectF(0, 40, 10, 10));
        QCOMPARE(bars[2].rect, QRectF(30, 20, 10, 30));
        QCOMPARE(bars[4].rect, QRectF(60, 0, 10, 50));
        // At level 3 bars 0 to 2 are lit and share the colour of the level, while bars 3 and 4 are
        // black at half opacity.
        QCOMPARE(bars[2].color, QColor(0xFFFF00));
        QCOMPARE(bars[2].opacity, 1.0);
        QCOMPARE(bars[3].color, QColor(Qt::black));
        QCOMPARE(bars[3].opacity, 0.5);
        const auto cross = SignalIndicator::cross(0, box);
        // The ends lie at 0.2 and 0.8 of each side: 14 and 56 of 70, 10 and 40 of 50.
        QCOMPARE(cross[0].line, QLineF(14, 10, 56, 40));
        QCOMPARE(cross[1].line, QLineF(56, 10, 14, 40));
        QCOMPARE(cross[0].width, 10.0);
        for (const auto& line : SignalIndicator::antenna(box)) {
            QCOMPARE(line.color, QColor(0xB0B0B0));
            QVERIFY(std::abs(line.width - 10.0 / 3) < 1e-9);
            // Keeps the antenna in the upper left: lines start left of the middle, 35, and end no
            // lower than half the height, 25.
            QVERIFY(line.line.p1().x() < 35 && line.line.p2().y() <= 25);
        }

        // Painted: the lit bar in its colour, an unlit one half-black, the cross over the middle.
        QImage image(70, 50, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The inner block destroys the painter, which ends the painting before the pixels are
            // read and the image is filled again.
            QPainter painter(&image);
            SignalIndicator::draw(painter, 3, box);
        }
        QCOMPARE(image.pixelColor(35, 45), QColor(0xFFFF00));
        // Pixel 50 falls in bar 3, which spans 45 to 55. Half of 255 is 127.5, stored as 128.
        QCOMPARE(image.pixelColor(50, 45).alpha(), 128);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            SignalIndicator::draw(painter, 0, box);
        }
        // The two lines meet here, but the point is also inside bar 2, so pure red requires that
        // no half-black bar is painted over the cross.
        QCOMPARE(image.pixelColor(35, 25), QColor(0xFF0000));
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            SignalIndicator::draw(painter, SignalIndicator::kCleared, box);
        }
        // The same point was yellow at level 3; kCleared leaves it untouched.
        QCOMPARE(image.pixelColor(35, 45).alpha(), 0);
    }

    // MP4 and open channels: the last appended piece's time less the buffer; closed channels: the start
    // point plus the playhead. Seconds move on the date's own seconds; the fraction is dropped.
    void clock_data() {
        QTest::addColumn<bool>("mp4OrOpen");
        QTest::addColumn<bool>("pieceAppended");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<double>("bufferLength");
        QTest::addColumn<double>("time");
        QTest::addColumn<QString>("text");
        const QDateTime start(QDate(2026, 12, 23), QTime(21, 59, 58, 0));
        const QDateTime none;
        // Only the whole seconds of the piece's time count: 5 - 2.7 = 2.3, cut to 2. Subtracting
        // from the full 5.7 would give 3. The playhead of 99.0 must have no effect here.
        QTest::newRow("mp4: piece less the buffer") << true << true << none << 2.7 << 99.0 << "15:04:02";
        QTest::newRow("mp4: empty buffer") << true << true << none << 0.0 << 0.0 << "15:04:05";
        // 5 - 6.2 = -1.2 is cut towards zero to -1, one second before 15:04:00; rounding down
        // would give 15:03:58.
        QTest::newRow("mp4: buffer past the minute") << true << true << none << 6.2 << 0.0 << "15:03:59";
        QTest::newRow("mp4: no piece appended yet") << true << false << none << 2.0 << 0.0 << "--:--:--";
        // 58 + 1.9 = 59.9, cut to 59. The buffer length of 9.0 is ignored for a closed channel, as
        // is the appended piece in the next row, where 58 + 3.5 = 61.5 carries into the next hour.
        QTest::newRow("closed: start plus playhead") << false << false << start << 9.0 << 1.9 << "21:59:59";
        QTest::newRow("closed: past midnight") << false << true << start << 0.0 << 3.5 << "22:00:01";
        QTest::newRow("closed: before the start point") << false << false << none << 0.0 << 3.5 << "--:--:--";
    }
    void clock() {
        QFETCH(bool, mp4OrOpen);
        QFETCH(bool, pieceAppended);
        QFETCH(QDateTime, start);
        QFETCH(double, bufferLength);
        QFETCH(double, time);
        QFETCH(QString, text);
        // A missing piece goes in as nullopt rather than 0, since 0 milliseconds is itself a valid
        // date.
        const auto piece = pieceAppended ? std::optional<qint64>(kPieceTimestamp) : std::nullopt;
        const auto value = PlayerClock::clockValue(mp4OrOpen, piece, start, bufferLength, time);
        QCOMPARE(PlayerClock::lb_tempo(value), text);
    }

    // The first call is the one that passes; each later call changes a single argument, so each
    // condition is shown to be enough to fail alone. With the same frame rate, 0.2 is enough for
    // the last argument and 0.1 is not.
    void pictureMoving() {
        const QDateTime a = QDateTime::fromMSecsSinceEpoch(kPieceTimestamp);
        const QDateTime b = a.addSecs(1);
        QVERIFY(PlayerClock::pictureMoving(a, b, 25, 0.2));
        QVERIFY(!PlayerClock::pictureMoving(std::nullopt, b, 25, 0.2));
        QVERIFY(!PlayerClock::pictureMoving(a, a, 25, 0.2));
        QVERIFY(!PlayerClock::pictureMoving(a, b, 0, 0.2));
        QVERIFY(!PlayerClock::pictureMoving(a, b, 25, 0.1));
    }

    void statistics() {
        PlayerStatistics::Readings r;
        r.readyPieces = 2;
        r.bufferLength = 3.46;
        r.bufferTime = 3;
        r.nominalBitrate = 1000;
        // 128000 bytes are 1024000 bits, which make the expected 1000kbps when divided by 1024,
        // not by 1000.
        r.playbackBytesPerSecond = 128000;
        r.actualBitrate = 2480;
        r.videoHeight = 360;
        r.currentFps = 24.96;
        r.phase = QStringLiteral("Playing");
        QCOMPARE(PlayerStatistics::lines(r),
                 (QStringList{"Pacotes: 2", "ActBuffer: 3.5", "MinBuffer: 3.0", "Bitrate Nominal: 1000kbps",
                              "Bitrate Atual: 1000kbps", "Internet: 2480kbps", "Stream: 360p 25.0fps",
                              "Fase: Playing"}));
        // Eight lines joined by seven breaks, with none after the last.
        QCOMPARE(PlayerStatistics::lb_debug(r).count(QLatin1Char('\n')), 7);
    }

    // Fractions are dropped, never rounded up, so 3599.99 stays at 59:59 and does not reach the
    // hour. The hours part appears from 3600 on: 3725 is 3600 + 2 * 60 + 5. Lengths that are not
    // finite or are negative read as zero.
    void timeFormat_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.9") << 59.9 << "00:59";
        QTest::newRow("3600") << 3600.0 << "01:00:00";
        QTest::newRow("75") << 75.0 << "01:15";
        QTest::newRow("3725") << 3725.0 << "01:02:05";
        QTest::newRow("0") << 0.0 << "00:00";
        QTest::newRow("3599.99") << 3599.99 << "59:59";
        QTest::newRow("hours from 100 keep the last two digits") << 123.0 * 3600 + 4 << "23:00:04";
        QTest::newRow("no length (NaN)") << std::numeric_limits<double>::quiet_NaN() << "00:00";
        QTest::newRow("negative") << -5.0 << "00:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "00:00";
    }
    void timeFormat() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(MidiaTimeFormat::hs_time_format(seconds), text);
    }

    void mp4Marks_data() {
        QTest::addColumn<QList<BufferMarks::Mp4Piece>>("pieces");
        QTest::addColumn<double>("duracao");
        QTest::addColumn<double>("width");
        QTest::addColumn<Marks>("marks");
        // Pieces are given as start and duration in milliseconds, the length in seconds. A margin
        // of 5 on each side leaves 100 of the 110 pixels, so 50 s lands at 5 + 50 = 55. The piece
        // flagged false gets no mark.
        QTest::newRow("piece at 50 s lasting 10 s of 100, width 110")
            << QList<BufferMarks::Mp4Piece>{{0, 10000, false}, {50000, 10000, true}} << 100.0 << 110.0
            << Marks{QRectF(55, 0, 10, 4)};
        QTest::newRow("first and last pieces")
            << QList<BufferMarks::Mp4Piece>{{0, 25000, true}, {25000, 25000, false}, {50000, 50000, true}}
            << 100.0 << 210.0 << Marks{QRectF(5, 0, 50, 4), QRectF(105, 0, 100, 4)};
        QTest::newRow("no length: no marks") << QList<BufferMarks::Mp4Piece>{{0, 10000, true}}
                                             << std::numeric_limits<double>::quiet_NaN() << 110.0 << Marks{};
        QTest::newRow("zero length: no marks")
            << QList<BufferMarks::Mp4Piece>{{0, 10000, true}} << 0.0 << 110.0 << Marks{};
        // 8 pixels less the two margins of 5 is negative, so there is nowhere to draw.
        QTest::newRow("narrower than the margins")
            << QList<BufferMarks::Mp4Piece>{{0, 10000, true}} << 100.0 << 8.0 << Marks{};
    }
    void mp4Marks() {
        QFETCH(QList<BufferMarks::Mp4Piece>, pieces);
        QFETCH(double, duracao);
        QFETCH(double, width);
        QFETCH(Marks, marks);
        const Marks got = BufferMarks::redrawBufferMp4(pieces, duracao, width, 4);
        QVERIFY2(sameMarks(got, marks), qPrintable(describe(got)));
    }

    // Two keys over 100 s on a span of 100 (width 120): the first key's pieces 0..2 share 0..40 s, the
    // second's 2..4 (pieces = 4, so its last part is no piece) share 40..100 s; piece 2 is in both.
    // And a stream that claims 2147483647 pieces: the first key's 2147483641 pieces share 0..50 s (a
    // part is far under a pixel), the last key's 8 pieces 50..100 s (6.25 pixels each). The marks come
    // from the pieces held, at once: pieces less than a pixel apart are one mark.
    void flvMarks_data() {
        QTest::addColumn<QList<BufferMarks::FlvKey>>("keys");
        QTest::addColumn<qint64>("pieces");
        QTest::addColumn<QList<int>>("arrived");
        QTest::addColumn<Marks>("marks");
        const QList<BufferMarks::FlvKey> small{{0, 0}, {40000, 2}};
        const double third = 40.0 / 3;
        QTest::newRow("none") << small << qint64(4) << QList<int>{} << Marks{};
        QTest::newRow("first piece") << small << qint64(4) << QList<int>{0} << Marks{QRectF(10, 0, third, 4)};
        // The first stretch gives each piece 40 / 3 pixels, so piece 2 starts at 10 + 26.67 and
        // ends at 50, where its 20 pixel part of the second stretch begins.
        QTest::newRow("shared piece, drawn in both stretches")
            << small << qint64(4) << QList<int>{2}
            << Marks{QRectF(10 + 2 * third, 0, third, 4), QRectF(50, 0, 20, 4)};
        QTest::newRow("last piece") << small << qint64(4) << QList<int>{3} << Marks{QRectF(70, 0, 20, 4)};
        // These marks touch but are not joined: their starts are more than a pixel apart.
        QTest::newRow("everything") << small << qint64(4) << QList<int>{0, 1, 2, 3}
                                    << Marks{QRectF(10, 0, third, 4), QRectF(10 + third, 0, third, 4),
                                             QRectF(10 + 2 * third, 0, third, 4), QRectF(50, 0, 20, 4),
                                             QRectF(70, 0, 20, 4)};
        constexpr int lastKeyPiece = 2147483640;
        const QList<BufferMarks::FlvKey> huge{{0, 0}, {50000, lastKeyPiece}};
        // This is the largest 32-bit int, so adding one to it needs the 64-bit type.
        const qint64 claimed = 2147483647;
        const double tiny = 50.0 / 2147483641;
        QTest::newRow("huge: none") << huge << claimed << QList<int>{} << Marks{};
        QTest::newRow("huge: first pieces, one mark")
            << huge << claimed << QList<int>{0, 1, 2} << Marks{QRectF(10, 0, 3 * tiny, 4)};
        // 50000000 parts of about 2.3e-8 pixels come to 1.16 pixels, just enough to keep the marks
        // apart.
        QTest::newRow("huge: a pixel apart, two marks")
            << huge << claimed << QList<int>{0, 50000000}
            << Marks{QRectF(10, 0, tiny, 4), QRectF(10 + 50000000 * tiny, 0, tiny, 4)};
        // The shared piece ends the first stretch at 60 and opens the second there. Its two marks
        // start less than a pixel apart yet stay separate, because joining stops at a key. The
        // others start at 60 + 3 * 6.25 = 78.75 and 60 + 6 * 6.25 = 97.5.
        QTest::newRow("huge: shared piece and the last stretch")
            << huge << claimed << QList<int>{lastKeyPiece, lastKeyPiece + 3, 2147483646}
            << Marks{QRectF(60 - tiny, 0, tiny, 4), QRectF(60, 0, 6.25, 4), QRectF(78.75, 0, 6.25, 4),
                     QRectF(97.5, 0, 6.25, 4)};
    }
    void flvMarks() {
        QFETCH(QList<BufferMarks::FlvKey>, keys);
        QFETCH(qint64, pieces);
        QFETCH(QList<int>, arrived);
        QFETCH(Marks, marks);
        const Marks got = BufferMarks::redrawBufferFlv(keys, pieces, arrived, 100, 120, 4);
        QVERIFY2(sameMarks(got, marks), qPrintable(describe(got)));
    }

    void flvMarksOfBadKeys() {
        // Every piece is held, so a missing mark below comes from the keys or the length. The good
        // stretch runs from 10 s to 100 s in six parts of 15 pixels, wide enough to stay five
        // separate marks.
        const QList<int> all{0, 1, 2, 3, 4, 5};
        // Keys out of order give their backward stretch no parts (the other's pieces 1 to 5 are drawn,
        // 6 is none); no length gives nothing.
        QCOMPARE(BufferMarks::redrawBufferFlv({{50000, 5}, {10000, 1}}, 6, all, 100, 120, 4).size(), 5);
        QVERIFY(BufferMarks::redrawBufferFlv({{0, 0}}, 3, all, 0, 120, 4).isEmpty());
        QVERIFY(BufferMarks::redrawBufferFlv({}, 3, all, 100, 120, 4).isEmpty());
    }
};

QTEST_MAIN(TestPlayerReadouts)
#include "tst_playerreadouts.moc"
