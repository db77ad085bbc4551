// Unwrapping live pieces: the three piece layouts and the three information layouts, with the bodies
// that must fail (too short, wrong magic, lengths past the end, information that is not JSON).
#include "LivePieceBodies.h"
#include "tv/player/canal/CanalPieceReader.h"

#include <QTest>
#include <cmath>

using Kind = LivePieceName::Kind;
using namespace LivePieceBodies;
// addColumn and QFETCH look a column's type up by its metatype id, so the tables of unwraps and
// refuses could not carry a Kind column without this declaration.
Q_DECLARE_METATYPE(LivePieceName::Kind)

class TestCanalPiece : public QObject {
    Q_OBJECT
private slots:
    void unwraps_data();
    void unwraps();
    void refuses_data();
    void refuses();
    void layoutA_data();
    void layoutA();
    void layoutB_data();
    void layoutB();
};

namespace {
// NaN compares as "not set".
bool same(double a, double b) {
    // NaN is unequal to itself, so a plain == would fail in the rows that expect an unset field. A
    // NaN and 0.0 still differ here, which keeps "not set" apart from "read as zero".
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
// Taken from the piece class, so the tables expect the same value that it uses for an unset
// number.
constexpr double NaN = CanalPiece::NOT_SET;
} // namespace

// The rows also fix what missing information looks like. MP4 and open pieces then have times of 0
// and an empty description, while closed pieces keep both times at NaN and have no description at
// all.
void TestCanalPiece::unwraps_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isHeader");
    QTest::addColumn<double>("timestamp");
    QTest::addColumn<double>("pieceTime");
    QTest::addColumn<QString>("descricao"); // null: absent
    QTest::addColumn<QByteArray>("payload");

    // The fields map as geracao to timestamp and duracao to pieceTime, and isHeader comes from the
    // JSON because this layout is given no flag byte.
    const QByteArray json =
        R"({"geracao":1704067200000,"duracao":5000,"descricao":"Jornal","isHeader":true})";
    // The expected payload is the whole body, skip box included: an MP4 piece is handed on from
    // offset 0, unlike the two channel layouts.
    QTest::newRow("mp4 with information") << Kind::Mp4 << mp4(json) << true << 1704067200000.0 << 5000.0
                                          << QStringLiteral("Jornal") << mp4(json);
    // A null QByteArray asks for no skip box, and the empty but non-null one in the next row for a
    // box without content. Both must unwrap without a failure.
    QTest::newRow("mp4 without skip box")
        << Kind::Mp4 << mp4(QByteArray()) << false << 0.0 << 0.0 << QString("") << mp4(QByteArray());
    QTest::newRow("mp4 empty skip box")
        << Kind::Mp4 << mp4(QByteArray("")) << false << 0.0 << 0.0 << QString("") << mp4(QByteArray(""));
    // The last box claims 400 bytes but only 10 are there: 4 of length, 4 of type and the 2 of
    // "{}". The search stops without refusing the piece, and the JSON is not used.
    QTest::newRow("mp4 skip box past the end ends the search")
        << Kind::Mp4 << (box("mdat", "x") + be32(400) + "skip" + "{}") << false << 0.0 << 0.0 << QString("")
        << (box("mdat", "x") + be32(400) + "skip" + "{}");
    QTest::newRow("open header") << Kind::OpenChannel
                                 << open(true, "1704067200000\n10000\nNotícias", "FLVdata") << true
                                 << 1704067200000.0 << 10000.0 << QStringLiteral("Notícias")
                                 << QByteArray("FLVdata");
    // An information part of length zero still counts as read, so the times are 0 rather than NaN
    // and the description is present but empty.
    QTest::newRow("open data, no information") << Kind::OpenChannel << open(false, "", "FLV") << false << 0.0
                                               << 0.0 << QString("") << QByteArray("FLV");
    QTest::newRow("closed data: payload from offset 2")
        << Kind::ClosedChannel << closedData("FLVbytes") << false << NaN << NaN << QString()
        << QByteArray("FLVbytes");
    // The information lines are title, number, error mark and timestamp. The empty third line
    // keeps the timestamp in fourth place, and pieceTime stays NaN because this layout has no line
    // for it.
    QTest::newRow("closed header") << Kind::ClosedChannel
                                   << closedHeader(1, 2, "Filme\n42\n\n1704067200000", "FLV") << true
                                   << 1704067200000.0 << NaN << QStringLiteral("Filme") << QByteArray("FLV");
    // 0xFE has every bit set but the lowest, so the piece is data: the header flag is bit 0 alone.
    QTest::newRow("closed header, other flag bits ignored")
        << Kind::ClosedChannel << QByteArray("\xF3\xFE", 2) + "data" << false << NaN << NaN << QString()
        << QByteArray("data");
}

void TestCanalPiece::unwraps() {
    QFETCH(Kind, kind);
    QFETCH(QByteArray, body);
    const CanalPieceReader::Read read = CanalPieceReader::read(kind, 7, body);
    // Must come before the reads of the piece below: a refused body has none, and a failed check
    // leaves the function here.
    QVERIFY2(read.piece, qPrintable(read.failure));
    QCOMPARE(read.piece->number, 7);
    QFETCH(bool, isHeader);
    QCOMPARE(read.piece->isHeader, isHeader);
    QFETCH(double, timestamp);
    QVERIFY(same(read.piece->timestamp, timestamp));
    QFETCH(double, pieceTime);
    QVERIFY(same(read.piece->pieceTime, pieceTime));
    QFETCH(QString, descricao);
    // Presence is compared first, and a mismatch returns, so the dereference below is reached only
    // when there is a description.
    QCOMPARE(read.piece->descricao().has_value(), !descricao.isNull());
    if (!descricao.isNull())
        QCOMPARE(*read.piece->descricao(), descricao);
    QFETCH(QByteArray, payload);
    QVERIFY(read.piece->bytes);
    QCOMPARE(read.piece->bytes->mid(read.piece->payloadStart), payload);
    // The body is kept as it came, shared, not copied: the player hands it on from the payload's start.
    QCOMPARE(read.piece->bytes->constData(), body.constData());
}

void TestCanalPiece::refuses_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    const QString noData = CanalPieceReader::NO_DATA;
    const QString bad = CanalPieceReader::BAD_FORMAT;
    // The explicit length matters: without it the literal would end at its zero byte and the body
    // would be 1 byte long instead of 2.
    QTest::newRow("2 bytes") << Kind::ClosedChannel << QByteArray("\xF3\x00", 2) << noData;
    QTest::newRow("empty mp4") << Kind::Mp4 << QByteArray() << noData;
    // 0xF3 is the first byte of a closed piece. The kind passed in decides which magic is
    // expected; the reader does not switch layout by what it finds.
    QTest::newRow("wrong magic, open")
        << Kind::OpenChannel << open(false, "", "FLV").replace(0, 1, "\xF3") << bad;
    QTest::newRow("wrong magic, closed") << Kind::ClosedChannel << QByteArray("\xF1\x00xyz", 5) << bad;
    // The cut leaves a length that announces 3 bytes of text when fewer remain. Here that is a
    // failure, whereas an MP4 skip box past the end is passed over.
    QTest::newRow("open: information past the end")
        << Kind::OpenChannel << open(false, "abc", "").left(5) << bad;
    QTest::newRow("open: no length") << Kind::OpenChannel << QByteArray("\xF1\x01\x00", 3) << bad;
    QTest::newRow("closed header shorter than its fields")
        << Kind::ClosedChannel << QByteArray("\xF3\x01\x00\x00\x00", 5) << bad;
    QTest::newRow("closed header: information past the end")
        << Kind::ClosedChannel << closedHeader(0, 1, "title", "").left(14) << bad;
    // A skip box with content must hold a JSON object. Anything else refuses the whole piece, even
    // though a missing or empty box is accepted.
    QTest::newRow("mp4 skip box not JSON") << Kind::Mp4 << mp4("{not json") << bad;
    QTest::newRow("mp4 skip box JSON but not an object") << Kind::Mp4 << mp4("[1,2]") << bad;
}

void TestCanalPiece::refuses() {
    QFETCH(Kind, kind);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    const CanalPieceReader::Read read = CanalPieceReader::read(kind, 1, body);
    QVERIFY(!read.piece);
    QCOMPARE(read.failure, failure);
}

void TestCanalPiece::layoutA_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<double>("cd_midia");
    QTest::addColumn<bool>("erro");
    QTest::addColumn<double>("timestamp");
    // The error mark is a capital "E"; the lower-case "e" in the last row does not set it.
    QTest::newRow("all lines") << "Filme\n42\nE\n1704067200000"
                               << "Filme" << 42.0 << true << 1704067200000.0;
    QTest::newRow("empty text") << ""
                                << "" << NaN << false << 0.0;
    QTest::newRow("only a title") << "Filme"
                                  << "Filme" << NaN << false << 0.0;
    // The two numbers fall back differently when their text is not numeric: cd_midia becomes NaN,
    // the timestamp 0.
    QTest::newRow("not numbers") << "Filme\nabc\ne\nxyz"
                                 << "Filme" << NaN << false << 0.0;
}

void TestCanalPiece::layoutA() {
    QFETCH(QString, text);
    CanalPiece piece;
    piece.setExtraData(text);
    QFETCH(QString, descricao);
    // No row expects "?", so an absent description fails even in the row that expects an empty
    // one.
    QCOMPARE(piece.descricao().value_or("?"), descricao);
    QFETCH(double, cd_midia);
    QVERIFY(same(piece.cd_midia(), cd_midia));
    QFETCH(bool, erro);
    QCOMPARE(piece.erro(), erro);
    QFETCH(double, timestamp);
    QVERIFY(same(piece.timestamp, timestamp));
}

void TestCanalPiece::layoutB_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("timestamp");
    QTest::addColumn<double>("pieceTime");
    QTest::addColumn<QString>("descricao");
    QTest::newRow("all lines") << "1704067200000\n10000\nShow" << 1704067200000.0 << 10000.0 << "Show";
    QTest::newRow("empty") << "" << 0.0 << 0.0 << "";
    QTest::newRow("times only") << "5\n6" << 5.0 << 6.0 << "";
}

void TestCanalPiece::layoutB() {
    QFETCH(QString, text);
    CanalPiece piece;
    // The names cross here: setExtraDataA reads the layout these tests call B (timestamp, piece
    // time, description), and setExtraData reads layout A.
    piece.setExtraDataA(text);
    QFETCH(double, timestamp);
    QCOMPARE(piece.timestamp, timestamp);
    QFETCH(double, pieceTime);
    QCOMPARE(piece.pieceTime, pieceTime);
    QFETCH(QString, descricao);
    QCOMPARE(piece.descricao().value_or("?"), descricao);
}

QTEST_GUILESS_MAIN(TestCanalPiece)
#include "tst_canalpiece.moc"
