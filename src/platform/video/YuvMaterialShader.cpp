/*
 * Supplies the YUV shaders with their inputs for a draw: transform, colour matrix and opacity in
 * the uniform block, and a plane texture for each sampler binding.
 */
#include "platform/video/YuvMaterialShader.h"

#include "platform/video/YuvMaterial.h"

#include <cstring>

namespace {
// These byte offsets must match the shaders' uniform block: two matrices of 16 floats, 64 bytes
// each, then one float, 132 bytes in all.
constexpr int kMatrixOffset = 0;
constexpr int kColorMatrixOffset = 64;
constexpr int kOpacityOffset = 128;
constexpr int kUniformSize = kOpacityOffset + int(sizeof(float));
} // namespace

YuvMaterialShader::YuvMaterialShader() {
    setShaderFileName(VertexStage, QStringLiteral(":/mrv/video/shaders/yuv.vert.qsb"));
    setShaderFileName(FragmentStage, QStringLiteral(":/mrv/video/shaders/yuv.frag.qsb"));
}

bool YuvMaterialShader::updateUniformData(RenderState& state, QSGMaterial* newMaterial, QSGMaterial*) {
    QByteArray* data = state.uniformData();
    // A smaller block is left untouched, as the copies below would run past its end.
    if (data->size() < kUniformSize)
        return false;
    // The material is changed in place from frame to frame, so its matrix is always written.
    const QMatrix4x4 matrix = state.combinedMatrix();
    // QMatrix4x4 stores its floats column by column, as a GLSL mat4 does, so no transposing is
    // needed.
    std::memcpy(data->data() + kMatrixOffset, matrix.constData(), 64);
    std::memcpy(data->data() + kColorMatrixOffset,
                static_cast<YuvMaterial*>(newMaterial)->colorMatrix().constData(), 64);
    const float opacity = state.opacity();
    std::memcpy(data->data() + kOpacityOffset, &opacity, sizeof opacity);
    return true;
}

void YuvMaterialShader::updateSampledImage(RenderState&, int binding, QSGTexture** texture,
                                           QSGMaterial* newMaterial, QSGMaterial*) {
    // Bindings 1, 2 and 3 are the Y, U and V planes.
    if (binding >= 1 && binding <= 3)
        *texture = static_cast<YuvMaterial*>(newMaterial)->plane(binding - 1);
}
