// merovantv-tool convert on what is not fragmented MP4, or holds nothing to play: a clear error and
// exit status 1, no output file; an incomplete last box is said on standard error; a sample
// description of 160 000 tiny entries converts as the piece without them does.
#include "Mp4Builder.h"
#include "ToolRun.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace mp4;

namespace {
const QByteArray avcRecord = QByteArray::fromHex("0164001effe1000a6764001eacd940a02ff901000568ebecb22c");
const QByteArray idrSample = nal(QByteArray::fromHex("65888400"));

QByteArray initPiece(const QByteArray& stsdBox) {
    const QByteArray trakBox =
        box("trak", tkhd(1) + box("mdia", mdhd(90000) + hdlr("vide") + box("minf", box("stbl", stsdBox))));
    return box("ftyp", "isom") + moov({trakBox}, {trex(1, 3000)});
}

QByteArray plainInit() {
    return initPiece(stsd({avc1(avcRecord)}));
}

// One fragment of two video samples; data offsets count from the fragment box's first byte.
QByteArray fragment() {
    const auto build = [](qint32 offset) {
        return moof(
            {traf(tfhd(1), {trun(0x000301, offset,
                                 {{3000, quint32(idrSample.size())}, {3000, quint32(idrSample.size())}})})});
    };
    const QByteArray moofBox = build(build(0).size() + 8);
    return moofBox + box("mdat", idrSample + idrSample);
}

QByteArray flvFile() {
    // An FLV header and one script tag, as another program would write them.
    return QByteArray("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13) + QByteArray("\x12\x00\x00\x03", 4) +
           QByteArray(7, '\0') + "abc" + QByteArray("\x00\x00\x00\x0e", 4);
}

QByteArray randomBytes() {
    QRandomGenerator random(7);
    QByteArray bytes(4096, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}
} // namespace

class TestConvertTool : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    ToolRun convert(const QStringList& pieces, const QString& out) {
        return ToolRun::run(QStringList{QStringLiteral("convert"), QStringLiteral("-o"), out} + pieces);
    }

private slots:
    void nothingToPlayFails_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("said");
        const QString noMovie = QStringLiteral("convert: no movie box ('moov') in the input");
        QTest::newRow("random bytes") << QList<QByteArray>{randomBytes()} << noMovie;
        QTest::newRow("text") << QList<QByteArray>{"Uma linha de texto.\nOutra.\n"} << noMovie;
        QTest::newRow("FLV file") << QList<QByteArray>{flvFile()} << noMovie;
        QTest::newRow("empty file") << QList<QByteArray>{QByteArray()} << noMovie;
        QTest::newRow("fragment without its movie") << QList<QByteArray>{fragment()} << noMovie;
        QTest::newRow("movie without samples")
            << QList<QByteArray>{plainInit()} << QStringLiteral("convert: no sample in the input");
    }
    void nothingToPlayFails() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, said);
        QStringList paths;
        for (qsizetype i = 0; i < pieces.size(); ++i)
            paths.append(write(QStringLiteral("in%1").arg(i), pieces.at(i)));
        const QString out = m_dir.filePath(QStringLiteral("out.flv"));
        const ToolRun run = convert(paths, out);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }

    // The pieces convert; the cut box at the end is left out and said.
    void incompleteLastBoxIsSaid() {
        const QByteArray whole = plainInit() + fragment();
        const QString reference = m_dir.filePath(QStringLiteral("whole.flv"));
        QCOMPARE(convert({write(QStringLiteral("whole.mp4"), whole)}, reference).status, 0);
        const QString out = m_dir.filePath(QStringLiteral("cut.flv"));
        const QByteArray cut = whole + box("moof", QByteArray(40, 'x')).left(30);
        const ToolRun run = convert({write(QStringLiteral("cut.mp4"), cut)}, out);
        QCOMPARE(run.status, 0);
        QVERIFY2(
            run.err.contains(QStringLiteral("cut.mp4: the last 30 bytes, from byte %1, are an incomplete box")
                                 .arg(whole.size())),
            qPrintable(run.err));
        QFile a(reference), b(out);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // Each tiny entry searches the rest of the piece for its configuration; together they read it
    // once (this took over a minute), and the first entry finds the real record.
    void manyTinySampleEntries() {
        constexpr int tiny = 160000;
        QByteArray entries;
        for (int i = 0; i < tiny; ++i)
            entries += u32(8) + "avc1";
        entries += avc1(avcRecord);
        const QByteArray crowded = initPiece(fullBox("stsd", 0, 0, u32(tiny + 1) + entries));
        QVERIFY(crowded.size() > 1280000);
        const QString reference = m_dir.filePath(QStringLiteral("plain.flv"));
        const QString out = m_dir.filePath(QStringLiteral("crowded.flv"));
        QCOMPARE(convert({write("plain.mp4", plainInit()), write("f.mp4", fragment())}, reference).status, 0);
        const ToolRun run = convert({write("crowded.mp4", crowded), write("f.mp4", fragment())}, out);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QFile a(reference), b(out);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }
};

QTEST_GUILESS_MAIN(TestConvertTool)
#include "tst_converttool.moc"
