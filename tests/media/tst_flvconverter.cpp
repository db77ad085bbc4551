// The fragment-to-FLV converter on small built pieces: configuration tags from the movie box, one
// tag per sample with times rebuilt from durations, running times carried between pieces and
// restarted by a new movie box, frame types, composition offsets, and the pieces it refuses.
#include "Mp4Builder.h"
#include "tv/util/flv/FLVConverter.h"
#include "tv/util/mp4/boxes/SampleEntry.h"

#include <QtTest>

using namespace mp4;

namespace {
const QByteArray avcRecord = QByteArray::fromHex("0164001effe1000a6764001eacd940a02ff901000568ebecb22c");
const QByteArray aacConfig = QByteArray::fromHex("1210");
// Bits of the trun flags: 0x1 says a data offset is present, 0x100 a duration for each sample,
// 0x200 a size, 0x400 sample flags and 0x800 a composition offset. A field whose bit is missing
// has to come from defaults in tfhd or trex.
constexpr quint32 sizesOnly = 0x000201;
constexpr quint32 durationsAndSizes = 0x000301;
constexpr quint32 allFields = 0x000f01;

// What the FLV stream holds, tag by tag.
struct Tag {
    quint8 type = 0;
    quint32 timestamp = 0;
    // The bytes between the tag header and the payload: 5 for video (frame type and codec, packet
    // type, 3 bytes of composition offset), 2 for audio.
    QByteArray mediaHeader;
    QByteArray payload;
    qint32 composition = 0;
};

// Walks the tags from `from`, which is 13 when the stream begins with the FLV header and 0 for
// later pieces, which carry no header. The walk ends when fewer than the 11 bytes of a tag header
// are left.
QList<Tag> tagsOf(const QByteArray& flv, qsizetype from = 0) {
    QList<Tag> tags;
    qsizetype at = from;
    while (at + 11 <= flv.size()) {
        const auto* bytes = reinterpret_cast<const uchar*>(flv.constData()) + at;
        Tag tag;
        tag.type = bytes[0];
        const quint32 size = quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
        // FLV stores the low 24 bits of the time first and the top 8 bits in the byte after them,
        // hence the order 7, 4, 5, 6.
        tag.timestamp = quint32(bytes[7]) << 24 | quint32(bytes[4]) << 16 | quint32(bytes[5]) << 8 | bytes[6];
        const int headerSize = tag.type == 9 ? 5 : 2;
        tag.mediaHeader = flv.mid(at + 11, headerSize);
        tag.payload = flv.mid(at + 11 + headerSize, size - headerSize);
        // The composition offset is a signed 24-bit number. It is put in the top three bytes of a
        // 32-bit integer and shifted back down, which carries the sign along: ffffdf becomes
        // ffffdf00 and then -33.
        if (tag.type == 9)
            tag.composition =
                qint32(quint32(bytes[13]) << 24 | quint32(bytes[14]) << 16 | quint32(bytes[15]) << 8) >> 8;
        tags.append(tag);
        // 11 bytes of tag header, the body, and the 4-byte tag size that follows each tag.
        at += 11 + size + 4;
    }
    return tags;
}

// Track 1 is video and track 2 audio. With the defaults a video sample lasts 3000 / 90000 s, or
// 33.33 ms, and an audio sample 1024 / 44100 s, or 23.22 ms; the expected times below come from
// these two numbers.
QByteArray initPiece(quint32 videoTimescale = 90000, quint32 videoDefault = 3000) {
    return box("ftyp", "isom") + moov({trak(1, "vide", videoTimescale, avc1(avcRecord)),
                                       trak(2, "soun", 44100, mp4a(aacConfig, 2, 16))},
                                      {trex(1, videoDefault), trex(2, 1024)});
}

// A fragment piece: moof with the given track fragments, then an mdat with `media`. Data offsets
// in the runs are filled in from the moof's size (counting from the moof's first byte).
QByteArray fragmentPiece(const QList<std::pair<QByteArray, QList<std::pair<quint32, QList<Sample>>>>>& trafs,
                         const QByteArray& media) {
    // Build once to learn the moof size (data offsets do not change it), then with the offsets.
    const auto build = [&](qint32 moofSize) {
        QList<QByteArray> trafBoxes;
        // The 8 bytes are the header of the mdat box, which lies between the end of the moof and
        // the first media byte.
        qint32 offset = moofSize + 8;
        for (const auto& [header, runs] : trafs) {
            QList<QByteArray> truns;
            for (const auto& [flags, samples] : runs) {
                truns.append(trun(flags, offset, samples));
                // Each run starts where the one before it ended, across track fragments too.
                // `media` must therefore hold the samples in exactly the order in which the runs
                // list them.
                for (const Sample& s : samples)
                    offset += qint32(s.size);
            }
            trafBoxes.append(traf(header, truns));
        }
        return moof(trafBoxes);
    };
    const QByteArray moofBox = build(build(0).size());
    return moofBox + box("mdat", media);
}

// Every call wraps its piece in a fresh buffer at position 0, so whatever carries over from one
// piece to the next is held by the converter.
QByteArray convert(FLVConverter& converter, const QByteArray& piece) {
    ByteBuffer buffer(piece);
    return converter.convert(buffer).toByteArray();
}

QList<quint32> timestamps(const QList<Tag>& tags) {
    QList<quint32> times;
    for (const Tag& tag : tags)
        times.append(tag.timestamp);
    return times;
}

const QByteArray idrSample = nal(QByteArray::fromHex("65888400"));
// After the NAL header byte 41, the byte 98 is 1 00110 00 in bits: the code 1 gives first_mb 0 and
// 00110 gives 6 - 1 = 5, a P slice. In bSlice, 9c holds 00111 instead, giving 6, a B slice.
const QByteArray pSlice = nal(QByteArray::fromHex("41980000")); // first_mb 0, slice_type 5
const QByteArray bSlice = nal(QByteArray::fromHex("419c0000")); // first_mb 0, slice_type 6
} // namespace

// Each test feeds one FLVConverter a movie piece and then fragment pieces, and reads the output
// back with tagsOf. The order matters: the movie box supplies the tracks, time scales and default
// durations that fragments are read against, and the converter keeps a running time for each track
// between calls. A new converter in every test keeps those times from leaking into the next one.
class TestFlvConverter : public QObject {
    Q_OBJECT
private slots:
    void movieBox_headerAndConfigurationTags();
    void mediaData_timesFromDurations();
    void mediaData_runningTimeCarriesToTheNextPiece();
    void movieBox_restartsTheRunningTimes();
    void defaultDurations_data();
    void defaultDurations();
    void frameTypes_data();
    void frameTypes();
    void compositionOffsets_data();
    void compositionOffsets();
    void trackFragments_goOutOneAfterTheOther();
    void baseDataOffset_isAddedToTheRunOffset();
    void unknownTrack_producesNothing();
    void skipOnlyPiece_yieldsNoBytes();
    void mediaData_readAgainstThePreviousPiecesFragment();
    void incompleteLastBox_isIgnored();
    void refusedPieces_data();
    void refusedPieces();
};

void TestFlvConverter::movieBox_headerAndConfigurationTags() {
    FLVConverter converter;
    const QByteArray flv = convert(converter, initPiece());
    // 9 bytes of FLV header, whose flag byte 05 announces audio and video, then a 4-byte previous
    // tag size of 0. That makes the 13 bytes skipped in the next step.
    QCOMPARE(flv.left(13), QByteArray::fromHex("464c5601010000000900000000"));
    const QList<Tag> tags = tagsOf(flv, 13);
    QCOMPARE(tags.size(), 2);
    QCOMPARE(tags.at(0).type, quint8(9));
    // 17 is a key frame in AVC, and the packet type 00 after it marks a configuration record
    // rather than pictures. In the audio tag, af is followed by the same kind of 00.
    QCOMPARE(tags.at(0).mediaHeader, QByteArray::fromHex("1700000000"));
    QCOMPARE(tags.at(0).payload, avcRecord);
    QCOMPARE(tags.at(1).type, quint8(8));
    QCOMPARE(tags.at(1).mediaHeader, QByteArray::fromHex("af00"));
    QCOMPARE(tags.at(1).payload, aacConfig);
    QCOMPARE(timestamps(tags), QList<quint32>({0, 0}));
    QCOMPARE(converter.trackByType("vide")->trackId, 1u);
    QCOMPARE(converter.trackById(2)->type, QByteArray("soun"));
    QCOMPARE(converter.trackById(2)->defaultSampleDuration, 1024u);
}

void TestFlvConverter::mediaData_timesFromDurations() {
    FLVConverter converter;
    convert(converter, initPiece());
    const QList<Sample> samples = {{3000, 8, 0, 0}, {3000, 8, 0, 0}, {3000, 8, 0, 0}};
    const QByteArray media = idrSample + pSlice + bSlice;
    const QList<Tag> tags =
        tagsOf(convert(converter, fragmentPiece({{tfhd(1), {{durationsAndSizes, samples}}}}, media)));
    // A duration is added before its tag is stamped, so the first sample is at 33 and not at 0.
    // The sum keeps its fraction and is cut only for the tag: 33.33, 66.67, 100. Adding up whole
    // milliseconds would end at 99.
    QCOMPARE(timestamps(tags), QList<quint32>({33, 66, 100}));
    QCOMPARE(tags.at(0).payload, idrSample);
    QCOMPARE(tags.at(2).payload, bSlice);
    QCOMPARE(converter.trackById(1)->lastTimeStamp, 100.0);
}

void TestFlvConverter::mediaData_runningTimeCarriesToTheNextPiece() {
    FLVConverter converter;
    convert(converter, initPiece());
    const QList<Sample> video = {{3000, 8}, {3000, 8}, {3000, 8}};
    const QList<Sample> audio = {{1024, 2}, {1024, 2}};
    const QByteArray piece =
        fragmentPiece({{tfhd(1), {{durationsAndSizes, video}}}, {tfhd(2), {{durationsAndSizes, audio}}}},
                      idrSample + pSlice + pSlice + "aabb");
    convert(converter, piece);
    const QList<Tag> second = tagsOf(convert(converter, piece));
    // 100 ms + 33.3, 66.6, 100; audio 46.44 ms + 23.2, 46.4.
    QCOMPARE(timestamps(second), QList<quint32>({133, 166, 200, 69, 92}));
    // The tag times alone would not show a lost fraction: carrying 46 instead of 46.44 into the
    // second piece still gives 69 and 92. The kept value, 92.88 after four samples, does.
    QCOMPARE(converter.trackById(2)->lastTimeStamp, 4 * 1024 * 1000.0 / 44100);
}

void TestFlvConverter::movieBox_restartsTheRunningTimes() {
    FLVConverter converter;
    convert(converter, initPiece());
    const QByteArray piece =
        fragmentPiece({{tfhd(1), {{durationsAndSizes, {{3000, 8}, {3000, 8}}}}}}, idrSample + pSlice);
    convert(converter, piece);
    // The first piece ended at 66.67 ms, so this one goes on with 100 and 133.33.
    QCOMPARE(timestamps(tagsOf(convert(converter, piece))), QList<quint32>({100, 133}));
    // A new stream: the header again, and times from one sample duration after 0.
    const QByteArray restarted = convert(converter, initPiece() + piece);
    QCOMPARE(restarted.left(13), QByteArray::fromHex("464c5601010000000900000000"));
    // The two zeros are the configuration tags; the samples then start over at 33 instead of going
    // on from 133.
    QCOMPARE(timestamps(tagsOf(restarted, 13)), QList<quint32>({0, 0, 33, 66}));
}

void TestFlvConverter::defaultDurations_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<quint32>("trexDuration");
    QTest::addColumn<QList<quint32>>("times");
    // Flag 0x000008 says that tfhd carries a default duration. 9000 / 90000 s is 100 ms, and it
    // wins over the 3000 in trex, which would have given 33.
    QTest::newRow("from tfhd") << tfhd(1, 0x020008, 0, 9000) << 3000u << QList<quint32>({100, 200});
    QTest::newRow("from trex") << tfhd(1) << 4500u << QList<quint32>({50, 100});
    // Without a duration anywhere the running time stands still, and the samples are still
    // converted.
    QTest::newRow("none at all") << tfhd(1) << 0u << QList<quint32>({0, 0});
}

void TestFlvConverter::defaultDurations() {
    QFETCH(QByteArray, header);
    QFETCH(quint32, trexDuration);
    QFETCH(QList<quint32>, times);
    FLVConverter converter;
    convert(converter, initPiece(90000, trexDuration));
    // sizesOnly leaves the durations out of the run, which makes the converter look for a default.
    const QByteArray piece = fragmentPiece({{header, {{sizesOnly, {{0, 8}, {0, 8}}}}}}, idrSample + pSlice);
    QCOMPARE(timestamps(tagsOf(convert(converter, piece))), times);
}

// Bits 24 and 25 of the sample flags say whether the sample depends on others (1 yes, 2 no), bits
// 22 and 23 whether others depend on it (1 yes, 2 no). The first byte expected has the frame type
// in its high half, 1 key, 2 inter, 3 disposable inter, and 7 for AVC in the low half. Rows with
// usable flags carry a sample of another type, so the result shows that the flags win over the NAL
// units.
void TestFlvConverter::frameTypes_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<quint8>("firstByte");
    QTest::newRow("depends on none: key frame whatever its NAL units")
        << 0x02000000u << pSlice << quint8(0x17);
    QTest::newRow("depends, depended on: P") << 0x01400000u << idrSample << quint8(0x27);
    QTest::newRow("depends, not depended on: B") << 0x01800000u << idrSample << quint8(0x37);
    QTest::newRow("no flags: IDR NAL unit") << 0u << idrSample << quint8(0x17);
    QTest::newRow("no flags: P slice") << 0u << pSlice << quint8(0x27);
    QTest::newRow("no flags: B slice") << 0u << bSlice << quint8(0x37);
    // 0x03c00000 sets both fields to 3, which says neither yes nor no, so the slice type decides.
    QTest::newRow("unknown depends-on: by NAL units") << 0x03c00000u << bSlice << quint8(0x37);
}

void TestFlvConverter::frameTypes() {
    QFETCH(quint32, flags);
    QFETCH(QByteArray, sample);
    QFETCH(quint8, firstByte);
    FLVConverter converter;
    convert(converter, initPiece());
    const Sample s{3000, quint32(sample.size()), flags, 0};
    const QList<Tag> tags =
        tagsOf(convert(converter, fragmentPiece({{tfhd(1), {{allFields, {s}}}}}, sample)));
    QCOMPARE(tags.size(), 1);
    QCOMPARE(quint8(tags.first().mediaHeader.at(0)), firstByte);
    // Packet type 1 marks coded pictures; the configuration tag has 0 here.
    QCOMPARE(quint8(tags.first().mediaHeader.at(1)), quint8(1));
}

void TestFlvConverter::compositionOffsets_data() {
    QTest::addColumn<quint32>("timescale");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<qint32>("milliseconds");
    // 6000 * 1000 / 90000 is 66.67, cut to 66. For the negative rows, rounding down would give -34
    // and -1 instead of -33 and 0.
    QTest::newRow("6000 at 90000") << 90000u << 6000 << 66;
    QTest::newRow("-3000 at 90000 truncates toward zero") << 90000u << -3000 << -33;
    QTest::newRow("-1 at 90000") << 90000u << -1 << 0;
    QTest::newRow("2 at 25") << 25u << 2 << 80;
}

void TestFlvConverter::compositionOffsets() {
    QFETCH(quint32, timescale);
    QFETCH(qint32, offset);
    QFETCH(qint32, milliseconds);
    FLVConverter converter;
    convert(converter, initPiece(timescale));
    const Sample s{1, quint32(idrSample.size()), 0, offset};
    const QList<Tag> tags =
        tagsOf(convert(converter, fragmentPiece({{tfhd(1), {{allFields, {s}}}}}, idrSample)));
    QCOMPARE(tags.first().composition, milliseconds);
}

void TestFlvConverter::trackFragments_goOutOneAfterTheOther() {
    FLVConverter converter;
    convert(converter, initPiece());
    // Audio first in the fragment, then two video runs: the tags keep that order, not time order.
    const QByteArray piece =
        fragmentPiece({{tfhd(2), {{durationsAndSizes, {{1024, 1}, {1024, 1}}}}},
                       {tfhd(1), {{durationsAndSizes, {{3000, 8}}}, {durationsAndSizes, {{3000, 8}}}}}},
                      "ab" + idrSample + pSlice);
    const QList<Tag> tags = tagsOf(convert(converter, piece));
    QCOMPARE(tags.size(), 4);
    QCOMPARE(tags.at(0).payload, QByteArray("a"));
    QCOMPARE(tags.at(1).payload, QByteArray("b"));
    QCOMPARE(tags.at(2).type, quint8(9));
    // The audio tag at 46 stays ahead of the video tag at 33. The second video run goes on from
    // the first one's time, so it gets 66 and not 33 again.
    QCOMPARE(timestamps(tags), QList<quint32>({23, 46, 33, 66}));
}

void TestFlvConverter::baseDataOffset_isAddedToTheRunOffset() {
    FLVConverter converter;
    convert(converter, initPiece());
    // Offsets counted from the moof with the base data offset: base 10 + run offset (moof + 8 + 2 - 10).
    const QByteArray media = "xy" + idrSample;
    const auto build = [&](qint32 moofSize) {
        // Flag 0x000001 says that tfhd carries a base data offset. The sum 10 + moofSize + 8 + 2 -
        // 10 skips the mdat header and "xy". If the base were ignored, the sample would be read
        // from the mdat header on.
        return moof({traf(tfhd(1, 0x000001, 10), {trun(allFields, moofSize + 8 + 2 - 10,
                                                       {{3000, quint32(idrSample.size()), 0, 0}})})});
    };
    const QByteArray piece = build(build(0).size()) + box("mdat", media);
    const QList<Tag> tags = tagsOf(convert(converter, piece));
    QCOMPARE(tags.size(), 1);
    QCOMPARE(tags.first().payload, idrSample);
}

void TestFlvConverter::unknownTrack_producesNothing() {
    FLVConverter converter;
    convert(converter, initPiece());
    // Track 7 is not in the movie box. Its 8 bytes come first in the media, so the payload check
    // also shows that leaving them out does not shift the sample of track 1.
    const QByteArray piece = fragmentPiece(
        {{tfhd(7), {{durationsAndSizes, {{3000, 8}}}}}, {tfhd(1), {{durationsAndSizes, {{3000, 8}}}}}},
        "zzzzzzzz" + idrSample);
    const QList<Tag> tags = tagsOf(convert(converter, piece));
    QCOMPARE(tags.size(), 1);
    QCOMPARE(tags.first().payload, idrSample);
}

void TestFlvConverter::skipOnlyPiece_yieldsNoBytes() {
    FLVConverter converter;
    convert(converter, initPiece());
    // A piece without movie or media data adds nothing, not even a second FLV header.
    QVERIFY(convert(converter, box("skip", "piece information")).isEmpty());
}

void TestFlvConverter::mediaData_readAgainstThePreviousPiecesFragment() {
    FLVConverter converter;
    convert(converter, initPiece());
    const QByteArray piece =
        fragmentPiece({{tfhd(1), {{durationsAndSizes, {{3000, 8}, {3000, 8}}}}}}, idrSample + pSlice);
    // A box starts with its size as a big-endian 32-bit number, so this is where the moof ends and
    // the mdat begins.
    const qsizetype moofSize = qFromBigEndian<quint32>(piece.constData());
    QVERIFY(convert(converter, piece.left(moofSize)).isEmpty());
    // The run's offset, moofSize + 8, counts from a moof that was in the previous piece. In this
    // piece the media starts at byte 8, so the offset has to be read against where the moof ended,
    // not against the start of the new buffer.
    const QList<Tag> tags = tagsOf(convert(converter, piece.mid(moofSize)));
    QCOMPARE(timestamps(tags), QList<quint32>({33, 66}));
    QCOMPARE(tags.at(1).payload, pSlice);
}

void TestFlvConverter::incompleteLastBox_isIgnored() {
    FLVConverter converter;
    // The box announces 8 + 40 bytes and only 20 are there. The two configuration tags from the
    // complete movie box must still come out.
    const QByteArray flv = convert(converter, initPiece() + box("moof", zeros(40)).left(20));
    QCOMPARE(tagsOf(flv, 13).size(), 2);
}

void TestFlvConverter::refusedPieces_data() {
    QTest::addColumn<QByteArray>("init");
    QTest::addColumn<QByteArray>("piece");
    // True where a run points outside the bytes of the piece, false where the boxes themselves are
    // refused. A row with an empty `init` gives its piece to a converter that has seen nothing
    // yet.
    QTest::addColumn<bool>("endOfData");
    const QByteArray entry = avc1(avcRecord);
    QTest::newRow("mdat before any moof") << QByteArray() << box("mdat", "data") << false;
    QTest::newRow("track without mdia") << QByteArray() << box("moov", box("trak", tkhd(1))) << false;
    QTest::newRow("track without hdlr")
        << QByteArray() << box("moov", box("trak", tkhd(1) + box("mdia", mdhd(1000)))) << false;
    // The empty mvex is there because a movie without one is refused as well, as the next row
    // shows; without it this row could pass for the wrong reason.
    QTest::newRow("video track without stsd")
        << QByteArray()
        << box("moov",
               box("trak", tkhd(1) + box("mdia", mdhd(1000) + hdlr("vide") + box("minf", box("stbl", {}))))) +
               box("mvex", {})
        << false;
    QTest::newRow("movie without mvex")
        << QByteArray() << box("moov", trak(1, "vide", 90000, entry)) << false;
    QTest::newRow("first entry neither avc1 nor mp4a")
        << QByteArray() << moov({trak(1, "vide", 90000, box("hvc1", zeros(90)))}, {}) << false;
    QTest::newRow("time scale 0") << QByteArray() << moov({trak(1, "vide", 0, entry)}, {}) << false;
    // Offset 1000 lies behind the whole piece, and -50 in the next row before its first byte. Both
    // count as running out of data, although the sample's size of 8 would fit the mdat.
    QTest::newRow("sample past the media data")
        << initPiece()
        << moof({traf(tfhd(1), {trun(durationsAndSizes, 1000, {{3000, 8}})})}) + box("mdat", idrSample)
        << true;
    QTest::newRow("run offset before the media data")
        << initPiece()
        << moof({traf(tfhd(1), {trun(durationsAndSizes, -50, {{3000, 8}})})}) + box("mdat", idrSample)
        << true;
    // The offset is right here, but the run claims 400 bytes where the mdat holds 8. This is
    // refused as a wrong size and not reported as the end of the data.
    QTest::newRow("samples larger than the media data")
        << initPiece() << fragmentPiece({{tfhd(1), {{durationsAndSizes, {{3000, 400}}}}}}, idrSample)
        << false;
    // Two runs over the same bytes: each fits, together they take more than there is.
    QTest::newRow("runs over the same bytes")
        << initPiece()
        << moof({traf(tfhd(1),
                      {trun(durationsAndSizes, 0, {{3000, 8}}), trun(durationsAndSizes, 0, {{3000, 8}})})}) +
               box("mdat", idrSample)
        << false;
    QTest::newRow("unknown trun version with composition offsets")
        << initPiece() << moof({traf(tfhd(1), {trun(allFields, 0, {{3000, 8}}, 3)})}) + box("mdat", "abcd")
        << false;
}

void TestFlvConverter::refusedPieces() {
    QFETCH(QByteArray, init);
    QFETCH(QByteArray, piece);
    QFETCH(bool, endOfData);
    FLVConverter converter;
    // The movie piece is converted outside the try block, so an error in it fails the test instead
    // of passing for the refusal the row is about.
    if (!init.isEmpty())
        convert(converter, init);
    try {
        convert(converter, piece);
        QFAIL("converted");
    } catch (const MediaError& error) {
        QVERIFY2(!error.message().isEmpty(), "an error without a message");
        QCOMPARE(error.isEndOfData(), endOfData);
    }
}

QTEST_GUILESS_MAIN(TestFlvConverter)
#include "tst_flvconverter.moc"
