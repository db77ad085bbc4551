/*
 * Holds a decoded AVFrame in shared ownership and answers what drawing needs to know of its layout
 * and colours, with an empty size or false for a null frame.
 */
#include "platform/video/VideoFrame.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

VideoFrame::VideoFrame(AvFramePtr frame, qint64 ptsMs)
    : m_frame(frame.release(),
              [](const AVFrame* f) {
                  // av_frame_free wants the address of a mutable pointer, so the const is cast
                  // away on a local copy.
                  AVFrame* owned = const_cast<AVFrame*>(f);
                  av_frame_free(&owned);
              }),
      m_pts(ptsMs) {}

QSize VideoFrame::size() const {
    return m_frame ? QSize(m_frame->width, m_frame->height) : QSize();
}

bool VideoFrame::isYuv420p() const {
    return m_frame && (m_frame->format == AV_PIX_FMT_YUV420P || m_frame->format == AV_PIX_FMT_YUVJ420P);
}

bool VideoFrame::isFullRange() const {
    // YUVJ420P implies full range by its format alone, whatever color_range says.
    return m_frame && (m_frame->color_range == AVCOL_RANGE_JPEG || m_frame->format == AV_PIX_FMT_YUVJ420P);
}

bool VideoFrame::isBt709() const {
    if (!m_frame)
        return false;
    if (m_frame->colorspace == AVCOL_SPC_BT709)
        return true;
    if (m_frame->colorspace == AVCOL_SPC_UNSPECIFIED)
        // Untagged streams: HD sizes are BT.709 by convention, smaller ones BT.601.
        return m_frame->height >= 720;
    return false;
}
