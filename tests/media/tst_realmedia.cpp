// Real media through the converter: fragmented MP4 made by the media generator and by the ffmpeg
// command-line program, cut into its pieces and converted piece by piece (in-process and with
// merovantv-tool convert), must be an FLV stream that FFmpeg's demuxer and decoders read whole:
// every video and audio frame, no error, timestamps that never go back.
#include "MediaGen.h"
#include "MediaProbe.h"
#include "ToolRun.h"
#include "tv/util/flv/FLVConverter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The pieces joined in their order are again a playable file, used as the source to compare the
// converted stream with.
QByteArray wholeFile(const mediagen::FragmentedMp4& media) {
    QByteArray whole = media.init;
    for (const QByteArray& fragment : media.fragments)
        whole += fragment;
    return whole;
}

// One converter takes all the pieces in order, because it keeps what it learned from the init
// piece for the fragments that follow. A new converter for each piece would lose that.
QByteArray convertPieces(const mediagen::FragmentedMp4& media) {
    FLVConverter converter;
    ByteBuffer flv;
    QList<QByteArray> pieces = {media.init};
    pieces += media.fragments;
    for (const QByteArray& piece : pieces) {
        ByteBuffer input(piece);
        flv.writeBytes(converter.convert(input));
    }
    return flv.toByteArray();
}

// The converted stream holds what the MP4 holds, and FFmpeg reads it without a complaint.
void compareWithSource(const QByteArray& flv, const QByteArray& mp4, int expectedVideoFrames,
                       double seconds) {
    // The source is probed first, so a fault in the MP4 is not blamed on the converter. A failed
    // check returns from this helper only: the test is marked as failed, but its caller runs on.
    const MediaProbe source = MediaProbe::read(mp4);
    QVERIFY2(source.errors.isEmpty(), qPrintable(source.errors.join('\n')));
    const MediaProbe probe = MediaProbe::read(flv, "flv");
    QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
    QCOMPARE(probe.formatName, QStringLiteral("flv"));
    // The frame count comes from the caller, not from the source probe, so frames missing from
    // both streams are still noticed.
    QCOMPARE(probe.videoFrames, expectedVideoFrames);
    QCOMPARE(probe.videoPackets, source.videoPackets);
    QCOMPARE(probe.audioPackets, source.audioPackets);
    QCOMPARE(probe.audioFrames, source.audioFrames);
    QVERIFY(probe.timestampsNonDecreasing);
    QCOMPARE(probe.width, source.width);
    QCOMPARE(probe.channels, source.channels);
    // The later of the two tracks counts, which also works when one track is absent.
    const qint64 lastMs = qMax(probe.lastVideoMs, probe.lastAudioMs);
    // The last timestamp is where the last frame starts, so it falls a little short of the length:
    // at 25 frames per second a 10-second video ends with a frame at about 9960 ms.
    QVERIFY2(qAbs(lastMs - seconds * 1000) < 100, qPrintable(QString::number(lastMs)));
}

// Writes the pieces as files and converts them with merovantv-tool convert.
QByteArray convertWithTool(const QTemporaryDir& dir, const mediagen::FragmentedMp4& media) {
    QStringList args = {QStringLiteral("convert"), QStringLiteral("-o"),
                        dir.filePath(QStringLiteral("out.flv"))};
    QList<QByteArray> pieces = {media.init};
    pieces += media.fragments;
    // piece0 is the init piece and piece1 the first fragment. The arguments keep that order, which
    // the converter depends on.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("piece%1.mp4").arg(i));
        // The file is closed at the end of each round, so its data is on disk before the tool
        // starts.
        QFile file(path);
        // A short write counts as a failure. Every failure here gives an empty array, which the
        // caller's comparison then rejects.
        if (!file.open(QIODevice::WriteOnly) || file.write(pieces.at(i)) != pieces.at(i).size())
            return {};
        args.append(path);
    }
    QProcess tool;
    tool.start(ToolRun::program(), args);
    // waitForFinished is also false when the program could not start. The exit status is tested
    // before the code, since the code means nothing after a crash.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning() << "merovantv-tool:" << tool.readAllStandardError();
        return {};
    }
    QFile out(dir.filePath(QStringLiteral("out.flv")));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

} // namespace

class TestRealMedia : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots and fills both members below; if it fails, Qt Test skips
    // the rest, so they can use m_stream without checking it.
    void initTestCase();
    void mediagenPieces_convertToAValidFlv_data();
    void mediagenPieces_convertToAValidFlv();
    void ffmpegCliPieces_convertToAValidFlv();
    void referee_seesABrokenStream();
    void tool_convertsAndListsBoxes();

private:
    std::optional<mediagen::FragmentedMp4> m_stream;
    QByteArray m_cliFile;
};

void TestRealMedia::initTestCase() {
    mediagen::Options options; // 10 s, 640x360, 25 fps, H.264 + AAC, 2-second fragments
    QString error;
    m_stream = mediagen::makeFragmentedMp4(options, &error);
    QVERIFY2(m_stream, qPrintable(error));
    // Ten seconds in 2-second fragments.
    QCOMPARE(m_stream->fragments.size(), 5);

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!ffmpeg.isEmpty(), "ffmpeg is not installed (scripts/setup installs it)");
    QProcess cli;
    // Four seconds at 30 frames per second with a key frame every 30 frames, and a new fragment at
    // each key frame, make 120 frames in four fragments. empty_moov puts a moov without samples at
    // the front, so the file can go to a pipe that cannot seek.
    cli.start(ffmpeg, {"-hide_banner",
                       "-loglevel",
                       "error",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc2=size=320x240:rate=30:duration=4",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=1000:sample_rate=48000:duration=4",
                       "-c:v",
                       "libx264",
                       "-preset",
                       "veryfast",
                       "-g",
                       "30",
                       "-c:a",
                       "aac",
                       "-ac",
                       "1",
                       "-movflags",
                       "frag_keyframe+empty_moov+default_base_moof",
                       "-f",
                       "mp4",
                       "pipe:1"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    m_cliFile = cli.readAllStandardOutput();
}

void TestRealMedia::mediagenPieces_convertToAValidFlv_data() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("audio");
    QTest::newRow("10 s video and audio") << true << true;
    QTest::newRow("4 s video only") << true << false;
    QTest::newRow("4 s audio only") << false << true;
}

void TestRealMedia::mediagenPieces_convertToAValidFlv() {
    QFETCH(bool, video);
    QFETCH(bool, audio);
    // The first row uses a copy of the shared stream. The default options below describe it,
    // because initTestCase made it from the same defaults, so the two must stay in step.
    std::optional<mediagen::FragmentedMp4> media = m_stream;
    mediagen::Options options;
    // With a track turned off a new 4-second stream is made, and options then holds the values the
    // comparison needs.
    if (!video || !audio) {
        options.seconds = 4;
        options.video = video;
        options.audio = audio;
        media = mediagen::makeFragmentedMp4(options);
        QVERIFY(media);
    }
    compareWithSource(convertPieces(*media), wholeFile(*media), video ? options.seconds * options.fps : 0,
                      options.seconds);
}

void TestRealMedia::ffmpegCliPieces_convertToAValidFlv() {
    QString error;
    const auto pieces = mediagen::splitAtMoof(m_cliFile, &error);
    QVERIFY2(pieces, qPrintable(error));
    // One fragment for each of the four key frames asked for in initTestCase.
    QCOMPARE(pieces->fragments.size(), 4);
    compareWithSource(convertPieces(*pieces), m_cliFile, 120, 4);
}

// Tests the probe itself: if it accepted a damaged stream, the other tests here would prove
// nothing.
void TestRealMedia::referee_seesABrokenStream() {
    // The video sequence header sent as coded NAL units: the decoders never get their parameter sets.
    QByteArray flv = convertPieces(*m_stream);
    // The file start takes 13 bytes and the tag header 11, so the first tag's body is at offset
    // 24. This confirms that it is the video sequence header before the byte is changed.
    QCOMPARE(flv.mid(13 + 11, 2), QByteArray::fromHex("1700"));
    // Offset 25 is the packet type; 1 marks the same bytes as coded NAL units.
    flv[13 + 11 + 1] = 1;
    const MediaProbe probe = MediaProbe::read(flv, "flv");
    QVERIFY(!probe.errors.isEmpty());
    // The whole stream has 10 x 25 = 250 frames, so at least one must be lost.
    QVERIFY(probe.videoFrames < 250);
}

void TestRealMedia::tool_convertsAndListsBoxes() {
    QVERIFY2(QFile::exists(ToolRun::program()), qPrintable(ToolRun::program()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray flv = convertWithTool(dir, *m_stream);
    // The tool and the in-process converter must agree byte for byte.
    QCOMPARE(flv, convertPieces(*m_stream));
    const auto cliPieces = mediagen::splitAtMoof(m_cliFile);
    QVERIFY(cliPieces);
    // A second directory keeps these pieces from overwriting piece0.mp4 and piece1.mp4 of the
    // first stream, which are used again below.
    QTemporaryDir cliDir;
    compareWithSource(convertWithTool(cliDir, *cliPieces), m_cliFile, 120, 4);

    QProcess boxes;
    // piece1.mp4 is the first media fragment, so the listing has to open with moof and close with
    // mdat.
    boxes.start(ToolRun::program(), {QStringLiteral("boxes"), dir.filePath(QStringLiteral("piece1.mp4"))});
    QVERIFY(boxes.waitForFinished(30000));
    QCOMPARE(boxes.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(boxes.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 6, qPrintable(lines.join('\n')));
    QVERIFY(lines.first().startsWith(QLatin1String("moof size=")));
    QVERIFY(lines.last().startsWith(QLatin1String("mdat size=")));
    // A 2-second fragment at 25 frames per second holds 50 video samples, so exactly one trun may
    // show that count. The four spaces at the start also check how deep the box is nested.
    QVERIFY(lines.filter(QRegularExpression("^    trun size=\\d+ at=\\d+ version=0 .*samples=50 ")).size() ==
            1);
    QVERIFY(lines.filter(QRegularExpression("^    tfhd .*track=1 ")).size() == 1);

    // Media data with no fragment box before it: refused, and nothing is written.
    const QByteArray fragment = m_stream->fragments.first();
    QFile mdatOnly(dir.filePath(QStringLiteral("mdat.mp4")));
    QVERIFY(mdatOnly.open(QIODevice::WriteOnly));
    // The first four bytes are the size of the moof, so skipping that many leaves the mdat alone.
    mdatOnly.write(fragment.mid(qFromBigEndian<quint32>(fragment.constData())));
    // Closing writes out the buffered data before the tool opens the file.
    mdatOnly.close();
    QProcess bad;
    // The good init piece goes first, so the refusal can only come from the second file, which the
    // message must name.
    bad.start(ToolRun::program(), {QStringLiteral("convert"), QStringLiteral("-o"), dir.filePath("bad.flv"),
                                   dir.filePath(QStringLiteral("piece0.mp4")), mdatOnly.fileName()});
    QVERIFY(bad.waitForFinished(30000));
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(bad.readAllStandardError().contains("mdat.mp4: [FLVConverter]: 'mdat' before any 'moof'"));
    // The output must not exist at all, not even as an empty file or with the init piece's part in
    // it.
    QVERIFY(!QFile::exists(dir.filePath("bad.flv")));
}

QTEST_GUILESS_MAIN(TestRealMedia)
#include "tst_realmedia.moc"
