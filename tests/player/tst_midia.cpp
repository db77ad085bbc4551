// The media descriptor: numbers read the two ways, both piece models, the first config only, image
// addresses, and the descriptors that cannot be played.
#include "framework/util/FileAddress.h"
#include "tv/player/midia/DescriptorNumber.h"
#include "tv/player/midia/Midia.h"

#include <QDomDocument>
#include <QTest>
#include <cmath>

namespace {
// Stops the whole program on XML that does not parse: that is a mistake in a fixture, and going on
// with an empty document would make the tests fail for a misleading reason.
QDomDocument parsed(const QString& xml) {
    QDomDocument document;
    if (!document.setContent(xml))
        qFatal("bad fixture");
    return document;
}

// A medium around its streams; attributes of the midia element in extra.
QString midiaXml(const QString& extra, const QString& streams) {
    // The two-argument arg() replaces both places in one pass, so a percent sign inside extra is
    // not taken for a place marker.
    return QStringLiteral(
               "<body><midia cd_midia=\"201\" midia=\"Reportagem\" produtora=\"TV\" %1>%2</midia></body>")
        .arg(extra, streams);
}

// A configuration that passes the checks of problem(), so a row of unplayable that uses it fails
// for the one thing it breaks elsewhere. flvStream and onlyFirstConfig compare against these
// numbers.
const QString CONFIG =
    QStringLiteral("<config minBufferTime=\"2\" medBufferTime=\"6\" maxBufferSize=\"4000000\" "
                   "lowPriorityDownloadSpeed=\"2000\">"
                   "<servidor cd_servidor_conteudo=\"1\" url=\"http://a/srv1vod\"/>"
                   "<servidor cd_servidor_conteudo=\"2\" url=\"http://a/srv2vod\"/></config>");

// The pieces lie end to end in the file: 0 + 900 = 900 and 900 + 5000 = 5900. The first has no
// duration, so the second also starts at time 0.
const QString MP4_PIECES =
    QStringLiteral("<piece start=\"0\" size=\"900\" time=\"0\" duration=\"0\"/>"
                   "<piece start=\"900\" size=\"5000\" time=\"0\" duration=\"2000\"/>"
                   "<piece start=\"5900\" size=\"4000\" time=\"2000\" duration=\"2000\"/>");

// Takes the body element, not the midia element, as the root. The caller must hold the returned
// pointer while it uses a stream, since the streams belong to the medium and point back to it.
std::shared_ptr<const Midia> midiaOf(const QString& xml) {
    return Midia::fromBody(parsed(xml).documentElement());
}
} // namespace

// Most tests write a small descriptor as text, pass it through midiaOf and compare the fields that
// come out; the two number tests call DescriptorNumber directly. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestMidia : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The address is a static shared by the whole
    // program, and the file addresses expected in logoUrl are derived from it, with "backend"
    // replaced by "file".
    void init() { FileAddress::backendUrl = QStringLiteral("http://host:8080/sistema/backend"); }
    void leadingInteger_data();
    void leadingInteger();
    void wholeInteger_data();
    void wholeInteger();
    void pieceModel_data();
    void pieceModel();
    void streamKind_data();
    void streamKind();
    void logoUrl_data();
    void logoUrl();
    void duracao_data();
    void duracao();
    void mp4Pieces();
    void flvStream();
    void onlyFirstConfig();
    void streamsInDocumentOrder();
    void unplayable_data();
    void unplayable();
    void seekPoints();
    void nearest_data();
    void nearest();
};

// This reading takes the digits at the start and ignores what follows, so "42abc" is 42. Text
// without leading digits gives 0, which cannot be told from a written 0.
void TestMidia::leadingInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "42" << 42;
    QTest::newRow("digits then text") << "42abc" << 42;
    QTest::newRow("fraction dropped") << "12.9" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("leading blanks") << "  7" << 7;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign only") << "-" << 0;
    // A number out of range stops at the nearest limit of int instead of wrapping round or
    // becoming 0.
    QTest::newRow("too large") << "99999999999999999999999" << 2147483647;
    // The LL is needed because the minus sign applies to 2147483648, which does not fit an int.
    // The cast then gives the column the type it was declared with.
    QTest::newRow("too small") << "-99999999999" << int(-2147483648LL);
}

void TestMidia::leadingInteger() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(DescriptorNumber::leadingInteger(text), value);
}

// Here the whole text has to be a number, blanks around it aside. "42abc" is therefore 0, where
// leadingInteger gives 42.
void TestMidia::wholeInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "65000" << qint64(65000);
    QTest::newRow("fraction truncated") << "12.9" << qint64(12);
    // The fraction is cut towards zero: rounding down would give -4.
    QTest::newRow("negative truncated") << "-3.5" << qint64(-3);
    QTest::newRow("blanks around") << " 8 " << qint64(8);
    QTest::newRow("trailing text") << "42abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    // 1e300 is a valid double but has no qint64 value, and C++ leaves such a conversion undefined.
    // The expected answer is 0, not a limit as in leadingInteger.
    QTest::newRow("beyond 64 bits") << "1e300" << qint64(0);
    QTest::newRow("infinite") << "inf" << qint64(0);
    // More than 32 bits can hold, as the offset of a piece in a file over 4 GB would be.
    QTest::newRow("large offset") << "5000000000" << qint64(5000000000);
}

void TestMidia::wholeInteger() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(DescriptorNumber::wholeInteger(text), value);
}

// The MP4 model is chosen by the exact text "true"; other spellings and a missing attribute mean
// the FLV model.
void TestMidia::pieceModel_data() {
    QTest::addColumn<QString>("isMp4");
    QTest::addColumn<bool>("mp4");
    QTest::newRow("true") << "isMp4=\"true\"" << true;
    QTest::newRow("capital T") << "isMp4=\"True\"" << false;
    QTest::newRow("digit 1") << "isMp4=\"1\"" << false;
    QTest::newRow("absent") << "" << false;
}

void TestMidia::pieceModel() {
    QFETCH(QString, isMp4);
    QFETCH(bool, mp4);
    // The stream carries the data of both models, a piece count and size as well as three piece
    // elements, so reading from the wrong one shows up in the checks below.
    const auto midia = midiaOf(
        midiaXml(isMp4, "<stream pieces=\"3\" piecesize=\"100\">" + MP4_PIECES + CONFIG + "</stream>"));
    QCOMPARE(midia->isMp4, mp4);
    const MidiaStream& stream = midia->streams.at(0);
    QCOMPARE(stream.isMp4, mp4);
    QCOMPARE(stream.pieceList.size(), mp4 ? 3 : 0);
    QCOMPARE(stream.pieces, mp4 ? 0 : 3);
    // In the MP4 model the written 100 is not taken and the field keeps 65000.
    QCOMPARE(stream.piecesize, mp4 ? 65000 : 100);
}

void TestMidia::streamKind_data() {
    QTest::addColumn<QString>("idTipo");
    QTest::addColumn<bool>("video");
    QTest::newRow("V") << "id_tipo=\"V\"" << true;
    QTest::newRow("A") << "id_tipo=\"A\"" << false;
    QTest::newRow("lower-case v") << "id_tipo=\"v\"" << false;
    QTest::newRow("absent") << "" << false;
}

void TestMidia::streamKind() {
    QFETCH(QString, idTipo);
    QFETCH(bool, video);
    // The stream has no configuration and no pieces. Reading accepts that, because only problem()
    // judges whether a medium can be played.
    const auto midia = midiaOf(midiaXml("", "<stream " + idTipo + "/>"));
    QCOMPARE(midia->streams.at(0).hasVideo, video);
    // Audio is assumed for every stream, whatever its id_tipo; the attribute decides about video
    // alone.
    QVERIFY(midia->streams.at(0).hasAudio);
}

void TestMidia::logoUrl_data() {
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("url");
    const QString file = QStringLiteral("http://host:8080/sistema/file?fileNumber=");
    QTest::newRow("number") << "midia_logo=\"3201\"" << file + "3201&temp=false&fileName=";
    // The number is read as a leading integer, so "77x" still gives an address. A result of 0 or
    // less, as in the rows below, gives an empty one.
    QTest::newRow("digits then text") << "midia_logo=\"77x\"" << file + "77&temp=false&fileName=";
    QTest::newRow("zero") << "midia_logo=\"0\""
                          << "";
    QTest::newRow("negative") << "midia_logo=\"-4\""
                              << "";
    QTest::newRow("not a number") << "midia_logo=\"logo\""
                                  << "";
    QTest::newRow("absent") << ""
                            << "";
}

void TestMidia::logoUrl() {
    QFETCH(QString, logo);
    QFETCH(QString, url);
    // The producer's logo is valid in all rows, which shows that a bad midia_logo does not spoil
    // the other address.
    const auto midia = midiaOf(midiaXml(logo + " produtora_logo=\"1011\"", ""));
    QCOMPARE(midia->logoUrl, url);
    QCOMPARE(midia->produtoraLogoUrl,
             QStringLiteral("http://host:8080/sistema/file?fileNumber=1011&temp=false&fileName="));
}

void TestMidia::duracao_data() {
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<double>("seconds");
    QTest::newRow("digits") << "duracao=\"90\"" << 90.0;
    QTest::newRow("fraction dropped") << "duracao=\"90.7\"" << 90.0;
    // An absent or unreadable duration is NaN, not the 0 that leadingInteger alone would return,
    // so an unknown length stays apart from a length of zero.
    QTest::newRow("absent") << "" << qQNaN();
    QTest::newRow("text") << "duracao=\"longo\"" << qQNaN();
}

void TestMidia::duracao() {
    QFETCH(QString, attribute);
    QFETCH(double, seconds);
    const auto midia = midiaOf(midiaXml(attribute, ""));
    // NaN has no equal to compare with, so the unknown case is asked for with isnan.
    if (std::isnan(seconds))
        QVERIFY(std::isnan(midia->duracao));
    else
        QCOMPARE(midia->duracao, seconds);
}

// The stream is given a piecesize, a pieces count and a key on purpose: they belong to the FLV
// model, and the checks at the end show that they leave no trace.
void TestMidia::mp4Pieces() {
    const auto midia = midiaOf(
        midiaXml("isMp4=\"true\" cd_produtora=\"11abc\" duracao=\"4\"",
                 "<stream cd_formato_stream=\"1\" formato=\"Normal\" id_tipo=\"V\" filenumber=\"2010\" "
                 "piecesize=\"10\" pieces=\"9\"><key timestamp=\"5\" piece=\"1\"/>" +
                     MP4_PIECES + CONFIG + "</stream>"));
    QCOMPARE(midia->cd_midia, 201);
    // Written as "11abc": this attribute is read by its leading digits, unlike the entries of a
    // stream, where "12x" becomes 0.
    QCOMPARE(midia->cd_produtora, 11);
    QCOMPARE(midia->descricao, QStringLiteral("Reportagem"));
    QCOMPARE(midia->produtora, QStringLiteral("TV"));
    const MidiaStream& stream = midia->streams.at(0);
    // Each stream holds a plain pointer to the medium that owns it, so it must not outlive that
    // medium.
    QCOMPARE(stream.midia, midia.get());
    QCOMPARE(stream.fileNumber, 2010);
    QCOMPARE(stream.pieceList.size(), 3);
    // The piece elements carry no number; it is their place in the document, counted from 0.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stream.pieceList[i].number, i);
    QCOMPARE(stream.pieceList[2].start, qint64(5900));
    QCOMPARE(stream.pieceList[2].size, qint64(4000));
    QCOMPARE(stream.pieceList[2].time, qint64(2000));
    QCOMPARE(stream.pieceList[2].duration, qint64(2000));
    // The FLV model's attributes and keys are not read in the MP4 model.
    QCOMPARE(stream.piecesize, 65000);
    QCOMPARE(stream.pieces, 0);
    QVERIFY(stream.keys.isEmpty());
    QCOMPARE(stream.pieceCount(), 3);
    // An empty text means that the medium can be played.
    QCOMPARE(midia->problem(), QString());
}

// The counterpart of mp4Pieces: a piece element is present but must be ignored, and the keys and
// the two piece attributes are read instead.
void TestMidia::flvStream() {
    const auto midia = midiaOf(midiaXml(
        "isMp4=\"false\"", "<stream id_tipo=\"V\" filenumber=\"2020\" pieces=\"12\" piecesize=\"65000\">"
                           "<piece start=\"0\" size=\"4\" time=\"0\" duration=\"1\"/>"
                           "<key position=\"13\" timestamp=\"0\" piece=\"0\" skip=\"13\"/>"
                           "<key position=\"800000\" timestamp=\"61000\" piece=\"12x\" skip=\"3000\"/>" +
                               CONFIG + "</stream>"));
    const MidiaStream& stream = midia->streams.at(0);
    QVERIFY(stream.pieceList.isEmpty());
    QCOMPARE(stream.keys.size(), 2);
    QCOMPARE(stream.keys[0].skip, qint64(13));
    QCOMPARE(stream.keys[1].timestamp, qint64(61000));
    // Entries are read whole: "12x" is not a number.
    QCOMPARE(stream.keys[1].piece, qint64(0));
    // In this model the count comes from the pieces attribute; in the MP4 model it is the length
    // of the piece list.
    QCOMPARE(stream.pieceCount(), 12);
    QCOMPARE(stream.minBufferTime, 2);
    QCOMPARE(stream.medBufferTime, 6);
    QCOMPARE(stream.maxBufferSize, 4000000);
    QCOMPARE(stream.lowPriorityDownloadSpeed, 2000);
    QCOMPARE(stream.servers.size(), 2);
    QCOMPARE(stream.servers[1].cod, qint64(2));
    QCOMPARE(stream.servers[1].url, QStringLiteral("http://a/srv2vod"));
}

void TestMidia::onlyFirstConfig() {
    // Three places offer servers: the stream itself, the first config and a second one. Two
    // servers in the result mean that neither the stray one nor the second config's was added.
    const auto midia = midiaOf(
        midiaXml("", "<stream pieces=\"1\" piecesize=\"10\"><servidor url=\"http://stray\"/>" + CONFIG +
                         "<config minBufferTime=\"9\" lowPriorityDownloadSpeed=\"1\"><servidor "
                         "url=\"http://second\"/></config>"
                         "</stream>"));
    const MidiaStream& stream = midia->streams.at(0);
    QCOMPARE(stream.minBufferTime, 2);
    QCOMPARE(stream.servers.size(), 2);
    QCOMPARE(stream.servers[0].url, QStringLiteral("http://a/srv1vod"));
}

void TestMidia::streamsInDocumentOrder() {
    // The unknown element between the streams is skipped and takes no index, and the order is that
    // of the document, not of cd_formato_stream.
    const auto midia = midiaOf(midiaXml("", "<stream cd_formato_stream=\"2\" formato=\"Econômico\"/>"
                                            "<other/><stream cd_formato_stream=\"1\" formato=\"Normal\"/>"));
    QCOMPARE(midia->streams.size(), 2);
    QCOMPARE(midia->streams[0].cd_formato_stream, 2);
    QCOMPARE(midia->streams[1].formato, QStringLiteral("Normal"));
}

// Each row breaks one thing, and the message column holds the text that problem() must contain.
void TestMidia::unplayable_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    const QString flv = QStringLiteral("isMp4=\"false\"");
    QTest::newRow("no midia") << "<body><item/></body>" << Midia::NO_MIDIA;
    QTest::newRow("no stream") << midiaXml("", "") << Midia::NO_STREAM;
    QTest::newRow("no config") << midiaXml(flv, "<stream formato=\"Normal\" pieces=\"2\" piecesize=\"10\"/>")
                               << "não tem configuração";
    // The first stream is complete, so this fails only if the check goes on past it: one bad
    // stream makes the whole medium unplayable.
    QTest::newRow("second stream without config")
        << midiaXml(flv, "<stream pieces=\"2\" piecesize=\"10\">" + CONFIG + "</stream><stream/>")
        << "não tem configuração";
    QTest::newRow("speed zero") << midiaXml(flv, "<stream pieces=\"2\" piecesize=\"10\"><config "
                                                 "lowPriorityDownloadSpeed=\"0\"/></stream>")
                                << "velocidade de download";
    QTest::newRow("speed negative") << midiaXml("isMp4=\"true\"",
                                                "<stream>" + MP4_PIECES +
                                                    "<config lowPriorityDownloadSpeed=\"-5\"/></stream>")
                                    << "velocidade de download";
    // In the FLV model a missing size is an error, whereas the MP4 model works with its own 65000.
    QTest::newRow("piecesize absent")
        << midiaXml(flv, "<stream pieces=\"2\">" + CONFIG + "</stream>") << "tamanho de pedaço";
    QTest::newRow("piecesize negative")
        << midiaXml(flv, "<stream pieces=\"2\" piecesize=\"-1\">" + CONFIG + "</stream>")
        << "tamanho de pedaço";
    QTest::newRow("no pieces flv") << midiaXml(flv, "<stream pieces=\"0\" piecesize=\"10\">" + CONFIG +
                                                        "</stream>")
                                   << "não tem pedaços";
    QTest::newRow("empty piece list")
        << midiaXml("isMp4=\"true\"", "<stream>" + CONFIG + "</stream>") << "não tem pedaços";
    QTest::newRow("piece of size 0") << midiaXml("isMp4=\"true\"", "<stream><piece start=\"0\" size=\"0\"/>" +
                                                                       CONFIG + "</stream>")
                                     << "pedaço inválido";
    // The size of 9 is valid, so it is the negative start that must be caught.
    QTest::newRow("piece before the file")
        << midiaXml("isMp4=\"true\"", "<stream><piece start=\"-8\" size=\"9\"/>" + CONFIG + "</stream>")
        << "pedaço inválido";
    // With 2 pieces the valid numbers are 0 and 1, so a key to piece 2 is the first one out of
    // range.
    QTest::newRow("key past the last piece")
        << midiaXml(flv, "<stream pieces=\"2\" piecesize=\"10\"><key piece=\"2\"/>" + CONFIG + "</stream>")
        << "ponto de busca";
    QTest::newRow("negative file number")
        << midiaXml(flv, "<stream filenumber=\"-3\" pieces=\"2\" piecesize=\"10\">" + CONFIG + "</stream>")
        << "número de arquivo";
}

void TestMidia::unplayable() {
    QFETCH(QString, xml);
    QFETCH(QString, message);
    const auto midia = midiaOf(xml);
    // Without a midia element there may be no object to ask, so a null result is turned into the
    // message that row expects.
    const QString problem = midia ? midia->problem() : Midia::NO_MIDIA;
    QVERIFY2(problem.contains(message), qPrintable(problem));
}

void TestMidia::seekPoints() {
    // duracao 100, pieces at 0, 50, 99.5 and 100 s: the last two lie within the final second.
    const auto midia = midiaOf(midiaXml(
        "isMp4=\"true\" duracao=\"100\"",
        "<stream><piece start=\"0\" size=\"1\" time=\"0\"/><piece start=\"1\" size=\"1\" time=\"50000\"/>"
        "<piece start=\"2\" size=\"1\" time=\"99500\"/><piece start=\"3\" size=\"1\" "
        "time=\"100000\"/></stream>"));
    // Times are milliseconds in the descriptor and seconds in the list. With a duration of 100 the
    // limit is 99 s: 50 stays, 99.5 and 100 go.
    QCOMPARE(midia->streams[0].seekPoints(midia->duracao), (QList<double>{0, 50}));
    // The first point is there even when it lies past the end.
    const auto late = midiaOf(
        midiaXml("duracao=\"1\"", "<stream><key timestamp=\"5000\"/><key timestamp=\"6000\"/></stream>"));
    // Without isMp4 the points come from the keys. Both lie past the 1 s duration; 5 is kept as
    // the first and 6 is dropped.
    QCOMPARE(late->streams[0].seekPoints(late->duracao), (QList<double>{5}));
}

// The start column is the time of the point found, not the time asked for: playback begins where
// the point lies.
void TestMidia::nearest_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("piece");
    QTest::addColumn<qint64>("skip");
    QTest::addColumn<double>("start");
    // 95 is 5 s away from both 90 and 100, so the earlier one wins; 96 in the next row is 6 s from
    // 90 and 4 s from 100. MP4 points have no skip, which is told by -1.
    QTest::newRow("mp4 tie takes the earlier") << true << 95.0 << 1 << qint64(-1) << 90.0;
    QTest::newRow("mp4 nearer the later") << true << 96.0 << 2 << qint64(-1) << 100.0;
    QTest::newRow("mp4 before the first") << true << -10.0 << 0 << qint64(-1) << 0.0;
    // 60 s is 1 s from the key at 61 s and 60 s from the one at 0, so the later key is taken, with
    // its piece and skip.
    QTest::newRow("flv key with skip") << false << 60.0 << 12 << qint64(3000) << 61.0;
    // A key with a skip of 0 must come back as 0 and not as the -1 that means no skip.
    QTest::newRow("flv skip 0") << false << 1.0 << 0 << qint64(0) << 0.0;
}

void TestMidia::nearest() {
    QFETCH(bool, mp4);
    QFETCH(double, seconds);
    QFETCH(int, piece);
    QFETCH(qint64, skip);
    QFETCH(double, start);
    const auto midia =
        mp4 ? midiaOf(midiaXml("isMp4=\"true\"", "<stream><piece start=\"0\" size=\"1\" time=\"0\"/>"
                                                 "<piece start=\"1\" size=\"1\" time=\"90000\"/>"
                                                 "<piece start=\"2\" size=\"1\" time=\"100000\"/></stream>"))
            : midiaOf(midiaXml(
                  "",
                  "<stream pieces=\"20\" piecesize=\"65000\"><key timestamp=\"0\" piece=\"0\" skip=\"0\"/>"
                  "<key timestamp=\"61000\" piece=\"12\" skip=\"3000\"/></stream>"));
    const auto target = midia->streams[0].nearest(seconds);
    // Has to precede the reads below, because a stream without points gives no target, as the last
    // line of this test shows.
    QVERIFY(target);
    QCOMPARE(target->piece, piece);
    QCOMPARE(target->skip, skip);
    QCOMPARE(target->seconds, start);
    QVERIFY(!midiaOf(midiaXml("", "<stream/>"))->streams[0].nearest(3));
}

QTEST_GUILESS_MAIN(TestMidia)
#include "tst_midia.moc"
