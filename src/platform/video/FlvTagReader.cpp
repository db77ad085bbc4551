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
    m_phase = phase;
    m_status = Status::Reading;
    m_losses = 0;
    m_skipped = 0;
    m_skippedRun = 0;
    m_lossPending = false;
    m_lastTimestamp = -1;
    m_wrapOffset = 0;
}

FlvTagReader::Status FlvTagReader::feed(const QByteArray& bytes, QList<FlvTagData>& tags) {
    if (m_status != Status::Reading)
        return m_status;
    // Nothing pending: the appended bytes are read where they are (a shared copy).
    if (m_buffer.isEmpty())
        m_buffer = bytes;
    else {
        m_buffer.append(bytes);
        m_copied += bytes.size();
    }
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
    // Keep only what is not read yet. The read part is dropped once it is the larger half: dropping it
    // on every append would copy a long wait for one big tag (or a long run of garbage) each time.
    if (m_pos >= m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    } else if (m_pos > m_buffer.size() / 2) {
        m_buffer = m_buffer.mid(m_pos);
        m_copied += m_buffer.size();
        m_pos = 0;
    }
    return m_status;
}

bool FlvTagReader::headerAt(qsizetype offset, bool* needMore) const {
    static const char magic[] = {'F', 'L', 'V', 1};
    const qsizetype have = m_buffer.size() - offset;
    const qsizetype compared = qMin<qsizetype>(have, sizeof magic);
    *needMore = false;
    if (std::memcmp(at(offset), magic, compared) != 0)
        return false;
    if (have < kFileHeaderSize) {
        *needMore = true;
        return false;
    }
    const quint32 size = qFromBigEndian<quint32>(at(offset + 5));
    return size >= kFileHeaderSize && size <= kMaxFileHeaderSize;
}

FlvTagReader::Step FlvTagReader::readHeader() {
    bool needMore = false;
    if (!headerAt(m_pos, &needMore)) {
        if (needMore)
            return Step::NeedMore;
        m_status = Status::NotFlv;
        return Step::Stop;
    }
    // The audio and video flags are not trusted: writers leave the audio bit off although audio follows.
    const quint32 size = qFromBigEndian<quint32>(at(m_pos + 5));
    if (available() < qsizetype(size) + kPreviousTagSize)
        return Step::NeedMore;
    m_pos += size + kPreviousTagSize;
    m_phase = Phase::Tags;
    return Step::Progress;
}

bool FlvTagReader::plausibleTagAt(qsizetype offset, bool checkTime, bool* needMore) const {
    const qsizetype have = m_buffer.size() - offset;
    *needMore = false;
    if (have < 1 || (knownTagType(*at(offset)) && have < kTagHeaderSize)) {
        *needMore = true;
        return false;
    }
    const uchar* p = at(offset);
    if (!knownTagType(p[0]))
        return false;
    const quint32 size = be24(p + 1);
    if (be24(p + 8) != 0 || qsizetype(size) > kMaxTagSize)
        return false;
    if (checkTime && m_lastTimestamp >= 0) {
        const qint64 time = qint64(be24(p + 4) | (quint32(p[7]) << 24)) + m_wrapOffset;
        if (time < m_lastTimestamp - kMaxBackwardJumpMs || time > m_lastTimestamp + kMaxForwardJumpMs)
            return false;
    }
    if (have < kTagHeaderSize + qsizetype(size) + kPreviousTagSize) {
        *needMore = true;
        return false;
    }
    // The previous-tag-size behind the body must name this tag.
    return qFromBigEndian<quint32>(p + kTagHeaderSize + size) == size + kTagHeaderSize;
}

FlvTagReader::Step FlvTagReader::readTag(QList<FlvTagData>& tags) {
    if (available() == 0)
        return Step::NeedMore;
    if (*at(m_pos) == 'F') {
        // A new FLV header at a tag boundary: a stream that starts again.
        bool needMore = false;
        if (headerAt(m_pos, &needMore)) {
            m_phase = Phase::Header;
            return Step::Progress;
        }
        if (needMore)
            return Step::NeedMore;
    }
    bool needMore = false;
    if (!plausibleTagAt(m_pos, false, &needMore)) {
        if (needMore)
            return Step::NeedMore;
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
        tags.append(FlvTagData{quint8(p[0] & 0x1F), timestamp,
                               QByteArray(m_buffer.constData() + m_pos + kTagHeaderSize, size),
                               m_lossPending});
        m_lossPending = false;
        m_copied += size;
    }
    m_pos += kTagHeaderSize + size + kPreviousTagSize;
    m_skippedRun = 0;
    return Step::Progress;
}

FlvTagReader::Step FlvTagReader::resync() {
    while (available() > 0) {
        bool needMore = false;
        if (*at(m_pos) == 'F' && headerAt(m_pos, &needMore)) {
            m_phase = Phase::Header;
            return Step::Progress;
        }
        if (!needMore && plausibleTagAt(m_pos, true, &needMore)) {
            m_phase = Phase::Tags;
            return Step::Progress;
        }
        if (needMore)
            return Step::NeedMore;
        skipByte();
        if (m_status != Status::Reading)
            return Step::Stop;
    }
    return Step::NeedMore;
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
