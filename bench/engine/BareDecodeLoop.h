#pragma once

#include "BenchStream.h"

#include <functional>

// The peer of the engine's decode path: libavcodec's H.264 decoder fed the packets in a plain loop,
// with the same threading the engine's video worker uses. Answers the number of frames decoded.
class BareDecodeLoop {
public:
    using FrameSink = std::function<void(const AVFrame*)>;
    static int run(const benchstream::Packets& packets, const FrameSink& sink = {});
};
