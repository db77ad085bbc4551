// What the content servers serve plays: a live channel's header piece and 30 seconds of its pieces (across
// the join of its media loop), converted by the client's converter, make an FLV that FFmpeg decodes
// without an error; the same for the FLV channels' payloads, for an on-demand MP4 medium's pieces in
// order, and for the FLV model's pieces joined after their marker byte.
#include "MediaProbe.h"
#include "communication/Conteudo.h"
#include "content_demo.h"
#include "content_pieces.h"
#include "tv/player/midia/MidiaPieceName.h"
#include "tv/util/flv/FLVConverter.h"

#include <QTest>
#include <memory>

using Kind = LivePieceName::Kind;

// The tests fetch pieces as a player would, join them into one FLV in memory and let MediaProbe
// decode it. The exact frame counts matter as much as the absence of errors, since a lost piece
// could still leave a stream that decodes.
class TestContentConversion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void liveChannelPlays_data();
    void liveChannelPlays();
    void mp4MediumPlays();
    void flvMediumPlays_data();
    void flvMediumPlays();

private:
    QDomElement descriptor(const QString& cd_midia);
    std::unique_ptr<ContentDemo> m_demo;
};

void TestContentConversion::initTestCase() {
    m_demo = std::make_unique<ContentDemo>();
    QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
}

// The rows take the same 30 seconds whatever the piece length: 6 pieces of 5 s, 3 of 10 s or 10 of
// 3 s. firstIndex counts data pieces from 0, so index 10 at 5 s starts at 50 s. Keep the product
// at 30 when changing a row, because the expected frame counts are fixed.
void TestContentConversion::liveChannelPlays_data() {
    QTest::addColumn<int>("canal");
    QTest::addColumn<int>("firstIndex");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("video");
    // Data pieces of the previous programme whose media run from 50 or 60 s to 80 or 90 s: past the
    // 64-second loop's end, where it starts over.
    QTest::newRow("101 MP4, 5 s pieces") << 101 << 10 << 6 << true;
    QTest::newRow("102 open channel, 10 s pieces") << 102 << 5 << 3 << true;
    QTest::newRow("103 closed channel, 3 s pieces") << 103 << 20 << 10 << true;
    QTest::newRow("104 audio only") << 104 << 20 << 10 << false;
}

void TestContentConversion::liveChannelPlays() {
    QFETCH(int, canal);
    QFETCH(int, firstIndex);
    QFETCH(int, count);
    QFETCH(bool, video);
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, canal);
    const int perProgramme = m_demo->channel(canal).value("piecesPerProgramme").toInt();
    // A programme uses one number for its header piece and perProgramme numbers for its data, so
    // this steps back to the header of the previous programme, whose pieces are all out already.
    // With 12 data pieces and a head piece of 100, the header is 87 and the data are 88 to 99.
    const qint32 header = live.headPiece - (perProgramme + 1);
    // The header piece goes first because the data pieces cannot be decoded without it. Data piece
    // 0 is header + 1, so index 10 is header + 11.
    QList<qint32> pieces{header};
    for (int i = 0; i < count; ++i)
        pieces.append(header + 1 + firstIndex + i);
    // One converter serves the whole run and must get the pieces in order: it keeps the header's
    // information and its clock from one piece to the next.
    FLVConverter converter;
    QByteArray flv;
    QByteArray mp4;
    for (const qint32 piece : pieces) {
        const auto fetch = ContentDemo::get(
            ContentPieces::liveUrl(live.servers.at(1), live.kind, live.randomStartId, canal, piece));
        QCOMPARE(fetch.status, 200);
        // Only the MP4 kind needs converting. The payloads of the other kinds are FLV already and
        // just have to be unwrapped and joined.
        if (live.kind == Kind::Mp4) {
            ByteBuffer buffer(fetch.body);
            flv += converter.convert(buffer).toByteArray();
            mp4 += fetch.body;
        } else {
            const auto wrapped = ContentPieces::readWrapped(fetch.body, live.kind);
            QVERIFY(wrapped);
            QCOMPARE(wrapped->isHeader, piece == header);
            flv += wrapped->payload;
        }
    }
    const MediaProbe probe = MediaProbe::read(flv, "flv");
    QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join("; ")));
    QVERIFY(probe.timestampsNonDecreasing);
    // 30 seconds at 25 frames a second.
    QCOMPARE(probe.videoFrames, video ? 750 : 0);
    // 30 s of 48 kHz sound in frames of 1024 samples: 1406.25.
    QVERIFY2(qAbs(probe.audioFrames - 1406) <= 2, qPrintable(QString::number(probe.audioFrames)));
    // Sound and picture must end together; an audio-only channel has no last picture to compare.
    if (video)
        QVERIFY(qAbs(probe.lastVideoMs - probe.lastAudioMs) < 100);
    if (live.kind == Kind::Mp4) {
        // The pieces as served are one fragmented MP4 stream too: renumbered, their decode times
        // running on across the loop's join.
        const MediaProbe raw = MediaProbe::read(mp4, "mp4");
        QVERIFY2(raw.errors.isEmpty(), qPrintable(raw.errors.join("; ")));
        QVERIFY(raw.timestampsNonDecreasing);
        QCOMPARE(raw.videoFrames, 750);
        // Its clock counts from the programme's start; the converter's from the first piece played.
        const qint64 shift = raw.lastVideoMs - probe.lastVideoMs - qint64(firstIndex) * 5000;
        // The factor 5000 is the piece length of channel 101 in milliseconds, so firstIndex 10
        // accounts for 50000 ms between the two clocks. The 80 ms allowed are two frames at 25
        // frames a second.
        QVERIFY2(qAbs(shift) <= 80, qPrintable(QString::number(shift)));
    }
}

// Gives a null element when the call fails, so callers test isNull() before they read attributes.
// Capturing by reference is fine because the answer is back before this returns.
QDomElement TestContentConversion::descriptor(const QString& cd_midia) {
    const auto answer =
        m_demo->call([&](auto done, auto owner) { return Conteudo::selectMidia(cd_midia, done, owner); });
    return answer.success ? answer.body.firstChildElement("midia") : QDomElement();
}

namespace {
QString firstServer(const QDomElement& stream) {
    return stream.firstChildElement("config").firstChildElement("servidor").attribute("url");
}
} // namespace

void TestContentConversion::mp4MediumPlays() {
    const QDomElement midia = descriptor(QStringLiteral("201"));
    QVERIFY(!midia.isNull());
    QCOMPARE(midia.attribute("isMp4"), QStringLiteral("true"));
    const QDomElement stream = midia.firstChildElement("stream");
    QVERIFY(stream.nextSiblingElement("stream").isNull());
    const qint64 fileNumber = stream.attribute("filenumber").toLongLong();
    FLVConverter converter;
    QByteArray flv;
    // Both totals start at 0 and grow by each piece's size and duration. Comparing them with the
    // next piece's start and time rules out gaps and overlaps, and the comparison with the
    // stream's size after the loop rules out a missing tail.
    qint64 expectedStart = 0;
    qint64 expectedTime = 0;
    for (QDomElement piece = stream.firstChildElement("piece"); !piece.isNull();
         piece = piece.nextSiblingElement("piece")) {
        const qint64 start = piece.attribute("start").toLongLong();
        const qint64 size = piece.attribute("size").toLongLong();
        // Pieces follow each other in the file and in time.
        QCOMPARE(start, expectedStart);
        QCOMPARE(piece.attribute("time").toLongLong(), expectedTime);
        expectedStart = start + size;
        expectedTime += piece.attribute("duration").toLongLong();
        const auto fetch = ContentDemo::get(
            firstServer(stream) + '/' + MidiaPieceName::cryptRequestMp4(fileNumber, start, size) + ".swf");
        QCOMPARE(fetch.status, 200);
        // The request names a byte range, and the server must return exactly that many bytes, with
        // no marker byte as in the FLV model.
        QCOMPARE(fetch.body.size(), size);
        ByteBuffer buffer(fetch.body);
        flv += converter.convert(buffer).toByteArray();
    }
    QCOMPARE(expectedStart, stream.attribute("size").toLongLong());
    const MediaProbe probe = MediaProbe::read(flv, "flv");
    QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join("; ")));
    QVERIFY(probe.timestampsNonDecreasing);
    // duracao is in seconds, at 25 frames each.
    QCOMPARE(probe.videoFrames, midia.attribute("duracao").toInt() * 25);
    QVERIFY(probe.audioFrames > 0);
}

// The formats column is the number of stream elements the descriptor must hold.
void TestContentConversion::flvMediumPlays_data() {
    QTest::addColumn<QString>("cd_midia");
    QTest::addColumn<int>("formats");
    QTest::addColumn<bool>("video");
    QTest::newRow("202, two formats") << "202" << 2 << true;
    QTest::newRow("203, audio only") << "203" << 1 << false;
}

void TestContentConversion::flvMediumPlays() {
    QFETCH(QString, cd_midia);
    QFETCH(int, formats);
    QFETCH(bool, video);
    const QDomElement midia = descriptor(cd_midia);
    QVERIFY(!midia.isNull());
    QCOMPARE(midia.attribute("isMp4"), QStringLiteral("false"));
    int seen = 0;
    // seen grows in the loop's step, and the check after the loop fails if the descriptor has no
    // streams, a case in which nothing inside the loop would run.
    for (QDomElement stream = midia.firstChildElement("stream"); !stream.isNull();
         stream = stream.nextSiblingElement("stream"), ++seen) {
        QCOMPARE(stream.attribute("id_tipo"), video ? QStringLiteral("V") : QStringLiteral("A"));
        const qint64 fileNumber = stream.attribute("filenumber").toLongLong();
        const int pieces = stream.attribute("pieces").toInt();
        const qint64 pieceSize = stream.attribute("piecesize").toLongLong();
        QByteArray flv;
        for (int n = 0; n < pieces; ++n) {
            const auto fetch = ContentDemo::get(firstServer(stream) + '/' +
                                                MidiaPieceName::cryptRequestFlv(fileNumber, n) + ".swf");
            QCOMPARE(fetch.status, 200);
            QCOMPARE(quint8(fetch.body.at(0)), quint8(0xF1));
            // The marker byte does not count towards piecesize. A piece may be shorter, as the
            // last one usually is.
            QVERIFY(fetch.body.size() - 1 <= pieceSize);
            // Without the marker bytes the joined data is the FLV file itself, which the size
            // check and the seek positions below rely on.
            flv += fetch.body.mid(1);
        }
        QCOMPARE(flv.size(), stream.attribute("size").toLongLong());
        // Every seek point is a tag: a video key frame when there is video.
        for (QDomElement key = stream.firstChildElement("key"); !key.isNull();
             key = key.nextSiblingElement("key")) {
            // With a piecesize of 1000, piece 2 and skip 30 mean byte 2030 of the joined file.
            // This holds only while the pieces before the last are full.
            const qint64 at =
                key.attribute("piece").toLongLong() * pieceSize + key.attribute("skip").toLongLong();
            QCOMPARE(at, key.attribute("position").toLongLong());
            // The first byte of an FLV tag is its type: 9 for video, 8 for audio.
            QCOMPARE(quint8(flv.at(at)), video ? quint8(9) : quint8(8));
            // The tag header takes 11 bytes, so this reads the first byte of the video data, whose
            // upper four bits are the frame type. 1 is a key frame: 0x17 >> 4 gives 1.
            if (video)
                QCOMPARE(quint8(flv.at(at + 11)) >> 4, 1);
        }
        const MediaProbe probe = MediaProbe::read(flv, "flv");
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join("; ")));
        QCOMPARE(probe.videoFrames, video ? midia.attribute("duracao").toInt() * 25 : 0);
        QVERIFY(probe.audioFrames > 0);
    }
    QCOMPARE(seen, formats);
}

QTEST_GUILESS_MAIN(TestContentConversion)
#include "content_conversion.moc"
