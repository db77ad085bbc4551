// What the engine takes from FLV audio and video tags: AAC and H.264 configurations and samples, their
// times; everything else gives nothing.
#include "platform/video/FlvElementaryReader.h"

#include <QtTest>

// Checks FlvElementaryReader::read one hand-built tag at a time against a table of expected kinds,
// payloads and times. The helpers join a codec header written in hex to a payload, so an expected
// payload is what remains once that header is taken off. Each row is read twice: with the body
// filling its buffer, and with the same body inside a larger buffer. The metatype declarations let
// the tag and the kind travel through QTest columns and QFETCH.
Q_DECLARE_METATYPE(ElementaryUnit::Kind)
Q_DECLARE_METATYPE(FlvTagData)

namespace {
// An AVCDecoderConfigurationRecord with one 4-byte SPS and one 2-byte PPS.
const QByteArray kAvcConfig = QByteArray::fromHex("0164001effe100046764001e01000268eb");
// Two length-prefixed NAL units.
const QByteArray kAvcSample = QByteArray::fromHex("000000026588"
                                                  "00000003419a22");

// The body fills the whole buffer: offset 0, length equal to its size. inPiece later shifts this
// plain case.
FlvTagData tagOf(quint8 type, const QByteArray& body, qint64 timestamp) {
    return FlvTagData{type, timestamp, body, 0, body.size()};
}
// The header is hex text, the payload raw bytes. For AVC the header is five bytes: frame type and
// codec, packet type, then a signed 24-bit composition time.
FlvTagData video(const QByteArray& header, const QByteArray& payload, qint64 timestamp = 1000) {
    return tagOf(FlvTagData::Video, QByteArray::fromHex(header) + payload, timestamp);
}
FlvTagData audio(const QByteArray& header, const QByteArray& payload, qint64 timestamp = 1000) {
    return tagOf(FlvTagData::Audio, QByteArray::fromHex(header) + payload, timestamp);
}
// The same tag with its body in the middle of a larger piece, as the tag reader gives it.
FlvTagData inPiece(const FlvTagData& tag) {
    // The copied length stays right because the body keeps its size; just the buffer and the
    // offset change. The filler bytes 0x17 and 0xAF are themselves valid first bytes of AVC and
    // AAC bodies, so a reader that ignored the offset would see a plausible header.
    FlvTagData placed = tag;
    placed.buffer = QByteArray(7, char(0x17)) + tag.body() + QByteArray(9, char(0xAF));
    placed.offset = 7;
    return placed;
}
} // namespace

class TestFlvElementaryReader : public QObject {
    Q_OBJECT
private slots:
    // Rows of kind Nothing still fill the payload, pts and key columns because QTest needs a value
    // for each; readsTags does not compare them.
    void readsTags_data() {
        QTest::addColumn<FlvTagData>("tag");
        QTest::addColumn<ElementaryUnit::Kind>("kind");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<qint64>("pts");
        QTest::addColumn<bool>("key");
        using K = ElementaryUnit::Kind;
        const QByteArray asc = QByteArray::fromHex("1210");
        QTest::newRow("AAC sequence header")
            << audio("af00", asc) << K::AudioConfig << asc << qint64(1000) << true;
        QTest::newRow("AAC raw") << audio("af01", "abc") << K::AudioSample << QByteArray("abc")
                                 << qint64(1000) << true;
        // 0xac and 0xaf share the high nibble 10, which means AAC. The low four bits for rate,
        // sample size and channels must not change the result.
        QTest::newRow("AAC mono 8-bit flags")
            << audio("ac01", "abc") << K::AudioSample << QByteArray("abc") << qint64(1000) << true;
        QTest::newRow("MP3 is not played")
            << audio("2f", "abcd") << K::Nothing << QByteArray() << qint64(0) << false;
        QTest::newRow("AAC packet type 2")
            << audio("af02", "ab") << K::Nothing << QByteArray() << qint64(0) << false;
        QTest::newRow("AAC without data")
            << audio("af01", "") << K::Nothing << QByteArray() << qint64(0) << false;
        QTest::newRow("AVC sequence header")
            << video("1700000000", kAvcConfig) << K::VideoConfig << kAvcConfig << qint64(1000) << true;
        // 0x000050 is 80, so pts is 1000 + 80 = 1080 while dts stays 1000.
        QTest::newRow("AVC key frame, composition 80")
            << video("1701000050", kAvcSample) << K::VideoSample << kAvcSample << qint64(1080) << true;
        // 0xffffd8 is negative as a signed 24-bit number: 0xffffd8 - 0x1000000 = -40, so pts is
        // 960. The high nibble 2 marks an inter frame, hence key is false.
        QTest::newRow("AVC inter frame, composition -40")
            << video("2701ffffd8", kAvcSample) << K::VideoSample << kAvcSample << qint64(960) << false;
        QTest::newRow("AVC end of sequence")
            << video("1702000000", "") << K::Nothing << QByteArray() << qint64(0) << false;
        // Codec 7 and the NAL units look like ordinary AVC, but frame type 5 in the high nibble
        // has to rule the tag out.
        QTest::newRow("video info frame")
            << video("5700000000", kAvcSample) << K::Nothing << QByteArray() << qint64(0) << false;
        QTest::newRow("VP6 is not played")
            << video("14", "abcdef") << K::Nothing << QByteArray() << qint64(0) << false;
        // A writer may mark a coded frame as a sequence header: it is played as the frame it is.
        QTest::newRow("sequence header holding NAL units")
            << video("1700000000", kAvcSample) << K::VideoSample << kAvcSample << qint64(1000) << true;
        // As a configuration it announces one SPS of 0xff00 bytes with nothing behind it; as NAL
        // units its first length would be 0x0164001e, far past the end. Both readings fail, so
        // nothing comes out.
        QTest::newRow("sequence header that is neither")
            << video("1700000000", QByteArray::fromHex("0164001effe1ff00")) << K::Nothing << QByteArray()
            << qint64(0) << false;
        // The low five bits of 0xe0 give an SPS count of 0. The PPS that follows is complete, but
        // does not make the configuration usable.
        QTest::newRow("configuration without SPS")
            << video("1700000000", QByteArray::fromHex("0164001effe0010002aabb")) << K::Nothing
            << QByteArray() << qint64(0) << false;
        QTest::newRow("too short") << video("17", "") << K::Nothing << QByteArray() << qint64(0) << false;
        QTest::newRow("metadata") << tagOf(FlvTagData::Script, "onMetaData", 0) << K::Nothing << QByteArray()
                                  << qint64(0) << false;
    }
    void readsTags() {
        QFETCH(FlvTagData, tag);
        QFETCH(ElementaryUnit::Kind, kind);
        QFETCH(QByteArray, payload);
        QFETCH(qint64, pts);
        QFETCH(bool, key);
        for (const FlvTagData& given : {tag, inPiece(tag)}) {
            const ElementaryUnit unit = FlvElementaryReader::read(given);
            QCOMPARE(unit.kind, kind);
            if (kind == ElementaryUnit::Kind::Nothing)
                continue;
            QCOMPARE(unit.payload(), payload);
            // The raw pointer and size are checked beside payload(), since in the shifted tag a
            // pointer that missed the offset would show the filler.
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(unit.data()), unit.size()), payload);
            QCOMPARE(unit.dts, tag.timestamp);
            QCOMPARE(unit.pts, pts);
            QCOMPARE(unit.key, key);
        }
    }
};

QTEST_GUILESS_MAIN(TestFlvElementaryReader)
#include "tst_flvelementaryreader.moc"
