#version 440
// The faded producer logo behind a page: a box blur with its own horizontal and vertical reach, then
// the grey-scale matrix (every channel = 0.2225 R + 0.7169 G + 0.0606 B; alpha unchanged).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 reach;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    const int NX = 8;
    const int NY = 4;
    vec4 sum = vec4(0.0);
    for (int i = -NX; i <= NX; ++i)
        for (int j = -NY; j <= NY; ++j)
            sum += texture(source, qt_TexCoord0 + vec2(float(i) / float(NX) * reach.x, float(j) / float(NY) * reach.y));
    sum /= float((2 * NX + 1) * (2 * NY + 1));
    float grey = dot(sum.rgb, vec3(0.2225, 0.7169, 0.0606));
    fragColor = vec4(vec3(grey), sum.a) * qt_Opacity;
}
