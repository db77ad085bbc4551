// The video engine's stream, headless on a manual clock: frames presented against FFmpeg's reading of
// the same stream, notifications in order, buffer readings, resets, seeks, catch-up and bad bytes.
#include "NotificationLog.h"
#include "VideoTestMedia.h"
#include "platform/time/ManualTimeSource.h"
#include "platform/video/VideoConnection.h"
#include "platform/video/VideoStream.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

using videotest::flv;
using videotest::options;

// Feeds FLV bytes to a VideoStream under a hand-driven clock and compares what comes out with a
// reference reading of the same bytes. Before a test runs, the clock is installed, a headless
// connection is opened on it and a stream is attached whose notifications and frame times are
// recorded. Tests then append bytes, advance the clock in small steps and compare the recorded
// lists. Nothing moves unless the clock is advanced, so results do not depend on the machine's
// speed. The outcomes declared here choose which checks a damaged input must meet.
enum class Outcome { Fails, PlaysOn, PlaysWithoutPictures, Ends };
Q_DECLARE_METATYPE(Outcome)

namespace {
constexpr qint64 kStepMs = 10;

// Appends bytes in pieces of `chunk` (the whole at once for 0), each behind `head` and appended from
// behind it.
void appendInChunks(VideoStream& stream, const QByteArray& bytes, qsizetype chunk,
                    const QByteArray& head = {}) {
    // An empty array leaves chunk at 0, but the loop below then has nothing to walk over, so it
    // appends nothing instead of spinning.
    if (chunk <= 0)
        chunk = bytes.size();
    // mid() stops at the end of the array, so 2500 bytes in chunks of 1000 go in as 1000, 1000 and
    // 500. The head is repeated in front of every piece, and its size is passed as the offset
    // where the media bytes begin.
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        stream.appendBytes(head + bytes.mid(at, chunk), head.size());
}

// Stream time counts from 0 while the file's timestamps need not, so tests subtract this from a
// frame's pts, or add it to a play time, to compare the two. The file must hold a sample, as the
// index is used unchecked.
qint64 firstSampleTime(const QByteArray& file) {
    return videotest::tags(file)[videotest::firstTagAt(file, 0)].timestamp;
}
} // namespace

// Qt Test runs init and cleanup around every test function and, for those with a _data function,
// around every row. The members below are therefore fresh for each row, and no notification or
// frame carries over from one to the next.
class TestVideoStream : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<VideoConnection> m_connection;
    // Built on a raw pointer to the connection, so it has to be destroyed before m_connection.
    std::unique_ptr<VideoStream> m_stream;
    // Made anew for each stream and not deleted by this class. Its names list grows through the
    // whole test, so counts taken from it are totals since the stream was made.
    NotificationLog* m_log = nullptr;
    // Presentation times in the order the frames were shown, as the framePresented handler
    // receives them. A test that wants only the frames after a certain point clears it there.
    QList<qint64> m_presented;

    VideoStream& stream() { return *m_stream; }

    // Opens the connection before the stream is made, since a stream on an unopened connection
    // only reports an error. QVERIFY returns from this helper alone, but as it is called last in
    // init, Qt Test sees the failure and skips the test function.
    void openStream() {
        m_connection = std::make_unique<VideoConnection>();
        m_connection->setHeadless(true);
        m_connection->connect();
        // connect() takes effect on a later turn of the clock, so without this step the check
        // below would find the connection still closed.
        m_clock->advance();
        QVERIFY(m_connection->isConnected());
        m_stream = std::make_unique<VideoStream>(m_connection.get());
        m_log = new NotificationLog(m_stream.get());
        connect(m_stream.get(), &VideoStream::framePresented, this,
                [this](qint64 pts) { m_presented << pts; });
    }

    // Goes in small steps, not one jump, so that the stream gets its turns as it would in real
    // playing. A length that is no multiple of the step is rounded up: run(25) advances 30 ms.
    void run(qint64 ms) {
        for (qint64 done = 0; done < ms; done += kStepMs)
            m_clock->advance(kStepMs);
    }

    // Runs the clock until `name` was reported `count` times in all; false after maxMs.
    bool runUntil(const QString& name, int count = 1, qint64 maxMs = 60'000) {
        // The limit is clock time, not waiting time: 60,000 ms are at most 6000 steps. Because
        // count is a total, a test waiting for a second bufferEmpty has to pass 2; passing 1 would
        // return at once.
        for (qint64 done = 0; done < maxMs; done += kStepMs) {
            // Looked at before advancing, so a name already reported costs no clock time.
            if (m_log->names.count(name) >= count)
                return true;
            m_clock->advance(kStepMs);
        }
        // One more look, for a report that came with the very last step.
        return m_log->names.count(name) >= count;
    }

    // Plays a whole file: play, append, EndSequence, until it drained.
    void playWhole(const QByteArray& file, qsizetype chunk = 0, const QByteArray& head = {}) {
        // Waits for the first bufferEmpty in the log, so it suits only a stream that has not
        // reported one yet. A failure in here marks the test as failed but returns to the caller,
        // which carries on.
        stream().play();
        appendInChunks(stream(), file, chunk, head);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
    }

private slots:
    void init() {
        m_clock = std::make_unique<ManualTimeSource>();
        // Has to come before openStream, so that the connection and the stream are opened under
        // this clock.
        TimeSource::setInstance(m_clock.get());
        m_presented.clear();
        openStream();
    }

    void cleanup() {
        // The reverse of the order they were made in: the stream refers to the connection, and
        // both run on the clock. The global instance is cleared before the clock is destroyed, so
        // it is not left pointing at freed memory.
        m_stream.reset();
        m_connection.reset();
        TimeSource::setInstance(nullptr);
        m_clock.reset();
    }

    void bufferTimesWithinRange_data() {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("taken");
        QTest::newRow("usual") << 2.5 << 2.5;
        QTest::newRow("negative") << -1.0 << 0.0;
        // NaN makes every ordered comparison false, so a plain minimum and maximum can let it
        // through. This row pins the result to 0.
        QTest::newRow("not a number") << std::nan("") << 0.0;
        // Finite, yet 1e308 seconds in milliseconds would be 1e311, past the largest double of
        // about 1.8e308. Limiting the value first keeps later arithmetic finite.
        QTest::newRow("huge") << 1e308 << VideoStream::MAX_BUFFER_SECONDS;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity()
                                  << VideoStream::MAX_BUFFER_SECONDS;
    }
    void bufferTimesWithinRange() {
        QFETCH(double, given);
        QFETCH(double, taken);
        // Both setters get the same input and must obey the same range, so one table serves for
        // the two of them.
        stream().setBufferTime(given);
        stream().setBufferTimeMax(given);
        QCOMPARE(stream().bufferTime(), taken);
        QCOMPARE(stream().bufferTimeMax(), taken);
        // A stream under such settings still gathers and reports without overflowing its sums.
        playWhole(flv(options(1, true, true)), 1000, QByteArray());
        QVERIFY(m_log->names.contains(QStringLiteral("playStarted")));
    }

    void presentsEveryFrameOfTheStream_data() {
        QTest::addColumn<qsizetype>("chunk");
        QTest::addColumn<QByteArray>("head");
        // The three rows carry the same media. The second cuts tags at arbitrary places, so the
        // stream must join them again; the third also puts a foreign byte before each piece, which
        // would corrupt the tags every 1000 bytes if the offset were ignored.
        QTest::newRow("appended whole") << qsizetype(0) << QByteArray();
        QTest::newRow("in 1000-byte chunks") << qsizetype(1000) << QByteArray();
        QTest::newRow("in 1000-byte chunks behind a marker") << qsizetype(1000) << QByteArray(1, char(0xF1));
    }
    void presentsEveryFrameOfTheStream() {
        QFETCH(qsizetype, chunk);
        QFETCH(QByteArray, head);
        const QByteArray file = flv(options(3, true, true));
        const videotest::Reference expected = videotest::reference(file);
        // Three seconds at 25 frames a second. Without this check an empty reference could match
        // an empty result and the test would prove nothing.
        QCOMPARE(expected.videoPts.size(), 75);
        playWhole(file, chunk, head);
        // The order matters as well as the names: the size is reported after bufferFull, when
        // playing has begun, and bufferEmpty comes last.
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty"}));
        QCOMPARE(m_presented, expected.videoPts);
        QCOMPARE(stream().framesPresented(), qint64(expected.videoPts.size()));
        QCOMPARE(stream().framesSkipped(), qint64(0));
        QCOMPARE(stream().soundBlocksPlayed(), qint64(expected.audioPackets));
        QCOMPARE(QSize(stream().videoWidth(), stream().videoHeight()), expected.size);
        QCOMPARE(stream().bufferLength(), 0.0);
        // The playhead stops at the last sample: time is the stream's length.
        QVERIFY(stream().time() >= (expected.videoPts.last() - firstSampleTime(file)) / 1000.0);
    }

    void buffersAgainAfterRunningDry() {
        const QByteArray file = flv(options(3, true, true));
        stream().setBufferTime(1.0);
        stream().play();
        stream().appendBytes(videotest::head(file));
        // An index into the file's tags, not a time. The + 20 further down therefore means twenty
        // tags more, video and sound together, which takes the media a little past one second.
        const qsizetype oneSecond = videotest::firstTagAt(file, 1000);
        const qsizetype firstSample = videotest::firstTagAt(file, 0);
        stream().appendBytes(videotest::tagRange(file, firstSample, videotest::firstTagAt(file, 500)));
        run(100);
        QCOMPARE(m_log->names, QStringList{"playStarted"}); // half a second is below bufferTime
        QCOMPARE(stream().time(), 0.0);
        // Brings the buffer over bufferTime so that playing starts. No EndSequence follows, so the
        // stream runs dry with more still expected.
        stream().appendBytes(videotest::tagRange(file, videotest::firstTagAt(file, 500), oneSecond + 20));
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty"}));
        // Dry: the clock holds.
        const double heldAt = stream().time();
        const qint64 framesThen = stream().framesPresented();
        run(2000);
        QCOMPARE(stream().time(), heldAt);
        QCOMPARE(stream().bufferLength(), 0.0);
        // More bytes: buffering again up to bufferTime, then playing out after EndSequence.
        stream().appendBytes(videotest::tagRange(file, oneSecond + 20, videotest::tags(file).size()));
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty"), 2));
        // The size is not reported a second time, as the pictures after the gap are as large as
        // those before it.
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty",
                                            "bufferFull", "bufferEmpty"}));
        QVERIFY(stream().framesPresented() > framesThen);
        // The frames from before and after the gap join into the full reference list, so running
        // dry neither lost a frame nor showed one twice.
        QCOMPARE(m_presented, videotest::reference(file).videoPts);
    }

    void bufferLengthGrowsWithAppendsAndShrinksWithTheClock() {
        const QByteArray file = flv(options(4, true, true));
        const QList<videotest::Tag> tags = videotest::tags(file);
        const qint64 start = firstSampleTime(file);
        stream().setBufferTime(1.5);
        stream().play();
        stream().appendBytes(videotest::head(file));
        // The header piece carries configuration but no samples, so it adds no playing time.
        QCOMPARE(stream().bufferLength(), 0.0);
        const qsizetype at1 = videotest::firstTagAt(file, 1000);
        stream().appendBytes(videotest::tagRange(file, videotest::firstTagAt(file, 0), at1));
        const double afterOne = stream().bufferLength();
        // The range leaves room for how video and sound tags interleave around the one-second
        // mark.
        QVERIFY2(afterOne > 0.9 && afterOne < 1.2, qPrintable(QString::number(afterOne)));
        run(500); // still buffering: nothing moves
        QCOMPARE(stream().bufferLength(), afterOne);
        stream().appendBytes(videotest::tagRange(file, at1, videotest::firstTagAt(file, 3000)));
        const double afterThree = stream().bufferLength();
        QVERIFY(afterThree > afterOne + 1.9);
        QCOMPARE(m_log->names.count("bufferFull"), 0); // reported on a later turn
        // Delivers the pending report. The exact 1.0 expected after the next run also relies on
        // this turn adding no playing time of its own.
        m_clock->advance();
        QCOMPARE(m_log->names.count("bufferFull"), 1);
        // Playing: each second of clock takes a second off the buffer and adds it to time.
        run(1000);
        QCOMPARE(stream().time(), 1.0);
        QVERIFY(qAbs(stream().bufferLength() - (afterThree - 1.0)) < 1e-9);
        run(500);
        QCOMPARE(stream().time(), 1.5);
        QVERIFY(qAbs(stream().bufferLength() - (afterThree - 1.5)) < 1e-9);
        QCOMPARE(stream().bufferTime(), 1.5);
        Q_UNUSED(tags);
        Q_UNUSED(start);
    }

    void endSequenceWithNothingBufferedReportsBufferEmpty() {
        // The live player waits for this buffer-empty before it starts the next stream.
        stream().play();
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        // No bufferFull in between: there was never a sample to play.
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferEmpty"}));
    }

    void endSequencePlaysOutBelowBufferTime() {
        const QByteArray file = flv(options(2, true, false));
        // Thirty seconds can never gather from a two-second file, so only EndSequence can set
        // playing off. bufferFull is still reported, and all 50 frames (2 s at 25 a second) come.
        stream().setBufferTime(30);
        playWhole(file);
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty"}));
        QCOMPARE(stream().framesPresented(), qint64(50));
    }

    void resetBeginTakesANewStreamOfAnotherSize() {
        const QByteArray first = flv(options(2, true, true, QSize(160, 96)));
        const QByteArray second = flv(options(2, true, true, QSize(96, 64)));
        playWhole(first);
        QCOMPARE(QSize(stream().videoWidth(), stream().videoHeight()), QSize(160, 96));
        stream().appendAction(VideoStream::AppendAction::ResetBegin);
        // Read with no turn of the clock in between: the reset takes effect inside the call, while
        // notifications wait for a later turn.
        QCOMPARE(stream().time(), 0.0);
        appendInChunks(stream(), second, 1000);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty"), 2));
        // The new size brings a second videoSizeChanged, between the second bufferFull and
        // bufferEmpty.
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty",
                                            "bufferFull", "videoSizeChanged", "bufferEmpty"}));
        QCOMPARE(QSize(stream().videoWidth(), stream().videoHeight()), QSize(96, 64));
        QCOMPARE(m_presented, videotest::reference(first).videoPts + videotest::reference(second).videoPts);
        // Time started over with the reset. Had it run on from the first stream, it would end near
        // 4 seconds.
        QVERIFY(stream().time() < 2.2);
    }

    void seekThenResetSeekRestartsTime() {
        const QByteArray file = flv(options(4, true, true));
        QSignalSpy seekDone(m_stream.get(), &VideoStream::seekDone);
        stream().play();
        stream().appendBytes(file);
        run(1000);
        QVERIFY(stream().time() > 0.9);
        const qint64 before = stream().framesPresented();
        // The buffer is emptied within the call itself, as the next line shows, whereas
        // seekStarted and seekDone come with the next turn.
        stream().seek(2.5);
        QCOMPARE(stream().bufferLength(), 0.0);
        m_clock->advance();
        QCOMPARE(m_log->names.mid(m_log->names.size() - 2), (QStringList{"seekStarted", "seekDone 2.5"}));
        QCOMPARE(seekDone.size(), 1);
        QCOMPARE(seekDone.first().first().toDouble(), 2.5);
        run(500); // nothing plays between the seek and the new bytes
        QCOMPARE(stream().framesPresented(), before);

        stream().appendAction(VideoStream::AppendAction::ResetSeek);
        QCOMPARE(stream().time(), 0.0);
        // Decoding can only start cleanly at a key frame, so the new bytes begin at one, as a
        // server answering a seek would send them. They start at the key frame found for 2000 ms
        // although 2.5 seconds was asked for.
        const qsizetype key = videotest::firstKeyAt(file, 2000);
        const QByteArray tail = videotest::tagRange(file, key, videotest::tags(file).size());
        // Drops the frames shown before the seek, so that the comparison below covers the new
        // bytes alone.
        m_presented.clear();
        stream().appendBytes(tail);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        // Waits for the first bufferEmpty of the test. The seek emptied the buffer too, and if it
        // had reported that, this would return at once with no frames collected.
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        // The tail has no file header or sequence headers. The stream still holds them from before
        // the seek, but the reference reads from nothing and needs them put in front.
        QCOMPARE(m_presented, videotest::reference(videotest::head(file) + tail).videoPts);
        // Two of the four seconds were appended after the reset, so time ends near 2, counted from
        // the new bytes and not from the position sought.
        QVERIFY(stream().time() < 2.2);
        QVERIFY(stream().time() > 1.8);
    }

    // A seek right after the stream's header, before its decoders could take the sequence headers (an
    // on-demand player opening a stream at a time): the configurations hold across the seek's flush, and
    // the pictures after it come.
    void seekRightAfterTheHeaderStillDecodes() {
        const QByteArray file = flv(options(4, true, true));
        stream().play();
        stream().appendBytes(videotest::head(file));
        // No turn of the clock between the append and this seek. Advancing here would give the
        // decoders a chance to take the headers first, and the case would no longer be the one
        // tested.
        stream().seek(2.5);
        m_clock->advance();
        stream().appendAction(VideoStream::AppendAction::ResetSeek);
        const qsizetype key = videotest::firstKeyAt(file, 2000);
        const QByteArray tail = videotest::tagRange(file, key, videotest::tags(file).size());
        stream().appendBytes(tail);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        QCOMPARE(m_presented, videotest::reference(videotest::head(file) + tail).videoPts);
    }

    void playsTheWayTheLivePlayerFeedsIt() {
        const QByteArray first = flv(options(4, true, true));
        const QByteArray second = flv(options(2, true, true, QSize(96, 64)));
        stream().setBufferTime(1.0);
        stream().setBufferTimeMax(3.0);
        stream().play();
        // The head piece: header and sequence headers only, played out at once.
        stream().appendBytes(videotest::head(first));
        // Ends a sequence that holds no samples, which gives bufferEmpty without a bufferFull, as
        // the expected list shows.
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        run(500);
        stream().seek(1);
        QVERIFY(runUntil(QStringLiteral("seekDone 1")));
        run(500);
        stream().appendAction(VideoStream::AppendAction::ResetSeek);
        // One-second pieces, coming in real time.
        for (int piece = 0; piece < 4; ++piece) {
            // Each piece is one second of media, followed by one second of clock. What comes in
            // matches what is played, so the reading stays under the 3 second maximum and catching
            // up has no cause to drop frames; framesSkipped confirms it at the end.
            stream().appendBytes(videotest::tagRange(first, videotest::firstTagAt(first, piece * 1000),
                                                     videotest::firstTagAt(first, (piece + 1) * 1000)));
            run(1000);
            QVERIFY2(stream().bufferLength() < 2.5, qPrintable(QString::number(stream().bufferLength())));
        }
        // A header piece in mid-stream: drain, ResetBegin, the new stream.
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        // The second bufferEmpty, as the header piece already gave the first.
        QVERIFY(runUntil(QStringLiteral("bufferEmpty"), 2));
        stream().appendAction(VideoStream::AppendAction::ResetBegin);
        appendInChunks(stream(), second, 20000);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty"), 3));
        // One bufferFull for each of the two streams shows that playing did not run dry between
        // the one-second pieces.
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferEmpty", "seekStarted", "seekDone 1",
                                            "bufferFull", "videoSizeChanged", "bufferEmpty", "bufferFull",
                                            "videoSizeChanged", "bufferEmpty"}));
        QCOMPARE(m_presented, videotest::reference(first).videoPts + videotest::reference(second).videoPts);
        QCOMPARE(stream().framesSkipped(), qint64(0));
    }

    void catchUpKeepsALiveBufferNearBufferTime_data() {
        QTest::addColumn<double>("bufferTimeMax");
        QTest::addColumn<double>("least");
        QTest::addColumn<double>("most");
        // Key frames every half second: catching up lands between bufferTime and half a second more.
        QTest::newRow("maximum 2 s") << 2.0 << 1.0 << 1.5;
        // A maximum of 0 switches catching up off. About 7.8 seconds then stay buffered: eight in
        // the file, less the 0.2 played before the burst.
        QTest::newRow("no maximum") << 0.0 << 5.0 << 8.0;
    }
    void catchUpKeepsALiveBufferNearBufferTime() {
        QFETCH(double, bufferTimeMax);
        QFETCH(double, least);
        QFETCH(double, most);
        const QByteArray file = flv(options(8, true, true, QSize(160, 96), 0.5));
        stream().setBufferTime(1.0);
        stream().setBufferTimeMax(bufferTimeMax);
        stream().play();
        // Tag index at 1.5 seconds: enough to pass the 1 second bufferTime and start playing
        // before the burst arrives.
        const qsizetype split = videotest::firstTagAt(file, 1500);
        stream().appendBytes(file.left(videotest::tags(file)[split].offset));
        run(200);
        QCOMPARE(m_log->names.count("bufferFull"), 1);
        // A burst of seven seconds comes in at once.
        stream().appendBytes(videotest::tagRange(file, split, videotest::tags(file).size()));
        // Read before the clock moves, so the whole burst is still there. Catching up happens on
        // the stream's turn, not inside appendBytes.
        QVERIFY(stream().bufferLength() > 6.0);
        // A single 10 ms step has to be enough to bring the buffer down; playing alone would take
        // off only 0.01 seconds.
        run(kStepMs);
        const double buffered = stream().bufferLength();
        QVERIFY2(buffered >= least && buffered <= most, qPrintable(QString::number(buffered)));
        // Playback goes on from there, in order, to the end.
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        // Catching up may leave frames out but must not go back: times keep rising, and the last
        // frame of the file is still reached.
        QVERIFY(std::is_sorted(m_presented.begin(), m_presented.end()));
        QCOMPARE(m_presented.last(), videotest::reference(file).videoPts.last());
        QCOMPARE(m_log->names.count("streamFailed"), 0);
    }

    // A source that skipped some media: the timestamps jump forward inside one stream. Playback goes
    // on from the next tag at once, without running dry at the jump.
    void playsOnAcrossAForwardJump_data() {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::newRow("video and sound") << true << true;
        QTest::newRow("video only") << true << false;
        QTest::newRow("sound only") << false << true;
    }
    void playsOnAcrossAForwardJump() {
        QFETCH(bool, video);
        QFETCH(bool, audio);
        const QByteArray file = flv(options(6, video, audio));
        // With video, both edges of the cut lie on key frames, so the part after the jump decodes
        // without the missing pictures. Sound alone has no such need and is cut at any tag.
        const qsizetype cut = video ? videotest::firstKeyAt(file, 2000) : videotest::firstTagAt(file, 2000);
        const qsizetype resume =
            video ? videotest::firstKeyAt(file, 4000) : videotest::firstTagAt(file, 4000);
        const qsizetype all = videotest::tags(file).size();
        // Seconds 0 to 2 followed directly by 4 to 6, with timestamps left as they were: four
        // seconds of media spanning six.
        const QByteArray skipped = videotest::head(file) +
                                   videotest::tagRange(file, videotest::firstTagAt(file, 0), cut) +
                                   videotest::tagRange(file, resume, all);
        stream().setBufferTime(1.0);
        stream().play();
        stream().appendBytes(skipped);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        const qint64 startedAt = m_clock->elapsedMs();
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        // About four seconds of media play in about four seconds, not six.
        QVERIFY2(m_clock->elapsedMs() - startedAt < 4600,
                 qPrintable(QString::number(m_clock->elapsedMs() - startedAt)));
        // A single bufferFull and bufferEmpty mean that the jump was not taken for the end of the
        // buffered media.
        QCOMPARE(m_log->names.count(QStringLiteral("bufferEmpty")), 1);
        QCOMPARE(m_log->names.count(QStringLiteral("bufferFull")), 1);
        if (video) {
            QCOMPARE(m_presented, videotest::reference(skipped).videoPts);
        } else {
            QVERIFY(stream().soundBlocksPlayed() > 0);
        }
    }

    void audioOnlyPlaysOnItsClock() {
        const QByteArray file = flv(options(2, false, true));
        const videotest::Reference expected = videotest::reference(file);
        stream().play();
        stream().appendBytes(file);
        m_clock->advance();
        run(1000);
        QCOMPARE(stream().time(), 1.0);
        const qint64 heard = stream().soundBlocksPlayed();
        // 44,100 / 1024 is about 43 blocks a second; the bounds leave a few for blocks that
        // straddle the mark.
        QVERIFY2(heard > 40 && heard < 48, qPrintable(QString::number(heard))); // 1024 samples at 44.1 kHz
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "bufferEmpty"}));
        QCOMPARE(stream().soundBlocksPlayed(), qint64(expected.audioPackets));
        QCOMPARE(stream().framesPresented(), qint64(0));
        QCOMPARE(stream().videoWidth(), 0);
        QVERIFY(stream().time() > 1.9);
        // A headless connection opens no sound device, so it is the manual clock that paces the
        // blocks.
        QVERIFY(!stream().hasSoundDevice());
    }

    void pauseHoldsTheClock() {
        const QByteArray file = flv(options(3, true, true));
        stream().play();
        stream().appendBytes(file);
        run(500);
        stream().pause();
        QVERIFY(stream().isPaused());
        const double at = stream().time();
        const qint64 frames = stream().framesPresented();
        run(1000);
        QCOMPARE(stream().time(), at);
        QCOMPARE(stream().framesPresented(), frames);
        stream().resume();
        run(500);
        // Had the paused second been counted, this would read 1.5 seconds more than at the pause.
        QCOMPARE(stream().time(), at + 0.5);
        QVERIFY(stream().framesPresented() > frames);
    }

    void readingsWhilePlaying() {
        const QByteArray file = flv(options(3, true, true));
        stream().play();
        stream().appendBytes(file);
        run(2000);
        QCOMPARE(stream().currentFps(), 25.0);
        // Bytes of the samples played in the last second.
        const QList<videotest::Tag> tags = videotest::tags(file);
        // The play position of 2 seconds expressed in the file's own timestamps, to compare with
        // the tags.
        const qint64 playhead = firstSampleTime(file) + 2000;
        qint64 bytes = 0;
        // Adds up the samples after playhead - 1000 up to and including playhead, so a sample on
        // the edge belongs to one window only. Script tags (type 18) and sequence headers are not
        // played and do not count. The 15 taken off are FLV's 11-byte tag header and 4-byte
        // trailing size: a tag of 1015 bytes holds 1000.
        for (const videotest::Tag& tag : tags)
            if (tag.timestamp > playhead - 1000 && tag.timestamp <= playhead && tag.type != 18 &&
                !tag.sequenceHeader)
                bytes += tag.size - 15;
        QVERIFY2(qAbs(stream().playbackBytesPerSecond() - bytes) < bytes * 0.1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(stream().playbackBytesPerSecond()).arg(bytes)));
        stream().pause();
        // Longer than the one-second window, so that the frames shown before the pause have all
        // left it and the rate falls to 0.
        run(1500);
        QCOMPARE(stream().currentFps(), 0.0);
    }

    void settings() {
        stream().setVolume(1.5);
        QCOMPARE(stream().volume(), 1.0);
        stream().setVolume(0.25);
        QCOMPARE(stream().volume(), 0.25);
        stream().setVolume(-1);
        QCOMPARE(stream().volume(), 0.0);
        stream().setBufferTime(-2);
        QCOMPARE(stream().bufferTime(), 0.0);
        stream().setBufferTimeMax(4);
        QCOMPARE(stream().bufferTimeMax(), 4.0);
        stream().setInBufferSeek(false);
        QVERIFY(!stream().inBufferSeek());
    }

    void badBytesNeverCrash_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Outcome>("outcome");
        const QByteArray file = flv(options(3, true, true));
        const QList<videotest::Tag> tags = videotest::tags(file);
        // Damage is placed at 1.5 seconds, leaving good media on either side of it.
        const videotest::Tag middle = tags[videotest::firstTagAt(file, 1500)];

        QTest::newRow("not FLV at all") << videotest::randomBytes(50000, 1) << Outcome::Fails;
        QTest::newRow("garbage between tags")
            << file.left(middle.offset) + videotest::randomBytes(5000, 2) + file.mid(middle.offset)
            << Outcome::PlaysOn;
        QTest::newRow("garbage inside a tag")
            << file.left(middle.offset + 20) + videotest::randomBytes(3000, 3) + file.mid(middle.offset + 20)
            << Outcome::PlaysOn;
        // The header still promises the full length, but only 40 bytes of the tag are left, so
        // taking it at its word would swallow the start of the next tag.
        QTest::newRow("a tag cut short")
            << file.left(middle.offset + 40) + file.mid(middle.end()) << Outcome::PlaysOn;
        QByteArray impossible = file;
        // The three bytes after the tag type are its data size, highest byte first. All set, they
        // claim 16,777,215 bytes, far more than the file holds.
        impossible[middle.offset + 1] = impossible[middle.offset + 2] = impossible[middle.offset + 3] =
            char(0xFF);
        QTest::newRow("impossible tag size") << impossible << Outcome::PlaysOn;

        QByteArray undecodable = file;
        // Noise replaces only the coded picture. The 11-byte tag header, the 5 bytes before the
        // picture and the 4-byte trailing size stay, which is why 20 is taken off: the container
        // remains valid and only the decoder meets the damage.
        for (const videotest::Tag& tag : tags)
            if (tag.type == 9 && !tag.sequenceHeader && tag.timestamp >= 1000 && tag.timestamp < 1400)
                undecodable.replace(tag.offset + 16, tag.size - 20, videotest::randomBytes(tag.size - 20, 4));
        QTest::newRow("samples that do not decode") << undecodable << Outcome::PlaysOn;

        QByteArray sound = file;
        // The same for sound, whose data has 2 bytes in front instead of 5: 11 + 2 = 13 to skip,
        // and 17 with the trailing size.
        for (const videotest::Tag& tag : tags)
            if (tag.type == 8 && !tag.sequenceHeader && tag.timestamp >= 1000 && tag.timestamp < 1400)
                sound.replace(tag.offset + 13, tag.size - 17, videotest::randomBytes(tag.size - 17, 5));
        QTest::newRow("sound samples that do not decode") << sound << Outcome::PlaysOn;

        // Structurally a configuration record, but its SPS is noise: what the decoder makes of it
        // (nothing, or a few tiny pictures) is up to it.
        QByteArray badConfig = file;
        QByteArray brokenConfig = file;
        for (const videotest::Tag& tag : tags) {
            if (tag.type != 9 || !tag.sequenceHeader)
                continue;
            // Start of the AVC configuration record, behind the tag header and the 5 video bytes.
            // Bytes 6 and 7 of the record are the SPS length, byte 8 is the SPS's own header byte,
            // and its content starts at 9.
            const qsizetype record = tag.offset + 11 + 5;
            const int spsLength = (uchar(file[record + 6]) << 8) | uchar(file[record + 7]);
            // Byte 8 is kept, so the unit still says it is an SPS, and the length does not change.
            // Only its content is spoiled.
            badConfig.replace(record + 9, spsLength - 1, QByteArray(spsLength - 1, char(0xFF)));
            // As the high byte, 0x7F makes the length at least 32,512.
            brokenConfig[record + 6] = char(0x7F); // an SPS length past the record's end
        }
        QTest::newRow("a sequence header that configures no decoder") << badConfig << Outcome::Ends;
        // A record that is not one at all is passed over: the sound plays on, without pictures.
        QTest::newRow("a sequence header that is not one") << brokenConfig << Outcome::PlaysWithoutPictures;

        QByteArray badSoundConfig = file;
        // Unlike a broken video record, which lets the sound play on, a sound configuration that
        // no decoder accepts is expected to fail the stream.
        for (const videotest::Tag& tag : tags)
            if (tag.type == 8 && tag.sequenceHeader)
                badSoundConfig.replace(tag.offset + 13, tag.size - 17, QByteArray(tag.size - 17, char(0xFF)));
        QTest::newRow("an audio sequence header that configures no decoder")
            << badSoundConfig << Outcome::Fails;

        // 2 << 20 is 2,097,152 bytes. The stream gets past 5000 bytes of noise in the row above
        // but has to give up on this much.
        QTest::newRow("two megabytes of garbage")
            << file.left(middle.offset) + videotest::randomBytes(2 << 20, 6) + file.mid(middle.offset)
            << Outcome::Fails;
    }
    void badBytesNeverCrash() {
        QFETCH(QByteArray, bytes);
        QFETCH(Outcome, outcome);
        stream().play();
        appendInChunks(stream(), bytes, 4096);
        stream().appendAction(VideoStream::AppendAction::EndSequence);
        // At most 2000 steps of 10 ms, 20 seconds of clock. Either way of ending will do here;
        // which one was right is checked by outcome below.
        for (int i = 0;
             i < 2000 && !m_log->names.contains("bufferEmpty") && !m_log->names.contains("streamFailed"); ++i)
            run(kStepMs);
        QVERIFY(m_log->names.contains("bufferEmpty") || m_log->names.contains("streamFailed"));
        QVERIFY(std::is_sorted(m_presented.begin(), m_presented.end()));
        switch (outcome) {
        case Outcome::Fails: {
            QVERIFY(m_log->names.contains("streamFailed"));
            QVERIFY(!stream().failure().isEmpty());
            // A failed stream takes nothing more until play starts it over.
            const QStringList reported = m_log->names;
            const qint64 shown = stream().framesPresented();
            // Good bytes on purpose: they must be ignored because the stream has failed, not
            // because they are bad.
            stream().appendBytes(flv(options(1, true, true)));
            run(1000);
            QCOMPARE(m_log->names, reported);
            QCOMPARE(stream().framesPresented(), shown);
            stream().play();
            stream().appendBytes(flv(options(1, true, true)));
            stream().appendAction(VideoStream::AppendAction::EndSequence);
            QVERIFY(runUntil(QStringLiteral("bufferEmpty")));
            // The count of frames carries on across the restart, so the one-second file adds its
            // 25 to those shown before.
            QCOMPARE(stream().framesPresented(), shown + 25);
            break;
        }
        case Outcome::PlaysOn:
        case Outcome::PlaysWithoutPictures:
            QVERIFY(!m_log->names.contains("streamFailed"));
            QVERIFY(stream().failure().isEmpty());
            // About one second of sound at some 43 blocks a second. Asking for more than 25
            // pictures likewise takes the check past the first second, where the undecodable
            // samples begin.
            QVERIFY(stream().soundBlocksPlayed() > 40);
            if (outcome == Outcome::PlaysOn)
                QVERIFY(stream().framesPresented() > 25);
            else
                QCOMPARE(stream().framesPresented(), qint64(0));
            break;
        // What the decoder makes of a noisy SPS is not fixed, so only the checks above apply: the
        // stream finishes and its frames stay in order.
        case Outcome::Ends:
            break;
        }
    }

    void misuseIsReportedNotFatal() {
        // Bytes given before play() are a misuse: one errorReport comes on the next turn, and
        // nothing else.
        stream().appendBytes("FLV");
        m_clock->advance();
        QCOMPARE(m_log->names, QStringList{"errorReport"});

        // A stream on a connection that is not open reports an error and does nothing.
        VideoConnection closed;
        // Declared after the connection it points to, so it is destroyed first.
        VideoStream orphan(&closed);
        QSignalSpy errors(&orphan, &VideoStream::errorReport);
        orphan.play();
        orphan.appendBytes(flv(options(1, true, false)));
        m_clock->advance(100);
        // One report for the two calls, not one for each.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(orphan.framesPresented(), qint64(0));
    }

    void closeDropsWhatIsPending() {
        stream().play();
        stream().appendBytes(flv(options(1, true, true)));
        // Closed before the clock has turned, so even the pending playStarted has to be dropped
        // along with the bytes.
        stream().close();
        m_clock->advance(1000);
        QVERIFY(m_log->names.isEmpty());
        // Closing is final: play() starts nothing here, whereas it does revive a stream that has
        // failed.
        stream().play();
        m_clock->advance();
        QVERIFY(m_log->names.isEmpty());
    }

    void closingTheConnectionClosesItsStreams() {
        stream().play();
        // Lets playStarted through first, so the log shows that nothing follows once the
        // connection is closed, not even an error for the append.
        m_clock->advance();
        m_connection->close();
        stream().appendBytes(flv(options(1, true, true)));
        m_clock->advance(1000);
        QCOMPARE(m_log->names, QStringList{"playStarted"});
        QVERIFY(!m_connection->isConnected());
    }

    void connectionReportsConnectedOnALaterTurn() {
        VideoConnection connection;
        QSignalSpy connected(&connection, &VideoConnection::connected);
        connection.connect();
        // Connecting is not finished inside the call, so a handler attached just after connect()
        // still hears the signal.
        QCOMPARE(connected.size(), 0);
        QVERIFY(!connection.isConnected());
        m_clock->advance();
        QCOMPARE(connected.size(), 1);
        QVERIFY(connection.isConnected());
        connection.connect(); // already open
        m_clock->advance();
        QCOMPARE(connected.size(), 1);
        // Closed before the connection came through: it never does.
        VideoConnection abandoned;
        QSignalSpy never(&abandoned, &VideoConnection::connected);
        abandoned.connect();
        // Closing withdraws the connect still under way, so no late signal reaches an owner that
        // has already given it up.
        abandoned.close();
        m_clock->advance();
        QCOMPARE(never.size(), 0);
    }
};

// Runs under a QCoreApplication with no GUI, so no display is needed. The include below is there
// because a Q_OBJECT class defined in a .cpp file needs its moc output compiled in with it.
QTEST_GUILESS_MAIN(TestVideoStream)
#include "tst_videostream.moc"
