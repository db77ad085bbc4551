#pragma once

#include <QImage>
#include <QSGNode>

class QQuickWindow;
class QSGImageNode;
class QSGTexture;

// The software path of the video surface on the scene graph: the picture libswscale converted at the
// size it is shown at, drawn pixel for pixel. Under OpenGL it is one RGBA texture written in place while
// the size stays: a new texture for every picture is new memory that the GL maps and clears each time,
// which a GL rasterising on the CPU pays for in page faults. Under the software renderer the texture
// is made from each image, which there only refers to the image's pixels. Used on the render thread.
class SoftwareVideoNode : public QSGNode {
public:
    explicit SoftwareVideoNode(QQuickWindow* window);
    ~SoftwareVideoNode() override;
    SoftwareVideoNode(const SoftwareVideoNode&) = delete;
    SoftwareVideoNode& operator=(const SoftwareVideoNode&) = delete;

    // The pixel format the pictures should come in: bytes in the order OpenGL takes them, or what the
    // software renderer draws without converting.
    QImage::Format imageFormat() const;
    // Shows this picture; true when a new texture had to be made for it (the first, a new size).
    bool setImage(const QImage& image);
    void setRect(const QRectF& rect);
    QSize textureSize() const;

private:
    bool onOpenGL() const;
    static bool takesBgra();
    unsigned int pixelFormat() const;
    void makeGlTexture(const QSize& size);
    void writeGlTexture(const QImage& image);
    void releaseGlTexture();

    QQuickWindow* m_window;
    QSGImageNode* m_image;
    const bool m_gl;
    const bool m_bgra;
    unsigned int m_textureId = 0;
    QSGTexture* m_glTexture = nullptr;
};
