#version 410 core
// Model program, fragment stage: the surface colour (material, picker colour,
// gradient, rainbow or the video in one of seven mappings), the logo print,
// shading in one of ten render modes, then this copy's hue turn.
// Output is premultiplied RGBA.
//
// The model pass compiles this stage once per combination of choices in use
// (render/model_programs.cpp): each choice below is then #defined to its value
// and the amounts that are off to their "off" value, so a fragment runs only
// the code its look needs (the software rasteriser runs both sides of a
// branch on a uniform). Without those defines it is the generic program, which
// reads every choice as a uniform.
//
// Sections: inputs and uniforms; colour helpers; video mapping; material UV
// and logo; studio environment; normal map; wire edge; main.

in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vFlatNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vBary;
in vec3 vObjPos;
in vec3 vRawPos;
in vec3 vObjNormal;
flat in float vHue;

layout(location = 0) out vec4 fragColor;

#ifndef PL_SPECIALISED
uniform int uMode;        // 0 shaded, 1 flat, 2 wireframe, 3 hidden wire, 4 shaded + wire,
                          // 5 points, 6 chrome, 7 X-ray, 8 normals, 9 unlit
uniform int uPoints;
uniform int uSurface;     // 0 material, 1 colour, 2 gradient, 3 rainbow
uniform int uVideoOn;
uniform int uVideoMap;    // 0 auto, 1 UV, 2 box, 3 planar, 4 spherical, 5 screen, 6 front
uniform int uLogoOn;
uniform int uTint;        // 1 on parts named for the Iris Color
uniform int uHasBaseTex;
uniform int uHasEmissiveTex;
uniform int uHasNormalTex;
uniform int uHasMRTex;
uniform int uHasOcclusionTex;
#endif
// 0 when no copy is turned in hue and the beat turns no colour.
#ifndef PL_HUE
#define PL_HUE 1
#endif

uniform float uHueShift;
uniform int uMatte;
uniform int uVideoGlow;
uniform sampler2D uVideo;
uniform vec2 uVideoMaxUV;
uniform vec2 uViewport;
uniform vec4 uColor;
uniform vec4 uColor2;
uniform vec4 uWireColor;
uniform float uWireWidth;  // pixels
uniform float uCycle;
uniform float uTime;
uniform vec3 uCamPos;
uniform vec3 uLightDir;
uniform float uAmbient;
uniform float uGloss;
uniform float uRim;
uniform float uTintHue;
#ifndef uPhase
uniform float uPhase;
#endif

// Material.
uniform vec4 uBaseColor;
uniform sampler2D uBaseTex;
uniform vec3 uEmissive;
uniform sampler2D uEmissiveTex;
#ifndef uMetallic
uniform float uMetallic;
#endif
uniform float uRoughness;
uniform sampler2D uNormalTex;     // tangent space, +Y up
uniform float uNormalScale;
uniform sampler2D uMRTex;         // G roughness, B metallic
uniform sampler2D uOcclusionTex;  // R
uniform float uOcclusionStrength;
#ifndef uAlphaCutoff
uniform float uAlphaCutoff;       // < 0: no cutoff
#endif
uniform vec4 uUVXform;            // scale u, scale v, offset u, offset v
#ifndef uUVRot
uniform float uUVRot;
#endif

// Logo.
uniform sampler2D uLogo;
uniform vec4 uLogoRect;           // minU, minV, maxU, maxV
uniform float uLogoAspect;        // physical width / height of the rectangle
uniform float uLogoTexAspect;     // picture width / height
uniform float uLogoSize;
uniform float uLogoMargin;

const float kPi = 3.14159265;
const float kTwoPi = 6.28318531;

float maxOf(vec3 v) {
    return max(v.r, max(v.g, v.b));
}

// Zero stays zero (a degenerate fit-and-node matrix gives zero normals).
vec3 normalizeOrZero(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-30));
}

vec3 hsvToRgb(float h, float s, float v) {
    vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return v * mix(vec3(1.0), k, s);
}

// Rotation about the grey axis by t turns; linear, so it also works on
// premultiplied colour.
vec3 hueRotate(vec3 c, float t) {
    const vec3 k = vec3(0.57735027);
    float a = kTwoPi * t;
    float cosA = cos(a);
    return c * cosA + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cosA);
}

// --- Video ---------------------------------------------------------------------

// The video at a GL-convention coordinate (0, 0 bottom left), straight colour.
vec4 videoAt(vec2 coord) {
    vec4 t = texture(uVideo, clamp(coord, 0.0, 1.0) * uVideoMaxUV);
    if (t.a > 0.0) t.rgb /= t.a;
    return t;
}

vec4 videoSample() {
    int map = uVideoMap;
    if (map <= 0) map = vBary.w > 0.5 ? 1 : 2;  // auto: the model's UVs when it has them
    if (map == 1) {
        return videoAt(vec2(vUV.x, 1.0 - vUV.y));
    }
    if (map == 2) {
        // Box: triplanar, weighted by the fourth power of the fitted normal.
        vec3 n2 = normalizeOrZero(vObjNormal);
        n2 *= n2;
        vec3 w = n2 * n2;
        w /= w.x + w.y + w.z + 0.00001;
        vec3 q = vObjPos * 0.5 + 0.5;
        return videoAt(q.zy) * w.x + videoAt(q.xz) * w.y + videoAt(q.xy) * w.z;
    }
    if (map == 3) {
        return videoAt(vObjPos.xy * 0.5 + 0.5);
    }
    if (map == 4) {
        vec3 d = normalize(vObjPos + 0.00001);
        return videoAt(vec2(atan(d.x, d.z) / kTwoPi + 0.5, asin(clamp(d.y, -1.0, 1.0)) / kPi + 0.5));
    }
    if (map == 5) {
        return videoAt(gl_FragCoord.xy / uViewport);
    }
    // Front: the clip projected from the front onto the unskinned file
    // geometry, 16:9 over a height of 2 units.
    return videoAt(vec2(0.5 + vRawPos.x / (2.0 * 16.0 / 9.0), (vRawPos.y + 1.0) * 0.5));
}

// --- Material UV and logo ----------------------------------------------------------

vec2 materialUV() {
    vec2 uv = vUV;
    if (uUVRot != 0.0) {
        float c = cos(uUVRot);
        float s = sin(uUVRot);
        uv = vec2(c * uv.x + s * uv.y, -s * uv.x + c * uv.y);
    }
    return uv * uUVXform.xy + uUVXform.zw;
}

// Prints the logo centred in its UV rectangle, never stretched, never
// reaching the rectangle's edge: its height is a blend of "fits inside" and
// "same area" on a canvas shrunk by the margin.
vec4 printLogo(vec4 base) {
    vec2 rc = 0.5 * (uLogoRect.xy + uLogoRect.zw);
    vec2 rs = uLogoRect.zw - uLogoRect.xy;
    float A = uLogoAspect;
    float L = uLogoTexAspect;
    float bh = 1.0 / uLogoMargin;
    float bw = A * bh;
    float hc = min(bh, bw / L);
    float ha = sqrt(bw * bh / L);
    float h = pow(hc, 0.35) * pow(ha, 0.65) * uLogoSize;
    h = min(h, 0.985 * min(1.0, A / L));
    vec2 size = rs * vec2(h * L / A, h);
    vec2 t = (vUV - rc) / size + 0.5;
    if (any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0)))) return base;
    vec4 g = texture(uLogo, t);
    float alpha = g.a + base.a * (1.0 - g.a);
    vec3 rgb = base.rgb;
    if (alpha > 0.0) rgb = (g.rgb * g.a + base.rgb * base.a * (1.0 - g.a)) / alpha;
    return vec4(rgb, alpha);
}

vec4 albedo() {
    vec4 base;
    if (uVideoOn == 1) {
        base = videoSample();
    } else if (uSurface == 1) {
        base = uColor;
    } else if (uSurface == 2) {
        base = mix(uColor2, uColor, smoothstep(-1.0, 1.0, vObjPos.y));
    } else if (uSurface == 3) {
        float h = fract(0.3 * vObjPos.y + 0.11 * vObjPos.x + 0.07 * vObjPos.z + uTime * uCycle);
        base = vec4(hsvToRgb(h, 0.8, 1.0), 1.0);
    } else {
        base = uBaseColor * vColor;
        if (uHasBaseTex == 1) base *= texture(uBaseTex, materialUV());
    }
    if (uLogoOn == 1) base = printLogo(base);
    return base;
}

// --- Studio environment ------------------------------------------------------------

// A light sky over a dark floor, a bright horizon and three soft boxes.
vec3 studio(vec3 r) {
    float y = r.y;
    vec3 sky = mix(vec3(1.0, 1.0, 1.02), vec3(0.32, 0.35, 0.42), pow(clamp(y, 0.0, 1.0), 0.7));
    vec3 ground = mix(vec3(0.55, 0.53, 0.52), vec3(0.12, 0.11, 0.11), clamp(-2.0 * y, 0.0, 1.0));
    vec3 c = y > 0.0 ? sky : ground;
    c += 1.2 * exp(-40.0 * abs(y));
    c += 2.2 * smoothstep(0.93, 0.97, dot(r, normalize(vec3(0.6, 0.55, 0.55))));
    c += vec3(1.4, 1.5, 1.7) * smoothstep(0.9, 0.95, dot(r, normalize(vec3(-0.8, 0.25, 0.3))));
    c += 0.8 * smoothstep(0.96, 0.99, dot(r, normalize(vec3(0.0, 0.9, -0.4))));
    return c;
}

// --- Normal map --------------------------------------------------------------------

// Tangent-space normal map without stored tangents: a cotangent frame from the
// screen-space derivatives of the world position (dp) and the UV (duv), taken
// before any discard.
vec3 perturbNormal(vec3 N, vec2 uv, mat2x3 dp, mat2 duv) {
    vec3 m = texture(uNormalTex, uv).xyz * 2.0 - 1.0;
    m.xy *= uNormalScale;
    vec3 q1perp = cross(dp[1], N);
    vec3 q0perp = cross(N, dp[0]);
    vec3 T = q1perp * duv[0].x + q0perp * duv[1].x;
    vec3 B = q1perp * duv[0].y + q0perp * duv[1].y;
    float det = max(dot(T, T), dot(B, B));
    if (det <= 0.0) return N;
    return normalize((T * m.x + B * m.y) * inversesqrt(det) + N * m.z);
}

// --- Wire edge ---------------------------------------------------------------------

// 1 on a visible triangle edge, soft over uWireWidth pixels. An edge the wire
// must hide has its barycentric forced to 1 on every corner, so it never shows.
float wireEdge(vec3 baryWidth) {
    vec3 w = max(baryWidth, vec3(0.00001));
    vec3 e = smoothstep(vec3(0.0), w * uWireWidth, vBary.xyz);
    return 1.0 - min(e.x, min(e.y, e.z));
}

// --- Main ------------------------------------------------------------------------------

vec4 shade() {
    // Screen-space derivatives first, while every fragment of the quad is alive.
    bool ownSurface = uSurface == 0 && uVideoOn == 0;
    vec2 uv = materialUV();
    mat2x3 dp = mat2x3(dFdx(vWorldPos), dFdy(vWorldPos));
    mat2 duv = mat2(dFdx(uv), dFdy(uv));
    vec3 baryWidth = fwidth(vBary.xyz);

    // 1. Surface colour and alpha cutoff.
    vec4 base = albedo();
    if (uAlphaCutoff >= 0.0 && base.a < uAlphaCutoff) discard;

    // 2. Iris Color on parts named for it.
    if (uTint == 1 && uTintHue > 0.001) base.rgb = clamp(hueRotate(base.rgb, uTintHue), 0.0, 1.0);

    // 3. View and normals; the back side is lit as a front face.
    vec3 V = normalize(uCamPos - vWorldPos);
    vec3 FN = normalizeOrZero(vFlatNormal);
    vec3 N = normalizeOrZero(uMode == 1 ? vFlatNormal : vNormal);
    bool backSide = dot(FN, V) < 0.0;
    if (backSide) {
        N = -N;
        FN = -FN;
    }

    // 4. Maps, only on the material's own surface.
    float metallic = uMetallic;
    float roughness = uRoughness;
    float ao = 1.0;
    if (ownSurface) {
        if (uHasNormalTex == 1 && uMode != 1) N = perturbNormal(N, uv, dp, duv);
        if (uHasMRTex == 1) {
            vec4 mr = texture(uMRTex, uv);
            roughness *= mr.g;
            metallic *= mr.b;
        }
        if (uHasOcclusionTex == 1) ao = 1.0 + uOcclusionStrength * (texture(uOcclusionTex, uv).r - 1.0);
    }

    // 5. Points: round dots that never vanish on a dark part.
    if (uPoints == 1) {
        vec2 c2 = gl_PointCoord * 2.0 - 1.0;
        float r = dot(c2, c2);
        if (r > 1.0) discard;
        float lit = uAmbient + (1.0 - uAmbient) * max(0.5 * dot(N, uLightDir) + 0.5, 0.0);
        vec3 colour = base.rgb * (uMode == 9 ? 1.0 : lit);
        float l = maxOf(colour);
        if (l <= 0.004) {
            colour = vec3(0.45);
        } else if (l < 0.45) {
            colour *= 0.45 / l;
        }
        float alpha = base.a * (1.0 - smoothstep(0.6, 1.0, r));
        return vec4(colour * alpha, alpha);
    }

    // 6. Wireframe and hidden wire. Wireframe shows the far side at reduced
    // strength; hidden wire keeps every fragment so its faces write depth.
    if (uMode == 2 || uMode == 3) {
        float e = wireEdge(baryWidth) * uWireColor.a;
        if (uMode == 2) {
            if (backSide) e *= 0.35;
            if (e < 0.004) discard;
        }
        return vec4(uWireColor.rgb * e, e);
    }

    // 7. Normals.
    if (uMode == 8) return vec4(N * 0.5 + 0.5, 1.0);

    // 8. Unlit.
    if (uMode == 9) {
        vec3 c = base.rgb + uEmissive;
        return vec4(c * base.a, base.a);
    }

    // 9. Lighting terms.
    vec3 L = uLightDir;
    float ndl = dot(N, L);
    float diffuse = mix(max(ndl, 0.0), max((ndl + 0.35) / 1.35, 0.0), 0.4);
    float hemisphere = 0.8 + 0.2 * N.y;
    vec3 H = normalize(L + V);
    // Gloss 0.5 leaves a material's roughness as authored.
    float rough = clamp(roughness * exp2((0.5 - uGloss) * 2.5), 0.03, 1.0);
    float shininess = mix(180.0, 6.0, rough);
    float specular = pow(max(dot(N, H), 0.0), shininess) * uGloss * mix(1.4, 0.25, rough);
    float f1 = clamp(1.0 - dot(N, V), 0.0, 1.0);
    float fresnel = f1 * f1 * f1;
    vec3 emissive = uEmissive;
    if (uHasEmissiveTex == 1) emissive *= texture(uEmissiveTex, uv).rgb;

    // 10. Chrome, X-ray, or the shaded modes (0, 1, 4).
    vec3 c;
    float alpha = base.a;
    if (uMode == 6) {
        vec3 env = studio(reflect(-V, N));
        vec3 tint = mix(vec3(1.0), base.rgb, 0.65);
        c = (env * tint * (0.55 + 0.45 * fresnel) + 1.5 * specular) * ao + fresnel * uRim;
        alpha = 1.0;
    } else if (uMode == 7) {
        // Drawn additively by the model pass.
        float f = pow(clamp(1.0 - abs(dot(N, V)), 0.0, 1.0), 1.6);
        vec3 xray = base.rgb * (0.06 + 1.5 * f) * (0.6 + uRim);
        return vec4(xray, clamp(maxOf(xray), 0.0, 1.0));
    } else {
        // A cool fill from the side opposite the light.
        float fill = 0.22 * max(dot(N, normalize(vec3(-L.x, 0.25, -L.z))), 0.0);
        c = base.rgb * ((uAmbient * hemisphere + fill * vec3(0.85, 0.92, 1.1)) * ao
                        + (1.0 - uAmbient) * diffuse)
          + (specular + fresnel * uRim) * (1.0 - float(uMatte));
        if (metallic > 0.0) {
            vec3 reflection = studio(reflect(-V, N)) * base.rgb * ao * mix(1.0, 0.45, rough) + specular;
            c = mix(c, reflection, 0.85 * metallic);
        }
    }

    // 11. Emission; a glowing screen part takes the clip as its light, unshaded.
    c += emissive;
    if (uVideoGlow == 1) c = base.rgb * 1.15;

    // 12. Moon phase: a terminator with a faint earthshine.
    if (uPhase > 0.001 && uPhase < 0.999) {
        vec3 fwd = normalize(uCamPos);
        vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), fwd));
        float theta = kTwoPi * uPhase;
        vec3 sun = normalize(cos(theta) * fwd - sin(theta) * right);
        c *= mix(0.025, 1.0, smoothstep(-0.04, 0.10, dot(N, sun)));
    }

    // 13. Shaded + wire.
    if (uMode == 4) {
        float e = wireEdge(baryWidth) * uWireColor.a;
        c = mix(c, uWireColor.rgb, e);
        alpha = max(alpha, e);
    }

    // 14.
    return vec4(c * alpha, alpha);
}

void main() {
    vec4 colour = shade();
    // 15. The copy's Hue Spread offset plus Bass Color; exactly 0 leaves the
    // colour untouched.
#if PL_HUE
    float h = vHue + uHueShift;
    if (abs(h) > 0.0001) colour.rgb = clamp(hueRotate(colour.rgb, h), vec3(0.0), vec3(colour.a));
#endif
    fragColor = colour;
}
