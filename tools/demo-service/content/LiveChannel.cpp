#include "content/LiveChannel.h"

#include "DemoCatalogue.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>

namespace {
int segmentsPerPiece(const LiveChannel::Definition& definition, const LiveLoop& loop) {
    const double segmentMs = loop.segments().isEmpty() ? 1000 : loop.segments().first().durationMs;
    return qMax(1, int(std::lround(definition.pieceSeconds * 1000.0 / qMax(1.0, segmentMs))));
}

int piecesPerProgramme(const LiveChannel::Definition& definition) {
    return qMax(1, definition.programmeSeconds / qMax(1, definition.pieceSeconds));
}

void appendBigEndian16(QByteArray& bytes, quint16 value) {
    bytes.append(char(value >> 8));
    bytes.append(char(value));
}

void appendBigEndian32(QByteArray& bytes, quint32 value) {
    appendBigEndian16(bytes, quint16(value >> 16));
    appendBigEndian16(bytes, quint16(value));
}

// The information text behind its 16-bit length (cut to what the length can say).
void appendText(QByteArray& bytes, const QString& text) {
    const QByteArray utf8 = text.toUtf8().left(0xFFFF);
    appendBigEndian16(bytes, quint16(utf8.size()));
    bytes += utf8;
}
} // namespace

LiveChannel::LiveChannel(Definition definition, std::shared_ptr<const LiveLoop> loop)
    : m_definition(std::move(definition)), m_loop(std::move(loop)),
      m_clock(EPOCH_MS, segmentsPerPiece(m_definition, *m_loop), piecesPerProgramme(m_definition),
              m_loop->durations()) {}

QString LiveChannel::titleAt(double atMs) const {
    const auto schedule = DemoCatalogue::programacao(QString::number(m_definition.code),
                                                     QDateTime::fromMSecsSinceEpoch(qint64(atMs)));
    return schedule.isEmpty() ? QString() : schedule.first().descricao;
}

QByteArray LiveChannel::payloadOf(qint64 piece, QList<qsizetype>* tagStarts) const {
    if (m_clock.isHeader(piece))
        return m_loop->setup();
    QByteArray payload;
    double startMs = m_clock.mediaStartMs(piece);
    const int first = m_clock.firstSegmentOf(piece);
    for (int i = 0; i < m_clock.segmentsPerPiece(); ++i) {
        const int index = (first + i) % m_clock.loopSegments();
        const LiveLoop::Segment& segment = m_loop->segments().at(index);
        if (tagStarts)
            for (const qsizetype offset : segment.tagOffsets)
                tagStarts->append(payload.size() + offset);
        payload += m_loop->segmentAt(index, startMs);
        startMs += segment.durationMs;
    }
    return payload;
}

QByteArray LiveChannel::mp4Body(qint64 piece) const {
    const QJsonObject info{{"geracao", qint64(generationMs(piece))},
                           {"duracao", std::llround(m_clock.durationMs(piece))},
                           {"descricao", titleAt(generationMs(piece))},
                           {"isHeader", m_clock.isHeader(piece)}};
    const QByteArray json = QJsonDocument(info).toJson(QJsonDocument::Compact);
    QByteArray body;
    appendBigEndian32(body, quint32(8 + json.size()));
    body += "skip" + json;
    return body + payloadOf(piece, nullptr);
}

QByteArray LiveChannel::openBody(qint64 piece, const QByteArray& payload) const {
    QByteArray body;
    body.append(char(OPEN_MAGIC));
    body.append(char(m_clock.isHeader(piece) ? 1 : 0));
    appendText(body, QStringLiteral("%1\n%2\n%3")
                         .arg(qint64(generationMs(piece)))
                         .arg(std::llround(m_clock.durationMs(piece)))
                         .arg(titleAt(generationMs(piece))));
    return body + payload;
}

QByteArray LiveChannel::closedBody(qint64 piece, const QByteArray& payload) const {
    QByteArray body;
    body.append(char(CLOSED_MAGIC));
    if (!m_clock.isHeader(piece)) {
        body.append(char(0));
        return body + payload;
    }
    body.append(char(1));
    // The timeline: this run's stream in the high half, the programme in the low half.
    const qint64 programme = m_clock.programmeOf(piece);
    appendBigEndian32(body, quint32(m_definition.randomStartId));
    appendBigEndian32(body, quint32(programme));
    appendText(body, QStringLiteral("%1\n%2\n\n%3")
                         .arg(titleAt(generationMs(piece)))
                         .arg(201 + programme % 3)
                         .arg(qint64(generationMs(piece))));
    return body + payload;
}

LiveChannel::Piece LiveChannel::piece(const LivePieceAddress& address, double nowMs) const {
    const bool sameStream = address.kind == m_definition.kind && address.canal == m_definition.code &&
                            address.randomStartId == m_definition.randomStartId;
    if (!sameStream)
        return {};
    const qint64 number = address.piece;
    if (generationMs(number) > nowMs)
        return {Status::NotYet, {}};
    if (generationMs(number) < nowMs - m_definition.keepSeconds * 1000.0)
        return {};
    if (m_definition.kind == LivePieceName::Kind::Mp4)
        return {Status::Served, mp4Body(number)};
    // A skip is a position in a data piece's payload, at the start of one of its tags.
    QList<qsizetype> tagStarts;
    QByteArray payload = payloadOf(number, &tagStarts);
    if (address.skip > 0) {
        if (m_clock.isHeader(number) || !tagStarts.contains(address.skip))
            return {};
        payload.remove(0, address.skip);
    }
    const bool open = m_definition.kind == LivePieceName::Kind::OpenChannel;
    return {Status::Served, open ? openBody(number, payload) : closedBody(number, payload)};
}

LiveChannel::DropPoint LiveChannel::dropPoint(double nowMs) const {
    // A piece and a half behind the live edge: the start piece exists, the next one soon.
    const LiveClock::Moment moment = m_clock.momentAt(nowMs - 1.5 * m_definition.pieceSeconds * 1000.0);
    DropPoint point;
    point.startPiece = moment.piece;
    point.headPiece = m_clock.headerOf(m_clock.programmeOf(moment.piece));
    double pointMs = m_clock.mediaStartMs(moment.piece);
    if (m_definition.kind == LivePieceName::Kind::ClosedChannel) {
        // The last segment (each opens with a key frame) that starts at or before the moment.
        const int first = m_clock.firstSegmentOf(moment.piece);
        double segmentStart = 0;
        for (int i = 0; i + 1 < m_clock.segmentsPerPiece(); ++i) {
            const LiveLoop::Segment& segment = m_loop->segments().at((first + i) % m_clock.loopSegments());
            if (segmentStart + segment.durationMs > moment.offsetMs)
                break;
            segmentStart += segment.durationMs;
            point.position += segment.bytes.size();
        }
        pointMs += segmentStart;
    }
    point.startMs = m_clock.programmeStartMs(m_clock.programmeOf(moment.piece)) + pointMs;
    return point;
}
