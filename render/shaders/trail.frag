#version 410 core
// Trails and keyed feedback in one pass. The output is both this frame's
// image and the next frame's history (uPrev).
//
// The history is read through a zoom and rotation about the frame centre in
// square units (so rotation keeps the aspect), fades with uDecay under the new
// frame, and, with feedback on, its parts brighter than the key echo over it.

in vec2 uv;
layout(location = 0) out vec4 fragColor;

uniform sampler2D uCur;
uniform sampler2D uPrev;
uniform float uDecay;     // history kept per frame (trails)
uniform float uFbDecay;   // history kept per frame (feedback)
uniform float uFeedback;  // 0..1 strength of the keyed echo
uniform float uKey;       // luma the echo must exceed
uniform float uZoom;      // > 1 streams the history outward
uniform float uRot;       // radians this frame
uniform float uAspect;    // width / height

// Subtracted after each decay so a tail reaches exactly 0 instead of lingering.
const float kFloor = 1.0 / 512.0;

void main() {
    vec2 p = (uv - 0.5) * vec2(uAspect, 1.0);
    float c = cos(uRot);
    float s = sin(uRot);
    p = vec2(c * p.x - s * p.y, s * p.x + c * p.y) / uZoom;
    vec2 q = p / vec2(uAspect, 1.0) + 0.5;
    bool inside = all(greaterThanEqual(q, vec2(0.0))) && all(lessThanEqual(q, vec2(1.0)));
    vec4 raw = inside ? texture(uPrev, q) : vec4(0.0);

    vec4 prev = max(raw * uDecay - kFloor, 0.0);
    vec4 cur = texture(uCur, uv);
    vec4 col = cur + prev * (1.0 - cur.a);

    if (uFeedback > 0.0) {
        vec4 fb = max(raw * uFbDecay - kFloor, 0.0);
        float lum = dot(vec3(0.299, 0.587, 0.114), fb.rgb) / max(fb.a, 0.001);
        float k = smoothstep(uKey - 0.1, uKey + 0.1, lum) * uFeedback;
        // Premultiplied "over", with the key as coverage.
        col = fb * k + col * (1.0 - fb.a * k);
    }
    fragColor = col;
}
