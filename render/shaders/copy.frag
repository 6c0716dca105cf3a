#version 410 core
// Copies a texture (the Model Fade snapshot) onto the target; the pass's
// blend state does the crossfade.

in vec2 uv;
layout(location = 0) out vec4 fragColor;

uniform sampler2D uTex;

void main() {
    fragColor = texture(uTex, uv);
}
