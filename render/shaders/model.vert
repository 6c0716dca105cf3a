#version 410 core
// Model program, vertex stage. Per vertex: skinning, the record's fit-and-node
// matrix, shattering into shards (explode, scatter, shard spin, shrink,
// stagger), twist, wobble, and the placement of this instance's copy.
//
// As in model.frag, a specialised program #defines the choices below and the
// deformations that are off, so a vertex runs only the steps in use.
//
// Sections: inputs and uniforms; hashing; simplex noise; rotations; main.

// Vertex records (52 bytes) and skin records (24 bytes) of the GPU model.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aNormal;      // packed 2:10:10:10, normalised
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec3 aCenter;      // piece centre (a point: itself)
layout(location = 5) in vec4 aFaceNormal;  // piece normal, packed
layout(location = 6) in vec4 aBary;        // barycentric; w = 1 when the record has UVs
layout(location = 7) in vec4 aJoints;      // joint slots, converted to float
layout(location = 8) in vec4 aWeights;
layout(location = 9) in uint aPiece;

out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vFlatNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vBary;
out vec3 vObjPos;     // after skinning and fit, before explode (fitted model space)
out vec3 vRawPos;     // as the file has it
out vec3 vObjNormal;  // after fit
flat out float vHue;  // the copy's hue offset in turns

uniform mat4 uFitNode;
uniform mat3 uFitNodeN;
uniform mat4 uUser;
uniform mat3 uUserN;
uniform mat4 uViewProj;
#ifndef PL_SPECIALISED
uniform int uSkinned;
uniform int uPoints;
uniform int uPointPrim;
#endif
uniform sampler2D uJointTex;  // row 0: joint j = texels 4j..4j+3, matrix columns
uniform sampler2D uInstTex;   // row 0: instance i = texels 5i..5i+3 columns, 5i+4 (hue, seed,
                              // the copy's own index minus i: copies left out shift the rest down)
uniform int uFaceBase;
#ifndef uExplode
uniform float uExplode;
#endif
uniform int uExplodeMode;     // 0 normals, 1 radial, 2 random, 3 crumble
uniform float uScatter;
uniform float uShardSpin;
#ifndef uShrink
uniform float uShrink;
#endif
#ifndef uStagger
uniform float uStagger;
#endif
uniform int uStaggerBy;       // 0 random, 1 bottom up, 2 top down, 3 inside out
#ifndef uTwist
uniform float uTwist;
#endif
#ifndef uWobble
uniform float uWobble;
#endif
uniform float uWobbleFreq;
uniform float uWobbleTime;
uniform float uPointSize;     // pixels at 1080 output lines
uniform float uResScale;      // output height / 1080
uniform float uCamDist;
// 1 when the only copy stands in place (identity placement, no hue, seed 0).
#ifndef PL_ONE_COPY
#define PL_ONE_COPY 0
#endif

const float kPi = 3.14159265;

// An integer hash to [0, 1): millions of pieces do not band as sine hashes do.
float hash01(uint x) {
    x ^= x >> 16u;
    x *= 0x7feb352du;
    x ^= x >> 15u;
    x *= 0x846ca68bu;
    x ^= x >> 16u;
    return float(x) / 4294967296.0;
}

// 3D simplex noise, range about -1..1, in the common GLSL formulation
// (McEwan and Gustavson): a mod-289 permutation polynomial, gradients from a
// 7 x 7 lattice mapped onto an octahedron, kernel radius 0.6.
vec3 mod289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 mod289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 permute(vec4 x) { return mod289((x * 34.0 + 1.0) * x); }
vec4 taylorInvSqrt(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

float simplexNoise(vec3 v) {
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
    const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);

    // The simplex cell and the four corner offsets.
    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g.xyz, l.zxy);
    vec3 i2 = max(g.xyz, l.zxy);
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;

    i = mod289(i);
    vec4 p = permute(permute(permute(i.z + vec4(0.0, i1.z, i2.z, 1.0))
                             + i.y + vec4(0.0, i1.y, i2.y, 1.0))
                     + i.x + vec4(0.0, i1.x, i2.x, 1.0));

    // Gradients: 7 x 7 points over a square, mapped onto an octahedron.
    const float n = 1.0 / 7.0;
    vec3 ns = n * D.wyz - D.xzx;
    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 gx = floor(j * ns.z);
    vec4 gy = floor(j - 7.0 * gx);
    vec4 x = gx * ns.x + ns.yyyy;
    vec4 y = gy * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs(x) - abs(y);
    vec4 b0 = vec4(x.xy, y.xy);
    vec4 b1 = vec4(x.zw, y.zw);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
    vec3 g0 = vec3(a0.xy, h.x);
    vec3 g1 = vec3(a0.zw, h.y);
    vec3 g2 = vec3(a1.xy, h.z);
    vec3 g3 = vec3(a1.zw, h.w);
    vec4 norm = taylorInvSqrt(vec4(dot(g0, g0), dot(g1, g1), dot(g2, g2), dot(g3, g3)));
    g0 *= norm.x;
    g1 *= norm.y;
    g2 *= norm.z;
    g3 *= norm.w;

    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    return 42.0 * dot(m * m, vec4(dot(g0, x0), dot(g1, x1), dot(g2, x2), dot(g3, x3)));
}

// Rotation of v about the unit axis k by angle (Rodrigues).
vec3 rotateAbout(vec3 v, vec3 k, float cosA, float sinA) {
    return v * cosA + cross(k, v) * sinA + k * dot(k, v) * (1.0 - cosA);
}

// Turn about the Y axis: x' = cos x + sin z, z' = -sin x + cos z.
vec3 turnY(vec3 v, float cosA, float sinA) {
    return vec3(cosA * v.x + sinA * v.z, v.y, -sinA * v.x + cosA * v.z);
}

// A degenerate fit-and-node matrix (zero scale on an axis) comes with a zero
// normal matrix: keep the normal at zero instead of turning it into NaN.
vec3 normalizeOrZero(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-30));
}

mat4 jointMatrix(float slot) {
    int x = int(slot) * 4;
    return mat4(texelFetch(uJointTex, ivec2(x, 0), 0),
                texelFetch(uJointTex, ivec2(x + 1, 0), 0),
                texelFetch(uJointTex, ivec2(x + 2, 0), 0),
                texelFetch(uJointTex, ivec2(x + 3, 0), 0));
}

void main() {
    vec3 p = aPos;
    vec3 c = aCenter;
    vec3 n = aNormal.xyz;
    vec3 fn = aFaceNormal.xyz;

    // 1. Skinning.
    if (uSkinned == 1) {
        mat4 skin = aWeights.x * jointMatrix(aJoints.x) + aWeights.y * jointMatrix(aJoints.y)
                  + aWeights.z * jointMatrix(aJoints.z) + aWeights.w * jointMatrix(aJoints.w);
        p = (skin * vec4(p, 1.0)).xyz;
        c = (skin * vec4(c, 1.0)).xyz;
        mat3 skinN = mat3(skin);
        n = skinN * n;
        fn = skinN * fn;
    }

    // 2. Fit and node.
    p = (uFitNode * vec4(p, 1.0)).xyz;
    c = (uFitNode * vec4(c, 1.0)).xyz;
    n = normalizeOrZero(uFitNodeN * n);
    fn = normalizeOrZero(uFitNodeN * fn);
    vObjPos = p;
    vRawPos = aPos;
    vObjNormal = n;

    // 3. This copy's placement, hue offset and seed.
#if PL_ONE_COPY
    mat4 placement = mat4(1.0);
    vec4 copyValues = vec4(0.0);
#else
    int texel = gl_InstanceID * 5;
    mat4 placement = mat4(texelFetch(uInstTex, ivec2(texel, 0), 0),
                          texelFetch(uInstTex, ivec2(texel + 1, 0), 0),
                          texelFetch(uInstTex, ivec2(texel + 2, 0), 0),
                          texelFetch(uInstTex, ivec2(texel + 3, 0), 0));
    vec4 copyValues = texelFetch(uInstTex, ivec2(texel + 4, 0), 0);
#endif
    vHue = copyValues.x;
    float seed = copyValues.y;

    vUV = aUV;
    vColor = aColor;
    vBary = aBary;

    // A mesh drawn as points: one dot per triangle, at its piece centre.
    bool meshAsPoints = uPoints == 1 && uPointPrim == 0;

    // 4. Shard randomness; the copy (its own index, not the instance number)
    // and the record (face base) change the pattern.
    uint shard = uPointPrim == 1 ? uint(gl_VertexID) : aPiece;
    uint copyIndex = uint(gl_InstanceID + int(copyValues.z));
    uint fid = shard + uint(uFaceBase) + copyIndex * 104729u;
    float r1 = hash01(3u * fid + 1u);
    float r2 = hash01(3u * fid + 2u);
    float r3 = hash01(3u * fid + 3u);

    // 5. Stagger order and the explode amount of this shard.
    float order;
    if (uStaggerBy == 1) {
        order = clamp(0.5 + 0.5 * c.y, 0.0, 1.0);
    } else if (uStaggerBy == 2) {
        order = clamp(0.5 - 0.5 * c.y, 0.0, 1.0);
    } else if (uStaggerBy == 3) {
        order = clamp(0.6 * length(c), 0.0, 1.0);
    } else {
        order = r1;
    }
    float a = uExplode;
    if (uStagger > 0.0) {
        a = clamp(uExplode * (1.0 + 1.5 * uStagger) - 1.5 * uStagger * order, 0.0, 2.0);
    }

    // 6. The piece-local offset (zero for a mesh drawn as points).
    vec3 local = meshAsPoints ? vec3(0.0) : p - c;

    // 7. Shrink.
    float shrink = clamp(1.0 - uShrink - 0.15 * a * uShrink, 0.0, 1.0);
    local *= shrink;

    // 8. Explode: spin the shard about a random axis and push it away.
    if (a > 0.0) {
        vec3 axis = normalize(vec3(r2, r3, r1) * 2.0 - 1.0 + 0.0001);
        float angle = a * uShardSpin * (2.0 * r3 - 1.0) * 9.0;
        float cosA = cos(angle);
        float sinA = sin(angle);
        local = rotateAbout(local, axis, cosA, sinA);
        n = rotateAbout(n, axis, cosA, sinA);
        fn = rotateAbout(fn, axis, cosA, sinA);

        float distance = 1.1 * a * mix(1.0, 0.25 + 1.5 * r2, uScatter);
        vec3 direction;
        if (uExplodeMode == 1) {
            direction = normalize(c + 0.0001);
        } else if (uExplodeMode == 2) {
            direction = normalize(vec3(r1, r2, r3) * 2.0 - 1.0 + 0.0001);
        } else if (uExplodeMode == 3) {
            direction = 0.35 * normalize(vec3(c.x, 0.0, c.z) + 0.0001);
        } else {
            direction = fn;
        }
        // Bend toward a second random direction, keeping the length.
        vec3 other = normalize(vec3(r3, r1, r2) * 2.0 - 1.0 + 0.0001);
        float length0 = length(direction);
        direction = normalizeOrZero(mix(direction, other, 0.35 * uScatter)) * length0;
        c += direction * distance;
        if (uExplodeMode == 3) {
            c.y -= a * a * (1.2 + 1.6 * r2);  // the shards fall
        }
    }

    // 9. Reassemble; untouched shards keep their fitted position exactly.
    if (a > 0.0 || shrink < 1.0 || meshAsPoints) {
        p = c + local;
    }

    // 10. Twist about the Y axis, by height.
    if (uTwist != 0.0) {
        float angle = uTwist * p.y * kPi;
        float cosA = cos(angle);
        float sinA = sin(angle);
        p = turnY(p, cosA, sinA);
        n = turnY(n, cosA, sinA);
        fn = turnY(fn, cosA, sinA);
    }

    // 11. Wobble along the normal.
    if (uWobble > 0.0) {
        float noise = simplexNoise(vObjPos * uWobbleFreq
                                   + vec3(37.0 * seed, uWobbleTime, 0.7 * uWobbleTime));
        p += n * noise * uWobble * 0.3;
    }

    // 12. User transform, then the copy's placement (rotation and uniform
    // scale, so its 3 x 3 part carries normals; the fragment stage normalises).
    vec4 world = placement * (uUser * vec4(p, 1.0));
    mat3 placementN = mat3(placement);
    vWorldPos = world.xyz;
    vNormal = placementN * (uUserN * n);
    vFlatNormal = placementN * (uUserN * fn);
    gl_Position = uViewProj * world;

    // 13. Point size in pixels at 1080 lines for a model at the camera distance.
    gl_PointSize = uPoints == 1
        ? clamp(uPointSize * uResScale * uCamDist / max(gl_Position.w, 0.05), 1.0, 256.0)
        : 1.0;

    // 6. A mesh drawn as points keeps the first corner of each triangle; the
    // other two leave the clip volume. Decided last rather than by an early
    // return, which makes the software driver's generated code notably larger.
    if (meshAsPoints && gl_VertexID % 3 != 0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
    }
}
