// The live player's rules on a manual clock: the backend is a loopback peer that answers as the service
// does, the pieces are made by the content servers' own channel code on the same clock, the test
// answers each piece request itself (when, and with what), and the engine runs headless on that clock. The
// start sequences of MP4 and FLV channels, the head piece's settle wait, the stall timeout and the big
// buffer, reconnection, a mid-stream header, the pause of the downloader around maxBufferTime, the speed rule
// and the failure texts; what the player does with a channel reply it cannot use as given (content servers
// that are not http, buffer times out of range) and with start points it cannot play.
#include "LiveService.h"
#include "ScriptedHttpGetter.h"
#include "communication/BackendCall.h"
#include "communication/Zlib.h"
#include "components/PlayerCanal.h"
#include "components/SignalIndicator.h"
#include "platform/time/ManualTimeSource.h"
#include "platform/video/VideoStream.h"
#include "tv/player/canal/StreamDownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <functional>
#include <memory>

namespace {
// Waits in real time (the event loop turning, the clock still) until condition holds: backend answers
// come over loopback and the engine decodes on its own threads. False after maxMs.
bool waitUntil(const std::function<bool()>& condition, int maxMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < maxMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}
} // namespace

class TestPlayerCanal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startSequence_data();
    void startSequence();
    void drainWhileSettlingLeavesTheNormalBuffer();
    void headThatNeverComesReconnects();
    void stallArmsTimeoutAndBigBufferThenReconnects();
    void midStreamHeaderSwitchesStreams();
    void downloaderPausedAboveMaxBufferTime();
    void slowDownloadTurnsTheBigBufferOn();
    void noContentServer();
    void onlyHttpContentServers_data();
    void onlyHttpContentServers();
    void bufferTimesClamped_data();
    void bufferTimesClamped();
    void badDropPointRetries_data();
    void badDropPointRetries();
    void undecodableStreamFails();
    void failureTexts_data();
    void failureTexts();
    void barsStayWhileAControlIsInUse();

private:
    enum class Serve { Real, NotYet };
    // Starts the channel and waits until its downloader runs (the manual clock moved only by the
    // connect delay).
    void start(const QString& code);
    // Moves the clock in 10 ms steps; piece requests older than servedAfterMs are answered (as the
    // content servers would, or 503), so that the measured speed is that of the body over that time.
    void pump(qint64 ms, Serve serve = Serve::Real);
    void answer(ScriptedReply* reply, Serve serve);
    // Pumps until the engine presents a picture; false when none comes.
    bool picturesCome() {
        return waitUntil([&] {
            pump(10);
            return m_player->stream() && m_player->stream()->framesPresented() > 0;
        });
    }
    static qint32 pieceOf(const ScriptedReply* reply) { return reply->livePiece(); }
    // A selectCanal reply for code with its config changed by edit, answered instead of the real one.
    void replaceChannelRecord(const QString& code, const std::function<void(QDomElement& config)>& edit);

    std::unique_ptr<ManualTimeSource> m_clock;
    std::unique_ptr<LiveService> m_service;
    std::unique_ptr<ScriptedHttpGetter> m_http;
    std::unique_ptr<PlayerCanal> m_player;
    QHash<ScriptedReply*, qint64> m_asked;
    // Replaces the answer of a piece (by number) once.
    QHash<qint32, QByteArray> m_substitute;
    QByteArray m_headBody;
    QStringList m_shown; // status texts in order
    qint64 servedAfterMs = 100;
};

void TestPlayerCanal::initTestCase() {
    // One clock for the whole program: reports that have no owner may still answer after their test.
    m_clock = std::make_unique<ManualTimeSource>();
    TimeSource::setInstance(m_clock.get());
    m_service = std::make_unique<LiveService>();
    QVERIFY2(m_service->isReady(), qPrintable(m_service->error()));
    for (const char* code : {"101", "103"})
        QVERIFY(m_service->channel(QLatin1String(code)));
    BackendCall::url = m_service->backendUrl();
}

void TestPlayerCanal::init() {
    m_service->clearFaults();
    m_clock->advance(1000);
    m_http = std::make_unique<ScriptedHttpGetter>();
    HttpGetter::setInstance(m_http.get());
    PlayerCanal::keepAliveState = KeepAlive::State();
    PlayerCanal::lastAddedPiece.reset();
    m_asked.clear();
    m_substitute.clear();
    m_headBody.clear();
    servedAfterMs = 100;
    m_player = std::make_unique<PlayerCanal>();
    m_player->setHeadless(true);
    m_shown.clear();
    PlayerCanal* player = m_player.get();
    connect(player, &PlayerCanal::infoChanged, this, [this, player] { m_shown << player->lb_info(); });
}

void TestPlayerCanal::cleanup() {
    m_player.reset();
    HttpGetter::setInstance(nullptr);
    m_http.reset();
}

void TestPlayerCanal::start(const QString& code) {
    m_player->tocaCodigo(code);
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::LookingUp);
    // The wait shows from the tap, before the lookup answers.
    QCOMPARE(m_player->lb_info(), PlayerCanal::LOADING);
    QCOMPARE(m_player->loadingMode(), PlayerCanal::LoadingMode::Connecting);
    QVERIFY(waitUntil([&] { return !m_player->streamUrl().isEmpty() || m_player->errorShown(); }));
    QVERIFY2(!m_player->errorShown(), qPrintable(m_player->lb_info()));
    m_clock->advance(PlayerCanal::CONNECT_DELAY_MS - 1);
    QVERIFY(!m_player->stream());
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Connecting);
    QVERIFY(!m_shown.contains(PlayerCanal::SEARCHING));
    m_clock->advance(1);
    QVERIFY(m_shown.contains(PlayerCanal::SEARCHING));
    QVERIFY(waitUntil([&] {
        m_clock->advance(0);
        return m_player->downloader() != nullptr ||
               m_player->loadingMode() == PlayerCanal::LoadingMode::Hidden;
    }));
}

void TestPlayerCanal::answer(ScriptedReply* reply, Serve serve) {
    const qint32 piece = pieceOf(reply);
    if (m_substitute.contains(piece)) {
        reply->answer(200, m_substitute.take(piece));
        return;
    }
    if (serve == Serve::NotYet) {
        reply->answer(503);
        return;
    }
    const LiveService::Fetch fetch = m_service->get(reply->url);
    if (m_headBody.isEmpty() && fetch.status == 200 && m_player->downloader() &&
        piece == PlayerCanal::headPiece)
        m_headBody = fetch.body;
    reply->answer(fetch.status, fetch.body);
}

void TestPlayerCanal::pump(qint64 ms, Serve serve) {
    for (qint64 done = 0; done < ms; done += 10) {
        for (ScriptedReply* reply : m_http->open()) {
            if (!m_asked.contains(reply))
                m_asked.insert(reply, m_clock->elapsedMs());
            else if (m_clock->elapsedMs() - m_asked.value(reply) >= servedAfterMs)
                answer(reply, serve);
        }
        m_clock->advance(10);
        QCoreApplication::processEvents();
    }
}

void TestPlayerCanal::replaceChannelRecord(const QString& code,
                                           const std::function<void(QDomElement& config)>& edit) {
    m_service->editChannelRecord(code, edit);
}

void TestPlayerCanal::startSequence_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("mp4");
    QTest::newRow("MP4 channel 101") << "101" << true;
    QTest::newRow("closed FLV channel 103") << "103" << false;
}

void TestPlayerCanal::startSequence() {
    QFETCH(QString, code);
    QFETCH(bool, mp4);
    start(code);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_player->isMp4(), mp4);
    QCOMPARE(m_player->tempoPacote(), mp4 ? 5 : 3);
    QCOMPARE(m_player->lb_info(), PlayerCanal::LOADING);
    QCOMPARE(m_player->loadingMode(), PlayerCanal::LoadingMode::Buffering);
    QVERIFY(m_player->stream());
    QCOMPARE(m_player->stream()->bufferTime(), PlayerCanal::minBufferTime);
    QCOMPARE(m_player->stream()->bufferTimeMax(), PlayerCanal::medBufferTime);
    // Armed when the downloader starts: a start that gets nowhere reconnects.
    QVERIFY(m_player->bufferTimeoutPending());
    // The head piece first.
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::WaitingForStart);
    QCOMPARE(m_http->open().size(), 1);
    QCOMPARE(pieceOf(m_http->open().first()), PlayerCanal::headPiece);
    answer(m_http->open().first(), Serve::Real);
    QVERIFY(m_player->loadingHeader());
    QVERIFY(!m_player->videoVisible());
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Settling);
    const qint64 headAt = m_clock->elapsedMs();
    pump(PlayerCanal::SETTLE_MS - 10);
    QVERIFY(m_player->loadingHeader());
    QVERIFY(!m_player->feeding());
    pump(10);
    QVERIFY(!m_player->loadingHeader());
    // MP4: seek done at once; FLV: the engine seeks to 1 s, and 500 ms after its seek done.
    if (!mp4) {
        QVERIFY(!m_player->feeding());
        while (!m_player->feeding() && m_clock->elapsedMs() - headAt < 2000)
            pump(10);
        QVERIFY(m_clock->elapsedMs() - headAt >= PlayerCanal::SETTLE_MS + PlayerCanal::SEEK_SETTLE_MS);
    }
    QVERIFY(m_player->feeding());
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Filling);
    QCOMPARE(m_player->keepalives(), 0);
    // The first pass reports the viewing and takes the start piece once it is there; the next one
    // appends it, and the picture comes.
    pump(PlayerCanal::FEED_MS);
    QCOMPARE(m_player->keepalives(), 1);
    QVERIFY(picturesCome());
    QVERIFY(m_player->videoVisible());
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Playing);
    QVERIFY(!m_player->bufferTimeoutPending());
    QCOMPARE(m_player->reconnects(), 0);
    QVERIFY(m_player->lb_info().isEmpty() || m_player->lb_info() == PlayerCanal::SYNCING);
    // The status refresh shows the clock of the picture.
    pump(PlayerCanal::REFRESH_MS);
    QVERIFY2(m_player->lb_tempo() != QLatin1String("--:--:--"), qPrintable(m_player->lb_tempo()));
    m_player->bu_conectar_click();
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Stopped);
}

void TestPlayerCanal::drainWhileSettlingLeavesTheNormalBuffer() {
    // The MP4 head piece holds only the movie box: the engine drains while it settles.
    start(QStringLiteral("101"));
    if (QTest::currentTestFailed())
        return;
    answer(m_http->open().first(), Serve::Real);
    pump(100);
    QVERIFY(m_player->loadingHeader());
    QCOMPARE(m_player->lb_info(), PlayerCanal::LOADING);
    QVERIFY(m_player->bufferTimeoutPending());
    QCOMPARE(m_player->stream()->bufferTime(), PlayerCanal::minBufferTime);
    QVERIFY(!PlayerCanal::useBigBuffer);
    QCOMPARE(m_player->stalls(), 0);
    // The first append after the settle wait cancels the timeout.
    QVERIFY(waitUntil([&] {
        pump(10);
        return m_player->stream()->framesPresented() > 0;
    }));
    QVERIFY(!m_player->bufferTimeoutPending());
}

void TestPlayerCanal::headThatNeverComesReconnects() {
    start(QStringLiteral("101"));
    if (QTest::currentTestFailed())
        return;
    StreamDownloader* first = m_player->downloader();
    pump(PlayerCanal::BUFFER_TIMEOUT_MS - 20, Serve::NotYet);
    QCOMPARE(m_player->reconnects(), 0);
    QCOMPARE(m_player->lb_info(), PlayerCanal::LOADING);
    pump(20, Serve::NotYet);
    QCOMPARE(m_player->reconnects(), 1);
    QVERIFY(waitUntil([&] {
        m_clock->advance(0);
        return m_player->downloader() && m_player->downloader() != first;
    }));
    // A new drop point, a new downloader: the head piece again.
    QCOMPARE(m_player->lb_info(), PlayerCanal::LOADING);
    QVERIFY(m_player->bufferTimeoutPending());
}

void TestPlayerCanal::stallArmsTimeoutAndBigBufferThenReconnects() {
    start(QStringLiteral("103"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(picturesCome());
    QVERIFY(!PlayerCanal::useBigBuffer);
    // Nothing more comes: the engine runs dry.
    while (m_player->stalls() == 0 && m_clock->elapsedMs() < 60000)
        pump(10, Serve::NotYet);
    QCOMPARE(m_player->stalls(), 1);
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Stalled);
    QCOMPARE(m_player->lb_info(), PlayerCanal::LOADING);
    QVERIFY(m_player->bufferTimeoutPending());
    QVERIFY(PlayerCanal::useBigBuffer);
    QCOMPARE(m_player->stream()->bufferTime(), 2 * PlayerCanal::minBufferTime);
    QCOMPARE(m_player->stream()->bufferTimeMax(), 2 * PlayerCanal::medBufferTime);
    VideoStream* stalled = m_player->stream();
    pump(PlayerCanal::BUFFER_TIMEOUT_MS - 20, Serve::NotYet);
    QCOMPARE(m_player->reconnects(), 0);
    pump(20, Serve::NotYet);
    QCOMPARE(m_player->reconnects(), 1);
    QVERIFY(waitUntil([&] {
        m_clock->advance(0);
        return m_player->downloader() != nullptr;
    }));
    // A new engine stream with the normal buffer.
    QVERIFY(m_player->stream() && m_player->stream() != stalled);
    QCOMPARE(m_player->stream()->bufferTime(), PlayerCanal::minBufferTime);
    QVERIFY(!PlayerCanal::useBigBuffer);
}

void TestPlayerCanal::midStreamHeaderSwitchesStreams() {
    start(QStringLiteral("103"));
    if (QTest::currentTestFailed())
        return;
    const qint32 startPiece = PlayerCanal::startPiece;
    QVERIFY(waitUntil([&] {
        pump(10);
        return !m_headBody.isEmpty();
    }));
    // The piece after the start piece comes as a header piece: a new programme.
    m_substitute.insert(startPiece + 1, m_headBody);
    bool waited = false;
    VideoStream* stream = m_player->stream();
    for (int step = 0; step < 3000 && m_player->switches() == 0; ++step)
        pump(10);
    QCOMPARE(m_player->switches(), 1);
    QVERIFY(m_player->waitForEmpty());
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Switching);
    // Nothing more is appended until the engine drained; then reset begin and the header, in one pass.
    for (int step = 0; step < 3000 && m_player->waitForEmpty(); ++step) {
        waited = true;
        pump(10);
    }
    QVERIFY(waited);
    QVERIFY(!m_player->waitForEmpty());
    QVERIFY(!m_player->readyForHeader());
    QCOMPARE(m_player->stream(), stream);
    QCOMPARE(m_player->reconnects(), 0);
    QCOMPARE(m_player->stalls(), 0);
    // The header and what was ready behind it went in; until a piece follows the header, a stall
    // timeout stands.
    QVERIFY(PlayerCanal::lastAddedPiece->number >= startPiece + 1);
    QCOMPARE(m_player->bufferTimeoutPending(), PlayerCanal::lastAddedPiece->number == startPiece + 1);
}

void TestPlayerCanal::downloaderPausedAboveMaxBufferTime() {
    replaceChannelRecord(QStringLiteral("103"), [](QDomElement& config) {
        // The gathering no longer than that, as the player orders them.
        config.setAttribute("minBufferTime", "1");
        config.setAttribute("maxBufferTime", "1");
    });
    start(QStringLiteral("103"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(PlayerCanal::maxBufferTime, 1.0);
    QVERIFY(waitUntil([&] {
        pump(10);
        return m_player->stream() && m_player->stream()->bufferLength() > 1.5;
    }));
    pump(PlayerCanal::FEED_MS);
    QVERIFY(m_player->downloader()->isPaused());
    QVERIFY(m_player->downloader()->availableBufferTime() > 1.0);
    // It resumes at the first pass at or below the limit, with no piece taken.
    // Nothing more comes; what was fetched goes to the engine and plays down below the limit.
    while ((m_player->stream()->bufferLength() > 1.0 || m_player->readyPieceCount() > 0 ||
            m_player->downloader()->readyPieceCount() > 0) &&
           m_clock->elapsedMs() < 600000)
        pump(10, Serve::NotYet);
    QVERIFY(m_player->downloader()->isPaused());
    pump(PlayerCanal::FEED_MS, Serve::NotYet);
    QVERIFY(!m_player->downloader()->isPaused());
}

void TestPlayerCanal::slowDownloadTurnsTheBigBufferOn() {
    start(QStringLiteral("103"));
    if (QTest::currentTestFailed())
        return;
    answer(m_http->open().first(), Serve::Real);
    // The start piece takes 4 seconds, within its deadline: well below 1.5 times the nominal
    // 800 kbit/s for a 3-second piece.
    servedAfterMs = 4000;
    QVERIFY(waitUntil([&] {
        pump(100);
        return m_player->readyPieceCount() > 0 || PlayerCanal::useBigBuffer;
    }));
    QVERIFY(PlayerCanal::useBigBuffer);
    QVERIFY(PlayerCanal::actualBitrateValue < 1.5 * PlayerCanal::nominalBitrateValue);
    QCOMPARE(m_player->actualBitrate(), PlayerCanal::actualBitrateValue);
    QCOMPARE(m_player->stream()->bufferTime(), 2 * PlayerCanal::minBufferTime);
    QCOMPARE(m_player->signalLevel(), SignalIndicator::level(PlayerCanal::actualBitrateValue, 800));
}

void TestPlayerCanal::noContentServer() {
    replaceChannelRecord(QStringLiteral("101"), [](QDomElement& config) {
        while (!config.firstChildElement("servidor").isNull())
            config.removeChild(config.firstChildElement("servidor"));
    });
    m_player->tocaCodigo(QStringLiteral("101"));
    QVERIFY(waitUntil([&] { return m_player->errorShown(); }));
    QCOMPARE(m_player->lb_info(), PlayerCanal::NO_SERVER);
    QCOMPARE(m_player->loadingMode(), PlayerCanal::LoadingMode::Hidden);
    pump(PlayerCanal::BUFFER_TIMEOUT_MS + 1000);
    QVERIFY(!m_player->stream());
    QCOMPARE(m_player->reconnects(), 0);
    QVERIFY(m_http->requests.isEmpty());
}

void TestPlayerCanal::onlyHttpContentServers_data() {
    QTest::addColumn<QStringList>("servers"); // put before the channel's own
    QTest::addColumn<bool>("keepOwn");
    QTest::newRow("local files and ftp before the real ones")
        << QStringList{"file:///dev/zero?", "ftp://127.0.0.1/live", "file:///etc/passwd?"} << true;
    QTest::newRow("none usable") << QStringList{"file:///dev/zero?", "not an address", "http://"} << false;
}

void TestPlayerCanal::onlyHttpContentServers() {
    QFETCH(QStringList, servers);
    QFETCH(bool, keepOwn);
    QStringList own;
    replaceChannelRecord(QStringLiteral("101"), [&](QDomElement& config) {
        const QDomElement first = config.firstChildElement("servidor");
        for (QDomElement servidor = first; !servidor.isNull();
             servidor = servidor.nextSiblingElement("servidor"))
            own << servidor.attribute("url");
        if (!keepOwn)
            while (!config.firstChildElement("servidor").isNull())
                config.removeChild(config.firstChildElement("servidor"));
        for (const QString& url : servers) {
            QDomElement servidor = config.ownerDocument().createElement("servidor");
            servidor.setAttribute("url", url);
            config.insertBefore(servidor, config.firstChildElement("servidor"));
        }
    });
    QVERIFY(!own.isEmpty());
    if (!keepOwn) {
        // As with no server at all.
        m_player->tocaCodigo(QStringLiteral("101"));
        QVERIFY(waitUntil([&] { return m_player->errorShown(); }));
        QCOMPARE(m_player->lb_info(), PlayerCanal::NO_SERVER);
        pump(PlayerCanal::BUFFER_TIMEOUT_MS + 1000);
        QVERIFY(!m_player->stream());
        QVERIFY(m_http->requests.isEmpty());
        return;
    }
    start(QStringLiteral("101"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_player->streamUrl(), own);
    QVERIFY(picturesCome());
    // Every piece went to the channel's own servers (answered requests are gone with their fetch).
    QVERIFY(!m_http->requests.isEmpty());
    for (const QPointer<ScriptedReply>& reply : m_http->requests)
        if (reply)
            QCOMPARE(reply->url.scheme(), QString("http"));
}

void TestPlayerCanal::bufferTimesClamped_data() {
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("med");
    QTest::addColumn<QString>("max");
    QTest::addColumn<double>("minPlayed");
    QTest::addColumn<double>("medPlayed");
    QTest::addColumn<double>("maxPlayed");
    QTest::newRow("1e9 s") << "1e9"
                           << "1e9"
                           << "1e9" << 60.0 << 60.0 << 60.0;
    QTest::newRow("1e308 s") << "1e308"
                             << "1e308"
                             << "1e308" << 60.0 << 60.0 << 60.0;
    QTest::newRow("none, negative, tiny") << "0"
                                          << "-1e308"
                                          << "0.01" << 0.5 << 0.5 << 0.5;
    QTest::newRow("not numbers") << "nan"
                                 << "x"
                                 << "" << 0.5 << 0.5 << 0.5;
    QTest::newRow("below the gathering: raised to it") << "10"
                                                       << "3"
                                                       << "5" << 10.0 << 10.0 << 10.0;
    QTest::newRow("the pause below the catch-up point, as channels set them") << "2"
                                                                              << "22"
                                                                              << "15" << 2.0 << 22.0 << 15.0;
    QTest::newRow("the catch-up point below the gathering") << "4"
                                                            << "2"
                                                            << "20" << 4.0 << 4.0 << 20.0;
    QTest::newRow("in order, kept") << "1.5"
                                    << "8"
                                    << "12" << 1.5 << 8.0 << 12.0;
}

void TestPlayerCanal::bufferTimesClamped() {
    QFETCH(QString, min);
    QFETCH(QString, med);
    QFETCH(QString, max);
    QFETCH(double, minPlayed);
    QFETCH(double, medPlayed);
    QFETCH(double, maxPlayed);
    replaceChannelRecord(QStringLiteral("103"), [&](QDomElement& config) {
        config.setAttribute("minBufferTime", min);
        config.setAttribute("medBufferTime", med);
        config.setAttribute("maxBufferTime", max);
    });
    start(QStringLiteral("103"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(PlayerCanal::minBufferTime, minPlayed);
    QCOMPARE(PlayerCanal::medBufferTime, medPlayed);
    QCOMPARE(PlayerCanal::maxBufferTime, maxPlayed);
    QCOMPARE(m_player->stream()->bufferTime(), minPlayed);
    QCOMPARE(m_player->stream()->bufferTimeMax(), medPlayed);
    // The stream plays with them; a buffer longer than the pieces at hand would wait for the live edge.
    if (minPlayed > 2)
        return;
    QVERIFY(picturesCome());
}

void TestPlayerCanal::badDropPointRetries_data() {
    QTest::addColumn<QString>("point"); // attributes of the drop point's body
    QTest::newRow("fields missing") << R"(headPiece="abc")";
    QTest::newRow("the last piece number as the start")
        << R"(headPiece="1" pieceNumber="2147483647" sessionId="5" pointPosition="0")";
    // 103 holds at most 9 s of 3-second pieces: a window of 6 pieces.
    QTest::newRow("a start piece with no window after it")
        << R"(headPiece="1" pieceNumber="2147483642" sessionId="5" pointPosition="0")";
    QTest::newRow("a negative head piece")
        << R"(headPiece="-3" pieceNumber="20" sessionId="5" pointPosition="0")";
    QTest::newRow("past the 32-bit range")
        << R"(headPiece="1" pieceNumber="2147483648" sessionId="5" pointPosition="0")";
}

void TestPlayerCanal::badDropPointRetries() {
    QFETCH(QString, point);
    m_service->replaceReply(QStringLiteral("selectCanalDropPoint"),
                            Zlib::compress((QStringLiteral("<resposta><body timeStamp=\"x\" ") + point +
                                            QStringLiteral("/></resposta>"))
                                               .toUtf8()),
                            1);
    m_player->tocaCodigo(QStringLiteral("103"));
    QVERIFY(waitUntil([&] {
        pump(10);
        return m_player->lb_info() == PlayerCanal::LOADING && m_player->bufferTimeoutPending();
    }));
    QVERIFY(!m_player->downloader());
    pump(PlayerCanal::BUFFER_TIMEOUT_MS);
    QCOMPARE(m_player->reconnects(), 1);
    // The next start point is a good one.
    QVERIFY(waitUntil([&] {
        pump(10);
        return m_player->downloader() != nullptr;
    }));
}

void TestPlayerCanal::undecodableStreamFails() {
    start(QStringLiteral("103"));
    if (QTest::currentTestFailed())
        return;
    // A head piece whose payload is not FLV at all.
    QByteArray garbage(50000, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    m_substitute.insert(PlayerCanal::headPiece, QByteArray("\xF3\x01\0\0\0\0\0\0\0\x01\0\0", 12) + garbage);
    QVERIFY(waitUntil([&] {
        pump(10);
        return m_player->lb_info() == PlayerCanal::STREAM_FAILED;
    }));
    QCOMPARE(m_player->loadingMode(), PlayerCanal::LoadingMode::Hidden);
    QVERIFY(!m_player->stream());
    QVERIFY(!m_player->downloader());
}

void TestPlayerCanal::failureTexts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("failing"); // the operation that fails with error -1 and the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("selectCanal fails") << "999"
                                       << ""
                                       << "Canal não encontrado." << false;
    QTest::newRow("drop point fails") << "101"
                                      << "selectCanalDropPoint"
                                      << "Sem ponto" << true;
    QTest::newRow("viewing limit reached") << "105"
                                           << "" << KeepAlive::LIMIT_MESSAGE << false;
}

void TestPlayerCanal::failureTexts() {
    QFETCH(QString, code);
    QFETCH(QString, failing);
    QFETCH(QString, text);
    QFETCH(bool, reconnects);
    if (!failing.isEmpty())
        m_service->failAction(failing, -1, text);
    m_player->tocaCodigo(code);
    QVERIFY(waitUntil([&] {
        pump(10);
        return m_player->lb_info() == text;
    }));
    QCOMPARE(m_player->loadingMode(), PlayerCanal::LoadingMode::Hidden);
    QVERIFY(!m_player->stream());
    // The bars, with the back control, stay while the error is shown.
    m_clock->advance(2 * PlayerCanal::BAR_HIDE_MS);
    QVERIFY(m_player->barraVisible());
    QCOMPARE(m_player->bufferTimeoutPending(), reconnects);
    if (reconnects) {
        m_service->clearFaults();
        pump(PlayerCanal::BUFFER_TIMEOUT_MS);
        QCOMPARE(m_player->reconnects(), 1);
    }
}

// Playing with a picture, the bars go BAR_HIDE_MS after the last activity, but not while a control is
// in use; its end counts as activity. A control reported twice counts once.
void TestPlayerCanal::barsStayWhileAControlIsInUse() {
    start(QStringLiteral("101"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(picturesCome());
    QCOMPARE(m_player->phase(), PlayerCanal::Phase::Playing);
    m_player->userActivity();
    m_player->controlInUse(QStringLiteral("dl_formato"), true);
    m_player->controlInUse(QStringLiteral("dl_formato"), true);
    m_player->controlInUse(QStringLiteral("hs_time"), true);
    m_clock->advance(3 * PlayerCanal::BAR_HIDE_MS);
    QVERIFY(m_player->barraVisible());
    m_player->controlInUse(QStringLiteral("dl_formato"), false);
    m_clock->advance(2 * PlayerCanal::BAR_HIDE_MS);
    QVERIFY(m_player->barraVisible());
    m_player->controlInUse(QStringLiteral("hs_time"), false);
    m_clock->advance(PlayerCanal::BAR_HIDE_MS - 1);
    QVERIFY(m_player->barraVisible());
    m_clock->advance(1);
    QVERIFY(!m_player->barraVisible());
    // Taking up a control again brings the bars back.
    m_player->controlInUse(QStringLiteral("hs_time"), true);
    QVERIFY(m_player->barraVisible());
}

QTEST_GUILESS_MAIN(TestPlayerCanal)
#include "tst_playercanal.moc"
