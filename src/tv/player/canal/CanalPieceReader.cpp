/*
 * Turns a downloaded body into a piece or a failure text. read() picks the parser for the kind;
 * each parser walks a ByteBuffer from the front, fills a new CanalPiece and hands it to done(),
 * which attaches the body and the payload offset. Reading past the end of the buffer surfaces as
 * MediaError and is answered in read(), so the parsers do no length checks of their own.
 */
#include "tv/player/canal/CanalPieceReader.h"

#include "tv/util/ByteBuffer.h"
#include "tv/util/mp4/boxes/EmptyBox.h"
#include "tv/util/mp4/boxes/SegmentParser.h"

namespace {
constexpr quint8 HEADER_FLAG = 0x01;

CanalPieceReader::Read failed(const QString& failure) {
    return {nullptr, failure};
}

// The piece keeps the body itself (shared, not copied) and where its payload starts.
CanalPieceReader::Read done(CanalPiecePtr piece, const QByteArray& body, qint64 payloadStart) {
    piece->bytes = body;
    piece->payloadStart = qsizetype(payloadStart);
    return {std::move(piece), {}};
}

// The information text of a wrapped piece: n bytes at the buffer's position, UTF-8.
QString readText(ByteBuffer& buffer, quint16 length) {
    return QString::fromUtf8(buffer.readBytes(length).toByteArray());
}
} // namespace

CanalPieceReader::Read CanalPieceReader::read(LivePieceName::Kind kind, qint32 number,
                                              const QByteArray& body) {
    // In a wrapped body two bytes hold no more than the magic and the flags, so there is nothing
    // to unwrap.
    if (body.size() <= 2)
        return failed(NO_DATA);
    try {
        switch (kind) {
        case LivePieceName::Kind::Mp4:
            return readMp4(number, body);
        case LivePieceName::Kind::OpenChannel:
            return readOpen(number, body);
        case LivePieceName::Kind::ClosedChannel:
            return readClosed(number, body);
        }
    } catch (const MediaError&) {
        // A body shorter than its header announces.
    }
    return failed(BAD_FORMAT);
}

CanalPieceReader::Read CanalPieceReader::readMp4(qint32 number, const QByteArray& body) {
    ByteBuffer buffer(body);
    std::optional<QString> info;
    // Without such a box info stays empty, and parsePieceInfo decides whether the piece is
    // accepted.
    if (auto box =
            std::dynamic_pointer_cast<const EmptyBox>(SegmentParser::searchBox(buffer, Box::code("skip"))))
        info = QString::fromUtf8(box->data().toByteArray());
    auto piece = std::make_shared<CanalPiece>(number);
    if (!piece->parsePieceInfo(info))
        return failed(BAD_FORMAT);
    return done(std::move(piece), body, 0);
}

CanalPieceReader::Read CanalPieceReader::readOpen(qint32 number, const QByteArray& body) {
    ByteBuffer buffer(body);
    if (buffer.readUnsignedByte() != OPEN_MAGIC)
        return failed(BAD_FORMAT);
    auto piece = std::make_shared<CanalPiece>(number);
    piece->isHeader = buffer.readUnsignedByte() & HEADER_FLAG;
    const quint16 length = buffer.readUnsignedShort();
    piece->setExtraDataA(readText(buffer, length));
    // readText has moved the position past the information: with 10 bytes of it the payload starts
    // at 1 + 1 + 2 + 10 = 14.
    return done(std::move(piece), body, buffer.position());
}

CanalPieceReader::Read CanalPieceReader::readClosed(qint32 number, const QByteArray& body) {
    ByteBuffer buffer(body);
    if (buffer.readUnsignedByte() != CLOSED_MAGIC)
        return failed(BAD_FORMAT);
    auto piece = std::make_shared<CanalPiece>(number);
    piece->isHeader = buffer.readUnsignedByte() & HEADER_FLAG;
    // A closed piece that is no header has its payload right after the flags, at offset 2.
    if (piece->isHeader) {
        const quint32 high = buffer.readUnsignedInt();
        const quint32 low = buffer.readUnsignedInt();
        // The id arrives as two 32-bit halves; joining them as doubles cannot overflow and is
        // exact up to 2^53: high 1 and low 5 give 4294967301.
        piece->cd_linha_tempo = double(high) * 4294967296.0 + double(low);
        const quint16 length = buffer.readUnsignedShort();
        piece->setExtraData(readText(buffer, length));
    }
    return done(std::move(piece), body, buffer.position());
}
