/*
 * Opens an H.264 decoder from the stream's extradata, then alternates between sending one packet
 * and taking out every frame that is ready, counting each and lending it to the sink.
 */
#include "BareDecodeLoop.h"

#include "platform/video/DecodeWorker.h"

#include <cstring>

int BareDecodeLoop::run(const benchstream::Packets& input, const FrameSink& sink) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AvCodecContextPtr context(avcodec_alloc_context3(codec));
    // The context frees this buffer itself, so it must come from libavutil's allocator.
    context->extradata =
        static_cast<uint8_t*>(av_mallocz(input.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, input.extradata.constData(), input.extradata.size());
    context->extradata_size = int(input.extradata.size());
    context->thread_count = DecodeWorker::videoDecoderThreads();
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return 0;
    AvFramePtr frame(av_frame_alloc());
    int frames = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
            ++frames;
            if (sink)
                sink(frame.get());
            // The one frame is reused: a sink that keeps a picture needs its own reference.
            av_frame_unref(frame.get());
        }
    };
    for (const AvPacketPtr& packet : input.packets) {
        avcodec_send_packet(context.get(), packet.get());
        receive();
    }
    // A null packet flushes out the frames still held for reordering or threading.
    avcodec_send_packet(context.get(), nullptr);
    receive();
    return frames;
}
