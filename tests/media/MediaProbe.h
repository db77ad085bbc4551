#pragma once

#include <QByteArray>
#include <QStringList>

// Reads a media file held in memory with libavformat and decodes every packet with libavcodec: the
// referee for the FLV the converter writes. Every error FFmpeg logs is collected.
struct MediaProbe {
    QString formatName;
    int videoFrames = 0;
    int audioFrames = 0;
    int videoPackets = 0;
    int audioPackets = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    bool timestampsNonDecreasing = true;
    qint64 lastVideoMs = -1;
    qint64 lastAudioMs = -1;
    QStringList errors;

    static MediaProbe read(const QByteArray& bytes, const char* formatName = nullptr);
};
