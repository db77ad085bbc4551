#pragma once

#include <QByteArray>
#include <QtGlobal>

// What one FLV tag carries for a decoder: a codec configuration (AVC decoder configuration record,
// AAC audio specific config) or a coded sample. The payload is `length` bytes of the tag's buffer from
// `offset` on, so that it is not copied on its way to the decoder.
struct ElementaryUnit {
    enum class Kind { Nothing, AudioConfig, VideoConfig, AudioSample, VideoSample };

    Kind kind = Kind::Nothing;
    QByteArray buffer;
    qsizetype offset = 0;
    qsizetype length = 0;
    qint64 dts = 0; // milliseconds
    qint64 pts = 0;
    bool key = false;

    qsizetype size() const { return length; }
    const uchar* data() const { return reinterpret_cast<const uchar*>(buffer.constData()) + offset; }
    QByteArray payload() const { return buffer.mid(offset, length); }
    bool isConfig() const { return kind == Kind::AudioConfig || kind == Kind::VideoConfig; }
    bool isVideo() const { return kind == Kind::VideoConfig || kind == Kind::VideoSample; }
};
