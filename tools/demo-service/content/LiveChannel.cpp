/*
 * Builds the pieces of a live channel on request from a looping recording and a clock; nothing is
 * stored per piece. LiveClock maps a piece number to its programme and segments, LiveLoop supplies
 * the bytes, and headerOf puts the kind's own information in front. piece() checks stream, time
 * and skip before it builds a body, and dropPoint chooses where a new viewer starts. The methods
 * are const and take the time as an argument, so one channel can serve several threads.
 */
#include "content/LiveChannel.h"

#include "DemoCatalogue.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>

namespace {
// Rounds to whole segments, taking the first one's length as typical: 5-second pieces of 1000 ms
// segments hold 5, and 3-second pieces of 2000 ms segments hold 2. There is always at least one.
int segmentsPerPiece(const LiveChannel::Definition& definition, const LiveLoop& loop) {
    const double segmentMs = loop.segments().isEmpty() ? 1000 : loop.segments().first().durationMs;
    return qMax(1, int(std::lround(definition.pieceSeconds * 1000.0 / qMax(1.0, segmentMs))));
}

// Whole pieces only: 180 seconds of 5-second pieces make 36, while a programme shorter than one
// piece still gets 1.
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

// The clock is built from the members because the parameters have been moved from by then. Members
// are initialised in declaration order, so m_definition and m_loop must stay declared before
// m_clock.
LiveChannel::LiveChannel(Definition definition, std::shared_ptr<const LiveLoop> loop)
    : m_definition(std::move(definition)), m_loop(std::move(loop)),
      m_clock(EPOCH_MS, segmentsPerPiece(m_definition, *m_loop), piecesPerProgramme(m_definition),
              m_loop->durations()) {}

QString LiveChannel::titleAt(double atMs) const {
    const auto schedule = DemoCatalogue::programacao(QString::number(m_definition.code),
                                                     QDateTime::fromMSecsSinceEpoch(qint64(atMs)));
    return schedule.isEmpty() ? QString() : schedule.first().descricao;
}

// Measures the payload without building it, and on request lists where its tags start. It must
// visit the same segments in the same order as appendPayload. Segments wrap at the loop's end:
// from segment 8 of 10, a piece of five takes 8, 9, 0, 1, 2.
qsizetype LiveChannel::payloadSize(qint64 piece, QList<qsizetype>* tagStarts) const {
    if (m_clock.isHeader(piece))
        return m_loop->setup().size();
    qsizetype size = 0;
    const int first = m_clock.firstSegmentOf(piece);
    for (int i = 0; i < m_clock.segmentsPerPiece(); ++i) {
        const LiveLoop::Segment& segment = m_loop->segments().at((first + i) % m_clock.loopSegments());
        if (tagStarts)
            for (const qsizetype offset : segment.tagOffsets)
                tagStarts->append(size + offset);
        size += segment.bytes.size();
    }
    return size;
}

void LiveChannel::appendPayload(QByteArray& body, qint64 piece) const {
    if (m_clock.isHeader(piece)) {
        body += m_loop->setup();
        return;
    }
    double startMs = m_clock.mediaStartMs(piece);
    // Counts segments without wrapping, in 64 bits because the number keeps growing with the
    // stream; only the duration lookup below wraps it into the loop.
    const qint64 first = qint64(m_clock.dataIndexOf(piece)) * m_clock.segmentsPerPiece();
    for (qint64 segment = first; segment < first + m_clock.segmentsPerPiece(); ++segment) {
        m_loop->appendSegment(body, segment, startMs);
        startMs += m_loop->segments().at(segment % m_clock.loopSegments()).durationMs;
    }
}

LiveChannel::Information LiveChannel::informationOf(qint64 piece) const {
    return Information{generationMs(piece), m_clock.durationMs(piece), m_clock.isHeader(piece),
                       m_clock.programmeOf(piece)};
}

QByteArray LiveChannel::headerOf(const Information& information) const {
    QByteArray header;
    const double generation = information.generationMs;
    const qint64 duration = std::llround(information.durationMs);
    const bool isHeader = information.isHeader;
    switch (m_definition.kind) {
    case LivePieceName::Kind::Mp4: {
        const QJsonObject info{{"geracao", qint64(generation)},
                               {"duracao", duration},
                               {"descricao", titleAt(generation)},
                               {"isHeader", isHeader}};
        const QByteArray json = QJsonDocument(info).toJson(QJsonDocument::Compact);
        // The box size counts its own 8 bytes of size and type, so 92 bytes of JSON give 100.
        // Players pass over a skip box.
        appendBigEndian32(header, quint32(8 + json.size()));
        header += "skip" + json;
        break;
    }
    case LivePieceName::Kind::OpenChannel:
        header.append(char(OPEN_MAGIC));
        header.append(char(isHeader ? 1 : 0));
        appendText(
            header,
            QStringLiteral("%1\n%2\n%3").arg(qint64(generation)).arg(duration).arg(titleAt(generation)));
        break;
    case LivePieceName::Kind::ClosedChannel:
        header.append(char(CLOSED_MAGIC));
        header.append(char(isHeader ? 1 : 0));
        if (isHeader) {
            // The timeline: this run's stream in the high half, the programme in the low half.
            const qint64 programme = information.programme;
            appendBigEndian32(header, quint32(m_definition.randomStartId));
            appendBigEndian32(header, quint32(programme));
            appendText(header, QStringLiteral("%1\n%2\n\n%3")
                                   .arg(titleAt(generation))
                                   .arg(201 + programme % 3)
                                   .arg(qint64(generation)));
        }
        break;
    }
    return header;
}

QByteArray LiveChannel::hollowPiece(double nowMs) const {
    // Marked as a data piece whatever was asked for, so a closed channel's header is just its
    // magic byte and a zero flag.
    QByteArray body = headerOf(Information{nowMs, m_definition.pieceSeconds * 1000.0, false, 0});
    body.reserve(body.size() + HOLLOW_BYTES);
    if (m_definition.kind == LivePieceName::Kind::Mp4) {
        // One box of a type that readers pass over: no movie, no fragment, no sample.
        appendBigEndian32(body, quint32(HOLLOW_BYTES));
        body += "free";
        body.append(HOLLOW_BYTES - 8, '\0');
    } else {
        // Zero bytes never start an audio, video or script tag.
        body.append(HOLLOW_BYTES, '\0');
    }
    return body;
}

LiveChannel::Piece LiveChannel::piece(const LivePieceAddress& address, double nowMs) const {
    // Comes before the time checks, so that an address from an earlier run is not reported as
    // merely early. The start identifier is what tells runs apart.
    const bool sameStream = address.kind == m_definition.kind && address.canal == m_definition.code &&
                            address.randomStartId == m_definition.randomStartId;
    if (!sameStream)
        return {};
    const qint64 number = address.piece;
    if (generationMs(number) > nowMs)
        return {Status::NotYet, {}};
    // With keepSeconds at 600, a piece generated exactly 600 seconds ago is still served and an
    // older one is gone.
    if (generationMs(number) < nowMs - m_definition.keepSeconds * 1000.0)
        return {};
    // A skip (wrapped kinds only) is a position in a data piece's payload, at the start of a tag.
    QList<qsizetype> tagStarts;
    const qsizetype size = payloadSize(number, address.skip > 0 ? &tagStarts : nullptr);
    // Cutting anywhere but at a tag start would leave the reader in the middle of a tag, and a
    // header piece has to arrive whole.
    if (address.skip > 0 && (m_clock.isHeader(number) || !tagStarts.contains(address.skip)))
        return {};
    Piece piece{Status::Served, headerOf(informationOf(number))};
    const qsizetype headerSize = piece.body.size();
    piece.body.reserve(headerSize + size);
    appendPayload(piece.body, number);
    // The skip counts payload bytes only, so the information header stays: behind a closed
    // channel's 2-byte header, a skip of 500 removes bytes 2 to 501 of the body.
    if (address.skip > 0)
        piece.body.remove(headerSize, address.skip);
    return piece;
}

LiveChannel::DropPoint LiveChannel::dropPoint(double nowMs) const {
    // Two and a half pieces behind the live edge: the start piece and the next exist, so that a piece
    // whose answer fails (tried again a piece length later) still comes before it is needed.
    const LiveClock::Moment moment = m_clock.momentAt(nowMs - 2.5 * m_definition.pieceSeconds * 1000.0);
    DropPoint point;
    point.startPiece = moment.piece;
    point.headPiece = m_clock.headerOf(m_clock.programmeOf(moment.piece));
    double pointMs = m_clock.mediaStartMs(moment.piece);
    if (m_definition.kind == LivePieceName::Kind::ClosedChannel) {
        // The last segment (each opens with a key frame) that starts at or before the moment.
        const int first = m_clock.firstSegmentOf(moment.piece);
        double segmentStart = 0;
        // Stops before the last segment, which is taken when no earlier one reaches past the
        // moment. With three 1000 ms segments and an offset of 1500, the first is passed and the
        // second stops the loop, so position is the first segment's size and segmentStart is 1000.
        // The position counts payload bytes, as a skip does in piece().
        for (int i = 0; i + 1 < m_clock.segmentsPerPiece(); ++i) {
            const LiveLoop::Segment& segment = m_loop->segments().at((first + i) % m_clock.loopSegments());
            if (segmentStart + segment.durationMs > moment.offsetMs)
                break;
            segmentStart += segment.durationMs;
            point.position += segment.bytes.size();
        }
        pointMs += segmentStart;
    }
    // pointMs counts from the start of the programme, so the programme's own start is added to get
    // a time on the channel's clock.
    point.startMs = m_clock.programmeStartMs(m_clock.programmeOf(moment.piece)) + pointMs;
    return point;
}
