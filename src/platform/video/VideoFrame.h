#pragma once

#include "platform/video/AvPointers.h"

#include <QSize>
#include <memory>

// A decoded picture, shared between the engine (which presents it) and the surface (which draws
// it). Copies share the same frame; the picture's buffers go back to the decoder when the last copy
// goes away.
class VideoFrame {
public:
    VideoFrame() = default;
    VideoFrame(AvFramePtr frame, qint64 ptsMs);

    bool isNull() const { return !m_frame; }
    const AVFrame* avFrame() const { return m_frame.get(); }
    QSize size() const;
    qint64 pts() const { return m_pts; }
    // Planar 8-bit 4:2:0, the layout the shader material draws.
    bool isYuv420p() const;
    // Full-range (JPEG) levels rather than studio levels.
    bool isFullRange() const;
    // BT.709 colours rather than BT.601.
    bool isBt709() const;

private:
    std::shared_ptr<const AVFrame> m_frame;
    qint64 m_pts = 0;
};
