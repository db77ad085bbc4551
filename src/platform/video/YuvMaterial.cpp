/*
 * Describes a YUV picture to the scene graph as an opaque material that can be compared with
 * others of its type.
 */
#include "platform/video/YuvMaterial.h"

#include "platform/video/YuvMaterialShader.h"

YuvMaterial::YuvMaterial() {
    setFlag(Blending, false);
}

QSGMaterialType* YuvMaterial::type() const {
    // The address of this static is what identifies the type.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader* YuvMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new YuvMaterialShader;
}

int YuvMaterial::compare(const QSGMaterial* other) const {
    const auto* that = static_cast<const YuvMaterial*>(other);
    for (int i = 0; i < 3; ++i)
        if (m_planes[i] != that->m_planes[i])
            return m_planes[i] < that->m_planes[i] ? -1 : 1;
    // Matrices have no natural order, so differing ones are ordered by material address.
    return m_colorMatrix == that->m_colorMatrix ? 0 : (this < that ? -1 : 1);
}
