// The content servers' live pieces against merovantv-demo on loopback: pieces named by the client's own
// function, fetched from the servers selectCanal hands out at the drop point's numbers, read by the
// client's layouts (MP4: the box reader, the `skip` JSON and the converter), decoded by FFmpeg; pieces
// in real time (503 before they exist), header pieces in mid-stream, and 4xx for anything malformed.
#include "MediaProbe.h"
#include "communication/Conteudo.h"
#include "content_demo.h"
#include "content_pieces.h"
#include "tv/player/midia/MidiaPieceName.h"
#include "tv/util/flv/FLVConverter.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <memory>

using Kind = LivePieceName::Kind;
// Registered as a metatype so that the data tables can carry the enum as a column and QFETCH can
// read it back by type; the same goes for the keep-alive item below.
Q_DECLARE_METATYPE(LivePieceName::Kind)
Q_DECLARE_METATYPE(Conteudo::Item)

class TestContentLivePieces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headAndStartPieces_data();
    void headAndStartPieces();
    void openChannelsUseTheFreeVariant();
    void futurePieceAnswers503UntilItsTime();
    void headerPiecesOpenEachProgramme_data();
    void headerPiecesOpenEachProgramme();
    void skipMustFallOnATag();
    void piecesOfOldStreamsAreGone();
    void undecodableNamesAnswer404_data();
    void undecodableNamesAnswer404();
    void badRequestsAnswer4xx_data();
    void badRequestsAnswer4xx();
    void dropPointOfTheOtherKindIsRefused();
    void keepAliveAnswersTheViewingLimit_data();
    void keepAliveAnswersTheViewingLimit();

private:
    // Applies run settings for one test and puts the defaults back after it.
    struct Settings {
        // Held by reference, so the demo must outlive this object. Build it before calling
        // ContentPieces::fromAdmin: new settings restart the channels, and identifiers read
        // earlier would name a stream that is gone.
        const ContentDemo& demo;
        Settings(const ContentDemo& d, const QString& items) : demo(d) { QVERIFY(demo.setContent(items)); }
        // Runs on every way out of a test, including the early return of a failed QCOMPARE, so one
        // test's short pieces do not leak into the next.
        ~Settings() {
            demo.setContent(QStringLiteral("pieceSeconds=0;programmeSeconds=180;keepSeconds=600"));
        }
    };
    // Names the piece from the start data and fetches it from one of the servers listed there. The
    // server index goes straight to at(), so it must be below the size of the list. A skip of 0
    // asks for the whole piece; any other value is a byte offset into the payload.
    ContentDemo::Fetch fetchLive(const LiveStart& start, int canal, qint32 piece, qint32 skip = 0,
                                 int server = 0) {
        return ContentDemo::get(ContentPieces::liveUrl(start.servers.at(server), start.kind,
                                                       start.randomStartId, canal, piece, skip));
    }
    // One demo for the whole run, shared by the tests and their data functions. Whatever a test
    // changes in it stays changed unless it is put back, which is what Settings is for.
    std::unique_ptr<ContentDemo> m_demo;
};

// Qt Test calls this before any data function or test and runs none of them if it fails, so the
// rest of the class uses m_demo without checking it.
void TestContentLivePieces::initTestCase() {
    m_demo = std::make_unique<ContentDemo>();
    QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
}

// One row for each layout, plus an audio-only channel that shares the closed layout and differs in
// the tag type and streams expected. The kind column also selects the branch by which the test
// reads the bodies.
void TestContentLivePieces::headAndStartPieces_data() {
    QTest::addColumn<int>("canal");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("pieceMs");
    QTest::addColumn<bool>("video");
    QTest::newRow("101 fragmented MP4") << 101 << Kind::Mp4 << 5000 << true;
    QTest::newRow("102 open channel") << 102 << Kind::OpenChannel << 10000 << true;
    QTest::newRow("103 closed channel") << 103 << Kind::ClosedChannel << 3000 << true;
    QTest::newRow("104 audio only") << 104 << Kind::ClosedChannel << 3000 << false;
}

// Follows a player's start: the operations give the numbers, the header piece and the start piece
// are fetched, and both are joined into one FLV stream for FFmpeg. MP4 bodies get there through
// the converter, wrapped ones by joining their payloads.
void TestContentLivePieces::headAndStartPieces() {
    QFETCH(int, canal);
    QFETCH(Kind, kind);
    QFETCH(int, pieceMs);
    QFETCH(bool, video);
    QString why;
    const auto start = ContentPieces::start(*m_demo, canal, &why);
    QVERIFY2(start, qPrintable(why));
    QCOMPARE(start->kind, kind);
    QVERIFY(start->servers.size() >= 2);
    QVERIFY(start->headPiece < start->startPiece);
    // Taken before the fetches, so the generation times compared with it show that the start piece
    // existed before it was asked for. A double, because those times are parsed as doubles as
    // well.
    const double now = double(QDateTime::currentMSecsSinceEpoch());

    const auto head = fetchLive(*start, canal, start->headPiece);
    // The position is non-zero only for closed channels; start() leaves it at 0 for the other
    // kinds.
    const auto first = fetchLive(*start, canal, start->startPiece, start->position);
    QCOMPARE(head.status, 200);
    QCOMPARE(first.status, 200);
    QByteArray flv;
    if (kind == Kind::Mp4) {
        const auto headInfo = ContentPieces::mp4Info(head.body);
        const auto firstInfo = ContentPieces::mp4Info(first.body);
        QVERIFY(headInfo && firstInfo);
        QCOMPARE(headInfo->value("isHeader").toBool(), true);
        QCOMPARE(firstInfo->value("isHeader").toBool(), false);
        QCOMPARE(firstInfo->value("duracao").toInteger(), pieceMs);
        QVERIFY(firstInfo->value("geracao").toDouble() <= now);
        QVERIFY(!firstInfo->value("descricao").toString().isEmpty());
        // One converter takes both bodies, header first: the header brings the movie box on which
        // the output stream starts, and the fragment after it continues that stream. A second
        // converter would see the fragment without its header.
        FLVConverter converter;
        for (const QByteArray& body : {head.body, first.body}) {
            ByteBuffer buffer(body);
            flv += converter.convert(buffer).toByteArray();
        }
    } else {
        const auto headPiece = ContentPieces::readWrapped(head.body, kind);
        const auto firstPiece = ContentPieces::readWrapped(first.body, kind);
        QVERIFY(headPiece && firstPiece);
        // readWrapped stores the first byte without judging it, so the value that belongs to each
        // kind is checked here.
        const quint8 magic = kind == Kind::OpenChannel ? 0xF1 : 0xF3;
        QCOMPARE(headPiece->magic, magic);
        QCOMPARE(firstPiece->magic, magic);
        QVERIFY(headPiece->isHeader);
        QVERIFY(!firstPiece->isHeader);
        QVERIFY(headPiece->payload.startsWith("FLV"));
        const QStringList headLines = headPiece->info.split(QLatin1Char('\n'));
        if (kind == Kind::OpenChannel) {
            // Layout B on every piece: generation time, length, title.
            const QStringList lines = firstPiece->info.split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 3);
            QVERIFY(lines[0].toDouble() <= now);
            QCOMPARE(lines[1].toInt(), pieceMs);
            QVERIFY(!lines[2].isEmpty());
        } else {
            // Layout A on headers: title, medium, studio flag, time; the timeline names the stream.
            QCOMPARE(headLines.size(), 4);
            QVERIFY(!headLines[0].isEmpty());
            QVERIFY(headLines[2] != QLatin1String("E"));
            // The upper 32 bits of the timeline hold the stream's identifier: 0x0000000500000002
            // shifted right by 32 gives 5. The lower half is followed in
            // headerPiecesOpenEachProgramme.
            QCOMPARE(qint32(headPiece->timeline >> 32), start->randomStartId);
            QVERIFY(firstPiece->info.isEmpty());
            // The start position is a tag; with video, a key frame.
            const quint8 firstTag = quint8(firstPiece->payload.at(0));
            // The first byte of an FLV tag is its type, 9 for video and 8 for audio. This only
            // holds if the server cut the payload exactly at the start position.
            QCOMPARE(firstTag, video ? quint8(9) : quint8(8));
            // The tag header takes 11 bytes, so byte 11 opens the video data and its upper four
            // bits are the frame type, 1 for a key frame: 0x17 >> 4 is 1. A decoder starting on
            // another frame would lack its reference.
            if (video)
                QCOMPARE(quint8(firstPiece->payload.at(11)) >> 4, 1);
        }
        // Only the header payload brings the FLV file header; the start piece is bare tags. Joined
        // in this order they make one readable stream.
        flv = headPiece->payload + firstPiece->payload;
    }
    const MediaProbe probe = MediaProbe::read(flv, "flv");
    QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join("; ")));
    // Compares both ways: a channel with video must yield frames, and the audio-only one must
    // yield none.
    QCOMPARE(probe.videoFrames > 0, video);
    QVERIFY(probe.audioFrames > 0);
    if (video)
        QCOMPARE(probe.width, 640);
}

// Shows that the address handed out and the address used differ for open channels: the XML says
// "live", while the list in LiveStart, filled by ContentDemo::serverUrls, says "free". The same
// piece is then asked for under both.
void TestContentLivePieces::openChannelsUseTheFreeVariant() {
    QString why;
    const auto start = ContentPieces::start(*m_demo, 102, &why);
    QVERIFY2(start, qPrintable(why));
    const QDomElement server = start->canal.firstChildElement("config").firstChildElement("servidor");
    QVERIFY(server.attribute("url").endsWith(QLatin1String("live")));
    QVERIFY(start->servers.first().endsWith(QLatin1String("free")));
    QCOMPARE(fetchLive(*start, 102, start->startPiece).status, 200);
    // The address as handed out, without the client's replacement, holds no open-channel piece.
    const QString asGiven =
        server.attribute("url") + QLatin1Char('/') +
        LivePieceName::cryptRequest(start->kind, start->randomStartId, 102, start->startPiece) +
        QStringLiteral(".swf");
    QCOMPARE(ContentDemo::get(asGiven).status, 404);
}

void TestContentLivePieces::futurePieceAnswers503UntilItsTime() {
    // Comes before fromAdmin, so that the piece numbers read next belong to the stream with
    // one-second pieces.
    Settings settings(*m_demo, QStringLiteral("pieceSeconds=1"));
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, 101);
    // Made four seconds from now at the earliest (six pieces on, one of them perhaps a header): asked
    // for at once, even on a busy machine, it is not there yet.
    const qint32 next = live.startPiece + 6;
    QCOMPARE(fetchLive(live, 101, next).status, 503);
    // Some seconds later the piece is there (polled, with a bound far above its time).
    ContentDemo::Fetch fetch;
    QDeadlineTimer bound(30000);
    // Only 503 keeps the loop going. Any other status, such as 404, ends it at once and fails the
    // comparison below instead of using up the bound.
    do {
        QTest::qWait(200);
        fetch = fetchLive(live, 101, next);
    } while (fetch.status == 503 && !bound.hasExpired());
    QCOMPARE(fetch.status, 200);
    const auto info = ContentPieces::mp4Info(fetch.body);
    QVERIFY(info);
    // The clock is read after the fetch here, so the piece may have been made at any time up to
    // its arrival, but not carry a time still to come.
    QVERIFY(info->value("geracao").toDouble() <= double(QDateTime::currentMSecsSinceEpoch()));
}

void TestContentLivePieces::headerPiecesOpenEachProgramme_data() {
    QTest::addColumn<int>("canal");
    QTest::newRow("MP4") << 101;
    QTest::newRow("open channel") << 102;
    QTest::newRow("closed channel") << 103;
}

// Reads nine consecutive pieces and compares the pattern of header flags with the programme
// length. For each kind the flag is also checked against the content, since a header must be able
// to open a stream by itself.
void TestContentLivePieces::headerPiecesOpenEachProgramme() {
    QFETCH(int, canal);
    // Programmes of three one-second pieces: a header every fourth number.
    Settings settings(*m_demo, QStringLiteral("pieceSeconds=1;programmeSeconds=3"));
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, canal);
    // The walk ends on a header already made, so no number in it lies past the live edge and each
    // fetch must answer 200. With a period of four, the headers fall on header - 8, header - 4 and
    // header.
    const qint32 header = live.headPiece;
    QList<bool> headers;
    QList<quint64> timelines;
    for (qint32 piece = header - 8; piece <= header; ++piece) {
        const auto fetch = fetchLive(live, canal, piece);
        QCOMPARE(fetch.status, 200);
        if (live.kind == Kind::Mp4) {
            const auto info = ContentPieces::mp4Info(fetch.body);
            QVERIFY(info);
            headers.append(info->value("isHeader").toBool());
            // A header carries the movie box, so a converter starts a new FLV stream on it.
            if (headers.last()) {
                FLVConverter converter;
                ByteBuffer buffer(fetch.body);
                QVERIFY(converter.convert(buffer).toByteArray().startsWith("FLV"));
            }
        } else {
            const auto wrapped = ContentPieces::readWrapped(fetch.body, live.kind);
            QVERIFY(wrapped);
            headers.append(wrapped->isHeader);
            // Checked in both directions: a header must start with the FLV signature and a data
            // piece must not, or joining payloads would put a second file header into the stream.
            QCOMPARE(wrapped->payload.startsWith("FLV"), wrapped->isHeader);
            if (wrapped->isHeader && live.kind == Kind::ClosedChannel)
                timelines.append(wrapped->timeline);
        }
    }
    // Index 0 stands for header - 8 and index 8 for header itself.
    const QList<bool> expected{true, false, false, false, true, false, false, false, true};
    QCOMPARE(headers, expected);
    if (live.kind == Kind::ClosedChannel) {
        // Three headers were walked, so three timelines are expected. Each is one more than the
        // last over all 64 bits: the lower half counts programmes while the upper half keeps the
        // stream's identifier.
        QCOMPARE(timelines.size(), 3);
        QCOMPARE(timelines[1], timelines[0] + 1);
        QCOMPARE(timelines[2], timelines[1] + 1);
    }
}

// Uses a closed channel, whose data pieces hold bare FLV tags. A skip is accepted at a tag
// boundary and then returns exactly the rest of the payload; other offsets answer 404.
void TestContentLivePieces::skipMustFallOnATag() {
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, 103);
    const qint32 piece = live.startPiece;
    const auto whole = fetchLive(live, 103, piece);
    QCOMPARE(whole.status, 200);
    // A closed data piece has no information block, so its payload begins with the first tag.
    // Bytes 1 to 3 are that tag's data size, big-endian; around it lie 11 bytes of tag header and
    // 4 of trailing size. For 00 01 2C the data is 300 bytes and the second tag starts at 11 + 300
    // + 4 = 315.
    const QByteArray payload = ContentPieces::readWrapped(whole.body, live.kind)->payload;
    // The second tag's offset: a position the server can start at.
    const qint32 secondTag =
        11 + ((quint8(payload[1]) << 16) | (quint8(payload[2]) << 8) | quint8(payload[3])) + 4;
    const auto skipped = fetchLive(live, 103, piece, secondTag);
    QCOMPARE(skipped.status, 200);
    QCOMPARE(ContentPieces::readWrapped(skipped.body, live.kind)->payload, payload.mid(secondTag));
    // One byte past a boundary is inside the tag's header.
    QCOMPARE(fetchLive(live, 103, piece, secondTag + 1).status, 404);
    // An offset equal to the payload's size would leave nothing to send, and is refused rather
    // than answered with an empty piece.
    QCOMPARE(fetchLive(live, 103, piece, qint32(payload.size())).status, 404);
    // The offset was good for the data piece, but the header piece is not served from it.
    QCOMPARE(fetchLive(live, 103, live.headPiece, secondTag).status, 404);
}

// Covers two ways for a piece to go: it grows older than keepSeconds, or its stream is replaced by
// new settings.
void TestContentLivePieces::piecesOfOldStreamsAreGone() {
    Settings settings(*m_demo, QStringLiteral("pieceSeconds=1;keepSeconds=10"));
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, 101);
    QCOMPARE(fetchLive(live, 101, live.startPiece).status, 200);
    // Fifteen numbers back is about fifteen seconds with one-second pieces, less one if a header
    // lies between, and so well past the ten seconds kept.
    QCOMPARE(fetchLive(live, 101, live.startPiece - 15).status, 404);
    // New settings restart the channels: the old stream's names are no more.
    QVERIFY(m_demo->setContent(QStringLiteral("pieceSeconds=1;keepSeconds=11")));
    QCOMPARE(fetchLive(live, 101, live.startPiece).status, 404);
}

// Runs once before the rows, so the names are made from the stream live at that moment; they stay
// good because no row changes the settings. Rows for the live channel mostly start from one valid
// name and alter one thing.
void TestContentLivePieces::undecodableNamesAnswer404_data() {
    QTest::addColumn<QString>("path");
    const LiveStart closed = ContentPieces::fromAdmin(*m_demo, 103);
    const qint32 piece = closed.startPiece;
    const QString name = LivePieceName::cryptRequest(Kind::ClosedChannel, closed.randomStartId, 103, piece);
    // Only the path, as m_demo->path() adds the host itself. Its last four characters are the
    // variant, "live", which the rows on other variants cut off and replace.
    const QString carrier = QUrl(closed.servers.first()).path();
    const auto at = [&](const QString& server, const QString& n) {
        return server + QLatin1Char('/') + n + ".swf";
    };
    QString wrongKey = name;
    // Picks a digit sure to differ from the present one: '0' becomes '1', and everything else
    // becomes '0'.
    wrongKey[wrongKey.size() - 1] = wrongKey.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // Built as a closed-channel name with a skip of 77, then given the leading digit of the MP4
    // kind, to get a combination of kind and skip that is refused.
    QString asMp4 = LivePieceName::cryptRequest(Kind::ClosedChannel, closed.randomStartId, 103, piece, 77);
    asMp4[0] = QLatin1Char('4');
    QString kindTwo = name;
    kindTwo[0] = QLatin1Char('2');
    // Must answer 200. It proves that the server path, the name and the extension are put together
    // correctly, so that the 404s of the other rows come from what each one alters.
    QTest::newRow("the name as served, for reference") << at(carrier, name);
    QTest::newRow("garbage") << at(carrier, "xyz");
    QTest::newRow("wrong key") << at(carrier, wrongKey);
    QTest::newRow("upper case") << at(carrier, name.toUpper());
    QTest::newRow("unknown kind digit") << at(carrier, kindTwo);
    QTest::newRow("an MP4 name with a skip") << at(carrier, asMp4);
    QTest::newRow("another kind for the channel")
        << at(carrier, LivePieceName::cryptRequest(Kind::Mp4, closed.randomStartId, 103, piece));
    // Flipping the lowest bit gives an identifier that is sure to differ, for example 10 becomes
    // 11.
    QTest::newRow("another stream") << at(
        carrier, LivePieceName::cryptRequest(Kind::ClosedChannel, closed.randomStartId ^ 1, 103, piece));
    QTest::newRow("no such channel") << at(
        carrier, LivePieceName::cryptRequest(Kind::ClosedChannel, closed.randomStartId, 999, piece));
    QTest::newRow("a server that does not carry it") << at("/srv2live", name);
    QTest::newRow("the open-channel variant") << at(carrier.left(carrier.size() - 4) + "free", name);
    QTest::newRow("the on-demand variant") << at(carrier.left(carrier.size() - 4) + "vod", name);
    QTest::newRow("sixty-four zeros") << at(carrier, QString(64, QLatin1Char('0')));
    QTest::newRow("on-demand: no such file") << at("/srv1vod", MidiaPieceName::cryptRequestFlv(9999, 0));
    QTest::newRow("on-demand: a range that is no piece")
        << at("/srv1vod", MidiaPieceName::cryptRequestMp4(2010, 0, 1000));
    QTest::newRow("on-demand: past the last piece")
        << at("/srv2vod", MidiaPieceName::cryptRequestFlv(2020, 100000));
}

void TestContentLivePieces::undecodableNamesAnswer404() {
    QFETCH(QString, path);
    const int status = m_demo->path(path).status;
    // The row is recognised by its tag, so the text here must match the one in the data function;
    // if only one is renamed, the reference row is expected to answer 404.
    if (QTest::currentDataTag() == QLatin1String("the name as served, for reference"))
        QCOMPARE(status, 200);
    else
        QCOMPARE(status, 404);
}

// Unlike the undecodable names, these are broken in the request itself: path, method, extension or
// admin input. The piece name they share is valid, so a row using it fails only for what it adds
// or changes.
void TestContentLivePieces::badRequestsAnswer4xx_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, 101);
    const QString name = LivePieceName::cryptRequest(Kind::Mp4, live.randomStartId, 101, live.startPiece);
    QTest::newRow("no name") << QByteArray("GET") << "/srv1live/" << QByteArray();
    QTest::newRow("no extension") << QByteArray("GET") << "/srv1live/" + name << QByteArray();
    // The extension is compared by case: ".swf" is served, ".SWF" is not.
    QTest::newRow("other extension") << QByteArray("GET") << "/srv1live/" + name + ".SWF" << QByteArray();
    QTest::newRow("a path below the name")
        << QByteArray("GET") << "/srv1live/" + name + ".swf/x" << QByteArray();
    QTest::newRow("climbing out") << QByteArray("GET") << "/srv1live/..%2F..%2Fetc%2Fpasswd.swf"
                                  << QByteArray();
    QTest::newRow("climbing out of the data folder")
        << QByteArray("GET") << "/srv1live/../../../../etc/passwd" << QByteArray();
    QTest::newRow("a NUL byte") << QByteArray("GET") << "/srv1live/%00" + name + ".swf" << QByteArray();
    QTest::newRow("a blank") << QByteArray("GET") << "/srv1live/a%20b.swf" << QByteArray();
    QTest::newRow("no such server") << QByteArray("GET") << "/srv9live/" + name + ".swf" << QByteArray();
    QTest::newRow("no such variant") << QByteArray("GET") << "/srv1xyz/" + name + ".swf" << QByteArray();
    QTest::newRow("a very long name")
        << QByteArray("GET") << "/srv1live/" + QString(5000, 'a') + ".swf" << QByteArray();
    QTest::newRow("a piece posted") << QByteArray("POST") << "/srv1live/" + name + ".swf" << QByteArray("x");
    QTest::newRow("admin: no such channel")
        << QByteArray("GET") << "/admin/content?canal=abc" << QByteArray();
    QTest::newRow("admin: a setting out of range")
        << QByteArray("POST") << "/admin/content" << QByteArray("pieceSeconds=-1");
    QTest::newRow("admin: an unknown setting")
        << QByteArray("POST") << "/admin/content" << QByteArray("bogus=1");
    QTest::newRow("admin: garbage") << QByteArray("POST") << "/admin/content" << QByteArray("\xff\xfe=;;==");
}

// Rows with the verb GET ignore the body column; any other verb is sent as a POST.
void TestContentLivePieces::badRequestsAnswer4xx() {
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    const int status = verb == "GET" ? m_demo->path(path).status : m_demo->post(path, body).status;
    // Any 4xx will do, since the rows are turned away for different reasons. A success or a 5xx
    // fails, and the message shows the status received.
    QVERIFY2(status >= 400 && status < 500, qPrintable(QString::number(status)));
    // The service is still there.
    QCOMPARE(m_demo->path(QStringLiteral("/admin/content")).status, 200);
}

// Open and closed channels have separate drop-point operations, and start() chooses between them
// by channel type. Here each is called with a channel of the other type, and the codes tell a
// wrong type (2) from an unknown channel (1).
void TestContentLivePieces::dropPointOfTheOtherKindIsRefused() {
    const auto closedAsOpen = m_demo->call([](auto done, auto owner) {
        return Conteudo::selectCanalDropPointLivre(QStringLiteral("103"), done, owner);
    });
    QVERIFY(!closedAsOpen.success);
    QCOMPARE(closedAsOpen.errorCode, 2);
    const auto openAsClosed = m_demo->call([](auto done, auto owner) {
        return Conteudo::selectCanalDropPoint(QStringLiteral("102"), done, owner);
    });
    QVERIFY(!openAsClosed.success);
    const auto unknown = m_demo->call(
        [](auto done, auto owner) { return Conteudo::selectCanal(QStringLiteral("999"), done, owner); });
    QVERIFY(!unknown.success);
    QCOMPARE(unknown.errorCode, 1);
}

// The active column is text because it is compared with the XML attribute as it stands. Channel
// 105 is the case where viewing must stop.
void TestContentLivePieces::keepAliveAnswersTheViewingLimit_data() {
    QTest::addColumn<Conteudo::Item>("item");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("active");
    QTest::newRow("channel 101") << Conteudo::Item::Canal << "101"
                                 << "true";
    QTest::newRow("channel 105, its limit reached") << Conteudo::Item::Canal << "105"
                                                    << "false";
    QTest::newRow("medium 201") << Conteudo::Item::Midia << "201"
                                << "true";
}

void TestContentLivePieces::keepAliveAnswersTheViewingLimit() {
    QFETCH(Conteudo::Item, item);
    QFETCH(QString, code);
    QFETCH(QString, active);
    // The answer must be the same whether the call continues the viewing or finishes it.
    for (const bool finish : {false, true}) {
        const auto answer = m_demo->call([&](auto done, auto owner) {
            return Conteudo::keepAlive(12345, item, code, QStringLiteral("11"), QStringLiteral("0"), finish,
                                       done, owner);
        });
        // A reached limit is not an error: the call succeeds and only the active attribute says
        // "false".
        QVERIFY2(answer.success, qPrintable(answer.errorMessage));
        QCOMPARE(answer.body.attribute("active"), active);
        QVERIFY(answer.body.hasAttribute("timeStamp"));
    }
}

// Runs on a QCoreApplication: the tests need an event loop for waiting and network replies, but no
// display.
QTEST_GUILESS_MAIN(TestContentLivePieces)
#include "content_livepieces.moc"
