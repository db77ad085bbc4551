#pragma once

#include <QDomElement>
#include <QList>
#include <QString>
#include <optional>

class Midia;

// One format in which a medium can be played (a `stream` element of the media descriptor): its pieces
// in one of the two piece models, its seek points, its content servers and buffer settings. Built once
// and not changed afterwards.
class MidiaStream {
public:
    static constexpr int DEFAULT_PIECESIZE = 65000;

    // MP4 model: one entry per piece, in document order.
    struct Piece {
        int number = 0;
        qint64 start = 0;    // byte offset in the file
        qint64 size = 0;     // bytes
        qint64 time = 0;     // start, milliseconds
        qint64 duration = 0; // milliseconds
    };
    // FLV model: one seek point.
    struct Key {
        qint64 position = 0;
        qint64 timestamp = 0; // milliseconds
        qint64 piece = 0;
        qint64 skip = 0; // bytes into the piece's content
    };
    struct Servidor {
        qint64 cod = 0;
        QString url;
    };
    // Where a seek to a time starts: the piece to append first, where in its content (FLV model; -1
    // for the whole piece) and the time it starts at.
    struct SeekTarget {
        int piece = 0;
        qint64 skip = -1;
        double seconds = 0;
    };

    MidiaStream(const QDomElement& element, const Midia* midia, bool isMp4);

    const Midia* midia = nullptr;
    bool isMp4 = false;

    int cd_formato_stream = 0;
    QString formato;
    bool hasVideo = false;
    bool hasAudio = true;
    int fileNumber = 0;
    int bitrate = 0;
    int size = 0;
    int pieces = 0;
    int piecesize = DEFAULT_PIECESIZE;
    QList<Piece> pieceList;
    QList<Key> keys;
    int minBufferTime = 0;
    int medBufferTime = 0;
    int maxBufferSize = 0;
    int lowPriorityDownloadSpeed = 0;
    QList<Servidor> servers;
    bool hasConfig = false;

    // The pieces of the stream: the entries of pieceList (MP4 model) or `pieces` (FLV model).
    int pieceCount() const;
    // The bytes of piece n's content: its listed size (MP4 model) or `piecesize` (FLV model).
    qint64 pieceBytes(int n) const;
    // The most bytes the body of piece n may have. An MP4-model piece is the byte range the
    // descriptor lists for it, nothing more. An FLV-model piece is its marker byte and its share of
    // `piecesize` bytes of the file, plus at most one more piece's worth (FLV_OVERLAP_PIECES): a
    // server that ends a piece on the end of the tag it cuts through still fits; an endless body
    // does not.
    qint64 maxPieceBody(int n) const;
    static constexpr int FLV_OVERLAP_PIECES = 1;
    // Milliseconds that bytes of this stream last at its bitrate (kbit/s); a descriptor without one
    // is taken at its low-priority speed, the slowest pace it asks pieces to come at.
    double msAtBitrate(qint64 bytes) const;
    // Why this stream cannot be played (a text for the viewer), or "" when it can.
    QString problem() const;

    // The time slider's seek points, in seconds: every piece's or key's start, the first always, the
    // others only when more than a second before the medium's end.
    QList<double> seekPoints(double duracao) const;
    // The piece or key whose start is nearest to seconds (the earlier on a tie); none without any.
    std::optional<SeekTarget> nearest(double seconds) const;

private:
    void readMp4Pieces(const QDomElement& element);
    void readKeys(const QDomElement& element);
    void readConfig(const QDomElement& config);
    QString describedAs(const QString& what) const;
};
