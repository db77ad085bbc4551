#pragma once

#include "content/LiveClock.h"
#include "content/LiveLoop.h"
#include "content/LivePieceNameReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One live channel in real time: its kind, its content servers, its stream (the start identifier of
// this run), its clock, and the bodies of its pieces in the three layouts: MP4 (a `skip` box with the
// piece information as JSON, then the movie box or the fragments), open channel (0xF1, flags, the
// information text, FLV) and closed channel (0xF3, flags, for headers the timeline id and the
// information text, FLV).
class LiveChannel {
public:
    struct Definition {
        qint32 code = 0;
        LivePieceName::Kind kind = LivePieceName::Kind::Mp4;
        bool open = false; // its servers' addresses take the "free" variant
        QStringList servers;
        int pieceSeconds = 5;
        int programmeSeconds = 180;
        int keepSeconds = 600;
        qint32 randomStartId = 1;
    };

    // What a request for a piece gets.
    enum class Status { Served, NotYet, Unknown };
    struct Piece {
        Status status = Status::Unknown;
        QByteArray body;
    };

    // Where a viewer starts: the header piece, the first data piece after it, a position (closed
    // channels: the byte offset of a key frame in that piece's payload) and the wall time of that point.
    struct DropPoint {
        qint64 headPiece = 0;
        qint64 startPiece = 0;
        qint64 position = 0;
        double startMs = 0;
    };

    static constexpr qint64 EPOCH_MS = 1704067200000; // 2024-01-01T00:00:00Z
    static constexpr quint8 OPEN_MAGIC = 0xF1;
    static constexpr quint8 CLOSED_MAGIC = 0xF3;

    LiveChannel(Definition definition, std::shared_ptr<const LiveLoop> loop);

    const Definition& definition() const { return m_definition; }
    const LiveClock& clock() const { return m_clock; }
    bool isCarriedBy(const QString& server) const { return m_definition.servers.contains(server); }

    Piece piece(const LivePieceAddress& address, double nowMs) const;
    // A data piece made at nowMs in this channel's layout whose payload, HOLLOW_BYTES long, holds
    // nothing to play: MP4, a segment of one box and no sample; wrapped kinds, bytes that are no tag.
    QByteArray hollowPiece(double nowMs) const;
    static constexpr qsizetype HOLLOW_BYTES = 1024 * 1024;
    DropPoint dropPoint(double nowMs) const;
    // The title of what is on at atMs (the catalogue's programme schedule).
    QString titleAt(double atMs) const;

private:
    // The payload's size and where its tags start, without making it.
    qsizetype payloadSize(qint64 piece, QList<qsizetype>* tagStarts) const;
    void appendPayload(QByteArray& body, qint64 piece) const;
    // What a piece's own header tells.
    struct Information {
        double generationMs = 0;
        double durationMs = 0;
        bool isHeader = false;
        qint64 programme = 0;
    };
    Information informationOf(qint64 piece) const;
    // The piece's own header: the skip box (MP4), or magic, flags and information (wrapped kinds).
    QByteArray headerOf(const Information& information) const;
    double generationMs(qint64 piece) const { return m_clock.availableAtMs(piece); }

    Definition m_definition;
    std::shared_ptr<const LiveLoop> m_loop;
    LiveClock m_clock;
};
