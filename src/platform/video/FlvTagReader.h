#pragma once

#include "platform/video/FlvTagData.h"

#include <QByteArray>
#include <QList>

// Reads FLV tags out of a byte stream that arrives in pieces of any size: a tag may be split across
// calls. The tags share the appended pieces' bytes (implicitly shared arrays, kept as long as a tag or
// a sample made from it lives): only the unread tail of a piece is kept, and only the part of the next
// piece that completes it is copied to it (a tag that straddles two pieces). Bytes that do not form a
// plausible tag (garbage, a truncated piece followed by the next one) are skipped until the stream can
// be read again; a stream that should start with an FLV header but does not, or that stays unreadable
// for too long, ends the reading.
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

    // Takes more bytes, those of `bytes` from `from` on, and appends every tag completed by them to
    // `tags`. The bytes must be an array of its own, not raw data: the tags refer to them. Starting
    // further in spares a caller the copy that cutting off a piece's head (a marker) would take.
    Status feed(const QByteArray& bytes, QList<FlvTagData>& tags, qsizetype from = 0);

    Status status() const { return m_status; }
    // How many times bytes were skipped to find the next tag since the last reset.
    int losses() const { return m_losses; }
    qint64 skippedBytes() const { return m_skipped; }
    qsizetype pendingBytes() const { return m_buffer.size() - m_pos; }
    // Bytes of the stream this reader copied since it was made: tails joined to what completes them
    // (the engine benchmark reads it).
    qint64 copiedBytes() const { return m_copied; }

private:
    enum class Phase { Header, Tags, Resync };
    enum class Step { Progress, NeedMore, Stop };

    void reset(Phase phase);
    qsizetype completeTail(const QByteArray& bytes, qsizetype from, QList<FlvTagData>& tags);
    void growTail(const char* bytes, qsizetype count);
    void moveTail();
    void keepUnreadTail();
    void readSteps(QList<FlvTagData>& tags);
    Step readHeader();
    Step readTag(QList<FlvTagData>& tags);
    Step resync();
    // `*need`, when not 0, is where the buffer must reach before the question can be answered.
    bool headerAt(qsizetype at, qsizetype* need) const;
    bool plausibleTagAt(qsizetype at, bool checkTime, qsizetype* need) const;
    Step needUntil(qsizetype end) {
        m_needUntil = end;
        return Step::NeedMore;
    }
    qint64 unwrapTimestamp(quint32 raw, bool extended);
    void skipByte();
    qsizetype available() const { return m_buffer.size() - m_pos; }
    const uchar* at(qsizetype offset) const {
        return reinterpret_cast<const uchar*>(m_buffer.constData()) + offset;
    }

    // The appended piece being read, or the tail kept from the last one (with what completes it).
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    // Where m_buffer must reach for the reading to go on, after a step asked for more.
    qsizetype m_needUntil = 0;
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
