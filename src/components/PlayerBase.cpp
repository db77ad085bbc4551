/*
 * Runs the playback steps that do not depend on the kind of player: opening and closing the
 * engine, feeding it converted pieces, scaling the sound, and timing the bars. A derived class
 * calls beginViewing(), then openConnection(), then openStream() once netConnectionDone() arrives,
 * and closeEngine() at the end; engine signals come back to it through the virtual steps. Status
 * text and loading mode decide together whether an error is shown, and that in turn holds the
 * bars. Once m_killed is set, a late keep-alive answer or status change no longer acts on the
 * player.
 */
#include "components/PlayerBase.h"

#include "components/LoadingBar.h"
#include "components/PlayerVolume.h"
#include "components/PointerIdle.h"
#include "platform/device/Device.h"
#include "platform/time/TimeSource.h"
#include "platform/video/VideoConnection.h"
#include "tv/util/MediaError.h"
#include "tv/util/flv/FLVConverter.h"

#include <QMetaEnum>
#include <QRandomGenerator>
#include <limits>

PlayerBase::PlayerBase(KeepAlive::State& keepAliveState, bool live, QObject* parent)
    : QObject(parent), m_keepAlive(keepAliveState, live, this),
      m_flvConverter(std::make_unique<FLVConverter>()) {
    connect(&m_keepAlive, &KeepAlive::sent, this, [this] {
        ++m_keepalives;
        emit countsChanged();
    });
    connect(&m_keepAlive, &KeepAlive::answered, this, &PlayerBase::keepAliveAnswered);
    // isPlaying() is pure virtual at this point, so it is handed over as a callback to ask later,
    // not called here.
    m_pointer = new PointerIdle([this] { return isPlaying(); }, this);
    connect(m_pointer, &PointerIdle::hiddenChanged, this, &PlayerBase::cursorHiddenChanged);
    connect(PlayerVolume::instance(), &PlayerVolume::changed, this, &PlayerBase::applyVolume);
}

// Defined here because unique_ptr needs the complete FLVConverter to delete it. It does not call
// kill(): stopPlayback() belongs to the derived class, whose part is already gone, so that class
// must do it.
PlayerBase::~PlayerBase() = default;

Timer* PlayerBase::createTimer(bool singleShot) {
    Timer* timer = TimeSource::instance().createTimer(this);
    timer->setSingleShot(singleShot);
    return timer;
}

QString PlayerBase::phaseName(Phase phase) {
    return QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(int(phase)));
}

QColor PlayerBase::fillColor() const {
    return infoVisible() ? QColor(0x20, 0x20, 0x20) : QColor(Qt::black);
}

void PlayerBase::tocaCodigo(const QString& code) {
    QDomDocument document;
    QDomElement item = document.createElement(QStringLiteral("item"));
    item.setAttribute(codeAttribute(), code);
    document.appendChild(item);
    toca(item);
}

void PlayerBase::kill() {
    if (m_killed)
        return;
    // Set before stopPlayback(), which may clear an error text: showInfo() would otherwise start
    // the bar timer again.
    m_killed = true;
    keepAwake(false);
    stopPlayback();
    stopRefreshTimer();
    if (m_barraTimer)
        m_barraTimer->stop();
    m_pointer->stop();
}

void PlayerBase::keepAwake(bool awake) {
    if (!m_headless)
        Device::instance()->setKeepAwake(awake);
}

// --- the engine

void PlayerBase::openConnection() {
    // The number is captured by value: if attempt 3 is still pending when 4 opens, its late
    // "connected" finds 3 != 4 and is ignored. m_connection is overwritten below, so closeEngine()
    // must have run on an earlier connection.
    const quint64 attempt = ++m_attempt;
    m_connection = new VideoConnection(this);
    m_connection->setHeadless(m_headless);
    connect(m_connection, &VideoConnection::connected, this, [this, attempt] {
        if (attempt == m_attempt)
            netConnectionDone();
    });
    connect(m_connection, &VideoConnection::errorReport, this, [this] { engineError(); });
}

void PlayerBase::openStream(double bufferTime, double bufferTimeMax) {
    m_stream = new VideoStream(m_connection, this);
    m_stream->setBufferTime(bufferTime);
    m_stream->setBufferTimeMax(bufferTimeMax);
    m_stream->setInBufferSeek(false);
    // A volume set while there was no stream was only remembered, so the new stream gets it here.
    applyVolume();
    connect(m_stream, &VideoStream::bufferFull, this, [this] { onBufferFull(); });
    connect(m_stream, &VideoStream::playStarted, this, [this] { showInfo(LOADING, LoadingMode::Buffering); });
    connect(m_stream, &VideoStream::videoSizeChanged, this, &PlayerBase::onVideoSize);
    connect(m_stream, &VideoStream::streamFailed, this, [this] { streamFailed(); });
    connect(m_stream, &VideoStream::errorReport, this, [this] { engineError(); });
}

void PlayerBase::onVideoSize() {
    // Without a height there is no ratio to compute, so the last aspect stays.
    if (m_stream->videoHeight() <= 0)
        return;
    m_aspect = double(m_stream->videoWidth()) / m_stream->videoHeight();
    emit aspectChanged();
    pictureResized();
}

bool PlayerBase::appendConverted(const QByteArray& mp4, qsizetype from) {
    try {
        ByteBuffer input = ByteBuffer(mp4).sliced(from, mp4.size() - from);
        // convert() finishes before appendBytes() is entered, so a MediaError leaves the stream
        // untouched. Other exceptions pass through to the caller.
        m_stream->appendBytes(m_flvConverter->convert(input).toByteArray());
    } catch (const MediaError&) {
        return false;
    }
    return true;
}

void PlayerBase::closeEngine() {
    VideoStream* stream = m_stream;
    // Cleared before streamChanged, so that whoever reads stream() on the signal gets null and
    // lets go before the stream closes.
    m_stream = nullptr;
    if (stream) {
        // Disconnected first so that closing cannot call back into the player. Deletion is
        // deferred because this may run inside one of the stream's own signals, as when
        // streamFailed leads here.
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
    setVideoVisible(false);
}

double PlayerBase::bufferFill() const {
    if (!m_stream || m_stream->bufferTime() <= 0)
        return 0;
    // Not capped: 1.5 s gathered of 3 s gives 0.5, but 4.5 s gives 1.5.
    return m_stream->bufferLength() / m_stream->bufferTime();
}

// --- keep-alive

void PlayerBase::drawNrMaquina() {
    // bounded() excludes its upper end.
    m_nrMaquina =
        QRandomGenerator::global()->bounded(qint64(1), qint64(std::numeric_limits<qint32>::max()) + 1);
}

void PlayerBase::checkPing(bool final) {
    if (final)
        m_keepAlive.sendFinal();
    else
        m_keepAlive.checkRegular();
}

void PlayerBase::keepAliveAnswered(bool, bool active) {
    // A refusal counts whether it answers a regular or a final report. After kill() it is ignored,
    // since the final report sent there may be answered later.
    if (active || m_killed)
        return;
    viewingLimitReached();
}

// --- what the screen shows

void PlayerBase::beginViewing(const QDomElement& item) {
    // Drawn before the lookup starts, because the keep-alive subject built from the reply carries
    // this number.
    drawNrMaquina();
    keepAwake(true);
    useLoadingBarSettings();
    setNome(item.attribute(QStringLiteral("descricao")));
    showInfo(LOADING, LoadingMode::Connecting);
}

void PlayerBase::setNome(const QString& nome) {
    // An empty name, as from a reply without one, leaves the earlier name standing.
    if (nome.isEmpty() || m_nome == nome)
        return;
    m_nome = nome;
    emit nomeChanged();
}

void PlayerBase::showInfo(const QString& text, LoadingMode mode) {
    // Callers may repeat the same status on every refresh; only a real change emits.
    if (m_info == text && m_loadingMode == mode)
        return;
    // Must be read before the two fields change, as errorShown() is computed from them.
    const bool hadError = errorShown();
    m_info = text;
    m_loadingMode = mode;
    emit infoChanged();
    // An error brings the bars back and keeps them; once it is gone they hide again as usual.
    if (errorShown() != hadError && !m_killed)
        refreshBarStatus();
}

void PlayerBase::hideInfo() {
    showInfo(QString(), LoadingMode::Hidden);
}

void PlayerBase::setVideoVisible(bool visible) {
    if (m_videoVisible == visible)
        return;
    m_videoVisible = visible;
    emit videoVisibleChanged();
}

void PlayerBase::userActivity() {
    refreshBarStatus();
}

void PlayerBase::pointerMoved() {
    userActivity();
    if (!m_killed)
        m_pointer->moved();
}

bool PlayerBase::cursorHidden() const {
    return m_pointer->hidden();
}

void PlayerBase::setPlayerVolume(double volume) {
    m_playerVolume = qBound(0.0, volume, 1.0);
    applyVolume();
}

void PlayerBase::applyVolume() {
    // Example: a share of 1 and an audible level of 0.5 give v = 0.5, and the engine gets 0.25.
    const double v = m_playerVolume * PlayerVolume::instance()->audible();
    if (m_stream)
        m_stream->setVolume(v * v);
}

void PlayerBase::controlInUse(const QString& control, bool inUse) {
    // Tested before the insert below, which would make contains() true. Releasing a control that
    // was not registered changes nothing.
    const bool changed = inUse ? !m_controlsInUse.contains(control) : m_controlsInUse.remove(control);
    if (inUse)
        m_controlsInUse.insert(control);
    if (changed && !m_killed)
        refreshBarStatus();
}

void PlayerBase::setDebugVisible(bool visible) {
    if (m_debugVisible == visible)
        return;
    m_debugVisible = visible;
    emit debugVisibleChanged();
    refreshStatus();
}

void PlayerBase::refreshBarStatus() {
    setBarraVisible(true);
    if (!m_barraTimer)
        m_barraTimer = newTimer(true, &PlayerBase::hideBarra);
    // Each call restarts the full countdown. When the bars must stay, no timer is left running, so
    // a later change that lets them hide has to come through here again.
    if (barsMayHide())
        m_barraTimer->start(BAR_HIDE_MS);
    else
        m_barraTimer->stop();
}

// Only a playing video is worth the bars going; an error or a control in use keeps them.
bool PlayerBase::barsMayHide() const {
    return isPlaying() && hasVideo() && !errorShown() && m_controlsInUse.isEmpty();
}

void PlayerBase::hideBarra() {
    // Asked again because playback may have stopped since the countdown began. If so the bars
    // stay, and the single-shot timer does not retry by itself.
    if (barsMayHide())
        setBarraVisible(false);
}

void PlayerBase::setBarraVisible(bool visible) {
    if (m_barraVisible == visible)
        return;
    m_barraVisible = visible;
    emit barraVisibleChanged();
}

// --- the status refresh

void PlayerBase::startRefreshTimer() {
    if (m_refreshTimer)
        return;
    m_refreshTimer = newTimer(false, &PlayerBase::refreshStatus);
    m_refreshTimer->start(REFRESH_MS);
}

void PlayerBase::stopRefreshTimer() {
    // kill() can come before the lookup succeeded, when no timer exists yet.
    if (m_refreshTimer)
        m_refreshTimer->stop();
}

// --- the screen's status ring

void PlayerBase::useLoadingBarSettings() {
    // Both setters are static, so no LoadingBar needs to exist yet when a viewing begins.
    LoadingBar::setFps(LOADING_BAR_FPS);
    LoadingBar::setQuality(LOADING_BAR_QUALITY);
}
