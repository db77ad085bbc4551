// merovantv-demo split over processes, as when its content servers run on hosts of their own: the
// backend's process names the servers at the addresses given (--server-url, the refused one too),
// and a live piece named from its drop point is served by another process started from the same data
// folder with the same start identifier (--start-id). Bad placements stop the start with a message.
#include "communication/Conteudo.h"
#include "content_demo.h"
#include "content_pieces.h"

#include <QProcess>
#include <QTest>
#include <memory>

namespace {
const QString START_ID = QStringLiteral("4242");
// Used only as a prefix to compare with and as an argument to the backend. The cases never fetch
// from it themselves.
const QString REFUSED = QStringLiteral("http://127.0.0.1:9");
} // namespace

class TestDemoPlacement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void liveRepliesNameThePlacedServers_data();
    void liveRepliesNameThePlacedServers();
    void onDemandRepliesNameThePlacedServers();
    void badPlacementStopsTheStart_data();
    void badPlacementStopsTheStart();

private:
    // The content servers' process first: the backend's process points the client's calls at itself.
    std::unique_ptr<ContentDemo> m_servers;
    // Members are destroyed in reverse order, so the backend's process goes before the servers it
    // names.
    std::unique_ptr<ContentDemo> m_backend;
};

void TestDemoPlacement::initTestCase() {
    // This process has to be running before the other is built, because its base URL goes into the
    // other's arguments.
    m_servers = std::make_unique<ContentDemo>(QStringList{"--start-id", START_ID});
    QVERIFY2(m_servers->isRunning(), qPrintable(m_servers->error()));
    const QString elsewhere = m_servers->baseUrl();
    m_backend = std::make_unique<ContentDemo>(QStringList{
        "--start-id", START_ID, "--server-url", "srv1=" + elsewhere, "--server-url", "srv2=" + elsewhere,
        "--server-url", "srv3=" + elsewhere, "--server-url", "srv0=" + REFUSED});
    QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->error()));
    // The live cases depend on this setting: they expect srv0, the refused address, at the head of
    // the list, followed by two servers that answer.
    QVERIFY(m_backend->setContent(QStringLiteral("refusedFirst=1")));
}

void TestDemoPlacement::liveRepliesNameThePlacedServers_data() {
    QTest::addColumn<int>("canal");
    QTest::newRow("101 fragmented MP4") << 101;
    QTest::newRow("102 open channel") << 102;
    QTest::newRow("103 closed channel") << 103;
}

// Asks the backend's process for the start of a channel, then fetches pieces straight from the
// servers it named. Two servers and two pieces make four fetches a channel, and each must answer
// 200.
void TestDemoPlacement::liveRepliesNameThePlacedServers() {
    QFETCH(int, canal);
    QString why;
    const std::optional<LiveStart> start = ContentPieces::start(*m_backend, canal, &why);
    QVERIFY2(start, qPrintable(why));
    QCOMPARE(start->servers.size(), 3);
    QVERIFY2(start->servers.first().startsWith(REFUSED + "/srv0"), qPrintable(start->servers.first()));
    // The first entry is skipped because a fetch from the refused address could not succeed.
    for (const QString& server : start->servers.mid(1)) {
        QVERIFY2(server.startsWith(m_servers->baseUrl() + "/srv"), qPrintable(server));
        // Both ends of what the start reply gives are tried, the head piece and the piece to start
        // from, on each server.
        for (const qint32 piece : {start->headPiece, start->startPiece}) {
            const auto fetch = ContentDemo::get(
                ContentPieces::liveUrl(server, start->kind, start->randomStartId, canal, piece), 60000);
            QVERIFY2(
                fetch.status == 200,
                qPrintable(QStringLiteral("piece %1 from %2: %3").arg(piece).arg(server).arg(fetch.status)));
        }
    }
}

// Walks midia, stream, config and servidor in the reply and checks the address of each server
// found. No refused address is accepted here, unlike in the live replies.
void TestDemoPlacement::onDemandRepliesNameThePlacedServers() {
    const auto answer = m_backend->call(
        [](auto done, auto owner) { return Conteudo::selectMidia(QStringLiteral("202"), done, owner); });
    QVERIFY2(answer.success, qPrintable(answer.errorMessage));
    int servers = 0;
    // A missing element comes back as a null one, whose own lookups are null too, so an incomplete
    // reply ends the loops early instead of crashing.
    for (QDomElement stream = answer.body.firstChildElement("midia").firstChildElement("stream");
         !stream.isNull(); stream = stream.nextSiblingElement("stream"))
        for (QDomElement server = stream.firstChildElement("config").firstChildElement("servidor");
             !server.isNull(); server = server.nextSiblingElement("servidor"), ++servers)
            QVERIFY2(server.attribute("url").startsWith(m_servers->baseUrl() + "/srv"),
                     qPrintable(server.attribute("url")));
    // Without this count, a reply that names no servers would pass, since the loops would check
    // nothing.
    QVERIFY(servers >= 2);
}

void TestDemoPlacement::badPlacementStopsTheStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Only a fragment of the message, as the case looks for it anywhere in the error output.
    const QString url = QStringLiteral("bad --server-url");
    QTest::newRow("no name") << QStringList{"--server-url", "http://127.0.0.1:1"} << url;
    QTest::newRow("unknown server") << QStringList{"--server-url", "srv4=http://127.0.0.1:1"} << url;
    QTest::newRow("not http") << QStringList{"--server-url", "srv1=file:///dev/zero"} << url;
    QTest::newRow("no host") << QStringList{"--server-url", "srv1=http://"} << url;
    QTest::newRow("a path") << QStringList{"--server-url", "srv1=http://127.0.0.1:1/srv1"} << url;
    QTest::newRow("start id 0") << QStringList{"--start-id", "0"} << "bad --start-id";
    // One more than 2147483647, the largest signed 32-bit value.
    QTest::newRow("start id too big") << QStringList{"--start-id", "2147483648"} << "bad --start-id";
    QTest::newRow("start id not a number") << QStringList{"--start-id", "x"} << "bad --start-id";
}

void TestDemoPlacement::badPlacementStopsTheStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess demo;
    demo.start(DemoProcess::program(), QStringList{"--port", "0"} + arguments);
    // A demo that accepts the bad argument and keeps running fails here after 30 seconds, and so
    // does one that cannot be started. Leaving the function then destroys the QProcess, which
    // kills a process still running.
    QVERIFY(demo.waitForFinished(30000));
    QCOMPARE(demo.exitCode(), 2);
    const QString error = QString::fromUtf8(demo.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestDemoPlacement)
#include "demo_placement.moc"
