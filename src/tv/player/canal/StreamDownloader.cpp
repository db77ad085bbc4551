#include "tv/player/canal/StreamDownloader.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/canal/CanalPieceReader.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {
LivePieceName::Kind kindOf(bool canalAberto, bool isMp4) {
    if (isMp4)
        return LivePieceName::Kind::Mp4;
    return canalAberto ? LivePieceName::Kind::OpenChannel : LivePieceName::Kind::ClosedChannel;
}

qint64 now() {
    return TimeSource::instance().elapsedMs();
}
} // namespace

StreamDownloader::StreamDownloader(QStringList streamUrl, qint32 cd_canal, bool canalAberto, bool isMp4,
                                   HttpGetter* http, QObject* parent)
    : QObject(parent), m_streamUrl(std::move(streamUrl)), m_cdCanal(cd_canal), m_canalAberto(canalAberto),
      m_isMp4(isMp4), m_kind(kindOf(canalAberto, isMp4)), m_http(http ? *http : HttpGetter::instance()) {}

StreamDownloader::~StreamDownloader() {
    // Requests in flight are children: they are aborted with us, and their retries are dropped. The
    // owner that destroys us wants no answer any more.
    m_startReturn.reset();
    stop();
}

void StreamDownloader::start(int pieceSeconds, qint32 randomStartId, qint32 headPiece, qint32 startPiece,
                             AsyncReturn startReturn, qint32 startPosition) {
    stop();
    m_pieceSeconds = qMax(1, pieceSeconds);
    m_randomStartId = randomStartId;
    m_headPiece = headPiece;
    m_startPiece = startPiece;
    m_startPosition = startPosition;
    m_startReturn = std::move(startReturn);
    // The epoch is the clock reading at start; two starts within one millisecond still differ.
    m_downloadSession = std::max(now(), m_lastEpoch + 1);
    m_lastEpoch = m_downloadSession;
    m_nextDownloadPiece = -1;
    m_nextReturnPiece = -1;
    m_downloadTimer = TimeSource::instance().createTimer(this);
    m_downloadTimer->setSingleShot(true);
    connect(m_downloadTimer, &Timer::timeout, this, &StreamDownloader::onTick);
    m_ticks = 0;
    armTick();
    downloadNextPiece();
}

void StreamDownloader::stop() {
    if (m_downloadTimer) {
        m_downloadTimer->stop();
        m_downloadTimer->deleteLater();
        m_downloadTimer = nullptr;
    }
    m_downloadSession = -1;
    m_pieces.clear();
    m_lastServerEmpty = -1;
    if (m_startReturn) {
        const AsyncReturn pending = std::move(*m_startReturn);
        m_startReturn.reset();
        pending.faultMessage(CANCELLED);
    }
}

// The tick's period is a third of a piece, a real number of milliseconds: each tick is due at its own
// multiple of it from the start, so that the rounding does not add up.
void StreamDownloader::armTick() {
    const double period = pieceLengthMs() / 3.0;
    const qint64 due = m_downloadSession + std::llround(double(m_ticks + 1) * period);
    m_downloadTimer->start(std::max<qint64>(0, due - now()));
}

void StreamDownloader::onTick() {
    ++m_ticks;
    armTick();
    downloadNextPiece();
}

int StreamDownloader::readyPieceCount() const {
    return int(std::count_if(m_pieces.cbegin(), m_pieces.cend(),
                             [](const CanalPiecePtr& piece) { return piece->bytes.has_value(); }));
}

bool StreamDownloader::backOffAllows(qint64 sinceEmptyMs) const {
    const qint64 length = pieceLengthMs();
    if (sinceEmptyMs < length)
        return false;
    if (m_downloadCount >= 1 && sinceEmptyMs < 2 * length)
        return false;
    return !(m_downloadCount >= 2 && sinceEmptyMs < 4 * length);
}

// Near the live edge: after the server said it has no piece p yet, piece n is not asked for before
// about the time the pieces from p to n take to be made.
bool StreamDownloader::catchUpAllows() const {
    if (m_kind == LivePieceName::Kind::ClosedChannel)
        return true;
    if (m_lastServerEmpty <= 0 || m_pieceServerEmpty <= 0 || m_nextDownloadPiece <= 0 ||
        m_nextDownloadPiece <= m_pieceServerEmpty)
        return true;
    qint32 estimate = qint32(m_lastServerEmpty);
    for (qint32 i = m_pieceServerEmpty; i <= m_nextDownloadPiece; ++i) {
        const CanalPiecePtr piece = m_pieces.value(i);
        const double duration =
            piece && piece->pieceTime > 0 ? std::trunc(piece->pieceTime) : double(pieceLengthMs());
        estimate = qint32(double(estimate) + 0.95 * duration);
    }
    return estimate <= now();
}

bool StreamDownloader::mayStartPiece() const {
    if (m_paused || m_downloadCount >= MAX_IN_FLIGHT)
        return false;
    const qint64 sinceEmpty = m_lastServerEmpty < 0 ? 10 * pieceLengthMs() : now() - m_lastServerEmpty;
    return backOffAllows(sinceEmpty) && catchUpAllows();
}

void StreamDownloader::downloadNextPiece() {
    if (m_downloadSession < 0 || !mayStartPiece())
        return;
    ++m_downloadCount;
    qint32 piece;
    if (m_nextDownloadPiece < 0) {
        piece = m_headPiece;
        m_nextDownloadPiece = m_startPiece;
    } else {
        piece = m_nextDownloadPiece++;
    }
    startDownload(piece, m_downloadSession, false);
}

qint64 StreamDownloader::deadlineMs(bool retry) const {
    const double seconds = m_pieceSeconds;
    double deadline = std::clamp(m_availableBufferTime * 0.5, 1.5 * seconds, 3 * seconds);
    if (retry)
        deadline = std::max(deadline, 2 * seconds);
    if (m_kind != LivePieceName::Kind::ClosedChannel && m_pieceSeconds > 5)
        deadline = (retry ? 1.5 : 1.2) * seconds;
    return qint64(std::trunc(deadline * 1000));
}

void StreamDownloader::startDownload(qint32 piece, qint64 epoch, bool retry) {
    if (epoch != m_downloadSession) {
        --m_downloadCount;
        return;
    }
    const qint32 skip = piece == m_startPiece ? m_startPosition : 0;
    downloadPiece(piece, deadlineMs(retry), skip, epoch);
}

QString StreamDownloader::pieceUrl(qint32 piece, qint32 skip) const {
    const QString base = m_streamUrl.value(m_indexUrl);
    return base + QLatin1Char('/') +
           LivePieceName::cryptRequest(m_kind, m_randomStartId, m_cdCanal, piece, skip) +
           QStringLiteral(".swf");
}

void StreamDownloader::downloadPiece(qint32 piece, qint64 deadlineMs, qint32 skip, qint64 epoch) {
    const int serverIndex = m_indexUrl;
    new PieceFetch(
        m_http, QUrl(pieceUrl(piece, skip)), deadlineMs,
        [this, piece, epoch, serverIndex](const PieceFetch::Answer& answer) {
            pieceAnswered(piece, epoch, serverIndex, answer);
        },
        this);
}

void StreamDownloader::pieceAnswered(qint32 number, qint64 epoch, int serverIndex,
                                     const PieceFetch::Answer& answer) {
    if (epoch != m_downloadSession) {
        --m_downloadCount;
        return;
    }
    switch (answer.outcome) {
    case PieceFetch::Outcome::DeadlinePassed:
        leaveServer(serverIndex);
        m_lastBitrate = 0;
        return retryLater(number, epoch, TIMEOUT_RETRY_MS);
    case PieceFetch::Outcome::ConnectionFailed:
        // A server that is not there is left as one whose deadline passed, at once.
        leaveServer(serverIndex);
        return retryLater(number, epoch, TIMEOUT_RETRY_MS);
    case PieceFetch::Outcome::NotYet:
        serverEmpty(number);
        return retryLater(number, epoch, pieceLengthMs());
    case PieceFetch::Outcome::Other:
        return retryLater(number, epoch, pieceLengthMs());
    case PieceFetch::Outcome::Body:
        break;
    }
    const CanalPieceReader::Read read = CanalPieceReader::read(m_kind, number, answer.body);
    if (!read.piece)
        return retryLater(number, epoch, pieceLengthMs());
    m_indexUrl = 0;
    if (!read.piece->isHeader)
        measureSpeed(answer.body.size(), answer.elapsedMs);
    --m_downloadCount;
    pieceArrived(read.piece);
}

// Only the request that went to the server in use moves new requests on: the other requests that were
// in flight on the same server must not move them on again, or back to it.
void StreamDownloader::leaveServer(int serverIndex) {
    if (m_streamUrl.isEmpty() || serverIndex != m_indexUrl)
        return;
    m_indexUrl = (m_indexUrl + 1) % int(m_streamUrl.size());
}

void StreamDownloader::retryLater(qint32 piece, qint64 epoch, qint64 delayMs) {
    TimeSource::instance().callLater(this, delayMs,
                                     [this, piece, epoch] { startDownload(piece, epoch, true); });
}

void StreamDownloader::serverEmpty(qint32 piece) {
    m_lastServerEmpty = now();
    m_pieceServerEmpty = piece;
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        if (it.key() < piece && it.key() < m_nextReturnPiece)
            it = m_pieces.erase(it);
        else
            ++it;
    }
}

void StreamDownloader::pieceArrived(const CanalPiecePtr& piece) {
    m_pieces.insert(piece->number, piece);
    if (piece->number == m_headPiece && m_startReturn) {
        const AsyncReturn pending = std::move(*m_startReturn);
        m_startReturn.reset();
        pending.result();
    }
    downloadNextPiece();
}

void StreamDownloader::measureSpeed(qint64 bytes, qint64 elapsedMs) {
    if (elapsedMs <= 0) {
        m_lastBitrate = 0;
        return;
    }
    m_lastBitrate = std::floor(double(bytes) * 8 / (double(elapsedMs) / 1000) / 1024);
}

CanalPiecePtr StreamDownloader::getNextPiece() {
    const bool first = m_nextReturnPiece < 0;
    const qint32 wanted = first ? m_headPiece : m_nextReturnPiece;
    const CanalPiecePtr piece = m_pieces.value(wanted);
    if (!piece || !piece->bytes)
        return nullptr;
    m_nextReturnPiece = first ? m_startPiece : wanted + 1;
    // The player has the payload now; only the number and duration stay, for a few pieces.
    m_pieces.insert(wanted, piece->withoutBytes());
    forgetHandedOut(wanted - KEPT_HANDED_OUT);
    return piece;
}

void StreamDownloader::forgetHandedOut(qint32 below) {
    for (auto it = m_pieces.begin(); it != m_pieces.end() && it.key() < below;) {
        if (it.value()->bytes)
            ++it;
        else
            it = m_pieces.erase(it);
    }
}
