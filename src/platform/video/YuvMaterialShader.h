#pragma once

#include <QSGMaterialShader>

// The shaders of YuvMaterial (built by Qt Shader Tools) and their uniform block:
// mat4 qt_Matrix, mat4 colorMatrix, float qt_Opacity.
class YuvMaterialShader : public QSGMaterialShader {
public:
    YuvMaterialShader();
    bool updateUniformData(RenderState& state, QSGMaterial* newMaterial, QSGMaterial*) override;
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* newMaterial,
                            QSGMaterial* oldMaterial) override;
};
