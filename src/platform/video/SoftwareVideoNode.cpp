#include "platform/video/SoftwareVideoNode.h"

#include "platform/video/GlUploadScope.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <qsgtexture_platform.h>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_RGBA8
#define GL_RGBA8 0x8058
#endif

namespace {
QOpenGLFunctions* gl() {
    return QOpenGLContext::currentContext()->functions();
}
} // namespace

SoftwareVideoNode::SoftwareVideoNode(QQuickWindow* window)
    : m_window(window), m_image(window->createImageNode()), m_gl(onOpenGL()), m_bgra(m_gl && takesBgra()) {
    // The texture stays this node's own: under OpenGL it outlives the pictures written into it.
    m_image->setOwnsTexture(!m_gl);
    // Converted at the size it is drawn at, pixel for pixel: nearest sampling shows the same picture as
    // linear and is far cheaper where the GL rasterises on the CPU.
    m_image->setFiltering(QSGTexture::Nearest);
    appendChildNode(m_image);
}

SoftwareVideoNode::~SoftwareVideoNode() {
    // The image node first, while the texture it draws still exists.
    removeChildNode(m_image);
    delete m_image;
    releaseGlTexture();
}

bool SoftwareVideoNode::onOpenGL() const {
    return m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL &&
           QOpenGLContext::currentContext() != nullptr;
}

// Desktop OpenGL, and OpenGL ES with the extension, take QImage's own 32-bit pixels (B, G, R, A in
// memory) as they are; a GL rasterising on the CPU keeps its textures in that order, so that the upload
// is a copy where R, G, B, A bytes would be swapped pixel by pixel.
bool SoftwareVideoNode::takesBgra() {
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    return !context->isOpenGLES() || context->hasExtension("GL_EXT_texture_format_BGRA8888");
}

QImage::Format SoftwareVideoNode::imageFormat() const {
    return m_gl && !m_bgra ? QImage::Format_RGBX8888 : QImage::Format_RGB32;
}

bool SoftwareVideoNode::setImage(const QImage& image) {
    if (!m_gl) {
        m_image->setTexture(m_window->createTextureFromImage(image));
        return true;
    }
    const bool made = !m_glTexture || m_glTexture->textureSize() != image.size();
    if (made)
        makeGlTexture(image.size());
    writeGlTexture(image);
    // The same texture with new contents: the material is drawn again.
    m_image->markDirty(QSGNode::DirtyMaterial);
    return made;
}

void SoftwareVideoNode::setRect(const QRectF& rect) {
    m_image->setRect(rect);
}

QSize SoftwareVideoNode::textureSize() const {
    return m_image->texture() ? m_image->texture()->textureSize() : QSize();
}

unsigned int SoftwareVideoNode::pixelFormat() const {
    return m_bgra ? GL_BGRA_EXT : GL_RGBA;
}

void SoftwareVideoNode::makeGlTexture(const QSize& size) {
    // The image node lets go of the old texture before it is deleted.
    QSGTexture* old = m_glTexture;
    QOpenGLFunctions* f = gl();
    GLint previous = 0;
    f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint id = 0;
    f->glGenTextures(1, &id);
    f->glBindTexture(GL_TEXTURE_2D, id);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const bool es = QOpenGLContext::currentContext()->isOpenGLES();
    const GLint internal = m_bgra && es ? GL_BGRA_EXT : es ? GL_RGBA : GL_RGBA8;
    f->glTexImage2D(GL_TEXTURE_2D, 0, internal, size.width(), size.height(), 0, pixelFormat(),
                    GL_UNSIGNED_BYTE, nullptr);
    f->glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    m_glTexture = QNativeInterface::QSGOpenGLTexture::fromNative(id, m_window, size);
    m_glTexture->setFiltering(QSGTexture::Nearest);
    m_glTexture->setHorizontalWrapMode(QSGTexture::ClampToEdge);
    m_glTexture->setVerticalWrapMode(QSGTexture::ClampToEdge);
    m_image->setTexture(m_glTexture);
    delete old;
    if (m_textureId)
        f->glDeleteTextures(1, &m_textureId);
    m_textureId = id;
}

void SoftwareVideoNode::writeGlTexture(const QImage& image) {
    // Four bytes a pixel: every row starts on a four-byte boundary, with no padding between rows.
    const GlUploadScope scope(4);
    scope.gl()->glBindTexture(GL_TEXTURE_2D, m_textureId);
    scope.gl()->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), pixelFormat(),
                                GL_UNSIGNED_BYTE, image.constBits());
}

void SoftwareVideoNode::releaseGlTexture() {
    delete m_glTexture;
    m_glTexture = nullptr;
    if (m_textureId && QOpenGLContext::currentContext())
        gl()->glDeleteTextures(1, &m_textureId);
    m_textureId = 0;
}
