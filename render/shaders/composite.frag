#version 410 core
// The finished frame: the model image over the chosen background, with glow,
// flash, chromatic split, glitch, opacity and the screen texture, written
// into the host's framebuffer. Inputs and output are premultiplied RGBA.

in vec2 uv;
layout(location = 0) out vec4 fragColor;

uniform sampler2D uScene;
uniform sampler2D uGlow;
uniform sampler2D uVideo;
uniform vec2 uVideoMaxUV;  // part of the host's texture the video fills
uniform int uBackground;   // 0 transparent, 1 opaque black, 2 the input video
uniform int uHasGlow;
uniform float uGlowAmount;
uniform float uOpacity;
uniform float uFlash;
uniform float uRGBSplit;
uniform float uGlitch;
uniform float uGlitchSeed;
uniform vec2 uRes;         // output size in pixels

// Screen texture (look, strength, scale, clock, model only or whole frame).
uniform int uTex;
uniform float uTexAmt;
uniform float uTexScale;
uniform float uTexTime;
uniform int uTexWhole;

float maxOf(vec3 v) {
    return max(v.r, max(v.g, v.b));
}

float glitchRandom(float x) {
    return fract(sin(12.9898 * x + 78.233 * uGlitchSeed) * 43758.5453);
}

// --- Screen textures: seam -------------------------------------------------
// The twelve looks are not built yet; until they are, every look leaves the
// colour and the sample coordinate as they are. Where the looks apply (model
// only or whole frame) is already wired below.

// Sample-time looks (Pixelate, CRT bulge): move the scene's sample coordinate.
vec2 screenTextureSampleCoord(vec2 u) {
    return u;
}

// The look on a straight (model only) or premultiplied (whole frame) colour
// at frame coordinate tuv (0..1) and output pixel position px.
vec3 applyScreenTexture(vec3 colour, vec2 tuv, vec2 px) {
    return colour;
}
// ----------------------------------------------------------------------------

void main() {
    bool textureOn = uTex != 0 && uTexAmt > 0.0;
    vec2 suv = uv;

    if (uGlitch > 0.0) {
        float rows = 12.0 + floor(36.0 * glitchRandom(3.1));
        float band = floor(uv.y * rows);
        if (glitchRandom(band + 1.7) < 0.6 * uGlitch) {
            suv.x += (glitchRandom(band + 9.3) - 0.5) * 0.35 * uGlitch;
        }
        float block = floor(4.0 * uv.y) + 4.0 * floor(3.0 * uv.x);
        if (glitchRandom(block + 31.0) < 0.12 * uGlitch) {
            suv += (vec2(glitchRandom(block + 41.0), glitchRandom(block + 51.0)) - 0.5) * 0.08;
        }
    }

    if (textureOn) suv = screenTextureSampleCoord(suv);

    vec2 px = uv * uRes;

    vec4 m;
    if (uRGBSplit > 0.0) {
        // The split grows toward the frame's edges.
        vec2 off = (suv - 0.5) * uRGBSplit * 0.05 + vec2(0.006 * uRGBSplit, 0.0);
        vec4 red = texture(uScene, suv + off);
        vec4 green = texture(uScene, suv);
        vec4 blue = texture(uScene, suv - off);
        m = vec4(red.r, green.g, blue.b, max(red.a, max(green.a, blue.a)));
    } else {
        m = texture(uScene, suv);
    }

    m.rgb += uFlash * m.a * 0.85;

    // Model only: the look works on straight colour and is mixed in by
    // coverage, so nothing spills onto the background and the soft silhouette
    // edge does not read as shadow.
    if (textureOn && uTexWhole == 0 && m.a > 0.0039) {
        m.rgb = mix(m.rgb, applyScreenTexture(m.rgb / m.a, uv, px) * m.a, m.a);
    }

    m *= uOpacity;

    vec3 glow = uHasGlow == 1 ? texture(uGlow, suv).rgb * uGlowAmount * uOpacity : vec3(0.0);

    vec4 background = vec4(0.0);
    if (uBackground == 1) {
        background = vec4(0.0, 0.0, 0.0, 1.0);
    } else if (uBackground == 2) {
        background = texture(uVideo, uv * uVideoMaxUV);
    }

    vec4 o = m + background * (1.0 - m.a);
    o.rgb += glow;
    // Glow is additive and makes its own coverage on a transparent background.
    o.a = clamp(max(o.a, maxOf(glow)), 0.0, 1.0);

    if (textureOn && uTexWhole == 1) {
        o.rgb = applyScreenTexture(o.rgb, uv, px);
    }

    // Keep the result a valid premultiplied colour.
    o.rgb = clamp(o.rgb, vec3(0.0), vec3(o.a));
    fragColor = o;
}
