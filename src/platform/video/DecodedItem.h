#pragma once

#include "platform/video/VideoFrame.h"

#include <QByteArray>

// What a decode worker puts out: a picture, a block of sound, or the marker that ends a drain.
struct DecodedItem {
    enum class Kind { Picture, Sound, Drained };

    Kind kind = Kind::Picture;
    // Items of an older generation were decoded before a flush and are thrown away.
    quint32 generation = 0;
    qint64 pts = 0;      // milliseconds
    qint64 duration = 0; // milliseconds (sound)
    VideoFrame picture;
    QByteArray pcm; // interleaved 16-bit samples in the worker's output format
};
