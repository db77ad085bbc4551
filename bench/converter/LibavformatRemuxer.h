#pragma once

#include <QByteArray>
#include <QList>

// The peer of the converter benchmark: libavformat's MP4 demuxer reading the pieces in order from
// memory, and its FLV muxer writing into memory, packet by packet, without decoding.
class LibavformatRemuxer {
public:
    // The FLV bytes, or an empty array on a failure.
    static QByteArray remux(const QList<QByteArray>& pieces);
};
