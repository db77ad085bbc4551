// The content servers' inverse of the piece names: every name the client writes reads back to what it
// was written from, and nothing else reads as a name.
#include "content/LivePieceNameReader.h"
#include "content/MidiaPieceNameReader.h"
#include "tv/player/midia/MidiaPieceName.h"

#include <QRandomGenerator>
#include <QTest>

using Kind = LivePieceName::Kind;
// Lets Kind travel through the test table's QVariant-based storage, so that addColumn and QFETCH
// can use it as a column type.
Q_DECLARE_METATYPE(LivePieceName::Kind)

class TestPieceNameReaders : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added, so the two names must stay in step.
    void liveRoundTrip_data();
    void liveRoundTrip();
    void liveRefused_data();
    void liveRefused();
    void onDemandRoundTrip_data();
    void onDemandRoundTrip();
    void onDemandRefused_data();
    void onDemandRefused();
    void randomTextIsNeverMisread();
};

void TestPieceNameReaders::liveRoundTrip_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("randomStartId");
    QTest::addColumn<int>("canal");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("skip");
    // The skip has to be 0 here: an MP4 name carries none, so any other value would not come back.
    QTest::newRow("MP4") << Kind::Mp4 << 289496174 << 101 << 19309228 << 0;
    // 5 is a single base-36 digit and is written as 05, so this row proves that the added 0 does
    // not disturb the value read back.
    QTest::newRow("open, odd skip digits") << Kind::OpenChannel << 1 << 102 << 9915550 << 5;
    // 1295 is 35 * 36 + 35, or zz, the largest skip that two base-36 digits can hold.
    QTest::newRow("closed, even skip digits") << Kind::ClosedChannel << 77 << 103 << 31834132 << 1295;
    // The largest int in every field. It fills six base-36 digits, yet six digits reach 36^6 - 1 =
    // 2176782335, so the width of a field alone does not keep a number within an int.
    QTest::newRow("closed, largest") << Kind::ClosedChannel << 2147483647 << 2147483647 << 2147483647
                                     << 2147483647;
    // A skip of 0 is left out of the name, so the reader has to supply the 0 for a field that is
    // not there.
    QTest::newRow("all zero") << Kind::ClosedChannel << 0 << 0 << 0 << 0;
}

void TestPieceNameReaders::liveRoundTrip() {
    QFETCH(Kind, kind);
    QFETCH(int, randomStartId);
    QFETCH(int, canal);
    QFETCH(int, piece);
    QFETCH(int, skip);
    const auto address =
        LivePieceNameReader::read(LivePieceName::cryptRequest(kind, randomStartId, canal, piece, skip));
    // QVERIFY returns from the slot when it fails, so the comparisons below do not dereference an
    // empty result.
    QVERIFY(address);
    QCOMPARE(address->kind, kind);
    QCOMPARE(address->randomStartId, randomStartId);
    QCOMPARE(address->canal, canal);
    QCOMPARE(address->piece, piece);
    QCOMPARE(address->skip, skip);
}

void TestPieceNameReaders::liveRefused_data() {
    QTest::addColumn<QString>("name");
    // With its skip this name has 23 characters: the kind digit, six for the start id, twelve for
    // channel and piece, two for the skip and two for the key. Most refused names below are made
    // from it by one change.
    const QString valid = LivePieceName::cryptRequest(Kind::ClosedChannel, 77, 103, 31834132, 1295);
    QString wrongKey = valid;
    // The last two characters hold the key. Changing one leaves the other groups scrambled with
    // the true key, so they no longer read as numbers that fit it.
    wrongKey[wrongKey.size() - 2] = QLatin1Char('z');
    QString wrongGroup = valid;
    // Index 9 lies in the scrambled part, behind the seven plain characters. Choosing between a
    // and b guarantees a real change whatever stood there, and both are legal digits, so the
    // alphabet check cannot be what refuses the name.
    wrongGroup[9] = wrongGroup[9] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    QString mp4WithSkip = valid;
    // The kind digit stands outside the scrambled part, so the rest still decodes. Only the rule
    // that MP4 has no skip speaks against this name.
    mp4WithSkip[0] = QLatin1Char('4');
    QTest::newRow("empty") << "";
    QTest::newRow("too short") << valid.left(20);
    // A name is one kind digit followed by pairs, so its length is odd: 21 without a skip, 23 with
    // one. This cut leaves 22.
    QTest::newRow("even length") << valid.left(valid.size() - 1);
    QTest::newRow("kind 2") << "2" + valid.mid(1);
    QTest::newRow("upper case") << valid.toUpper();
    QTest::newRow("wrong key") << wrongKey;
    QTest::newRow("a changed group") << wrongGroup;
    QTest::newRow("MP4 with a skip") << mp4WithSkip;
    // Channel, piece, skip and key are all zero, and the key does fit them. It must still be
    // refused, because the client leaves a zero skip out: accepting it would give one address two
    // names.
    QTest::newRow("skip of zero written out")
        << "3000025" + QStringLiteral("000000000000000000").left(12) + "0000";
    QTest::newRow("a start id past 32 bits") << "4zzzzzz" + valid.mid(7);
    // Two characters are replaced by two, so the length stays right and only the alphabet gives
    // the name away.
    QTest::newRow("punctuation") << valid.left(10) + "./" + valid.mid(12);
}

void TestPieceNameReaders::liveRefused() {
    QFETCH(QString, name);
    QVERIFY(!LivePieceNameReader::read(name));
}

// The mp4 column picks the writer, and with it the meaning of startOrPiece. FLV names have no
// size, so those rows pass a 0 that is not used.
void TestPieceNameReaders::onDemandRoundTrip_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<qint64>("fileNumber");
    QTest::addColumn<qint64>("startOrPiece");
    QTest::addColumn<qint64>("size");
    QTest::newRow("MP4 init piece") << true << qint64(2010) << qint64(0) << qint64(1260);
    QTest::newRow("MP4 fragment") << true << qint64(2010) << qint64(214308) << qint64(243693);
    // 36 is 10 in base 36. An even count of start digits gets a leading 0 in the name, which the
    // reader must take in its stride.
    QTest::newRow("MP4 start of even digits") << true << qint64(2010) << qint64(36) << qint64(70);
    QTest::newRow("FLV piece 0") << false << qint64(2020) << qint64(0) << qint64(0);
    QTest::newRow("FLV piece 52") << false << qint64(2021) << qint64(52) << qint64(0);
    // 46656 is 36^3, the first piece number of four digits, so the piece field is wider here than
    // in the rows above.
    QTest::newRow("FLV piece 46656") << false << qint64(2030) << qint64(46656) << qint64(0);
}

void TestPieceNameReaders::onDemandRoundTrip() {
    QFETCH(bool, mp4);
    QFETCH(qint64, fileNumber);
    QFETCH(qint64, startOrPiece);
    QFETCH(qint64, size);
    const QString name = mp4 ? MidiaPieceName::cryptRequestMp4(fileNumber, startOrPiece, size)
                             : MidiaPieceName::cryptRequestFlv(fileNumber, startOrPiece);
    // The file number can be read without knowing first whether the name is for MP4 or FLV.
    QCOMPARE(MidiaPieceNameReader::fileNumberOf(name), fileNumber);
    if (mp4) {
        const auto address = MidiaPieceNameReader::readMp4(name);
        QVERIFY(address);
        QCOMPARE(address->fileNumber, fileNumber);
        QCOMPARE(address->start, startOrPiece);
        QCOMPARE(address->size, size);
        // The name alone has to tell the two apart, so the FLV reader must turn an MP4 name down.
        QVERIFY(!MidiaPieceNameReader::readFlv(name));
    } else {
        const auto address = MidiaPieceNameReader::readFlv(name);
        QVERIFY(address);
        QCOMPARE(address->fileNumber, fileNumber);
        QCOMPARE(address->piece, startOrPiece);
    }
}

void TestPieceNameReaders::onDemandRefused_data() {
    QTest::addColumn<QString>("name");
    const QString flv = MidiaPieceName::cryptRequestFlv(2020, 5);
    QString wrongKey = flv;
    // Swapping between 0 and 1 makes sure that the last digit of the key really changes.
    wrongKey[wrongKey.size() - 1] = wrongKey.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    QTest::newRow("empty") << "";
    QTest::newRow("odd length") << flv.left(flv.size() - 1);
    QTest::newRow("wrong key") << wrongKey;
    QTest::newRow("upper case") << flv.toUpper();
    // Even in length and made of legal digits, so neither of those checks stops it.
    QTest::newRow("too long") << QString(80, QLatin1Char('0'));
    // A single pair can only be the key, with no numbers in front of it.
    QTest::newRow("only a key") << "0a";
}

void TestPieceNameReaders::onDemandRefused() {
    QFETCH(QString, name);
    QVERIFY(!MidiaPieceNameReader::readFlv(name));
    QVERIFY(!MidiaPieceNameReader::readMp4(name));
}

// Random texts go through all three readers. Refusal is fine; an accepted text is written again
// from the address read and must come out the same, character for character. The fixed seed
// repeats the same texts on each run, so a failure can be reproduced.
void TestPieceNameReaders::randomTextIsNeverMisread() {
    // Whatever a reader accepts is exactly what the client writes for the address it reads.
    QRandomGenerator random(20261223);
    const QString digits = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < 20000; ++i) {
        QString text;
        // The upper bound is exclusive, so lengths run from 0 to 33 and include the 21 and 23 of
        // live names.
        const int length = random.bounded(0, 34);
        for (int c = 0; c < length; ++c)
            text += digits[random.bounded(int(digits.size()))];
        // Gives every fourth text a valid kind digit, which chance alone would do for 3 in 36. As
        // i goes 0, 4, 8, the index i % 3 goes 0, 1, 2, so all three kinds take turns. The length
        // test keeps text[0] off an empty string.
        if (i % 4 == 0 && length > 0)
            text[0] = QLatin1Char("134"[i % 3]);
        if (const auto live = LivePieceNameReader::read(text))
            QCOMPARE(LivePieceName::cryptRequest(live->kind, live->randomStartId, live->canal, live->piece,
                                                 live->skip),
                     text);
        // Not an else branch: each text is offered to every reader, whatever the others made of
        // it.
        if (const auto flv = MidiaPieceNameReader::readFlv(text))
            QCOMPARE(MidiaPieceName::cryptRequestFlv(flv->fileNumber, flv->piece), text);
        if (const auto mp4 = MidiaPieceNameReader::readMp4(text))
            QCOMPARE(MidiaPieceName::cryptRequestMp4(mp4->fileNumber, mp4->start, mp4->size), text);
    }
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestPieceNameReaders)
#include "tst_piecenamereaders.moc"
