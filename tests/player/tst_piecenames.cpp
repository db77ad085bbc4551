// Piece names of live channels and on-demand streams: fixed vectors worked out from the naming rules
// with the shared constants (M 373, K 1291; 211, 97 and 1283), and the cipher's round trip.
#include "BuildConfig.h"
#include "tv/player/canal/LivePieceName.h"
#include "tv/player/canal/PieceNameCipher.h"
#include "tv/player/midia/MidiaPieceName.h"

#include <QTest>

// Checks the writers of piece names against fixed results, and the cipher beneath them against its
// own inverse. Each table slot feeds numbers to LivePieceName or MidiaPieceName and compares the
// whole string, so a change in padding, key or field order shows at once. The build's constants
// are compared in the first slot, which Qt Test runs first, so a build with other values is
// reported ahead of the vectors that depend on them. The cipher slots scramble a plain text, undo
// it, and expect both text and key back; malformed text must give no result.
class TestPieceNames : public QObject {
    Q_OBJECT
private slots:
    void constants();
    void liveName_data();
    void liveName();
    void liveNameShape();
    void mp4Name_data();
    void mp4Name();
    void flvName_data();
    void flvName();
    void noNameForNegatives();
    void unscrambleUndoesScramble_data();
    void unscrambleUndoesScramble();
    void unscrambleRefuses_data();
    void unscrambleRefuses();
};

using Kind = LivePieceName::Kind;
Q_DECLARE_METATYPE(LivePieceName::Kind)

void TestPieceNames::constants() {
    // The vectors below were worked out with these values; a build with others must change them.
    QCOMPARE(BuildConfig::livePieceM, 373);
    QCOMPARE(BuildConfig::livePieceK, 1291);
    QCOMPARE(BuildConfig::vodPieceMul1, 211);
    QCOMPARE(BuildConfig::vodPieceMul2, 97);
    // Like 1291 above, this is below 36 * 36 = 1296, so a remainder by it fits in two base-36
    // digits.
    QCOMPARE(BuildConfig::vodPieceMod, 1283);
}

void TestPieceNames::liveName_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("randomStartId");
    QTest::addColumn<int>("canal");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("name");
    QTest::newRow("mp4") << Kind::Mp4 << 123456 << 101 << 5000 << 0 << "4002n9coxoxrqoxp0jtox";
    // Same numbers and same name as the row above, although a skip of 77 is passed: for MP4 it is
    // dropped without an error.
    QTest::newRow("mp4 never carries the skip")
        << Kind::Mp4 << 123456 << 101 << 5000 << 77 << "4002n9coxoxrqoxp0jtox";
    // 5 becomes 05 so that the text still divides into pairs. The skip makes the name 23
    // characters long instead of 21.
    QTest::newRow("open, one skip digit gets a 0")
        << Kind::OpenChannel << 1 << 102 << 1 << 5 << "1000001d7d7g1d7d7d8dcd7";
    QTest::newRow("open, two skip digits")
        << Kind::OpenChannel << 987654321 << 102 << 77777 << 1295 << "1gc0uy9nynyqsnypmofnxny";
    // 2147483647 * 373 is 801011400331, far beyond 32 bits. A key worked out in int would overflow
    // and give another name.
    QTest::newRow("closed, largest numbers (64-bit key)")
        << Kind::ClosedChannel << 2147483647 << 103 << 2147483647 << 1000 << "3zik0zju0u0wvtie0tjlsu0";
    QTest::newRow("closed, largest channel")
        << Kind::ClosedChannel << 42 << 2147483647 << 2147483647 << 36 << "30000169pu79q9pu79qb7a7";
    // The name has 21 characters, not 23: a skip of 0 adds no group, not even 00.
    QTest::newRow("closed, all zero, skip 0 left out")
        << Kind::ClosedChannel << 0 << 0 << 0 << 0 << "300000000000000000000";
}

void TestPieceNames::liveName() {
    QFETCH(Kind, kind);
    QFETCH(int, randomStartId);
    QFETCH(int, canal);
    QFETCH(int, piece);
    QFETCH(int, skip);
    QFETCH(QString, name);
    QCOMPARE(LivePieceName::cryptRequest(kind, randomStartId, canal, piece, skip), name);
}

// Checks the layout by itself, so that a failure here points at a field and not just at a
// differing string.
void TestPieceNames::liveNameShape() {
    const QString name = LivePieceName::cryptRequest(Kind::ClosedChannel, 77, 103, 12345);
    // One kind digit, six for the start id, twelve for channel and piece, and two for the key; the
    // skip is not given and adds nothing.
    QCOMPARE(name.size(), 21);
    // 77 is 2 * 36 + 5, or 25 in base 36, padded to six digits behind the kind digit 3. These
    // seven characters are not scrambled.
    QCOMPARE(name.left(7), QStringLiteral("3000025"));
    // The key closes the name in plain form, which is what lets a reader undo the groups before
    // it.
    QCOMPARE(name.right(2),
             PieceNameCipher::pad(PieceNameCipher::base36(LivePieceName::key(103, 12345)), 2, false));
}

void TestPieceNames::mp4Name_data() {
    QTest::addColumn<qint64>("fileNumber");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("name");
    QTest::newRow("start 0") << qint64(7001) << qint64(0) << qint64(1234) << "qtqy5aqtrr0tqt";
    QTest::newRow("start of three digits")
        << qint64(7001) << qint64(1500) << qint64(61000) << "zczhdtzdaefd50zc";
    // 36 is 10 in base 36 and is written 010, so the name is as long as the one for 1500, which
    // has three digits of its own: 16 characters each.
    QTest::newRow("start of two digits gets a 0")
        << qint64(7001) << qint64(36) << qint64(70) << "nvo02cnvnwlvovnv";
    // 1 << 40 does not fit in 32 bits. The cast to qint64 comes before the shift, since shifting a
    // 32-bit int that far is undefined.
    QTest::newRow("wide fields are not cut, last group single")
        << qint64(2147483647) << (qint64(1) << 40) << qint64(99999999) << "skd2slupceattgu5pwuqtit2";
    // 46656 * 36 is 36^4, the smallest number with five base-36 digits. Five is odd, so no 0 is
    // added.
    QTest::newRow("start of five digits")
        << qint64(123) << qint64(46656 * 36) << qint64(1) << "yeye1tyeyezfyeyeye";
}

void TestPieceNames::mp4Name() {
    QFETCH(qint64, fileNumber);
    QFETCH(qint64, start);
    QFETCH(qint64, size);
    QFETCH(QString, name);
    QCOMPARE(MidiaPieceName::cryptRequestMp4(fileNumber, start, size), name);
}

void TestPieceNames::flvName_data() {
    QTest::addColumn<qint64>("fileNumber");
    QTest::addColumn<qint64>("piece");
    QTest::addColumn<QString>("name");
    QTest::newRow("piece 0") << qint64(7002) << qint64(0) << "gbggutgbgb";
    // Pieces up to 1295 take two digits, so this name has ten characters like those for 0, 36 and
    // 1295; 46656 needs four digits and gives twelve.
    QTest::newRow("one digit gets a 0") << qint64(7002) << qint64(5) << "9za4oha49z";
    QTest::newRow("two digits") << qint64(7002) << qint64(36) << "dhdmrzehdh";
    QTest::newRow("largest two digits") << qint64(7002) << qint64(1295) << "fdfitvfcfd";
    QTest::newRow("four digits") << qint64(7002) << qint64(46656) << "f4f9tmg4f4f4";
    // 36^7 is 78364164096, so this number needs eight digits. It must be written in full, not cut
    // to the six that smaller numbers are padded to.
    QTest::newRow("file number of eight digits") << qint64(99999999999) << qint64(7) << "uwrg8onetutn";
}

void TestPieceNames::flvName() {
    QFETCH(qint64, fileNumber);
    QFETCH(qint64, piece);
    QFETCH(QString, name);
    QCOMPARE(MidiaPieceName::cryptRequestFlv(fileNumber, piece), name);
}

// An empty string is how the writers refuse a number. Each call makes one argument negative and
// keeps the others valid, so every refusal has a single cause.
void TestPieceNames::noNameForNegatives() {
    QVERIFY(LivePieceName::cryptRequest(Kind::Mp4, -1, 101, 5).isEmpty());
    QVERIFY(LivePieceName::cryptRequest(Kind::Mp4, 1, -101, 5).isEmpty());
    QVERIFY(LivePieceName::cryptRequest(Kind::OpenChannel, 1, 102, -5).isEmpty());
    // A negative skip is only left out, as a skip of 0 is.
    QCOMPARE(LivePieceName::cryptRequest(Kind::OpenChannel, 1, 102, 5, -3),
             LivePieceName::cryptRequest(Kind::OpenChannel, 1, 102, 5));
    QVERIFY(MidiaPieceName::cryptRequestMp4(-1, 0, 10).isEmpty());
    QVERIFY(MidiaPieceName::cryptRequestMp4(1, -1, 10).isEmpty());
    QVERIFY(MidiaPieceName::cryptRequestMp4(1, 0, -10).isEmpty());
    QVERIFY(MidiaPieceName::cryptRequestFlv(1, -1).isEmpty());
}

void TestPieceNames::unscrambleUndoesScramble_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("key");
    QTest::newRow("even, key 0") << "0000a1zz" << 0;
    QTest::newRow("even, largest key") << "zzzz0000" << 1295;
    // zy is 1294. Adding 700 gives 1994, which wraps at 1296 to 698, while 0z is 35 and becomes
    // 735 without wrapping. Undoing the first must wrap back the other way.
    QTest::newRow("wrapping groups") << "zy0z" << 700;
}

void TestPieceNames::unscrambleUndoesScramble() {
    QFETCH(QString, plain);
    QFETCH(int, key);
    // Only the scrambled text is handed over: unscramble has to find the key in it.
    const auto back = PieceNameCipher::unscramble(PieceNameCipher::scramble(plain, key));
    QVERIFY(back);
    QCOMPARE(back->plain, plain);
    QCOMPARE(back->key, key);
}

void TestPieceNames::unscrambleRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("odd length") << "abc";
    QTest::newRow("upper case") << "00A0";
    QTest::newRow("punctuation") << "0../";
    // Two Arabic-Indic digits, which Unicode counts as digits. The length is even, so the refusal
    // has to come from accepting ASCII digits and letters only.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("00\u0661\u0662");
}

void TestPieceNames::unscrambleRefuses() {
    QFETCH(QString, text);
    QVERIFY(!PieceNameCipher::unscramble(text));
}

QTEST_APPLESS_MAIN(TestPieceNames)
#include "tst_piecenames.moc"
