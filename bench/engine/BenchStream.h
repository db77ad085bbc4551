#pragma once

// The benchmark's stream: 60 seconds of 1280x720 H.264 at 25 fps (mediagen's test pattern), made once
// and kept in the temporary folder, and its video packets as libavformat reads them (for the peer);
// the same picture as fragmented MP4 pieces.

#include "platform/video/AvPointers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace benchstream {

constexpr int kSeconds = 60;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 25;

// The FLV file's path (made on first use).
QString path();
QByteArray bytes();
// The same picture as fragmented MP4 pieces, as a live channel serves them: the init piece (ftyp,
// moov), then one piece per fragment (moof, mdat). The file is made on first use and kept.
QList<QByteArray> mp4Pieces();

struct Packets {
    std::vector<AvPacketPtr> packets;
    QByteArray extradata; // the AVC decoder configuration record
};
// The video packets, read by libavformat from memory.
Packets videoPackets(const QByteArray& flv);

} // namespace benchstream
