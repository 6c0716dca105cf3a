#version 410 core
// One direction of the separable glow blur: a 9-tap Gaussian along uStep
// (texture units per tap). The pipeline runs it across, down, then again at
// twice the step.

in vec2 uv;
layout(location = 0) out vec4 fragColor;

uniform sampler2D uTex;
uniform vec2 uStep;

const float kWeights[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

void main() {
    vec3 sum = texture(uTex, uv).rgb * kWeights[0];
    for (int i = 1; i < 5; ++i) {
        vec2 offset = uStep * float(i);
        sum += (texture(uTex, uv + offset).rgb + texture(uTex, uv - offset).rgb) * kWeights[i];
    }
    fragColor = vec4(sum, 1.0);
}
