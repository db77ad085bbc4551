/*
 * Reads live pieces back into their parts and gathers what is needed to ask for them. A LiveStart
 * comes either from the client's backend operations or from the demo's admin route; its servers,
 * kind, identifier and numbers go into liveUrl, and the fetched body into readWrapped or mp4Info,
 * depending on the kind. The functions keep no state, but a LiveStart is only good for the stream
 * it was read from.
 */
#include "content_pieces.h"

#include "communication/Conteudo.h"
#include "tv/util/mp4/boxes/EmptyBox.h"
#include "tv/util/mp4/boxes/SegmentParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace ContentPieces {

// Walks the body with one offset, checking the size before each read. A closed header holds 2
// bytes, 8 of timeline, 2 of length, then the text: with 20 bytes of text the payload starts at
// 32. A closed data piece has its payload at 2.
std::optional<WrappedPiece> readWrapped(const QByteArray& body, LivePieceName::Kind kind) {
    const auto* bytes = reinterpret_cast<const uchar*>(body.constData());
    if (body.size() < 2)
        return std::nullopt;
    WrappedPiece piece;
    piece.magic = bytes[0];
    piece.isHeader = bytes[1] & 1;
    qsizetype at = 2;
    const bool open = kind == LivePieceName::Kind::OpenChannel;
    if (!open && piece.isHeader) {
        if (body.size() < 10)
            return std::nullopt;
        // Widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined.
        piece.timeline =
            quint64(qFromBigEndian<quint32>(bytes + 2)) << 32 | qFromBigEndian<quint32>(bytes + 6);
        at = 10;
    }
    // Open channels carry the text on every piece, closed ones on headers only.
    if (open || piece.isHeader) {
        if (body.size() < at + 2)
            return std::nullopt;
        const qsizetype length = qFromBigEndian<quint16>(bytes + at);
        if (body.size() < at + 2 + length)
            return std::nullopt;
        piece.info = QString::fromUtf8(body.mid(at + 2, length));
        at += 2 + length;
    }
    piece.payload = body.mid(at);
    return piece;
}

std::optional<QJsonObject> mp4Info(const QByteArray& body) {
    ByteBuffer buffer(body);
    const auto box =
        std::dynamic_pointer_cast<const EmptyBox>(SegmentParser::searchBox(buffer, Box::code("skip")));
    if (!box)
        return std::nullopt;
    // Text that is not a JSON object gives an empty object, so a result only says that the box was
    // found; callers check the fields they need.
    return QJsonDocument::fromJson(box->data().toByteArray()).object();
}

QString liveUrl(const QString& server, LivePieceName::Kind kind, qint32 randomStartId, qint32 canal,
                qint32 piece, qint32 skip) {
    return server + QLatin1Char('/') + LivePieceName::cryptRequest(kind, randomStartId, canal, piece, skip) +
           QStringLiteral(".swf");
}

// Two calls in a fixed order: the channel's type from the first decides which drop-point operation
// is the second. The reason is written only on failure.
std::optional<LiveStart> start(const ContentDemo& demo, int canal, QString* why) {
    const QString code = QString::number(canal);
    const auto selected =
        demo.call([&](auto done, auto owner) { return Conteudo::selectCanal(code, done, owner); });
    if (!selected.success) {
        *why = selected.errorMessage;
        return std::nullopt;
    }
    LiveStart start;
    start.canal = selected.body.firstChildElement("canal");
    const bool open = start.canal.attribute("id_tipo_canal") == QLatin1String("A");
    const bool mp4 = start.canal.firstChildElement("config").attribute("isMp4") == QLatin1String("true");
    // MP4 takes precedence for the kind, while the drop-point operation below still follows the
    // channel type.
    start.kind = mp4    ? LivePieceName::Kind::Mp4
                 : open ? LivePieceName::Kind::OpenChannel
                        : LivePieceName::Kind::ClosedChannel;
    start.servers = ContentDemo::serverUrls(start.canal);
    const auto point = demo.call([&](auto done, auto owner) {
        return open ? Conteudo::selectCanalDropPointLivre(code, done, owner)
                    : Conteudo::selectCanalDropPoint(code, done, owner);
    });
    if (!point.success) {
        *why = point.errorMessage;
        return std::nullopt;
    }
    start.dropPoint = point.body;
    const bool closed = start.kind == LivePieceName::Kind::ClosedChannel;
    // Closed channels name the stream's identifier differently, and only they give a position.
    start.randomStartId = point.body.attribute(closed ? "sessionId" : "randomStartId").toInt();
    start.headPiece = point.body.attribute("headPiece").toInt();
    start.startPiece = point.body.attribute("pieceNumber").toInt();
    start.position = closed ? point.body.attribute("pointPosition").toInt() : 0;
    return start;
}

// Reports no failure: a digit other than 4 or 1 counts as a closed channel, and the position stays
// 0.
LiveStart fromAdmin(const ContentDemo& demo, int canal) {
    const QJsonObject channel = demo.channel(canal);
    LiveStart start;
    const QString digit = channel.value("kindDigit").toString();
    start.kind = digit == QLatin1String("4")   ? LivePieceName::Kind::Mp4
                 : digit == QLatin1String("1") ? LivePieceName::Kind::OpenChannel
                                               : LivePieceName::Kind::ClosedChannel;
    const QString variant = start.kind == LivePieceName::Kind::OpenChannel ? "free" : "live";
    for (const QJsonValue& server : channel.value("servers").toArray())
        start.servers.append(demo.baseUrl() + QLatin1Char('/') + server.toString() + variant);
    start.randomStartId = channel.value("randomStartId").toInt();
    // For the first piece length of every programme the live edge is its header alone: then the
    // newest data piece is the last of the programme before.
    const qint32 newest = channel.value("newestPiece").toInt();
    const qint32 header = channel.value("newestHeader").toInt();
    const bool edgeIsHeader = newest == header;
    start.startPiece = edgeIsHeader ? newest - 1 : newest;
    // A programme takes its data pieces plus one header. With three pieces and header 104 as the
    // newest, the start piece is 103 and its header 104 - 4 = 100.
    start.headPiece = edgeIsHeader ? header - (channel.value("piecesPerProgramme").toInt() + 1) : header;
    return start;
}

} // namespace ContentPieces
