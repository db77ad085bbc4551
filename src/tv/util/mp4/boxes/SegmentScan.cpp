#include "tv/util/mp4/boxes/SegmentScan.h"

#include "tv/util/MediaError.h"

#include <algorithm>
#include <cstring>
#include <limits>

thread_local SegmentScan* SegmentScan::s_active = nullptr;

SegmentScan::SegmentScan(const ByteBuffer& buffer)
    : m_previous(s_active), m_bytes(buffer.data()), m_length(buffer.length()),
      m_stepsLeft(2 * (buffer.length() + 64)) {
    s_active = this;
}

SegmentScan::~SegmentScan() {
    s_active = m_previous;
}

bool SegmentScan::serves(const ByteBuffer& buffer) const {
    return buffer.data() == m_bytes && buffer.length() == m_length &&
           m_length < std::numeric_limits<qint32>::max();
}

void SegmentScan::spend(qint64 steps) {
    if (!s_active)
        return;
    s_active->m_stepsLeft -= steps;
    if (s_active->m_stepsLeft < 0)
        throw MediaError(QStringLiteral("More boxes and samples than a piece of %1 bytes can hold")
                             .arg(s_active->m_length));
}

qint64 SegmentScan::find(const ByteBuffer& buffer, qint64 from, quint32 type) {
    SegmentScan* active = s_active;
    if (!active || !active->serves(buffer))
        return scan(buffer.data(), buffer.length(), from, type);
    Index& index = active->m_indexes[type];
    // One search costs no more than the index would; from the second on, the index answers.
    if (++index.searches == 1)
        return scan(buffer.data(), buffer.length(), from, type);
    if (index.searches == 2)
        active->build(index, type);
    const auto next = std::lower_bound(index.candidates.begin(), index.candidates.end(), qint32(from));
    return next == index.candidates.end() ? -1 : index.results[size_t(next - index.candidates.begin())];
}

qint64 SegmentScan::scan(const uchar* bytes, qint64 length, qint64 from, quint32 type) {
    const uchar first = uchar(type >> 24);
    const uchar rest[3] = {uchar(type >> 16), uchar(type >> 8), uchar(type)};
    qint64 at = qMax<qint64>(from, 0);
    while (at < length) {
        const void* found = std::memchr(bytes + at, first, size_t(length - at));
        if (!found)
            return -1;
        const qint64 candidate = static_cast<const uchar*>(found) - bytes;
        if (length - candidate - 1 < 3)
            return -1;
        if (std::memcmp(bytes + candidate + 1, rest, 3) == 0)
            return candidate;
        at = candidate + 4; // after a mismatch the search goes on behind the three letters it compared
    }
    return -1;
}

// From the end backwards: a candidate's search ends at itself when its letters follow, else where the
// search from the first candidate at least four bytes on ends.
void SegmentScan::build(Index& index, quint32 type) const {
    const uchar first = uchar(type >> 24);
    const uchar rest[3] = {uchar(type >> 16), uchar(type >> 8), uchar(type)};
    std::vector<qint32> positions;
    std::vector<qint32> results;
    for (qint64 at = m_length - 1; at >= 0; --at) {
        if (m_bytes[at] != first)
            continue;
        qint32 result = -1;
        if (m_length - at - 1 >= 3 && std::memcmp(m_bytes + at + 1, rest, 3) == 0) {
            result = qint32(at);
        } else if (m_length - at - 1 >= 3) {
            // The candidates pushed last are the nearest ones behind this one; at most three lie
            // within the letters compared.
            for (size_t back = positions.size(); back > 0 && back + 4 > positions.size(); --back)
                if (positions[back - 1] >= at + 4) {
                    result = results[back - 1];
                    break;
                }
        }
        positions.push_back(qint32(at));
        results.push_back(result);
    }
    std::reverse(positions.begin(), positions.end());
    std::reverse(results.begin(), results.end());
    index.candidates = std::move(positions);
    index.results = std::move(results);
}
