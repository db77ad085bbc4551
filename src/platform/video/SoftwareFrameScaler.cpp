#include "platform/video/SoftwareFrameScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

SoftwareFrameScaler::~SoftwareFrameScaler() {
    sws_freeContext(m_context);
}

QImage SoftwareFrameScaler::scale(const VideoFrame& frame, const QSize& size, QImage::Format format) {
    const AVFrame* picture = frame.avFrame();
    if (!picture || size.isEmpty() || picture->width <= 0 || picture->height <= 0)
        return {};
    // AV_PIX_FMT_RGB32 is QImage's 0xAARRGGBB in native byte order; AV_PIX_FMT_RGBA the bytes R, G, B
    // and an opaque A, as OpenGL takes them. Fast bilinear: smooth enough for moving pictures at less
    // than half the cost of the exact filter (see bench/engine).
    const AVPixelFormat target = format == QImage::Format_RGBX8888 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB32;
    if (format != QImage::Format_RGBX8888)
        format = QImage::Format_RGB32;
    m_context = sws_getCachedContext(m_context, picture->width, picture->height,
                                     AVPixelFormat(picture->format), size.width(), size.height(), target,
                                     SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_context)
        return {};
    const int* coefficients = sws_getCoefficients(frame.isBt709() ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(m_context, coefficients, frame.isFullRange() ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // The last picture's buffer is written again once the texture made from it has let it go: a new
    // buffer of this size for every picture would be mapped and zeroed by the system each time.
    if (m_image.size() != size || m_image.format() != format || !m_image.isDetached())
        m_image = QImage(size, format);
    if (m_image.isNull())
        return {};
    uint8_t* planes[1] = {m_image.bits()};
    const int strides[1] = {int(m_image.bytesPerLine())};
    if (sws_scale(m_context, picture->data, picture->linesize, 0, picture->height, planes, strides) <= 0)
        return {};
    return m_image;
}
