// The FLV tag reader: tags split across appends, garbage and broken tags skipped, headers, time wraps.
#include "VideoTestMedia.h"
#include "platform/video/FlvTagReader.h"

#include <QtEndian>
#include <QtTest>

namespace {
QByteArray fileHeader() {
    return QByteArray::fromHex("464c5601050000000900000000");
}

QByteArray tag(quint8 type, quint32 timestamp, const QByteArray& body) {
    QByteArray bytes(11, '\0');
    bytes[0] = char(type);
    qToBigEndian<quint32>(quint32(body.size()) << 8, bytes.data() + 1); // 24 bits, then overwritten
    bytes[4] = char((timestamp >> 16) & 0xFF);
    bytes[5] = char((timestamp >> 8) & 0xFF);
    bytes[6] = char(timestamp & 0xFF);
    bytes[7] = char((timestamp >> 24) & 0xFF);
    bytes[8] = bytes[9] = bytes[10] = 0;
    bytes += body;
    QByteArray previous(4, '\0');
    qToBigEndian<quint32>(quint32(body.size() + 11), previous.data());
    return bytes + previous;
}

QByteArray audioTag(quint32 timestamp, int size = 20) {
    return tag(8, timestamp, QByteArray(size, char(0xAF)));
}

struct Reading {
    QList<FlvTagData> tags;
    FlvTagReader::Status status = FlvTagReader::Status::Reading;
    int losses = 0;
};

Reading readInChunks(const QByteArray& bytes, qsizetype chunk, bool header = true) {
    FlvTagReader reader;
    if (header)
        reader.expectHeader();
    else
        reader.expectTags();
    Reading reading;
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        reading.status = reader.feed(bytes.mid(at, chunk), reading.tags);
    reading.losses = reader.losses();
    return reading;
}

QList<qint64> timestamps(const QList<FlvTagData>& tags) {
    QList<qint64> times;
    for (const FlvTagData& t : tags)
        times.append(t.timestamp);
    return times;
}
} // namespace

class TestFlvTagReader : public QObject {
    Q_OBJECT
private slots:
    void readsTheSameTagsInAnyChunking_data() {
        QTest::addColumn<qsizetype>("chunk");
        QTest::newRow("byte by byte") << qsizetype(1);
        QTest::newRow("13 bytes") << qsizetype(13);
        QTest::newRow("1000 bytes") << qsizetype(1000);
        QTest::newRow("whole") << qsizetype(1 << 30);
    }
    void readsTheSameTagsInAnyChunking() {
        QFETCH(qsizetype, chunk);
        const QByteArray file = videotest::flv(videotest::options(2, true, true));
        const QList<videotest::Tag> expected = videotest::tags(file);
        const Reading reading = readInChunks(file, chunk);
        QCOMPARE(reading.status, FlvTagReader::Status::Reading);
        QCOMPARE(reading.losses, 0);
        QCOMPARE(reading.tags.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(reading.tags[i].type, expected[i].type);
            QCOMPARE(reading.tags[i].timestamp, expected[i].timestamp);
            QCOMPARE(reading.tags[i].body, file.mid(expected[i].offset + 11, expected[i].size - 15));
            QVERIFY(!reading.tags[i].afterLoss);
        }
    }

    void skipsWhatIsNotATag_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<int>("losses");
        QTest::addColumn<qint64>("firstAfterLoss");

        const QByteArray a = audioTag(0), b = audioTag(23), c = audioTag(46), d = audioTag(69);
        QTest::newRow("clean") << fileHeader() + a + b + c << QList<qint64>{0, 23, 46} << 0 << qint64(-1);
        QTest::newRow("garbage between tags") << fileHeader() + a + videotest::randomBytes(5000, 7) + b + c
                                              << QList<qint64>{0, 23, 46} << 1 << qint64(23);
        QTest::newRow("a tag cut short, then the next ones")
            << fileHeader() + a + b.left(b.size() - 9) + c + d << QList<qint64>{0, 46, 69} << 1 << qint64(46);
        QByteArray huge = b;
        huge[1] = huge[2] = huge[3] = char(0xFF);
        QTest::newRow("impossible tag size")
            << fileHeader() + a + huge + c << QList<qint64>{0, 46} << 1 << qint64(46);
        QByteArray wrongPrevious = b;
        wrongPrevious[wrongPrevious.size() - 1] = 0x7F;
        QTest::newRow("previous-tag-size that does not match")
            << fileHeader() + a + wrongPrevious + c << QList<qint64>{0, 46} << 1 << qint64(46);
        QByteArray streamId = b;
        streamId[9] = 1;
        QTest::newRow("stream id not 0")
            << fileHeader() + a + streamId + c << QList<qint64>{0, 46} << 1 << qint64(46);
        QTest::newRow("encrypted tag passed over") << fileHeader() + a + tag(0x28, 23, QByteArray(8, 'x')) + c
                                                   << QList<qint64>{0, 46} << 0 << qint64(-1);
        QTest::newRow("unknown tag type")
            << fileHeader() + a + tag(7, 23, "xx") + c << QList<qint64>{0, 46} << 1 << qint64(46);
        QTest::newRow("a second header starts the stream again")
            << fileHeader() + a + fileHeader() + audioTag(0) << QList<qint64>{0, 0} << 0 << qint64(-1);
        QTest::newRow("garbage, then a header")
            << fileHeader() + a + QByteArray(300, 'z') + fileHeader() + audioTag(5) << QList<qint64>{0, 5}
            << 1 << qint64(5);
    }
    void skipsWhatIsNotATag() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, times);
        QFETCH(int, losses);
        QFETCH(qint64, firstAfterLoss);
        for (const qsizetype chunk : {qsizetype(1), qsizetype(100), bytes.size()}) {
            const Reading reading = readInChunks(bytes, chunk);
            QCOMPARE(reading.status, FlvTagReader::Status::Reading);
            QCOMPARE(timestamps(reading.tags), times);
            QCOMPARE(reading.losses, losses);
            qint64 after = -1;
            for (const FlvTagData& t : reading.tags)
                if (t.afterLoss && after < 0)
                    after = t.timestamp;
            QCOMPARE(after, firstAfterLoss);
        }
    }

    void headerRules_data() {
        QTest::addColumn<bool>("expectHeader");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<FlvTagReader::Status>("status");
        QTest::addColumn<int>("tags");
        QTest::newRow("not FLV") << true << QByteArray("<html>hello</html>") << FlvTagReader::Status::NotFlv
                                 << 0;
        QTest::newRow("FLV with a wrong header length")
            << true << QByteArray::fromHex("464c56010500000003") << FlvTagReader::Status::NotFlv << 0;
        QTest::newRow("header not complete yet")
            << true << fileHeader().left(7) << FlvTagReader::Status::Reading << 0;
        QTest::newRow("after a seek: tags without header")
            << false << audioTag(5000) + audioTag(5023) << FlvTagReader::Status::Reading << 2;
        QTest::newRow("after a seek: a header is taken too")
            << false << fileHeader() + audioTag(0) << FlvTagReader::Status::Reading << 1;
    }
    void headerRules() {
        QFETCH(bool, expectHeader);
        QFETCH(QByteArray, bytes);
        QFETCH(FlvTagReader::Status, status);
        QFETCH(int, tags);
        const Reading reading = readInChunks(bytes, 3, expectHeader);
        QCOMPARE(reading.status, status);
        QCOMPARE(reading.tags.size(), tags);
    }

    void givesUpAfterAMegabyteOfGarbage() {
        FlvTagReader reader;
        reader.expectHeader();
        QList<FlvTagData> tags;
        QCOMPARE(reader.feed(fileHeader() + audioTag(0), tags), FlvTagReader::Status::Reading);
        const QByteArray garbage = videotest::randomBytes(FlvTagReader::kMaxSkippedRun + 4096, 11);
        FlvTagReader::Status status = FlvTagReader::Status::Reading;
        for (qsizetype at = 0; at < garbage.size() && status == FlvTagReader::Status::Reading; at += 65536)
            status = reader.feed(garbage.mid(at, 65536), tags);
        QCOMPARE(status, FlvTagReader::Status::Lost);
        QCOMPARE(tags.size(), 1);
        // Memory stays bounded: what is skipped is not kept.
        QVERIFY(reader.pendingBytes() <= FlvTagReader::kMaxTagSize + 15);
        // Once lost, the reader stays lost until it is reset.
        QCOMPARE(reader.feed(audioTag(10), tags), FlvTagReader::Status::Lost);
        reader.expectTags();
        QCOMPARE(reader.feed(audioTag(10), tags), FlvTagReader::Status::Reading);
        QCOMPARE(tags.size(), 2);
    }

    void unwrapsTwentyFourBitTimestamps() {
        // Our own FLV writer leaves the extended byte at 0, so its times start again from 0 past 2^24 ms.
        const QByteArray bytes =
            fileHeader() + audioTag(16777000) + audioTag(16777215) + audioTag(100) + audioTag(200);
        const Reading reading = readInChunks(bytes, bytes.size());
        QCOMPARE(timestamps(reading.tags),
                 (QList<qint64>{16777000, 16777215, 16777216 + 100, 16777216 + 200}));
    }
};

QTEST_GUILESS_MAIN(TestFlvTagReader)
#include "tst_flvtagreader.moc"
