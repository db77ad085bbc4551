#include "components/PlayerMidia.h"

#include "components/BufferMarks.h"
#include "components/LoadingBar.h"
#include "platform/device/Device.h"
#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "platform/video/VideoConnection.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/midia/MidiaDownloader.h"
#include "tv/player/midia/MidiaPieceName.h"
#include "tv/util/MediaError.h"
#include "tv/util/flv/FLVConverter.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace {
constexpr char FLV_PIECE_MARKER = char(0xF1);
} // namespace

PlayerMidia::PlayerMidia(QObject* parent)
    : QObject(parent), m_flvConverter(std::make_unique<FLVConverter>()),
      m_keepAlive(keepAliveState, false, this) {
    m_downloader = new MidiaDownloader(
        HttpGetter::instance(), [this] { checkPing(false); },
        [this](int number, const QByteArray& body) { return pieceReceived(number, body); }, this);
    connect(&m_keepAlive, &KeepAlive::sent, this, [this] {
        ++m_keepalives;
        emit countsChanged();
    });
    connect(&m_keepAlive, &KeepAlive::answered, this, &PlayerMidia::keepAliveAnswered);
}

PlayerMidia::~PlayerMidia() {
    if (!m_killed)
        kill();
}

void PlayerMidia::setMemoryBudget(qint64 bytes) {
    s_memoryBudget = qMax<qint64>(0, bytes);
}

Timer* PlayerMidia::newTimer(bool singleShot, void (PlayerMidia::*slot)()) {
    Timer* timer = TimeSource::instance().createTimer(this);
    timer->setSingleShot(singleShot);
    connect(timer, &Timer::timeout, this, slot);
    return timer;
}

VideoStream* PlayerMidia::stream() const {
    return m_stream;
}

QColor PlayerMidia::fillColor() const {
    return infoVisible() ? QColor(0x20, 0x20, 0x20) : QColor(Qt::black);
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
    return names;
}

int PlayerMidia::downloadWorkers() const {
    return m_downloader->workers();
}

bool PlayerMidia::pieceArrived(int number) const {
    return m_table.arrived(number);
}

// --- start and lookup

void PlayerMidia::tocaMidiaCodigo(const QString& cd_midia) {
    QDomDocument document;
    QDomElement item = document.createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("cd_midia"), cd_midia);
    document.appendChild(item);
    tocaMidia(item);
}

void PlayerMidia::tocaMidia(const QDomElement& item) {
    m_cd_midia = item.attribute(QStringLiteral("cd_midia"));
    m_nr_maquina = QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max()) + 0LL;
    if (!m_headless)
        Device::instance()->setKeepAwake(true);
    useLoadingBarSettings();
    buscaMidia();
}

void PlayerMidia::buscaMidia() {
    m_lookup = Conteudo::selectMidia(
        m_cd_midia, [this](const BackendResponsePtr& response) { buscaMidiaResult(response); }, this);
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
    m_keepAlive.setSubject({m_nr_maquina, Conteudo::Item::Midia, QString::number(m_midia->cd_midia),
                            QString::number(m_midia->cd_produtora), QStringLiteral("0")});
    m_chosenIndex = 0;
    for (int i = 0; i < m_midia->streams.size(); ++i)
        if (m_midia->streams[i].cd_formato_stream == PREFERRED_FORMAT)
            m_chosenIndex = i;
    emit midiaChanged();
    reloadFormato();
}

// --- opening a stream

void PlayerMidia::dl_formato_change(int index) {
    if (!m_midia || index < 0 || index >= m_midia->streams.size() || index == m_chosenIndex)
        return;
    m_chosenIndex = index;
    TimeSource::instance().callLater(this, FORMAT_DELAY_MS, [this] {
        if (!m_killed)
            reloadFormato();
    });
}

void PlayerMidia::reloadFormato() {
    if (m_isPlaying)
        bu_conectar_click();
    videoDisconnect();
    m_formatoIndex = m_chosenIndex;
    m_formato = &m_midia->streams.at(m_formatoIndex);
    emit formatoChanged();
    if (m_formato->servers.isEmpty())
        return showError(NENHUM_SERVIDOR);
    m_streamUrl = m_formato->servers.first().url;
    setSeekPoints();
    videoConnect();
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
    startStyleTimer();
    const quint64 attempt = ++m_attempt;
    m_connection = new VideoConnection(this);
    m_connection->setHeadless(m_headless);
    connect(m_connection, &VideoConnection::errorReport, this,
            [this] { showError(ERRO_DESCONHECIDO, false); });
    connect(m_connection, &VideoConnection::connected, this, [this, attempt] {
        if (attempt == m_attempt)
            netConnectionDone();
    });
    TimeSource::instance().callLater(m_connection, 0, [connection = m_connection] { connection->connect(); });
}

void PlayerMidia::netConnectionDone() {
    m_stream = new VideoStream(m_connection, this);
    m_stream->setBufferTime(m_formato->minBufferTime);
    m_stream->setBufferTimeMax(0);
    m_stream->setInBufferSeek(false);
    connectStream();
    emit streamChanged();
    emit adjustVideo();
    m_stream->play();
    setFormatListEnabled(m_midia->streams.size() > 1);
    // The toggle is to start playing, whatever a stream closed by an error left behind.
    m_isPlaying = false;
    bu_conectar_click();
}

void PlayerMidia::connectStream() {
    const quint64 attempt = m_attempt;
    connect(m_stream, &VideoStream::bufferFull, this, &PlayerMidia::onBufferFull);
    connect(m_stream, &VideoStream::bufferEmpty, this, &PlayerMidia::onBufferEmpty);
    connect(m_stream, &VideoStream::playStarted, this,
            [this] { showInfo(CARREGANDO, LoadingMode::Buffering); });
    connect(m_stream, &VideoStream::videoSizeChanged, this, &PlayerMidia::onVideoSize);
    connect(m_stream, &VideoStream::streamFailed, this, [this] { showError(TRANSMISSAO_INDISPONIVEL); });
    connect(m_stream, &VideoStream::seekStarted, this,
            [this] { showInfo(CARREGANDO, LoadingMode::Buffering); });
    connect(m_stream, &VideoStream::seekDone, this, [this, attempt](double seconds) {
        TimeSource::instance().callLater(this, SEEK_DELAY_MS, [this, attempt, seconds] {
            if (attempt == m_attempt && m_stream)
                seekTo(seconds);
        });
    });
    connect(m_stream, &VideoStream::errorReport, this, [this] { showError(ERRO_DESCONHECIDO, false); });
}

void PlayerMidia::videoDisconnect() {
    ++m_attempt;
    stopFeed();
    m_table.clear();
    m_downloader->newEpoch();
    m_playedPiece = -1;
    m_nextSkip = -1;
    m_playTimeOffset = 0;
    // An end reached on the stream closed here says nothing about the next one.
    m_ending = false;
    hideInfo();
    setFormatListEnabled(false);
    closeEngine();
    setVideoVisible(false);
    emit bufferChanged();
}

void PlayerMidia::closeEngine() {
    VideoStream* stream = m_stream;
    m_stream = nullptr;
    if (stream) {
        stream->disconnect(this);
        emit streamChanged();
        stream->close();
        stream->deleteLater();
    }
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->close();
        m_connection->deleteLater();
        m_connection = nullptr;
    }
}

void PlayerMidia::showError(const QString& text, bool disablePlay) {
    videoDisconnect();
    showInfo(text, LoadingMode::Hidden);
    if (disablePlay)
        setPlayEnabled(false);
}

void PlayerMidia::kill() {
    if (m_killed)
        return;
    m_killed = true;
    if (!m_headless)
        Device::instance()->setKeepAwake(false);
    videoDisconnect();
    stopStyleTimer();
    if (m_barraTimer)
        m_barraTimer->stop();
}

// --- play toggle

void PlayerMidia::bu_conectar_click() {
    if (!m_playEnabled || !m_stream)
        return;
    if (m_isPlaying) {
        m_stream->pause();
    } else {
        if (atEnd()) {
            emit seekAsked(0);
            m_stream->seek(0);
        }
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
    showInfo(CARREGANDO, LoadingMode::Buffering);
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
    const int pieces = m_formato->pieceCount();
    while (m_stream->bufferLength() < feedTarget()) {
        const int n = m_playedPiece + 1;
        if (n >= pieces)
            return;
        if (!m_table.contains(n))
            return downloadPiece(n);
        if (!m_table.arrived(n))
            return;
        const double before = m_stream->bufferLength();
        qint64 appendedSize = 0;
        if (!appendPiece(n, &appendedSize))
            return;
        if (m_stream->bufferLength() <= before && appendedSize > BIG_PIECE_BYTES)
            return;
    }
    fetchAhead();
}

bool PlayerMidia::appendPiece(int n, qint64* appendedSize) {
    const QByteArray& bytes = *m_table.bytes(n);
    *appendedSize = bytes.size();
    if (m_isMp4) {
        try {
            ByteBuffer input(bytes);
            m_stream->appendBytes(m_flvConverter->convert(input).toByteArray());
        } catch (const MediaError&) {
            // Not appended and not played: the next pass meets the same piece.
            return false;
        }
    } else if (m_nextSkip > 0) {
        m_stream->appendBytes(bytes.mid(m_nextSkip));
        m_nextSkip = -1;
    } else {
        m_stream->appendBytes(bytes);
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
    const qint64 lastStart = m_downloader->lastDownloadStart();
    if (lastStart <= 0 || TimeSource::instance().elapsedMs() - lastStart <= pace)
        return;
    if (m_downloader->queued() > 0 || m_table.waiting() > 0)
        return;
    const int last = m_formato->pieceCount() - 1;
    const int windowEnd =
        int(qMin<qint64>(m_playedPiece + qint64(m_formato->maxBufferSize / m_formato->piecesize), last));
    for (int i = m_playedPiece + 1; i <= last; ++i) {
        if (i > windowEnd)
            return;
        if (!m_table.contains(i)) {
            m_downloader->setLastDownloadStart(-1);
            return downloadPiece(i);
        }
    }
    checkPing(true);
}

// --- pieces

QString PlayerMidia::pieceUrl(int n) const {
    QString name;
    if (m_isMp4) {
        const MidiaStream::Piece& piece = m_formato->pieceList.at(n);
        name = MidiaPieceName::cryptRequestMp4(m_formato->fileNumber, piece.start, piece.size);
    } else {
        name = MidiaPieceName::cryptRequestFlv(m_formato->fileNumber, n);
    }
    return m_streamUrl + QLatin1Char('/') + name + QStringLiteral(".swf");
}

void PlayerMidia::downloadPiece(int n) {
    if (m_table.contains(n))
        return;
    m_table.add(n);
    m_downloader->enqueue(n, QUrl(pieceUrl(n)));
}

bool PlayerMidia::pieceReceived(int n, const QByteArray& body) {
    QByteArray bytes = body;
    if (!m_isMp4) {
        // Anything but a marked piece is a failed download (an error page, a cut answer), not media.
        if (body.isEmpty() || body.at(0) != FLV_PIECE_MARKER)
            return false;
        bytes = body.mid(1);
    }
    if (!m_table.store(n, bytes))
        return true;
    ++m_piecesFetched;
    emit countsChanged();
    keepWithinBudget();
    emit bufferChanged();
    return true;
}

void PlayerMidia::keepWithinBudget() {
    if (m_table.keepWithin(s_memoryBudget, m_playedPiece) > 0)
        emit bufferChanged();
}

// --- seeking and the end

void PlayerMidia::hs_time_change(double seconds) {
    if (!m_stream)
        return;
    emit seekAsked(seconds);
    m_stream->seek(seconds);
    if (m_isPlaying)
        bu_conectar_click();
    m_stream->seek(seconds);
}

void PlayerMidia::seekTo(double seconds) {
    stopFeed();
    // A seek leaves the end behind: the toggle below must not take it for a play-again.
    m_ending = false;
    if (!m_isPlaying)
        bu_conectar_click();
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
    if (!m_sliderEnabled) {
        m_sliderEnabled = true;
        emit sliderEnabledChanged();
    }
}

void PlayerMidia::onBufferEmpty() {
    if (!m_ending)
        return showInfo(CARREGANDO, LoadingMode::Buffering);
    if (m_isPlaying)
        bu_conectar_click();
    setVideoVisible(false);
}

void PlayerMidia::onVideoSize() {
    if (m_stream->videoHeight() <= 0)
        return;
    m_aspect = double(m_stream->videoWidth()) / m_stream->videoHeight();
    emit aspectChanged();
    emit adjustVideo();
}

// --- keep-alive

void PlayerMidia::checkPing(bool final) {
    if (final)
        m_keepAlive.sendFinal();
    else
        m_keepAlive.checkRegular();
}

void PlayerMidia::keepAliveAnswered(bool, bool active) {
    if (!active && !m_killed)
        showError(KeepAlive::LIMIT_MESSAGE);
}

// --- what the screen shows

void PlayerMidia::showInfo(const QString& text, LoadingMode mode) {
    if (m_info == text && m_loadingMode == mode)
        return;
    m_info = text;
    m_loadingMode = mode;
    emit infoChanged();
}

void PlayerMidia::hideInfo() {
    showInfo(QString(), LoadingMode::Hidden);
}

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

void PlayerMidia::setFormatListEnabled(bool enabled) {
    if (m_formatListEnabled == enabled)
        return;
    m_formatListEnabled = enabled;
    emit formatListEnabledChanged();
}

void PlayerMidia::setVideoVisible(bool visible) {
    if (m_videoVisible == visible)
        return;
    m_videoVisible = visible;
    emit videoVisibleChanged();
}

void PlayerMidia::setChanging(bool changing) {
    if (m_changing == changing)
        return;
    m_changing = changing;
    emit changingChanged();
}

void PlayerMidia::startStyleTimer() {
    if (m_styleTimer)
        return;
    m_styleTimer = newTimer(false, &PlayerMidia::styleTimerRun);
    m_styleTimer->start(STYLE_MS);
}

void PlayerMidia::stopStyleTimer() {
    if (m_styleTimer)
        m_styleTimer->stop();
}

void PlayerMidia::styleTimerRun() {
    if (!m_stream || !m_midia)
        return;
    m_loadingPercent = m_stream->bufferTime() > 0 ? m_stream->bufferLength() / m_stream->bufferTime() : 0;
    m_elapsed = m_playTimeOffset + m_stream->time();
    if (!m_changing) {
        m_sliderMaximum = std::isfinite(m_midia->duracao) ? m_midia->duracao : 0;
        m_sliderValue = m_elapsed;
    }
    emit statusRefreshed();
}

void PlayerMidia::userActivity() {
    refreshBarStatus();
}

void PlayerMidia::refreshBarStatus() {
    setBarraVisible(true);
    if (!m_barraTimer)
        m_barraTimer = newTimer(true, &PlayerMidia::hideBarra);
    if (m_isPlaying && hasVideo())
        m_barraTimer->start(BAR_HIDE_MS);
    else
        m_barraTimer->stop();
}

void PlayerMidia::hideBarra() {
    setBarraVisible(false);
}

void PlayerMidia::setBarraVisible(bool visible) {
    if (m_barraVisible == visible)
        return;
    m_barraVisible = visible;
    emit barraVisibleChanged();
}

// --- the buffer marks and the status ring

QVariantList PlayerMidia::bufferMarks(double width, double height) const {
    QList<QRectF> marks;
    if (m_formato && m_formato->isMp4) {
        QList<BufferMarks::Mp4Piece> pieces;
        for (const MidiaStream::Piece& piece : m_formato->pieceList)
            pieces.append({double(piece.time), double(piece.duration), m_table.arrived(piece.number)});
        marks = BufferMarks::redrawBufferMp4(pieces, duracao(), width, height);
    } else if (m_formato) {
        QList<BufferMarks::FlvKey> keys;
        for (const MidiaStream::Key& key : m_formato->keys)
            keys.append({double(key.timestamp), int(key.piece)});
        marks = BufferMarks::redrawBufferFlv(
            keys, m_formato->pieces, [this](int piece) { return m_table.arrived(piece); }, duracao(), width,
            height);
    }
    QVariantList list;
    for (const QRectF& mark : marks)
        list.append(mark);
    return list;
}

void PlayerMidia::useLoadingBarSettings() {
    LoadingBar::setFps(LOADING_BAR_FPS);
    LoadingBar::setQuality(LOADING_BAR_QUALITY);
}
