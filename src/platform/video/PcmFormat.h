#pragma once

#include <QtGlobal>

// Interleaved signed 16-bit sound, as the engine hands it to the sound device.
struct PcmFormat {
    int sampleRate = 48000;
    int channels = 2;

    int bytesPerFrame() const { return channels * 2; }
    qint64 bytesPerSecond() const { return qint64(sampleRate) * bytesPerFrame(); }
    bool operator==(const PcmFormat&) const = default;
};
