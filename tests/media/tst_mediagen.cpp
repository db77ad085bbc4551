// The test media generator: the pieces of its fragmented MP4 and its FLV files are what FFmpeg
// itself reads back, with the asked size, frame count and tracks.
#include "MediaGen.h"
#include "MediaProbe.h"

#include <QtEndian>
#include <QtTest>

namespace {
// An MP4 box starts with a four-byte size and then a four-letter type; offset is where the box
// starts. Past the end mid() gives an empty array, so a short piece fails the comparison instead
// of reading out of bounds.
QByteArray boxType(const QByteArray& piece, qsizetype offset = 0) {
    return piece.mid(offset + 4, 4);
}

// Both track tests share these rows. There is no row with both tracks off, since that is an error
// case tested by badOptions_giveAnError.
void addTrackRows() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("audio");
    QTest::newRow("video and audio") << true << true;
    QTest::newRow("video only") << true << false;
    QTest::newRow("audio only") << false << true;
}

// Two seconds in fragments of one second should give two fragments, the smallest stream that shows
// a split. Tests change single fields of the returned copy.
mediagen::Options smallOptions() {
    mediagen::Options options;
    options.seconds = 2;
    options.width = 160;
    options.height = 96;
    options.fragmentSeconds = 1.0;
    return options;
}
} // namespace

class TestMediaGen : public QObject {
    Q_OBJECT
private slots:
    void fragmentedMp4_piecesAreInitAndMoofMdat_data();
    void fragmentedMp4_piecesAreInitAndMoofMdat();
    void fragmentedMp4_readsBackWhole();
    void flv_readsBack_data();
    void flv_readsBack();
    void badOptions_giveAnError();
    void splitAtMoof_refusesCutFiles();
};

void TestMediaGen::fragmentedMp4_piecesAreInitAndMoofMdat_data() {
    addTrackRows();
}

void TestMediaGen::fragmentedMp4_piecesAreInitAndMoofMdat() {
    QFETCH(bool, video);
    QFETCH(bool, audio);
    mediagen::Options options = smallOptions();
    options.video = video;
    options.audio = audio;
    QString error;
    const auto media = mediagen::makeFragmentedMp4(options, &error);
    QVERIFY2(media, qPrintable(error));
    QCOMPARE(boxType(media->init), QByteArray("ftyp"));
    QVERIFY(media->init.contains("moov"));
    QVERIFY(!media->init.contains("moof"));
    // Only a lower bound here, because the rows include streams with a single track; the exact
    // count is checked for video with audio in the read-back test.
    QVERIFY2(media->fragments.size() >= 2, qPrintable(QString::number(media->fragments.size())));
    for (const QByteArray& fragment : media->fragments) {
        QCOMPARE(boxType(fragment), QByteArray("moof"));
        // The first four bytes are the moof size in big-endian order, and the mdat has to begin
        // exactly there, with no other box between.
        const quint32 moofSize = qFromBigEndian<quint32>(fragment.constData());
        QCOMPARE(boxType(fragment, moofSize), QByteArray("mdat"));
        // mfra is the fragment index an MP4 file may carry at its end; it must not stay attached
        // to the last fragment.
        QVERIFY(!fragment.contains("mfra"));
    }
}

void TestMediaGen::fragmentedMp4_readsBackWhole() {
    const mediagen::Options options = smallOptions();
    QString error;
    const auto media = mediagen::makeFragmentedMp4(options, &error);
    QVERIFY2(media, qPrintable(error));
    QCOMPARE(media->fragments.size(), 2);
    // The init piece goes first, as its moov describes the tracks the fragments refer to.
    QByteArray whole = media->init;
    for (const QByteArray& fragment : media->fragments)
        whole += fragment;
    const MediaProbe probe = MediaProbe::read(whole);
    QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
    // At 25 frames per second, two seconds make 50 frames.
    QCOMPARE(probe.videoFrames, options.seconds * options.fps);
    QCOMPARE(probe.width, options.width);
    QCOMPARE(probe.height, options.height);
    // An AAC frame holds 1024 samples, and the encoder may add frames at the ends, so this is a
    // lower bound. At 48000 Hz two seconds would need at least 96000 / 1024 = 93 frames.
    QVERIFY(probe.audioFrames >= options.seconds * options.sampleRate / 1024);
    QCOMPARE(probe.channels, options.channels);
}

void TestMediaGen::flv_readsBack_data() {
    addTrackRows();
}

void TestMediaGen::flv_readsBack() {
    QFETCH(bool, video);
    QFETCH(bool, audio);
    mediagen::Options options = smallOptions();
    options.video = video;
    options.audio = audio;
    // A start far from zero must not change the number of frames: the count below still depends on
    // the length and rate alone.
    options.startFrame = 500;
    QString error;
    const auto flv = mediagen::makeFlv(options, &error);
    QVERIFY2(flv, qPrintable(error));
    QVERIFY(flv->startsWith("FLV"));
    const MediaProbe probe = MediaProbe::read(*flv, "flv");
    QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
    QCOMPARE(probe.videoFrames, video ? options.seconds * options.fps : 0);
    // Compares two booleans, so an audio track that should not be there fails as well as a missing
    // one.
    QCOMPARE(probe.audioFrames > 0, audio);
    QVERIFY(probe.timestampsNonDecreasing);
}

void TestMediaGen::badOptions_giveAnError() {
    mediagen::Options options = smallOptions();
    options.video = false;
    options.audio = false;
    QString error;
    QVERIFY(!mediagen::makeFlv(options, &error));
    QVERIFY(!error.isEmpty());
    // Starting again from good options leaves the odd width as the only thing wrong.
    options = smallOptions();
    options.width = 161;
    QVERIFY(!mediagen::makeFragmentedMp4(options, &error));
    QVERIFY(!error.isEmpty());
}

void TestMediaGen::splitAtMoof_refusesCutFiles() {
    mediagen::Options options = smallOptions();
    options.audio = false;
    const auto file = mediagen::makeFragmentedMp4File(options);
    QVERIFY(file);
    // The uncut file has to split first; otherwise the refusals below would prove nothing about
    // the cuts.
    QVERIFY(mediagen::splitAtMoof(*file));
    QString error;
    // Three bytes short, the last box states a size that runs past the end of the data.
    QVERIFY(!mediagen::splitAtMoof(file->left(file->size() - 3), &error));
    QVERIFY(!error.isEmpty());
    // Cuts right after the type of the first moof, which leaves a box header with no body.
    QVERIFY(!mediagen::splitAtMoof(file->left(file->indexOf("moof") + 4), &error));
}

QTEST_GUILESS_MAIN(TestMediaGen)
#include "tst_mediagen.moc"
