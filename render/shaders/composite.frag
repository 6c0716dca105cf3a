#version 410 core
// The finished frame: the model image over the chosen background, with glow,
// flash, chromatic split, glitch, opacity and the screen texture, written
// into the host's framebuffer. Inputs and output are premultiplied RGBA.
//
// The pipeline compiles it once per combination of background, screen
// texture and the effects that may be on (render/composite_programs.cpp):
// those are then #defined, an effect that cannot show to its "off" value, so
// a pixel runs only the code of its look. Without the defines it is the
// generic program, which reads them all as uniforms.

in vec2 uv;
layout(location = 0) out vec4 fragColor;

uniform sampler2D uScene;
uniform sampler2D uGlow;
uniform sampler2D uVideo;
uniform vec2 uVideoMaxUV;  // part of the host's texture the video fills
#ifndef PL_SPECIALISED
uniform int uBackground;   // 0 transparent, 1 opaque black, 2 the input video
uniform int uTex;          // screen texture look, 0 none
uniform int uTexWhole;     // 1 on the whole frame, 0 on the model only
#endif
#ifndef uHasGlow
uniform int uHasGlow;
#endif
uniform float uGlowAmount;
uniform float uOpacity;
uniform float uFlash;
#ifndef uRGBSplit
uniform float uRGBSplit;
#endif
#ifndef uGlitch
uniform float uGlitch;
#endif
uniform float uGlitchSeed;
uniform vec2 uRes;         // output size in pixels

// Screen texture strength, scale and clock.
uniform float uTexAmt;
uniform float uTexScale;
uniform float uTexTime;

float maxOf(vec3 v) {
    return max(v.r, max(v.g, v.b));
}

float glitchRandom(float x) {
    return fract(sin(12.9898 * x + 78.233 * uGlitchSeed) * 43758.5453);
}

// --- Screen textures ---------------------------------------------------------
// Grains, dots and lines are sized in reference pixels of a 540-line frame
// (p = output pixel / unit), so a look tuned on a small preview reads the same
// on a 4K output.

float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

float hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

float valueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float bottom = mix(hash(i), hash(i + vec2(1.0, 0.0)), w.x);
    float top = mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), w.x);
    return mix(bottom, top, w.y);
}

float fbm(vec2 p) {
    float sum = 0.0;
    float amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * valueNoise(p);
        p *= 2.03;
        amplitude *= 0.5;
    }
    return sum;
}

// 0 on a line, 1 between lines.
float lineMask(vec2 p, float angle, float period, float width) {
    float d = p.x * cos(angle) + p.y * sin(angle);
    float t = abs(fract(d / period) - 0.5) * 2.0;
    return smoothstep(width, width + 0.3, t);
}

// 4x4 ordered-dither threshold in 0..1.
float bayerThreshold(vec2 p) {
    const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                      3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 cell = ivec2(mod(floor(p), 4.0));
    return bayer[cell.x + 4 * cell.y] / 16.0;
}

// Distance from the frame's centre in frame units, across weighted a little
// more, so corner falloffs are rounder than a wide frame.
float centreDistance(vec2 tuv) {
    return length((tuv - 0.5) * vec2(1.15, 1.0));
}

vec3 grain(vec3 c, vec2 p, float amount, float scale) {
    float g = mix(2.5, 0.7, scale);
    float n = hash(floor(p * g) + vec2(91.0, 57.0) * uTexTime) - 0.5;
    // Multiplied in for the midtones, added a little so the blacks get grain too.
    return c * (1.0 + n * 1.5 * amount) + n * 0.05 * amount;
}

vec3 scanlines(vec3 c, vec2 tuv, float amount, float scale) {
    // Never fewer than three output pixels per line, or the lines alias.
    float lines = min(mix(320.0, 90.0, scale), uRes.y / 3.0);
    float s = 0.5 + 0.5 * cos((tuv.y + 0.02 * uTexTime) * lines * 6.28318);
    return c * (1.0 - 0.8 * amount * s);
}

vec3 crt(vec3 c, vec3 chroma, vec2 tuv, vec2 px, float unit, float amount, float scale) {
    float lines = min(mix(300.0, 110.0, scale), uRes.y / 3.0);
    float s = 0.5 + 0.5 * cos(tuv.y * lines * 6.28318);
    c *= 1.0 - 0.5 * amount * s;
    // Aperture grille: red, green and blue stripes, each at least one output pixel wide.
    float m = mod(px.x, max(3.0, 3.0 * unit)) / max(1.0, unit);
    vec3 gains = vec3(m < 1.0 ? 1.3 : 0.72, (m >= 1.0 && m < 2.0) ? 1.3 : 0.72, m >= 2.0 ? 1.3 : 0.72);
    c *= mix(vec3(1.0), gains, 0.75 * amount);
    c *= mix(1.0, smoothstep(1.0, 0.35, centreDistance(tuv)), 0.7 * amount);
    // Phosphor haze: the tube never goes fully black.
    return c + 0.015 * amount * chroma;
}

vec3 halftone(vec3 c, vec3 chroma, float l, vec2 p, float amount, float scale) {
    float cell = mix(4.0, 20.0, scale);
    // The screen is turned, as print screens are, so the dots do not line up with the pixels.
    vec2 q = vec2(p.x * cos(0.4) - p.y * sin(0.4), p.x * sin(0.4) + p.y * cos(0.4)) / cell;
    float d = 2.0 * length(fract(q) - 0.5);
    // Dot area follows brightness; at full brightness the dots merge.
    float r = clamp(1.3 * sqrt(l), 0.0, 1.38);
    float inked = smoothstep(r + 0.16, r - 0.16, d);
    return mix(c, 0.92 * chroma * inked, amount);
}

vec3 dither(vec3 c, vec2 p, float amount, float scale) {
    float levels = mix(2.0, 7.0, 1.0 - scale);
    vec3 q = clamp(floor(c * levels + bayerThreshold(p) - 0.5) / max(1.0, levels - 1.0), 0.0, 1.0);
    return mix(c, q, amount);
}

vec3 posterize(vec3 c, float amount, float scale) {
    float levels = mix(2.0, 9.0, 1.0 - scale);
    return mix(c, floor(c * levels) / max(1.0, levels - 1.0), amount);
}

vec3 vignette(vec3 c, vec2 tuv, float amount, float scale) {
    float radius = mix(1.3, 0.55, scale);
    float v = centreDistance(tuv) / radius;
    return c * mix(1.0, smoothstep(1.0, 0.2, v), amount);
}

vec3 crosshatch(vec3 c, float l, vec2 p, float amount, float scale) {
    float period = mix(4.0, 16.0, scale);
    // The darker the pixel, the more sets of lines cross it.
    float h = 1.0;
    if (l < 0.85) h = min(h, lineMask(p, 0.785, period, 0.32));
    if (l < 0.60) h = min(h, lineMask(p, -0.785, period, 0.32));
    if (l < 0.38) h = min(h, lineMask(p, 0.0, period, 0.32));
    if (l < 0.18) h = min(h, lineMask(p, 1.5708, period, 0.32));
    return mix(c, c * (0.12 + 0.88 * h), amount);
}

vec3 paper(vec3 c, vec2 p, float amount, float scale) {
    float s = mix(0.5, 0.1, scale);
    // Fibres run along x: noise stretched ten times wider than tall.
    float fibres = valueNoise(vec2(p.x * s * 0.3, p.y * s * 3.5));
    float t = 0.66 + 0.5 * fbm(p * s) + 0.22 * fibres;
    c *= mix(1.0, t, amount);
    // A warm stock.
    return c * mix(vec3(1.0), vec3(1.03, 0.99, 0.92), amount);
}

vec3 xerox(vec3 c, vec3 chroma, float l, vec2 p, float amount, float scale) {
    float s = mix(0.02, 0.006, scale);
    // A blotchy threshold: the copier's contrast drifts across the sheet.
    float th = 0.45 + 0.55 * (fbm(p * s) - 0.5);
    float ink = smoothstep(th - 0.09, th + 0.09, l);
    // Drum streaks: a few thin columns that print pale.
    if (hash(vec2(floor(0.3 * p.x), 5.0)) > 0.978) ink *= 0.2;
    // Dust specks, new ones twelve times a second.
    float dust = hash(floor(0.7 * p) + floor(12.0 * uTexTime));
    if (dust > 0.9985) {
        ink = 0.0;
    } else if (dust < 0.0012) {
        ink = 1.0;
    }
    // Toner never lies evenly.
    ink *= 0.72 + 0.46 * fbm(4.0 * s * p);
    return mix(c, 0.95 * chroma * clamp(ink, 0.0, 1.0), amount);
}

vec3 dryBrush(vec3 c, float l, vec2 p, float amount, float scale) {
    float s = mix(0.05, 0.014, scale);
    // Strokes stretched along x, bristles across them.
    float m = fbm(vec2(p.x * s * 0.3, p.y * s * 2.2));
    float bristle = valueNoise(vec2(p.x * s * 0.12, p.y * s * 9.0));
    float brush = smoothstep(0.36, 0.64, 0.8 * m + 0.32 * bristle + 0.7 * (l - 0.45));
    return mix(c, c * brush, amount);
}

// Sample-time looks: Pixelate reads the scene once per block; CRT bulges the
// glass toward the viewer (straight lines bow outward and the picture is
// magnified, so no border is ever drawn).
vec2 screenTextureSampleCoord(vec2 u) {
    if (uTex == 7) {
        vec2 cells = max(uRes / mix(3.0, 48.0, uTexScale), vec2(1.0));
        u = mix(u, (floor(u * cells) + 0.5) / cells, uTexAmt);
    } else if (uTex == 3) {
        vec2 c = 2.0 * u - 1.0;
        c *= 1.0 - 0.07 * uTexAmt * dot(c, c);
        u = 0.5 * c + 0.5;
    }
    return u;
}

// The look on a straight (model only) or premultiplied (whole frame) colour
// at frame coordinate tuv (0..1) and output pixel position px.
vec3 applyScreenTexture(vec3 colour, vec2 tuv, vec2 px) {
    float amount = uTexAmt;
    float scale = uTexScale;
    if (uTex == 0 || amount <= 0.0) return colour;
    float l = luma(colour);
    // The colour with its brightness taken out, for looks that print their own brightness.
    vec3 chroma = clamp(colour / max(l, 0.001), 0.0, 1.8);
    float unit = max(uRes.y / 540.0, 0.25);
    vec2 p = px / unit;
    switch (uTex) {
        case 1: return grain(colour, p, amount, scale);
        case 2: return scanlines(colour, tuv, amount, scale);
        case 3: return crt(colour, chroma, tuv, px, unit, amount, scale);
        case 4: return halftone(colour, chroma, l, p, amount, scale);
        case 5: return dither(colour, p, amount, scale);
        case 6: return posterize(colour, amount, scale);
        case 8: return vignette(colour, tuv, amount, scale);
        case 9: return crosshatch(colour, l, p, amount, scale);
        case 10: return paper(colour, p, amount, scale);
        case 11: return xerox(colour, chroma, l, p, amount, scale);
        case 12: return dryBrush(colour, l, p, amount, scale);
        default: return colour;  // Pixelate works at sample time
    }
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
