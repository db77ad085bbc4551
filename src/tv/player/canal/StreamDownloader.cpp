#include "tv/player/canal/StreamDownloader.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/canal/CanalPieceReader.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
LivePieceName::Kind kindOf(bool canalAberto, bool isMp4) {
    if (isMp4)
        return LivePieceName::Kind::Mp4;
    return canalAberto ? LivePieceName::Kind::OpenChannel : LivePieceName::Kind::ClosedChannel;
}

qint64 now() {
    return TimeSource::instance().elapsedMs();
}

constexpr qint64 LAST_PIECE = std::numeric_limits<qint32>::max();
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
    // A reconnection starts on the server that failed least lately, not on one that the last downloader
    // found failing.
    m_indexUrl = leastFailing(0, int(m_streamUrl.size()), false).value_or(0);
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
    m_inFlight.clear();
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
    return catchUpDueMs() <= double(now());
}

// The server-empty reading plus 95 % of each piece's duration, from the empty piece to the next one to
// schedule, each share cut to whole milliseconds. Both numbers come from outside, so the pieces between
// them are not walked: only those in the map have a duration of their own, all the others count the
// nominal length, by multiplication. A real number, so that no duration a piece claims overflows it.
double StreamDownloader::catchUpDueMs() const {
    const auto share = [](double duration) { return std::trunc(0.95 * std::trunc(duration)); };
    double due = double(m_lastServerEmpty);
    qint64 withDuration = 0;
    for (auto it = m_pieces.lowerBound(m_pieceServerEmpty);
         it != m_pieces.cend() && it.key() <= m_nextDownloadPiece; ++it) {
        if (it.value()->pieceTime > 0) {
            due += share(it.value()->pieceTime);
            ++withDuration;
        }
    }
    const qint64 nominal = m_nextDownloadPiece - m_pieceServerEmpty + 1 - withDuration;
    return due + double(nominal) * share(double(pieceLengthMs()));
}

// The pieces scheduled in this epoch that the player has not taken yet: arrived or still in flight.
qint64 StreamDownloader::piecesNotHandedOut() const {
    if (m_nextDownloadPiece < 0)
        return 0;
    if (m_nextReturnPiece < 0)
        return 1 + (m_nextDownloadPiece - m_startPiece); // the head piece, and from the start piece on
    return m_nextDownloadPiece - m_nextReturnPiece;
}

// However fast a server answers, and whatever its pieces turn out to hold, the downloader runs no
// further ahead of the player than the window; past the last 32-bit piece number there is nothing.
bool StreamDownloader::windowAllows() const {
    return piecesNotHandedOut() < window() && m_nextDownloadPiece <= LAST_PIECE;
}

int StreamDownloader::windowFor(double maxBufferSeconds, int pieceSeconds) {
    const double seconds =
        std::isfinite(maxBufferSeconds) ? std::clamp(maxBufferSeconds, 0.0, MAX_BUFFER_SECONDS) : 0.0;
    return std::max(MIN_WINDOW, int(std::ceil(seconds / std::max(1, pieceSeconds))) + WINDOW_SLACK);
}

bool StreamDownloader::leavesRoomAfter(qint32 startPiece, double maxBufferSeconds, int pieceSeconds) {
    return qint64(startPiece) + windowFor(maxBufferSeconds, pieceSeconds) <= LAST_PIECE;
}

// The cap only has to stop a body that never ends or claims a gigabyte, so it is generous: eight times
// the largest piece the stream can need. That is the nominal bit rate (kbit/s, 1 kbit = 1024 bits)
// over one piece length, but never taken below 2 MiB, because a piece runs above the nominal rate (key
// frames, a header piece's set-up) and the channel's figure may be missing or low: 2 MiB holds a
// 10-second piece of a 1.5 Mbit/s channel (1.9 MB) with room to spare. At most 32 MiB.
qint64 StreamDownloader::maxBodyBytes() const {
    const double nominal = double(std::max<qint32>(0, m_nominalKbps)) * 1024 / 8 * m_pieceSeconds;
    const double largest = std::max(double(PIECE_FLOOR_BYTES), nominal);
    return qint64(std::min(double(MAX_BODY_BYTES), double(CAP_PIECES) * largest));
}

bool StreamDownloader::mayStartPiece() const {
    if (m_paused || m_downloadCount >= MAX_IN_FLIGHT || m_streamUrl.isEmpty() || !windowAllows())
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
        piece = qint32(m_nextDownloadPiece++);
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
    const std::optional<int> server = serverToAsk();
    if (!server)
        return waitForServer(piece, epoch, retry);
    const qint32 skip = piece == m_startPiece ? m_startPosition : 0;
    downloadPiece(piece, *server, deadlineMs(retry), skip, epoch);
}

bool StreamDownloader::serverAllows(int serverIndex) const {
    return serverIndex >= 0 && serverIndex < int(m_streamUrl.size()) &&
           m_serverBackOffs->value(m_streamUrl[serverIndex]).allows(now());
}

// The server in use, unless it still waits out a failure: then, of the others that may be asked, the
// one that failed least lately (see leastFailing).
std::optional<int> StreamDownloader::serverToAsk() const {
    if (serverAllows(m_indexUrl))
        return m_indexUrl;
    return leastFailing(m_indexUrl + 1, int(m_streamUrl.size()) - 1, true);
}

// Of the servers from the one at index from on, round the list for that many, the one whose last
// request answered, else the one with the shortest back-off, so that a server that keeps failing (a
// closed port listed first, a host cut off) stays out while another one answers, however often its own
// back-off runs out. Ties go to the first in that order. With mayAskNow, only servers that may be asked
// now count.
std::optional<int> StreamDownloader::leastFailing(int from, int servers, bool mayAskNow) const {
    const int count = int(m_streamUrl.size());
    std::optional<int> best;
    qint64 bestBackOff = 0;
    for (int step = 0; step < servers; ++step) {
        const int index = (from + step) % count;
        const ServerBackOff backOff = m_serverBackOffs->value(m_streamUrl[index]);
        if ((mayAskNow && !backOff.allows(now())) || (best && backOff.currentMs() >= bestBackOff))
            continue;
        best = index;
        bestBackOff = backOff.currentMs();
    }
    return best;
}

// Every server failed a moment ago: the try waits, holding its slot, until the first of them may be
// asked again.
void StreamDownloader::waitForServer(qint32 piece, qint64 epoch, bool retry) {
    const qint64 at = now();
    qint64 wait = ServerBackOff::MAX_MS;
    for (const QString& server : m_streamUrl)
        wait = std::min(wait, m_serverBackOffs->value(server).waitMs(at));
    TimeSource::instance().callLater(this, std::max<qint64>(1, wait),
                                     [this, piece, epoch, retry] { startDownload(piece, epoch, retry); });
}

QString StreamDownloader::pieceUrl(int serverIndex, qint32 piece, qint32 skip) const {
    return m_streamUrl.value(serverIndex) + QLatin1Char('/') +
           LivePieceName::cryptRequest(m_kind, m_randomStartId, m_cdCanal, piece, skip) +
           QStringLiteral(".swf");
}

void StreamDownloader::downloadPiece(qint32 piece, int serverIndex, qint64 deadlineMs, qint32 skip,
                                     qint64 epoch) {
    m_inFlight[piece].serverIndex = serverIndex;
    m_inFlight[piece].fetch = new PieceFetch(
        m_http, QUrl(pieceUrl(serverIndex, piece, skip)), deadlineMs, maxBodyBytes(),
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
    m_inFlight.remove(number);
    switch (answer.outcome) {
    case PieceFetch::Outcome::DeadlinePassed:
        serverFailed(serverIndex, true);
        m_lastBitrate = 0;
        moveOffServer(serverIndex, epoch);
        return retryLater(number, epoch, leftServerRetryMs(serverIndex));
    case PieceFetch::Outcome::ConnectionFailed:
        // A server that is not there is left as one whose deadline passed, at once.
        serverFailed(serverIndex, true);
        moveOffServer(serverIndex, epoch);
        return retryLater(number, epoch, leftServerRetryMs(serverIndex));
    case PieceFetch::Outcome::TooLarge:
        // No piece is that large: the server is broken, and asking it again would cost the same. The
        // piece is tried at once on the next server, as after a passed deadline.
        serverFailed(serverIndex, true);
        return retryLater(number, epoch, leftServerRetryMs(serverIndex));
    case PieceFetch::Outcome::NotYet:
        // The server works; the scheduler's own back-off after this answer paces it.
        serverEmpty(number);
        return retryLater(number, epoch, pieceLengthMs());
    case PieceFetch::Outcome::Other:
        serverFailed(serverIndex, false);
        return retryLater(number, epoch, pieceLengthMs());
    case PieceFetch::Outcome::Body:
        break;
    }
    const CanalPieceReader::Read read = CanalPieceReader::read(m_kind, number, answer.body);
    if (!read.piece) {
        serverFailed(serverIndex, false);
        return retryLater(number, epoch, pieceLengthMs());
    }
    serverAnswered(serverIndex);
    if (!read.piece->isHeader)
        measureSpeed(answer.body.size(), answer.elapsedMs);
    --m_downloadCount;
    pieceArrived(read.piece);
}

// The server waits out its back-off before it is asked again; a server that cannot be reached, does not
// answer in time or sends a body past the cap is also left for the next one (leave).
void StreamDownloader::serverFailed(int serverIndex, bool leave) {
    (*m_serverBackOffs)[m_streamUrl[serverIndex]].failed(now());
    if (leave)
        leaveServer(serverIndex);
}

// A server that did not answer in time or could not be reached will not answer the other requests in
// flight to it either: waiting out each one's own deadline would hold every slot there while the
// player's buffer runs dry. They are asked at once elsewhere, each keeping its slot; with nowhere else to
// go they stay.
void StreamDownloader::moveOffServer(int serverIndex, qint64 epoch) {
    if (!serverToAsk())
        return;
    const QString server = m_streamUrl[serverIndex];
    QList<qint32> moved;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (m_streamUrl[it->serverIndex] == server) {
            it->fetch->cancel();
            moved << it.key();
            it = m_inFlight.erase(it);
        } else {
            ++it;
        }
    }
    for (const qint32 piece : moved)
        startDownload(piece, epoch, true);
}

// New requests stay on the server that answered: going back to the first one in the list would send
// every new piece to a server that may just have failed, to wait out its deadline there again.
void StreamDownloader::serverAnswered(int serverIndex) {
    (*m_serverBackOffs)[m_streamUrl[serverIndex]].succeeded();
    m_indexUrl = serverIndex;
}

// Only the request that went to the server in use moves new requests on: the other requests that were
// in flight on the same server must not move them on again, or back to it.
void StreamDownloader::leaveServer(int serverIndex) {
    if (m_streamUrl.isEmpty() || serverIndex != m_indexUrl)
        return;
    m_indexUrl = leastFailing(m_indexUrl + 1, int(m_streamUrl.size()) - 1, false).value_or(m_indexUrl);
}

// A piece whose server was left goes at once to the next one when that one has not failed since it
// last answered: on a phone's link, a refused first server would otherwise cost every join a round trip
// and 100 ms more. Toward a server that failed too, or the same one again, it waits TIMEOUT_RETRY_MS.
qint64 StreamDownloader::leftServerRetryMs(int serverIndex) const {
    const std::optional<int> next = serverToAsk();
    if (!next || m_streamUrl.value(*next) == m_streamUrl.value(serverIndex))
        return TIMEOUT_RETRY_MS;
    return m_serverBackOffs->value(m_streamUrl.value(*next)).failing() ? TIMEOUT_RETRY_MS : 0;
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
    const qint64 wanted = first ? m_headPiece : m_nextReturnPiece;
    if (wanted > LAST_PIECE)
        return nullptr;
    const CanalPiecePtr piece = m_pieces.value(qint32(wanted));
    if (!piece || !piece->bytes)
        return nullptr;
    m_nextReturnPiece = first ? m_startPiece : wanted + 1;
    // The player has the payload now; only the number and duration stay, for a few pieces.
    m_pieces.insert(qint32(wanted), piece->withoutBytes());
    forgetHandedOut(wanted - KEPT_HANDED_OUT);
    return piece;
}

void StreamDownloader::forgetHandedOut(qint64 below) {
    for (auto it = m_pieces.begin(); it != m_pieces.end() && it.key() < below;) {
        if (it.value()->bytes)
            ++it;
        else
            it = m_pieces.erase(it);
    }
}
