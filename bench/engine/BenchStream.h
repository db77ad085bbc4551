#pragma once

// The benchmark's stream: 60 seconds of 1280x720 H.264 at 25 fps (mediagen's test pattern), made once
// and kept in the temporary folder, and its video packets as libavformat reads them (for the peer).

#include "platform/video/AvPointers.h"

#include <QByteArray>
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

struct Packets {
    std::vector<AvPacketPtr> packets;
    QByteArray extradata; // the AVC decoder configuration record
};
// The video packets, read by libavformat from memory.
Packets videoPackets(const QByteArray& flv);

} // namespace benchstream
