#version 410 core
// Shared vertex stage of every full-frame pass: the screen quad's corners
// arrive in clip space, with texture coordinates 0..1 (0, 0 bottom left).

layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;

out vec2 uv;

void main() {
    uv = vUV;
    gl_Position = vPosition;
}
