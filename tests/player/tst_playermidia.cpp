// The on-demand player on a manual clock: the engine headless, the descriptor and the keep-alives from a
// loopback backend, every piece answered by the test from real media cut as the content servers cut
// it. Lookup failures, the feed pass and its 35000-byte rule, the end and playing again, fetch ahead,
// a format change while two downloads run and the time it goes on from, seeks in both models, the
// place in the medium kept from one viewing to the next, keep-alive timing, the failure texts, the
// memory budget and the FLV piece marker.
#include "CaptureServer.h"
#include "MediaGen.h"
#include "ScriptedHttpGetter.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"
#include "components/PlayerMidia.h"
#include "content/MidiaPieceNameReader.h"
#include "content/OnDemandStream.h"
#include "platform/time/ManualTimeSource.h"
#include "tv/player/midia/MidiaDownloader.h"
#include "util/DadosLocais.h"
#include "util/PosicoesMidia.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <memory>

namespace {
constexpr qint64 STEP_MS = 10;

struct Config {
    int minBufferTime = 2;
    int medBufferTime = 4;
    int maxBufferSize = 4000000;
    int lowPriorityDownloadSpeed = 2000;
    QStringList servers{QStringLiteral("http://content/srv1vod"), QStringLiteral("http://content/srv2vod")};
    // Each stream's nominal bitrate (kbit/s), in order; none without.
    QList<int> bitrates;
};

mediagen::Options smallMedia(int seconds) {
    mediagen::Options options;
    options.seconds = seconds;
    options.width = 160;
    options.height = 96;
    options.fragmentSeconds = 2;
    options.videoBitrateKbps = 150;
    options.audioBitrateKbps = 32;
    return options;
}

// Media made once per process.
const QByteArray& flvFile(int seconds) {
    static QHash<int, QByteArray> made;
    if (!made.contains(seconds))
        made.insert(seconds, mediagen::makeFlv(smallMedia(seconds)).value_or(QByteArray()));
    return made[seconds];
}

const QByteArray& mp4File(int seconds) {
    static QHash<int, QByteArray> made;
    if (!made.contains(seconds))
        made.insert(seconds, mediagen::makeFragmentedMp4File(smallMedia(seconds)).value_or(QByteArray()));
    return made[seconds];
}

// An FLV file with a script tag of `size` bytes right after the file header: pieces that hold only
// part of it add nothing to the engine's buffer.
QByteArray withBigScriptTag(const QByteArray& flv, int size) {
    QByteArray tag(11, '\0');
    tag[0] = 18;
    tag[1] = char((size >> 16) & 0xff);
    tag[2] = char((size >> 8) & 0xff);
    tag[3] = char(size & 0xff);
    tag += QByteArray(size, '\0');
    QByteArray previous(4, '\0');
    qToBigEndian<quint32>(quint32(11 + size), previous.data());
    return flv.left(13) + tag + previous + flv.mid(13);
}

QString attribute(const char* name, qint64 value) {
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name)).arg(value);
}

QString configXml(const Config& config) {
    QString xml =
        QStringLiteral("<config") + attribute("minBufferTime", config.minBufferTime) +
        attribute("medBufferTime", config.medBufferTime) + attribute("maxBufferSize", config.maxBufferSize) +
        attribute("lowPriorityDownloadSpeed", config.lowPriorityDownloadSpeed) + QStringLiteral(">");
    for (int i = 0; i < config.servers.size(); ++i)
        xml += QStringLiteral("<servidor cd_servidor_conteudo=\"%1\" url=\"%2\"/>")
                   .arg(i + 1)
                   .arg(config.servers[i].toHtmlEscaped());
    return xml + QStringLiteral("</config>");
}

QString streamXml(const OnDemandStream& stream, int formato, const Config& config) {
    QString xml = QStringLiteral("<stream cd_formato_stream=\"%1\" formato=\"F%1\" id_tipo=\"%2\"")
                      .arg(formato + 1)
                      .arg(stream.hasVideo() ? "V" : "A") +
                  attribute("filenumber", stream.fileNumber());
    if (formato < config.bitrates.size())
        xml += attribute("bitrate", config.bitrates[formato]);
    if (stream.model() == OnDemandStream::Model::Mp4) {
        xml += QStringLiteral(">");
        for (const OnDemandStream::Mp4Piece& piece : stream.mp4Pieces())
            xml += QStringLiteral("<piece") + attribute("start", piece.start) +
                   attribute("size", piece.size) + attribute("time", piece.timeMs) +
                   attribute("duration", piece.durationMs) + QStringLiteral("/>");
    } else {
        xml += attribute("pieces", stream.pieceCount()) + attribute("piecesize", stream.pieceSize()) +
               QStringLiteral(">");
        for (const OnDemandStream::Key& key : stream.keys())
            xml += QStringLiteral("<key") + attribute("position", key.position) +
                   attribute("timestamp", key.timestampMs) + attribute("piece", key.piece) +
                   attribute("skip", key.skip) + QStringLiteral("/>");
    }
    return xml + configXml(config) + QStringLiteral("</stream>");
}

QByteArray reply(const QString& body) {
    return Zlib::compress(QStringLiteral("<r><body%1</body></r>").arg(body).toUtf8());
}

QByteArray keepAliveReply(bool active) {
    return reply(
        QStringLiteral(" active=\"%1\" timeStamp=\"01/01/2027 10:00:00\">").arg(active ? "true" : "false"));
}
} // namespace

class TestPlayerMidia : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lookupFailures_data();
    void lookupFailures();
    void startsAndPlays();
    void feedRequestsOnePieceAtATime();
    void bigPieceRule_data();
    void bigPieceRule();
    void endPausesAndPlaysAgainFromTheStart_data();
    void endPausesAndPlaysAgainFromTheStart();
    void fetchAheadPacedAndBounded();
    void formatChangeWhileTwoDownloadsRun();
    void formatChangeGoesOnFromTheTimePlaying_data();
    void formatChangeGoesOnFromTheTimePlaying();
    void automaticEntryKeptInTheStore();
    void automaticChoiceFollowsTheLink_data();
    void automaticChoiceFollowsTheLink();
    void placeKeptWhenPausedAndLeft();
    void placeKeptWhilePlaying();
    void placeTakenUp_data();
    void placeTakenUp();
    void endForgetsThePlace();
    void seek_data();
    void seek();
    void keepAliveTiming();
    void keepAliveLimit();
    void streamFailed();
    void engineErrorReport();
    void memoryBudget();
    void flvPieceWithoutMarkerIsFetchedAgain();
    void failingPieceAskedAgainAtTheBackOffAndFeedWaits();
    void onlyHttpServersUsed_data();
    void onlyHttpServersUsed();
    void outageShownAndPictureTakenBack_data();
    void outageShownAndPictureTakenBack();

private:
    // The medium the backend describes: its streams, served by answer().
    void describe(const QList<OnDemandStream>& streams, const Config& config = {}, int duracao = -1);
    // keepsPosition: as the player screen's viewings, with the place in the medium kept in the store.
    // remembersAutomatic: the automatic choice read from and kept in the store, as on the screen.
    std::unique_ptr<PlayerMidia> start(bool keepsPosition = false, bool remembersAutomatic = false);
    void run(qint64 ms);
    // Runs until pred holds; false after maxMs of the manual clock.
    bool runUntil(const std::function<bool()>& pred, qint64 maxMs = 60000);
    // Waits in real time (the clock still) until pred holds: backend answers come over loopback.
    bool waitReal(const std::function<bool()>& pred, int maxMs = 5000);
    // Answers the open piece requests (all, or the one of piece).
    void answer(int onlyPiece = -1);
    void answer(ScriptedReply* request);
    // Kills the player and waits until what it still sends (its final keep-alive) has reached the
    // backend, which would otherwise take the reply queued for the next player.
    void killAndDrain(PlayerMidia& player);
    // For ms, every request of piece `failing` (of every piece when -1) is answered 500 as soon as it
    // is made, the others as the content servers would; answers how many failed.
    int failPiecesFor(qint64 ms, int failing = -1);
    int pieceOf(const ScriptedReply* reply) const;
    QList<int> openPieces() const;
    QList<int> requestedPieces() const;
    int keepAlives(const QString& finish) const;
    const OnDemandStream* streamOf(const ScriptedReply* reply) const;

    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<ScriptedHttpGetter> m_http;
    std::unique_ptr<CaptureServer> m_backend;
    QList<OnDemandStream> m_streams;
    bool m_autoAnswer = true;
    std::function<QByteArray(int piece, QByteArray body)> m_alter;
    PlayerMidia* m_player = nullptr;
    QTemporaryDir m_store;
};

void TestPlayerMidia::init() {
    m_clock = std::make_unique<ManualTimeSource>();
    TimeSource::setInstance(m_clock.get());
    m_clock->advance(1000);
    m_http = std::make_unique<ScriptedHttpGetter>();
    HttpGetter::setInstance(m_http.get());
    m_backend = std::make_unique<CaptureServer>();
    m_backend->setDefault(CaptureServer::Behaviour::Answer, keepAliveReply(true));
    BackendCall::url = m_backend->url();
    PlayerMidia::keepAliveState = {};
    PlayerMidia::setMemoryBudget(PlayerMidia::DEFAULT_MEMORY_BUDGET);
    m_autoAnswer = true;
    m_alter = nullptr;
    m_streams.clear();
    DadosLocais::setDirectory(m_store.path());
    QFile::remove(DadosLocais::filePath());
    DadosLocais::close();
}

void TestPlayerMidia::cleanup() {
    // Keep-alives outlive their player: let them be answered while their clock is still there.
    waitReal([] { return false; }, 300);
    HttpGetter::setInstance(nullptr);
    TimeSource::setInstance(nullptr);
    m_http.reset();
    m_backend.reset();
    m_clock.reset();
}

void TestPlayerMidia::describe(const QList<OnDemandStream>& streams, const Config& config, int duracao) {
    m_streams = streams;
    if (duracao < 0)
        duracao = int(streams.first().durationMs() / 1000);
    QString xml = QStringLiteral("><midia cd_midia=\"201\" midia=\"Reportagem\" cd_produtora=\"11\" "
                                 "produtora=\"TV Aurora\" midia_logo=\"3201\" duracao=\"%1\" isMp4=\"%2\">")
                      .arg(duracao)
                      .arg(streams.first().model() == OnDemandStream::Model::Mp4 ? "true" : "false");
    for (int i = 0; i < streams.size(); ++i)
        xml += streamXml(streams[i], i, config);
    m_backend->queue(CaptureServer::Behaviour::Answer, reply(xml + QStringLiteral("</midia>")));
}

std::unique_ptr<PlayerMidia> TestPlayerMidia::start(bool keepsPosition, bool remembersAutomatic) {
    auto player = std::make_unique<PlayerMidia>();
    player->setHeadless(true);
    player->setKeepsPosition(keepsPosition);
    player->setRemembersAutomatic(remembersAutomatic);
    m_player = player.get();
    player->tocaCodigo(QStringLiteral("201"));
    [&] {
        // The wait shows from the start, before the lookup answers.
        QCOMPARE(player->lb_info(), PlayerMidia::LOADING);
        QCOMPARE(player->loadingMode(), PlayerMidia::LoadingMode::Connecting);
        QVERIFY(waitReal([&] { return player->midia() || player->errorShown(); }));
    }();
    return player;
}

void TestPlayerMidia::run(qint64 ms) {
    for (qint64 done = 0; done < ms; done += STEP_MS) {
        m_clock->advance(STEP_MS);
        QCoreApplication::processEvents();
        if (m_autoAnswer)
            answer();
    }
}

bool TestPlayerMidia::runUntil(const std::function<bool()>& pred, qint64 maxMs) {
    for (qint64 done = 0; done < maxMs; done += STEP_MS) {
        if (pred())
            return true;
        run(STEP_MS);
    }
    return pred();
}

bool TestPlayerMidia::waitReal(const std::function<bool()>& pred, int maxMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < maxMs) {
        m_clock->advance();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (pred())
            return true;
        QThread::msleep(1);
    }
    return pred();
}

const OnDemandStream* TestPlayerMidia::streamOf(const ScriptedReply* reply) const {
    QString name = reply->url.path().section(QLatin1Char('/'), -1);
    name.chop(4);
    const auto fileNumber = MidiaPieceNameReader::fileNumberOf(name);
    for (const OnDemandStream& stream : m_streams)
        if (fileNumber && stream.fileNumber() == *fileNumber)
            return &stream;
    return nullptr;
}

int TestPlayerMidia::pieceOf(const ScriptedReply* reply) const {
    QString name = reply->url.path().section(QLatin1Char('/'), -1);
    name.chop(4);
    const OnDemandStream* stream = streamOf(reply);
    if (!stream)
        return -1;
    if (stream->model() == OnDemandStream::Model::Flv) {
        const auto address = MidiaPieceNameReader::readFlv(name);
        return address ? int(address->piece) : -1;
    }
    const auto address = MidiaPieceNameReader::readMp4(name);
    for (int i = 0; address && i < stream->mp4Pieces().size(); ++i)
        if (stream->mp4Pieces()[i].start == address->start)
            return i;
    return -1;
}

void TestPlayerMidia::answer(int onlyPiece) {
    for (ScriptedReply* request : m_http->open())
        if (onlyPiece < 0 || pieceOf(request) == onlyPiece)
            answer(request);
}

void TestPlayerMidia::killAndDrain(PlayerMidia& player) {
    player.kill();
    QElapsedTimer waited;
    waited.start();
    qsizetype seen = -1;
    while (seen != m_backend->requests.size() && waited.elapsed() < 5000) {
        seen = m_backend->requests.size();
        QTest::qWait(500);
    }
}

void TestPlayerMidia::answer(ScriptedReply* request) {
    const int piece = pieceOf(request);
    const OnDemandStream* stream = streamOf(request);
    std::optional<QByteArray> body;
    if (stream && stream->model() == OnDemandStream::Model::Flv)
        body = stream->flvPiece(piece);
    else if (stream && piece >= 0)
        body = stream->mp4Piece(stream->mp4Pieces()[piece].start, stream->mp4Pieces()[piece].size);
    if (!body)
        return request->answer(404);
    request->answer(200, m_alter ? m_alter(piece, *body) : *body);
}

QList<int> TestPlayerMidia::openPieces() const {
    QList<int> pieces;
    for (ScriptedReply* reply : m_http->open())
        pieces << pieceOf(reply);
    return pieces;
}

QList<int> TestPlayerMidia::requestedPieces() const {
    QList<int> pieces;
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        if (reply)
            pieces << pieceOf(reply);
    return pieces;
}

int TestPlayerMidia::keepAlives(const QString& finish) const {
    int count = 0;
    for (const CaptureServer::Request& request : m_backend->requests) {
        if (request.header("Backend-Action") != "keepAlive")
            continue;
        for (const auto& [key, value] :
             BackendForm::decode(Zlib::decompress(request.body).value_or(QByteArray())))
            if (key == QLatin1String("finish") && value == finish)
                ++count;
    }
    return count;
}

OnDemandStream flvStream(const QByteArray& file, qint64 fileNumber, qint64 pieceSize) {
    QString error;
    auto stream = OnDemandStream::fromFlv(fileNumber, file, pieceSize, 2000, &error);
    if (!stream)
        qFatal("%s", qPrintable(error));
    return *stream;
}

OnDemandStream mp4Stream(const QByteArray& file, qint64 fileNumber) {
    QString error;
    auto stream = OnDemandStream::fromMp4(fileNumber, file, &error);
    if (!stream)
        qFatal("%s", qPrintable(error));
    return *stream;
}

// --- lookup

void TestPlayerMidia::lookupFailures_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("backend error")
        << Zlib::compress("<r error=\"1\"><message>Mídia não encontrada.</message><body/></r>")
        << QStringLiteral("Mídia não encontrada.");
    QTest::newRow("no midia element") << reply(QStringLiteral(">")) << Midia::NO_MIDIA;
    QTest::newRow("no server") << reply(QStringLiteral(
                                      "><midia isMp4=\"false\"><stream pieces=\"2\" piecesize=\"9\">"
                                      "<config lowPriorityDownloadSpeed=\"10\"/></stream></midia>"))
                               << PlayerMidia::NO_SERVER;
    QTest::newRow("speed zero") << reply(QStringLiteral(
                                       "><midia><stream formato=\"Normal\" pieces=\"2\" piecesize=\"9\">"
                                       "<config lowPriorityDownloadSpeed=\"0\"><servidor url=\"http://a\"/>"
                                       "</config></stream></midia>"))
                                << QStringLiteral(
                                       "Não é possível reproduzir esta mídia: o formato \"Normal\" tem "
                                       "velocidade de download inválida.");
}

void TestPlayerMidia::lookupFailures() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    m_backend->queue(CaptureServer::Behaviour::Answer, answer);
    auto player = start();
    run(1000);
    QCOMPARE(player->lb_info(), message);
    QCOMPARE(player->loadingMode(), PlayerMidia::LoadingMode::Hidden);
    QCOMPARE(player->phase(), PlayerMidia::Phase::Failed);
    QVERIFY(!player->bu_conectar_enabled());
    QVERIFY(!player->dl_formato_enabled());
    QVERIFY(!player->stream());
    QVERIFY(m_http->requests.isEmpty());
    // The play button does nothing.
    player->bu_conectar_click();
    QVERIFY(!player->isPlaying());
}

// --- feeding

void TestPlayerMidia::startsAndPlays() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    auto player = start();
    QCOMPARE(player->lb_midia(), QStringLiteral("Reportagem"));
    QCOMPARE(player->lb_produtora(), QStringLiteral("TV Aurora"));
    QCOMPARE(player->dl_formato(), QStringList{"F1"});
    QVERIFY(player->hasVideo());
    QVERIFY(runUntil([&] { return player->stream() != nullptr; }));
    QVERIFY(player->isPlaying());
    QVERIFY(player->bu_conectar_enabled());
    // One stream: the format list stays disabled.
    QVERIFY(!player->dl_formato_enabled());
    QCOMPARE(player->lb_info(), PlayerMidia::LOADING);
    QCOMPARE(player->phase(), PlayerMidia::Phase::Filling);
    QVERIFY(!player->hs_time_enabled());
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    QVERIFY(!player->infoVisible());
    QCOMPARE(player->phase(), PlayerMidia::Phase::Playing);
    QCOMPARE(player->snapArray().first().toDouble(), 0.0);
    run(3000);
    QVERIFY(player->elapsedSeconds() > 1);
    QCOMPARE(player->hs_time_value(), player->elapsedSeconds());
    QCOMPARE(player->hs_time_maximum(), 12.0);
    // Pieces go to the first server only.
    for (const QPointer<ScriptedReply>& request : m_http->requests)
        QCOMPARE(request->url.path().section(QLatin1Char('/'), 1, 1), QStringLiteral("srv1vod"));
}

void TestPlayerMidia::feedRequestsOnePieceAtATime() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    auto player = start();
    m_autoAnswer = false;
    QVERIFY(runUntil([&] { return !m_http->open().isEmpty(); }));
    QCOMPARE(openPieces(), QList<int>{0});
    // Passes go on every 300 ms but wait for the piece.
    run(2000);
    QCOMPARE(requestedPieces(), QList<int>{0});
    answer();
    QVERIFY(runUntil([&] { return openPieces() == QList<int>{1}; }, 400));
    QCOMPARE(player->playedPiece(), 0);
}

void TestPlayerMidia::bigPieceRule_data() {
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("passGoesOn");
    QTest::newRow("40000 bytes that add nothing end the pass") << 40000 << false;
    QTest::newRow("30000 bytes that add nothing do not") << 30000 << true;
}

void TestPlayerMidia::bigPieceRule() {
    QFETCH(int, pieceSize);
    QFETCH(bool, passGoesOn);
    describe({flvStream(withBigScriptTag(flvFile(12), 100000), 2020, pieceSize)});
    auto player = start();
    m_autoAnswer = false;
    QVERIFY(runUntil([&] { return !m_http->open().isEmpty(); }));
    answer();
    QSignalSpy appended(player.get(), &PlayerMidia::pieceAppended);
    QVERIFY(runUntil([&] { return appended.size() > 0; }, 400));
    // The same pass asks for the next piece, or it ended at the big one.
    m_clock->advance(MidiaDownloader::JOB_DELAY_MS);
    QCOMPARE(openPieces(), passGoesOn ? QList<int>{1} : QList<int>{});
    run(300);
    QCOMPARE(openPieces(), QList<int>{1});
}

void TestPlayerMidia::endPausesAndPlaysAgainFromTheStart_data() {
    QTest::addColumn<bool>("playAgainControl");
    QTest::newRow("the play button") << false;
    QTest::newRow("the play-again control") << true;
}

void TestPlayerMidia::endPausesAndPlaysAgainFromTheStart() {
    QFETCH(bool, playAgainControl);
    describe({mp4Stream(mp4File(6), 2010)});
    auto player = start();
    QVERIFY(player->isMp4());
    const int last = m_streams[0].mp4Pieces().size() - 1;
    QVERIFY(runUntil([&] { return player->playedPiece() == last; }, 20000));
    QVERIFY(player->ending());
    QVERIFY(player->isPlaying());
    QVERIFY(!player->ended());
    QVERIFY(runUntil([&] { return !player->isPlaying(); }, 20000));
    // The last picture stays shown, under the play-again control; the stream stays open.
    QVERIFY(player->videoVisible());
    QVERIFY(player->stream());
    QVERIFY(player->ended());
    QCOMPARE(player->phase(), PlayerMidia::Phase::Ended);
    QVERIFY(std::fabs(player->elapsedSeconds() - 6) < 1);
    QSignalSpy seeks(player.get(), &PlayerMidia::seekAsked);
    QSignalSpy appended(player.get(), &PlayerMidia::pieceAppended);
    if (playAgainControl)
        player->bu_assistirNovamente_click();
    else
        player->bu_conectar_click();
    QVERIFY(!player->ended());
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks[0][0].toDouble(), 0.0);
    QVERIFY(runUntil([&] { return player->isPlaying(); }, 1000));
    QVERIFY(player->videoVisible());
    QVERIFY(runUntil([&] { return appended.size() > 0; }, 2000));
    // From the first piece of media (the movie box went in at the start and is not needed again).
    QCOMPARE(appended[0][0].toInt(), 0);
    QCOMPARE(player->playTimeOffset(), 0.0);
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > 1 && player->elapsedSeconds() < 3; }, 5000));
}

void TestPlayerMidia::fetchAheadPacedAndBounded() {
    // 30000-byte pieces at 1000 kbit/s: one every 234 ms; at most 6 pieces ahead of the playing one.
    Config config;
    config.lowPriorityDownloadSpeed = 1000;
    config.maxBufferSize = 6 * 30000 + 100;
    describe({flvStream(flvFile(30), 2020, 30000)}, config);
    auto player = start();
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    const qint64 pace = 30000LL * 8 * 1000 / (1000 * 1024);
    QList<qint64> starts;
    int requested = int(m_http->requests.size());
    int maxAhead = 0;
    for (qint64 t = 0; t < 40000 && keepAlives("true") == 0; t += STEP_MS) {
        run(STEP_MS);
        for (; requested < m_http->requests.size(); ++requested)
            starts << m_clock->elapsedMs();
        if (player->pieceTable().size() > 0)
            maxAhead = qMax(maxAhead, player->pieceTable().numbers().last() - player->playedPiece());
        QVERIFY(m_http->open().size() <= 1);
    }
    QVERIFY(waitReal([&] { return keepAlives("true") == 1; }));
    QVERIFY(maxAhead <= 6);
    QVERIFY(maxAhead >= 5);
    QVERIFY(starts.size() > 5);
    // Fetched ahead (the buffer full): never sooner than one pace after the previous start.
    int paced = 0;
    for (int i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] > pace)
            ++paced;
    QVERIFY2(paced >= starts.size() / 2, qPrintable(QString::number(paced)));
    // Every piece fetched: the final keep-alive once, not again while nothing clears it.
    run(5000);
    QCOMPARE(keepAlives("true"), 1);
    QCOMPARE(player->pieceTable().size(), int(m_streams[0].pieceCount()));
}

void TestPlayerMidia::formatChangeWhileTwoDownloadsRun() {
    Config config;
    config.lowPriorityDownloadSpeed = 100000; // fetch ahead at once
    describe({flvStream(flvFile(30), 2020, 30000), flvStream(flvFile(30), 2021, 20000)}, config);
    auto player = start();
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    QVERIFY(player->dl_formato_enabled());
    // Hold everything: a fetch ahead piece, then the piece a far seek asks for.
    m_autoAnswer = false;
    QVERIFY(runUntil([&] { return m_http->open().size() == 1; }, 3000));
    player->hs_time_change(24);
    QVERIFY(runUntil([&] { return m_http->open().size() == 2; }, 3000));
    QCOMPARE(player->downloadWorkers(), 2);
    QList<QUrl> old;
    for (ScriptedReply* request : m_http->open())
        old << request->url;
    player->dl_formato_change(1);
    run(PlayerMidia::FORMAT_DELAY_MS);
    QCOMPARE(player->formatoIndex(), 1);
    // The two old jobs gave up their requests at the change, leaving the link to the new stream (in
    // no particular order).
    auto sorted = [](QList<QUrl> urls) {
        std::sort(urls.begin(), urls.end(),
                  [](const QUrl& a, const QUrl& b) { return a.toString() < b.toString(); });
        return urls;
    };
    QCOMPARE(sorted(m_http->aborted), sorted(old));
    QVERIFY(runUntil([&] { return player->stream() != nullptr; }, 1000));
    run(600);
    QCOMPARE(player->downloadWorkers(), 1);
    QCOMPARE(m_http->open().size(), 1);
    QCOMPARE(streamOf(m_http->open().first())->fileNumber(), qint64(2021));
    QCOMPARE(player->pieceTable().size(), 1);
    QVERIFY(!player->pieceArrived(0));
    m_autoAnswer = true;
    QVERIFY(runUntil([&] { return player->hs_time_enabled() && player->playedPiece() > 2; }));
    QVERIFY(player->downloadWorkers() <= 2);
    for (ScriptedReply* request : m_http->open())
        QCOMPARE(streamOf(request)->fileNumber(), qint64(2021));
}

namespace {
// The pieces appended after the first one (the stream's header).
QList<int> appendedAfterTheFirst(const QSignalSpy& appended) {
    QList<int> pieces;
    for (qsizetype i = 1; i < appended.size(); ++i)
        pieces << appended[i][0].toInt();
    return pieces;
}

// The stored places, as the store holds them.
QStringList storedPlaces() {
    DadosLocais::close();
    const QVariant stored = DadosLocais::retornar(PosicoesMidia::KEY);
    return stored.typeId() == QMetaType::QStringList ? stored.toStringList() : QStringList();
}

double storedPlace(const QStringList& places, const QString& cdMidia) {
    for (const QString& place : places)
        if (place.startsWith(cdMidia + QLatin1Char('=')))
            return place.section(QLatin1Char('='), 1).toDouble();
    return -1;
}
} // namespace

void TestPlayerMidia::formatChangeGoesOnFromTheTimePlaying_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("playing") << "playing";
    QTest::newRow("paused: plays on, as after a seek") << "paused";
    QTest::newRow("after the end: from the start") << "ended";
}

void TestPlayerMidia::formatChangeGoesOnFromTheTimePlaying() {
    QFETCH(QString, state);
    describe({flvStream(flvFile(30), 2020, 30000), flvStream(flvFile(30), 2021, 20000)});
    auto player = start();
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    if (state == QLatin1String("ended")) {
        QVERIFY(runUntil([&] { return player->phase() == PlayerMidia::Phase::Ended; }, 40000));
    } else {
        QVERIFY(runUntil([&] { return player->elapsedSeconds() > 8.3; }, 20000));
        if (state == QLatin1String("paused")) {
            player->bu_conectar_click();
            run(500);
        }
    }
    const double at = player->elapsedSeconds();
    QSignalSpy seeks(player.get(), &PlayerMidia::seekAsked);
    QSignalSpy appended(player.get(), &PlayerMidia::pieceAppended);
    player->dl_formato_change(1);
    QVERIFY(runUntil([&] { return player->formatoIndex() == 1 && player->stream(); }, 3000));
    appended.clear();
    QVERIFY(runUntil([&] { return player->isPlaying() && !player->infoVisible(); }, 10000));
    QCOMPARE(player->formato()->fileNumber, qint64(2021));
    // The new stream's header first, in any case.
    QCOMPARE(appended[0][0].toInt(), 0);
    if (state == QLatin1String("ended")) {
        QVERIFY(seeks.isEmpty());
        QCOMPARE(player->playTimeOffset(), 0.0);
    } else {
        // The time playing when the choice took effect, snapped to the new stream's seek points.
        QCOMPARE(seeks.size(), 1);
        QVERIFY2(std::fabs(seeks[0][0].toDouble() - at) < 0.3, qPrintable(QString::number(at)));
        const auto target = player->formato()->nearest(seeks[0][0].toDouble());
        QVERIFY(target);
        QVERIFY(target->seconds > 4);
        QVERIFY(appendedAfterTheFirst(appended).contains(target->piece));
        QCOMPARE(player->playTimeOffset(), target->seconds);
    }
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > player->playTimeOffset() + 1; }, 10000));
    QVERIFY(!player->ended());
}

// "Automático" closes a list of more than one format; choosing it, or a format again, is kept in the
// store for the viewings of the player screen only.
void TestPlayerMidia::automaticEntryKeptInTheStore() {
    describe({flvStream(flvFile(30), 2020, 30000)});
    auto single = start();
    QVERIFY(waitReal([&] { return single->midia() != nullptr; }));
    QCOMPARE(single->dl_formato(), QStringList{"F1"});
    QCOMPARE(single->automaticIndex(), -1);
    killAndDrain(*single);

    Config config;
    config.bitrates = {900, 300};
    const QList<OnDemandStream> two{flvStream(flvFile(30), 2020, 30000), flvStream(flvFile(30), 2021, 20000)};
    for (bool remembers : {true, false}) {
        DadosLocais::apagar(PlayerMidia::AUTOMATIC_KEY);
        describe(two, config);
        auto player = start(false, remembers);
        QCOMPARE(player->dl_formato(), (QStringList{"F1", "F2", PlayerMidia::AUTOMATIC}));
        QVERIFY(!player->automatic());
        QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
        player->dl_formato_change(2);
        QVERIFY(player->automatic());
        QCOMPARE(player->formatoIndex(), 2);
        QCOMPARE(DadosLocais::retornar(PlayerMidia::AUTOMATIC_KEY).toString(), remembers ? "true" : "");
        killAndDrain(*player);

        // The next medium starts in the automatic choice, on its lowest format, when it was kept.
        describe(two, config);
        auto next = start(false, remembers);
        QCOMPARE(next->automatic(), remembers);
        QVERIFY(runUntil([&] { return next->formato() != nullptr; }));
        QCOMPARE(next->streamIndex(), remembers ? 1 : 0);
        // A format chosen by hand ends the automatic choice, and says so in the store.
        next->dl_formato_change(0);
        QVERIFY(!next->automatic());
        QCOMPARE(DadosLocais::retornar(PlayerMidia::AUTOMATIC_KEY).toString(), remembers ? "false" : "");
        killAndDrain(*next);
    }
}

void TestPlayerMidia::automaticChoiceFollowsTheLink_data() {
    QTest::addColumn<int>("linkKbps");
    QTest::addColumn<bool>("fromTheStart");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    // Formats of 900 and 300 kbit/s; each piece's bytes take the link's time to arrive. From the
    // start (the choice kept in the store) the lowest plays first; chosen later, the format playing.
    QTest::newRow("fast link, from the start: up to 900") << 4000 << true << 1 << 0;
    QTest::newRow("slow link, from the start: stays on 300") << 700 << true << 0 << 0;
    QTest::newRow("slow link, chosen on 900: down to 300") << 700 << false << 0 << 1;
}

void TestPlayerMidia::automaticChoiceFollowsTheLink() {
    QFETCH(int, linkKbps);
    QFETCH(bool, fromTheStart);
    QFETCH(int, up);
    QFETCH(int, down);
    Config config;
    config.bitrates = {900, 300};
    config.medBufferTime = 6;
    describe({flvStream(flvFile(60), 2020, 30000), flvStream(flvFile(60), 2021, 20000)}, config);
    DadosLocais::gravar(PlayerMidia::AUTOMATIC_KEY, QStringLiteral("true"));
    m_autoAnswer = false;
    auto player = start(false, fromTheStart);
    QCOMPARE(player->automatic(), fromTheStart);
    if (!fromTheStart)
        player->dl_formato_change(player->automaticIndex());
    QSignalSpy seeks(player.get(), &PlayerMidia::seekAsked);
    // Every request is answered after the time its body takes on the link, with a progress report
    // when its first bytes come.
    QHash<ScriptedReply*, qint64> doneAt;
    double playing = -1;
    for (qint64 t = 0; t < 40000 && player->switchesUp() + player->switchesDown() == 0; t += 20) {
        for (ScriptedReply* request : m_http->open()) {
            if (!doneAt.contains(request)) {
                doneAt[request] = m_clock->elapsedMs() + 30 * 1000LL * 8 / linkKbps;
                request->report(1, 30000);
            }
        }
        for (auto it = doneAt.begin(); it != doneAt.end();) {
            if (!m_http->open().contains(it.key())) {
                it = doneAt.erase(it); // aborted by the downloader
            } else if (it.value() <= m_clock->elapsedMs()) {
                ScriptedReply* request = it.key();
                it = doneAt.erase(it);
                answer(request);
            } else {
                ++it;
            }
        }
        if (player->isPlaying())
            playing = player->elapsedSeconds();
        run(20);
    }
    QCOMPARE(player->switchesUp(), up);
    QCOMPARE(player->switchesDown(), down);
    QCOMPARE(player->formatoIndex(), player->automaticIndex());
    QVERIFY(player->estimateKbps() > linkKbps * 0.5);
    m_autoAnswer = true;
    if (up + down > 0) {
        // The switch goes on from the time playing, as a choice in the list does: the new stream's
        // header first, then a seek there.
        const int target = up ? 0 : 1;
        if (playing > 1) {
            QVERIFY(runUntil([&] { return player->streamIndex() == target && !seeks.isEmpty(); }, 5000));
            QVERIFY2(
                std::fabs(seeks.last()[0].toDouble() - playing) < 0.5,
                qPrintable(QString::number(seeks.last()[0].toDouble()) + " " + QString::number(playing)));
        }
        QVERIFY(runUntil(
            [&] { return player->streamIndex() == target && player->isPlaying() && !player->infoVisible(); },
            5000));
        QVERIFY(player->elapsedSeconds() >= playing - 0.5);
    }
}

// The viewer's pause and leaving the player keep the place (a long medium, past its first seconds);
// a short medium keeps none, and the tool's viewings (keepsPosition off) touch nothing.
void TestPlayerMidia::placeKeptWhenPausedAndLeft() {
    describe({flvStream(flvFile(150), 2020, 30000)});
    auto player = start(true);
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    player->hs_time_change(60);
    QVERIFY(runUntil([&] { return player->isPlaying() && player->elapsedSeconds() > 61; }, 10000));
    QVERIFY(storedPlaces().isEmpty());
    player->bu_conectar_click();
    const double paused = player->viewerPosition();
    QCOMPARE(storedPlaces().size(), 1);
    QVERIFY(std::fabs(storedPlace(storedPlaces(), QStringLiteral("201")) - paused) < 0.1);
    player->bu_conectar_click();
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > paused + 2; }, 10000));
    const int writes = DadosLocais::durableWrites();
    run(3000);
    QCOMPARE(DadosLocais::durableWrites(), writes); // none while it plays
    const double left = player->viewerPosition();
    player.reset();
    QVERIFY(std::fabs(storedPlace(storedPlaces(), QStringLiteral("201")) - left) < 0.1);

    // A 30-second medium, and a viewing that keeps no place.
    for (bool keeps : {true, false}) {
        QFile::remove(DadosLocais::filePath());
        DadosLocais::close();
        describe({flvStream(flvFile(30), 2020, 30000)}, {}, keeps ? 30 : 150);
        auto next = start(keeps);
        QVERIFY(runUntil([&] { return next->elapsedSeconds() > 12; }, 20000));
        next->bu_conectar_click();
        next.reset();
        QVERIFY(!QFile::exists(DadosLocais::filePath()));
    }
}

// Without a pause or a leave (the application killed, say), the place is at most the period behind;
// a seek starts the period again.
void TestPlayerMidia::placeKeptWhilePlaying() {
    describe({flvStream(flvFile(150), 2020, 30000)});
    auto player = start(true);
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    player->hs_time_change(20);
    QVERIFY(runUntil([&] { return player->isPlaying() && player->elapsedSeconds() > 21; }, 10000));
    const double from = player->viewerPosition();
    const int writes = DadosLocais::durableWrites();
    // The period counts from the seek's first picture, a little before `from`.
    run(PlayerMidia::PLACE_KEPT_EVERY_MS - 5000);
    QCOMPARE(DadosLocais::durableWrites(), writes);
    QVERIFY(runUntil([&] { return DadosLocais::durableWrites() > writes; }, 10000));
    const double kept = storedPlace(storedPlaces(), QStringLiteral("201"));
    QVERIFY2(kept > from + 20 && kept <= player->viewerPosition(), qPrintable(QString::number(kept)));

    player->hs_time_change(100);
    QVERIFY(runUntil([&] { return player->isPlaying() && player->elapsedSeconds() > 101; }, 10000));
    run(PlayerMidia::PLACE_KEPT_EVERY_MS - 5000);
    QVERIFY(std::fabs(storedPlace(storedPlaces(), QStringLiteral("201")) - kept) < 0.1);
    QVERIFY(runUntil([&] { return storedPlace(storedPlaces(), QStringLiteral("201")) > 120; }, 10000));
    killAndDrain(*player);
}

void TestPlayerMidia::placeTakenUp_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("resumedAt");
    QTest::newRow("kept place") << QVariant(QStringList{"105=30.0", "201=80.5"}) << 80.5;
    QTest::newRow("another medium's") << QVariant(QStringList{"202=80.5"}) << -1.0;
    QTest::newRow("near the end") << QVariant(QStringList{"201=141.0"}) << -1.0;
    QTest::newRow("first seconds") << QVariant(QStringList{"201=4"}) << -1.0;
    QTest::newRow("not a time") << QVariant(QStringList{"201=abc", "201", "=80"}) << -1.0;
    QTest::newRow("a text, not a list") << QVariant(QStringLiteral("201=80.5")) << -1.0;
}

// A place kept earlier: the medium goes on from it through the slider's seek, with the start-over
// control for a while of pictures; the control seeks to 0.
void TestPlayerMidia::placeTakenUp() {
    QFETCH(QVariant, stored);
    QFETCH(double, resumedAt);
    DadosLocais::gravar(QVariantMap{{PosicoesMidia::KEY, stored}});
    describe({flvStream(flvFile(150), 2020, 30000)});
    auto player = std::make_unique<PlayerMidia>();
    player->setHeadless(true);
    player->setKeepsPosition(true);
    QSignalSpy asked(player.get(), &PlayerMidia::seekAsked);
    QSignalSpy appended(player.get(), &PlayerMidia::pieceAppended);
    player->tocaCodigo(QStringLiteral("201"));
    QVERIFY(waitReal([&] { return player->midia() != nullptr; }));
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    if (resumedAt < 0) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(appended[0][0].toInt(), 0);
        QVERIFY(!player->bu_comecarInicio_visible());
        return;
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0][0].toDouble(), resumedAt);
    const auto target = player->formato()->nearest(resumedAt);
    QCOMPARE(appended[0][0].toInt(), 0);
    QVERIFY(appendedAfterTheFirst(appended).contains(target->piece));
    QCOMPARE(player->playTimeOffset(), target->seconds);
    QVERIFY(player->bu_comecarInicio_visible());
    run(PlayerMidia::START_OVER_SHOWN_MS - 500);
    QVERIFY(player->bu_comecarInicio_visible());
    player->bu_comecarInicio_click();
    QVERIFY(!player->bu_comecarInicio_visible());
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1][0].toDouble(), 0.0);
    QVERIFY(runUntil([&] { return player->isPlaying() && player->playTimeOffset() == 0; }, 3000));
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > 1 && player->elapsedSeconds() < 3; }, 5000));

    // Left alone, the control goes after START_OVER_SHOWN_MS of pictures.
    player.reset();
    DadosLocais::gravar(QVariantMap{{PosicoesMidia::KEY, stored}});
    describe({flvStream(flvFile(150), 2020, 30000)});
    player = start(true);
    QVERIFY(runUntil([&] { return player->bu_comecarInicio_visible() && player->hs_time_enabled(); }));
    run(PlayerMidia::START_OVER_SHOWN_MS + 100);
    QVERIFY(!player->bu_comecarInicio_visible());
}

// Played to its end: the medium's place is forgotten, the others stay.
void TestPlayerMidia::endForgetsThePlace() {
    DadosLocais::gravar(QVariantMap{{PosicoesMidia::KEY, QStringList{"201=135.0", "202=50.0"}}});
    describe({flvStream(flvFile(150), 2020, 30000)});
    auto player = start(true);
    QVERIFY(runUntil([&] { return player->hs_time_enabled() && player->elapsedSeconds() > 135; }));
    QVERIFY(runUntil([&] { return player->ended(); }, 30000));
    QCOMPARE(storedPlaces(), QStringList{"202=50.0"});
    QVERIFY(player->videoVisible());
}

void TestPlayerMidia::seek_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<double>("to");
    QTest::newRow("mp4 forward") << true << 15.0;
    QTest::newRow("mp4 tie takes the earlier") << true << 13.0;
    QTest::newRow("flv forward") << false << 17.0;
    QTest::newRow("flv back") << false << 2.5;
}

void TestPlayerMidia::seek() {
    QFETCH(bool, mp4);
    QFETCH(double, to);
    describe({mp4 ? mp4Stream(mp4File(24), 2010) : flvStream(flvFile(24), 2020, 30000)});
    auto player = start();
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    if (to < 5)
        QVERIFY(runUntil([&] { return player->elapsedSeconds() > 8; }, 20000));
    const auto target = player->formato()->nearest(to);
    QVERIFY(target);
    QSignalSpy appended(player.get(), &PlayerMidia::pieceAppended);
    player->hs_time_change(to);
    QCOMPARE(player->lb_info(), QString()); // the engine reports seek started on its next turn
    run(STEP_MS);
    QCOMPARE(player->lb_info(), PlayerMidia::LOADING);
    QVERIFY(runUntil([&] { return appended.size() > 0; }, 3000));
    QCOMPARE(appended[0][0].toInt(), target->piece);
    QCOMPARE(player->playTimeOffset(), target->seconds);
    if (mp4)
        QCOMPARE(std::fmod(target->seconds, 2.0), 0.0);
    QVERIFY(runUntil([&] { return !player->infoVisible() && player->isPlaying(); }, 10000));
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > target->seconds + 1; }, 10000));
    QCOMPARE(player->seeks(), 2); // the release seeks twice, around the pause
}

void TestPlayerMidia::keepAliveTiming() {
    // A long medium whose pieces are fetched all the time.
    Config config;
    config.lowPriorityDownloadSpeed = 40;
    config.maxBufferSize = 30000 * 4;
    describe({flvStream(flvFile(150), 2020, 30000)}, config);
    auto player = start();
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    QVERIFY(waitReal([&] { return keepAlives("false") == 1; }));
    run(110000);
    QVERIFY(waitReal([&] { return true; }, 200));
    QCOMPARE(keepAlives("false"), 1);
    run(15000);
    QVERIFY(waitReal([&] { return keepAlives("false") == 2; }));
    // The state is class-wide: a player started now sends none at its first jobs.
    player.reset();
    describe({flvStream(flvFile(150), 2020, 30000)}, config);
    auto next = start();
    QVERIFY(runUntil([&] { return next->hs_time_enabled(); }));
    QVERIFY(waitReal([&] { return true; }, 200));
    QCOMPARE(keepAlives("false"), 2);
}

void TestPlayerMidia::keepAliveLimit() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    m_backend->queue(CaptureServer::Behaviour::Answer, keepAliveReply(false));
    auto player = start();
    QVERIFY(runUntil([&] { return !m_http->requests.isEmpty(); }));
    QVERIFY(waitReal([&] { return player->lb_info() == KeepAlive::LIMIT_MESSAGE; }));
    QVERIFY(!player->bu_conectar_enabled());
    run(2 * PlayerMidia::BAR_HIDE_MS);
    QVERIFY(player->barraVisible());
    QVERIFY(!player->stream());
    QCOMPARE(player->loadingMode(), PlayerMidia::LoadingMode::Hidden);
}

void TestPlayerMidia::streamFailed() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    // Marked pieces whose content is no FLV at all.
    m_alter = [](int, QByteArray body) { return body.left(1) + QByteArray(body.size() - 1, 'x'); };
    auto player = start();
    QVERIFY(runUntil([&] { return player->lb_info() == PlayerMidia::STREAM_FAILED; }, 5000));
    QVERIFY(!player->bu_conectar_enabled());
    QVERIFY(!player->stream());
}

void TestPlayerMidia::engineErrorReport() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    auto player = start();
    QVERIFY(runUntil([&] { return player->hs_time_enabled(); }));
    emit player->stream()->errorReport(VideoErrorKind::IoError, QStringLiteral("input/output"));
    QCOMPARE(player->lb_info(), PlayerMidia::ENGINE_ERROR);
    QCOMPARE(player->loadingMode(), PlayerMidia::LoadingMode::Hidden);
    QVERIFY(!player->stream());
    // The bars, with the back control, stay while the error is shown.
    run(2 * PlayerMidia::BAR_HIDE_MS);
    QVERIFY(player->barraVisible());
    // The button stays enabled, and does nothing.
    QVERIFY(player->bu_conectar_enabled());
    const bool playing = player->isPlaying();
    player->bu_conectar_click();
    QCOMPARE(player->isPlaying(), playing);
    QVERIFY(!player->stream());
}

void TestPlayerMidia::memoryBudget() {
    const OnDemandStream stream = flvStream(flvFile(24), 2020, 30000);
    Config config;
    config.lowPriorityDownloadSpeed = 100000;
    config.maxBufferSize = 30000 * 3;
    describe({stream}, config);
    const qint64 budget = 4 * 30000;
    PlayerMidia::setMemoryBudget(budget);
    auto player = start();
    QVERIFY(runUntil([&] {
        // Only pieces ahead of the one last appended may take the table past the budget.
        qint64 ahead = 0;
        for (int n : player->pieceTable().numbers())
            if (n >= player->playedPiece() && player->pieceArrived(n))
                ahead += player->pieceTable().piece(n)->body.size();
        [&] { QVERIFY(player->bytesHeld() <= qMax(budget, ahead)); }();
        return player->playedPiece() >= 12;
    }));
    QVERIFY(!player->pieceArrived(0));
    QVERIFY(!player->pieceTable().contains(0));
    QVERIFY(player->pieceArrived(12));
    const int ahead = player->pieceTable().numbers().last();
    QVERIFY(ahead > 12);
    // Back to the start: the pieces behind are fetched again; those now ahead stay.
    player->hs_time_change(0);
    QVERIFY(runUntil([&] { return player->playedPiece() >= 1 && player->playedPiece() < 5; }, 5000));
    QVERIFY(requestedPieces().count(0) == 2);
    QVERIFY(player->pieceArrived(ahead));
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > 2; }, 10000));
}

void TestPlayerMidia::flvPieceWithoutMarkerIsFetchedAgain() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    auto player = start();
    m_autoAnswer = false;
    QVERIFY(runUntil([&] { return !m_http->open().isEmpty(); }));
    QSignalSpy appended(player.get(), &PlayerMidia::pieceAppended);
    QByteArray unmarked = m_streams[0].flvPiece(0).value();
    unmarked[0] = 'F';
    m_http->open().first()->answer(200, unmarked);
    run(1000);
    QVERIFY(appended.isEmpty());
    QVERIFY(!player->pieceArrived(0));
    QCOMPARE(requestedPieces(), (QList<int>{0, 0}));
    answer();
    QVERIFY(runUntil([&] { return appended.size() == 1; }, 1000));
}

void TestPlayerMidia::failingPieceAskedAgainAtTheBackOffAndFeedWaits() {
    describe({flvStream(flvFile(12), 2020, 30000)});
    auto player = start();
    failPiecesFor(8000, 2);
    QCOMPARE(player->playedPiece(), 1);
    QVERIFY(!player->pieceArrived(2));
    // Asked again after 100, 200, 400, 800, 1600 and 3200 ms: not every 10 ms.
    const int asked = int(requestedPieces().count(2));
    QVERIFY2(asked >= 6 && asked <= 8, qPrintable(QString::number(asked)));
    QVERIFY(player->downloadWorkers() <= 2);
    QVERIFY(player->bu_conectar_enabled());
    // It comes at last: the feed goes on from it.
    QVERIFY(runUntil([&] { return player->playedPiece() > 2; }, 6000));
}

int TestPlayerMidia::failPiecesFor(qint64 ms, int failing) {
    int failed = 0;
    const bool autoAnswer = m_autoAnswer;
    m_autoAnswer = false;
    for (qint64 t = 0; t < ms; t += STEP_MS) {
        run(STEP_MS);
        for (ScriptedReply* request : m_http->open()) {
            if (failing < 0 || pieceOf(request) == failing) {
                ++failed;
                request->answer(500);
            }
        }
        answer();
    }
    m_autoAnswer = autoAnswer;
    return failed;
}

void TestPlayerMidia::onlyHttpServersUsed_data() {
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QString>("used");
    QTest::newRow("a file first, then http")
        << QStringList{"file:///dev/zero?", "http://content/srv2vod"} << "http://content/srv2vod";
    QTest::newRow("https") << QStringList{"file:///etc/passwd?", "https://content/srv3vod"}
                           << "https://content/srv3vod";
    QTest::newRow("none usable") << QStringList{"file:///etc/passwd?", "ftp://content/x", "http://"}
                                 << QString();
}

void TestPlayerMidia::onlyHttpServersUsed() {
    QFETCH(QStringList, servers);
    QFETCH(QString, used);
    Config config;
    config.servers = servers;
    describe({flvStream(flvFile(12), 2020, 30000)}, config);
    auto player = start();
    run(2000);
    if (used.isEmpty()) {
        QCOMPARE(player->lb_info(), PlayerMidia::NO_SERVER);
        QVERIFY(!player->bu_conectar_enabled());
        QVERIFY(m_http->requests.isEmpty());
        return;
    }
    QVERIFY(!m_http->requests.isEmpty());
    for (const QPointer<ScriptedReply>& request : m_http->requests)
        QVERIFY2(!request || request->url.toString().startsWith(used + QLatin1Char('/')),
                 qPrintable(request->url.toString()));
}

void TestPlayerMidia::outageShownAndPictureTakenBack_data() {
    QTest::addColumn<bool>("midPlay");
    QTest::newRow("from the start") << false;
    QTest::newRow("in mid-play") << true;
}

void TestPlayerMidia::outageShownAndPictureTakenBack() {
    QFETCH(bool, midPlay);
    describe({flvStream(flvFile(30), 2020, 30000)});
    auto player = start();
    if (midPlay)
        QVERIFY(runUntil([&] { return player->hs_time_enabled() && player->elapsedSeconds() > 2; }));
    else
        QVERIFY(runUntil([&] { return player->stream() != nullptr; }));
    // The server fails every piece from the next request on: the status waits 30 s without a piece
    // before it says so.
    m_autoAnswer = false;
    QVERIFY(runUntil([&] { return !m_http->open().isEmpty(); }, 20000));
    int requests = failPiecesFor(MidiaDownloader::OUTAGE_MS - 1000);
    QVERIFY(player->lb_info() != PlayerMidia::STREAM_FAILED);
    requests += failPiecesFor(1000 + 5 * STEP_MS);
    QCOMPARE(player->lb_info(), PlayerMidia::STREAM_FAILED);
    QCOMPARE(player->loadingMode(), PlayerMidia::LoadingMode::Hidden);
    QCOMPARE(player->phase(), PlayerMidia::Phase::Stalled);
    QVERIFY(player->videoOpacity() < 1);
    // Still playing and still asking, at the back-off's pace: under two requests a second.
    QVERIFY(player->stream());
    QVERIFY(player->bu_conectar_enabled());
    requests += failPiecesFor(10000);
    QVERIFY2(requests < 2 * 40, qPrintable(QString::number(requests)));
    QCOMPARE(player->lb_info(), PlayerMidia::STREAM_FAILED);
    // Pieces come again: the picture is back.
    m_autoAnswer = true;
    QVERIFY(runUntil([&] { return !player->infoVisible() && player->isPlaying(); }, 15000));
    const double at = player->elapsedSeconds();
    QVERIFY(runUntil([&] { return player->elapsedSeconds() > at + 2; }, 10000));
    QCOMPARE(player->videoOpacity(), 1.0);
    QCOMPARE(player->phase(), PlayerMidia::Phase::Playing);
    player->kill();
    QCOMPARE(player->phase(), PlayerMidia::Phase::Stopped);
}

QTEST_MAIN(TestPlayerMidia)
#include "tst_playermidia.moc"
