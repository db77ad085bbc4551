/*
 * Reads both values from the current context before changing the alignment, so that scopes can
 * nest; the binding covers only the texture unit active at the time.
 */
#include "platform/video/GlUploadScope.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

GlUploadScope::GlUploadScope(int unpackAlignment) : m_gl(QOpenGLContext::currentContext()->functions()) {
    m_gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_binding);
    m_gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_alignment);
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
}

GlUploadScope::~GlUploadScope() {
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, m_alignment);
    m_gl->glBindTexture(GL_TEXTURE_2D, GLuint(m_binding));
}
