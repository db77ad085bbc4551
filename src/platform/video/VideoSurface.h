#pragma once

#include "platform/video/SoftwareFrameScaler.h"
#include "platform/video/VideoFrame.h"

#include <QPointer>
#include <QQuickItem>
#include <atomic>

class VideoStream;

// The Qt Quick item that shows a stream's current picture, scaled with smoothing to the item. Where
// the scene graph renders with OpenGL the YUV planes go up as textures and a shader converts them;
// under the software renderer (the offscreen platform) libswscale converts the picture at the item's
// size. It is created at 320 x 240; its owner sizes and places it.
class VideoSurface : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(VideoStream* stream READ stream WRITE setStream NOTIFY streamChanged)
public:
    enum class Path { None, Shader, Software };

    explicit VideoSurface(QQuickItem* parent = nullptr);

    VideoStream* stream() const { return m_stream; }
    // Shows this stream's pictures (nullptr: none, the surface is cleared).
    void setStream(VideoStream* stream);
    // Shows this picture until the next one; the attached stream calls it for each picture it shows.
    void showFrame(const VideoFrame& frame);

    // How the last picture was drawn, and what drawing pictures has cost on the render thread.
    Path lastPath() const { return m_lastPath.load(); }
    qint64 picturesDrawn() const { return m_drawn.load(); }
    qint64 drawNanoseconds() const { return m_drawNanoseconds.load(); }
    // How many times the picture's textures were made: once per path and picture size where the
    // textures are written in place (OpenGL), once per picture elsewhere.
    qint64 texturesMade() const { return m_texturesMade.load(); }

signals:
    void streamChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void takeStreamFrame();
    QSGNode* shaderNode(QSGNode* old, bool changed);
    QSGNode* softwareNode(QSGNode* old, bool changed);

    QPointer<VideoStream> m_stream;
    QMetaObject::Connection m_frameConnection;
    // Written on the GUI thread; read by updatePaintNode while the GUI thread waits.
    VideoFrame m_frame;
    bool m_frameChanged = false;
    // Render thread only.
    Path m_nodePath = Path::None;
    SoftwareFrameScaler m_scaler;
    std::atomic<Path> m_lastPath{Path::None};
    std::atomic<qint64> m_drawn{0};
    std::atomic<qint64> m_drawNanoseconds{0};
    std::atomic<qint64> m_texturesMade{0};
};
