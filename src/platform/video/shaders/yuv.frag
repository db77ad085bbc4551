#version 440

// Planar YUV to RGB: one single-channel texture per plane, the colour matrix from the engine.

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    mat4 colorMatrix;
    float qt_Opacity;
};

layout(binding = 1) uniform sampler2D planeY;
layout(binding = 2) uniform sampler2D planeU;
layout(binding = 3) uniform sampler2D planeV;

void main()
{
    vec4 yuv = vec4(texture(planeY, texCoord).r, texture(planeU, texCoord).r, texture(planeV, texCoord).r, 1.0);
    fragColor = vec4((colorMatrix * yuv).rgb, 1.0) * qt_Opacity;
}
