// Where the on-demand pieces come from, on a manual clock with every request answered by the test: the
// names pieces are asked for under in both models (read back by the content servers' reader), the body
// cap and overall deadline of each, the marker check and the piece kept as it came, a piece asked for
// once, and a closed stream whose late answers store nothing.
#include "ScriptedHttpGetter.h"
#include "content/MidiaPieceNameReader.h"
#include "platform/time/ManualTimeSource.h"
#include "tv/player/midia/MidiaPieceSource.h"
#include "tv/player/midia/MidiaStream.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
const QString SERVER = QStringLiteral("http://content/srv1vod");

struct StreamShape {
    bool mp4 = false;
    int fileNumber = 2020;
    qint64 piecesize = 30000; // FLV model
    int bitrate = 0;          // kbit/s; 0 leaves the attribute out
    qint64 lowPriorityDownloadSpeed = 20;
};

// MP4 model: the pieces' byte ranges in the file.
const QList<std::pair<qint64, qint64>> MP4_PIECES{{0, 1500}, {1500, 42000}, {43500, 38000}};

// A stream element as the media descriptor holds it.
std::unique_ptr<MidiaStream> makeStream(const StreamShape& shape) {
    QString xml = QStringLiteral("<stream filenumber=\"%1\"").arg(shape.fileNumber);
    if (shape.bitrate > 0)
        xml += QStringLiteral(" bitrate=\"%1\"").arg(shape.bitrate);
    if (shape.mp4) {
        xml += QStringLiteral(">");
        qint64 time = 0;
        for (const auto& [start, size] : MP4_PIECES) {
            xml += QStringLiteral("<piece start=\"%1\" size=\"%2\" time=\"%3\" duration=\"2000\"/>")
                       .arg(start)
                       .arg(size)
                       .arg(time);
            time += 2000;
        }
    } else {
        xml += QStringLiteral(" pieces=\"6\" piecesize=\"%1\">").arg(shape.piecesize);
    }
    xml += QStringLiteral("<config minBufferTime=\"2\" medBufferTime=\"4\" maxBufferSize=\"400000\" "
                          "lowPriorityDownloadSpeed=\"%1\"/></stream>")
               .arg(shape.lowPriorityDownloadSpeed);
    QDomDocument document;
    if (!document.setContent(xml))
        qFatal("bad stream element");
    return std::make_unique<MidiaStream>(document.documentElement(), nullptr, shape.mp4);
}

QByteArray flvBody(qsizetype content = 1000) {
    return MidiaPieceSource::FLV_PIECE_MARKER + QByteArray(content, 'v');
}
} // namespace

class TestMidiaPieceSource : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pieceNames_data();
    void pieceNames();
    void pieceBodyCapped_data();
    void pieceBodyCapped();
    void pieceDeadline_data();
    void pieceDeadline();
    void bodiesRead_data();
    void bodiesRead();
    void pieceAskedForOnce();
    void closedStreamStoresNothing();

private:
    // Opens a stream of `shape` on SERVER.
    const MidiaStream& open(const StreamShape& shape);
    // Asks for piece n and lets the worker's first job start.
    ScriptedReply* request(int n);

    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<ScriptedHttpGetter> m_http;
    std::unique_ptr<MidiaPieceSource> m_source;
    QList<std::shared_ptr<MidiaStream>> m_streams;
};

void TestMidiaPieceSource::init() {
    m_clock = std::make_unique<ManualTimeSource>();
    TimeSource::setInstance(m_clock.get());
    m_clock->advance(1000);
    m_http = std::make_unique<ScriptedHttpGetter>();
    m_source = std::make_unique<MidiaPieceSource>(*m_http, nullptr);
}

void TestMidiaPieceSource::cleanup() {
    m_source.reset();
    m_streams.clear();
    TimeSource::setInstance(nullptr);
    m_http.reset();
    m_clock.reset();
}

const MidiaStream& TestMidiaPieceSource::open(const StreamShape& shape) {
    m_streams.append(makeStream(shape));
    m_source->open(*m_streams.last(), SERVER);
    return *m_streams.last();
}

ScriptedReply* TestMidiaPieceSource::request(int n) {
    const qsizetype before = m_http->requests.size();
    m_source->downloadPiece(n);
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    return m_http->requests.size() > before ? m_http->last() : nullptr;
}

void TestMidiaPieceSource::pieceNames_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<int>("piece");
    QTest::newRow("flv first") << false << 0;
    QTest::newRow("flv later") << false << 5;
    QTest::newRow("mp4 first") << true << 0;
    QTest::newRow("mp4 later") << true << 2;
}

void TestMidiaPieceSource::pieceNames() {
    QFETCH(bool, mp4);
    QFETCH(int, piece);
    StreamShape shape;
    shape.mp4 = mp4;
    shape.fileNumber = mp4 ? 2010 : 2020;
    open(shape);
    ScriptedReply* reply = request(piece);
    QVERIFY(reply);
    // The server's address, "/", the name, ".swf".
    const QString url = reply->url.toString();
    QVERIFY2(url.startsWith(SERVER + QLatin1Char('/')) && url.endsWith(QLatin1String(".swf")),
             qPrintable(url));
    const QString name = url.mid(SERVER.size() + 1).chopped(4);
    QVERIFY(!name.contains(QLatin1Char('/')));
    QCOMPARE(MidiaPieceNameReader::fileNumberOf(name), std::optional<qint64>(shape.fileNumber));
    if (mp4) {
        const auto address = MidiaPieceNameReader::readMp4(name);
        QVERIFY(address);
        QCOMPARE(address->start, MP4_PIECES[piece].first);
        QCOMPARE(address->size, MP4_PIECES[piece].second);
    } else {
        const auto address = MidiaPieceNameReader::readFlv(name);
        QVERIFY(address);
        QCOMPARE(address->piece, qint64(piece));
    }
}

void TestMidiaPieceSource::pieceBodyCapped_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<int>("piece");
    QTest::addColumn<qint64>("cap");
    QTest::newRow("mp4: the piece's listed size") << true << 1 << MP4_PIECES[1].second;
    QTest::newRow("mp4: another piece's") << true << 2 << MP4_PIECES[2].second;
    QTest::newRow("flv: marker, piece size and one piece of overlap") << false << 3 << qint64(1 + 2 * 30000);
}

void TestMidiaPieceSource::pieceBodyCapped() {
    QFETCH(bool, mp4);
    QFETCH(int, piece);
    QFETCH(qint64, cap);
    StreamShape shape;
    shape.mp4 = mp4;
    open(shape);
    ScriptedReply* reply = request(piece);
    QVERIFY(reply);
    QCOMPARE(reply->maxBodyBytes, cap);
    // A body past the cap is a failed piece, asked again after the back-off.
    reply->failTooLarge();
    QVERIFY(!m_source->table().arrived(piece));
    QVERIFY(m_http->open().isEmpty());
    m_clock->advance(ServerBackOff::FIRST_MS);
    QCOMPARE(m_http->open().size(), 1);
    QCOMPARE(m_http->open().first()->url, reply->url);
    QCOMPARE(m_http->open().first()->maxBodyBytes, cap);
}

void TestMidiaPieceSource::pieceDeadline_data() {
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<qint64>("lowPriority");
    QTest::addColumn<qint64>("piecesize");
    QTest::addColumn<qint64>("deadlineMs");
    // 30000-byte pieces: 24 s at 10 kbit/s, so 96 s; 0.24 s at 1000 kbit/s, so the 10 s floor.
    QTest::newRow("four times the piece's time at the bitrate")
        << 10 << qint64(20) << qint64(30000) << qint64(96000);
    QTest::newRow("at least 10 s") << 1000 << qint64(20) << qint64(30000) << qint64(10000);
    // No bitrate: 30000 bytes at the low-priority 20 kbit/s (of 1024 bits) take 11.7 s.
    QTest::newRow("no bitrate: the low-priority speed")
        << 0 << qint64(20) << qint64(30000) << qint64(30000.0 * 8 / 20.48 * 4);
    // Two billion bytes at 1 kbit/s would take half a year: a timer holds a day.
    QTest::newRow("at most a day") << 0 << qint64(1) << qint64(2000000000)
                                   << qint64(MidiaPieceSource::PIECE_DEADLINE_MAX_MS);
}

void TestMidiaPieceSource::pieceDeadline() {
    QFETCH(int, bitrate);
    QFETCH(qint64, lowPriority);
    QFETCH(qint64, piecesize);
    QFETCH(qint64, deadlineMs);
    StreamShape shape;
    shape.bitrate = bitrate;
    shape.lowPriorityDownloadSpeed = lowPriority;
    shape.piecesize = piecesize;
    open(shape);
    if (deadlineMs > 200000) {
        // Too long to walk a byte a second: what the piece is asked with.
        QCOMPARE(m_source->pieceRequest(0).deadlineMs, deadlineMs);
        return;
    }
    const QPointer<ScriptedReply> reply = request(0);
    QVERIFY(reply);
    const qint64 started = m_clock->elapsedMs();
    // A byte a second: the progress time-out never fires.
    qint64 loaded = 0;
    while (m_clock->elapsedMs() - started < deadlineMs - 1000) {
        m_clock->advance(1000);
        QVERIFY2(reply && !reply->aborted, qPrintable(QString::number(m_clock->elapsedMs() - started)));
        reply->report(++loaded, piecesize + 1);
    }
    while (reply && !reply->aborted && m_clock->elapsedMs() - started < deadlineMs + 1000)
        m_clock->advance(1);
    QVERIFY(!reply || reply->aborted);
    QCOMPARE(m_clock->elapsedMs() - started, deadlineMs);
    QVERIFY(!m_source->table().arrived(0));
}

void TestMidiaPieceSource::bodiesRead_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isPiece");
    QTest::addColumn<int>("contentFrom");
    QTest::newRow("flv: behind its marker") << false << flvBody() << true << 1;
    QTest::newRow("flv: the marker alone") << false << flvBody(0) << true << 1;
    QTest::newRow("flv: another first byte") << false << QByteArray("FLV\x01 page") << false << 0;
    QTest::newRow("flv: an error page") << false << QByteArray("<html>503</html>") << false << 0;
    QTest::newRow("flv: empty") << false << QByteArray() << false << 0;
    QTest::newRow("mp4: as it came") << true << QByteArray("\0\0\0\x18moof", 8) << true << 0;
    QTest::newRow("mp4: a first byte like the marker") << true << flvBody() << true << 0;
}

void TestMidiaPieceSource::bodiesRead() {
    QFETCH(bool, mp4);
    QFETCH(QByteArray, body);
    QFETCH(bool, isPiece);
    QFETCH(int, contentFrom);
    StreamShape shape;
    shape.mp4 = mp4;
    open(shape);
    QSignalSpy stored(m_source.get(), &MidiaPieceSource::pieceStored);
    ScriptedReply* reply = request(1);
    QVERIFY(reply);
    reply->answer(200, body);
    if (!isPiece) {
        // A failed download: nothing kept, the piece asked for again after the back-off.
        QVERIFY(stored.isEmpty());
        QVERIFY(!m_source->table().arrived(1));
        QCOMPARE(m_source->table().bytesHeld(), qint64(0));
        m_clock->advance(ServerBackOff::FIRST_MS);
        QCOMPARE(m_http->open().size(), 1);
        return;
    }
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0][0].toInt(), 1);
    const MidiaPiece* piece = m_source->table().piece(1);
    QVERIFY(piece);
    QCOMPARE(piece->body, body);
    QCOMPARE(piece->contentFrom, qsizetype(contentFrom));
    QCOMPARE(piece->contentSize(), body.size() - contentFrom);
    // Kept as it came, not copied; and the memory it holds is counted whole, marker and all.
    QVERIFY(body.isEmpty() || piece->body.constData() == body.constData());
    QCOMPARE(m_source->table().bytesHeld(), qint64(body.size()));
    QVERIFY(m_http->open().isEmpty());
}

void TestMidiaPieceSource::pieceAskedForOnce() {
    open({});
    QVERIFY(request(2));
    // Asked for again while it comes, or once it has come: nothing more.
    QVERIFY(!request(2));
    QCOMPARE(m_source->table().waiting(), 1);
    m_http->open().first()->answer(200, flvBody(500));
    QVERIFY(m_source->table().arrived(2));
    QVERIFY(!request(2));
    QCOMPARE(m_http->requests.size(), 1);
    // The budget drops only pieces behind the playing one, and counts what it dropped.
    QVERIFY(request(4));
    m_http->open().first()->answer(200, flvBody(700));
    QCOMPARE(m_source->table().bytesHeld(), qint64(501 + 701));
    QCOMPARE(m_source->keepWithin(600, 2), 0);
    QCOMPARE(m_source->keepWithin(600, 3), 1);
    QVERIFY(!m_source->table().contains(2));
    QCOMPARE(m_source->table().bytesHeld(), qint64(701));
    // Dropped: asked for anew.
    QVERIFY(request(2));
}

void TestMidiaPieceSource::closedStreamStoresNothing() {
    open({});
    QSignalSpy stored(m_source.get(), &MidiaPieceSource::pieceStored);
    ScriptedReply* old = request(0);
    QVERIFY(old);
    m_source->close();
    QCOMPARE(m_source->table().size(), 0);
    // Nothing to ask for until a stream is open.
    QVERIFY(!request(1));
    QCOMPARE(m_source->table().size(), 0);
    StreamShape next;
    next.fileNumber = 2021;
    const MidiaStream& stream = open(next);
    QCOMPARE(m_source->stream(), &stream);
    ScriptedReply* fresh = request(0);
    QVERIFY(fresh);
    QCOMPARE(MidiaPieceNameReader::fileNumberOf(fresh->url.path().section(QLatin1Char('/'), -1).chopped(4)),
             std::optional<qint64>(2021));
    // The closed stream's answer comes late: it stores nothing into the new stream's table.
    old->answer(200, flvBody());
    QVERIFY(stored.isEmpty());
    QVERIFY(!m_source->table().arrived(0));
    fresh->answer(200, flvBody());
    QCOMPARE(stored.size(), 1);
    QVERIFY(m_source->table().arrived(0));
    // Opening another stream drops what this one had.
    open({});
    QCOMPARE(m_source->table().size(), 0);
}

QTEST_GUILESS_MAIN(TestMidiaPieceSource)
#include "tst_midiapiecesource.moc"
