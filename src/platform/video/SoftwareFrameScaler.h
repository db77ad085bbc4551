#pragma once

#include "platform/video/VideoFrame.h"

#include <QImage>

struct SwsContext;

// The software path of the video surface: the picture converted to RGB and scaled with smoothing by
// libswscale, straight to the size it is shown at.
class SoftwareFrameScaler {
public:
    SoftwareFrameScaler() = default;
    ~SoftwareFrameScaler();
    SoftwareFrameScaler(const SoftwareFrameScaler&) = delete;
    SoftwareFrameScaler& operator=(const SoftwareFrameScaler&) = delete;

    // A null image when the picture cannot be converted. The image shares the scaler's buffer, which
    // the next call writes again unless the image is still held.
    // Format_RGB32 and Format_RGBX8888 are made.
    QImage scale(const VideoFrame& frame, const QSize& size, QImage::Format format = QImage::Format_RGB32);

private:
    SwsContext* m_context = nullptr;
    QImage m_image;
};
