// The content servers' faults, switched by the admin route and by --faults: each does what it says to
// the pieces of the server it names, and only to that server's; switched off, the pieces come whole.
// The hostile ones (endless bodies, hanging requests) end with their client and never hold the service.
// And the backend's reply attributes that the faults set.
#include "communication/Conteudo.h"
#include "content_demo.h"
#include "content_pieces.h"
#include "tv/player/midia/MidiaPieceName.h"
#include "tv/util/flv/FLVConverter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <limits>
#include <memory>
#include <unistd.h>

using Kind = LivePieceName::Kind;

namespace {
constexpr qint64 MiB = 1024 * 1024;

// The CPU time a process has used so far (user and system), in milliseconds.
qint64 cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which stands in parentheses and may hold blanks: the state
    // first, then utime and stime at 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// A request on a connection of its own, sent and left waiting for its answer.
std::unique_ptr<QTcpSocket> sendRequest(const QUrl& url) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    if (socket->waitForConnected(10000)) {
        socket->write("GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        socket->waitForBytesWritten(10000);
    }
    return socket;
}

// Whether the service closed the connection, or answered on it.
bool ended(const QTcpSocket& socket) {
    return socket.state() != QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0;
}

// The server part of a content server's base URL ("http://host/srv1live" → "srv1").
QString serverOf(const QString& base) {
    return QUrl(base).path().mid(1).chopped(4);
}
} // namespace

class TestContentFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faultDoesWhatItSays_data();
    void faultDoesWhatItSays();
    void shareOfUnavailablePieces();
    void faultsForTheNextPiecesOnly();
    void stallOutlastsTheDeadline();
    void onDemandPiecesToo();
    void faultsFromTheCommandLine();
    void endlessBodyEndsWithItsClient_data();
    void endlessBodyEndsWithItsClient();
    void anyPieceNameIsAnsweredAtOnce_data();
    void anyPieceNameIsAnsweredAtOnce();
    void hangHoldsUntilTheClientGoes();
    void redirectLeadsBackToItself();
    void backendReplyAttributes_data();
    void backendReplyAttributes();

private:
    // The newest piece of channel 104 (small audio pieces) from one of its servers.
    ContentDemo::Fetch fetchPiece(int server, int transferTimeoutMs = 30000) const;
    std::unique_ptr<ContentDemo> m_demo;
    LiveStart m_live;
    QByteArray m_whole;
};

ContentDemo::Fetch TestContentFaults::fetchPiece(int server, int transferTimeoutMs) const {
    return ContentDemo::get(ContentPieces::liveUrl(m_live.servers.at(server), m_live.kind,
                                                   m_live.randomStartId, 104, m_live.startPiece),
                            transferTimeoutMs);
}

void TestContentFaults::initTestCase() {
    m_demo = std::make_unique<ContentDemo>();
    QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
    m_live = ContentPieces::fromAdmin(*m_demo, 104);
    QCOMPARE(m_live.servers.size(), 2);
    const auto whole = fetchPiece(0);
    QCOMPARE(whole.status, 200);
    m_whole = whole.body;
    QCOMPARE(quint8(m_whole.at(0)), quint8(0xF3));
}

void TestContentFaults::faultDoesWhatItSays_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("unavailable") << "unavailable=1";
    QTest::newRow("dropped connection") << "drop=true";
    QTest::newRow("truncated body") << "truncate=true";
    QTest::newRow("wrong magic byte") << "magic=true";
    QTest::newRow("slow body") << "slow=64";
}

void TestContentFaults::faultDoesWhatItSays() {
    QFETCH(QString, fault);
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(server + QLatin1Char('.') + fault));
    const auto hit = fetchPiece(0);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("unavailable")) {
        QCOMPARE(hit.status, 503);
    } else if (tag == QLatin1String("dropped connection")) {
        QVERIFY(hit.error != QNetworkReply::NoError);
        QVERIFY(hit.body.isEmpty());
    } else if (tag == QLatin1String("truncated body")) {
        QVERIFY(hit.error != QNetworkReply::NoError);
        QCOMPARE(hit.declaredLength, m_whole.size());
        QCOMPARE(hit.body, m_whole.left(m_whole.size() / 2));
    } else if (tag == QLatin1String("wrong magic byte")) {
        QCOMPARE(hit.status, 200);
        QVERIFY(quint8(hit.body.at(0)) != 0xF3);
        QCOMPARE(hit.body.mid(1), m_whole.mid(1));
    } else {
        // Paced: the body comes whole, in many small deliveries.
        QCOMPARE(hit.status, 200);
        QCOMPARE(hit.body, m_whole);
        QVERIFY2(hit.progressReports >= 5, qPrintable(QString::number(hit.progressReports)));
    }
    // The channel's other server is not touched, and switching the faults off mends this one.
    QCOMPARE(fetchPiece(1).body, m_whole);
    QVERIFY(m_demo->clearFaults());
    const auto mended = fetchPiece(0);
    QCOMPARE(mended.status, 200);
    QCOMPARE(mended.body, m_whole);
}

void TestContentFaults::shareOfUnavailablePieces() {
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(server + QStringLiteral(".unavailable=0.5")));
    int unavailable = 0;
    int served = 0;
    for (int i = 0; i < 60; ++i) {
        const int status = fetchPiece(0).status;
        QVERIFY(status == 503 || status == 200);
        (status == 503 ? unavailable : served) += 1;
    }
    QVERIFY(m_demo->clearFaults());
    // Sixty draws of a half: both answers come (all alike has odds of 2^-59).
    QVERIFY(unavailable > 0);
    QVERIFY(served > 0);
}

void TestContentFaults::faultsForTheNextPiecesOnly() {
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(QStringLiteral("%1.unavailable=1;%1.times=2").arg(server)));
    QCOMPARE(fetchPiece(0).status, 503);
    QCOMPARE(fetchPiece(0).status, 503);
    QCOMPARE(fetchPiece(0).status, 200);
    QVERIFY(m_demo->clearFaults());
}

void TestContentFaults::stallOutlastsTheDeadline() {
    const QString server = QUrl(m_live.servers.at(0)).path().mid(1).chopped(4);
    QVERIFY(m_demo->setFaults(QStringLiteral("%1.stall=true;%1.stallms=30000").arg(server)));
    // A deadline of a second, as a downloader sets one, passes with nothing received.
    const auto stalled = fetchPiece(0, 1000);
    QCOMPARE(stalled.error, QNetworkReply::OperationCanceledError);
    QVERIFY(stalled.body.isEmpty());
    QCOMPARE(fetchPiece(1).body, m_whole);
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(fetchPiece(0).body, m_whole);
}

void TestContentFaults::onDemandPiecesToo() {
    // Medium 202 (FLV model) on srv2: its marker byte, then the same piece whole once mended.
    const QString url = m_demo->baseUrl() + "/srv2vod/" + MidiaPieceName::cryptRequestFlv(2020, 1) + ".swf";
    const auto whole = ContentDemo::get(url);
    QCOMPARE(whole.status, 200);
    QCOMPARE(quint8(whole.body.at(0)), quint8(0xF1));
    QVERIFY(m_demo->setFaults(QStringLiteral("srv2.magic=true")));
    const auto hit = ContentDemo::get(url);
    QVERIFY(quint8(hit.body.at(0)) != 0xF1);
    QCOMPARE(hit.body.mid(1), whole.body.mid(1));
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(ContentDemo::get(url).body, whole.body);
}

void TestContentFaults::faultsFromTheCommandLine() {
    const QString server = QUrl(m_live.servers.at(1)).path().mid(1).chopped(4);
    ContentDemo faulty({QStringLiteral("--faults"), server + QStringLiteral(".unavailable=1")});
    QVERIFY2(faulty.isRunning(), qPrintable(faulty.error()));
    const LiveStart live = ContentPieces::fromAdmin(faulty, 104);
    const auto piece = [&](int index) {
        return ContentDemo::get(ContentPieces::liveUrl(live.servers.at(index), live.kind, live.randomStartId,
                                                       104, live.startPiece))
            .status;
    };
    QCOMPARE(piece(1), 503);
    QCOMPARE(piece(0), 200);
    QVERIFY(faulty.clearFaults());
    QCOMPARE(piece(1), 200);
}

void TestContentFaults::endlessBodyEndsWithItsClient_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("declaredLength");
    QTest::newRow("chunked") << "endless=chunked" << qint64(-1);
    QTest::newRow("a gigabyte declared") << "endless=length" << qint64(1073741824);
}

void TestContentFaults::endlessBodyEndsWithItsClient() {
    QFETCH(QString, fault);
    QFETCH(qint64, declaredLength);
    QVERIFY(m_demo->setFaults(serverOf(m_live.servers.at(0)) + QLatin1Char('.') + fault));
    // Far more than any piece: the piece's own bytes, again and again.
    const DemoProcess::Opening opening =
        DemoProcess::readOpening("GET",
                                 ContentPieces::liveUrl(m_live.servers.at(0), m_live.kind,
                                                        m_live.randomStartId, 104, m_live.startPiece),
                                 48 * MiB);
    QCOMPARE(opening.status, 200);
    QCOMPARE(opening.declaredLength, declaredLength);
    QCOMPARE(opening.bytes.size(), 48 * MiB);
    QCOMPARE(opening.bytes.left(m_whole.size()), m_whole);
    QCOMPARE(opening.bytes.mid(m_whole.size(), m_whole.size()), m_whole);
    // The client gone, the service sends no more: its CPU time stands still (within a bound far past
    // the moment its next write fails).
    bool stillness = false;
    for (QDeadlineTimer bound(20000); !stillness && !bound.hasExpired();) {
        const qint64 before = cpuMs(m_demo->pid());
        QTest::qWait(1000);
        stillness = cpuMs(m_demo->pid()) - before < 100;
    }
    QVERIFY(stillness);
    QCOMPARE(fetchPiece(1).body, m_whole);
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(fetchPiece(0).body, m_whole);
}

void TestContentFaults::anyPieceNameIsAnsweredAtOnce_data() {
    QTest::addColumn<int>("canal");
    QTest::newRow("101 fragmented MP4") << 101;
    QTest::newRow("102 open channel") << 102;
    QTest::newRow("103 closed channel") << 103;
}

void TestContentFaults::anyPieceNameIsAnsweredAtOnce() {
    QFETCH(int, canal);
    const LiveStart live = ContentPieces::fromAdmin(*m_demo, canal);
    const auto urlOf = [&](const QString& base, qint32 piece) {
        return ContentPieces::liveUrl(base, live.kind, live.randomStartId, canal, piece);
    };
    // A real header, for the converter to start from.
    const auto header = ContentDemo::get(urlOf(live.servers.at(1), live.headPiece));
    QCOMPARE(header.status, 200);
    QVERIFY(m_demo->setFaults(serverOf(live.servers.at(0)) + QStringLiteral(".anypiece=true")));
    // Far ahead of the live edge, the largest number, and one long gone.
    for (const qint32 piece : {live.startPiece + 1000, std::numeric_limits<qint32>::max(), 0}) {
        const auto hollow = ContentDemo::get(urlOf(live.servers.at(0), piece));
        QCOMPARE(hollow.status, 200);
        QVERIFY2(hollow.body.size() > MiB, qPrintable(QString::number(hollow.body.size())));
        if (live.kind == Kind::Mp4) {
            const auto info = ContentPieces::mp4Info(hollow.body);
            QVERIFY(info);
            QCOMPARE(info->value("isHeader").toBool(), false);
            FLVConverter converter;
            ByteBuffer start(header.body);
            QVERIFY(converter.convert(start).toByteArray().startsWith("FLV"));
            ByteBuffer buffer(hollow.body);
            QCOMPARE(converter.convert(buffer).toByteArray(), QByteArray());
        } else {
            const auto wrapped = ContentPieces::readWrapped(hollow.body, live.kind);
            QVERIFY(wrapped);
            QCOMPARE(wrapped->magic, live.kind == Kind::OpenChannel ? quint8(0xF1) : quint8(0xF3));
            QVERIFY(!wrapped->isHeader);
            // Bytes that start no tag, however a reader walks them.
            QCOMPARE(wrapped->payload, QByteArray(MiB, '\0'));
        }
    }
    // The channel's other server answers as it always does.
    QCOMPARE(ContentDemo::get(urlOf(live.servers.at(1), live.startPiece + 1000)).status, 503);
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(ContentDemo::get(urlOf(live.servers.at(0), live.startPiece + 1000)).status, 503);
}

void TestContentFaults::hangHoldsUntilTheClientGoes() {
    const QString base = m_live.servers.at(0);
    QVERIFY(m_demo->setFaults(serverOf(base) + QStringLiteral(".hang=true")));
    // Nothing comes, for a piece and for a name the server does not hold alike.
    const auto piece = fetchPiece(0, 1000);
    QCOMPARE(piece.error, QNetworkReply::OperationCanceledError);
    QCOMPARE(piece.status, 0);
    QCOMPARE(ContentDemo::get(base + QStringLiteral("/xyz.swf"), 1000).error,
             QNetworkReply::OperationCanceledError);
    // Twenty at once: only a bounded number is held, the others' connections close at once, and the
    // service goes on answering everything else.
    const QUrl url(base + QStringLiteral("/xyz.swf"));
    std::vector<std::unique_ptr<QTcpSocket>> requests;
    for (int i = 0; i < 20; ++i)
        requests.push_back(sendRequest(url));
    const auto endedCount = [&] {
        return std::count_if(requests.begin(), requests.end(), [](const auto& s) { return ended(*s); });
    };
    QVERIFY(QTest::qWaitFor([&] { return endedCount() >= 4; }, 20000));
    QVERIFY2(endedCount() <= 6, qPrintable(QString::number(endedCount())));
    for (const auto& request : requests)
        if (ended(*request))
            QCOMPARE(request->bytesAvailable(), 0);
    QCOMPARE(fetchPiece(1).body, m_whole);
    QCOMPARE(m_demo->path(QStringLiteral("/admin/faults")).status, 200);
    // The clients gone, their requests are let go: a new one is held again.
    requests.clear();
    bool heldAgain = false;
    for (QDeadlineTimer bound(30000); !heldAgain && !bound.hasExpired();) {
        const auto request = sendRequest(url);
        heldAgain = !QTest::qWaitFor([&] { return ended(*request); }, 2000);
    }
    QVERIFY(heldAgain);
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(fetchPiece(0).body, m_whole);
}

void TestContentFaults::redirectLeadsBackToItself() {
    const QString live = ContentPieces::liveUrl(m_live.servers.at(0), m_live.kind, m_live.randomStartId, 104,
                                                m_live.startPiece);
    const QString onDemand =
        m_demo->baseUrl() + "/srv2vod/" + MidiaPieceName::cryptRequestFlv(2020, 1) + ".swf";
    QVERIFY(m_demo->setFaults(serverOf(m_live.servers.at(0)) +
                              QStringLiteral(".redirect=loop;srv2.redirect=loop")));
    for (const QString& url : {live, onDemand}) {
        const auto hit = ContentDemo::get(url);
        QCOMPARE(hit.status, 302);
        QCOMPARE(QString::fromUtf8(hit.location), url);
    }
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(ContentDemo::get(live).body, m_whole);
}

void TestContentFaults::backendReplyAttributes_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    QTest::newRow("buffer time") << "selectCanal"
                                 << "config"
                                 << "maxBufferTime"
                                 << "1e9";
    QTest::newRow("server address") << "selectCanal"
                                    << "servidor"
                                    << "url"
                                    << "file:///dev/zero?";
    QTest::newRow("head piece") << "selectCanalDropPoint"
                                << "body"
                                << "headPiece"
                                << "1";
    QTest::newRow("start piece") << "selectCanalDropPoint"
                                 << "body"
                                 << "pieceNumber"
                                 << "2147483000";
    QTest::newRow("piece count") << "selectMidia"
                                 << "stream"
                                 << "pieces"
                                 << "2147483647";
}

void TestContentFaults::backendReplyAttributes() {
    QFETCH(QString, action);
    QFETCH(QString, element);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    const auto reply = [&] {
        return m_demo->call([&](auto done, auto owner) {
            if (action == QLatin1String("selectCanal"))
                return Conteudo::selectCanal(QStringLiteral("103"), done, owner);
            if (action == QLatin1String("selectCanalDropPoint"))
                return Conteudo::selectCanalDropPoint(QStringLiteral("103"), done, owner);
            return Conteudo::selectMidia(QStringLiteral("202"), done, owner);
        });
    };
    // The values of the attribute on every element of that name in the reply.
    const auto values = [&](const ContentDemo::Answer& answer) {
        QStringList found;
        if (answer.body.tagName() == element)
            found.append(answer.body.attribute(attribute));
        const QDomNodeList elements = answer.body.elementsByTagName(element);
        for (int i = 0; i < elements.size(); ++i)
            found.append(elements.at(i).toElement().attribute(attribute));
        return found;
    };
    // A demo of an earlier test may have had the calls.
    BackendCall::url = m_demo->baseUrl() + QStringLiteral("/sistema/backend");
    const QString fault = QStringLiteral("reply.%1.%2=%3")
                              .arg(element, attribute, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QVERIFY(m_demo->setFaults(QStringLiteral("backend.action=%1;").arg(action) + fault));
    const auto hit = reply();
    QVERIFY2(hit.success, qPrintable(hit.errorMessage));
    const QStringList set = values(hit);
    QVERIFY(!set.isEmpty());
    QCOMPARE(set, QStringList(set.size(), value));
    // Another action's faults leave this reply as it is.
    QVERIFY(m_demo->setFaults(QStringLiteral("backend.action=keepAlive;") + fault));
    const auto untouched = reply();
    QVERIFY(untouched.success);
    QVERIFY(!values(untouched).contains(value));
    QVERIFY(m_demo->clearFaults());
}

QTEST_GUILESS_MAIN(TestContentFaults)
#include "content_faults.moc"
