#pragma once

class QOpenGLFunctions;

// Texture uploads of the video nodes amid the scene graph's own drawing: for the scope's lifetime the
// unpack alignment is the one given, and at its end the 2D texture binding and the alignment the scene
// graph had are put back. Used on the render thread with an OpenGL context current.
class GlUploadScope {
public:
    explicit GlUploadScope(int unpackAlignment);
    ~GlUploadScope();
    GlUploadScope(const GlUploadScope&) = delete;
    GlUploadScope& operator=(const GlUploadScope&) = delete;

    QOpenGLFunctions* gl() const { return m_gl; }

private:
    QOpenGLFunctions* m_gl;
    int m_binding = 0;
    int m_alignment = 4;
};
