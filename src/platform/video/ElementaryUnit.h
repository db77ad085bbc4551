#pragma once

#include <QByteArray>
#include <QtGlobal>

// What one FLV tag carries for a decoder: a codec configuration (AVC decoder configuration record,
// AAC audio specific config) or a coded sample. The payload is the tag body from `offset` on, so that
// it is not copied again on its way to the decoder.
struct ElementaryUnit {
    enum class Kind { Nothing, AudioConfig, VideoConfig, AudioSample, VideoSample };

    Kind kind = Kind::Nothing;
    QByteArray body;
    qsizetype offset = 0;
    qint64 dts = 0; // milliseconds
    qint64 pts = 0;
    bool key = false;

    qsizetype size() const { return body.size() - offset; }
    const uchar* data() const { return reinterpret_cast<const uchar*>(body.constData()) + offset; }
    QByteArray payload() const { return body.mid(offset); }
    bool isConfig() const { return kind == Kind::AudioConfig || kind == Kind::VideoConfig; }
    bool isVideo() const { return kind == Kind::VideoConfig || kind == Kind::VideoSample; }
};
