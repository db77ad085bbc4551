#include "platform/video/FlvTagReader.h"

#include <QtEndian>
#include <cstring>

namespace {
constexpr qsizetype kTagHeaderSize = 11;
constexpr qsizetype kPreviousTagSize = 4;
constexpr qsizetype kFileHeaderSize = 9;
// A header longer than this (it says how long it is) is not an FLV header.
constexpr quint32 kMaxFileHeaderSize = 1024;
// Our own FLV writer leaves the extended timestamp byte at 0, so its times wrap every 2^24 ms.
constexpr qint64 kWrap = qint64(1) << 24;
// While resynchronising, a candidate tag must lie this close to the last good tag's time.
constexpr qint64 kMaxBackwardJumpMs = 60'000;
constexpr qint64 kMaxForwardJumpMs = 600'000;

quint32 be24(const uchar* p) {
    return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
}

bool knownTagType(uchar first) {
    // The two high bits are reserved (0); the filter bit (0x20) marks an encrypted tag.
    const uchar type = first & 0x1F;
    return (first & 0xC0) == 0 &&
           (type == FlvTagData::Audio || type == FlvTagData::Video || type == FlvTagData::Script);
}
} // namespace

void FlvTagReader::expectHeader() {
    reset(Phase::Header);
}

void FlvTagReader::expectTags() {
    reset(Phase::Tags);
}

void FlvTagReader::reset(Phase phase) {
    m_buffer.clear();
    m_pos = 0;
    m_needUntil = 0;
    m_phase = phase;
    m_status = Status::Reading;
    m_losses = 0;
    m_skipped = 0;
    m_skippedRun = 0;
    m_lossPending = false;
    m_lastTimestamp = -1;
    m_wrapOffset = 0;
}

FlvTagReader::Status FlvTagReader::feed(const QByteArray& bytes, QList<FlvTagData>& tags, qsizetype from) {
    from = qBound<qsizetype>(0, from, bytes.size());
    if (m_status != Status::Reading || from == bytes.size())
        return m_status;
    const qsizetype used = pendingBytes() > 0 ? completeTail(bytes, from, tags) : from;
    if (m_status == Status::Reading && used < bytes.size()) {
        // Nothing is pending any more: the rest is read where it is.
        m_buffer = bytes;
        m_pos = used;
        readSteps(tags);
    }
    keepUnreadTail();
    return m_status;
}

// Gives the pending tail the bytes from `from` on that it waits for, no more, until it is read through
// (or `bytes` runs out); answers where in `bytes` it stopped.
qsizetype FlvTagReader::completeTail(const QByteArray& bytes, qsizetype from, QList<FlvTagData>& tags) {
    qsizetype used = from;
    while (m_status == Status::Reading && pendingBytes() > 0 && used < bytes.size()) {
        const qsizetype count = qMin(bytes.size() - used, m_needUntil - m_buffer.size());
        Q_ASSERT(count > 0);
        growTail(bytes.constData() + used, count);
        used += count;
        readSteps(tags);
    }
    return used;
}

void FlvTagReader::growTail(const char* bytes, qsizetype count) {
    // Tags read from the tail share its bytes, and a full buffer would move them anyway: then the
    // unread part goes to a buffer of its own, large enough for what is awaited.
    if (!m_buffer.isDetached() || m_buffer.capacity() < m_buffer.size() + count)
        moveTail();
    m_buffer.append(bytes, count);
    m_copied += count;
}

void FlvTagReader::moveTail() {
    const qsizetype unread = pendingBytes();
    QByteArray tail;
    tail.reserve(qMax(m_needUntil - m_pos, unread));
    tail.append(m_buffer.constData() + m_pos, unread);
    m_copied += unread;
    m_needUntil -= m_pos;
    m_buffer = std::move(tail);
    m_pos = 0;
}

// Keeps only what is not read yet: the piece itself is let go (its tags hold it as long as they
// need it). A tail of its own drops its read part once that is the larger half: dropping it on every
// append would copy a long run of garbage each time.
void FlvTagReader::keepUnreadTail() {
    if (pendingBytes() == 0) {
        m_buffer.clear();
        m_pos = 0;
        m_needUntil = 0;
    } else if (!m_buffer.isDetached() || m_pos > m_buffer.size() / 2) {
        moveTail();
    }
}

void FlvTagReader::readSteps(QList<FlvTagData>& tags) {
    Step step = Step::Progress;
    while (step == Step::Progress) {
        switch (m_phase) {
        case Phase::Header:
            step = readHeader();
            break;
        case Phase::Tags:
            step = readTag(tags);
            break;
        case Phase::Resync:
            step = resync();
            break;
        }
    }
}

bool FlvTagReader::headerAt(qsizetype offset, qsizetype* need) const {
    static const char magic[] = {'F', 'L', 'V', 1};
    const qsizetype have = m_buffer.size() - offset;
    const qsizetype compared = qMin<qsizetype>(have, sizeof magic);
    *need = 0;
    if (std::memcmp(at(offset), magic, compared) != 0)
        return false;
    if (have < kFileHeaderSize) {
        *need = offset + kFileHeaderSize;
        return false;
    }
    const quint32 size = qFromBigEndian<quint32>(at(offset + 5));
    return size >= kFileHeaderSize && size <= kMaxFileHeaderSize;
}

FlvTagReader::Step FlvTagReader::readHeader() {
    qsizetype need = 0;
    if (!headerAt(m_pos, &need)) {
        if (need)
            return needUntil(need);
        m_status = Status::NotFlv;
        return Step::Stop;
    }
    // The audio and video flags are not trusted: writers leave the audio bit off although audio follows.
    const quint32 size = qFromBigEndian<quint32>(at(m_pos + 5));
    if (available() < qsizetype(size) + kPreviousTagSize)
        return needUntil(m_pos + size + kPreviousTagSize);
    m_pos += size + kPreviousTagSize;
    m_phase = Phase::Tags;
    return Step::Progress;
}

bool FlvTagReader::plausibleTagAt(qsizetype offset, bool checkTime, qsizetype* need) const {
    const qsizetype have = m_buffer.size() - offset;
    *need = 0;
    if (have < 1) {
        *need = offset + 1;
        return false;
    }
    const uchar* p = at(offset);
    if (!knownTagType(p[0]))
        return false;
    if (have < kTagHeaderSize) {
        *need = offset + kTagHeaderSize;
        return false;
    }
    const quint32 size = be24(p + 1);
    if (be24(p + 8) != 0 || qsizetype(size) > kMaxTagSize)
        return false;
    if (checkTime && m_lastTimestamp >= 0) {
        const qint64 time = qint64(be24(p + 4) | (quint32(p[7]) << 24)) + m_wrapOffset;
        if (time < m_lastTimestamp - kMaxBackwardJumpMs || time > m_lastTimestamp + kMaxForwardJumpMs)
            return false;
    }
    const qsizetype end = offset + kTagHeaderSize + qsizetype(size) + kPreviousTagSize;
    if (end > m_buffer.size()) {
        *need = end;
        return false;
    }
    // The previous-tag-size behind the body must name this tag.
    return qFromBigEndian<quint32>(p + kTagHeaderSize + size) == size + kTagHeaderSize;
}

FlvTagReader::Step FlvTagReader::readTag(QList<FlvTagData>& tags) {
    if (available() == 0)
        return needUntil(m_pos + 1);
    qsizetype need = 0;
    if (*at(m_pos) == 'F') {
        // A new FLV header at a tag boundary: a stream that starts again.
        if (headerAt(m_pos, &need)) {
            m_phase = Phase::Header;
            return Step::Progress;
        }
        if (need)
            return needUntil(need);
    }
    if (!plausibleTagAt(m_pos, false, &need)) {
        if (need)
            return needUntil(need);
        ++m_losses;
        m_lossPending = true;
        m_phase = Phase::Resync;
        skipByte();
        return m_status == Status::Reading ? Step::Progress : Step::Stop;
    }
    const uchar* p = at(m_pos);
    const quint32 size = be24(p + 1);
    const qint64 timestamp = unwrapTimestamp(be24(p + 4) | (quint32(p[7]) << 24), p[7] != 0);
    // Encrypted tags (filter bit) cannot be played: they are passed over.
    if ((p[0] & 0x20) == 0) {
        tags.append(FlvTagData{quint8(p[0] & 0x1F), timestamp, m_buffer, m_pos + kTagHeaderSize, size,
                               m_lossPending});
        m_lossPending = false;
    }
    m_pos += kTagHeaderSize + size + kPreviousTagSize;
    m_skippedRun = 0;
    return Step::Progress;
}

FlvTagReader::Step FlvTagReader::resync() {
    while (available() > 0) {
        qsizetype need = 0;
        if (*at(m_pos) == 'F' && headerAt(m_pos, &need)) {
            m_phase = Phase::Header;
            return Step::Progress;
        }
        if (!need && plausibleTagAt(m_pos, true, &need)) {
            m_phase = Phase::Tags;
            return Step::Progress;
        }
        if (need)
            return needUntil(need);
        skipByte();
        if (m_status != Status::Reading)
            return Step::Stop;
    }
    return needUntil(m_pos + 1);
}
void FlvTagReader::skipByte() {
    ++m_pos;
    ++m_skipped;
    if (++m_skippedRun > kMaxSkippedRun)
        m_status = Status::Lost;
}

qint64 FlvTagReader::unwrapTimestamp(quint32 raw, bool extended) {
    qint64 time = qint64(raw) + m_wrapOffset;
    if (!extended && m_lastTimestamp >= 0 && time < m_lastTimestamp - kWrap / 2) {
        m_wrapOffset += kWrap;
        time += kWrap;
    }
    m_lastTimestamp = time;
    return time;
}
