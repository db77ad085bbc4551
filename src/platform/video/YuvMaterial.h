#pragma once

#include <QMatrix4x4>
#include <QSGMaterial>
#include <array>

class QSGTexture;

// The scene graph material that draws a planar YUV picture: three single-channel textures (Y, U, V)
// and the colour matrix, converted to RGB by the fragment shader.
class YuvMaterial : public QSGMaterial {
public:
    YuvMaterial();

    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode renderMode) const override;
    int compare(const QSGMaterial* other) const override;

    void setPlanes(QSGTexture* y, QSGTexture* u, QSGTexture* v) { m_planes = {y, u, v}; }
    QSGTexture* plane(int index) const { return m_planes[index]; }
    void setColorMatrix(const QMatrix4x4& matrix) { m_colorMatrix = matrix; }
    const QMatrix4x4& colorMatrix() const { return m_colorMatrix; }

private:
    std::array<QSGTexture*, 3> m_planes{};
    QMatrix4x4 m_colorMatrix;
};
