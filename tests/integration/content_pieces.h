#pragma once

#include "content_demo.h"
#include "tv/player/canal/LivePieceName.h"

#include <QJsonObject>
#include <optional>

// What the content tests read from live pieces, by the layouts the client reads: a wrapped piece
// (magic byte, flags, information, payload) and an MP4 piece's information (its `skip` box).
struct WrappedPiece {
    quint8 magic = 0;
    bool isHeader = false;
    quint64 timeline = 0; // closed-channel headers
    QString info;
    QByteArray payload;
};

// A live channel as its player starts it: selectCanal, then the drop point of its kind.
struct LiveStart {
    QStringList servers;
    LivePieceName::Kind kind = LivePieceName::Kind::Mp4;
    qint32 randomStartId = 0;
    qint32 headPiece = 0;
    qint32 startPiece = 0;
    qint32 position = 0;
    QDomElement canal;
    QDomElement dropPoint;
};

namespace ContentPieces {
// None when the body is too short for what its flags announce.
std::optional<WrappedPiece> readWrapped(const QByteArray& body, LivePieceName::Kind kind);
// The JSON of the first top-level `skip` box (the client's box search); none without one.
std::optional<QJsonObject> mp4Info(const QByteArray& body);
// The address of a piece under a server's base URL, named by the client's own function.
QString liveUrl(const QString& server, LivePieceName::Kind kind, qint32 randomStartId, qint32 canal,
                qint32 piece, qint32 skip = 0);
// None (and the reason) when an operation fails.
std::optional<LiveStart> start(const ContentDemo& demo, int canal, QString* why);
// A live channel's start identifier, kind and server bases without the backend (admin route), with its
// newest data piece as the start piece and the header of that piece's programme as the head piece.
LiveStart fromAdmin(const ContentDemo& demo, int canal);
} // namespace ContentPieces
