// Load: twenty clients fetch live pieces from merovantv-demo for sixty seconds, each as fast as it can,
// over the channels' last minute and up to the live edge and round again. No request may fail (503 at
// the live edge is the answer the client expects), every piece must read, and the service's memory
// must stay flat once it has made its media.
#include "content_demo.h"
#include "content_pieces.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
constexpr int CLIENTS = 20;
constexpr int RUN_MS = 60000;
constexpr int WARM_UP_MS = 15000;
constexpr int BACK_PIECES = 12;
const int CHANNELS[] = {101, 102, 103, 104, 105};

// One viewer of a channel: fetches piece after piece, starting a little behind and over again.
class Client : public QObject {
public:
    Client(const LiveStart& live, int canal, int server, int* errors, qint64* pieces)
        : m_live(live), m_canal(canal), m_server(server), m_errors(errors), m_pieces(pieces),
          m_next(live.startPiece - BACK_PIECES) {}

    void fetchNext() {
        if (m_stopped)
            return;
        QNetworkRequest request(QUrl(ContentPieces::liveUrl(m_live.servers.at(m_server), m_live.kind,
                                                            m_live.randomStartId, m_canal, m_next)));
        request.setTransferTimeout(30000);
        QNetworkReply* reply = m_network.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    }
    void stop() { m_stopped = true; }
    QString lastError() const { return m_lastError; }

private:
    void finished(QNetworkReply* reply) {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 503) {
            // The live edge: start over a little behind it.
            m_next = m_live.startPiece - BACK_PIECES;
        } else if (status == 200 && reply->error() == QNetworkReply::NoError && readable(reply->readAll())) {
            ++*m_pieces;
            m_live.startPiece = qMax(m_live.startPiece, m_next);
            ++m_next;
        } else {
            ++*m_errors;
            m_lastError =
                QStringLiteral("%1: status %2, %3").arg(m_canal).arg(status).arg(reply->errorString());
            ++m_next;
        }
        fetchNext();
    }
    bool readable(const QByteArray& body) const {
        if (m_live.kind == LivePieceName::Kind::Mp4)
            return ContentPieces::mp4Info(body).has_value();
        const auto wrapped = ContentPieces::readWrapped(body, m_live.kind);
        return wrapped && !wrapped->payload.isEmpty();
    }

    QNetworkAccessManager m_network;
    LiveStart m_live;
    int m_canal;
    int m_server;
    int* m_errors;
    qint64* m_pieces;
    qint32 m_next;
    bool m_stopped = false;
    QString m_lastError;
};
} // namespace

class TestContentLoad : public QObject {
    Q_OBJECT
private slots:
    void twentyClientsForAMinute();
};

void TestContentLoad::twentyClientsForAMinute() {
    ContentDemo demo;
    QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
    QHash<int, LiveStart> lives;
    for (const int canal : CHANNELS)
        lives.insert(canal, ContentPieces::fromAdmin(demo, canal));
    int errors = 0;
    qint64 pieces = 0;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        const int canal = CHANNELS[i % std::size(CHANNELS)];
        clients.push_back(std::make_unique<Client>(lives.value(canal), canal, (i / 5) % 2, &errors, &pieces));
        clients.back()->fetchNext();
    }
    QList<qint64> residentKb;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < RUN_MS) {
        QTest::qWait(1000);
        if (clock.elapsed() >= WARM_UP_MS)
            residentKb.append(demo.residentKb());
    }
    for (const auto& client : clients)
        client->stop();
    QString lastError;
    for (const auto& client : clients)
        if (!client->lastError().isEmpty())
            lastError = client->lastError();
    qInfo("%lld pieces served; resident memory %lld kB after warm-up, %lld kB at the end", pieces,
          residentKb.first(), residentKb.last());
    QVERIFY2(errors == 0, qPrintable(QStringLiteral("%1 errors, the last: %2").arg(errors).arg(lastError)));
    QVERIFY(pieces > CLIENTS * 10);
    // Flat: what the service holds after its warm-up does not keep growing with the requests.
    const qint64 lowest = *std::min_element(residentKb.begin(), residentKb.end());
    const qint64 highest = *std::max_element(residentKb.begin(), residentKb.end());
    QVERIFY2(highest - lowest < 64 * 1024,
             qPrintable(QStringLiteral("%1 kB to %2 kB").arg(lowest).arg(highest)));
    QVERIFY2(residentKb.last() - residentKb.first() < 32 * 1024,
             qPrintable(QStringLiteral("%1 kB to %2 kB").arg(residentKb.first()).arg(residentKb.last())));
}

QTEST_GUILESS_MAIN(TestContentLoad)
#include "content_load.moc"
