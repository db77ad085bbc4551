// The FLV tag reader: tags split across appends, garbage and broken tags skipped, headers, time wraps;
// tags share the appended bytes, and only a tag split across two appends is copied.
#include "VideoTestMedia.h"
#include "platform/video/FlvTagReader.h"

#include <QtEndian>
#include <QtTest>

namespace {
// Nine header bytes (signature, version 1, audio and video flags, header length 9) and the first
// previous-tag-size, which is 0. Together they are 13 bytes, so the first tag of a test stream
// starts at 13.
QByteArray fileHeader() {
    return QByteArray::fromHex("464c5601050000000900000000");
}

// Builds a complete tag: 11 header bytes, the body and a 4-byte trailer. A 20-byte body gives 35
// bytes in all. The rows that need a broken tag start from this form and change single bytes.
QByteArray tag(quint8 type, quint32 timestamp, const QByteArray& body) {
    QByteArray bytes(11, '\0');
    bytes[0] = char(type);
    // Four bytes are written at 1 to 4, so this must come before the timestamp. A body of 300
    // bytes gives 00 01 2c 00; the last 00 is the place of the timestamp's first byte.
    qToBigEndian<quint32>(quint32(body.size()) << 8, bytes.data() + 1); // 24 bits, then overwritten
    bytes[4] = char((timestamp >> 16) & 0xFF);
    bytes[5] = char((timestamp >> 8) & 0xFF);
    bytes[6] = char(timestamp & 0xFF);
    // FLV keeps the top eight bits of the timestamp behind the lower 24. Times below 2^24 leave
    // this byte at 0.
    bytes[7] = char((timestamp >> 24) & 0xFF);
    bytes[8] = bytes[9] = bytes[10] = 0;
    bytes += body;
    QByteArray previous(4, '\0');
    // The trailer counts the header and the body but not itself: 31 for a 20-byte body.
    qToBigEndian<quint32>(quint32(body.size() + 11), previous.data());
    return bytes + previous;
}

QByteArray audioTag(quint32 timestamp, int size = 20) {
    return tag(8, timestamp, QByteArray(size, char(0xAF)));
}

// The status is the one returned by the last feed, and stays Reading if nothing was fed.
struct Reading {
    QList<FlvTagData> tags;
    FlvTagReader::Status status = FlvTagReader::Status::Reading;
    int losses = 0;
};

// Tags from all feeds gather in one list, while the status is overwritten by each feed. A final
// status such as NotFlv must therefore also have held through the chunks that came after it.
Reading readInChunks(const QByteArray& bytes, qsizetype chunk, bool header = true) {
    FlvTagReader reader;
    if (header)
        reader.expectHeader();
    else
        reader.expectTags();
    Reading reading;
    // mid() stops at the end of the data, so the last chunk may be shorter and a chunk larger than
    // the input means one single feed.
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        reading.status = reader.feed(bytes.mid(at, chunk), reading.tags);
    reading.losses = reader.losses();
    return reading;
}

// Adds the reader's own counters, taken after the second append: bytes still held, bytes skipped
// and bytes copied.
struct SplitReading : Reading {
    qsizetype pending = 0;
    qint64 skipped = 0;
    qint64 copied = 0;
};

// Reads `bytes` in two appends, cut at `split`, each piece behind `head` (read from behind it); the
// second piece stays alive for the caller to look at.
SplitReading readSplit(const QByteArray& bytes, qsizetype split, const QByteArray& head,
                       QByteArray* second = nullptr) {
    FlvTagReader reader;
    reader.expectHeader();
    SplitReading reading;
    // With a split of 0 or of the full size, one piece holds nothing but the head. Feeding such a
    // piece must not change what is read.
    const QByteArray pieces[] = {head + bytes.left(split), head + bytes.mid(split)};
    for (const QByteArray& piece : pieces)
        reading.status = reader.feed(piece, reading.tags, head.size());
    // QByteArray shares its data on assignment, so *second has the same address as the fed piece
    // and lieIn can compare pointers with it.
    if (second)
        *second = pieces[1];
    reading.losses = reader.losses();
    reading.pending = reader.pendingBytes();
    reading.skipped = reader.skippedBytes();
    reading.copied = reader.copiedBytes();
    return reading;
}

// Bodies are compared by content, not by address, because differently cut readings hold the same
// tag in different buffers.
bool sameTags(const QList<FlvTagData>& a, const QList<FlvTagData>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].timestamp != b[i].timestamp || a[i].body() != b[i].body() ||
            a[i].afterLoss != b[i].afterLoss)
            return false;
    return true;
}

// The whole body must lie inside the piece; ending exactly at its end is allowed. constData() is
// used because it cannot detach and so move the bytes being compared.
bool lieIn(const FlvTagData& tag, const QByteArray& piece) {
    const auto* begin = reinterpret_cast<const uchar*>(piece.constData());
    return tag.data() >= begin && tag.data() + tag.length <= begin + piece.size();
}

// Reduces a reading to its times, which identify the tags in the tables below.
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
    // 13 bytes is exactly the file header with its first previous-tag-size, so there the first
    // feed ends where the first tag begins.
    void readsTheSameTagsInAnyChunking_data() {
        QTest::addColumn<qsizetype>("chunk");
        QTest::newRow("byte by byte") << qsizetype(1);
        QTest::newRow("13 bytes") << qsizetype(13);
        QTest::newRow("1000 bytes") << qsizetype(1000);
        QTest::newRow("whole") << qsizetype(1 << 30);
    }
    // The tag walker of the test media gives the expected list, so the reader is compared with a
    // separate parse of the same file. A well-formed file must show no loss in any chunking.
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
            // The body starts behind the 11-byte header, and 15 is that header plus the 4-byte
            // trailer.
            QCOMPARE(reading.tags[i].body(), file.mid(expected[i].offset + 11, expected[i].size - 15));
            QVERIFY(!reading.tags[i].afterLoss);
        }
    }

    // Cut anywhere, a stream reads as it does whole: in the file header, in a tag's header, body or
    // trailer, in garbage, in a second header.
    void readsTheSameCutAtAnyByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        // With 15 bytes around each body these tags take 55, 315 and 16 bytes. The long one gives
        // many cuts inside a body, the last one has a body of a single byte.
        const QByteArray a = audioTag(0, 40), b = tag(9, 40, QByteArray(300, char(0x27))),
                         c = audioTag(80, 1);
        QTest::newRow("tags") << fileHeader() + a + b + c;
        QTest::newRow("garbage between tags") << fileHeader() + a + videotest::randomBytes(200, 3) + b + c;
        // The nine missing bytes are the 4-byte trailer and the last five of the body, so the
        // length in the header reaches into the next tag.
        QTest::newRow("a tag cut short, then the next ones") << fileHeader() + a + b.left(b.size() - 9) + c;
        QTest::newRow("a second header") << fileHeader() + a + fileHeader() + b + c;
        QTest::newRow("garbage that ends the reading") << fileHeader() + a + QByteArray("<html>") + b;
        QTest::newRow("not FLV") << QByteArray("<html>hello</html>") + a;
    }
    void readsTheSameCutAtAnyByte() {
        QFETCH(QByteArray, bytes);
        // The reference goes through the same helper, with an empty second piece, so both readings
        // have had two feeds and their counters can be compared.
        const SplitReading whole = readSplit(bytes, bytes.size(), {});
        // Both ends are included: at 0 the first piece is empty, at bytes.size() the second.
        for (qsizetype split = 0; split <= bytes.size(); ++split) {
            const SplitReading cut = readSplit(bytes, split, {});
            const QByteArray where = "cut at " + QByteArray::number(split);
            QVERIFY2(sameTags(cut.tags, whole.tags), where);
            QVERIFY2(cut.status == whole.status, where);
            QVERIFY2(cut.losses == whole.losses, where);
            QVERIFY2(cut.skipped == whole.skipped, where);
            // Once the reading has ended, what it still holds is of no account.
            if (whole.status == FlvTagReader::Status::Reading)
                QVERIFY2(cut.pending == whole.pending, where);
        }
    }

    // The tags lie in the appended bytes themselves; the only bytes copied are those of the one header
    // or tag that the cut falls in (and once more the few of its first 11 that came before its length
    // was known). Pieces behind a marker byte, read from behind it, are no different.
    void copiesOnlyWhatTheCutSplits_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("bare pieces") << QByteArray();
        QTest::newRow("pieces behind a marker") << QByteArray(1, char(0xF1));
    }
    void copiesOnlyWhatTheCutSplits() {
        QFETCH(QByteArray, head);
        const QByteArray a = audioTag(0, 40), b = tag(9, 40, QByteArray(300, char(0x27))),
                         c = audioTag(80, 1);
        const QByteArray bytes = fileHeader() + a + b + c;
        // The ends of the file header and of the three tags: 13, 68, 383 and 399.
        const QList<qsizetype> ends{13, 13 + a.size(), 13 + a.size() + b.size(), bytes.size()};
        for (qsizetype split = 0; split <= bytes.size(); ++split) {
            QByteArray second;
            const SplitReading reading = readSplit(bytes, split, head, &second);
            const QByteArray where = "cut at " + QByteArray::number(split);
            QCOMPARE(reading.tags.size(), 3);
            // The reference has no marker in front, so this also shows that the marker leaves no
            // trace in the tags.
            QVERIFY2(sameTags(reading.tags, readSplit(bytes, bytes.size(), {}).tags), where);
            qsizetype start = 0;
            qint64 straddling = 0;
            for (const qsizetype end : ends) {
                // Both comparisons are strict: a cut on a boundary splits nothing and allows no
                // copying. A cut at 20 falls in the first tag, from 13 to 68, so straddling is 55
                // and at most 66 bytes may be copied; a cut at 68 allows 0.
                if (start < split && split < end)
                    straddling = end - start;
                start = end;
            }
            QVERIFY2(reading.copied <= (straddling ? straddling + 11 : 0),
                     where + ": " + QByteArray::number(reading.copied));
            // Tag i takes the bytes from ends[i] to ends[i + 1].
            for (qsizetype i = 0; i < 3; ++i)
                if (ends[i] >= split)
                    QVERIFY2(lieIn(reading.tags[i], second), where + ": tag " + QByteArray::number(i));
        }
    }

    // firstAfterLoss is the time of the first tag marked afterLoss, or -1 when no tag should carry
    // the mark.
    void skipsWhatIsNotATag_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<int>("losses");
        QTest::addColumn<qint64>("firstAfterLoss");

        const QByteArray a = audioTag(0), b = audioTag(23), c = audioTag(46), d = audioTag(69);
        QTest::newRow("clean") << fileHeader() + a + b + c << QList<qint64>{0, 23, 46} << 0 << qint64(-1);
        QTest::newRow("garbage between tags") << fileHeader() + a + videotest::randomBytes(5000, 7) + b + c
                                              << QList<qint64>{0, 23, 46} << 1 << qint64(23);
        // The header still claims 35 bytes but 26 are left, so the claim covers the first nine of
        // the next tag. That tag (46) must still be found, so the search has to resume inside the
        // claimed bytes and not behind them.
        QTest::newRow("a tag cut short, then the next ones")
            << fileHeader() + a + b.left(b.size() - 9) + c + d << QList<qint64>{0, 46, 69} << 1 << qint64(46);
        // The three size bytes now claim 16,777,215 bytes. The reader must not wait for them,
        // since the tag at 46 is expected from the short stream.
        QByteArray huge = b;
        huge[1] = huge[2] = huge[3] = char(0xFF);
        QTest::newRow("impossible tag size")
            << fileHeader() + a + huge + c << QList<qint64>{0, 46} << 1 << qint64(46);
        // The right trailer for this tag is 31 (0x1F); 0x7F makes it 127. The header and body are
        // intact, yet the tag is dropped and counted as a loss.
        QByteArray wrongPrevious = b;
        wrongPrevious[wrongPrevious.size() - 1] = 0x7F;
        QTest::newRow("previous-tag-size that does not match")
            << fileHeader() + a + wrongPrevious + c << QList<qint64>{0, 46} << 1 << qint64(46);
        // Bytes 8 to 10 hold the stream id, which tag() sets to 0.
        QByteArray streamId = b;
        streamId[9] = 1;
        QTest::newRow("stream id not 0")
            << fileHeader() + a + streamId + c << QList<qint64>{0, 46} << 1 << qint64(46);
        // 0x28 is the audio type 8 with the filter bit 0x20 set. The tag is well formed, so
        // leaving it out is no loss, unlike the unknown type 7 below.
        QTest::newRow("encrypted tag passed over") << fileHeader() + a + tag(0x28, 23, QByteArray(8, 'x')) + c
                                                   << QList<qint64>{0, 46} << 0 << qint64(-1);
        QTest::newRow("unknown tag type")
            << fileHeader() + a + tag(7, 23, "xx") + c << QList<qint64>{0, 46} << 1 << qint64(46);
        QTest::newRow("a second header starts the stream again")
            << fileHeader() + a + fileHeader() + audioTag(0) << QList<qint64>{0, 0} << 0 << qint64(-1);
        // The loss mark must outlast the header: the garbage counts as one loss, and the tag at 5
        // behind the new header carries it.
        QTest::newRow("garbage, then a header")
            << fileHeader() + a + QByteArray(300, 'z') + fileHeader() + audioTag(5) << QList<qint64>{0, 5}
            << 1 << qint64(5);
    }
    void skipsWhatIsNotATag() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, times);
        QFETCH(int, losses);
        QFETCH(qint64, firstAfterLoss);
        // The same outcome is required byte by byte, in pieces of 100 and in one feed, so resuming
        // after garbage may not depend on where an append ends.
        for (const qsizetype chunk : {qsizetype(1), qsizetype(100), bytes.size()}) {
            const Reading reading = readInChunks(bytes, chunk);
            QCOMPARE(reading.status, FlvTagReader::Status::Reading);
            QCOMPARE(timestamps(reading.tags), times);
            QCOMPARE(reading.losses, losses);
            // Times in these rows are not negative, so -1 can stand for no mark found yet. Later
            // marked tags do not replace the first.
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
        // The signature is right, but the last four bytes give a header length of 3, less than the
        // nine bytes the header itself takes.
        QTest::newRow("FLV with a wrong header length")
            << true << QByteArray::fromHex("464c56010500000003") << FlvTagReader::Status::NotFlv << 0;
        // Seven of the 13 bytes agree with a header so far, so the reader must wait and not answer
        // NotFlv.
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
        // Chunks of three put the signature in the first feed and spread the header length over
        // two later ones.
        const Reading reading = readInChunks(bytes, 3, expectHeader);
        QCOMPARE(reading.status, status);
        QCOMPARE(reading.tags.size(), tags);
    }

    void givesUpAfterAMegabyteOfGarbage() {
        FlvTagReader reader;
        reader.expectHeader();
        QList<FlvTagData> tags;
        QCOMPARE(reader.feed(fileHeader() + audioTag(0), tags), FlvTagReader::Status::Reading);
        // The garbage is 4096 bytes longer than the longest run the reader may skip, so the limit
        // is passed before the data ends.
        const QByteArray garbage = videotest::randomBytes(FlvTagReader::kMaxSkippedRun + 4096, 11);
        FlvTagReader::Status status = FlvTagReader::Status::Reading;
        // Stops at the first status other than Reading, so the checks below see the reader just as
        // it gave up.
        for (qsizetype at = 0; at < garbage.size() && status == FlvTagReader::Status::Reading; at += 65536)
            status = reader.feed(garbage.mid(at, 65536), tags);
        QCOMPARE(status, FlvTagReader::Status::Lost);
        QCOMPARE(tags.size(), 1);
        // Memory stays bounded: what is skipped is not kept.
        QVERIFY(reader.pendingBytes() <= FlvTagReader::kMaxTagSize + 15);
        // Once lost, the reader stays lost until it is reset.
        QCOMPARE(reader.feed(audioTag(10), tags), FlvTagReader::Status::Lost);
        // The tag refused while the reader was lost is accepted after this call, which brings the
        // list to two.
        reader.expectTags();
        QCOMPARE(reader.feed(audioTag(10), tags), FlvTagReader::Status::Reading);
        QCOMPARE(tags.size(), 2);
    }

    // 16777215 is 2^24 - 1, the largest time in 24 bits. The fall to 100 is read as a wrap, giving
    // 16777216 + 100, and the offset must stay for the next tag too: 200 becomes 16777416.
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
