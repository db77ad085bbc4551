#include "components/PlayerMidia.h"

#include "components/BufferMarks.h"
#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "platform/video/VideoConnection.h"
#include "tv/player/HttpGetter.h"
#include "util/DadosLocais.h"
#include "util/PosicoesMidia.h"

#include <QTextStream>
#include <cmath>
#include <utility>

PlayerMidia::PlayerMidia(QObject* parent) : PlayerBase(keepAliveState, false, parent) {
    m_pieces = new MidiaPieceSource(
        HttpGetter::instance(), [this] { checkPing(false); }, this);
    connect(m_pieces, &MidiaPieceSource::pieceStored, this, &PlayerMidia::pieceStored);
    connect(&m_pieces->downloader(), &MidiaDownloader::outageChanged, this, &PlayerMidia::pieceOutageChanged);
}

PlayerMidia::~PlayerMidia() {
    if (!m_killed)
        kill();
}

void PlayerMidia::setMemoryBudget(qint64 bytes) {
    s_memoryBudget = qMax<qint64>(0, bytes);
}

QString PlayerMidia::lb_midia() const {
    return m_midia ? m_midia->descricao : QString();
}

QString PlayerMidia::lb_produtora() const {
    return m_midia ? m_midia->produtora : QString();
}

double PlayerMidia::duracao() const {
    return m_midia ? m_midia->duracao : qQNaN();
}

QString PlayerMidia::logoUrl() const {
    return logoVisible() && m_midia ? m_midia->logoUrl : QString();
}

QStringList PlayerMidia::dl_formato() const {
    QStringList names;
    if (m_midia)
        for (const MidiaStream& stream : m_midia->streams)
            names.append(stream.formato);
    if (automaticIndex() >= 0)
        names.append(AUTOMATIC);
    return names;
}

int PlayerMidia::automaticIndex() const {
    return m_midia && m_midia->streams.size() > 1 ? int(m_midia->streams.size()) : -1;
}

double PlayerMidia::estimateKbps() const {
    return m_pieces->downloader().throughput().kbps();
}

int PlayerMidia::downloadWorkers() const {
    return m_pieces->downloader().workers();
}

bool PlayerMidia::pieceArrived(int number) const {
    return m_pieces->table().arrived(number);
}

// --- start and lookup

void PlayerMidia::toca(const QDomElement& item) {
    m_cdMidia = item.attribute(QStringLiteral("cd_midia"));
    beginViewing(item);
    buscaMidia();
}

void PlayerMidia::buscaMidia() {
    m_lookup = Conteudo::selectMidia(
        m_cdMidia, [this](const BackendResponsePtr& response) { buscaMidiaResult(response); }, this);
}

void PlayerMidia::buscaMidiaResult(const BackendResponsePtr& response) {
    if (m_killed)
        return;
    if (!response->success())
        return showError(response->errorMessage());
    std::shared_ptr<const Midia> midia = Midia::fromBody(response->body());
    if (!midia)
        return showError(Midia::NO_MIDIA);
    // A descriptor the player cannot work with is a failed lookup: nothing of it is used.
    if (const QString problem = midia->problem(); !problem.isEmpty())
        return showError(problem);
    m_midia = std::move(midia);
    m_isMp4 = m_midia->isMp4;
    setNome(m_midia->descricao);
    m_keepAlive.setSubject({m_nrMaquina, Conteudo::Item::Midia, QString::number(m_midia->cd_midia),
                            QString::number(m_midia->cd_produtora), QStringLiteral("0")});
    m_chosenIndex = 0;
    for (int i = 0; i < m_midia->streams.size(); ++i)
        if (m_midia->streams[i].cd_formato_stream == PREFERRED_FORMAT)
            m_chosenIndex = i;
    if (m_remembersAutomatic && DadosLocais::retornar(AUTOMATIC_KEY).toString() == QLatin1String("true"))
        startAutomaticChoice();
    emit midiaChanged();
    takeUpPosition();
    reloadFormato();
}

// --- opening a stream

void PlayerMidia::dl_formato_change(int index) {
    if (!m_midia || index < 0)
        return;
    if (index == automaticIndex())
        return chooseAutomatically(true);
    if (index >= m_midia->streams.size())
        return;
    chooseAutomatically(false);
    if (index == m_chosenIndex)
        return;
    m_chosenIndex = index;
    goOnInChosenFormat();
}

void PlayerMidia::goOnInChosenFormat() {
    TimeSource::instance().callLater(this, FORMAT_DELAY_MS, [this] {
        if (m_killed)
            return;
        m_startAt = formatChangeTime();
        reloadFormato();
    });
}

void PlayerMidia::reloadFormato() {
    if (m_isPlaying)
        togglePlay();
    videoDisconnect();
    m_formatoIndex = m_chosenIndex;
    m_formato = &m_midia->streams.at(m_formatoIndex);
    emit formatoChanged();
    const std::optional<QString> server = firstUsableServer();
    if (!server)
        return showError(NO_SERVER);
    m_pieces->open(*m_formato, *server);
    setSeekPoints();
    videoConnect();
}

std::optional<QString> PlayerMidia::firstUsableServer() const {
    // Only addresses the piece downloads can ask for count: anything else (a local file, say) would
    // never give a piece.
    for (const MidiaStream::Servidor& servidor : m_formato->servers) {
        if (HttpGetter::isFetchable(QUrl(servidor.url)))
            return servidor.url;
        QTextStream(stderr) << "merovantv: content server " << servidor.cod << " skipped: \"" << servidor.url
                            << "\" is no http or https address\n";
    }
    return std::nullopt;
}

void PlayerMidia::setSeekPoints() {
    m_snapArray.clear();
    for (double point : m_formato->seekPoints(m_midia->duracao))
        m_snapArray.append(point);
    emit formatoChanged();
}

// --- connect and disconnect

void PlayerMidia::videoConnect() {
    setPlayEnabled(true);
    startRefreshTimer();
    openConnection();
    TimeSource::instance().callLater(m_connection, 0, [connection = m_connection] { connection->connect(); });
}

void PlayerMidia::netConnectionDone() {
    openStream(m_formato->minBufferTime, 0);
    connectStream();
    emit streamChanged();
    emit adjustVideo();
    m_stream->play();
    setFormatListEnabled(m_midia->streams.size() > 1);
    // The toggle is to start playing, whatever a stream closed by an error left behind.
    m_isPlaying = false;
    togglePlay();
}

// A stream opened at a time plays from its start until its first piece is in (that piece holds the
// stream's header, and the MP4 movie box, without which no later piece can be read), then seeks there
// as the slider does, so that the time is snapped to one of this stream's seek points.
void PlayerMidia::goOnFromStartTime() {
    const double at = std::exchange(m_startAt, 0);
    hs_time_change(at);
    if (std::exchange(m_resuming, false))
        showStartOver(true);
}

void PlayerMidia::connectStream() {
    const quint64 attempt = m_attempt;
    connect(m_stream, &VideoStream::bufferEmpty, this, &PlayerMidia::onBufferEmpty);
    connect(m_stream, &VideoStream::seekStarted, this, &PlayerMidia::showLoading);
    connect(m_stream, &VideoStream::seekDone, this, [this, attempt](double seconds) {
        TimeSource::instance().callLater(this, SEEK_DELAY_MS, [this, attempt, seconds] {
            if (attempt == m_attempt && m_stream)
                seekTo(seconds);
        });
    });
}

void PlayerMidia::videoDisconnect() {
    ++m_attempt;
    stopFeed();
    m_pieces->close();
    m_playedPiece = -1;
    m_nextSkip = -1;
    m_playTimeOffset = 0;
    m_pendingSeek.reset();
    setEnded(false);
    // An end reached on the stream closed here says nothing about the next one.
    m_ending = false;
    hideInfo();
    setFormatListEnabled(false);
    closeEngine();
    emit bufferChanged();
}

void PlayerMidia::showError(const QString& text, bool disablePlay) {
    videoDisconnect();
    showInfo(text, LoadingMode::Hidden);
    if (disablePlay)
        setPlayEnabled(false);
}

void PlayerMidia::engineError() {
    showError(ENGINE_ERROR, false);
}

void PlayerMidia::streamFailed() {
    showError(STREAM_FAILED);
}

// --- the phase

// No pieces coming (the outage) is the on-demand player's stall; a buffer refilling while they come
// (at the start, after a seek or a drain) is filling.
PlayerBase::Phase PlayerMidia::phase() const {
    if (m_killed)
        return Phase::Stopped;
    if (!m_connection) {
        if (errorShown())
            return Phase::Failed;
        return m_midia ? Phase::Stopped : Phase::LookingUp;
    }
    if (!m_stream)
        return Phase::Connecting;
    if (!m_isPlaying)
        return m_ended ? Phase::Ended : Phase::Stopped;
    if (m_pieces->downloader().outage())
        return Phase::Stalled;
    return loadingMode() == LoadingMode::Buffering ? Phase::Filling : Phase::Playing;
}

// --- play toggle

void PlayerMidia::bu_conectar_click() {
    const bool pausing = m_isPlaying;
    togglePlay();
    // The viewer's pause is a moment to keep the place: the application may well be closed from here.
    if (pausing && !m_isPlaying)
        rememberPosition();
}

void PlayerMidia::togglePlay() {
    if (!m_playEnabled || !m_stream)
        return;
    if (m_isPlaying) {
        m_stream->pause();
    } else {
        if (atEnd()) {
            emit seekAsked(0);
            m_pendingSeek = 0;
            m_stream->seek(0);
        }
        setEnded(false);
        startFeed();
        setVideoVisible(true);
        m_stream->resume();
    }
    setPlaying(!m_isPlaying);
    refreshBarStatus();
}

bool PlayerMidia::atEnd() const {
    return m_ending && m_stream && m_midia &&
           std::fabs(m_playTimeOffset + m_stream->time() - m_midia->duracao) < 1;
}

// --- feeding

void PlayerMidia::startFeed() {
    if (m_feedTimer)
        return;
    m_feedTimer = newTimer(false, &PlayerMidia::feedTimer_run);
    m_feedTimer->start(FEED_MS);
    showLoading();
}

void PlayerMidia::showLoading() {
    // While no piece comes, the viewer is told so rather than to wait.
    if (m_pieces->downloader().outage())
        showInfo(STREAM_FAILED, LoadingMode::Hidden);
    else
        showInfo(LOADING, LoadingMode::Buffering);
}

void PlayerMidia::pieceOutageChanged(bool outage) {
    if (outage)
        return showLoading();
    if (lb_info() != STREAM_FAILED)
        return;
    // Pieces come again: the picture is back once the engine holds enough to play.
    if (m_feedTimer && m_stream && m_stream->bufferLength() < m_stream->bufferTime())
        showLoading();
    else
        hideInfo();
}

void PlayerMidia::stopFeed() {
    if (!m_feedTimer)
        return;
    m_feedTimer->stop();
    m_feedTimer->deleteLater();
    m_feedTimer = nullptr;
}

double PlayerMidia::feedTarget() const {
    // Below the engine's own buffer time it would never start playing, and with no target at all
    // nothing would ever be fetched.
    return qMax(1.0, double(qMax(m_formato->medBufferTime, m_formato->minBufferTime)));
}

void PlayerMidia::feedTimer_run() {
    if (!m_stream || !m_formato)
        return;
    rememberPositionWhilePlaying();
    const int pieces = m_formato->pieceCount();
    const MidiaPieceTable& table = m_pieces->table();
    while (m_stream->bufferLength() < feedTarget()) {
        const int n = m_playedPiece + 1;
        if (n >= pieces)
            return;
        if (!table.contains(n))
            return m_pieces->downloadPiece(n);
        if (!table.arrived(n))
            return;
        const double before = m_stream->bufferLength();
        qint64 appendedSize = 0;
        if (!appendPiece(n, &appendedSize))
            return;
        if (m_startAt > 0)
            return goOnFromStartTime();
        if (m_stream->bufferLength() <= before && appendedSize > BIG_PIECE_BYTES)
            return;
    }
    fetchAhead();
}

bool PlayerMidia::appendPiece(int n, qint64* appendedSize) {
    const MidiaPiece& piece = *m_pieces->table().piece(n);
    *appendedSize = piece.contentSize();
    if (m_isMp4) {
        // Not appended and not played: the next pass meets the same piece.
        if (!appendConverted(piece.body))
            return false;
    } else if (m_nextSkip > 0) {
        // The first piece after a seek, from its key on; taken where it lies, not cut out.
        m_stream->appendBytes(piece.body, piece.contentFrom + m_nextSkip);
        m_nextSkip = -1;
    } else {
        m_stream->appendBytes(piece.body, piece.contentFrom);
    }
    m_playedPiece = n;
    m_ending = n + 1 == m_formato->pieceCount();
    if (m_ending)
        m_stream->appendAction(VideoStream::AppendAction::EndSequence);
    emit pieceAppended(n);
    keepWithinBudget();
    return true;
}

void PlayerMidia::fetchAhead() {
    const qint64 pace = qint64(double(m_formato->piecesize) * 8 /
                               (double(m_formato->lowPriorityDownloadSpeed) * 1024) * 1000);
    MidiaDownloader& downloader = m_pieces->downloader();
    const qint64 lastStart = downloader.lastDownloadStart();
    if (lastStart <= 0 || TimeSource::instance().elapsedMs() - lastStart <= pace)
        return;
    if (downloader.queued() > 0 || m_pieces->table().waiting() > 0)
        return;
    const int last = m_formato->pieceCount() - 1;
    const int windowEnd =
        int(qMin<qint64>(m_playedPiece + qint64(m_formato->maxBufferSize / m_formato->piecesize), last));
    for (int i = m_playedPiece + 1; i <= last; ++i) {
        if (i > windowEnd)
            return;
        if (!m_pieces->table().contains(i)) {
            downloader.setLastDownloadStart(-1);
            return m_pieces->downloadPiece(i);
        }
    }
    checkPing(true);
}

// --- pieces

void PlayerMidia::pieceStored() {
    ++m_piecesFetched;
    emit countsChanged();
    keepWithinBudget();
    emit bufferChanged();
}

void PlayerMidia::keepWithinBudget() {
    if (m_pieces->keepWithin(s_memoryBudget, m_playedPiece) > 0)
        emit bufferChanged();
}

// --- the place in the medium, kept from one viewing to the next

void PlayerMidia::takeUpPosition() {
    if (!m_keepsPosition)
        return;
    if (const std::optional<double> at = PosicoesMidia::posicao(m_cdMidia, m_midia->duracao)) {
        m_startAt = *at;
        m_resuming = true;
    }
}

double PlayerMidia::viewerPosition() const {
    if (m_startAt > 0)
        return m_startAt;
    if (m_pendingSeek)
        return *m_pendingSeek;
    if (m_stream)
        return m_playTimeOffset + m_stream->time();
    return m_elapsed;
}

void PlayerMidia::rememberPosition() {
    if (!m_keepsPosition || !m_midia)
        return;
    PosicoesMidia::grava(m_cdMidia, m_ended ? m_midia->duracao : viewerPosition(), m_midia->duracao);
    m_placeKeptMs = TimeSource::instance().elapsedMs();
}

// Only a picture that plays moves the place; the clock starts again with each start of playback.
void PlayerMidia::rememberPositionWhilePlaying() {
    if (!m_keepsPosition)
        return;
    const qint64 now = TimeSource::instance().elapsedMs();
    if (!m_isPlaying || m_pendingSeek || m_startAt > 0) {
        m_placeKeptMs = -1;
        return;
    }
    if (m_placeKeptMs < 0)
        m_placeKeptMs = now;
    else if (now - m_placeKeptMs >= PLACE_KEPT_EVERY_MS)
        rememberPosition();
}

void PlayerMidia::stopPlayback() {
    rememberPosition();
    videoDisconnect();
}

// --- seeking and the end

void PlayerMidia::hs_time_change(double seconds) {
    if (!m_stream)
        return;
    emit seekAsked(seconds);
    m_pendingSeek = seconds;
    m_autoRule.sought();
    setEnded(false);
    showStartOver(false);
    m_stream->seek(seconds);
    if (m_isPlaying)
        togglePlay();
    m_stream->seek(seconds);
}

void PlayerMidia::seekBy(double seconds) {
    if (!m_stream || !m_sliderEnabled || !std::isfinite(seconds))
        return;
    hs_time_change(qBound(hs_time_minimum(), m_elapsed + seconds, hs_time_maximum()));
}

void PlayerMidia::bu_assistirNovamente_click() {
    if (m_ended)
        hs_time_change(0);
}

void PlayerMidia::bu_comecarInicio_click() {
    if (m_startOverVisible)
        hs_time_change(0);
}

void PlayerMidia::seekTo(double seconds) {
    stopFeed();
    // A seek leaves the end behind: the toggle below must not take it for a play-again.
    m_ending = false;
    m_pendingSeek.reset();
    if (!m_isPlaying)
        togglePlay();
    m_stream->appendAction(VideoStream::AppendAction::ResetSeek);
    ++m_seeks;
    emit countsChanged();
    if (const auto target = m_formato->nearest(seconds)) {
        m_playedPiece = target->piece - 1;
        if (!m_isMp4)
            m_nextSkip = target->skip;
        m_playTimeOffset = target->seconds;
    }
    startFeed();
}

// --- engine notifications

void PlayerMidia::onBufferFull() {
    hideInfo();
    // The start-over control is offered for a while of pictures, however long the resume took.
    if (m_startOverVisible && !m_startOverTimer->isActive())
        m_startOverTimer->start(START_OVER_SHOWN_MS);
    if (!m_sliderEnabled) {
        m_sliderEnabled = true;
        emit sliderEnabledChanged();
    }
}

void PlayerMidia::onBufferEmpty() {
    if (!m_ending)
        return showLoading();
    // The last picture stays on the surface, under the play-again control.
    if (m_isPlaying)
        togglePlay();
    setEnded(true);
    showStartOver(false);
    // Watched to its end: the next viewing starts from the beginning.
    rememberPosition();
}

void PlayerMidia::pictureResized() {
    emit adjustVideo();
}

void PlayerMidia::viewingLimitReached() {
    showError(KeepAlive::LIMIT_MESSAGE);
}

// --- what the screen shows

void PlayerMidia::setPlayEnabled(bool enabled) {
    if (m_playEnabled == enabled)
        return;
    m_playEnabled = enabled;
    emit playStateChanged();
}

void PlayerMidia::setPlaying(bool playing) {
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit playStateChanged();
}

void PlayerMidia::setEnded(bool ended) {
    if (m_ended == ended)
        return;
    m_ended = ended;
    emit endedChanged();
}

void PlayerMidia::showStartOver(bool shown) {
    if (!m_startOverTimer)
        m_startOverTimer = newTimer(true, &PlayerMidia::hideStartOver);
    if (!shown)
        m_startOverTimer->stop();
    if (m_startOverVisible == shown)
        return;
    m_startOverVisible = shown;
    emit startOverChanged();
}

void PlayerMidia::setFormatListEnabled(bool enabled) {
    if (m_formatListEnabled == enabled)
        return;
    m_formatListEnabled = enabled;
    emit formatListEnabledChanged();
}

void PlayerMidia::setChanging(bool changing) {
    if (m_changing == changing)
        return;
    m_changing = changing;
    emit changingChanged();
}

void PlayerMidia::refreshStatus() {
    if (!m_stream || !m_midia)
        return;
    m_loadingPercent = bufferFill();
    m_elapsed = m_playTimeOffset + m_stream->time();
    if (!m_changing) {
        m_sliderMaximum = std::isfinite(m_midia->duracao) ? m_midia->duracao : 0;
        m_sliderValue = m_elapsed;
    }
    if (debugVisible())
        m_debug = statistics();
    emit statusRefreshed();
    followThroughput();
}

QString PlayerMidia::statistics() const {
    const QString how = m_automatic ? QStringLiteral(" (automático)") : QString();
    return QStringList{
        QStringLiteral("Formato: ") + m_formato->formato + how,
        QStringLiteral("Bitrate: ") + QString::number(m_formato->bitrate) + QStringLiteral("kbps"),
        QStringLiteral("Internet: ") + QString::number(qRound(estimateKbps())) + QStringLiteral("kbps"),
        QStringLiteral("ActBuffer: ") + QString::number(m_stream->bufferLength(), 'f', 1),
        QStringLiteral("Trocas: ") + QString::number(m_switchesUp) + QStringLiteral(" para cima, ") +
            QString::number(m_switchesDown) + QStringLiteral(" para baixo"),
        QStringLiteral("Fase: ") + phaseName(phase())}
        .join(QLatin1Char('\n'));
}

// --- the automatic format

void PlayerMidia::chooseAutomatically(bool on) {
    if (on == m_automatic)
        return;
    if (on)
        startAutomaticChoice();
    else
        m_automatic = false;
    if (m_remembersAutomatic)
        DadosLocais::gravar(AUTOMATIC_KEY, on ? QStringLiteral("true") : QStringLiteral("false"));
    emit formatoChanged();
}

// The first stream is the lowest: it plays on any link, and the estimate of the first pieces says how
// far up to go. Chosen while a stream plays, the one playing stays until the rule moves.
void PlayerMidia::startAutomaticChoice() {
    m_automatic = true;
    QList<int> bitrates;
    for (const MidiaStream& stream : m_midia->streams)
        bitrates.append(stream.bitrate);
    m_autoRule.setBitrates(bitrates);
    if (!m_formato)
        m_chosenIndex = m_autoRule.startIndex();
}

void PlayerMidia::followThroughput() {
    // With the last piece appended the buffer runs down whatever the link does: no reason to move.
    if (!m_automatic || !m_formato || !m_isPlaying || m_ended || m_ending || m_startAt > 0)
        return;
    const int index = m_autoRule.decide(m_formatoIndex, situationNow());

    if (index >= 0 && index != m_formatoIndex)
        switchFormat(index);
}

AutoFormatRule::Situation PlayerMidia::situationNow() const {
    const ThroughputMeter& throughput = m_pieces->downloader().throughput();
    AutoFormatRule::Situation situation;
    situation.nowMs = TimeSource::instance().elapsedMs();
    situation.hasEstimate = throughput.hasEstimate();
    situation.estimateKbps = throughput.kbps();
    situation.bufferSeconds = m_stream->bufferLength();
    situation.minBufferTime = m_formato->minBufferTime;
    situation.medBufferTime = m_formato->medBufferTime;
    const int pieces = m_formato->pieceCount();
    situation.pieceSeconds = pieces > 0 && std::isfinite(m_midia->duracao) ? m_midia->duracao / pieces : 0;
    situation.seeking = m_pendingSeek.has_value();
    return situation;
}

// As a choice in the list: the new stream goes on from the time playing.
void PlayerMidia::switchFormat(int index) {
    if (m_midia->streams.at(index).bitrate > m_formato->bitrate)
        ++m_switchesUp;
    else
        ++m_switchesDown;
    m_autoRule.switched(TimeSource::instance().elapsedMs());
    m_chosenIndex = index;
    emit countsChanged();
    goOnInChosenFormat();
}

// --- the buffer marks and the status ring

QVariantList PlayerMidia::bufferMarks(double width, double height) const {
    QList<QRectF> marks;
    if (m_formato && m_formato->isMp4) {
        QList<BufferMarks::Mp4Piece> pieces;
        for (const MidiaStream::Piece& piece : m_formato->pieceList)
            pieces.append(
                {double(piece.time), double(piece.duration), m_pieces->table().arrived(piece.number)});
        marks = BufferMarks::redrawBufferMp4(pieces, duracao(), width, height);
    } else if (m_formato) {
        QList<BufferMarks::FlvKey> keys;
        for (const MidiaStream::Key& key : m_formato->keys)
            keys.append({double(key.timestamp), key.piece});
        marks = BufferMarks::redrawBufferFlv(keys, m_formato->pieces, m_pieces->table().arrivedNumbers(),
                                             duracao(), width, height);
    }
    QVariantList list;
    for (const QRectF& mark : marks)
        list.append(mark);
    return list;
}
