#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class LiveLoop;

// One format of an on-demand medium as the content servers hold it: the whole file, and how the
// descriptor cuts it into pieces. MP4 model: the init piece (movie box) then one piece per fragment,
// each with its place in the file and its time span. FLV model: consecutive pieces of `pieceSize`
// bytes, each served after the marker byte 0xF1, and the seek points at the key frames.
class OnDemandStream {
public:
    enum class Model { Mp4, Flv };

    struct Mp4Piece {
        qint64 start = 0;
        qint64 size = 0;
        qint64 timeMs = 0;
        qint64 durationMs = 0;
    };
    struct Key {
        qint64 position = 0; // byte offset of the key frame's tag in the file
        qint64 timestampMs = 0;
        qint64 piece = 0;
        qint64 skip = 0;
    };

    static constexpr char FLV_MARKER = char(0xF1);

    static std::optional<OnDemandStream> fromMp4(qint64 fileNumber, const QByteArray& file, QString* error);
    static std::optional<OnDemandStream> fromFlv(qint64 fileNumber, const QByteArray& file, qint64 pieceSize,
                                                 double keyEveryMs, QString* error);
    // A long medium of `segments` segments of a loop played again and again, its times carried on, in
    // either model (MP4: a piece every two segments; FLV: pieces of pieceSize bytes, a key every two
    // segments). Nothing of it is held but the loop: every piece is made when it is asked for.
    static std::optional<OnDemandStream> fromLoop(qint64 fileNumber, Model model,
                                                  std::shared_ptr<const LiveLoop> loop, qint64 segments,
                                                  qint64 pieceSize, QString* error);
    static constexpr int SEGMENTS_PER_LOOPED_PIECE = 2;

    Model model() const { return m_model; }
    qint64 fileNumber() const { return m_fileNumber; }
    qint64 fileSize() const { return m_loop ? m_loopedSize : m_file.size(); }
    bool hasVideo() const { return m_hasVideo; }
    double durationMs() const { return m_durationMs; }

    const QList<Mp4Piece>& mp4Pieces() const { return m_mp4Pieces; }
    qint64 pieceSize() const { return m_pieceSize; }
    qint64 pieceCount() const;
    const QList<Key>& keys() const { return m_keys; }

    // The body of the piece a name asks for, or none when the name is none of this stream's pieces.
    std::optional<QByteArray> mp4Piece(qint64 start, qint64 size) const;
    std::optional<QByteArray> flvPiece(qint64 piece) const;

private:
    // Where segment `segment` of a looped medium starts in its file, and at what time.
    qint64 loopedOffset(qint64 segment) const;
    double loopedTimeMs(qint64 segment) const;
    QByteArray loopedSegment(qint64 segment) const;
    std::optional<QByteArray> loopedMp4Piece(qsizetype index) const;
    QByteArray loopedFlvBytes(qint64 from, qint64 size) const;

    OnDemandStream(Model model, qint64 fileNumber, bool hasVideo, QByteArray file)
        : m_model(model), m_fileNumber(fileNumber), m_file(std::move(file)), m_hasVideo(hasVideo) {}

    Model m_model = Model::Mp4;
    qint64 m_fileNumber = 0;
    QByteArray m_file;
    bool m_hasVideo = true;
    double m_durationMs = 0;
    QList<Mp4Piece> m_mp4Pieces;
    qint64 m_pieceSize = 0;
    QList<Key> m_keys;
    // A looped medium: the loop, how many segments, the prefix sums of a loop's segment sizes and
    // durations, and the size of the whole file.
    std::shared_ptr<const LiveLoop> m_loop;
    qint64 m_loopedSegments = 0;
    QList<qint64> m_loopBytes;
    QList<double> m_loopMs;
    qint64 m_loopedSize = 0;
};
