/*
 * Finds where a movie fragment stores its sequence number and decode times, and overwrites those
 * fields in a copy. find walks the box tree once and records offsets from the fragment's start;
 * write adds the copy's position to them, so the copy must have the same layout as the fragment
 * that was searched.
 */
#include "content/FragmentStamps.h"

#include <QtEndian>

namespace {
struct Child {
    qsizetype start = 0;
    qsizetype size = 0;
    QByteArray type;
};

// The boxes between from and to of bytes; a box that runs past `to` ends the list.
QList<Child> childrenOf(const QByteArray& bytes, qsizetype from, qsizetype to) {
    QList<Child> children;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    while (to - from >= 8) {
        const qsizetype size = qFromBigEndian<quint32>(data + from);
        // A size below 8 cannot cover the box's own header, and accepting 0 would keep the loop on
        // the same spot for ever.
        if (size < 8 || size > to - from)
            break;
        children.append(Child{from, size, bytes.mid(from + 4, 4)});
        from += size;
    }
    return children;
}
} // namespace

FragmentStamps FragmentStamps::find(const QByteArray& fragment) {
    FragmentStamps stamps;
    const auto top = childrenOf(fragment, 0, fragment.size());
    if (top.isEmpty() || top.first().type != "moof")
        return stamps;
    const auto* data = reinterpret_cast<const uchar*>(fragment.constData());
    const Child& moof = top.first();
    for (const Child& child : childrenOf(fragment, moof.start + 8, moof.start + moof.size)) {
        // The value follows 8 bytes of box header and 4 of version and flags, hence offset 12 and
        // at least 16 bytes.
        if (child.type == "mfhd" && child.size >= 16)
            stamps.sequenceOffset = child.start + 12;
        if (child.type != "traf")
            continue;
        DecodeTime time;
        bool found = false;
        for (const Child& box : childrenOf(fragment, child.start + 8, child.start + child.size)) {
            if (box.type == "tfhd" && box.size >= 16)
                time.trackId = qFromBigEndian<quint32>(data + box.start + 12);
            if (box.type == "tfdt" && box.size >= 16) {
                // A 64-bit value ends at byte 20, so the size test keeps the read inside the box.
                time.wide = data[box.start + 8] == 1 && box.size >= 20;
                time.offset = box.start + 12;
                time.value = time.wide ? qFromBigEndian<quint64>(data + time.offset)
                                       : qFromBigEndian<quint32>(data + time.offset);
                found = true;
            }
        }
        // A track fragment without a tfdt adds no entry. The values passed to write are matched by
        // position in this list, so they must follow it and not the count of traf boxes.
        if (found)
            stamps.decodeTimes.append(time);
    }
    return stamps;
}

void FragmentStamps::write(QByteArray& bytes, qsizetype at, quint32 sequence,
                           const QList<quint64>& decodeTimeValues) const {
    auto* data = reinterpret_cast<uchar*>(bytes.data()) + at;
    if (sequenceOffset >= 0)
        qToBigEndian<quint32>(sequence, data + sequenceOffset);
    for (qsizetype i = 0; i < decodeTimes.size() && i < decodeTimeValues.size(); ++i) {
        const DecodeTime& time = decodeTimes[i];
        if (time.wide)
            qToBigEndian<quint64>(decodeTimeValues[i], data + time.offset);
        else
            qToBigEndian<quint32>(quint32(decodeTimeValues[i]), data + time.offset);
    }
}
