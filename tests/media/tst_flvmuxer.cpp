// The FLV tag writer byte for byte, and the frame type of an H.264 sample from its NAL units.
#include "Mp4Builder.h"
#include "tv/util/flv/FLVMuxer.h"
#include "tv/util/flv/NalUnit.h"
#include "tv/util/mp4/boxes/SampleEntry.h"

#include <QtTest>

using namespace mp4;

namespace {
// The byte count is set by hand next to the data, because the expected tag sizes are worked out
// from it. setup is not touched here; a test that wants a sequence header sets it on the returned
// tag.
FLVTag videoTag(quint32 frameType, const QByteArray& data, quint32 timestamp = 0, qint32 composition = 0) {
    FLVTag tag;
    tag.markAsVideo();
    tag.frameType = frameType;
    tag.data = ByteBuffer(data);
    tag.length = quint32(data.size());
    tag.timestamp = timestamp;
    tag.compositionTimestamp = composition;
    return tag;
}

// Unlike the video helper this takes setup as an argument, which picks between a sequence header
// and raw AAC in the second body byte.
FLVTag audioTag(const QByteArray& data, bool setup, quint32 timestamp = 0) {
    FLVTag tag;
    tag.markAsAudio();
    tag.data = ByteBuffer(data);
    tag.length = quint32(data.size());
    tag.setup = setup;
    tag.timestamp = timestamp;
    return tag;
}

QByteArray written(const FLVTag& tag) {
    return FLVMuxer::writeTag(tag).toByteArray();
}

// A non-IDR slice NAL unit whose header starts with first_mb_in_slice = 0 ("1") and the slice type.
QByteArray slice(int sliceType) {
    // ue(v) of sliceType after the single "1" bit of first_mb_in_slice, padded with ones.
    QString bits = QStringLiteral("1");
    // An unsigned Exp-Golomb code is the value plus one in binary, with one zero in front for each
    // digit after the first. Type 5 gives 6, binary 110, so 00110 is written. With the leading 1
    // and two padding ones the byte is 10011011, or 0x9B.
    const quint32 code = quint32(sliceType) + 1;
    // code is at least 1 for the slice types used here, so width is at least 1 and type 0 gets no
    // leading zeros.
    const int width = 32 - qCountLeadingZeroBits(code);
    bits += QString(width - 1, '0') + QString::number(code, 2);
    // The padding makes the bit count a multiple of eight, so the loop below reads only full
    // groups of eight digits.
    while (bits.size() % 8)
        bits += '1';
    QByteArray bytes;
    for (int i = 0; i < bits.size(); i += 8)
        bytes += char(bits.mid(i, 8).toUInt(nullptr, 2));
    // 0x41 has 1 in its low five bits, the NAL type of a non-IDR slice. The two bytes at the end
    // stand for slice data that the frame type does not depend on.
    return nal(QByteArray(1, 0x41) + bytes + QByteArray("\xAA\xBB", 2));
}
// The low five bits of the first byte give the NAL type: 0x67 is 7 (sequence parameter set), 0x68
// below is 8 (picture parameter set) and 0x65 is 5 (IDR slice).
const QByteArray sps = nal(QByteArray::fromHex("6764001eacd9"));
const QByteArray pps = nal(QByteArray::fromHex("68ebecb22c"));
const QByteArray idr = nal(QByteArray::fromHex("658884"));
} // namespace

// Qt Test runs the slots in declaration order, and a slot named with _data fills the rows for the
// slot of the same name without it. A new data-driven test needs both, with matching column names
// and types.
class TestFlvMuxer : public QObject {
    Q_OBJECT
private slots:
    void fileStart_isThirteenBytes();
    void videoTag_layout();
    void videoTag_headerByFrameType_data();
    void videoTag_headerByFrameType();
    void videoTag_negativeComposition();
    void audioTag_headerFromLastAudioEntry_data();
    void audioTag_headerFromLastAudioEntry();
    void timestamp_highBitsGoToTheExtendedByte_data();
    void timestamp_highBitsGoToTheExtendedByte();
    void writeTags_inOrderAndEmptiesTheList();
    void nalUnit_frameType_data();
    void nalUnit_frameType();
    void nalUnit_sampleEndingInsideALengthFails_data();
    void nalUnit_sampleEndingInsideALengthFails();
};

void TestFlvMuxer::fileStart_isThirteenBytes() {
    // The bytes are the letters FLV, version 1, a flags byte of 1, the header size 9 and a
    // four-byte previous tag size of 0, since no tag comes before the first: 9 + 4 = 13.
    QCOMPARE(FLVMuxer::writeFileStart().toByteArray(), QByteArray::fromHex("464c5601010000000900000000"));
    ByteBuffer buffer(QByteArray("x"));
    FLVMuxer::writeFileStart(buffer);
    // The overload that takes a buffer must append, so the byte already there stays in front.
    QCOMPARE(buffer.toByteArray(), QByteArray("x") + QByteArray::fromHex("464c5601010000000900000000"));
}

void TestFlvMuxer::videoTag_layout() {
    const QByteArray data(100, 'd');
    // Type 9 is video. The body size 0x69 is 105: 100 data bytes plus five for the frame and codec
    // byte, the packet type and the three-byte composition time. 0x3e8 is 1000 ms and 0x50 is 80
    // ms. The closing size 0x74 is 116, the 11-byte tag header plus the body.
    const QByteArray expected = QByteArray::fromHex("09000069"
                                                    "0003e8"
                                                    "00"
                                                    "000000"
                                                    "1701"
                                                    "000050") +
                                data + QByteArray::fromHex("00000074");
    QCOMPARE(written(videoTag(FLVTag::I_FRAME, data, 1000, 80)), expected);
}

void TestFlvMuxer::videoTag_headerByFrameType_data() {
    QTest::addColumn<quint32>("frameType");
    QTest::addColumn<bool>("setup");
    QTest::addColumn<QByteArray>("header");
    // The high half of the first byte is the FLV frame type, 1 for key, 2 for inter and 3 for
    // disposable inter, and the low half 7 is AVC. The second byte is 0 for a sequence header and
    // 1 for NAL units.
    QTest::newRow("I frame") << quint32(FLVTag::I_FRAME) << false << QByteArray::fromHex("1701");
    QTest::newRow("P frame") << quint32(FLVTag::P_FRAME) << false << QByteArray::fromHex("2701");
    QTest::newRow("B frame") << quint32(FLVTag::B_FRAME) << false << QByteArray::fromHex("3701");
    // setup alone turns the packet type to 0; the frame type stays UNKNOWN and the tag is still
    // marked as a key frame.
    QTest::newRow("sequence header") << quint32(FLVTag::UNKNOWN) << true << QByteArray::fromHex("1700");
    // A coded frame nothing could type still goes out as coded NAL units.
    QTest::newRow("unknown coded frame") << quint32(FLVTag::UNKNOWN) << false << QByteArray::fromHex("1701");
    QTest::newRow("never set") << quint32(FLVTag::NONE) << false << QByteArray::fromHex("1701");
}

void TestFlvMuxer::videoTag_headerByFrameType() {
    QFETCH(quint32, frameType);
    QFETCH(bool, setup);
    QFETCH(QByteArray, header);
    FLVTag tag = videoTag(frameType, "abc");
    tag.setup = setup;
    // The body starts after the 11-byte tag header, so offset 11 holds the frame and codec byte
    // and offset 12 the packet type.
    QCOMPARE(written(tag).mid(11, 2), header);
}

void TestFlvMuxer::videoTag_negativeComposition() {
    // Composition time is a signed 24-bit field at offset 13, after the tag header and two body
    // bytes. In two's complement -40 is 0x1000000 - 40 = 0xffffd8.
    QCOMPARE(written(videoTag(FLVTag::B_FRAME, "x", 0, -40)).mid(13, 3), QByteArray::fromHex("ffffd8"));
}

void TestFlvMuxer::audioTag_headerFromLastAudioEntry_data() {
    QTest::addColumn<quint16>("channels");
    QTest::addColumn<quint16>("sampleSize");
    QTest::addColumn<bool>("setup");
    QTest::addColumn<QByteArray>("header");
    // In 0xaf the high half 10 is AAC, then come two rate bits, one bit for 16-bit samples and one
    // for stereo. The rate bits are 3 in every row, so only the last two bits vary: 0xac has both
    // clear and 0xae has the size bit alone.
    QTest::newRow("stereo 16-bit sequence header")
        << quint16(2) << quint16(16) << true << QByteArray::fromHex("af00");
    QTest::newRow("mono 8-bit raw") << quint16(1) << quint16(8) << false << QByteArray::fromHex("ac01");
    QTest::newRow("mono 16-bit raw") << quint16(1) << quint16(16) << false << QByteArray::fromHex("ae01");
    // Six channels leave the stereo bit clear, the same as mono.
    QTest::newRow("six channels") << quint16(6) << quint16(16) << false << QByteArray::fromHex("ae01");
}

void TestFlvMuxer::audioTag_headerFromLastAudioEntry() {
    QFETCH(quint16, channels);
    QFETCH(quint16, sampleSize);
    QFETCH(bool, setup);
    QFETCH(QByteArray, header);
    // The tag carries no channel count or sample size; the writer takes them from these static
    // fields. They keep the last row's values after this test, so any later test that checks audio
    // header bytes must set them again.
    SampleEntry::channelCount = channels;
    SampleEntry::sampleSize = sampleSize;
    const QByteArray bytes = written(audioTag("aac!", setup, 23));
    // Type 8 is audio. The body size 6 is the four data bytes plus a two-byte audio header, and
    // 0x17 is the timestamp 23.
    QCOMPARE(bytes.left(11), QByteArray::fromHex("08000006"
                                                 "000017"
                                                 "00"
                                                 "000000"));
    QCOMPARE(bytes.mid(11, 2), header);
    QCOMPARE(bytes.mid(13, 4), QByteArray("aac!"));
    // 0x11 is 17: the 11-byte tag header plus the 6-byte body.
    QCOMPARE(bytes.right(4), QByteArray::fromHex("00000011"));
}

void TestFlvMuxer::timestamp_highBitsGoToTheExtendedByte_data() {
    QTest::addColumn<quint32>("timestamp");
    QTest::addColumn<QByteArray>("bytes");
    // The low 24 bits come first and the top eight follow in a byte of their own. 16777215 is the
    // largest value that leaves that byte 0; 16777217 is 0x01000001, so it is written as 000001
    // and then 01.
    QTest::newRow("16 777 215") << 16777215u << QByteArray::fromHex("ffffff00");
    QTest::newRow("16 777 217") << 16777217u << QByteArray::fromHex("00000101");
    QTest::newRow("0x89abcdef") << 0x89abcdefu << QByteArray::fromHex("abcdef89");
}

void TestFlvMuxer::timestamp_highBitsGoToTheExtendedByte() {
    QFETCH(quint32, timestamp);
    QFETCH(QByteArray, bytes);
    // Offset 4 is just past the type byte and the three-byte body size.
    QCOMPARE(written(videoTag(FLVTag::P_FRAME, "x", timestamp)).mid(4, 4), bytes);
}

void TestFlvMuxer::writeTags_inOrderAndEmptiesTheList() {
    // The timestamps 40, 23 and 80 are out of order on purpose of the check: tags must come out in
    // list order, not sorted by time.
    QList<FLVTag> tags = {videoTag(FLVTag::I_FRAME, "first", 40), audioTag("second", false, 23),
                          videoTag(FLVTag::P_FRAME, "third", 80)};
    // This has to be built before writeTags, which leaves the list empty.
    const QByteArray expected = written(tags.at(0)) + written(tags.at(1)) + written(tags.at(2));
    ByteBuffer buffer = FLVMuxer::writeFileStart();
    FLVMuxer::writeTags(tags, buffer);
    QVERIFY(tags.isEmpty());
    QCOMPARE(buffer.toByteArray(), FLVMuxer::writeFileStart().toByteArray() + expected);
}

void TestFlvMuxer::nalUnit_frameType_data() {
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<quint32>("frameType");
    // The two stray bytes are too short for a NAL length, so this passes only if the walk stops at
    // the IDR slice.
    QTest::newRow("IDR first, garbage after") << idr + QByteArray("\x01\x02", 2) << quint32(FLVTag::I_FRAME);
    QTest::newRow("parameter sets then IDR") << sps + pps + idr << quint32(FLVTag::I_FRAME);
    // Slice types 0, 1 and 2 are P, B and I. Here and in the next row the answer is the type of
    // the second slice, so a first slice of these types does not end the walk.
    QTest::newRow("slice types 0 and 1") << slice(0) + slice(1) << quint32(FLVTag::B_FRAME);
    QTest::newRow("slice types 2 and 0") << slice(2) + slice(0) << quint32(FLVTag::P_FRAME);
    QTest::newRow("slice type 2") << slice(2) << quint32(FLVTag::I_FRAME);
    // Types 5 to 9 say that all slices of the picture share one type. The B slice after it must
    // therefore not change the answer from P.
    QTest::newRow("slice type 5") << slice(5) + slice(1) << quint32(FLVTag::P_FRAME);
    QTest::newRow("slice type 6") << slice(6) << quint32(FLVTag::B_FRAME);
    QTest::newRow("slice type 7") << slice(7) << quint32(FLVTag::I_FRAME);
    // Type 8 settles the answer as UNKNOWN, and the P slice after it is not taken into account.
    QTest::newRow("slice type 8") << slice(8) + slice(0) << quint32(FLVTag::UNKNOWN);
    QTest::newRow("slice types 3 and 4 note nothing") << slice(3) + slice(4) << quint32(FLVTag::UNKNOWN);
    QTest::newRow("parameter sets only") << sps + pps << quint32(FLVTag::UNKNOWN);
    // The low five bits of 0x85 are 5, as for an IDR slice, but the top bit must be 0 in a valid
    // NAL header, so the unit does not count as a key frame.
    QTest::newRow("forbidden bit 0x85") << nal(QByteArray::fromHex("858884")) << quint32(FLVTag::UNKNOWN);
    // After the header come eight zero bits and no 1 to end the first code. The result is UNKNOWN,
    // not an error.
    QTest::newRow("slice header cut short") << nal(QByteArray::fromHex("4100")) << quint32(FLVTag::UNKNOWN);
    // The run of zeros is longer than 32 bits, more than a 32-bit value can use, and must also end
    // in UNKNOWN.
    QTest::newRow("code of 70 zero bits")
        << nal(QByteArray::fromHex("41") + QByteArray(9, 0) + "\x01") << quint32(FLVTag::UNKNOWN);
    // The sample is cut after six bytes, but the slice type can still be read, so a unit shorter
    // than its stated length is accepted.
    QTest::newRow("length past the end") << slice(0).left(6) << quint32(FLVTag::P_FRAME);
    // A length of 0 steps back onto the header byte: the walk still moves on and ends.
    QTest::newRow("length 0") << u32(0) + QByteArray::fromHex("09") + QByteArray::fromHex("000000") +
                                     QByteArray::fromHex("65")
                              << quint32(FLVTag::I_FRAME);
    QTest::newRow("empty sample") << QByteArray() << quint32(FLVTag::UNKNOWN);
}

void TestFlvMuxer::nalUnit_frameType() {
    QFETCH(QByteArray, sample);
    QFETCH(quint32, frameType);
    ByteBuffer bytes(sample);
    // The rows expect the type of the whole sample, so parse has to start at the beginning
    // wherever the position stands.
    bytes.setPosition(3);
    QCOMPARE(quint32(NalUnit::parse(bytes)), frameType);
}

void TestFlvMuxer::nalUnit_sampleEndingInsideALengthFails_data() {
    QTest::addColumn<QByteArray>("sample");
    // Two bytes are left where a four-byte length should be.
    QTest::newRow("inside a length") << sps + QByteArray("\x00\x00", 2);
    // The length is complete and promises three bytes, but the sample ends before the header byte.
    QTest::newRow("before a NAL header") << sps + u32(3);
}

void TestFlvMuxer::nalUnit_sampleEndingInsideALengthFails() {
    QFETCH(QByteArray, sample);
    ByteBuffer bytes(sample);
    try {
        NalUnit::parse(bytes);
        QFAIL("no error");
    } catch (const MediaError& error) {
        // Catching a MediaError is not enough: it has to be the end-of-data kind, not some other
        // parse failure.
        QVERIFY(error.isEndOfData());
    }
}

QTEST_GUILESS_MAIN(TestFlvMuxer)
#include "tst_flvmuxer.moc"
