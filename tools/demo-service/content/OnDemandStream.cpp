#include "content/OnDemandStream.h"

#include "content/FlvFile.h"
#include "content/Mp4Fragments.h"

#include <cmath>

std::optional<OnDemandStream> OnDemandStream::fromMp4(qint64 fileNumber, const QByteArray& file,
                                                      QString* error) {
    const auto fragments = Mp4Fragments::read(file, error);
    if (!fragments)
        return std::nullopt;
    OnDemandStream stream(Model::Mp4, fileNumber, fragments->hasVideo(), fragments->init());
    stream.m_mp4Pieces.append(Mp4Piece{0, fragments->init().size(), 0, 0});
    for (const Mp4Fragments::Fragment& fragment : fragments->fragments()) {
        stream.m_mp4Pieces.append(Mp4Piece{fragment.offset, fragment.bytes.size(),
                                           std::llround(fragment.startMs),
                                           std::llround(fragment.durationMs)});
        stream.m_file += fragment.bytes;
        stream.m_durationMs = fragment.startMs + fragment.durationMs;
    }
    return stream;
}

std::optional<OnDemandStream> OnDemandStream::fromFlv(qint64 fileNumber, const QByteArray& file,
                                                      qint64 pieceSize, double keyEveryMs, QString* error) {
    if (pieceSize <= 0) {
        *error = QStringLiteral("piece size must be above 0");
        return std::nullopt;
    }
    const auto flv = FlvFile::read(file, error);
    if (!flv)
        return std::nullopt;
    OnDemandStream stream(Model::Flv, fileNumber, flv->hasVideo(), flv->bytes());
    stream.m_pieceSize = pieceSize;
    // Seek points: the key frames (audio alone: the first tag of every keyEveryMs).
    double nextKeyMs = -1;
    for (const FlvFile::Tag& tag : flv->tags()) {
        if (tag.setup || tag.type == FlvFile::Script)
            continue;
        stream.m_durationMs = qMax(stream.m_durationMs, double(tag.timestamp));
        const bool seekable = stream.m_hasVideo ? tag.keyFrame : tag.type == FlvFile::Audio;
        if (!seekable || (!stream.m_hasVideo && tag.timestamp < nextKeyMs))
            continue;
        stream.m_keys.append(Key{tag.offset, tag.timestamp, tag.offset / pieceSize, tag.offset % pieceSize});
        nextKeyMs = double(tag.timestamp) + keyEveryMs;
    }
    return stream;
}

qint64 OnDemandStream::pieceCount() const {
    return m_pieceSize > 0 ? (m_file.size() + m_pieceSize - 1) / m_pieceSize : 0;
}

std::optional<QByteArray> OnDemandStream::mp4Piece(qint64 start, qint64 size) const {
    for (const Mp4Piece& piece : m_mp4Pieces)
        if (piece.start == start && piece.size == size)
            return m_file.mid(start, size);
    return std::nullopt;
}

std::optional<QByteArray> OnDemandStream::flvPiece(qint64 piece) const {
    if (m_model != Model::Flv || piece < 0 || piece >= pieceCount())
        return std::nullopt;
    return FLV_MARKER + m_file.mid(piece * m_pieceSize, m_pieceSize);
}
