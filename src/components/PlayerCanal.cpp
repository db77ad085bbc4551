#include "components/PlayerCanal.h"

#include "components/PlayerClock.h"
#include "components/PlayerStatistics.h"
#include "components/SignalIndicator.h"
#include "framework/util/DataUtil.h"
#include "framework/util/FileAddress.h"
#include "framework/util/RemoteDate.h"
#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "platform/video/VideoConnection.h"
#include "platform/video/VideoStream.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/canal/StreamDownloader.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// A real number of a reply ("2", "2.5" or "2,5"); 0 when it is none.
double realOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    const double read = DataUtil::str2Num(text.trimmed().replace(QLatin1Char('.'), QLatin1Char(',')), 0);
    return std::isfinite(read) ? read : 0;
}

std::optional<qint32> integerOf(const QString& text) {
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

QString attribute(const QDomElement& element, const char* name) {
    return element.attribute(QLatin1String(name));
}

// A buffer time within the range the player plays with; a value that is not a number counts as the
// least.
double bufferSeconds(double seconds) {
    if (std::isnan(seconds))
        return PlayerCanal::MIN_BUFFER_SECONDS;
    return std::clamp(seconds, PlayerCanal::MIN_BUFFER_SECONDS, PlayerCanal::MAX_BUFFER_SECONDS);
}

// What the channel reply holds that the player does not use as given, said where an operator sees it.
void noteOnStandardError(const QString& text) {
    std::fprintf(stderr, "merovantv: %s\n", qPrintable(text));
}

std::optional<QDateTime> lastPlayDate;
} // namespace

PlayerCanal::PlayerCanal(QObject* parent) : PlayerBase(keepAliveState, true, parent) {}

PlayerCanal::~PlayerCanal() {
    if (!m_killed)
        kill();
}

// --- start and lookup

void PlayerCanal::toca(const QDomElement& item) {
    m_xmlCanal = item;
    m_cdCanal = attribute(item, "cd_canal");
    beginViewing(item);
    buscaCanal();
}

void PlayerCanal::buscaCanal() {
    m_call = Conteudo::selectCanal(
        m_cdCanal,
        [this](const BackendResponsePtr& response) {
            if (m_killed)
                return;
            if (!response->success())
                return showError(response->errorMessage());
            canalFound(response->body().firstChildElement(QStringLiteral("canal")));
        },
        this);
}

void PlayerCanal::canalFound(const QDomElement& canal) {
    m_xmlCanal = canal;
    m_canalName = attribute(canal, "canal");
    m_produtoraName = attribute(canal, "produtora");
    setNome(m_canalName);
    m_audioOnly = attribute(canal, "id_tipo_midia") == QLatin1String("A");
    nominalBitrateValue = integerOf(attribute(canal, "bitrate")).value_or(0);
    actualBitrateValue = 0;
    const QDomElement config = canal.firstChildElement(QStringLiteral("config"));
    setBufferTimes(realOf(attribute(config, "minBufferTime")), realOf(attribute(config, "medBufferTime")),
                   realOf(attribute(config, "maxBufferTime")));
    m_isMp4 = attribute(config, "isMp4") == QLatin1String("true");
    m_canalAberto = attribute(canal, "id_tipo_canal") == QLatin1String("A");
    m_tempoPacote = m_isMp4 ? 5 : m_canalAberto ? 10 : 3;
    m_streamUrl = contentServers(config);
    m_keepAlive.setSubject({m_nrMaquina, Conteudo::Item::Canal, attribute(canal, "cd_canal"),
                            attribute(canal, "cd_produtora"), attribute(canal, "cd_login")});
    const QString logo = attribute(canal, "canal_logo");
    m_logoUrl =
        m_audioOnly && DataUtil::str2Num(logo, 0) > 0 ? FileAddress::enderecoArquivo(logo) : QString();
    emit channelChanged();
    emit signalChanged();
    if (m_streamUrl.isEmpty())
        return showError(NO_SERVER);
    startRefreshTimer();
    TimeSource::instance().callLater(this, CONNECT_DELAY_MS, [this] {
        if (!m_killed)
            bu_conectar_click();
    });
}

// The engine gathers minBufferTime before it plays and catches up past medBufferTime, and the
// downloader pauses past maxBufferTime. Times of an hour or of 1e308 s would hold the picture back for
// good and the stream in memory, and no buffer at all would never play: each is brought into
// MIN_BUFFER_SECONDS..MAX_BUFFER_SECONDS, and neither the catch-up point nor the pause comes before
// the buffer gathered to play (the later one is raised rather than the gathering cut). The catch-up
// point and the pause are left as they are to each other: with the pause below the catch-up point (as
// channels set them) the engine never throws away what was fetched for it; forced the other way round,
// it would drop ahead to bufferTime and run dry before the next piece.
void PlayerCanal::setBufferTimes(double min, double med, double max) {
    minBufferTime = bufferSeconds(min);
    medBufferTime = std::max(bufferSeconds(med), minBufferTime);
    maxBufferTime = std::max(bufferSeconds(max), minBufferTime);
    if (minBufferTime == min && medBufferTime == med && maxBufferTime == max)
        return;
    noteOnStandardError(QStringLiteral("channel %1: buffer times %2/%3/%4 s played as %5/%6/%7 s")
                            .arg(m_cdCanal)
                            .arg(min)
                            .arg(med)
                            .arg(max)
                            .arg(minBufferTime)
                            .arg(medBufferTime)
                            .arg(maxBufferTime));
}

// The content servers in reply order, open channels' addresses ending in "free". Only http and https
// servers are asked for pieces: any other address (a local file above all) is skipped.
QStringList PlayerCanal::contentServers(const QDomElement& config) const {
    QStringList servers;
    for (QDomElement servidor = config.firstChildElement(QStringLiteral("servidor")); !servidor.isNull();
         servidor = servidor.nextSiblingElement(QStringLiteral("servidor"))) {
        const QString given = attribute(servidor, "url");
        const QString url =
            m_canalAberto ? given.left(qMax<qsizetype>(0, given.size() - 4)) + QStringLiteral("free") : given;
        if (HttpGetter::isFetchable(QUrl(url)))
            servers.append(url);
        else
            noteOnStandardError(QStringLiteral("channel %1: content server \"%2\" skipped: not an http or "
                                               "https address")
                                    .arg(m_cdCanal, given));
    }
    return servers;
}

void PlayerCanal::bu_conectar_click() {
    if (m_isPlaying)
        videoDisconnect();
    else
        videoConnect();
    m_isPlaying = !m_isPlaying;
    emit isPlayingChanged();
    userActivity();
}

// --- connect and disconnect

void PlayerCanal::videoConnect() {
    showInfo(SEARCHING, LoadingMode::Connecting);
    openConnection();
    m_connection->connect();
}

void PlayerCanal::netConnectionDone() {
    openStream(minBufferTime, medBufferTime);
    useBigBuffer = false;
    const quint64 attempt = m_attempt;
    connect(m_stream, &VideoStream::bufferEmpty, this, [this, attempt] {
        // After the event in progress, on the next turn.
        TimeSource::instance().callLater(this, 0, [this, attempt] {
            if (attempt == m_attempt && m_stream)
                emptyDone();
        });
    });
    connect(m_stream, &VideoStream::seekDone, this, [this, attempt] {
        TimeSource::instance().callLater(this, SEEK_SETTLE_MS, [this, attempt] {
            if (attempt == m_attempt && m_stream)
                seekDone();
        });
    });
    emit streamChanged();
    m_stream->play();
    setSignal(true, SignalIndicator::kCleared, false);
    m_firstVideo = true;
    m_played = false;
    startFeed();
}

void PlayerCanal::videoDisconnect() {
    ++m_attempt;
    if (m_feedTimer) {
        m_feedTimer->stop();
        m_feedTimer->deleteLater();
        m_feedTimer = nullptr;
    }
    checkPing(true);
    if (m_downloader) {
        StreamDownloader* downloader = m_downloader;
        m_downloader = nullptr;
        downloader->stop();
        downloader->deleteLater();
    }
    if (m_call) {
        // Not deleted here: this may run inside the call's own answer.
        m_call->deleteLater();
        m_call = nullptr;
    }
    m_loadingHeader = false;
    hideInfo();
    setSignal(false, m_signalLevel, m_signalDegraded);
    closeEngine();
}

void PlayerCanal::showError(const QString& text) {
    videoDisconnect();
    showInfo(text, LoadingMode::Hidden);
}

void PlayerCanal::engineError() {
    showError(ENGINE_ERROR);
}

void PlayerCanal::streamFailed() {
    showError(STREAM_FAILED);
}

void PlayerCanal::stopPlayback() {
    cancelBufferTimeout();
    videoDisconnect();
}

// --- the phase

PlayerBase::Phase PlayerCanal::phase() const {
    if (m_killed)
        return Phase::Stopped;
    if (!m_connection) {
        // A disconnect hides the status, so a text left says what went wrong.
        if (errorShown())
            return Phase::Failed;
        if (m_attempt == 0)
            return m_streamUrl.isEmpty() ? Phase::LookingUp : Phase::Connecting;
        return Phase::Stopped;
    }
    if (!m_stream)
        return Phase::Connecting;
    if (!m_downloader)
        return Phase::WaitingForStart;
    if (!m_feedTimer)
        return m_loadingHeader ? Phase::Settling : Phase::WaitingForStart;
    return feedPhase();
}

PlayerBase::Phase PlayerCanal::feedPhase() const {
    if (m_waitForEmpty || m_readyForHeader)
        return Phase::Switching;
    if (m_stallStartMs >= 0)
        return Phase::Stalled;
    return m_played ? Phase::Playing : Phase::Filling;
}

// --- feeding

void PlayerCanal::startFeed() {
    if (m_feedTimer)
        return;
    showInfo(LOADING, LoadingMode::Buffering);
    m_waitForEmpty = false;
    m_readyForHeader = false;
    m_readyPieces.clear();
    const quint64 attempt = m_attempt;
    const auto done = [this, attempt](const BackendResponsePtr& response) {
        if (attempt == m_attempt)
            dropPointFound(response);
    };
    m_call = m_canalAberto ? Conteudo::selectCanalDropPointLivre(m_cdCanal, done, this)
                           : Conteudo::selectCanalDropPoint(m_cdCanal, done, this);
}

void PlayerCanal::dropPointFound(const BackendResponsePtr& response) {
    if (!response->success()) {
        showError(response->errorMessage());
        startBufferTimeout();
        return;
    }
    const QDomElement body = response->body();
    const QDateTime serverTime = DataUtil::str2Date(attribute(body, "timeStamp"));
    if (serverTime.isValid())
        RemoteDate::setDate(serverTime, 0);
    const bool wrapped = !m_isMp4 && !m_canalAberto;
    const std::optional<qint32> head = integerOf(attribute(body, "headPiece"));
    const std::optional<qint32> start = integerOf(attribute(body, "pieceNumber"));
    const std::optional<qint32> stream = integerOf(attribute(body, wrapped ? "sessionId" : "randomStartId"));
    const std::optional<qint32> position = wrapped ? integerOf(attribute(body, "pointPosition")) : 0;
    if (!head || !start || !stream || !position || *head < 0 || *start < 0 || *stream < 0 ||
        !StreamDownloader::leavesRoomAfter(*start, maxBufferTime, m_tempoPacote)) {
        // A start point that names no piece, or none with pieces after it: the start is tried again as
        // after a stall.
        startBufferTimeout();
        return;
    }
    headPiece = *head;
    startPiece = *start;
    randomStartId = *stream;
    startPosition = qMax(0, *position);
    if (wrapped)
        startTimestamp = DataUtil::str2Date(attribute(body, "timestamp"));
    startDownloader();
}

void PlayerCanal::startDownloader() {
    if (m_downloader) {
        m_downloader->stop();
        m_downloader->deleteLater();
    }
    m_downloader =
        new StreamDownloader(m_streamUrl, m_cdCanal.toInt(), m_canalAberto, m_isMp4, nullptr, this);
    m_downloader->setNominalBitrate(nominalBitrateValue);
    m_downloader->setMaxBufferTime(maxBufferTime);
    m_downloader->shareServerBackOffs(m_serverBackOffs);
    const quint64 attempt = m_attempt;
    // A start that gets nowhere (the head piece never comes, or does not convert) reconnects like a stall.
    startBufferTimeout();
    m_downloader->start(m_tempoPacote, randomStartId, headPiece, startPiece,
                        AsyncReturn([this, attempt](const AsyncEventPtr&) { startDone(attempt); }),
                        startPosition);
}

void PlayerCanal::startDone(quint64 attempt) {
    if (attempt != m_attempt || !m_downloader || !m_stream)
        return;
    const CanalPiecePtr head = m_downloader->getNextPiece();
    if (!head)
        return;
    m_loadingHeader = true;
    setVolume(0);
    setVideoVisible(false);
    if (!appendBytesOf(*head))
        return;
    m_stream->appendAction(VideoStream::AppendAction::EndSequence);
    lastAddedPiece = head;
    showNewVideo(*head);
    emit headPieceAppended();
    TimeSource::instance().callLater(this, SETTLE_MS, [this, attempt] {
        if (attempt == m_attempt && m_stream)
            settleDone();
    });
}

void PlayerCanal::settleDone() {
    m_loadingHeader = false;
    setVolume(1);
    if (m_isMp4)
        seekDone();
    else
        m_stream->seek(1);
}

void PlayerCanal::seekDone() {
    m_stream->appendAction(VideoStream::AppendAction::ResetSeek);
    if (m_feedTimer)
        return;
    m_feedTimer = newTimer(false, &PlayerCanal::feedTimer_run);
    m_feedTimer->start(FEED_MS);
}

// The engine gets the piece's FLV bytes; an append cancels the stall timeout. False, with nothing
// appended, when an MP4 piece does not convert.
bool PlayerCanal::appendBytesOf(const CanalPiece& piece) {
    if (!piece.bytes)
        return false;
    if (!m_isMp4)
        m_stream->appendBytes(*piece.bytes, piece.payloadStart);
    else if (!appendConverted(*piece.bytes, piece.payloadStart))
        return false;
    cancelBufferTimeout();
    return true;
}

bool PlayerCanal::appendPiece(const CanalPiecePtr& piece) {
    if (!appendBytesOf(*piece))
        return false;
    lastAddedPiece = piece;
    m_readyPieces.removeFirst();
    m_readyForHeader = false;
    return true;
}

void PlayerCanal::feedTimer_run() {
    if (!m_stream)
        return;
    while (!m_waitForEmpty && !m_readyPieces.isEmpty()) {
        const CanalPiecePtr piece = m_readyPieces.first();
        if (piece->isHeader && !m_readyForHeader) {
            m_stream->appendAction(VideoStream::AppendAction::EndSequence);
            m_waitForEmpty = true;
            m_firstVideo = false;
            ++m_switches;
            emit countsChanged();
            break;
        }
        const bool newStream = piece->isHeader;
        if (newStream)
            showNewVideo(*piece);
        // A piece that does not convert stays first: every pass stops at it, and the stall rule ends it.
        if (!appendPiece(piece))
            return;
        // The new stream plays only once pieces follow its header: if none comes, reconnect as after
        // a stall (the engine, still gathering, reports nothing more).
        if (newStream)
            startBufferTimeout();
    }
    checkPing(false);
    if (m_isPlaying && m_stream)
        takeNextPiece();
}

void PlayerCanal::takeNextPiece() {
    if (!m_downloader)
        return;
    if (const CanalPiecePtr piece = m_downloader->getNextPiece()) {
        m_readyPieces.append(piece);
        restartBufferTimeout();
        newBitrate(m_downloader->lastBitrate());
    }
    const double available = m_stream->bufferLength() + double(m_tempoPacote) * double(m_readyPieces.size());
    m_downloader->setAvailableBufferTime(available);
    if (available > maxBufferTime)
        m_downloader->pause();
    else
        m_downloader->resume();
}

// --- engine notifications

void PlayerCanal::onBufferFull() {
    if (m_loadingHeader)
        return;
    m_played = true;
    endStall();
    setVideoVisible(true);
    setVolume(1);
    if (m_firstVideo && !m_audioOnly)
        showInfo(SYNCING, LoadingMode::Syncing);
    else
        hideInfo();
}

void PlayerCanal::emptyDone() {
    if (m_waitForEmpty) {
        m_stream->appendAction(VideoStream::AppendAction::ResetBegin);
        m_waitForEmpty = false;
        m_readyForHeader = true;
        feedTimer_run();
        return;
    }
    showInfo(LOADING, LoadingMode::Buffering);
    startBufferTimeout();
    if (!m_loadingHeader)
        setBigBuffer();
    if (m_played && m_stallStartMs < 0) {
        ++m_stalls;
        m_stallStartMs = TimeSource::instance().elapsedMs();
        emit countsChanged();
    }
}

void PlayerCanal::endStall() {
    if (m_stallStartMs < 0)
        return;
    m_rebufferMs += TimeSource::instance().elapsedMs() - m_stallStartMs;
    m_stallStartMs = -1;
    emit countsChanged();
}

qint64 PlayerCanal::rebufferMs() const {
    return m_rebufferMs + (m_stallStartMs < 0 ? 0 : TimeSource::instance().elapsedMs() - m_stallStartMs);
}

// --- stall timeout and buffer policy

bool PlayerCanal::bufferTimeoutPending() const {
    return m_bufferTimeout && m_bufferTimeout->isActive();
}

void PlayerCanal::startBufferTimeout() {
    if (!m_bufferTimeout)
        m_bufferTimeout = newTimer(true, &PlayerCanal::bufferTimeoutFired);
    m_bufferTimeout->start(BUFFER_TIMEOUT_MS);
}

void PlayerCanal::restartBufferTimeout() {
    if (bufferTimeoutPending())
        m_bufferTimeout->start(BUFFER_TIMEOUT_MS);
}

void PlayerCanal::cancelBufferTimeout() {
    if (m_bufferTimeout)
        m_bufferTimeout->stop();
}

void PlayerCanal::bufferTimeoutFired() {
    if (!m_isPlaying || m_killed)
        return;
    videoDisconnect();
    ++m_reconnects;
    emit countsChanged();
    videoConnect();
}

void PlayerCanal::setBigBuffer() {
    if (!m_stream || useBigBuffer)
        return;
    useBigBuffer = true;
    m_stream->setBufferTime(2 * minBufferTime);
    m_stream->setBufferTimeMax(2 * medBufferTime);
}

void PlayerCanal::newBitrate(double lastBitrate) {
    actualBitrateValue = qint32(lastBitrate);
    const double nominal = nominalBitrateValue;
    if (m_stream && actualBitrateValue < 1.5 * nominal)
        setBigBuffer();
    const bool degraded =
        m_stream ? SignalIndicator::drawsOnNoSignal(actualBitrateValue, nominal, m_stream->bufferLength(),
                                                    m_stream->bufferTime())
                 : actualBitrateValue <= 1.5 * nominal;
    setSignal(m_signalVisible, SignalIndicator::level(actualBitrateValue, nominal), degraded);
}

// --- keep-alive

void PlayerCanal::viewingLimitReached() {
    // The viewing may not go on: a stall timeout still pending must not start it again.
    cancelBufferTimeout();
    showError(KeepAlive::LIMIT_MESSAGE);
}

// --- what the screen shows

void PlayerCanal::showNewVideo(const CanalPiece& piece) {
    const QString text = piece.erro() ? WAITING_STUDIO : piece.descricao().value_or(QString());
    if (text.isEmpty() || text == m_midiaName)
        return;
    m_midiaName = text;
    emit midiaChanged();
}

void PlayerCanal::setVolume(double volume) {
    setPlayerVolume(volume);
}

void PlayerCanal::setSignal(bool visible, int level, bool degraded) {
    if (visible == m_signalVisible && level == m_signalLevel && degraded == m_signalDegraded)
        return;
    m_signalVisible = visible;
    m_signalLevel = level;
    m_signalDegraded = degraded;
    emit signalChanged();
}

std::optional<QDateTime> PlayerCanal::clockValue() const {
    std::optional<qint64> lastTimestamp;
    if (lastAddedPiece && std::isfinite(lastAddedPiece->timestamp))
        lastTimestamp = qint64(lastAddedPiece->timestamp);
    return PlayerClock::clockValue(m_isMp4 || m_canalAberto, lastTimestamp, startTimestamp,
                                   m_stream->bufferLength(), m_stream->time());
}

QString PlayerCanal::statistics() const {
    PlayerStatistics::Readings readings;
    readings.readyPieces = int(m_readyPieces.size());
    readings.bufferLength = m_stream->bufferLength();
    readings.bufferTime = m_stream->bufferTime();
    readings.nominalBitrate = nominalBitrateValue;
    readings.playbackBytesPerSecond = m_stream->playbackBytesPerSecond();
    readings.actualBitrate = actualBitrateValue;
    readings.videoHeight = m_stream->videoHeight();
    readings.currentFps = m_stream->currentFps();
    readings.phase = phaseName(phase());
    return PlayerStatistics::lb_debug(readings);
}

void PlayerCanal::refreshStatus() {
    if (!m_stream)
        return;
    if (debugVisible())
        m_debug = statistics();
    m_loadingPercent = bufferFill();
    const std::optional<QDateTime> date = clockValue();
    m_tempo = PlayerClock::lb_tempo(date);
    if (!m_audioOnly &&
        PlayerClock::pictureMoving(lastPlayDate, date, m_stream->currentFps(), m_stream->bufferLength()))
        hideInfo();
    lastPlayDate = date;
    emit refreshed();
}
