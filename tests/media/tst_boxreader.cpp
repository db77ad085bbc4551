// The MP4 box reader: the top-level walk and searchBox, the boxes the converter reads, the reader's
// own size rules, its errors, and that malformed input ends in an error, never outside the buffer.
#include "Mp4Builder.h"
#include "tv/util/mp4/boxes/EmptyBox.h"
#include "tv/util/mp4/boxes/MediaDataBox.h"
#include "tv/util/mp4/boxes/MovieBox.h"
#include "tv/util/mp4/boxes/MovieFragmentBox.h"
#include "tv/util/mp4/boxes/SampleDescriptionBox.h"
#include "tv/util/mp4/boxes/SampleEntry.h"
#include "tv/util/mp4/boxes/SegmentParser.h"
#include "tv/util/mp4/boxes/SegmentScan.h"

#include <QtTest>

using namespace mp4;

namespace {
// The tests only compare these two byte for byte with what the reader hands back as an entry's
// data.
const QByteArray avcRecord =
    QByteArray::fromHex("0164001effe1001967640028acd940780227e5c04400000fa40003a9803c60c65801000568ebecb22c");
const QByteArray aacConfig = QByteArray::fromHex("1210");

// The track ids in the "trak" and "trex" boxes match, video 1 and audio 2. The audio arguments end
// up in SampleEntry's static fields.
QByteArray sampleMoov(quint16 channels = 2, quint16 sampleSize = 16) {
    return moov({trak(1, "vide", 90000, avc1(avcRecord)),
                 trak(2, "soun", 44100, mp4a(aacConfig, channels, sampleSize))},
                {trex(1, 3600), trex(2, 1024)});
}

// The buffer is local, so the boxes returned have to keep their bytes available after it is gone.
// The position tells how far the walk got.
QList<std::shared_ptr<const Box>> parseAll(const QByteArray& bytes, qint64* position = nullptr) {
    ByteBuffer buffer(bytes);
    auto boxes = SegmentParser::parse(buffer);
    if (position)
        *position = buffer.position();
    return boxes;
}

// Null when there is not exactly one top-level box or it is of another class; a MediaError passes
// through to the caller.
template <class T> std::shared_ptr<const T> only(const QByteArray& bytes) {
    const auto boxes = parseAll(bytes);
    return boxes.size() == 1 ? std::dynamic_pointer_cast<const T>(boxes.first()) : nullptr;
}

// The reference belongs to the fragment, which must outlive it and must hold at least one "traf"
// with a "trun".
const TrackFragmentRunBox& firstRun(const MovieFragmentBox& moof) {
    return *moof.trafs().first()->truns().first();
}

// An empty text means the bytes were read without a MediaError. Other exceptions are not caught
// and reach the test.
QString errorOf(const QByteArray& bytes) {
    try {
        parseAll(bytes);
    } catch (const MediaError& error) {
        return error.message();
    }
    return {};
}
} // namespace

// A slot ending in _data fills the table for the slot named before the suffix, which then runs
// once per row.
class TestBoxReader : public QObject {
    Q_OBJECT
private slots:
    void parse_shortBuffers_data();
    void parse_shortBuffers();
    void parse_stopsAtAnIncompleteBox();
    void parse_sizesZeroAndOneTakeEightBytes_data();
    void parse_sizesZeroAndOneTakeEightBytes();
    void parse_stepsOverOtherTopLevelTypes();
    void searchBox_keepsThePosition_data();
    void searchBox_keepsThePosition();
    void movieBox_tracksAndDefaults();
    void movieBox_headerVersions_data();
    void movieBox_headerVersions();
    void sampleEntry_audioFieldsAreClassWide();
    void sampleEntry_esdsSizeForms_data();
    void sampleEntry_esdsSizeForms();
    void sampleEntry_missingConfiguration_data();
    void sampleEntry_missingConfiguration();
    void sampleEntry_otherFormatsKeepNothing();
    void trun_flagCombinations_data();
    void trun_flagCombinations();
    void trun_signedCompositionOffsets_data();
    void trun_signedCompositionOffsets();
    void trun_unknownVersions_data();
    void trun_unknownVersions();
    void trun_withoutDataOffsetFails();
    void tfhd_fields_data();
    void tfhd_fields();
    void payloadBoxes_keepTheirBytes();
    void badInput_endsInAnError_data();
    void badInput_endsInAnError();
    void truncatedRealPieces_neverReadOutside();
    void configurationSearch_indexAgreesWithTheScan();
    void manySampleEntries_readInOnePass();
    void overreachingBoxes_stopAtTheBudget_data();
    void overreachingBoxes_stopAtTheBudget();
};

void TestBoxReader::parse_shortBuffers_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("start");
    QTest::newRow("empty") << QByteArray() << qint64(0);
    // Seven bytes are one short of a box header, so there is nothing to read yet.
    QTest::newRow("seven bytes") << QByteArray(7, 'x') << qint64(0);
    QTest::newRow("seven left after the position")
        << box("free", zeros(4)) + QByteArray(7, 'x') << qint64(12);
}

void TestBoxReader::parse_shortBuffers() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, start);
    ByteBuffer buffer(bytes);
    buffer.setPosition(start);
    QVERIFY(SegmentParser::parse(buffer).isEmpty());
    // The position must not move when no box was read, or the caller would lose the bytes of an
    // unfinished header.
    QCOMPARE(buffer.position(), start);
}

void TestBoxReader::parse_stopsAtAnIncompleteBox() {
    // The two whole boxes take 11 + 18 = 29 bytes. The third keeps 12 of its 18, enough for a
    // readable header but not for its content.
    const QByteArray whole = box("skip", "abc") + box("mdat", "0123456789");
    const QByteArray cut = whole + box("mdat", "0123456789").left(12);
    qint64 position = -1;
    const auto boxes = parseAll(cut, &position);
    QCOMPARE(boxes.size(), 2);
    // The walk goes back to the start of the unfinished box, 29, and does not stay behind its
    // header.
    QCOMPARE(position, whole.size());
    QCOMPARE(boxes.at(1)->boxType(), QByteArray("mdat"));
}

// The row names give the standard's meaning of sizes 0 and 1. The reader has a rule of its own: in
// all three rows the box counts as a bare 8-byte header.
void TestBoxReader::parse_sizesZeroAndOneTakeEightBytes_data() {
    QTest::addColumn<quint32>("size");
    QTest::newRow("size 0 (to the end)") << 0u;
    QTest::newRow("size 1 (64-bit size follows)") << 1u;
    QTest::newRow("size 5") << 5u;
}

void TestBoxReader::parse_sizesZeroAndOneTakeEightBytes() {
    QFETCH(quint32, size);
    // The box is taken to end 8 bytes after its start: the next header is read there.
    const QByteArray bytes = u32(size) + "skip" + box("skip", "tail") + zeros(3);
    qint64 position = -1;
    const auto boxes = parseAll(bytes, &position);
    // The first box covers bytes 0 to 7 and the second, with "tail", 8 to 19. The three zeros left
    // are too few for a header, so the position ends at 20 of 23.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->size(), 8u);
    QVERIFY(std::static_pointer_cast<const EmptyBox>(boxes.at(0))->data().isEmpty());
    QCOMPARE(std::static_pointer_cast<const EmptyBox>(boxes.at(1))->data().toByteArray(), QByteArray("tail"));
    QCOMPARE(position, bytes.size() - 3);
}

void TestBoxReader::parse_stepsOverOtherTopLevelTypes() {
    const QByteArray bytes = box("ftyp", "isom") + box("styp", "msdh") + box("sidx", zeros(20)) +
                             box("free", {}) + sampleMoov() +
                             moof({traf(tfhd(1), {trun(0x201, 0, {{0, 4}})})}) + box("mdat", "abcd");
    const auto boxes = parseAll(bytes);
    // Of the seven boxes, "ftyp", "styp", "sidx" and "free" leave no entry in the list, so indexes
    // into it count only the boxes the reader keeps.
    QCOMPARE(boxes.size(), 3);
    QVERIFY(std::dynamic_pointer_cast<const MovieBox>(boxes.at(0)));
    QVERIFY(std::dynamic_pointer_cast<const MovieFragmentBox>(boxes.at(1)));
    QVERIFY(std::dynamic_pointer_cast<const MediaDataBox>(boxes.at(2)));
}

void TestBoxReader::searchBox_keepsThePosition_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("found");
    const QByteArray piece = box("ftyp", "isom") + box("mdat", "data");
    QTest::newRow("no skip box") << piece << QByteArray("skip") << false;
    // The box is present in the bytes, yet the search answers null: a caller cannot use it to test
    // for types the reader does not keep.
    QTest::newRow("ftyp has no class") << piece << QByteArray("ftyp") << false;
    QTest::newRow("skip box found") << piece + box("skip", "info") << QByteArray("skip") << true;
    QTest::newRow("incomplete skip box")
        << piece + box("skip", "info").left(10) << QByteArray("skip") << false;
}

void TestBoxReader::searchBox_keepsThePosition() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, type);
    QFETCH(bool, found);
    // The three bytes in front make the start differ from zero, so a search that rewound to the
    // beginning of the buffer would show.
    ByteBuffer buffer(QByteArray("pre") + bytes);
    buffer.setPosition(3);
    const auto box = SegmentParser::searchBox(buffer, qFromBigEndian<quint32>(type.constData()));
    QCOMPARE(bool(box), found);
    QCOMPARE(buffer.position(), qint64(3));
    if (found)
        QCOMPARE(std::static_pointer_cast<const EmptyBox>(box)->data().toByteArray(), QByteArray("info"));
}

void TestBoxReader::movieBox_tracksAndDefaults() {
    const auto moovBox = only<MovieBox>(sampleMoov());
    QVERIFY(moovBox);
    QCOMPARE(moovBox->traks().size(), 2);
    const TrackBox& video = *moovBox->traks().at(0);
    QCOMPARE(video.tkhd()->id(), 1u);
    QCOMPARE(video.mdia()->mdhd()->timescale(), 90000u);
    QCOMPARE(video.mdia()->hdlr()->type(), QByteArray("vide"));
    const auto& entries = video.mdia()->minf()->stbl()->stsd()->sampleEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->boxType(), QByteArray("????"));
    // The data is the content of "avcC" alone, without that box's 8-byte header.
    QCOMPARE(entries.first()->data()->toByteArray(), avcRecord);
    const TrackBox& audio = *moovBox->traks().at(1);
    QCOMPARE(audio.mdia()->hdlr()->type(), QByteArray("soun"));
    QCOMPARE(audio.mdia()->minf()->stbl()->stsd()->sampleEntries().first()->data()->toByteArray(), aacConfig);
    QCOMPARE(moovBox->mvex()->trexs().size(), 2);
    QCOMPARE(moovBox->mvex()->trexs().at(1)->trackId(), 2u);
    QCOMPARE(moovBox->mvex()->trexs().at(1)->defaultSampleDuration(), 1024u);
}

void TestBoxReader::movieBox_headerVersions_data() {
    QTest::addColumn<QByteArray>("trakBox");
    QTest::addColumn<QString>("error");
    // No "minf" is put in, and the movie around it gets no "mvex"; the test relies on both being
    // absent.
    const auto withHeaders = [](const QByteArray& tkhdBox, const QByteArray& mdhdBox) {
        return box("trak", tkhdBox + box("mdia", mdhdBox + hdlr("vide")));
    };
    QTest::newRow("version 0") << withHeaders(tkhd(7, 0), mdhd(1000, 0)) << QString();
    QTest::newRow("version 1") << withHeaders(tkhd(7, 1), mdhd(1000, 1)) << QString();
    // Only the version byte is wrong here, since the builder lays version 2 out like version 0.
    // The refusal therefore comes from the version check and not from running out of data.
    QTest::newRow("tkhd version 2") << withHeaders(tkhd(7, 2), mdhd(1000, 0))
                                    << QStringLiteral("TrackHeaderBox - Versão desconhecida!");
    QTest::newRow("mdhd version 2") << withHeaders(tkhd(7, 0), mdhd(1000, 2))
                                    << QStringLiteral("MediaHeaderBox - Versão desconhecida!");
}

void TestBoxReader::movieBox_headerVersions() {
    QFETCH(QByteArray, trakBox);
    QFETCH(QString, error);
    const QByteArray bytes = box("moov", trakBox);
    // In the accepted rows the expected text is empty, which is what errorOf gives when nothing
    // was thrown.
    QCOMPARE(errorOf(bytes), error);
    if (error.isEmpty()) {
        const auto moovBox = only<MovieBox>(bytes);
        QCOMPARE(moovBox->traks().first()->tkhd()->id(), 7u);
        QCOMPARE(moovBox->traks().first()->mdia()->mdhd()->timescale(), 1000u);
        // Missing child boxes come back as null pointers and not as errors, so callers have to
        // check before following them.
        QVERIFY(!moovBox->mvex());
        QVERIFY(!moovBox->traks().first()->mdia()->minf());
    }
}

void TestBoxReader::sampleEntry_audioFieldsAreClassWide() {
    // The fields are static: the last audio entry read in the process decides their values. Each
    // expectation must therefore follow its own parse directly.
    QVERIFY(only<MovieBox>(sampleMoov(2, 16)));
    QCOMPARE(SampleEntry::channelCount, quint16(2));
    QCOMPARE(SampleEntry::sampleSize, quint16(16));
    // Another reader's entry overwrites them, and they are set even when its "esds" is missing.
    QVERIFY(only<MovieBox>(moov({trak(3, "soun", 22050, mp4a(aacConfig, 1, 8))}, {})));
    QCOMPARE(SampleEntry::channelCount, quint16(1));
    QCOMPARE(SampleEntry::sampleSize, quint16(8));
    const QByteArray withoutEsds = box("mp4a", zeros(16) + u16(6) + u16(24) + zeros(8));
    // The read fails for want of "esds", but by then the two fields have been set, so the values
    // below are 6 and 24.
    QVERIFY(!errorOf(moov({trak(4, "soun", 48000, withoutEsds)}, {})).isEmpty());
    QCOMPARE(SampleEntry::channelCount, quint16(6));
    QCOMPARE(SampleEntry::sampleSize, quint16(24));
}

void TestBoxReader::sampleEntry_esdsSizeForms_data() {
    QTest::addColumn<bool>("fourByteSizes");
    QTest::addColumn<QByteArray>("config");
    // The configurations differ in length too, 2 and 5 bytes, so a reader that assumed a fixed
    // length would fail one of the rows.
    QTest::newRow("0x80 0x80 0x80 n") << true << QByteArray::fromHex("1190");
    QTest::newRow("one byte") << false << QByteArray::fromHex("121056e500");
}

void TestBoxReader::sampleEntry_esdsSizeForms() {
    QFETCH(bool, fourByteSizes);
    QFETCH(QByteArray, config);
    const auto moovBox =
        only<MovieBox>(moov({trak(2, "soun", 44100, mp4a(config, 2, 16, fourByteSizes))}, {}));
    QVERIFY(moovBox);
    const auto& entry = moovBox->traks().first()->mdia()->minf()->stbl()->stsd()->sampleEntries().first();
    QCOMPARE(entry->data()->toByteArray(), config);
}

void TestBoxReader::sampleEntry_missingConfiguration_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("error");
    // 90 zeros leave 12 bytes after the fixed fields, so the entry itself is complete and only the
    // configuration is missing.
    QTest::newRow("avc1 without avcC")
        << box("avc1", zeros(90)) << QStringLiteral("Couldn't find any 'avcC' box");
    QTest::newRow("mp4a without esds")
        << box("mp4a", zeros(40)) << QStringLiteral("Couldn't find any 'esds' box");
    // Near misses: the scan does not back up after comparing three letters.
    QTest::newRow("aavcC is missed") << box("avc1", zeros(78) + "aavcC" + zeros(8))
                                     << QStringLiteral("Couldn't find any 'avcC' box");
}

void TestBoxReader::sampleEntry_missingConfiguration() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, error);
    // The tree has no "tkhd", "mdhd" or "hdlr": the entries are read without them, and the only
    // error is the one under test.
    QCOMPARE(errorOf(box("moov", box("trak", box("mdia", box("minf", box("stbl", stsd({entry}))))))), error);
}

void TestBoxReader::sampleEntry_otherFormatsKeepNothing() {
    // And the configuration search runs past the entry into the rest of the buffer.
    const QByteArray entries =
        stsd({box("hev1", zeros(90)), box("avc1", zeros(78))}) + box("avcC", avcRecord);
    const auto moovBox =
        only<MovieBox>(box("moov", box("trak", box("mdia", box("minf", box("stbl", entries))))));
    QVERIFY(moovBox);
    const auto& list = moovBox->traks().first()->mdia()->minf()->stbl()->stsd()->sampleEntries();
    QCOMPARE(list.size(), 2);
    // The "hev1" entry stays in the list with null data, so the list keeps one item per entry.
    QVERIFY(!list.at(0)->data());
    QCOMPARE(list.at(1)->data()->toByteArray(), avcRecord);
}

// The four numbers are expected list lengths: 2, one per sample, when the field's flag is set, and
// 0 when it is not.
void TestBoxReader::trun_flagCombinations_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("durations");
    QTest::addColumn<int>("sizes");
    QTest::addColumn<int>("sampleFlags");
    QTest::addColumn<int>("offsets");
    QTest::newRow("0x000201 sizes only") << 0x201u << 0 << 2 << 0 << 0;
    QTest::newRow("0x000301 durations and sizes") << 0x301u << 2 << 2 << 0 << 0;
    QTest::newRow("0x000f01 all four") << 0xf01u << 2 << 2 << 2 << 2;
    // 0xa05 is 0x800 + 0x200 + 0x004 + 0x001. The first-sample flags stand between the data offset
    // and the samples: the reader has to step over them, or the sizes would be read four bytes
    // early. They do not count as per-sample flags.
    QTest::newRow("0x000a05 first flags, sizes, offsets") << 0xa05u << 0 << 2 << 0 << 2;
    QTest::newRow("0x000001 no per-sample fields") << 0x001u << 0 << 0 << 0 << 0;
}

void TestBoxReader::trun_flagCombinations() {
    QFETCH(quint32, flags);
    QFETCH(int, durations);
    QFETCH(int, sizes);
    QFETCH(int, sampleFlags);
    QFETCH(int, offsets);
    const QList<Sample> samples = {{3000, 100, 0x02000000, 6000}, {3000, 50, 0x01410000, -3000}};
    const auto moofBox = only<MovieFragmentBox>(moof({traf(tfhd(1), {trun(flags, 120, samples)})}));
    QVERIFY(moofBox);
    const TrackFragmentRunBox& run = firstRun(*moofBox);
    QCOMPARE(run.dataOffset(), 120);
    QCOMPARE(run.sampleDurationPresent(), durations > 0);
    QCOMPARE(run.sampleDuration().size(), durations);
    QCOMPARE(run.sampleSize().size(), sizes);
    QCOMPARE(run.sampleDependsOn().size(), sampleFlags);
    QCOMPARE(run.sampleIsDependedOn().size(), sampleFlags);
    QCOMPARE(run.sampleCompositionTimeOffset().size(), offsets);
    if (sizes)
        QCOMPARE(run.sampleSize(), QList<quint32>({100, 50}));
    if (sampleFlags) {
        // The two values are neighbouring bit pairs of the sample's flags: bits 24 and 25, then 22
        // and 23. 0x02000000 gives 2 and 0; 0x01410000 gives 1 and 1.
        QCOMPARE(run.sampleDependsOn(), QList<quint8>({2, 1}));
        QCOMPARE(run.sampleIsDependedOn(), QList<quint8>({0, 1}));
    }
    if (offsets)
        QCOMPARE(run.sampleCompositionTimeOffset(), QList<qint32>({6000, -3000}));
}

void TestBoxReader::trun_signedCompositionOffsets_data() {
    QTest::addColumn<quint8>("version");
    QTest::newRow("version 0") << quint8(0);
    QTest::newRow("version 1") << quint8(1);
}

void TestBoxReader::trun_signedCompositionOffsets() {
    QFETCH(quint8, version);
    // One sample: count 1, data offset 0, size 4, then the offset under test. fffffffe reads as -2
    // in both versions, although the standard makes version 0 unsigned.
    const QByteArray run =
        fullBox("trun", version, 0xa01, u32(1) + u32(0) + u32(4) + QByteArray::fromHex("fffffffe"));
    const auto moofBox = only<MovieFragmentBox>(moof({traf(tfhd(1), {run})}));
    QCOMPARE(firstRun(*moofBox).sampleCompositionTimeOffset(), QList<qint32>({-2}));
}

void TestBoxReader::trun_unknownVersions_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("refused");
    // 0xb01 has the 0x800 bit and 0x301 does not. The version matters only for how composition
    // offsets are read, so without them version 2 is accepted.
    QTest::newRow("with composition offsets") << 0xb01u << true;
    QTest::newRow("without composition offsets") << 0x301u << false;
}

void TestBoxReader::trun_unknownVersions() {
    QFETCH(quint32, flags);
    QFETCH(bool, refused);
    const QByteArray bytes = moof({traf(tfhd(1), {trun(flags, 0, {{3000, 10, 0, 5}}, 2)})});
    const QString error = errorOf(bytes);
    QCOMPARE(!error.isEmpty(), refused);
    if (refused)
        QVERIFY2(error.contains("version 2"), qPrintable(error));
    else
        QCOMPARE(firstRun(*only<MovieFragmentBox>(bytes)).sampleSize(), QList<quint32>({10}));
}

// The run itself reads without the 0x001 flag; the error names the enclosing "traf" box, which
// insists on the offset.
void TestBoxReader::trun_withoutDataOffsetFails() {
    QCOMPARE(errorOf(moof({traf(tfhd(1), {trun(0x200, 0, {{0, 10}})})})),
             QStringLiteral("[TrackFragmentBox]: 'dataOffset' isn't present"));
}

void TestBoxReader::tfhd_fields_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<quint64>("base");
    QTest::addColumn<double>("expectedBase");
    QTest::addColumn<quint32>("duration");
    // NaN marks a base offset that is absent, since 0 would be a valid offset.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The upper half is dropped: 0x0000000100000010 leaves 0x10, which is 16.
    QTest::newRow("base offset keeps its low 32 bits") << 0x000001u << 0x0000000100000010ull << 16.0 << 0u;
    // 0x00000b is 1 + 2 + 8. The field for flag 2 lies between the base offset and the duration,
    // so 1024 comes out only if it is stepped over.
    QTest::newRow("all three") << 0x00000bu << 0x20ull << 32.0 << 1024u;
    QTest::newRow("duration only") << 0x000008u << 0ull << nan << 512u;
    QTest::newRow("default base is moof") << 0x020000u << 0ull << nan << 0u;
}

void TestBoxReader::tfhd_fields() {
    QFETCH(quint32, flags);
    QFETCH(quint64, base);
    QFETCH(double, expectedBase);
    QFETCH(quint32, duration);
    const QByteArray fragment = moof({traf(tfhd(9, flags, base, duration), {})});
    const auto moofBox = only<MovieFragmentBox>(fragment);
    const TrackFragmentHeaderBox& header = *moofBox->trafs().first()->tfhd();
    QCOMPARE(header.trackId(), 9u);
    QCOMPARE(header.baseDataOffsetPresent(), bool(flags & 1));
    if (std::isnan(expectedBase))
        QVERIFY(std::isnan(header.baseDataOffset()));
    else
        QCOMPARE(header.baseDataOffset(), expectedBase);
    QCOMPARE(header.defaultSampleDurationPresent(), bool(flags & 8));
    QCOMPARE(header.defaultSampleDuration(), duration);
}

void TestBoxReader::payloadBoxes_keepTheirBytes() {
    QByteArray bytes = box("mdat", "media bytes") + box("skip", "piece info");
    const auto boxes = parseAll(bytes);
    bytes.fill('z'); // the boxes hold the bytes they were read from, not the caller's array
    QCOMPARE(std::static_pointer_cast<const MediaDataBox>(boxes.at(0))->data().toByteArray(),
             QByteArray("media bytes"));
    QCOMPARE(std::static_pointer_cast<const EmptyBox>(boxes.at(1))->data().toByteArray(),
             QByteArray("piece info"));
}

// With endOfData true the read must throw a MediaError that says the data ran out; with false it
// must finish without any error.
void TestBoxReader::badInput_endsInAnError_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("endOfData");
    // A child larger than its parent and the buffer: its fields are read until the buffer ends.
    QTest::newRow("oversized child") << box("moov", u32(0xffffff00) + "trak" + u32(0xfffff000) + "tkhd")
                                     << true;
    QTest::newRow("self-nesting moov") << box("moov", box("moov", box("moov", box("trak", {})))) << false;
    // The run claims 4294967295 samples but has no field to read for each, so the read must end
    // normally and without storing something per sample.
    QTest::newRow("huge sample count, no fields")
        << moof({traf(tfhd(1), {fullBox("trun", 0, 1, u32(0xffffffff) + u32(0))})}) << false;
    // The same count with sizes needs four bytes per sample, and none follow the data offset, so
    // it fails at the first one.
    QTest::newRow("huge sample count with sizes")
        << moof({traf(tfhd(1), {fullBox("trun", 0, 0x201, u32(0xffffffff) + u32(0))})}) << true;
    // The 64 zero bytes are far fewer than the entries claimed, and each reads as an entry of size
    // 0. The count must not keep the reader going.
    QTest::newRow("stsd entries of size 0")
        << box("moov",
               box("trak",
                   box("mdia", box("minf", box("stbl", fullBox("stsd", 0, 0, u32(0xffffffff) + zeros(64)))))))
        << false;
    // A size of 3 is less than the box's own header, and the buffer ends right after the type.
    QTest::newRow("avcC of size 3")
        << box("moov",
               box("trak",
                   box("mdia", box("minf", box("stbl", stsd({box("avc1", zeros(78) + u32(3) + "avcC")}))))))
        << true;
    QTest::newRow("esds cut short")
        << box("moov",
               box("trak", box("mdia", box("minf", box("stbl", stsd({box("mp4a", zeros(20) + u32(12) +
                                                                                     "esds" + zeros(4))}))))))
        << true;
    // Only the version and flags fit into the 12 bytes; the track id would lie past the end of the
    // buffer.
    QTest::newRow("tkhd cut short") << box("moov", box("trak", u32(12) + "tkhd" + zeros(4))) << true;
}

void TestBoxReader::badInput_endsInAnError() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, endOfData);
    try {
        parseAll(bytes);
        QVERIFY(!endOfData);
    } catch (const MediaError& error) {
        QVERIFY2(endOfData && error.isEndOfData(), qPrintable(error.message()));
    }
}

void TestBoxReader::truncatedRealPieces_neverReadOutside() {
    // Every prefix of a piece with movie, fragment and media data, read from every start offset of
    // its first bytes: an answer or a MediaError, nothing else.
    const QByteArray piece = box("ftyp", "isom") + sampleMoov() +
                             moof({traf(tfhd(1), {trun(0xf01, 8, {{3000, 4, 0, 0}, {3000, 4, 0, 0}})})}) +
                             box("mdat", "abcdefgh");
    // Runs from the empty buffer up to and including the whole piece.
    for (qsizetype cut = 0; cut <= piece.size(); ++cut) {
        // Offsets 1 and 7 fall inside the first header, so sizes and types are made up of the
        // wrong bytes. For cuts shorter than the offset, the start lies beyond the end.
        for (qint64 start : {0, 1, 7}) {
            ByteBuffer buffer(piece.left(cut));
            buffer.setPosition(start);
            try {
                SegmentParser::parse(buffer);
                // Starts from wherever the walk stopped; when the walk throws, the search is
                // skipped for that cut.
                SegmentParser::searchBox(buffer, Box::code("mdat"));
            } catch (const MediaError&) {
            }
        }
    }
}

// The index that answers repeated searches gives what the search itself gives, from every position,
// in buffers thick with first letters and near misses ("aavcC" is missed from its first byte on).
void TestBoxReader::configurationSearch_indexAgreesWithTheScan() {
    // The fixed seed gives the same buffers on every run, so a failure can be repeated.
    QRandomGenerator random(11);
    // The doubled "a" makes the first letter of "avcC" turn up about every third byte, so matches
    // are often started and dropped.
    const QByteArray alphabet("aavcCx");
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes(200 + round, 'x');
        for (char& c : bytes)
            c = alphabet.at(random.bounded(int(alphabet.size())));
        const ByteBuffer buffer(bytes);
        QList<qint64> scanned;
        // Goes one past the length, so starting at the end and beyond it is compared too.
        for (qint64 from = 0; from <= buffer.length() + 1; ++from)
            scanned.append(SegmentScan::find(buffer, from, Box::code("avcC")));
        const SegmentScan scan(buffer);
        // The first list was taken before the SegmentScan existed. One search is made here while
        // it is alive, so those in the loop below are repeated ones.
        SegmentScan::find(buffer, 0, Box::code("avcC"));
        for (qint64 from = 0; from <= buffer.length() + 1; ++from)
            QCOMPARE(SegmentScan::find(buffer, from, Box::code("avcC")), scanned.at(from));
    }
}

// 160 000 tiny entries before the real one: each searches the rest of the buffer for its "avcC", and
// all of them together read it once. Each finds the real entry's record.
void TestBoxReader::manySampleEntries_readInOnePass() {
    // The tiny entries take 160000 x 8 = 1280000 bytes. If each searched the rest by itself, that
    // would be about 100 billion bytes read in all.
    constexpr int tiny = 160000;
    QByteArray entries;
    entries.reserve(tiny * 8 + 200);
    // Each is a bare header without fixed fields or an "avcC" of its own.
    for (int i = 0; i < tiny; ++i)
        entries += u32(8) + "avc1";
    entries += avc1(avcRecord);
    const QByteArray stsdBox = fullBox("stsd", 0, 0, u32(tiny + 1) + entries);
    const QByteArray piece = box(
        "moov",
        box("trak", tkhd(1) + box("mdia", mdhd(90000) + hdlr("vide") + box("minf", box("stbl", stsdBox)))));
    const auto boxes = parseAll(piece);
    QCOMPARE(boxes.size(), 1);
    const auto& moov = static_cast<const MovieBox&>(*boxes.first());
    const auto& found = moov.traks().first()->mdia()->minf()->stbl()->stsd()->sampleEntries();
    QCOMPARE(found.size(), tiny + 1);
    // The first entry reaches the record across all the others, the last one inside its own box;
    // both must give the same bytes.
    QCOMPARE(found.first()->data()->toByteArray(), avcRecord);
    QCOMPARE(found.last()->data()->toByteArray(), avcRecord);
}

void TestBoxReader::overreachingBoxes_stopAtTheBudget_data() {
    QTest::addColumn<QByteArray>("bytes");
    constexpr int count = 20000;
    // Tracks of 16 bytes whose media box claims the rest of the movie: each walks all the tracks after it.
    QByteArray traks;
    for (int i = 0; i < count; ++i) {
        // Track i starts at 16 x i and its "mdia" 8 bytes later, so the rest of the movie is
        // (count - i) x 16 - 8. That is 319992 for the first track and 8, a bare header, for the
        // last. Walked in full, this is about 200 million steps from 320 kB.
        const quint32 rest = quint32((count - i) * 16 - 8);
        traks += u32(16) + "trak" + u32(rest) + "mdia";
    }
    QTest::newRow("media reaching past their tracks") << box("moov", traks);
    // Runs of 20 bytes whose samples claim the rest of the fragment: each would keep all of it.
    QByteArray truns;
    for (int i = 0; i < count; ++i) {
        // Behind run i lie (count - i - 1) x 20 bytes, at four bytes per size: 99995 sizes for the
        // first run and none for the last. Kept in full, that is about a billion values from 400
        // kB.
        const quint32 rest = quint32((count - i - 1) * 20 / 4);
        truns += u32(20) + "trun" + u32(0x201) + u32(rest) + u32(0);
    }
    QTest::newRow("runs reaching past their boxes") << box("moof", box("traf", tfhd(1) + truns));
}

void TestBoxReader::overreachingBoxes_stopAtTheBudget() {
    QFETCH(QByteArray, bytes);
    try {
        parseAll(bytes);
        // No box claims more than the buffer holds, so running out of data cannot end this read;
        // only the limit on the total work can.
        QFAIL("read whole");
    } catch (const MediaError& error) {
        QVERIFY2(error.message().startsWith("More boxes and samples than a piece of"),
                 qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestBoxReader)
#include "tst_boxreader.moc"
