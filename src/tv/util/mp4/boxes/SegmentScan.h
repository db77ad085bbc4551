#pragma once

#include "tv/util/ByteBuffer.h"

#include <QHash>
#include <vector>

// What one top-level read of a buffer (SegmentParser::parse or searchBox) learns and spends, so that
// its work grows with the buffer's size and not with the number of boxes in it:
// - the searches of a sample entry for its configuration box ("avcC", "esds") run to the end of the
//   whole buffer; a second search of the same type indexes the buffer once, and every later search is
//   answered from the index;
// - the walks over children, sample entries and run samples spend steps from a budget of twice the
//   buffer's size: a child is not held to its parent's end, so nested boxes that reach past their
//   parents could otherwise walk (and keep) the same bytes again and again. A real piece spends less
//   than one step a byte: a child header covers 8 bytes of its parent, a sample at least 4 of its run.
// One is active at a time, for the buffer it was made with; outside one, searches scan as they go and
// walks are not counted.
class SegmentScan {
public:
    explicit SegmentScan(const ByteBuffer& buffer);
    ~SegmentScan();
    SegmentScan(const SegmentScan&) = delete;
    SegmentScan& operator=(const SegmentScan&) = delete;

    // Where the search for the type's four letters, from `from` on, finds them: the first letter's
    // position, or -1. The search's own rule holds: after a first letter whose three others do not
    // follow, it goes on behind those three.
    static qint64 find(const ByteBuffer& buffer, qint64 from, quint32 type);
    // Spends steps of the walks; fails once more have been spent than the buffer's size allows.
    static void spend(qint64 steps);

private:
    struct Index {
        int searches = 0;
        std::vector<qint32> candidates; // positions of the first letter, ascending
        std::vector<qint32> results;    // where a search that meets that candidate ends, or -1
    };
    static qint64 scan(const uchar* bytes, qint64 length, qint64 from, quint32 type);
    void build(Index& index, quint32 type) const;
    bool serves(const ByteBuffer& buffer) const;

    static thread_local SegmentScan* s_active;
    SegmentScan* m_previous;
    const uchar* m_bytes;
    qint64 m_length;
    qint64 m_stepsLeft;
    QHash<quint32, Index> m_indexes;
};
