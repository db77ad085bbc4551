/*
 * Draws a 4:2:0 picture as one rectangle textured from three planes. setFrame makes the textures
 * when the luma size changes, writes the planes into them and gives the material its colour
 * matrix; setRect moves only the vertices. canDraw must have returned true before a node is made,
 * since the constructor and the uploads use the current GL context without testing for one.
 */
#include "platform/video/YuvVideoNode.h"

#include "platform/video/GlUploadScope.h"
#include "platform/video/YuvColorMatrix.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <qsgtexture_platform.h>

#include <cstring>

#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {
QOpenGLFunctions* gl() {
    return QOpenGLContext::currentContext()->functions();
}
} // namespace

YuvVideoNode::YuvVideoNode(QQuickWindow* window)
    : m_window(window), m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
    // Both are members, and the node is not flagged as owning them, so the scene graph does not
    // delete them.
    setGeometry(&m_geometry);
    setMaterial(&m_material);
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    const int major = context->format().majorVersion();
    // Single-channel R8 textures where the API has them (GL 3 / ES 3), luminance ones otherwise.
    m_redTextures = major >= 3;
    // Separate from m_redTextures: desktop GL 2.1 uploads luminance but has the row length, while
    // ES 2 has neither.
    m_rowLength = !context->isOpenGLES() || major >= 3;
}

YuvVideoNode::~YuvVideoNode() {
    releasePlanes();
}

bool YuvVideoNode::canDraw(QQuickWindow* window, const VideoFrame& frame) {
    // The order matters: onCpuRasterizer calls GL, so the context test has to come before it.
    return frame.isYuv420p() && window &&
           window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL &&
           QOpenGLContext::currentContext() != nullptr && (!onCpuRasterizer() || shaderForced());
}

bool YuvVideoNode::onCpuRasterizer() {
    const auto* renderer = reinterpret_cast<const char*>(gl()->glGetString(GL_RENDERER));
    if (!renderer)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "SWR"})
        if (std::strstr(renderer, name))
            return true;
    return false;
}

bool YuvVideoNode::shaderForced() {
    // Read once per process; a later change of the variable has no effect.
    static const bool forced = qEnvironmentVariableIntValue("MRV_VIDEO_SHADER") == 1;
    return forced;
}

void YuvVideoNode::releasePlanes() {
    for (Plane& plane : m_planes) {
        // The QSGTexture only wraps the GL name and does not own it, so the name is deleted
        // separately.
        delete plane.texture;
        if (plane.id && QOpenGLContext::currentContext())
            gl()->glDeleteTextures(1, &plane.id);
        plane = Plane{};
    }
}

void YuvVideoNode::makePlanes(const QSize& lumaSize) {
    releasePlanes();
    // Odd sizes round up, so the last column and row keep their chroma: 853x481 gives 427x241.
    const QSize chromaSize((lumaSize.width() + 1) / 2, (lumaSize.height() + 1) / 2);
    QOpenGLFunctions* f = gl();
    GLint previous = 0;
    // The caller's texture binding is put back after the loop.
    f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    for (int i = 0; i < 3; ++i) {
        Plane& plane = m_planes[i];
        plane.size = i == 0 ? lumaSize : chromaSize;
        f->glGenTextures(1, &plane.id);
        f->glBindTexture(GL_TEXTURE_2D, plane.id);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        const GLenum format = m_redTextures ? GL_RED : GL_LUMINANCE;
        // Null data only allocates the storage; upload fills it.
        f->glTexImage2D(GL_TEXTURE_2D, 0, m_redTextures ? GL_R8 : GL_LUMINANCE, plane.size.width(),
                        plane.size.height(), 0, format, GL_UNSIGNED_BYTE, nullptr);
        plane.texture = QNativeInterface::QSGOpenGLTexture::fromNative(plane.id, m_window, plane.size);
        plane.texture->setFiltering(QSGTexture::Linear);
        plane.texture->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        plane.texture->setVerticalWrapMode(QSGTexture::ClampToEdge);
    }
    f->glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // releasePlanes deleted the earlier textures, so the material needs the new pointers before
    // the next draw.
    m_material.setPlanes(m_planes[0].texture, m_planes[1].texture, m_planes[2].texture);
}

void YuvVideoNode::upload(const Plane& plane, const uint8_t* data, int lineSize) {
    QOpenGLFunctions* f = gl();
    const int width = plane.size.width();
    const int height = plane.size.height();
    if (!m_rowLength && lineSize != width) {
        // Without GL_UNPACK_ROW_LENGTH the rows are packed first.
        m_packed.resize(qsizetype(width) * height);
        // With width 427 and lineSize 448, row 1 is read at byte 448 and written at 427, which
        // drops the padding.
        for (int row = 0; row < height; ++row)
            std::memcpy(m_packed.data() + qsizetype(row) * width, data + qsizetype(row) * lineSize, width);
        data = reinterpret_cast<const uint8_t*>(m_packed.constData());
        lineSize = width;
    }
    f->glBindTexture(GL_TEXTURE_2D, plane.id);
    // GL counts this in pixels; with one byte per pixel, lineSize fits unchanged.
    if (m_rowLength)
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, lineSize);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, m_redTextures ? GL_RED : GL_LUMINANCE,
                       GL_UNSIGNED_BYTE, data);
}

bool YuvVideoNode::setFrame(const VideoFrame& frame) {
    const AVFrame* picture = frame.avFrame();
    // A new Plane has an invalid QSize, so the first picture always differs.
    const bool made = m_planes[0].size != frame.size();
    if (made)
        makePlanes(frame.size());
    {
        const GlUploadScope scope(1);
        for (int i = 0; i < 3; ++i)
            upload(m_planes[i], picture->data[i], picture->linesize[i]);
        // The row length is context state: left set, it would skew later uploads by other code.
        if (m_rowLength)
            scope.gl()->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    m_material.setColorMatrix(YuvColorMatrix::make(frame.isBt709(), frame.isFullRange()));
    // The texture pointers stay the same between pictures, so the scene graph has to be told to
    // redraw.
    markDirty(DirtyMaterial);
    return made;
}

void YuvVideoNode::setRect(const QRectF& rect) {
    QSGGeometry::updateTexturedRectGeometry(&m_geometry, rect, QRectF(0, 0, 1, 1));
    markDirty(DirtyGeometry);
}
