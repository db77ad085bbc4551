#pragma once

#include "platform/video/FlvTagData.h"

#include <QByteArray>
#include <QList>

// Reads FLV tags out of a byte stream that arrives in pieces of any size: a tag may be split across
// calls. Bytes that do not form a plausible tag (garbage, a truncated piece followed by the next one)
// are skipped until the stream can be read again; a stream that should start with an FLV header but
// does not, or that stays unreadable for too long, ends the reading.
class FlvTagReader {
public:
    enum class Status { Reading, NotFlv, Lost };

    // A tag body larger than this is taken as corruption.
    static constexpr qsizetype kMaxTagSize = 4 << 20;
    // Unreadable bytes in a row after which the stream is given up.
    static constexpr qint64 kMaxSkippedRun = 1 << 20;

    // The next bytes start a new FLV stream with its header (after play or ResetBegin).
    void expectHeader();
    // The next bytes start at a tag (after ResetSeek); a header there is accepted as well.
    void expectTags();

    // Takes more bytes and appends every tag completed by them to `tags`.
    Status feed(const QByteArray& bytes, QList<FlvTagData>& tags);

    Status status() const { return m_status; }
    // How many times bytes were skipped to find the next tag since the last reset.
    int losses() const { return m_losses; }
    qint64 skippedBytes() const { return m_skipped; }
    qsizetype pendingBytes() const { return m_buffer.size() - m_pos; }
    // Bytes of the stream this reader copied since it was made (the engine benchmark reads it).
    qint64 copiedBytes() const { return m_copied; }

private:
    enum class Phase { Header, Tags, Resync };
    enum class Step { Progress, NeedMore, Stop };

    void reset(Phase phase);
    Step readHeader();
    Step readTag(QList<FlvTagData>& tags);
    Step resync();
    bool headerAt(qsizetype at, bool* needMore) const;
    bool plausibleTagAt(qsizetype at, bool checkTime, bool* needMore) const;
    qint64 unwrapTimestamp(quint32 raw, bool extended);
    void skipByte();
    qsizetype available() const { return m_buffer.size() - m_pos; }
    const uchar* at(qsizetype offset) const {
        return reinterpret_cast<const uchar*>(m_buffer.constData()) + offset;
    }

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    Phase m_phase = Phase::Header;
    Status m_status = Status::Reading;
    int m_losses = 0;
    qint64 m_skipped = 0;
    qint64 m_skippedRun = 0;
    bool m_lossPending = false;
    qint64 m_lastTimestamp = -1;
    qint64 m_wrapOffset = 0;
    qint64 m_copied = 0;
};
