#pragma once

#include "FilterSource.h"
#include "MediaGen.h"

#include <QString>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace mediagen {

class MemoryMuxer;

// One track of the generated media: its filter source, its encoder (libx264 or aac) and its stream
// in the muxer. `step` moves one frame from the source through the encoder into the muxer.
class StreamEncoder {
public:
    enum class Kind { Video, Audio };

    StreamEncoder() = default;
    ~StreamEncoder();
    StreamEncoder(const StreamEncoder&) = delete;
    StreamEncoder& operator=(const StreamEncoder&) = delete;

    bool open(Kind kind, const Options& options, MemoryMuxer& muxer, QString* error);
    bool done() const { return done_; }
    // Presentation time in seconds of the next frame to encode: the muxer is fed in time order.
    double nextTime() const;
    bool step(MemoryMuxer& muxer, QString* error);

private:
    bool openVideoEncoder(const Options& options, bool globalHeader, QString* error);
    bool openAudioEncoder(const Options& options, bool globalHeader, QString* error);
    bool encode(AVFrame* frame, MemoryMuxer& muxer, QString* error);

    Kind kind_ = Kind::Video;
    FilterSource source_;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int keyInterval_ = 0;
    long long framesEncoded_ = 0;
    long long nextPts_ = 0;
    bool done_ = false;
};

} // namespace mediagen
