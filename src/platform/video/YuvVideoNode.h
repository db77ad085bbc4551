#pragma once

#include "platform/video/VideoFrame.h"
#include "platform/video/YuvMaterial.h"

#include <QSGGeometry>
#include <QSGGeometryNode>
#include <array>

class QQuickWindow;
class QSGTexture;

// The GPU path of the video surface under OpenGL: the Y, U and V planes of a 4:2:0 picture go up
// as three single-channel textures, kept from frame to frame, and YuvMaterial's shader converts
// them while drawing. Used on the render thread with the scene graph's OpenGL context current.
class YuvVideoNode : public QSGGeometryNode {
public:
    explicit YuvVideoNode(QQuickWindow* window);
    ~YuvVideoNode() override;

    // Only OpenGL with a current context and a 4:2:0 picture take this path, and not where the GL
    // itself runs on the CPU (Mesa's llvmpipe, as on a machine without a GPU): there sampling three
    // planes per pixel costs more than libswscale converting the picture at the size it is shown at
    // (the software path). MRV_VIDEO_SHADER=1 takes this path there too (its tests, comparisons).
    static bool canDraw(QQuickWindow* window, const VideoFrame& frame);
    // Uploads this picture; true when the plane textures had to be made for it (the first, a new size).
    bool setFrame(const VideoFrame& frame);
    void setRect(const QRectF& rect);

private:
    static bool onCpuRasterizer();
    static bool shaderForced();

    struct Plane {
        unsigned int id = 0;
        QSize size;
        QSGTexture* texture = nullptr;
    };
    void makePlanes(const QSize& lumaSize);
    void releasePlanes();
    void upload(const Plane& plane, const uint8_t* data, int lineSize);

    QQuickWindow* m_window;
    QSGGeometry m_geometry;
    YuvMaterial m_material;
    std::array<Plane, 3> m_planes;
    bool m_redTextures = false;
    bool m_rowLength = false;
    QByteArray m_packed;
};
