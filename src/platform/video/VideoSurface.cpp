/*
 * Draws the attached stream's current picture. Each frame signal stores the picture and asks for
 * an update, and the render pass then makes or reuses one scene graph node for it. The pass takes
 * the shader node where that can draw the picture and the converting software node elsewhere. The
 * counters are atomic because the render thread adds to them while other threads may read them.
 */
#include "platform/video/VideoSurface.h"

#include "platform/video/SoftwareVideoNode.h"
#include "platform/video/VideoStream.h"
#include "platform/video/YuvVideoNode.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <cstdio>

namespace {
// MRV_PRINT_PICTURES=1 makes every picture drawn print one line on standard error, so that a
// benchmark counts the pictures that reached the screen against the frames the window rendered.
bool printsPictures() {
    static const bool prints = qEnvironmentVariableIntValue("MRV_PRINT_PICTURES") == 1;
    return prints;
}
} // namespace

VideoSurface::VideoSurface(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setImplicitSize(320, 240);
    setSize(QSizeF(320, 240));
}

void VideoSurface::setStream(VideoStream* stream) {
    if (stream == m_stream)
        return;
    QObject::disconnect(m_frameConnection);
    m_stream = stream;
    if (stream)
        m_frameConnection = connect(stream, &VideoStream::frameChanged, this, &VideoSurface::takeStreamFrame);
    // Shows the new stream's present picture at once, or clears the surface, rather than waiting
    // for the next signal.
    takeStreamFrame();
    emit streamChanged();
}

void VideoSurface::takeStreamFrame() {
    showFrame(m_stream ? m_stream->currentFrame() : VideoFrame());
}

void VideoSurface::showFrame(const VideoFrame& frame) {
    m_frame = frame;
    m_frameChanged = true;
    update();
}

QSGNode* VideoSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QElapsedTimer cost;
    cost.start();
    // A pass may also come from a resize or another repaint; only passes with a new picture count
    // in the statistics.
    const bool changed = m_frameChanged;
    m_frameChanged = false;
    if (m_frame.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        // Reset along with the deleted node, since the path tells the next pass which type the old
        // node has.
        m_nodePath = Path::None;
        return nullptr;
    }
    QSGNode* node =
        YuvVideoNode::canDraw(window(), m_frame) ? shaderNode(old, changed) : softwareNode(old, changed);
    if (changed) {
        m_drawn.fetch_add(1);
        m_drawNanoseconds.fetch_add(cost.nsecsElapsed());
        if (printsPictures())
            std::fprintf(stderr, "video-surface: picture drawn\n");
    }
    m_lastPath.store(m_nodePath);
    return node;
}

QSGNode* VideoSurface::shaderNode(QSGNode* old, bool changed) {
    // The cast is valid only if the last pass made this kind of node. Otherwise the old node is
    // deleted, and the new one needs the picture even when it has not changed.
    auto* node = m_nodePath == Path::Shader ? static_cast<YuvVideoNode*>(old) : nullptr;
    if (!node) {
        delete old;
        node = new YuvVideoNode(window());
        m_nodePath = Path::Shader;
        changed = true;
    }
    if (changed && node->setFrame(m_frame))
        m_texturesMade.fetch_add(1);
    node->setRect(boundingRect());
    return node;
}

QSGNode* VideoSurface::softwareNode(QSGNode* old, bool changed) {
    auto* node = m_nodePath == Path::Software ? static_cast<SoftwareVideoNode*>(old) : nullptr;
    if (!node) {
        delete old;
        node = new SoftwareVideoNode(window());
        m_nodePath = Path::Software;
        changed = true;
    }
    // Converted at the size the picture is shown at, in device pixels.
    const QSize pixels = (size() * window()->effectiveDevicePixelRatio()).toSize();
    // A resize alone also converts again: 320 x 240 at a device pixel ratio of 2 needs a 640 x 480
    // image.
    if (changed || node->textureSize() != pixels) {
        const QImage image = m_scaler.scale(m_frame, pixels, node->imageFormat());
        if (!image.isNull() && node->setImage(image))
            m_texturesMade.fetch_add(1);
    }
    node->setRect(boundingRect());
    return node;
}
